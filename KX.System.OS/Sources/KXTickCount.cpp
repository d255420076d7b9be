#include <time.h>

#include <cstring>

#include "KXTimer.h"

namespace {

uint64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t ProcessStart() {
  static uint64_t const start = MonotonicMs();
  return start;
}

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

KXUInteger GetTickCount() { return static_cast<KXUInteger>(MonotonicMs() - ProcessStart()); }

KXInteger KXTimer::_now = static_cast<KXInteger>(GetTickCount());

float KXTimer::Linear(float x) { return x; }

float KXTimer::TwoSpeeds(float x) {
  if (x < 0.5f) return 2 * x * 0.8f;
  return 0.8f + 2 * (x - 0.5f) * FromBits(0x3E4CCCCC);
}

float KXTimer::Exponential(float x) { return (1 - 1 / (8 * x + 1)) / FromBits(0x3F638E39); }
