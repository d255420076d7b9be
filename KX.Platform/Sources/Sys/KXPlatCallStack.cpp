#include "KXPlatCallStack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>

#include "KXPlatError.h"

int KXPlatCallStack::Capture(void** frames, int max) {
  if (!frames || max <= 0) return 0;
  int n = backtrace(frames, max);
  return n < 0 ? 0 : n;
}

int KXPlatCallStack::Resolve(void const* address, Symbol& symbol) {
  symbol = Symbol();
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) return KXPlatError::Set(ENOENT, "no loaded image holds the address");
  if (info.dli_fname) symbol.module = info.dli_fname;
  if (info.dli_sname) symbol.name = info.dli_sname;
  symbol.imageBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
  symbol.address = reinterpret_cast<uintptr_t>(info.dli_saddr);
  return 0;
}
