#pragma once
// KXSpecSemantic: a model object with a set of semantic type names (the
// kinds of face or element it represents), kept in the order added.

#include "KXModelObject.h"
#include "KXTHashtable.h"

class KXSpecSemantic : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecSemantic)

 public:
  KXSpecSemantic() = default;
  ~KXSpecSemantic() override;

  int HasType(KXString const& type) const;
  /// 1 when any name of the list is held.
  int HasType(KXTList<KXString> const& types) const;
  /// 1 when the name was added, 0 when it was held already.
  int AddType(KXString const& type);
  /// The first name added; the null string when none.
  KXString GetFirstType() const;
  /// The names in the order added, joined by ", ".
  KXString GetTypesAsString() const;
  /// Adds every name of this object to the other (nothing for an empty
  /// reference).
  void ApplyTypes(R<KXSpecSemantic> const& other) const;
  void RemoveAllTypes();

 private:
  KXTHashtable<KXString> _types;
};
