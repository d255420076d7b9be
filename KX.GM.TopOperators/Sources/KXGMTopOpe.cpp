// The base of the kernel's topology operators: inputs, results, the tag at
// which the run started, the checks and clean-ups every operator shares,
// the single run (chosen by the operator's class) and the saving of its
// inputs and results as .kxt files for debugging.

#include "KXGMTopOpe.h"

#include <cstring>


#include "KXCheckGMFactory.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXGMBoolean2DOpe.h"
#include "KXGMBooleanOpe.h"
#include "KXGMTopSimplifyOpe.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMTopOpe";

KXString& SaveFolder() {
  static KXString folder;
  return folder;
}
}  // namespace

KX_DEFINE_TYPE(KXGMTopOpe, KXObject)

KXGMTopOpe::KXGMTopOpe(R<KXGMFactory> const& factory) { SetFactory(factory); }

KXGMTopOpe::~KXGMTopOpe() = default;

void KXGMTopOpe::SetFactory(R<KXGMFactory> const& factory) {
  _factory = factory;
  _newTopTag = factory.Get() ? factory->GetNewTopTag() : 0;
}

void KXGMTopOpe::SetSaveFolder(KXString const& folder) { SaveFolder() = folder; }

KXString KXGMTopOpe::GetSaveFolder() {
  if (!SaveFolder().IsEmpty()) return SaveFolder();
  return KXFilePath::GetLocalCache(KXString(u"kx-operators"));
}

void KXGMTopOpe::AddTopInput(R<KXTop1Item> const& item) {
  if (item.Get()) _inputs.Add(item);
}

void KXGMTopOpe::AddTopInputs(KXTList<R<KXTop1Item>> const& items) {
  for (R<KXTop1Item> const& item : items) AddTopInput(item);
}

R<KXTop1Item> KXGMTopOpe::GetTopInput(int index) const {
  return index >= 0 && index < _inputs.count ? _inputs[index] : R<KXTop1Item>();
}

void KXGMTopOpe::AddTopResult(R<KXTop1Item> const& item) {
  if (item.Get()) _results.Add(item);
}

void KXGMTopOpe::AddTopResults(KXTList<R<KXTop1Item>> const& items) {
  for (R<KXTop1Item> const& item : items) AddTopResult(item);
}

bool KXGMTopOpe::IsInResult(R<KXTop1Item> const& item) const {
  for (R<KXTop1Item> const& r : _results)
    if (r.Get() && r.Get() == item.Get()) return true;
  return false;
}

void KXGMTopOpe::RemoveTopInputInResult() {
  for (KXInteger i = _inputs.count - 1; i >= 0; --i)
    if (IsInResult(_inputs[i])) _inputs.Remove(i);
}

void KXGMTopOpe::TopCreated(KXTList<R<KXTop1Item>>& list, int dim) const {
  if (_factory.Get()) _factory->GetTopItemListFromTo(_newTopTag, -1, list, dim);
}

void KXGMTopOpe::TopCreatedOfType(KXTList<R<KXTop1Item>>& list, KXTop1Item::TopType type) const {
  if (_factory.Get()) _factory->GetTopItemListFromToType(_newTopTag, -1, list, type);
}

int KXGMTopOpe::CheckInputs(int count) {
  if (count >= 0 && _inputs.count < count) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckInputs.NotEnougthElements");
    return 1;
  }
  if (count >= 0 && _inputs.count > count) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckInputs.TooMuchElements");
    return 1;
  }
  KXCheckGMFactory checker(_factory);
  for (R<KXTop1Item> const& input : _inputs) {
    if (!input.Get() || checker.IsValidAll(input, 0)) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXGMTopOpe.CheckInputs.InvalidTopology");
      return 1;
    }
  }
  return 0;
}

