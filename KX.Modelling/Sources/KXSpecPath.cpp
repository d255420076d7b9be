#include "KXSpecPath.h"

#include "KXChangeLog.h"
#include "KXError.h"
#include "KXPathStart.h"
#include "KXVocabulary.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXSpecPath";

KXLinkBase* AsLink(KXSpecification* spec) {
  return spec && spec->GetType().Is(KXLinkBase::GetClassType()) ? static_cast<KXLinkBase*>(spec) : nullptr;
}

}  // namespace

KX_DEFINE_TYPE(KXSpecPath, KXLinkBase)

KXSpecPath::KXSpecPath() = default;
KXSpecPath::~KXSpecPath() = default;

void KXSpecPath::AddSpecification(R<KXSpecification> const& spec) {
  _chain.Add(spec);
  SetFather(R<KXSpecificationBase>(spec), 1);
}

void KXSpecPath::RemoveAllSpecifications() {
  for (R<KXSpecification> const& member : _chain) RemoveFather(R<KXSpecificationBase>(member));
  _chain.RemoveAll();
}

int KXSpecPath::UpdateLink(int& changed) {
  KXSpecificationBase* source = _duplicatedFrom.Get();
  if (source && source != this && source->GetType().Is(KXSpecPath::GetClassType()))
    return static_cast<KXSpecPath*>(source)->UpdateLink(R<KXSpecPath>(this), changed);
  return UpdateLink(R<KXSpecPath>(this), changed);
}

int KXSpecPath::UpdateLink(R<KXSpecPath> const& receiver, int& changed) {
  changed = 0;
  KXSpecPath* target = receiver.Get();
  KX_CHECK(target, !=, nullptr);
  target->RemoveAllSpecifications();

  KXTList<KXString> parts;
  R<KXSpecification> current;
  if (KXPathStart(kSource, *this, GetPath(), parts, current) || current->Update()) return 1;
  target->AddSpecification(current);
  // A path that starts at a link starts from what the link stands for; links
  // met further along are taken as they are.
  if (KXLinkBase* link = AsLink(current.Get())) {
    current = link->GetTarget();
    if (!current) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.specNULL") << parts[0];
      return 1;
    }
  }
  for (KXInteger i = 1; i < parts.GetCount(); ++i) {
    R<KXSpecification> next;
    if (current->_GetSpec(parts[i], next) || !next) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.specNULL") << parts[i];
      return 1;
    }
    if (next->Update()) return 1;
    if (i + 1 < parts.GetCount()) target->AddSpecification(next);
    current = next;
  }
  if (target != this) {
    // A copy of a path holds a copy of what the source's text reaches.
    DuplicationTable scratch;
    R<KXSpecification> copy = current->Duplicate(scratch);
    if (!copy) return 1;
    current = copy;
  }
  if (target->GetTarget().Get() != current.Get()) {
    (void)target->_SetTarget(current, 0);
    changed = 1;
  }
  return 0;
}

int KXSpecPath::Update() {
  // The walk runs with the change log on: while it is off, father tables of
  // design objects are left alone (a rollback restores them from the
  // records), and a path that did not become a father of its chain and
  // target would never hear of a change along the way. What the walk
  // changes in father tables is logged like any other such change.
  if (_invalid != 0 && _invalid != 2) {
    int changed = 0;
    if (UpdateLink(changed)) return 1;
  }
  KXChangeLogDisabler noLog;
  if (!_target) {
    KXError::SetNonSystemError(kSource, __LINE__, "Update._targetNULL") << GetPath();
    return 1;
  }
  if (_target->Update() || Build()) return 1;
  _invalid = 0;
  return 0;
}

R<KXSpecification> KXSpecPath::Duplicate(DuplicationTable& table) const {
  auto* copy = new KXSpecPath;
  copy->SetDuplicatedFrom(R<KXSpecificationBase>(this), 0);
  table.Set(R<KXSpecification>(const_cast<KXSpecPath*>(this)), R<KXSpecification>(copy));
  return R<KXSpecification>(copy);
}
