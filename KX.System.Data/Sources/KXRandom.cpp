// The process-wide pseudo-random generator: the 32-bit Mersenne Twister
// MT19937. Used under the main-thread section, so it has no lock.

#include "KXTimer.h"
#include "KXUnits.h"

namespace {

struct MT19937 {
  KXUInteger _mt[624] = {};
  KXInteger _mti = 625;  // 625: never seeded
};

MT19937& Generator() {
  static MT19937 g;
  return g;
}

}  // namespace

void KXUIntegerRandomSeed(KXUInteger seed) {
  MT19937& g = Generator();
  g._mt[0] = seed;
  for (KXUInteger i = 1; i < 624; ++i) g._mt[i] = 1812433253u * (g._mt[i - 1] ^ (g._mt[i - 1] >> 30)) + i;
  g._mti = 624;
}

KXUInteger KXUIntegerRandom() {
  MT19937& g = Generator();
  if (g._mti == 625) KXUIntegerRandomSeed(GetTickCount());
  if (g._mti >= 624) {
    for (int k = 0; k < 624; ++k) {
      KXUInteger y = (g._mt[k] & 0x80000000u) | (g._mt[(k + 1) % 624] & 0x7FFFFFFFu);
      g._mt[k] = g._mt[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }
    g._mti = 0;
  }
  KXUInteger y = g._mt[g._mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}
