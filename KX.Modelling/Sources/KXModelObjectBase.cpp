#include "KXModelObjectBase.h"

#include "KXChangeLog.h"
#include "KXDocumentSeam.h"
#include "KXLinkBase.h"
#include "KXSpecKey.h"
#include "KXSpecPath.h"
#include "KXTHashtable.h"

KX_DEFINE_TYPE(KXSpecificationBase, KXObject)

namespace {

// The process-wide invalidation switches and the state of broken propagation.
struct InvalidationState {
  int ignore = 0;
  int forced = 0;
  int breakDepth = 0;
  R<KXSpecificationBase> broken;
  int brokenFlags = 0;
  KXSpecificationBase::FatherTable savedFathers;
  KXTDictionary<R<KXSpecificationBase>, KXInteger> recorded;
};

InvalidationState& State() {
  static auto* state = new InvalidationState;
  return *state;
}

// What a walk has visited, so that a cycle ends it.
typedef KXTHashtable<KXPointer> Visited;

// Marks the object visited: false when it was visited before.
bool Enter(Visited& visited, void const* object) {
  int found;
  visited.LocateInsert(KXPointer(object), found);
  return !found;
}

KXLinkBase* AsLink(KXSpecificationBase* spec) {
  return spec && spec->GetType().Is(KXLinkBase::GetClassType()) ? static_cast<KXLinkBase*>(spec) : nullptr;
}

void AppendFathers(KXSpecificationBase const& child, KXTList<R<KXSpecificationBase>>& list, Visited& visited);
void AppendFathersOfType(KXSpecificationBase const& child, KXType const& type,
                         KXTList<R<KXSpecificationBase>>& list, Visited& visited);
R<KXSpecificationBase> FatherRecursive(KXSpecificationBase const& child, KXType const& type, Visited& visited);

}  // namespace

KXSpecificationBase::KXSpecificationBase() = default;

KXSpecificationBase::~KXSpecificationBase() = default;

void KXSpecificationBase::RecursiveDeleteChildren() {}

int KXSpecificationBase::GetInvalidationType(int type) const { return type == 0 ? kInvalidGeneral : type; }

void KXSpecificationBase::GetNewName() {}

void KXSpecificationBase::SaveToChangeLog() {
  // A failed save only loses this undo record; the change itself goes on.
  if (!_isResult && !_savesDeferred) (void)KXChangeLog::Save(this);
}

// ---------------------------------------------------------------- identity

KXString const& KXSpecificationBase::GetID() const {
  if (_id.IsEmpty()) const_cast<KXSpecificationBase*>(this)->SetID(KXSpecKey::Create());
  return _id;
}

void KXSpecificationBase::SetID(KXString const& id) {
  SaveToChangeLog();
  if (KXDocumentSeam* seam = KXDocumentSeam::Get()) {
    R<KXDocument> document = KXDocumentSeam::DocumentOrCurrent(this);
    // A refused ID (empty, or taken) stays unregistered; the previous ID
    // keeps its entry.
    if (document.GetObject()) (void)seam->AddObject(document, id, this);
  }
  _id = id;
  SaveToChangeLog();
}

KXString const& KXSpecificationBase::GetLabel(int generate) const {
  if (_label.IsEmpty() && generate) const_cast<KXSpecificationBase*>(this)->GetNewName();
  return _label;
}

void KXSpecificationBase::SetLabel(KXString const& label) {
  SaveToChangeLog();
  _label = label;
  SaveToChangeLog();
}

// ---------------------------------------------------------------- ownership

void KXSpecificationBase::SetIsAggregatedBy(R<KXObject> const& owner) {
  SaveToChangeLog();
  _aggregatedBy = owner;
  SaveToChangeLog();
}

void KXSpecificationBase::SetDeclarativeSpec(R<KXObject> const& spec) {
  SaveToChangeLog();
  _declarativeSpec = spec;
  SaveToChangeLog();
}

void KXSpecificationBase::SetDuplicatedFrom(R<KXSpecificationBase> const& from, int) {
  SaveToChangeLog();
  _duplicatedFrom = from;
  SaveToChangeLog();
}

R<KXSpecificationBase> KXSpecificationBase::GetDuplicatedFrom() const {
  KXSpecificationBase* from = _duplicatedFrom.Get();
  if (from && !from->GetType().Is(KXSpecPath::GetClassType())) {
    if (KXLinkBase* link = AsLink(from)) {
      (void)link->Update();  // a link that cannot update answers with the target it has
      return R<KXSpecificationBase>(link->GetTarget());
    }
  }
  return _duplicatedFrom;
}

// ---------------------------------------------------------------- fathers

