#include "KX3DViewpointAnimator.h"

#include <cmath>

KX_DEFINE_TYPE(KX3DViewpointAnimator, KXObject)

namespace {

constexpr KXFloat kPi = 3.14159265f;

KXPoint3 Blend(KXPoint3 const& p, KXFloat wp, KXPoint3 const& q, KXFloat wq) {
  return {p.x * wp + q.x * wq, p.y * wp + q.y * wq, p.z * wp + q.z * wq};
}

// The cubic Bézier curve through p0 and p1 with control points c0 and c1.
KXPoint3 Bezier(KXPoint3 const& p0, KXPoint3 const& c0, KXPoint3 const& c1, KXPoint3 const& p1, KXFloat s) {
  KXFloat const r = 1 - s;
  KXFloat const w[4] = {r * r * r, 3 * s * r * r, 3 * s * s * r, s * s * s};
  return {w[0] * p0.x + w[1] * c0.x + w[2] * c1.x + w[3] * p1.x, w[0] * p0.y + w[1] * c0.y + w[2] * c1.y + w[3] * p1.y,
          w[0] * p0.z + w[1] * c0.z + w[2] * c1.z + w[3] * p1.z};
}

bool IsVertical(KXVector3 const& v) { return 1 - std::fabs(static_cast<double>(v.z)) <= 1e-12; }

// Sight turned from s0 to s1 by the weights: azimuth and elevation blended
// apart, the azimuth the shorter way round.
KXVector3 BlendSight(KXVector3 const& s0, KXFloat wStart, KXVector3 const& s1, KXFloat wEnd) {
  KXVector3 v;
  if (IsVertical(s0) || IsVertical(s1)) {
    v = s0 * wStart + s1 * wEnd;
  } else {
    KXFloat const z = wStart * s0.z + wEnd * s1.z;
    KXFloat const a0 = KXVector2(s0.x, s0.y).GetAngle();
    KXFloat const a1 = KXVector2(s1.x, s1.y).GetAngle();
    KXFloat alpha;
    if (std::fabs(a0 - a1) <= kPi)
      alpha = wStart * a0 + wEnd * a1;
    else if (a1 <= a0)
      alpha = a1 - (2 * kPi - (a0 - a1)) * wStart;
    else
      alpha = a0 - (2 * kPi - (a1 - a0)) * wEnd;
    v = KXVector3(std::cos(alpha), std::sin(alpha), z / std::sqrt(1 - z * z));
  }
  v.Normalize();
  return v;
}

// The true up of a viewpoint: perpendicular to the sight, on the up's side.
KXVector3 TrueUp(KXVector3 const& sight, KXVector3 const& up) {
  KXVector3 right = sight.Cross(up);
  right.Normalize();
  return right.Cross(sight);
}

}  // namespace

KXFloat Ramp(KXFloat t, KXFloat distance) {
  KXFloat const r = 1 - 10000 / distance;
  if (r < 0.2f) return t * t;
  if (t < r) return 0.2f * t / r;
  KXFloat const u = (t - r) / (1 - r);
  return 0.2f + 0.8f * u * u;
}

int KX3DViewpointAnimator::SetMode(Mode m) {
  mode = m;
  return 0;
}

int KX3DViewpointAnimator::Reset() {
  keys.RemoveAll();
  totalTime = 0;
  return 0;
}

void KX3DViewpointAnimator::AddKey(KXFloat duration, KX3DViewpoint const& viewpoint) {
  KeyFrame* key = keys.Add();
  key->viewpoint = viewpoint;
  key->duration = duration;
  totalTime += duration;
}

int KX3DViewpointAnimator::GetViewpoint(KXFloat time, KX3DViewpoint& out) const {
  if (time >= totalTime - 0.0001f) {
    out = keys.count ? keys[keys.count - 1].viewpoint : start;
    return 0;
  }
  KX3DViewpoint const* prev = &start;
  KXFloat a = 0;
  for (KeyFrame const& key : keys) {
    KXFloat const d = key.duration;
    KX3DViewpoint const& next = key.viewpoint;
    KXVector3 const travel = next.eye - prev->eye;
    KXFloat const distance = travel.GetLength();
    // A turn on the spot has no travel direction: it is passed over.
    if (time < a + d && distance != 0) {
      KXFloat const s = (time - a) / d;
      KXVector3 const direction = travel / distance;
      KXFloat const k = prev->sight.Dot(direction);
      KXFloat const h = next.sight.Dot(direction);
      bool const curved = mode == Traveling || (mode == Automatic && k > 0.7f && h > 0.7f);
      if (curved)
        out.eye = Bezier(prev->eye, prev->eye + prev->sight * (distance / 4), next.eye - next.sight * (distance / 4),
                         next.eye, s);
      else
        out.eye = Blend(prev->eye, 1 - s, next.eye, s);

      KXFloat wEnd = s, wStart = 1 - s;
      if (mode == Automatic) {
        if (k > 0.9f) {
          wEnd = Ramp(s, distance);
          wStart = 1 - wEnd;
        } else if (h < -0.9f) {
          wStart = Ramp(1 - s, distance);
          wEnd = 1 - wStart;
        }
      }
      out.SetSight(BlendSight(prev->sight, wStart, next.sight, wEnd));

      if (prev->up == next.up) {
        out.up = prev->up;
      } else {
        out.up = TrueUp(prev->sight, prev->up) * (1 - s) + TrueUp(next.sight, next.up) * s;
        out.up.Normalize();
      }
      out.fov = (1 - s) * prev->fov + s * next.fov;
      return 0;
    }
    prev = &next;
    a += d;
  }
  return 0;
}
