#include "KXPSO.h"

#include "KXTimer.h"

namespace {

// The KISS generator's process-wide state.
struct KissState {
  KXUInteger j = 1, s = 3, y = 5, x = 9, q = 0;
};

KissState& Kiss() {
  static KissState state;
  return state;
}

constexpr KXDouble kInertia = 0.738;
constexpr KXDouble kCognitive = 1.51;
constexpr KXDouble kSocial = 1.51;

// Grows a list to n entries, new ones set to value.
void Fill(KXTList<KXDouble>& list, KXInteger n, KXDouble value) {
  while (list.count < n) list.Add(value);
}

}  // namespace

KXDouble KXRandKissRatio() {
  KissState& k = Kiss();
  k.j = 69069u * k.j + 1u;
  k.s ^= k.s << 13;
  k.s ^= k.s >> 17;
  k.s ^= k.s << 5;
  KXUInteger const t = (k.x >> 3) + (k.y >> 2) + (k.q >> 2);
  KXUInteger const n = k.y + 2u * k.x + k.q;
  k.y = k.x;
  k.x = n;
  k.q = t >> 30;
  return static_cast<KXDouble>(n + k.j + k.s) / 4294967295.0;
}

void KXRandKissReset() { Kiss() = KissState(); }

void KXPSO::SetDimension(KXInteger n) {
  _dimension = n;
  if (n > _allocatedDimension) {
    _allocatedDimension = n;
    _FreeParticles();
  }
}

void KXPSO::Snap(KXInteger, KXDouble*) {}

void KXPSO::SetParticules(KXInteger n) {
  _particleCount = n;
  _FreeParticles();
  _MakeParticles();
}

void KXPSO::_FreeParticles() {
  _positions = KXTList<KXDouble>();
  _bestPositions = KXTList<KXDouble>();
  _velocities = KXTList<KXDouble>();
  _values = KXTList<KXDouble>();
  _bestValues = KXTList<KXDouble>();
}

void KXPSO::_MakeParticles() {
  KXInteger const particles = _particleCount > 0 ? _particleCount : 0;
  KXInteger const size = particles * (_dimension > 0 ? _dimension : 0);
  Fill(_positions, size, 0);
  Fill(_bestPositions, size, 0);
  Fill(_velocities, size, 0);
  Fill(_values, particles, 0);
  Fill(_bestValues, particles, 0);
}

int KXPSO::Minimize(KXTList<KXDouble>& output) {
  _startTicks = GetTickCount();
  KXRandKissReset();
  KXInteger const dim = _dimension > 0 ? _dimension : 0;
  KXInteger const particles = _particleCount > 0 ? _particleCount : 0;
  // Arrays that are absent or were sized for fewer particles or variables are
  // made (again); bounds a solver left out are −1 and 1.
  if (_positions.count < particles * dim || _values.count < particles) {
    _FreeParticles();
    _MakeParticles();
  }
  Fill(_lowerBounds, dim, -1);
  Fill(_upperBounds, dim, 1);
  output.RemoveAll();
  Fill(output, dim, 0);

  KXDouble const* low = _lowerBounds.items;
  KXDouble const* high = _upperBounds.items;
  KXDouble* best = output.items;
  KXDouble bestValue = 1e30;
  KXInteger bestParticle = -1;

  for (KXInteger p = 0; p < particles; ++p) {
    KXDouble* position = _positions.items + p * dim;
    KXDouble* velocity = _velocities.items + p * dim;
    for (KXInteger k = 0; k < dim; ++k) {
      KXDouble const r1 = KXRandKissRatio();
      KXDouble const r2 = KXRandKissRatio();
      position[k] = low[k] + (high[k] - low[k]) * r1;
      velocity[k] = low[k] + (high[k] - low[k]) * r2;
    }
    Snap(dim, position);
    Evaluate(position, _bestValues.items[p]);
    if (_bestValues.items[p] < bestValue) {
      bestValue = _bestValues.items[p];
      bestParticle = p;
    }
  }
  for (KXInteger i = 0; i < particles * dim; ++i) _bestPositions.items[i] = _positions.items[i];
  if (bestParticle >= 0)
    for (KXInteger k = 0; k < dim; ++k) best[k] = _positions.items[bestParticle * dim + k];

  for (KXInteger iteration = 0; iteration < _maxIterations; ++iteration) {
    if (iteration > 0 && _timeLimit != 0 &&
        static_cast<KXFloat>(GetTickCount() - _startTicks) / 1000.0f > _timeLimit)
      return 1;
    for (KXInteger p = 0; p < particles; ++p) {
      KXDouble* position = _positions.items + p * dim;
      KXDouble* velocity = _velocities.items + p * dim;
      KXDouble* personal = _bestPositions.items + p * dim;
      for (KXInteger k = 0; k < dim; ++k) {
        position[k] += velocity[k];
        if (position[k] > high[k]) {
          position[k] = high[k];
          velocity[k] = 0;
        }
        if (position[k] < low[k]) {
          position[k] = low[k];
          velocity[k] = 0;
        }
      }
      Snap(dim, position);
      Evaluate(position, _values.items[p]);
      if (_values.items[p] < _bestValues.items[p]) {
        _bestValues.items[p] = _values.items[p];
        for (KXInteger k = 0; k < dim; ++k) personal[k] = position[k];
      }
      for (KXInteger k = 0; k < dim; ++k) {
        KXDouble const r1 = KXRandKissRatio();
        KXDouble const r2 = KXRandKissRatio();
        velocity[k] = kInertia * velocity[k] + kCognitive * r1 * (personal[k] - position[k]) +
                      kSocial * r2 * (best[k] - position[k]);
      }
    }
    for (KXInteger p = 0; p < particles; ++p) {
      if (_values.items[p] < bestValue) {
        bestValue = _values.items[p];
        for (KXInteger k = 0; k < dim; ++k) best[k] = _positions.items[p * dim + k];
      }
    }
  }
  return 0;
}
