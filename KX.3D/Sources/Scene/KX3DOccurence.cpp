#include "KX3DOccurence.h"

#include <cstring>

#include "KX3DCast.h"
#include "KX3DMaterial.h"

namespace {

KX3DGroup* AsGroup(KX3DObject* object) { return KX3DAsGroup(object); }

/// The reference at index of the group, or null when the index is out of range.
KX3DReference* ChildAt(KX3DGroup* group, KXInteger index) {
  return index >= 0 && index < group->children.count ? &group->children[index] : nullptr;
}

}  // namespace

KX3DOccurence KX3DOccurence::Get(R<KX3DObject> const& object) {
  KX3DOccurence o;
  o.root = object;
  return o;
}

int KX3DOccurence::Push(KXInteger index) {
  if (depth >= kMaxDepth) return 1;
  path[depth++] = index;
  hash = 0;
  return 0;
}

void KX3DOccurence::Pop() {
  if (depth <= 0) return;
  --depth;
  hash = 0;
}

KXUInteger KX3DOccurence::GetHash() const {
  if (hash) return hash;
  KXUInteger h = root.GetHash();
  for (KXInteger i = 0; i < depth; ++i) {
    KXUInteger const v = static_cast<KXUInteger>(path[i]);
    for (int b = 0; b < 4; ++b) h = h * 23u + ((v >> (8 * b)) & 0xFFu);
  }
  hash = h;
  return h;
}

int KX3DOccurence::operator!=(KX3DOccurence const& other) const {
  if (depth != other.depth || !root.IsSame(other.root)) return 1;
  return std::memcmp(path, other.path, sizeof(KXInteger) * static_cast<size_t>(depth)) != 0;
}

int KX3DOccurence::BeginsWith(KX3DOccurence const& prefix) const {
  if (depth < prefix.depth || !root.IsSame(prefix.root)) return 0;
  return std::memcmp(path, prefix.path, sizeof(KXInteger) * static_cast<size_t>(prefix.depth)) == 0;
}

int KX3DOccurence::_WalkToLast(KX3DGroup*& group, KXInteger& index) const {
  if (depth <= 0 || depth > kMaxDepth) return 1;
  KX3DObject* current = root.Get();
  for (KXInteger i = 0;; ++i) {
    KX3DGroup* g = AsGroup(current);
    if (!g) return 1;
    KX3DReference* step = ChildAt(g, path[i]);
    if (!step) return 1;
    if (i == depth - 1) {
      group = g;
      index = path[i];
      return 0;
    }
    current = step->object.Get();
  }
}

R<KX3DObject> KX3DOccurence::GetLeaf() const {
  if (depth == 0) return root;
  KX3DGroup* group;
  KXInteger index;
  if (_WalkToLast(group, index)) return R<KX3DObject>();
  return group->children[index].object;
}

int KX3DOccurence::GetLeafReference(KX3DReference& reference) const {
  KX3DGroup* group;
  KXInteger index;
  if (_WalkToLast(group, index)) return 1;
  reference = group->children[index];
  return 0;
}

void KX3DOccurence::GetTransfo(KXTransform3& transform) const {
  transform = KXTransform3();
  KX3DObject* current = root.Get();
  for (KXInteger i = 0; i < depth && i < kMaxDepth; ++i) {
    KX3DGroup* g = AsGroup(current);
    if (!g) return;
    KX3DReference* step = ChildAt(g, path[i]);
    if (!step) return;
    step->AddTransfo(transform);
    current = step->object.Get();
  }
}

KXSphere KX3DOccurence::GetBS() const {
  R<KX3DObject> leaf = GetLeaf();
  if (!leaf.Get()) return KXSphere(-1, KXPoint3::Origin);
  KXTransform3 transform;
  GetTransfo(transform);
  return transform * leaf->sphere;
}

R<KX3DMaterial> KX3DOccurence::GetMaterial() const {
  KX3DObject* current = root.Get();
  if (!current) return R<KX3DMaterial>();
  R<KX3DMaterial> found = current->material;
  for (KXInteger i = 0; i < depth && i < kMaxDepth; ++i) {
    KX3DGroup* g = AsGroup(current);
    if (!g) return R<KX3DMaterial>();
    KX3DReference* step = ChildAt(g, path[i]);
    if (!step) return found;
    current = step->object.Get();
    if (!current) {
      if (i == depth - 1) return found;  // a deleted leaf brings no material
      return R<KX3DMaterial>();
    }
    if (current->material.Get()) found = current->material;
  }
  return found;
}

int KX3DOccurence::ContainsInvisibleObject() const {
  KX3DObject* current = root.Get();
  if (!current || !(current->flags & KX3DObject::Visible)) return 1;
  if (depth > kMaxDepth) return 1;
  for (KXInteger i = 0; i < depth; ++i) {
    KX3DGroup* g = AsGroup(current);
    if (!g) return 1;
    KX3DReference* step = ChildAt(g, path[i]);
    if (!step) return 1;
    current = step->object.Get();
    if (!current || !(current->flags & KX3DObject::Visible)) return 1;
  }
  return 0;
}

int KX3DOccurence::SetLeafPosition(KXTransform3 const& transform) const {
  KX3DGroup* group;
  KXInteger index;
  if (_WalkToLast(group, index)) return 1;
  group->children[index].SetTransfo(transform);
  return 0;
}

int KX3DOccurence::GetLeafPosition(KXTransform3& transform) const {
  KX3DGroup* group;
  KXInteger index;
  if (_WalkToLast(group, index)) return 1;
  transform = group->children[index].transform;
  return 0;
}

int KX3DOccurence::RemoveLeaf(R<KX3DObject>& object) const {
  KX3DGroup* group;
  KXInteger index;
  if (_WalkToLast(group, index)) return 1;
  object = group->children[index].object;
  group->children.Remove(index);
  AsGroup(root.Get())->ComputeBS();
  return 0;
}

void KX3DOccurence::GetPositionable(KX3DOccurence& out) const {
  out = *this;
  for (;;) {
    if (out.depth <= 0) {
      out.root = nullptr;
      out.depth = 0;
      out.hash = 0;
      return;
    }
    KX3DReference reference;
    if (!out.GetLeafReference(reference)) {
      KX3DObject* leaf = reference.object.Get();
      if (leaf && (leaf->IsKindOf(u"KX3DGroupLoader") || leaf->IsKindOf(u"KX3DTree"))) return;
    }
    out.Pop();
  }
}
