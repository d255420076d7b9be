#include "KX3DViewpoint.h"

#include <cmath>

#include "KX3DOccurence.h"
#include "KX3DQueries.h"
#include "KXError.h"
#include "KXStream.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.3D/Sources/Scene/KX3DViewpoint";

KX3DViewpoint MakeNull() {
  KX3DViewpoint v;
  v.fov = 0;
  return v;
}

void StreamVector(KXXmlDom& parent, char16_t const* name, KXFloat x, KXFloat y, KXFloat z) {
  KXXmlDom& child = *parent.children.Add();
  child.name = KXString(name);
  child.attributes.Set(KXString(u"X"), KXString::FormatShortest(x));
  child.attributes.Set(KXString(u"Y"), KXString::FormatShortest(y));
  child.attributes.Set(KXString(u"Z"), KXString::FormatShortest(z));
}

KXVector3 UnstreamVector(KXXmlDom const& child) {
  return {child.GetAttribute(KXString(u"X")).ToFloat(), child.GetAttribute(KXString(u"Y")).ToFloat(),
          child.GetAttribute(KXString(u"Z")).ToFloat()};
}

// The placement of the viewport rectangle in the whole view, after the
// perspective: the rectangle's [-1, 1] square goes to its place in the view's.
KXTransform3 Placement(KX3DViewport const& vp) {
  KXTransform3 s;
  s.m[0] = (vp.right - vp.left) / vp.width;
  s.m[5] = (vp.bottom - vp.top) / vp.height;
  s.m[10] = 1;
  s.m[12] = 2 * (vp.left + (vp.right - vp.left) / 2) / vp.width - 1;
  s.m[13] = 2 * (vp.height - (vp.top + (vp.bottom - vp.top) / 2)) / vp.height - 1;
  s.m[15] = 1;
  return s;
}

}  // namespace

KX3DViewpoint const KX3DViewpoint::Null = MakeNull();

bool KX3DViewpoint::operator!=(KX3DViewpoint const& o) const {
  return !(eye == o.eye && sight == o.sight && up == o.up && fov == o.fov && refDistance == o.refDistance);
}

void KX3DViewpoint::Set(KXPoint3 const& newEye, KXPoint3 const& target) {
  eye = newEye;
  SetSight(target - newEye);
}

void KX3DViewpoint::SetSight(KXVector3 const& v) {
  sight = v;
  KXFloat length = v.GetLength();
  if (length > 0) sight /= length;
}

int KX3DViewpoint::GetTransfo(KXTransform3& view, int mirror) const {
  KXVector3 z = -sight;
  KXVector3 x = up.Cross(z);
  if (x.GetLength() == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetTransfo.BadUp");
    return 1;
  }
  x.Normalize();
  KXVector3 y = z.Cross(x);
  if (mirror) x = -x;
  KXVector3 const* axes[3] = {&x, &y, &z};
  for (int c = 0; c < 3; ++c) {
    view.m[c] = axes[c]->x;
    view.m[4 + c] = axes[c]->y;
    view.m[8 + c] = axes[c]->z;
  }
  view.m[3] = view.m[7] = view.m[11] = 0;
  KXVector3 e = eye - KXPoint3::Origin;
  view.m[12] = -x.Dot(e);
  view.m[13] = -y.Dot(e);
  view.m[14] = -z.Dot(e);
  view.m[15] = 1;
  return 0;
}

void KX3DViewpoint::GetProjectionRatios(KX3DViewport const& viewport, KXFloat& ratioX, KXFloat& ratioY) const {
  ratioY = 1 / std::tan(fov / 2);
  ratioX = ratioY * (viewport.bottom - viewport.top) / (viewport.right - viewport.left);
}

int KX3DViewpoint::GetProjection(KX3DViewport const& viewport, KXFloat zNear, KXFloat zFar,
                                 KXTransform3& projection) const {
  KXTransform3 p;
  GetProjectionRatios(viewport, p.m[0], p.m[5]);
  p.m[10] = zFar / (zNear - zFar);
  p.m[11] = -1;
  p.m[14] = zNear * zFar / (zNear - zFar);
  p.m[15] = 0;
  projection = p * Placement(viewport);
  return 0;
}

int KX3DViewpoint::GetScreenProjection(KX3DViewport const& viewport, KXFloat zNear, KXFloat zFar,
                                       KXTransform3& projection) const {
  KXTransform3 ps;
  (void)GetProjection(viewport, zNear, zFar, ps);
  KXTransform3 w;
  w.m[0] = viewport.width / 2;
  w.m[5] = -viewport.height / 2;
  w.m[12] = viewport.width / 2;
  w.m[13] = viewport.height / 2;
  projection = ps * w;
  return 0;
}

