#include "KXContainer.h"

#include "KXModelObjectIntrospector.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KXContainer, KXSpecification)

KXContainer::~KXContainer() = default;

R<KXSpecification> KXContainer::CreateSpecification(KXString const& className) {
  R<KXSpecification> spec = InstanciateFromClassName(className);
  if (spec) (void)_AddSpec(KX_Specifications, spec);
  return spec;
}

int KXContainer::Stream(KXXmlDom& parent) const {
  KXTList<R<KXSpecification>> members;
  if (_GetSpecs_NoTest(KX_Specifications, members)) return 1;
  if (members.count == 0) return 0;
  KXXmlDom* element = parent.children.Add();
  element->name = GetLabel(1);
  for (R<KXSpecification> const& member : members)
    if (member) (void)member->Stream(*element);
  return 0;
}

int KXContainer::Unstream(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects) {
  for (KXInteger i = 0; i < element.children.GetCount(); ++i) {
    KXXmlDom const& child = element.children[i];
    R<KXSpecification> spec = Instanciate(child.name);
    if (!spec) continue;
    if (spec->Unstream(child, objects)) {
      delete spec.Get();
      return 1;
    }
    (void)_AddSpec(KX_Specifications, spec);
  }
  return 0;
}

void KXContainer::DeleteUnUsedSpecs() {
  KXTList<R<KXSpecification>> members;
  if (_GetDirectSpecs(KX_Specifications, members)) return;
  SpecListProperty::KXInstance& list = Specifications;
  // Every removal would write the container's whole list to the change log,
  // which makes deleting N members cost N x N. Its state is saved once before
  // the first removal and once after the last instead: undo restores the
  // oldest state of the log, so it brings back the same list.
  KXInteger const deferred = _savesDeferred;
  bool batched = false;
  for (KXInteger i = members.count - 1; i >= 0; --i) {
    KXSpecification* member = members[i].Get();
    if (!member || !member->IsDeleteable()) continue;
    if (!batched) {
      SaveToChangeLog();
      _savesDeferred = 1;
      batched = true;
    }
    // Walking backwards, the member's entry is met first from the list's
    // end: the search and the removal cost nothing, however long the list.
    KXInteger index = list.FindOnlySpec(member);
    if (index < 0) index = list.FindSpec(member);
    if (index >= 0) (void)_RemoveSpecInList(KX_Specifications, static_cast<int>(index));
    delete member;
  }
  if (!batched) return;
  _savesDeferred = deferred;
  SaveToChangeLog();
}

int KXContainer::Contains(R<KXSpecification> const& spec) const {
  KXSpecification* wanted = spec.Get();
  if (!wanted) return 0;
  KXTList<R<KXSpecificationBase>> const& entries = Specifications.GetList();
  for (KXInteger i = 0; i < entries.count; ++i)
    if (entries[i].Get() == wanted) return wanted->IsSpecActivated() ? 1 : 0;
  return 0;
}

void KXContainer::SearchByType(KXType const& type, KXTList<R<KXSpecification>>& list, int all) const {
  KXTList<R<KXSpecification>> members;
  if (all ? _GetSpecs_NoTest(KX_Specifications, members) : _GetDirectSpecs(KX_Specifications, members)) return;
  for (R<KXSpecification> const& member : members)
    if (member && member->GetType().Is(type)) list.Add(member);
}
