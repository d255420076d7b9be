#pragma once
// KXCallStack: a captured call stack, the 128 innermost return addresses of
// a thread (innermost first, zero after the last), and its resolution into
// the image and the nearest symbol of each address. A resolved call is keyed
// by the address of its function, so the calls of one function compare equal
// and those of different functions do not. Captures and stacks are values:
// dictionaries key statistics by them.

#include "KXFilePath.h"
#include "KXString.h"
#include "KXTList.h"

class KXCallStack {
 public:
  static constexpr int kDepth = 128;

  /// One resolved address.
  struct Call {
    /// The function's address cut to 32 bits (the address itself when no
    /// symbol is known).
    KXUInteger hash = 0;
    /// Path of the loaded image that holds the address.
    KXString module;
    /// Name of the nearest symbol, as the image names it.
    KXString symbol;
    KXFilePath file;
    int line = 0;

    KXUInteger GetHash() const { return hash; }
    bool operator==(Call const& other) const { return hash == other.hash; }
  };

  /// 0 by default; 1 in the instrumented mode, where Format resolves nothing.
  static int CurrentCaptureMode;

  KXCallStack();

  /// The calling thread's stack, its caller first; the argument is not used.
  static KXCallStack Capture(unsigned int unused = 0);
  /// The number of addresses before the first zero (at most 128).
  int GetLength() const;
  void* GetAddress(int i) const { return _calls[i]; }
  /// Appends the resolved calls up to the first zero (nothing in the
  /// instrumented mode). 0, or 1 when an address cannot be resolved (its call
  /// is appended with the address as hash; "Format.dladdr").
  [[nodiscard]] int Format(KXTList<Call>& calls) const;
  /// Resolves one address: 0, or 1 with "Format.dladdr" when no loaded image
  /// holds it (call keeps the address as hash, the texts empty).
  [[nodiscard]] static int Format(void* const& address, Call& call);

  KXUInteger GetHash() const;
  bool operator==(KXCallStack const& other) const;

 private:
  void* _calls[kDepth];
};