void KXSpecificationBase::_PruneFathers() const {
  for (KXInteger i = _fathers.GetCount() - 1; i >= 0; --i) {
    if (_fathers.KeyAt(i).GetObject()) continue;
    R<KXSpecificationBase> dead(_fathers.KeyAt(i));
    _fathers.Remove(dead);
  }
}

KXSpecificationBase::FatherTable const& KXSpecificationBase::GetFatherTable() const {
  _PruneFathers();
  return _fathers;
}

void KXSpecificationBase::SetFather(R<KXSpecificationBase> const& child, int propagate) {
  KXSpecificationBase* target = child.Get();
  if (!target) return;
  bool anyResult = _isResult || target->_isResult;
  // A rollback restores father tables from the recorded states.
  if (KXChangeLog::IsRollbacking() && !anyResult) return;
  if (!anyResult) (void)KXChangeLog::Save(target);
  int found;
  InfoFather* info = target->_fathers.GetCreate(R<KXSpecificationBase>(this), found);
  ++info->count;
  info->propagate = propagate;
  if (!anyResult) (void)KXChangeLog::Save(target);
}

void KXSpecificationBase::RemoveFather(R<KXSpecificationBase> const& child) {
  KXSpecificationBase* target = child.Get();
  if (!target || KXChangeLog::IsRollbacking()) return;
  R<KXSpecificationBase> me(this);
  int found;
  InfoFather* info = target->_fathers.Get(me, found);
  if (!found) return;
  bool anyResult = _isResult || target->_isResult;
  if (!anyResult) (void)KXChangeLog::Save(target);
  if (--info->count <= 0) target->_fathers.Remove(me);
  if (!anyResult) (void)KXChangeLog::Save(target);
}

namespace {

void AppendFathers(KXSpecificationBase const& child, KXTList<R<KXSpecificationBase>>& list, Visited& visited) {
  KXSpecificationBase::FatherTable const& fathers = child.GetFatherTable();
  for (KXInteger i = 0; i < fathers.GetCount(); ++i) {
    if (!fathers.ValueAt(i).propagate) continue;
    KXSpecificationBase* father = fathers.KeyAt(i).Get();
    if (KXLinkBase* link = AsLink(father)) {
      if (Enter(visited, link)) AppendFathers(*link, list, visited);
    } else {
      list.Add(fathers.KeyAt(i));
    }
  }
}

void AppendFathersOfType(KXSpecificationBase const& child, KXType const& type,
                         KXTList<R<KXSpecificationBase>>& list, Visited& visited) {
  KXSpecificationBase::FatherTable const& fathers = child.GetFatherTable();
  for (KXInteger i = 0; i < fathers.GetCount(); ++i) {
    if (!fathers.ValueAt(i).propagate) continue;
    KXSpecificationBase* father = fathers.KeyAt(i).Get();
    if (father->GetType().Is(type)) {
      list.Add(fathers.KeyAt(i));
    } else if (KXLinkBase* link = AsLink(father)) {
      if (Enter(visited, link)) AppendFathersOfType(*link, type, list, visited);
    }
  }
}

R<KXSpecificationBase> FatherRecursive(KXSpecificationBase const& child, KXType const& type, Visited& visited) {
  R<KXSpecificationBase> found = child.GetFather(type);
  if (found) return found;
  KXSpecificationBase::FatherTable const& fathers = child.GetFatherTable();
  for (KXInteger i = 0; i < fathers.GetCount(); ++i) {
    if (!fathers.ValueAt(i).propagate) continue;
    KXSpecificationBase* father = fathers.KeyAt(i).Get();
    if (!Enter(visited, father)) continue;
    found = FatherRecursive(*father, type, visited);
    if (found) return found;
  }
  return R<KXSpecificationBase>();
}

}  // namespace

void KXSpecificationBase::GetFathers(KXTList<R<KXSpecificationBase>>& list) const {
  Visited visited;
  Enter(visited, this);
  AppendFathers(*this, list, visited);
}

void KXSpecificationBase::GetFathers(KXType const& type, KXTList<R<KXSpecificationBase>>& list) const {
  Visited visited;
  Enter(visited, this);
  AppendFathersOfType(*this, type, list, visited);
}

void KXSpecificationBase::GetAllFathers(KXTList<R<KXSpecificationBase>>& list) const {
  _PruneFathers();
  for (KXInteger i = 0; i < _fathers.GetCount(); ++i) {
    KXSpecificationBase* father = _fathers.KeyAt(i).Get();
    if (KXLinkBase* link = AsLink(father)) {
      if (KXSpecification* target = link->GetTarget().Get()) list.Add(R<KXSpecificationBase>(target));
    } else {
      list.Add(_fathers.KeyAt(i));
    }
  }
}

void KXSpecificationBase::GetDirectFathers(KXTList<R<KXSpecificationBase>>& list) const {
  _PruneFathers();
  for (KXInteger i = 0; i < _fathers.GetCount(); ++i)
    if (_fathers.ValueAt(i).propagate) list.Add(_fathers.KeyAt(i));
}

