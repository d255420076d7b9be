#pragma once
// KXCryptoSHA256: a 256-bit digest used as a content identity and as a
// dictionary key, with the two ways of computing it from a stream: the
// standard SHA-256 (HashStd, OpenSSL's) and the system's own variant (HashKX,
// which Hash calls and which names stored content, so it is reproduced bit
// for bit; it runs on the processor's SHA instructions where it can).

#include "KXString.h"
#include "KXTypes.h"

class KXStreamCursor;

class KXCryptoSHA256 {
 public:
  /// What runs the own variant's compression function: plain code, the
  /// processor's vector instructions for the message schedule (AVX2), or its
  /// SHA instructions.
  enum Engine { kPortable, kVector, kInstructions };

  /// The final chaining values H0 to H7.
  KXUInteger words[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  KXCryptoSHA256() = default;
  KXCryptoSHA256(KXCryptoSHA256 const&) = default;
  KXCryptoSHA256& operator=(KXCryptoSHA256 const&) = default;

  /// True when all eight words are 0 (the default digest).
  bool IsEmpty() const;
  bool operator==(KXCryptoSHA256 const& other) const;
  bool operator!=(KXCryptoSHA256 const& other) const { return !(*this == other); }
  /// h = h * 23 + byte over the 32 bytes, word by word from H0, each word
  /// from its least significant byte: the key hash of the containers.
  KXUInteger GetHash() const;

  /// 64 lower-case hexadecimal digits, H0 first, each word most significant
  /// digit first.
  KXString ToString() const;
  /// Parses the 64-digit form ('0'-'9', 'a'-'f' only); 1 with "FromString"
  /// (argument: the text) for any other length or character.
  [[nodiscard]] static int FromString(KXString const& text, KXCryptoSHA256& out);
  [[nodiscard]] static int FromString(char16_t const* text, KXInteger length, KXCryptoSHA256& out);

  /// The standard SHA-256 of GetSize64() bytes read from the stream's current
  /// position; 1 when a read fails (its error stands).
  [[nodiscard]] static int HashStd(KXStreamCursor& stream, KXCryptoSHA256& out);
  /// The system's own variant over the same bytes; 1 when a read fails.
  [[nodiscard]] static int HashKX(KXStreamCursor& stream, KXCryptoSHA256& out);
  /// HashKX.
  [[nodiscard]] static int Hash(KXStreamCursor& stream, KXCryptoSHA256& out);

  /// The standard SHA-256 of bytes in memory.
  static KXCryptoSHA256 HashStd(void const* data, uint64_t size);
  /// The own variant of bytes in memory.
  static KXCryptoSHA256 HashKX(void const* data, uint64_t size);
  /// The own variant computed by the given engine, for checks and
  /// benchmarks; an engine that the processor lacks runs the portable code.
  static KXCryptoSHA256 HashKX(void const* data, uint64_t size, Engine engine);
  /// The fastest engine that the processor offers.
  static Engine BestEngine();
};
