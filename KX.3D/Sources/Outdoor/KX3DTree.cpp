#include "KX3DTree.h"

#include <charconv>
#include <cmath>

#include "KX3DCurve.h"
#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DTexture.h"
#include "KXDMath.h"
#include "KXError.h"
#include "KXMath.h"
#include "KXTimer.h"
#include "KXUnits.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DTree, KX3DGroup)

namespace {

char const kSource[] = "KX.3D/Sources/Outdoor/KX3DTree";

constexpr double kTwoPi = 6.283185307179586;
// 1.1 in single precision, widened.
constexpr double kLeafDensityLimit = 1.100000023841858;
constexpr int kMaxLeaves = 255;

void Reseed(int64_t seed) { KXUIntegerRandomSeed(static_cast<KXUInteger>(static_cast<uint64_t>(seed))); }

KXDVector3 Unit(KXDVector3 v) {
  KXDouble const length = v.GetLength();
  return length > 0 ? v * (1 / length) : v;
}

KXDVector3 Randomize(KXDVector3 const& v, KXDouble r) {
  KXDouble const u1 = KXDMath::Random(), u2 = KXDMath::Random(), u3 = KXDMath::Random();
  return Unit(KXDVector3((1 - r) * v.x + r * (2 * u3 - 1), (1 - r) * v.y + r * (2 * u2 - 1),
                         (1 - r) * v.z + r * (2 * u1 - 1)));
}

// The shortest text that reads back as the same double.
KXString Shortest(double value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  KXString out;
  if (KXString::FromUTF8(text, static_cast<KXInteger>(r.ptr - text), out)) return KXString(u"0");
  return out;
}

KXInteger TruncatedCount(double value, KXInteger low, KXInteger high) {
  if (!(value > low)) return low;
  if (value > high) return high;
  return static_cast<KXInteger>(value);
}

struct Attribute {
  char16_t const* name;
  KXInteger KX3DTree::Spec::*integer;
  KXDouble KX3DTree::Spec::*real;
};
Attribute const kAttributes[] = {
    {u"randomSeed", &KX3DTree::Spec::randomSeed, nullptr},
    {u"length", nullptr, &KX3DTree::Spec::length},
    {u"childCount", &KX3DTree::Spec::childCount, nullptr},
    {u"levelcount", &KX3DTree::Spec::levelcount, nullptr},
    {u"childAngle", nullptr, &KX3DTree::Spec::childAngle},
    {u"random", nullptr, &KX3DTree::Spec::random},
    {u"leafSize", nullptr, &KX3DTree::Spec::leafSize},
    {u"leafDensity", nullptr, &KX3DTree::Spec::leafDensity},
    {u"branchWidth", nullptr, &KX3DTree::Spec::branchWidth},
    {u"childReduction", nullptr, &KX3DTree::Spec::childReduction},
    {u"mainChildReduction", nullptr, &KX3DTree::Spec::mainChildReduction},
};

}  // namespace

int64_t KX3DTree::Spec::GetBranchCount() const {
  int64_t total = 0, level = 1;
  int64_t const fanOut = int64_t{childCount > 0 ? childCount : 0} + 1;
  for (KXInteger l = 0; l < (levelcount > 1 ? levelcount : 1); ++l) {
    total += level;
    if (total > kMaxBranches) return kMaxBranches + 1;
    level *= fanOut;
    if (level > kMaxBranches) level = kMaxBranches + 1;
  }
  return total;
}

bool KX3DTree::Spec::IsWithinCaps() const {
  return levelcount <= kMaxLevels && childCount <= kMaxChildren && GetBranchCount() <= kMaxBranches;
}

KX3DTree::~KX3DTree() {
  // A geometry already deleted with its graph reads null here.
  for (KX3DReference const& child : children) delete child.object.Get();
  for (R<KX3DMaterial> const& material : _materials) delete material.Get();
}

int KX3DTree::CreateGeometry(Spec const& spec, R<KX3DObject>& object) {
  bool const made = object == nullptr;
  if (made) object = new KX3DTree;
  R<KX3DTree> tree;
  tree.SafeSet(object);
  if (!tree) return 0;
  tree->specs = spec;
  // Each new tree differs from the others.
  if (made) tree->specs.randomSeed = static_cast<KXInteger>(GetTickCount());
  return tree->children.count ? tree->Build() : 0;
}