void KXGMTopOpe::_DeleteWorkItem(R<KXTop1Item> const& item) {
  if (!item.Get() || !_factory.Get()) return;
  // The factory refuses only an item another item still uses: it must then
  // stay, and one the run made is taken by the closing clean-ups once
  // nothing uses it. That is no failure of the run, so the refusal's
  // message goes with the scope.
  KXErrorKeepScope keep;
  (void)_factory->DelTopology(item);
}

int KXGMTopOpe::_SimplifyMade(KXTList<R<KXTop1Item>> const& items) {
  KXGMTopSimplifyOpe simplify(_factory);
  simplify.AddTopInputs(items);
  simplify.SetOptions(1, 1, 0);
  return simplify.RunTopSimplify();
}

int KXGMTopOpe::GetDisplayError() const { return _factory.Get() ? _factory->GetDisplayError() : 0; }

void KXGMTopOpe::CleanResult() {
  if (!_factory.Get()) return;
  for (KXTop1Item::TopType type :
       {KXTop1Item::Face, KXTop1Item::Shell, KXTop1Item::Wire, KXTop1Item::Edge, KXTop1Item::Vertex}) {
    KXTList<R<KXTop1Item>> list;
    TopCreatedOfType(list, type);
    for (R<KXTop1Item> const& item : list)
      if (item.Get() && item->IsNoContainer()) _DeleteWorkItem(item);
  }
}

void KXGMTopOpe::CleanTopItemsNotInResults() {
  if (!_factory.Get()) return;
  KXTList<R<KXTop1Item>> kept;
  auto gather = [&kept](KXTList<R<KXTop1Item>> const& items) {
    for (R<KXTop1Item> const& item : items) {
      if (!item.Get()) continue;
      if (item->IsTopType(KXTop1Item::Solid)) kept.Add(item);
      if (item->IsTopType(KXTop1Item::SolidSet)) item->GetSolids(kept);
    }
  };
  gather(_results);
  gather(_inputs);
  auto isKept = [&kept](KXTop1Item* item) {
    for (R<KXTop1Item> const& k : kept)
      if (k.Get() == item) return true;
    return false;
  };
  auto pass = [&]() {
    KXTList<R<KXTop1Item>> solids;
    TopCreatedOfType(solids, KXTop1Item::Solid);
    for (R<KXTop1Item> const& s : solids)
      if (s.Get() && !isKept(s.Get())) _DeleteWorkItem(s);
    for (KXTop1Item::TopType type :
         {KXTop1Item::Shell, KXTop1Item::Face, KXTop1Item::Wire, KXTop1Item::Edge, KXTop1Item::Vertex}) {
      KXTList<R<KXTop1Item>> list;
      TopCreatedOfType(list, type);
      for (R<KXTop1Item> const& item : list)
        if (item.Get() && !isKept(item->GetContainerItem())) _DeleteWorkItem(item);
    }
  };
  pass();
  pass();
}

void KXGMTopOpe::CleanFaceResult() {
  if (!_factory.Get()) return;
  KXTList<R<KXTop1Item>> faces;
  TopCreatedOfType(faces, KXTop1Item::Face);
  // Marks the borders of the new faces as theirs for the time of the clean-up.
  for (R<KXTop1Item> const& f : faces)
    if (f.Get()) {
      KXTList<R<KXTop1Item>> below;
      f->GetTopBordersLevel(3, below, 0);
      for (R<KXTop1Item> const& b : below)
        if (b.Get() && b->IsNoContainer()) b->SetContainer(f);
    }
  for (KXTop1Item::TopType type : {KXTop1Item::Wire, KXTop1Item::Edge, KXTop1Item::Vertex}) {
    KXTList<R<KXTop1Item>> list;
    TopCreatedOfType(list, type);
    for (R<KXTop1Item> const& item : list)
      if (item.Get() && item->IsNoContainer()) _DeleteWorkItem(item);
  }
  for (R<KXTop1Item> const& f : faces)
    if (f.Get()) {
      KXTList<R<KXTop1Item>> below;
      f->GetTopBordersLevel(3, below, 0);
      for (R<KXTop1Item> const& b : below)
        if (b.Get() && b->GetContainerItem() == f.Get()) b->SetContainer(nullptr);
    }
}

