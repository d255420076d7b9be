#pragma once
// KXCheckGMFactory: checks the kernel items of one factory: that each
// topology item is registered there (the entry under its tag is the item
// itself), that its own data is sound, that vertices lie where their
// geometry says, that edges fit their vertices and geometry, and that every
// item of a solid has that solid as container.
//
// Every check takes fullReport: 0 stops at the first failure and records it
// as a non-system error; any other value goes on, appends each failure as an
// applicative error and ends with a summary. The factory's check flag
// switches the whole check: 0 checks nothing and reports success; 10 or
// more also checks the geometry items in CheckAllFactory.

#include "KXGMFactory.h"
#include "KXObject.h"
#include "KXTList.h"

class KXCheckGMFactory : public KXObject {
 public:
  explicit KXCheckGMFactory(R<KXGMFactory> const& factory) : _factory(factory) {}

  /// One item: 0 valid; 1 after recording "IsValid.InvalidFactory",
  /// "IsValid.TopTagInvalid", the item's own failure keys or, in full
  /// report, "IsValid.TopologicalCheckFailed".
  [[nodiscard]] int IsValid(R<KXTop1Item> const& item, short fullReport);
  /// The item and everything below it: 0 valid (with "IsValidAll.CheckSucceeded"
  /// in full report); 1 after recording "IsValidAll.NoTopologyToCheck",
  /// "IsValid.TopTagInvalid", "IsValidAll.WrongContainerForATopologicalItem"
  /// or "IsValidAll.CheckFailed". Full report first records the counts
  /// under "IsValidAll.CheckFailed".
  [[nodiscard]] int IsValidAll(R<KXTop1Item> const& item, short fullReport);
  /// The factory's solids (else its faces and shells), and with check flag
  /// 10 or more its geometry: 0 when all pass, else 1.
  [[nodiscard]] int CheckAllFactory(short fullReport);

  static void AddFromTopType(R<KXTop1Item> const& item, int& vertices, int& edges, int& wires, int& faces,
                             int& shells, int& solids);
  static void AddFromGeomType(R<KXGeomItem> const& geom, int& points3D, int& pointsOnCurve,
                              int& pointsOnSurface, int& curves3D, int& curves2D, int& surfaces);

  /// The work lists of the last check.
  KXTList<R<KXGeomItem>> const& GetGeomList() const { return _geomList; }
  KXTList<R<KXTop1Item>> const& GetTopList() const { return _topList; }

 private:
  R<KXGMFactory> _factory;
  KXTList<R<KXGeomItem>> _geomList;
  KXTList<R<KXTop1Item>> _topList;
};
