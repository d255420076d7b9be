#include "KXCallStack.h"

#include <cstring>

#include "KXError.h"
#include "KXPlatCallStack.h"

namespace {

char const kSource[] = "KX.System.OS/Sources/KXCallStack";

KXUInteger Fold(uintptr_t address) {
  uint64_t a = static_cast<uint64_t>(address);
  return static_cast<KXUInteger>(a ^ (a >> 32));
}

KXString Text(std::string const& utf8) {
  return KXString::FromBytes(utf8.data(), static_cast<KXInteger>(utf8.size()), KXCP_UTF8);
}

}  // namespace

int KXCallStack::CurrentCaptureMode = 0;

KXCallStack::KXCallStack() { std::memset(_calls, 0, sizeof _calls); }

// Not inlined, so that its return address is the caller's frame.
__attribute__((noinline)) KXCallStack KXCallStack::Capture(unsigned int) {
  KXCallStack stack;
  // The first frames belong to the capture itself (and to any interceptor
  // of backtrace): the stack starts at the frame that returns to the caller,
  // so the caller comes first and its 128 innermost frames are kept.
  constexpr int kOwnFrames = 16;
  void* frames[kDepth + kOwnFrames];
  int n = KXPlatCallStack::Capture(frames, kDepth + kOwnFrames);
  void* caller = __builtin_return_address(0);
  int first = 0;
  while (first < n && first < kOwnFrames && frames[first] != caller) ++first;
  if (first == n || first == kOwnFrames) first = 0;
  for (int i = first; i < n && i - first < kDepth; ++i) stack._calls[i - first] = frames[i];
  return stack;
}

int KXCallStack::GetLength() const {
  int n = 0;
  while (n < kDepth && _calls[n]) ++n;
  return n;
}

int KXCallStack::Format(KXTList<Call>& calls) const {
  if (CurrentCaptureMode == 1) return 0;
  int result = 0;
  for (int i = 0; i < kDepth && _calls[i]; ++i) {
    Call* call = calls.Add();
    if (Format(_calls[i], *call)) result = 1;
  }
  return result;
}

int KXCallStack::Format(void* const& address, Call& call) {
  call = Call();
  call.hash = Fold(reinterpret_cast<uintptr_t>(address));
  KXPlatCallStack::Symbol symbol;
  if (KXPlatCallStack::Resolve(address, symbol)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Format.dladdr")
        << KXString::FormatHex(Fold(reinterpret_cast<uintptr_t>(address)));
    return 1;
  }
  call.module = Text(symbol.module);
  call.symbol = Text(symbol.name);
  if (symbol.address) call.hash = Fold(symbol.address);
  return 0;
}

KXUInteger KXCallStack::GetHash() const {
  KXUInteger h = 0;
  for (int i = 0; i < kDepth && _calls[i]; ++i) h = h * 31u + Fold(reinterpret_cast<uintptr_t>(_calls[i]));
  return h;
}

bool KXCallStack::operator==(KXCallStack const& other) const {
  return std::memcmp(_calls, other._calls, sizeof _calls) == 0;
}
