// The base of the kernel's geometry operators: inputs, results, the checks
// and the single run with the clean-up of a failed run's results.

#include "KXGMGeomOpe.h"

#include "KXError.h"
#include "KXGMGeomIntersectOpe.h"

namespace {
char const kSource[] = "KX.GM.GeomOperators/Sources/KXGMGeomOpe";
}

KX_DEFINE_TYPE(KXGMGeomOpe, KXObject)

KXGMGeomOpe::~KXGMGeomOpe() = default;

void KXGMGeomOpe::AddGeomInput(R<KXGeomItem> const& item) {
  if (item.Get()) _inputs.Add(item);
}

void KXGMGeomOpe::AddGeomResult(R<KXGeomItem> const& item) {
  if (item.Get()) _results.Add(item);
}

R<KXGeomItem> KXGMGeomOpe::GetGeomInput(int index) const {
  return index >= 0 && index < _inputs.count ? _inputs[index] : R<KXGeomItem>();
}

R<KXGeomItem> KXGMGeomOpe::GetGeomInput(int index, KXGeomItem::GeometricType type) const {
  R<KXGeomItem> item = GetGeomInput(index);
  return item.Get() && item->GetGeomType() == type ? item : R<KXGeomItem>();
}

int KXGMGeomOpe::CheckInputs(int count) {
  if (count >= 0 && _inputs.count < count) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckInputs.NotEnougthElements");
    return 1;
  }
  if (count >= 0 && _inputs.count > count) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckInputs.TooMuchElements");
    return 1;
  }
  if (_factory.Get() && _factory->GetCheckFacto() > 9)
    for (R<KXGeomItem> const& input : _inputs)
      if (!input.Get() || input->IsValid(0)) {
        KXError::SetNonSystemError(kSource, __LINE__, "KXGMGeomOpe.CheckInputs.InvalidGeometry");
        return 1;
      }
  return 0;
}

int KXGMGeomOpe::Run() {
  KXString const& name = GetType().GetName();
  if (CheckInputs(-1)) return 1;
  _startGeomCount = _factory.Get() ? _factory->GetNbGeomItem() : 0;
  if (name == u"KXGMGeomIntersectOpe") return static_cast<KXGMGeomIntersectOpe*>(this)->RunGeomIntersect();
  KXError::SetNonSystemError(kSource, __LINE__, "KXGMGeomOpe.Run.InvalidGeometricalOperators");
  return 1;
}

int KXGMGeomOpe::_Status() {
  int status = 1;
  if (_results.count == 0) status = Run();
  if (status && _factory.Get() && _factory->GetDisplayError()) KXError::Display();
  return status;
}

void KXGMGeomOpe::_DeleteResults(bool keepLength) {
  for (R<KXGeomItem>& r : _results) {
    if (r.Get() && _factory.Get()) {
      KXErrorKeepScope keep;
      if (_factory->DelGeometry(r)) {
        // Still used elsewhere: it stays in the factory.
      }
    }
    r = nullptr;
  }
  if (!keepLength) _results.RemoveAll();
}

void KXGMGeomOpe::_DeleteInputs(bool keepLength) {
  for (R<KXGeomItem>& i : _inputs) {
    if (i.Get() && _factory.Get()) {
      KXErrorKeepScope keep;
      if (_factory->DelGeometry(i)) {
        // Still used elsewhere: it stays in the factory.
      }
    }
    i = nullptr;
  }
  if (!keepLength) _inputs.RemoveAll();
}

R<KXGeomItem> KXGMGeomOpe::GetResult() {
  int status = _Status();
  if (_results.count != 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetResult.UseGetResults");
    status = 1;
  }
  if (status) {
    _DeleteResults(false);
    return nullptr;
  }
  if (_removeInput) _DeleteInputs(false);
  return _results[0];
}

KXTList<R<KXGeomItem>> KXGMGeomOpe::GetResults() {
  int const status = _Status();
  if (status) {
    _DeleteResults(true);
  } else if (_removeInput) {
    _DeleteInputs(true);
  }
  return _results;
}
