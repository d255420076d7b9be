#pragma once
// KXContainer: a named container of model objects, the top level of a
// document's model tree. Its one property is the list of its
// members, "Specifications"; a member knows the container as a father, and
// a dying member leaves the list. Its label is its name: the element that
// holds its members in the model file is named after it.

#include "KXModelObject.h"

class KXContainer : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXContainer() = default;
  ~KXContainer() override;

  /// A new model object of the full class name, appended to the members;
  /// null (nothing changes) when no class answers to the name.
  R<KXSpecification> CreateSpecification(KXString const& className);
  /// Appends an element named after the label (generated when empty) in
  /// which every member writes its own element; nothing for an empty
  /// container. 0, or 1 when the member list cannot be read.
  [[nodiscard]] int Stream(KXXmlDom& parent) const override;
  /// Makes a member of each child element by its name (unknown names are
  /// skipped), reads it and appends it. 0, or 1 when a member's read fails:
  /// that member is deleted, those read before stay.
  [[nodiscard]] int Unstream(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects) override;
  using KXSpecification::Unstream;
  /// Deletes, from the last to the first, the active members that
  /// IsDeleteable allows to go.
  void DeleteUnUsedSpecs();
  /// 1 when the model object is an active direct member, else 0.
  int Contains(R<KXSpecification> const& spec) const;
  /// Appends the members of the type (or derived) in list order: with all
  /// 0 the active non-null ones, else every non-null entry. The list is not
  /// cleared first.
  void SearchByType(KXType const& type, KXTList<R<KXSpecification>>& list, int all) const;

  KX_SCHEMA_MEMBERS(KXContainer)
};
