#include "KXChrono.h"

#include <sys/times.h>
#include <unistd.h>

namespace {

KXUInteger Ticks() {
  struct tms unused;
  return static_cast<KXUInteger>(times(&unused));
}

}  // namespace

void KXChrono::Start() { _start = Ticks(); }

float KXChrono::GetResolution() {
  static float const secondsPerTick = 1.0f / static_cast<float>(sysconf(_SC_CLK_TCK));
  return secondsPerTick;
}

float KXChrono::Get() const { return static_cast<float>(Ticks() - _start) * GetResolution(); }
