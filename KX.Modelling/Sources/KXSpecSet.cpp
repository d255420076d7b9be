#include "KXSpecSet.h"

#include "KXCatalogSeam.h"
#include "KXExpression.h"
#include "KXVocabulary.h"

namespace {

/// The depth of the filtered sets being computed on this thread.
thread_local int gNesting = 0;

struct Nesting {
  Nesting() { ++gNesting; }
  ~Nesting() { --gNesting; }
  bool TooDeep() const { return gNesting > KXSpecSetBase::kMaxNesting; }
};

R<KXSpecification> Active(KXSpecification const& spec, KXString const& name) {
  R<KXSpecification> found;
  return spec._GetSpec(name, found) == 0 ? found : R<KXSpecification>();
}

KXSpecSetBase const* AsSet(R<KXSpecification> const& spec) {
  return spec && spec->GetType().Is(KXSpecSetBase::GetClassType()) ? static_cast<KXSpecSetBase*>(spec.Get())
                                                                     : nullptr;
}

}  // namespace

KX_DEFINE_TYPE(KXSpecSetBase, KXSpecification)
KX_DEFINE_TYPE(KXSpecSet, KXSpecSetBase)
KX_DEFINE_TYPE(KXSpecSetFilter, KXSpecification)
KX_DEFINE_TYPE(KXSpecSetFiltered, KXSpecSetBase)

KXSpecSetBase::~KXSpecSetBase() = default;

int KXSpecSetBase::Contains(R<KXSpecification> const& context, R<KXSpecification> const& spec) const {
  if (!spec) return 0;
  KXTList<R<KXSpecification>> members;
  GetSet(context, members);
  for (R<KXSpecification> const& member : members)
    if (member.Get() == spec.Get()) return 1;
  return 0;
}

void KXSpecSet::GetSet(R<KXSpecification> const&, KXTList<R<KXSpecification>>& list) const {
  (void)_GetSpecs(KX_Specifications, list);
}

R<KXSpecification> KXSpecSetFilter::GetSet() const { return Active(*this, KXString(u"set")); }

R<KXSpecification> KXSpecSetFilter::GetQuery() const { return Active(*this, KXString(u"query")); }

int KXSpecSetFilter::GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const {
  R<KXSpecification> query = GetQuery();
  KXCatalogSeam* catalog = KXCatalogSeam::Get();
  if (query && catalog) {
    if (R<KXExpression> expression = catalog->GetQueryExpression(query)) {
      expression->SetSpecification(context);
      if (expression->EvalDouble() == 0) return 0;  // NaN accepts
    }
  }
  if (KXSpecSetBase const* set = AsSet(GetSet())) set->GetSet(context, list);
  return 1;
}

R<KXSpecification> KXSpecSetFiltered::GetSet() const { return Active(*this, KXString(u"set")); }

void KXSpecSetFiltered::GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const {
  Nesting nesting;
  if (nesting.TooDeep()) return;
  KXTList<R<KXSpecification>> filters;
  (void)_GetSpecs_NoTest(KXString(u"Filters"), filters);
  for (R<KXSpecification> const& entry : filters) {
    KXSpecification* filter = entry.Get();
    if (!filter || !filter->GetType().Is(KXSpecSetFilter::GetClassType())) continue;
    if (static_cast<KXSpecSetFilter*>(filter)->GetSet(context, list)) return;
  }
  if (KXSpecSetBase const* set = AsSet(GetSet())) set->GetSet(context, list);
}
