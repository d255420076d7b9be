#include "KX3DTextureOperator.h"

#include <cmath>

#include "KX3DGeometryVisu.h"
#include "KXError.h"

namespace {

char const kSource[] = "KX.3D/Sources/Scene/KX3DTextureOperator";

/// The scaling, offset and rotation of a pair, in single precision.
class Placement {
 public:
  explicit Placement(KX3DTextureOperator const& op)
      : _op(op), _c(std::cos(op.angle)), _s(std::sin(op.angle)) {}
  KXVector2 operator()(KXFloat x, KXFloat y) const {
    KXFloat const a = x / _op.scaleX - _op.offsetX;
    KXFloat const b = y / _op.scaleY - _op.offsetY;
    return {_c * a - _s * b, _c * b + _s * a};
  }

 private:
  KX3DTextureOperator const& _op;
  KXFloat _c, _s;
};

}  // namespace

int KX3DTextureOperator::GetTextureCoord(KX3DGeometryVisu const& mesh, int coordinateSet, KXVector2* out) const {
  KXTList<KXPoint2> const& stored = coordinateSet == 0 ? mesh.uv1 : mesh.uv2;
  if (stored.count == mesh.vertices.count) {
    Placement const place(*this);
    for (KXInteger i = 0; i < stored.count; ++i) out[i] = place(stored[i].x, stored[i].y);
    return 0;
  }
  if (mode == Plane) return GetTextureCoordPlane(mesh, out);
  if (mode == Cube) return GetTextureCoordCube(mesh, out);
  KXError::SetNonSystemError(kSource, __LINE__, "GetTextureCoord.UnknownOperator") << mode;
  return 1;
}

int KX3DTextureOperator::GetTextureCoordPlane(KX3DGeometryVisu const& mesh, KXVector2* out) const {
  Placement const place(*this);
  for (KXInteger i = 0; i < mesh.vertices.count; ++i) {
    KXPoint3 const& p = mesh.vertices[i].position;
    out[i] = place(p.x, p.y);
  }
  return 0;
}

int KX3DTextureOperator::GetTextureCoordCube(KX3DGeometryVisu const& mesh, KXVector2* out) const {
  Placement const place(*this);
  for (KXInteger i = 0; i < mesh.vertices.count; ++i) {
    KXPoint3 const& p = mesh.vertices[i].position;
    KXVector3 const& n = mesh.vertices[i].normal;
    KXFloat const ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az)
      out[i] = place(p.y, p.z);
    else if (ay > az)
      out[i] = place(p.x, p.z);
    else
      out[i] = place(p.x, p.y);
  }
  return 0;
}
