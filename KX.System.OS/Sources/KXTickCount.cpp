#include <time.h>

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

// Starts the clock when the program loads.
[[maybe_unused]] uint64_t const kLoaded = ProcessStart();

}  // namespace

KXUInteger GetTickCount() { return static_cast<KXUInteger>(MonotonicMs() - ProcessStart()); }