int KX3DTree::Fill() {
  if (children.count) return 0;
  Reseed(specs.randomSeed);
  auto* bark = new KX3DMaterial;
  bark->diffusion = 1;
  bark->texture = new KX3DTexture(KXString(u"kxcm://doc/name/Resources/Textures/Plants/Ecorse.jpg"));
  bark->textureOperator.scaleX = 100;
  bark->textureOperator.scaleY = 100;
  _materials.Add(R<KX3DMaterial>(bark));
  auto* branches = new KX3DGeometry;
  branches->flags |= KX3DObject::Solid;
  branches->material = bark;
  children.Add(KX3DReference(R<KX3DObject>(branches), KXTransform3()));
  for (int k = 0; k < kLeafGeometries; ++k) {
    auto* leaf = new KX3DMaterial;
    KXFloat const u1 = KXMath::Random(), u2 = KXMath::Random(), u3 = KXMath::Random();
    leaf->diffusion = 1 - 0.4f * u1;
    leaf->hue = 360 * u2;
    leaf->saturation = 0.2f * u3;
    leaf->opacity = 1;
    leaf->textureOperator.scaleX = 1;
    leaf->textureOperator.scaleY = 1;
    leaf->texture = new KX3DTexture(KXString(u"kxcm://doc/name/Resources/Textures/Plants/Feuille.png"));
    _materials.Add(R<KX3DMaterial>(leaf));
    auto* leaves = new KX3DGeometry;
    leaves->flags &= ~KX3DObject::Solid;
    leaves->material = leaf;
    children.Add(KX3DReference(R<KX3DObject>(leaves), KXTransform3()));
  }
  return Build();
}

int KX3DTree::Build() {
  if (children.count != 1 + kLeafGeometries) return 0;
  if (!specs.IsWithinCaps()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Build.TooLarge")
        << specs.levelcount << specs.childCount;
    return 1;
  }
  KX3DGeometryModel branches;
  KX3DGeometryModel leaves[kLeafGeometries];
  _CreateBranches(branches, leaves, specs, KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), 0, 0);
  int failed = 0;
  for (int k = 0; k < kLeafGeometries; ++k) {
    R<KX3DGeometry> geometry;
    geometry.SafeSet(children[k + 1].object);
    if (!geometry) continue;
    failed |= geometry->Set(leaves[k]);
    KX3DEvents::ModifiedGeometry(geometry);
  }
  R<KX3DGeometry> trunk;
  trunk.SafeSet(children[0].object);
  if (trunk) {
    failed |= trunk->Set(branches);
    KX3DEvents::ModifiedGeometry(trunk);
  }
  return failed;
}

void KX3DTree::_CreateBranches(KX3DGeometryModel& branchModel, KX3DGeometryModel* leafModels, Spec const& spec,
                               KXDPoint3 const& start, KXDVector3 const& direction, KXInteger level,
                               int64_t index) {
  Reseed(index + spec.randomSeed);
  KXDouble s = spec.levelcount * spec.growth - level;
  if (!(s >= 0)) return;
  if (s > 1) s = 1;
  KXDouble const u = KXDMath::Random();
  KXDouble const len = std::sqrt(spec.growth) * (1 + (2 * u - 1) * spec.random * 0.5) * spec.length * s;
  KXDVector3 const endDirection = Randomize(direction + KXDVector3(0, 0, spec.endUpwardBias), spec.random);
  KXDPoint3 const end = start + direction * len;
  KXDVector3 const n1 = Unit(KXDVector3(0, direction.z, -direction.y));
  KXDVector3 const n2 = direction.Cross(n1);

  KX3DCurve curve;
  curve.startPoint = start;
  curve.startTangent = direction;
  curve.AddKey(1, end, endDirection);

  bool const last = level + 1 == spec.levelcount;
  KXDouble const r0 = spec.length * spec.branchWidth / spec.mainChildReduction * spec.growth;
  KXDouble const r1 = last ? 5 * spec.growth : spec.length * spec.branchWidth * spec.growth;
  _CreateBranch(branchModel, curve, r0, r1);

  if (last) {
    KXDouble const divisor = (kLeafDensityLimit - spec.leafDensity) * spec.leafSize;
    if (!(divisor > 0)) return;
    KXInteger const count = TruncatedCount(len / divisor, 0, kMaxLeaves);
    for (KXInteger k = 0; k < count; ++k) {
      KXDouble const size = s * spec.leafSize * (1 - 0.5 * KXDMath::Random());
      KXDouble const at = KXDMath::Random();
      KXDPoint3 p;
      KXDVector3 t;
      (void)curve.GetPoint(k == 0 ? 1 : at, p, t);
      KXDouble const theta = kTwoPi * KXDMath::Random();
      KXDVector3 const w = n1 * std::cos(theta) + n2 * std::sin(theta);
      KXDVector3 const x = t.Cross(w);
      KXDouble const h = size / 2;
      KX3DGeometryModel& leaf = leafModels[k % kLeafGeometries];
      KXInteger const b = leaf.vertices.count;
      KXDPoint3 const corners[4] = {p + t * h, p + x * size + t * h, p + x * size - t * h, p - t * h};
      KXDPoint2 const uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      for (int c = 0; c < 4; ++c) {
        leaf.vertices.Add(KX3DGeometryModel::Vertex{corners[c], w});
        leaf.uv1.Add(uv[c]);
      }
      for (KXInteger i : {b, b + 2, b + 1, b, b + 3, b + 2}) leaf.indices.Add(i);
      leaf.triangleCount += 2;
    }
    return;
  }

  Spec side = spec;
  side.length = spec.length * spec.childReduction;
  for (KXInteger i = 0; i < spec.childCount; ++i) {
    Reseed(index + spec.randomSeed + i);
    KXDouble const phi = kTwoPi * i / spec.childCount;
    KXDouble const draw = KXDMath::Random();
    KXDouble const t = i == 0 ? 1 : 1 - spec.random * draw;
    KXDPoint3 p;
    KXDVector3 tangent;
    (void)curve.GetPoint(t, p, tangent);
    KXDVector3 const d = direction * std::cos(spec.childAngle) +
                         (n1 * std::cos(phi) + n2 * std::sin(phi)) * std::sin(spec.childAngle) +
                         KXDVector3(0, 0, spec.childUpwardBias);
    _CreateBranches(branchModel, leafModels, side, p, Randomize(d, spec.random), level + 1,
                    index * spec.childCount + i);
  }
  Spec main = spec;
  main.length = spec.length * spec.mainChildReduction;
  KXDPoint3 p;
  KXDVector3 tangent;
  (void)curve.GetPoint(1, p, tangent);
  _CreateBranches(branchModel, leafModels, main, p, tangent, level + 1, (index + 1) * spec.childCount);
}