R<KXSpecificationBase> KXSpecificationBase::GetFather(KXType const& type) const {
  _PruneFathers();
  for (KXInteger i = 0; i < _fathers.GetCount(); ++i) {
    if (!_fathers.ValueAt(i).propagate) continue;
    KXSpecificationBase* father = _fathers.KeyAt(i).Get();
    if (father->GetType().Is(type)) return _fathers.KeyAt(i);
    if (KXLinkBase* link = AsLink(father)) {
      KXSpecification* target = link->GetTarget().Get();
      if (target && target->GetType().Is(type)) return R<KXSpecificationBase>(target);
    }
  }
  return R<KXSpecificationBase>();
}

R<KXSpecificationBase> KXSpecificationBase::GetFatherRecursive(KXType const& type) const {
  Visited visited;
  Enter(visited, this);
  return FatherRecursive(*this, type, visited);
}

R<KXSpecificationBase> KXSpecificationBase::GetSpecificationAsLinkIfNeccesary(R<KXSpecificationBase> const& spec,
                                                                             int) const {
  return spec;
}

int KXSpecificationBase::IsDeleteable() const {
  _PruneFathers();
  KXInteger sum = 0;
  for (KXInteger i = 0; i < _fathers.GetCount(); ++i) {
    sum += _fathers.ValueAt(i).count;
    if (sum > 1) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- invalidation

int KXSpecificationBase::IgnoreInvalidation(int on) {
  int previous = State().ignore;
  State().ignore = on;
  return previous;
}

void KXSpecificationBase::ForceInvalidationType(int type) { State().forced = type; }

int KXSpecificationBase::GetForcedInvalidationType() { return State().forced; }

void KXSpecificationBase::Invalidate(int type) {
  InvalidationState& state = State();
  if (state.ignore) return;
  int bits;
  if (state.forced) {
    if (_invalid == state.forced) return;
    _invalid = 0;
    bits = state.forced;
  } else {
    bits = GetInvalidationType(type);
    if (bits == -1) return;
  }
  // An element already out of date has told its fathers before.
  if (_invalid) {
    _invalid |= bits;
    return;
  }
  if (KXDocumentSeam* seam = KXDocumentSeam::Get()) {
    R<KXDocument> document = seam->GetDocument(this);
    if (document.GetObject()) seam->SetModified(document);
  }
  if (state.broken.GetObject()) {
    int found;
    KXInteger* recorded = state.recorded.GetCreate(R<KXSpecificationBase>(this), found);
    if (!found) *recorded = _invalid;
  }
  _invalid = bits;

  _PruneFathers();
  // Fathers may change the table while they are told: it is read by index,
  // each entry copied before its father runs.
  for (KXInteger i = 0; i < _fathers.GetCount(); ++i) {
    if (!_fathers.ValueAt(i).propagate) continue;
    R<KXSpecificationBase> father = _fathers.KeyAt(i);
    if (!father) continue;
    KXLinkBase* link = AsLink(father.Get());
    if (link && link->GetTarget().Get() == this)
      father->Invalidate(bits | kInvalidFromTarget);
    else
      father->Invalidate(bits);
  }
}

int KXSpecificationBase::BreakPropagation(R<KXSpecificationBase> const& element) {
  InvalidationState& state = State();
  if (state.breakDepth == 0) {
    KXSpecificationBase* broken = element.Get();
    if (!broken) return 1;
    state.broken = element;
    state.brokenFlags = broken->_invalid;
    state.recorded.RemoveAll();
    state.savedFathers = broken->_fathers;
    broken->_fathers.RemoveAll();
  }
  ++state.breakDepth;
  return 0;
}

int KXSpecificationBase::RestablishPropagation() {
  InvalidationState& state = State();
  KX_CHECK(state.breakDepth, >, 0);
  if (state.breakDepth <= 0) return 0;
  if (state.breakDepth == 1) {
    KXSpecificationBase* broken = state.broken.Get();
    if (state.brokenFlags == 0 && broken) broken->_invalid = 0;
    for (KXInteger i = 0; i < state.recorded.GetCount(); ++i)
      if (KXSpecificationBase* element = state.recorded.KeyAt(i).Get()) element->_invalid = state.recorded.ValueAt(i);
    if (broken) {
      broken->_fathers.RemoveAll();
      for (KXInteger i = 0; i < state.savedFathers.GetCount(); ++i)
        broken->_fathers.Set(state.savedFathers.KeyAt(i), state.savedFathers.ValueAt(i));
    }
    state.broken = nullptr;
    state.savedFathers.RemoveAll();
    state.recorded.RemoveAll();
  }
  --state.breakDepth;
  return 0;
}
