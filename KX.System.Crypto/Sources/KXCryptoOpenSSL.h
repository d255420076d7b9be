#pragma once
// KXCryptoOpenSSL: the checks around the OpenSSL calls of the cipher and the
// digest. Those calls fail only when OpenSSL cannot allocate or lacks a
// standard algorithm; like any allocation failure here, that ends the
// process rather than go on with wrong bytes.

#include <cstdio>
#include <cstdlib>

namespace KXCryptoOpenSSL {

/// Ends the process unless the OpenSSL call answered 1.
inline void Require(int ok, char const* what) {
  if (ok == 1) return;
  std::fprintf(stderr, "OpenSSL failure: %s\n", what);
  std::abort();
}

/// The algorithm OpenSSL fetched, or the end of the process.
template <class T>
T* Fetched(T* fetched, char const* name) {
  Require(fetched != nullptr, name);
  return fetched;
}

}  // namespace KXCryptoOpenSSL
