#pragma once
// KX3DOccurence: one placement of an object in a scene graph, named by a
// root object and the path of child indices that leads from it down to a
// leaf. The same object may be placed many times (instancing), so the
// occurrence, not the object, is the unit of picking, selection,
// highlighting and change notification. It is a small fixed-size value that
// is copied, compared and hashed freely; its hash is cached.
//
// Walks start at the root and follow the path: every object met before the
// last step must be a group, and an index out of range, a non-group or a
// deleted object on the way breaks the path. Operations on a broken path
// fail (1) and change nothing; none records an error.

#include "KX3DObject.h"
#include "KX3DReference.h"
#include "KXTransform3.h"

class KX3DGroup;

class KX3DOccurence {
 public:
  /// Steps a path holds.
  static constexpr KXInteger kMaxDepth = 64;

  /// Null root, depth 0.
  KX3DOccurence() = default;
  /// The occurrence of the object itself: that root, depth 0.
  static KX3DOccurence Get(R<KX3DObject> const& object);

  /// Appends a step (the index of a child of the current leaf): 0, or 1 when
  /// the path already holds kMaxDepth steps (the path is then unchanged).
  [[nodiscard]] int Push(KXInteger index);
  /// Removes the last step (nothing at depth 0).
  void Pop();

  /// The cached hash, computed first when it is 0.
  KXUInteger GetHash() const;
  /// 1 when the occurrences differ, 0 when equal: same root object (two that
  /// read null count as the same), same depth, same steps. The cached hash
  /// takes no part.
  int operator!=(KX3DOccurence const& other) const;
  bool operator==(KX3DOccurence const& other) const { return !(*this != other); }
  /// 1 when this occurrence lies at or below the prefix, else 0.
  int BeginsWith(KX3DOccurence const& prefix) const;

  /// The root for depth 0, the leaf for a sound path, null otherwise.
  R<KX3DObject> GetLeaf() const;
  /// Copies the last reference of the path: 0, or 1 for depth 0, a null root
  /// or a broken path.
  [[nodiscard]] int GetLeafReference(KX3DReference& reference) const;
  /// The leaf-to-root transform: the product of the references from the root
  /// down, stopping at the first step that cannot be taken.
  void GetTransfo(KXTransform3& transform) const;
  /// The leaf's sphere in root coordinates; radius -1 without a leaf.
  KXSphere GetBS() const;
  /// The material in force at the leaf: the deepest material on the path
  /// wins. A bad index yields what was found above it; a deleted object or a
  /// non-group before the last step yields null.
  R<KX3DMaterial> GetMaterial() const;
  /// 0 when the root and every object down to the leaf exist and are
  /// visible; 1 otherwise (a null root or a broken path included).
  int ContainsInvisibleObject() const;
  /// Sets the transform of the last reference of the path (spheres are not
  /// refreshed): 0, or 1 for depth 0 or a broken path.
  [[nodiscard]] int SetLeafPosition(KXTransform3 const& transform) const;
  /// Copies the transform of the last reference: 0, or 1 for depth 0 or a
  /// broken path.
  [[nodiscard]] int GetLeafPosition(KXTransform3& transform) const;
  /// Removes the last reference from its group (later children move down),
  /// gives its object (not deleted) and recomputes the spheres below the
  /// root: 0, or 1 for depth 0 or a broken path, changing nothing.
  [[nodiscard]] int RemoveLeaf(R<KX3DObject>& object) const;
  /// The nearest occurrence at or above this one whose leaf moves as a unit
  /// (a group loader or a tree, or a kind of them); null root and depth 0
  /// when there is none.
  void GetPositionable(KX3DOccurence& out) const;

  /// The object the path starts from; not owned.
  R<KX3DObject> root;
  /// Entry i: index, in the child list of the group reached after i steps,
  /// of the reference to follow next. Entries at and beyond depth are
  /// meaningless.
  KXInteger path[kMaxDepth] = {};
  /// Valid entries of path, 0 to kMaxDepth.
  KXInteger depth = 0;
  /// Cached hash, 0 while not computed; whoever changes root, path or depth
  /// in place resets it.
  mutable KXUInteger hash = 0;

 private:
  /// Follows the path to its last step: the group holding the last
  /// reference and its index there. 1 for depth 0 or a broken path.
  int _WalkToLast(KX3DGroup*& group, KXInteger& index) const;
};
