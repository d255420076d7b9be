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

// The control points in the terrain's local frame (across A and B, height
// along up) with their bounds.
struct LocalPoints {
  KXVector3 A, B, up;
  KXTList<KXPoint3> points;
  KXFloat minA = 0, maxA = 0, minB = 0, maxB = 0, minH = 0;
};

LocalPoints ToLocal(KXTList<KXPoint3> const& controlPoints, KXVector3 const& up) {
  LocalPoints local;
  local.up = up;
  local.A = Unit(KXVector3(0, up.z, -up.y));
  local.B = Unit(up.Cross(local.A));
  for (KXPoint3 const& p : controlPoints) {
    KXVector3 const v(p.x, p.y, p.z);
    KXPoint3 const l(v.Dot(local.A), v.Dot(local.B), v.Dot(up));
    if (local.points.count == 0) {
      local.minA = local.maxA = l.x;
      local.minB = local.maxB = l.y;
      local.minH = l.z;
    } else {
      local.minA = std::fmin(local.minA, l.x), local.maxA = std::fmax(local.maxA, l.x);
      local.minB = std::fmin(local.minB, l.y), local.maxB = std::fmax(local.maxB, l.y);
      local.minH = std::fmin(local.minH, l.z);
    }
    local.points.Add(l);
  }
  return local;
}

// The grid over the points' bounds: its steps and its numbers of samples
// along A and B (none when there is no grid).
struct Grid {
  KXFloat stepA = 0, stepB = 0;
  int64_t nA = 0, nB = 0;
};

// Plans the grid of steps close to gridStep: 0, or 1 with "Build.TooLarge"
// for a grid of more than kMaxSamples samples. Points spanning no area (none,
// one, or all on a line) give no grid.
int PlanGrid(LocalPoints const& local, KXFloat gridStep, Grid& grid) {
  KXFloat const spanA = local.maxA - local.minA, spanB = local.maxB - local.minB;
  if (!(spanA > 0 && spanB > 0)) return 0;
  grid.stepA = 0.999f * spanA / std::ceil(spanA / gridStep);
  grid.stepB = 0.999f * spanB / std::ceil(spanB / gridStep);
  // Estimate before counting: one far point must not cost a long count.
  double const estimate = (std::ceil(double(spanA) / gridStep) + 2) * (std::ceil(double(spanB) / gridStep) + 2);
  bool tooLarge = !(estimate < 4.0 * KX3DMeshElevation::kMaxSamples);
  if (!tooLarge) {
    grid.nA = Samples(local.minA, local.maxA, grid.stepA);
    grid.nB = Samples(local.minB, local.maxB, grid.stepB);
    tooLarge = grid.nA * grid.nB > KX3DMeshElevation::kMaxSamples;
  }
  if (tooLarge) {
    grid.nA = grid.nB = 0;
    KXError::SetNonSystemError(kSource, __LINE__, "Build.TooLarge") << spanA << spanB;
    return 1;
  }
  return 0;
}

// The surface: a vertex per grid sample at the interpolated height, with the
// normal of the height's slopes, and a strip per pair of rows.
void BuildSurface(LocalPoints const& local, Grid const& grid, KX3DGeometryModel& top) {
  KXVector3 const& A = local.A;
  KXVector3 const& B = local.B;
  KXVector3 const& up = local.up;
  KXFloat const dA = 0.1f * grid.stepA, dB = 0.1f * grid.stepB;
  KXFloat a = local.minA;
  for (int64_t i = 0; i < grid.nA; ++i, a += grid.stepA) {
    KXFloat b = local.minB;
    for (int64_t j = 0; j < grid.nB; ++j, b += grid.stepB) {
      KXFloat const h = KX3DMeshElevation::Interpolate(a, b, local.points);
      KXFloat const ha = KX3DMeshElevation::Interpolate(a + dA, b, local.points) - h;
      KXFloat const hb = KX3DMeshElevation::Interpolate(a, b + dB, local.points) - h;
      KXVector3 const normal = Unit((A * dA + up * ha).Cross(B * dB + up * hb));
      top.vertices.Add(KX3DGeometryModel::Vertex{World(a, b, h, A, B, up), Double(normal)});
      top.uv1.Add(KXDPoint2(a, b));
    }
  }
  for (int64_t j = 1; j < grid.nB; ++j) {
    for (int64_t i = 0; i < grid.nA; ++i) {
      top.indices.Add(static_cast<KXInteger>(i * grid.nB + j));
      top.indices.Add(static_cast<KXInteger>(i * grid.nB + j - 1));
    }
    top.stripLengths.Add(static_cast<KXInteger>(2 * grid.nA));
  }
}

// One strip of the skirt along A (at b = fixed) or along B (at a = fixed),
// from the surface's border down to the lowest point, facing along normal.
void AddSkirtStrip(LocalPoints const& local, Grid const& grid, bool alongA, KXFloat fixed, bool surfaceFirst,
                   KXVector3 const& normal, KX3DGeometryModel& sides) {
  KXInteger n = 0;
  KXFloat const step = alongA ? grid.stepA : grid.stepB;
  int64_t const count = alongA ? grid.nA : grid.nB;
  KXFloat v = alongA ? local.minA : local.minB;
  for (int64_t k = 0; k < count; ++k, v += step) {
    KXFloat const a = alongA ? v : fixed, b = alongA ? fixed : v;
    KXFloat const h = KX3DMeshElevation::Interpolate(a, b, local.points);
    KXDPoint3 const upper = World(a, b, h, local.A, local.B, local.up);
    KXDPoint3 const lower = World(a, b, local.minH, local.A, local.B, local.up);
    sides.vertices.Add(KX3DGeometryModel::Vertex{surfaceFirst ? upper : lower, Double(normal)});
    sides.vertices.Add(KX3DGeometryModel::Vertex{surfaceFirst ? lower : upper, Double(normal)});
    sides.indices.Add(sides.vertices.count - 2);
    sides.indices.Add(sides.vertices.count - 1);
    n += 2;
  }
  sides.stripLengths.Add(n);
}

// The skirt: four strips, each facing outwards.
void BuildSkirt(LocalPoints const& local, Grid const& grid, KX3DGeometryModel& sides) {
  AddSkirtStrip(local, grid, true, local.minB, true, -local.B, sides);
  AddSkirtStrip(local, grid, true, local.maxB, false, local.B, sides);
  AddSkirtStrip(local, grid, false, local.minA, false, -local.A, sides);
  AddSkirtStrip(local, grid, false, local.maxA, true, local.A, sides);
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

  LocalPoints const local = ToLocal(controlPoints, up);
  KX3DGeometryModel top, sides;
  Grid grid;
  int result = PlanGrid(local, gridStep, grid);
  if (result == 0 && grid.nA > 0 && grid.nB > 0) {
    BuildSurface(local, grid, top);
    BuildSkirt(local, grid, sides);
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
