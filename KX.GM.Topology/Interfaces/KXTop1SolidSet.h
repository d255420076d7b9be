#pragma once
// KXTop1SolidSet: a group of solids (its borders, orientation 0).

#include "KXTop1Item.h"

class KXTop1Solid;

class KXTop1SolidSet : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1SolidSet();
  explicit KXTop1SolidSet(R<KXTop1SolidSet> const& source);
  ~KXTop1SolidSet() override;
  void ClearSolidSet(int) {}

  using KXTop1Item::GetSolids;
  KXTList<R<KXTop1Item>> GetSolids() const { return _borders; }
  int GetNbSolids() const { return _borders.count; }
  R<KXTop1Item> GetSolid(int i) const { return GetTopBorderItem(i); }
  void AddSolid(R<KXTop1Solid> const& solid);
  void SetSolids(KXTList<R<KXTop1Item>> const& solids);
  using KXTop1Item::GetFaces;
  KXTList<R<KXTop1Item>> GetFaces() const;
  void GetEdges(KXTList<R<KXTop1Item>>& list) const;
  void Get3DBox(KXDBox& box) const;
  [[nodiscard]] int IsValid(short) const { return _borders.count ? 0 : 1; }
  void GetDescription(KXString& out) const;
};
