#pragma once
// KXSpecPath: a link whose target is found by walking a path: the ID of a
// model object of the document, then names of model-object properties,
// joined by "->" (property "path"). The path is a father (propagate flag) of
// every model object it passed on its last walk but the last one (the
// chain), so that a change anywhere along the way invalidates it, and of its
// target as every link is. A copy of a path holds no text: it walks its
// source's text and receives a copy of what that text reaches.

#include "KXLinkBase.h"

class KXSpecPath : public KXLinkBase {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecPath)

 public:
  KXSpecPath();
  ~KXSpecPath() override;

  /// The "path" text when it is defined, else the class default.
  KXString GetPath() const { return Getpath(); }
  /// The model objects passed on the last walk, first to last but one.
  KXTList<R<KXSpecification>> const& GetChain() const { return _chain; }
  /// Appends to the chain and makes the path a father of the model object.
  void AddSpecification(R<KXSpecification> const& spec);
  /// Leaves every chain member's father table and empties the chain.
  void RemoveAllSpecifications();

  /// A path is never a link of a document: empty.
  R<KXLinkBase> GetLink(R<KXDocument> const&) const override { return R<KXLinkBase>(); }
  /// Walks the path again (the source's text for a copy); changed becomes 1
  /// when the target changed. 0, or 1 with the reason.
  [[nodiscard]] int UpdateLink(int& changed) override;
  /// Walks this path's text for the receiver (itself, or a copy of it, which
  /// then receives a copy of the last model object). 0, or 1 with
  /// "Build.ListEmpty", "Build.docNULL", "Build.specNULL" or the failure of an
  /// update along the way; the receiver keeps its previous target then.
  [[nodiscard]] int UpdateLink(R<KXSpecPath> const& receiver, int& changed);
  /// Walks again when something along the way changed (flags other than 0
  /// and 2), then brings the target up to date and builds; only the walk's
  /// father changes are logged.
  [[nodiscard]] int Update() override;
  /// A new, empty path whose duplicated-from object is this one.
  R<KXSpecification> Duplicate(DuplicationTable& table) const override;

 private:
  KXTList<R<KXSpecification>> _chain;
};
