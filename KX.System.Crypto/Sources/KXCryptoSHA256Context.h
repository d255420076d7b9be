#pragma once
// KXCryptoSHA256Context: the incremental form of both SHA-256 computations,
// fed in pieces of any size and finished once. The standard form is
// OpenSSL's (EVP), which uses the processor's SHA or vector instructions.
// The system's own form reads message words little-endian and pads with 0x01
// and the byte length (four zero bytes, then the low 32 bits,
// little-endian); its compression function is the standard one, run by the
// processor's SHA instructions where it has them, else by portable code.

#include "KXCryptoSHA256.h"

struct evp_md_ctx_st;

class KXCryptoSHA256Context {
 public:
  enum Variant { kStandard, kOwn };

  /// The own variant's compression runs on the given engine; the default is
  /// the fastest the processor offers.
  explicit KXCryptoSHA256Context(Variant variant, KXCryptoSHA256::Engine engine = KXCryptoSHA256::BestEngine());
  ~KXCryptoSHA256Context();
  KXCryptoSHA256Context(KXCryptoSHA256Context const&) = delete;
  KXCryptoSHA256Context& operator=(KXCryptoSHA256Context const&) = delete;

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
  void _UpdateOwn(unsigned char const* p, uint64_t size);
  KXCryptoSHA256 _FinalOwn();

  Variant _variant;
  /// The standard form's OpenSSL context.
  evp_md_ctx_st* _digest = nullptr;
  /// The own form: its compression function, state and pending block.
  void (*_compress)(KXUInteger state[8], unsigned char const* blocks, uint64_t count) = nullptr;
  KXInteger _used = 0;
  uint64_t _length = 0;
  KXUInteger _state[8];
  unsigned char _block[64];
};