void KX3DTree::_CreateBranch(KX3DGeometryModel& model, KX3DCurve const& curve, KXDouble r0, KXDouble r1) {
  KXDouble const length = curve.GetLength();
  KXInteger const rings = TruncatedCount(length / 100 + 1, 2, 8);
  KXInteger sides = TruncatedCount(r0 / 5, 0, 33);
  if (sides <= 2) sides = 3;
  if (sides > 32) sides = 32;
  KXInteger const base = model.vertices.count;
  for (KXInteger e = 0; e < rings; ++e) {
    KXDouble const t = e == rings - 1 ? 1 : static_cast<KXDouble>(e) / (rings - 1);
    KXDouble const r = (1 - t) * r0 + t * r1;
    KXDPoint3 p;
    KXDVector3 tangent;
    (void)curve.GetPoint(t, p, tangent);
    KXDVector3 const n1 = Unit(KXDVector3(0, tangent.z, -tangent.y));
    KXDVector3 const n2 = tangent.Cross(n1);
    for (KXInteger i = 0; i <= sides; ++i) {
      KXDouble const theta = kTwoPi * i / sides;
      KXDVector3 const normal = n1 * std::cos(theta) + n2 * std::sin(theta);
      model.vertices.Add(KX3DGeometryModel::Vertex{p + normal * r, normal});
      model.uv1.Add(KXDPoint2(theta * r, t * length));
    }
  }
  for (KXInteger e = 0; e + 1 < rings; ++e) {
    for (KXInteger j = 0; j < sides; ++j) {
      KXInteger const f = base + e * (sides + 1) + j, g = f + sides + 1;
      for (KXInteger i : {f, f + 1, g, g, f + 1, g + 1}) model.indices.Add(i);
      model.triangleCount += 2;
    }
  }
}

int KX3DTree::GetBox(KXBox& box) {
  KXFloat const length = static_cast<KXFloat>(specs.length);
  box.min = KXPoint3(-length, -length, 0);
  box.max = KXPoint3(length, length, 2 * length);
  return 0;
}

int KX3DTree::Stream(KXXmlDom& element) {
  element.name = u"Tree";
  for (Attribute const& a : kAttributes)
    element.attributes.Set(KXString(a.name),
                           a.integer ? KXString::Format(static_cast<int>(specs.*a.integer)) : Shortest(specs.*a.real));
  return 0;
}

int KX3DTree::Unstream(KX3Format&, KXXmlDom const& element) {
  Spec read = specs;
  for (Attribute const& a : kAttributes) {
    KXString const text = element.GetAttribute(KXString(a.name));
    if (a.integer)
      read.*a.integer = text.ToInt();
    else
      read.*a.real = text.ToDouble();
  }
  if (!read.IsWithinCaps()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooLarge") << read.levelcount << read.childCount;
    return 1;
  }
  specs = read;
  return 0;
}

int KX3DTree::XMLStreaming() { return 1; }
