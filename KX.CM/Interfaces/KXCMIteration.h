#pragma once
// KXCMIteration: one stored version of a repository document: the content
// hash of what was stored (the repository's own SHA-256 variant) and a key
// drawn when the version was made, so that two versions of identical bytes
// stay two versions. An iteration without a key (data of the first format,
// and look-ups by content alone) names a content only and equals every
// iteration of that content; two keyed iterations are equal when their keys
// are. The hash never includes the key, so equal iterations hash alike.
//
// Text form: key text, "_" and the 64-digit hash text (101 characters), or
// the hash text alone for a keyless iteration. Stored form: 48 bytes, the
// key's 16 bytes (zeros for none) then the hash's eight words, each
// little-endian, first word first.

#include "KXCryptoSHA256.h"
#include "KXKey.h"
#include "KXString.h"

class KXObjectRefBase;
class KXStream;

class KXCMIteration {
 public:
  KXCryptoSHA256 hash;
  KXKey key;

  KXCMIteration() = default;
  KXCMIteration(KXCryptoSHA256 const& contentHash, KXKey const& iterationKey) : hash(contentHash), key(iterationKey) {}

  /// Null hash, null key.
  static KXCMIteration const Null;

  /// The iteration of a content hash with a new key.
  static KXCMIteration Create(KXCryptoSHA256 const& contentHash);

  /// The 101-character text, or the 64-character hash text without a key.
  KXString ToString() const;
  /// Parses a text: 101 characters give the key (the first 36) and the hash
  /// (from character 37); any other length is parsed as a hash text and
  /// leaves the key as it is. 0, or 1 with "FromString" (the text).
  [[nodiscard]] int FromString(KXString const& text);
  [[nodiscard]] int FromString(char16_t const* text, KXInteger length);

  /// Writes the 48-byte form: 0 or 1.
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Reads the 48-byte form: 0 or 1.
  [[nodiscard]] int Unstream(KXStream& stream);

  /// The container hash of the content hash; the key never enters it.
  KXUInteger GetHash() const { return hash.GetHash(); }
  /// False once the key is set; keyless: true for the null hash.
  bool operator!() const { return key.IsEmpty() && hash.IsEmpty(); }
  /// Keys equal when both are set, else content hashes equal.
  bool operator==(KXCMIteration const& other) const;
  bool operator!=(KXCMIteration const& other) const { return !(*this == other); }

  /// The 32 raw bytes of a content hash as files and requests hold them:
  /// the eight words, each little-endian, first word first. 0 or 1.
  [[nodiscard]] static int StreamHash(KXStream& stream, KXCryptoSHA256 const& contentHash);
  [[nodiscard]] static int UnstreamHash(KXStream& stream, KXCryptoSHA256& contentHash);
};

/// The order of iterations: their hash texts, then their key texts, compared
/// as strings (UTF-16 units one by one); the context is not used.
int SHACompare(KXCMIteration const& a, KXCMIteration const& b, KXObjectRefBase const& context);

/// Properties of the repository format that this build writes.
class KXCM {
 public:
  /// 1: every iteration made carries a key.
  static int IsIterationV2() { return 1; }
};
