#pragma once
// KXCMDocument: the identity of a content repository document, a 128-bit key
// and whether the document is a file or a directory. A plain value compared,
// hashed and ordered by its key alone: the kind travels with the key but
// never tells two documents apart. Its stored form is 20 bytes: the kind as
// a 32-bit little-endian integer (1 for a directory, 0 for a file), then the
// key's 16 bytes.

#include "KXKey.h"
#include "KXTypes.h"

class KXObjectRefBase;
class KXStream;

class KXCMDocument {
 public:
  static constexpr KXInteger TypeFile = 0;
  static constexpr KXInteger TypeDirectory = 1;

  KXKey key;
  KXInteger kind = TypeFile;

  KXCMDocument() = default;
  KXCMDocument(KXKey const& documentKey, KXInteger documentKind) : key(documentKey), kind(documentKind) {}

  /// The null key, kind file.
  static KXCMDocument const Null;

  int IsDirectory() const { return kind == TypeDirectory ? 1 : 0; }
  int IsFile() const { return kind == TypeDirectory ? 0 : 1; }
  /// Keys equal; the kinds are not compared.
  bool operator==(KXCMDocument const& other) const { return key == other.key; }
  bool operator!=(KXCMDocument const& other) const { return !(key == other.key); }
  /// True for the null key.
  bool operator!() const { return key.IsEmpty(); }
  /// The key's hash.
  KXUInteger GetHash() const { return key.GetHash(); }

  /// -1, 0 or 1 in key order (the four 32-bit words as unsigned numbers,
  /// first word first); the context is not used.
  static int SortCompare(KXCMDocument const& a, KXCMDocument const& b, KXObjectRefBase const& context);

  /// Writes the 20-byte form: 0, or 1 with the stream's error.
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Reads the 20-byte form (any non-zero kind reads as a directory): 0, or 1
  /// with the stream's error.
  [[nodiscard]] int Unstream(KXStream& stream);
};
