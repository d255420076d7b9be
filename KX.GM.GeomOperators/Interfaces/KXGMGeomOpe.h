#pragma once
// KXGMGeomOpe: the base of the kernel's operators on geometry items. An
// operator is given a factory and input geometry; GetResult or GetResults
// runs it once, deletes the results of a failed run and, with the
// remove-input option, deletes the inputs after a successful run.

#include "KXGMFactory.h"
#include "KXGeomItem.h"
#include "KXObject.h"
#include "KXTList.h"

class KXGMGeomOpe : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXGMGeomOpe() = default;
  ~KXGMGeomOpe() override;
  KXGMGeomOpe(KXGMGeomOpe const&) = delete;
  KXGMGeomOpe& operator=(KXGMGeomOpe const&) = delete;

  void SetFactory(R<KXGMFactory> const& factory) { _factory = factory; }
  R<KXGMFactory> GetFactory() const { return _factory; }
  void SetRemoveInput(short remove) { _removeInput = remove ? 1 : 0; }
  short GetRemoveInput() const { return _removeInput; }
  /// A null item is ignored.
  void AddGeomInput(R<KXGeomItem> const& item);
  void AddGeomResult(R<KXGeomItem> const& item);
  R<KXGeomItem> GetGeomInput(int index) const;
  /// The input when its type code is exactly the one given, else null.
  R<KXGeomItem> GetGeomInput(int index, KXGeomItem::GeometricType type) const;
  void RemoveGeomInput() { _inputs.RemoveAll(); }
  void RemoveGeomResult() { _results.RemoveAll(); }
  int GetNbGeomInput() const { return _inputs.count; }

  /// count >= 0: exactly that many inputs; with a checking level above 9
  /// every input must be valid ("KXGMGeomOpe.CheckInputs.InvalidGeometry").
  [[nodiscard]] int CheckInputs(int count);
  /// Checks the inputs and runs the operator chosen by its type name.
  [[nodiscard]] int Run();
  /// The single result, or null ("GetResult.UseGetResults" for none or several).
  R<KXGeomItem> GetResult();
  /// The results; after a failure each entry reads null (the length stays).
  KXTList<R<KXGeomItem>> GetResults();

 protected:
  R<KXGMFactory> _factory;
  short _removeInput = 0;
  KXTList<R<KXGeomItem>> _inputs;
  int _startGeomCount = 0;
  KXTList<R<KXGeomItem>> _results;

 private:
  int _Status();
  void _DeleteResults(bool keepLength);
  void _DeleteInputs(bool keepLength);
};