int KXGMTopOpe::_RunByName() {
  KXString const& name = GetType().GetName();
  if (name == u"KXGMBoolean2DOpe") return static_cast<KXGMBoolean2DOpe*>(this)->RunBoolean2D();
  if (name == u"KXGMBooleanOpe") return static_cast<KXGMBooleanOpe*>(this)->RunBoolean();
  if (name == u"KXGMTopSimplifyOpe") return static_cast<KXGMTopSimplifyOpe*>(this)->RunTopSimplify();
  KXError::SetNonSystemError(kSource, __LINE__, "KXGMTopOpe.Run.NoRunForOperator") << name;
  return 1;
}

int KXGMTopOpe::Run() {
  if (_hasRun) return _runCode;
  _hasRun = true;
  _Save("In");
  _runCode = _RunByName();
  if (_runCode) {
    _results.RemoveAll();
    return _runCode;
  }
  _Save("Out");
  if (_removeInput && _factory.Get()) {
    RemoveTopInputInResult();
    KXTList<R<KXTop1Item>> inputs = _inputs;
    _inputs.RemoveAll();
    for (R<KXTop1Item> const& input : inputs) _DeleteWorkItem(input);
  }
  return 0;
}

KXTList<R<KXTop1Item>> const& KXGMTopOpe::GetResults() {
  if (!_hasRun && _results.count == 0) {
    if (Run()) _results.RemoveAll();
  }
  return _results;
}

R<KXTop1Item> KXGMTopOpe::GetResult() {
  KXTList<R<KXTop1Item>> const& results = GetResults();
  return results.count ? results[0] : R<KXTop1Item>();
}

R<KXTop1SolidSet> KXGMTopOpe::GetResultsInSet() {
  KXTList<R<KXTop1Item>> const& results = GetResults();
  if (!_factory.Get()) return nullptr;
  KXTList<R<KXTop1Solid>> solids;
  for (R<KXTop1Item> const& r : results)
    if (r.Get() && r->IsTopType(KXTop1Item::Solid)) solids.Add(R<KXTop1Solid>(&r->_As<KXTop1Solid>()));
  if (solids.count) return _factory->CreateSolidSet_FromSolids(solids);
  if (results.count == 1 && results[0].Get() && results[0]->IsTopType(KXTop1Item::SolidSet))
    return R<KXTop1SolidSet>(&results[0]->_As<KXTop1SolidSet>());
  return nullptr;
}

R<KXTop1SolidSet> KXGMTopOpe::GetResultInSet() {
  R<KXTop1Item> first = GetResult();
  if (!first.Get() || !_factory.Get() || !first->IsTopType(KXTop1Item::Solid)) return nullptr;
  return _factory->CreateSolidSet_FromSolid(R<KXTop1Solid>(&first->_As<KXTop1Solid>()));
}

void KXGMTopOpe::_Save(char const* stage) const {
  char const* suffix = _SaveSuffix();
  if (!_saveOption || !suffix || !_factory.Get()) return;
  // Saving is a debugging aid: its failures never change the run's outcome.
  KXErrorKeepScope keep;
  KXFilePath folder(GetSaveFolder());
  if (folder.CreateDir()) return;
  KXString name = folder;
  name += u"/";
  name += KXString::Format(_newTopTag);
  name += u"_";
  KXString part;
  if (KXString::FromUTF8(stage, static_cast<KXInteger>(std::strlen(stage)), part)) return;
  name += part;
  if (KXString::FromUTF8(suffix, static_cast<KXInteger>(std::strlen(suffix)), part)) return;
  name += part;
  name += u".kxt";
  KXTList<R<KXTop1Item>> items = std::strcmp(stage, "In") == 0 ? _inputs : _results;
  // A file that cannot be written only leaves the debugging aid missing.
  (void)_factory->Stream(KXFilePath(name), items);
}
