#pragma once
// Sets of model objects computed for a context object: a fixed list
// (KXSpecSet), or a choice among sets by catalogue-query conditions
// evaluated on the context (KXSpecSetFiltered, whose branches are
// KXSpecSetFilter objects). Every GetSet computes afresh. Filtered sets
// nested in a cycle stop after kMaxNesting levels and give no members.

#include "KXModelObject.h"

class KXSpecSetBase : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecSetBase)

 public:
  static constexpr int kMaxNesting = 64;

  KXSpecSetBase() = default;
  ~KXSpecSetBase() override;

  /// Appends the members for the context.
  virtual void GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const = 0;
  /// 1 when the model object is among the members for the context (by
  /// identity); 0 for an empty or deleted one, without computing the set.
  int Contains(R<KXSpecification> const& context, R<KXSpecification> const& spec) const;
};

class KXSpecSet : public KXSpecSetBase {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecSet)

 public:
  /// The active members of "Specifications" (links followed); the context
  /// plays no part.
  void GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const override;
};

class KXSpecSetFilter : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecSetFilter)

 public:
  /// When the query's formula, bound to the context, evaluates to 0: 0 and
  /// nothing appended. Otherwise (no query, no formula, any other number,
  /// NaN too) the set's members for the context are appended, when there is
  /// a set, and the result is 1.
  int GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const;
  /// The active model objects of "set" and "query" (links followed).
  R<KXSpecification> GetSet() const;
  R<KXSpecification> GetQuery() const;
};

class KXSpecSetFiltered : public KXSpecSetBase {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecSetFiltered)

 public:
  /// The set of the first filter that accepts (empty or deleted entries
  /// passed over); when none does, the default set's members.
  void GetSet(R<KXSpecification> const& context, KXTList<R<KXSpecification>>& list) const override;
  /// The default set.
  R<KXSpecification> GetSet() const;
};
