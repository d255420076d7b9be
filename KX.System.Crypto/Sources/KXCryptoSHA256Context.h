#pragma once
// KXCryptoSHA256Context: the incremental form of both SHA-256 computations,
// fed in pieces of any size and finished once. The standard form reads
// message words big-endian and pads with 0x80 and the bit length; the
// system's own form reads them little-endian and pads with 0x01 and the byte
// length (four zero bytes, then the low 32 bits, little-endian).

#include "KXCryptoSHA256.h"

class KXCryptoSHA256Context {
 public:
  enum Variant { kStandard, kOwn };

  explicit KXCryptoSHA256Context(Variant variant);

  /// Adds bytes to the message.
  void Update(void const* data, uint64_t size);
  /// Adds a text as UTF-8, each UTF-16 code unit converted by itself (a
  /// surrogate is three bytes of its own), as the key and password
  /// derivations define it.
  void UpdateUnitsUTF8(KXString const& text);
  /// Pads, hashes the last block(s) and gives the digest; the context is
  /// spent afterwards.
  KXCryptoSHA256 Final();

 private:
  /// Hashes count consecutive 64-byte blocks.
  void _Compress(unsigned char const* blocks, uint64_t count);

  Variant _variant;
  KXInteger _used = 0;
  uint64_t _length = 0;
  KXUInteger _state[8];
  unsigned char _block[64];
};
