#include "KX3DMeshElevation.h"

#include <cmath>

#include "KX3DEvents.h"
#include "KX3DGeometryModel.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DMeshElevation, KX3DGroup)

namespace {

char const kSource[] = "KX.3D/Sources/Outdoor/KX3DMeshElevation";

KXVector3 Unit(KXVector3 v) {
  KXFloat const length = v.GetLength();
  return length > 0 ? v / length : v;
}

KXDPoint3 World(KXFloat a, KXFloat b, KXFloat h, KXVector3 const& A, KXVector3 const& B, KXVector3 const& up) {
  KXVector3 const p = A * a + B * b + up * h;
  return KXDPoint3(p.x, p.y, p.z);
}

KXDVector3 Double(KXVector3 const& v) { return KXDVector3(v.x, v.y, v.z); }

// The number of values of a loop from low by step while <= high, run as the
// build runs it; 0 when a step would not move the value (far from the
// origin, a grid step below the precision of the coordinates): no grid.
int64_t Samples(KXFloat low, KXFloat high, KXFloat step) {
  int64_t n = 0;
  for (KXFloat v = low; v <= high; v += step) {
    if (!(v + step > v)) return 0;
    ++n;
  }
  return n;
}

KXPoint3 ReadPoint(KXXmlDom const& element) {
  return KXPoint3(element.GetAttribute(KXString(u"x")).ToFloat(), element.GetAttribute(KXString(u"y")).ToFloat(),
                  element.GetAttribute(KXString(u"z")).ToFloat());
}

KX3DMeshElevation* TerrainOf(R<KXObject> const& object) {
  R<KX3DMeshElevation> terrain;
  terrain.SafeSet(object);
  return terrain.Get();
}

}  // namespace

KX3DMeshElevation::KX3DMeshElevation() {
  surface = new KX3DGeometry;
  skirt = new KX3DGeometry;
  auto* grass = new KX3DMaterial;
  grass->diffusion = 1;
  grass->texture = new KX3DTexture(KXString(u"kxcm://doc/name/Resources/Textures/Plants/gazon.jpg"));
  grass->textureOperator.scaleX = 2000;
  grass->textureOperator.scaleY = 2000;
  surface->material = grass;
  auto* plain = new KX3DMaterial;
  plain->diffusion = 1;
  skirt->material = plain;
  _grass = grass;
  _plain = plain;
}

KX3DMeshElevation::~KX3DMeshElevation() {
  // A geometry already deleted with its graph reads null here.
  delete surface.Get();
  delete skirt.Get();
  delete _grass.Get();
  delete _plain.Get();
}

int KX3DMeshElevation::Fill() { return needsBuild ? Build() : 0; }

KXFloat KX3DMeshElevation::Interpolate(KXFloat a, KXFloat b, KXTList<KXPoint3> const& points) {
  KXFloat sum = 0, weights = 0;
  for (KXPoint3 const& p : points) {
    KXFloat const d = std::sqrt((a - p.x) * (a - p.x) + (b - p.y) * (b - p.y)) + 0.1f;
    KXFloat const w = 1 / (d * d);
    sum += w * p.z;
    weights += w;
  }
  return sum / weights;
}

int KX3DMeshElevation::GetBox(KXBox& box) {
  for (KXPoint3 const& p : controlPoints) {
    if (box.IsEmpty()) {
      box.min = box.max = p;
    } else {
      box.Extend(p);
    }
  }
  return 0;
}

