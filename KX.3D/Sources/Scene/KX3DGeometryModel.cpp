#include "KX3DGeometryModel.h"

#include "KX3DVertexHash.h"

KX_DEFINE_TYPE(KX3DGeometryModel, KXObject)

KX3DGeometryModel::~KX3DGeometryModel() = default;

KXUInteger KX3DGeometryModel::Vertex::GetHash() const {
  KXDouble const components[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
  return KX3DHashComponents(components, 6);
}

KXInteger KX3DGeometryModel::AddVertex(double x, double y, double z) {
  Vertex* v = vertices.Add();
  v->position = KXDPoint3(x, y, z);
  return vertices.count - 1;
}

int KX3DGeometryModel::AddGeometryModel(R<KX3DGeometryModel> const& other) {
  KX3DGeometryModel const* o = other.Get();
  if (!o) return 0;
  if (o == this) {  // appending a model to itself reads a copy
    KX3DGeometryModel copy(*this);
    return AddGeometryModel(R<KX3DGeometryModel>(&copy));
  }
  KXInteger const base = vertices.count;
  vertices.Add(o->vertices);
  triangleCount += o->triangleCount;
  KXInteger* shifted = indices.AddSet(o->indices.count);
  for (KXInteger i = 0; i < o->indices.count; ++i) shifted[i] = o->indices[i] + base;
  fanLengths.Add(o->fanLengths);
  stripLengths.Add(o->stripLengths);
  return 1;
}

void KX3DGeometryModel::Transform(KXDTransform3 const& transform) {
  for (Vertex& v : vertices) {
    v.position = transform * v.position;
    v.normal = transform * v.normal;
  }
}

void KX3DGeometryModel::Reset() {
  vertices.RemoveAll();
  uv1.RemoveAll();
  uv2.RemoveAll();
  indices.RemoveAll();
  triangleCount = 0;
  fanLengths.RemoveAll();
  stripLengths.RemoveAll();
}