void KX3DViewpoint::GetPlanes(KX3DViewport const& viewport, KXPlane& top, KXPlane& bottom, KXPlane& left,
                              KXPlane& right) const {
  KXTransform3 view, inverse;
  (void)GetTransfo(view, 0);  // on failure the identity frame stands, the error recorded
  view.GetIsoInverse(inverse);
  KXVector3 const x(inverse.m[0], inverse.m[1], inverse.m[2]);
  KXVector3 const y(inverse.m[4], inverse.m[5], inverse.m[6]);
  KXVector3 const z(inverse.m[8], inverse.m[9], inverse.m[10]);
  KXFloat const h = viewport.bottom - viewport.top;
  KXFloat const cy = viewport.top + h / 2;
  KXFloat const cx = viewport.left + (viewport.right - viewport.left) / 2;
  KXFloat const k = -2 * std::tan(fov / 2) / h;
  KXVector3 normals[4] = {-y + z * (cy * k), y + z * ((viewport.height - cy) * k), x + z * (cx * k),
                          -x + z * ((viewport.width - cx) * k)};
  KXPlane* planes[4] = {&top, &bottom, &left, &right};
  for (int i = 0; i < 4; ++i) {
    normals[i].Normalize();
    *planes[i] = KXPlane::Create(eye, normals[i]);
  }
}

int KX3DViewpoint::GetRay(KXVector2 const& pixel, KX3DViewport const& viewport, KXPoint3& origin,
                          KXVector3& direction) const {
  origin = eye;
  KXVector3 r = sight.Cross(up);
  if (r.GetLength() == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetTransfo.BadUp");
    return 1;
  }
  KXFloat const t = std::tan(fov / 2);
  KXFloat const h = viewport.bottom - viewport.top;
  KXFloat const a = (pixel.x - (viewport.left + (viewport.right - viewport.left) / 2)) * (2 / h) * t;
  KXFloat const b = (pixel.y - (viewport.top + h / 2)) * (-2 / h) * t;
  r.Normalize();
  direction = sight + r * a + r.Cross(sight) * b;
  return 0;
}

int KX3DViewpoint::GetZNearZFar(KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar) const {
  KXFloat const d = (sphere.centre - eye).Dot(sight);
  zNear = d - sphere.radius;
  zFar = d + sphere.radius;
  if (sphere.radius > 1000) {
    if (zNear < 100) zNear = 100;
  } else if (zNear < 10 * sphere.radius) {
    zNear = sphere.radius * 0.1f;
  }
  return 0;
}

void KX3DViewpoint::Reframe(KXSphere const& sphere) {
  if (!(sphere.radius > 0)) return;
  double const d = static_cast<double>(sphere.radius) / std::sin(static_cast<double>(fov) / 2);
  eye =
      KXPoint3(static_cast<KXFloat>(sphere.centre.x - d * sight.x), static_cast<KXFloat>(sphere.centre.y - d * sight.y),
               static_cast<KXFloat>(sphere.centre.z - d * sight.z));
}

void KX3DViewpoint::Reframe(KX3DOccurence const& occurence, KX3DViewport const& viewport) {
  if (!occurence.root) return;
  KXTransform3 transform;
  occurence.GetTransfo(transform);
  (void)KX3DQueries::Reframe(*this, viewport, occurence.GetLeaf(), transform);
}

int KX3DViewpoint::Stream(KXXmlDom& element) const {
  element.name = KXString(u"Viewpoint");
  element.attributes.Set(KXString(u"FOV"), KXString::FormatShortest(fov));
  StreamVector(element, u"Sight", sight.x, sight.y, sight.z);
  StreamVector(element, u"Up", up.x, up.y, up.z);
  StreamVector(element, u"Eye", eye.x, eye.y, eye.z);
  return 0;
}

int KX3DViewpoint::Unstream(KXXmlDom const& element) {
  if (element.name != KXString(u"Viewpoint")) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.Unrecognized") << element.name;
    return 1;
  }
  fov = element.GetAttribute(KXString(u"FOV")).ToFloat();
  for (KXXmlDom const& child : element.children) {
    if (child.name == KXString(u"Eye")) {
      KXVector3 v = UnstreamVector(child);
      eye = KXPoint3(v.x, v.y, v.z);
    } else if (child.name == KXString(u"Sight")) {
      sight = UnstreamVector(child);
    } else if (child.name == KXString(u"Up")) {
      up = UnstreamVector(child);
    }
  }
  return 0;
}

int KX3DViewpoint::StreamBytes(KXStream& stream) const {
  KXFloat const fields[11] = {eye.x, eye.y, eye.z, sight.x, sight.y, sight.z, up.x, up.y, up.z, fov, refDistance};
  for (KXFloat f : fields)
    if (stream.WriteFloat(f)) return 1;
  return 0;
}

int KX3DViewpoint::UnstreamBytes(KXStream& stream) {
  KXFloat f[11];
  for (KXFloat& field : f)
    if (stream.ReadFloat(field)) return 1;
  eye = KXPoint3(f[0], f[1], f[2]);
  sight = KXVector3(f[3], f[4], f[5]);
  up = KXVector3(f[6], f[7], f[8]);
  fov = f[9];
  refDistance = f[10];
  return 0;
}

KX3DViewpoint operator*(KXTransform3 const& t, KX3DViewpoint const& v) {
  KX3DViewpoint out;
  out.eye = t * v.eye;
  out.SetSight(t * v.sight);
  out.up = t * v.up;
  out.fov = v.fov;
  return out;
}