int KX3DMeshElevation::Build() {
  children.RemoveAll();
  children.Add(KX3DReference(R<KX3DObject>(surface), KXTransform3()));
  children.Add(KX3DReference(R<KX3DObject>(skirt), KXTransform3()));
  needsBuild = 0;

  KXVector3 const A = Unit(KXVector3(0, up.z, -up.y));
  KXVector3 const B = Unit(up.Cross(A));
  KXTList<KXPoint3> local;
  KXFloat minA = 0, maxA = 0, minB = 0, maxB = 0, minH = 0;
  for (KXPoint3 const& p : controlPoints) {
    KXVector3 const v(p.x, p.y, p.z);
    KXPoint3 const l(v.Dot(A), v.Dot(B), v.Dot(up));
    if (local.count == 0) {
      minA = maxA = l.x;
      minB = maxB = l.y;
      minH = l.z;
    } else {
      minA = std::fmin(minA, l.x), maxA = std::fmax(maxA, l.x);
      minB = std::fmin(minB, l.y), maxB = std::fmax(maxB, l.y);
      minH = std::fmin(minH, l.z);
    }
    local.Add(l);
  }

  KX3DGeometryModel top, sides;
  int result = 0;
  KXFloat const spanA = maxA - minA, spanB = maxB - minB;
  // Points spanning no area (none, one, or all on a line) give no grid.
  if (spanA > 0 && spanB > 0) {
    KXFloat const stepA = 0.999f * spanA / std::ceil(spanA / gridStep);
    KXFloat const stepB = 0.999f * spanB / std::ceil(spanB / gridStep);
    // Estimate before counting: one far point must not cost a long count.
    double const estimate = (std::ceil(double(spanA) / gridStep) + 2) * (std::ceil(double(spanB) / gridStep) + 2);
    int64_t nA = 0, nB = 0;
    bool tooLarge = !(estimate < 4.0 * kMaxSamples);
    if (!tooLarge) {
      nA = Samples(minA, maxA, stepA);
      nB = Samples(minB, maxB, stepB);
      tooLarge = nA * nB > kMaxSamples;
    }
    if (tooLarge) {
      KXError::SetNonSystemError(kSource, __LINE__, "Build.TooLarge") << spanA << spanB;
      result = 1;
    } else if (nA > 0 && nB > 0) {
      KXFloat const dA = 0.1f * stepA, dB = 0.1f * stepB;
      KXFloat a = minA;
      for (int64_t i = 0; i < nA; ++i, a += stepA) {
        KXFloat b = minB;
        for (int64_t j = 0; j < nB; ++j, b += stepB) {
          KXFloat const h = Interpolate(a, b, local);
          KXFloat const ha = Interpolate(a + dA, b, local) - h;
          KXFloat const hb = Interpolate(a, b + dB, local) - h;
          KXVector3 const normal = Unit((A * dA + up * ha).Cross(B * dB + up * hb));
          top.vertices.Add(KX3DGeometryModel::Vertex{World(a, b, h, A, B, up), Double(normal)});
          top.uv1.Add(KXDPoint2(a, b));
        }
      }
      for (int64_t j = 1; j < nB; ++j) {
        for (int64_t i = 0; i < nA; ++i) {
          top.indices.Add(static_cast<KXInteger>(i * nB + j));
          top.indices.Add(static_cast<KXInteger>(i * nB + j - 1));
        }
        top.stripLengths.Add(static_cast<KXInteger>(2 * nA));
      }

      // The skirt: four strips from the surface's border down to the lowest
      // point, each facing outwards.
      auto strip = [&](bool alongA, KXFloat fixed, bool surfaceFirst, KXVector3 const& normal) {
        KXInteger n = 0;
        KXFloat const step = alongA ? stepA : stepB;
        int64_t const count = alongA ? nA : nB;
        KXFloat v = alongA ? minA : minB;
        for (int64_t k = 0; k < count; ++k, v += step) {
          KXFloat const a = alongA ? v : fixed, b = alongA ? fixed : v;
          KXFloat const h = Interpolate(a, b, local);
          KXDPoint3 const upper = World(a, b, h, A, B, up), lower = World(a, b, minH, A, B, up);
          sides.vertices.Add(KX3DGeometryModel::Vertex{surfaceFirst ? upper : lower, Double(normal)});
          sides.vertices.Add(KX3DGeometryModel::Vertex{surfaceFirst ? lower : upper, Double(normal)});
          sides.indices.Add(sides.vertices.count - 2);
          sides.indices.Add(sides.vertices.count - 1);
          n += 2;
        }
        sides.stripLengths.Add(n);
      };
      strip(true, minB, true, -B);
      strip(true, maxB, false, B);
      strip(false, minA, false, -A);
      strip(false, maxA, true, A);
    }
  }
  if (surface->Set(top) || skirt->Set(sides)) result = 1;

  KXBox box;
  box.min = KXPoint3(1, 1, 1);
  box.max = KXPoint3(-1, -1, -1);
  (void)GetBox(box);
  sphere = box.GetBS();
  KX3DEvents::ModifiedGeometry(surface);
  KX3DEvents::ModifiedGeometry(skirt);
  return result;
}

int KX3DMeshElevation::Stream(KXXmlDom& element) {
  element.name = u"Mesh";
  for (KXPoint3 const& p : controlPoints) {
    KXXmlDom* point = element.children.Add();
    point->name = u"Point";
    point->attributes.Set(KXString(u"x"), KXString::FormatShortest(p.x));
    point->attributes.Set(KXString(u"y"), KXString::FormatShortest(p.y));
    point->attributes.Set(KXString(u"z"), KXString::FormatShortest(p.z));
  }
  return 0;
}

int KX3DMeshElevation::Unstream(KX3Format&, KXXmlDom const& element) {
  controlPoints.RemoveAll();
  needsBuild = 1;
  if (element.name != u"Mesh") {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadFormat");
    return 1;
  }
  for (KXXmlDom const& child : element.children)
    if (child.name == u"Point") controlPoints.Add(ReadPoint(child));
  return 0;
}

int KX3DMeshElevation::XMLStreaming() { return 1; }

int KX3DMeshElevation_CL::SaveXML(R<KXObject> const& object, KXXmlDom& element) {
  KX3DMeshElevation* terrain = TerrainOf(object);
  element.name = u"Mesh";
  if (!terrain) return 0;
  for (KXPoint3 const& p : terrain->controlPoints) {
    KXXmlDom* control = element.children.Add();
    control->name = u"Control";
    if (Stream(*control, KXString(u"x"), p.x) || Stream(*control, KXString(u"y"), p.y) ||
        Stream(*control, KXString(u"z"), p.z))
      return 1;
  }
  return 0;
}

int KX3DMeshElevation_CL::RollbackXML(KXXmlDom const& element, R<KXObject> const& object) {
  KX3DMeshElevation* terrain = TerrainOf(object);
  if (!terrain) return 0;
  terrain->controlPoints.RemoveAll();
  for (KXXmlDom const& child : element.children) {
    if (child.name != u"Control") continue;
    KXPoint3 p;
    if (Unstream(child, KXString(u"x"), p.x) || Unstream(child, KXString(u"y"), p.y) ||
        Unstream(child, KXString(u"z"), p.z))
      return 1;
    terrain->controlPoints.Add(p);
  }
  terrain->Invalidate();
  KX3DEvents::ModifiedAssembly(R<KX3DGroup>(terrain));
  return 0;
}

int KX3DMeshElevation_CL::Instanciate(KXObject*& object) {
  object = new KX3DMeshElevation;
  return 0;
}
