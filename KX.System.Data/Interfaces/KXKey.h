#pragma once
// KXKey: the program's 128-bit unique identifier. Compared, ordered and
// hashed as a plain 16-byte value; written to streams as its 16 raw bytes;
// shown as the 36-character text 8-4-4-4-12, whose first three groups show
// the first 4, 2 and 2 bytes in reverse (little-endian) order.

#include "KXString.h"

class KXStream;

struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

class KXKey {
 public:
  uint8_t bytes[16] = {};

  constexpr KXKey() = default;
  KXKey(KXKey const& other) = default;
  explicit KXKey(_GUID const& guid);
  KXKey& operator=(KXKey const& other) = default;
  ~KXKey() { Clear(); }

  /// A new key from the system's UUID generator.
  static KXKey Create();
  bool IsEmpty() const;
  bool operator!() const { return IsEmpty(); }
  bool operator==(KXKey const& o) const;
  bool operator!=(KXKey const& o) const { return !(*this == o); }
  /// -1, 0 or 1 by the first differing 32-bit word, unsigned.
  int SortCompare(KXKey const& o) const;
  /// h = h * 23 + byte over the 16 bytes.
  KXUInteger GetHash() const;
  /// The 32-bit word i (0 to 3), little-endian.
  KXUInteger Word(int i) const;
  void Clear();

  /// Writes the 16 bytes in order.
  [[nodiscard]] int Write(KXStream& stream) const;
  /// Reads exactly 16 bytes.
  [[nodiscard]] int Read(KXStream& stream);

  /// The 8-4-4-4-12 text.
  KXString ToString() const;
  /// The key of a text; fails with "FromString" and the text.
  [[nodiscard]] int FromString(KXString const& text);
  [[nodiscard]] int FromString(char16_t const* characters, KXInteger length);

  /// The application server's key for a name, cached in the settings "UID
  /// Cache" of the server instance: 0, or 1 with the HTTP stream's error,
  /// "Read.OutOfBound" (fewer than 16 bytes) or "GetUID.BadAnswer" (more).
  [[nodiscard]] static int GetUID(KXString const& name, KXKey& key);

  static KXKey const Null;
};

/// Writes the 8 hexadecimal digits of a value, most significant first.
void Encode32(KXUInteger value, char16_t* out);
/// Reads 8 (Decode32) or 4 (Decode16) hexadecimal digits; others read as 0.
KXUInteger Decode32(char16_t const* text);
KXUInteger Decode16(char16_t const* text);
