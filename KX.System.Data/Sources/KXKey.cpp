#include "KXKey.h"

#include <cstring>

#include "KXError.h"
#include "KXPlatSys.h"
#include "KXStream.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXKey";

char16_t const kDigits[] = u"0123456789abcdef";

// Digit values of the UTF-16 characters; anything else reads as 0.
unsigned char DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<unsigned char>(c - u'0');
  if (c >= u'a' && c <= u'f') return static_cast<unsigned char>(c - u'a' + 10);
  if (c >= u'A' && c <= u'F') return static_cast<unsigned char>(c - u'A' + 10);
  return 0;
}

KXUInteger DecodeDigits(char16_t const* text, int n) {
  KXUInteger v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | DigitValue(text[i]);
  return v;
}

}  // namespace

constinit KXKey const KXKey::Null;

KXKey::KXKey(_GUID const& guid) {
  static_assert(sizeof(_GUID) == 16, "a GUID record is 16 bytes");
  std::memcpy(bytes, &guid, 16);
}

KXKey KXKey::Create() {
  KXKey k;
  KXPlatSys::NewUuid(k.bytes);
  return k;
}

bool KXKey::IsEmpty() const {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

KXUInteger KXKey::Word(int i) const {
  return static_cast<KXUInteger>(bytes[4 * i]) | (static_cast<KXUInteger>(bytes[4 * i + 1]) << 8) |
         (static_cast<KXUInteger>(bytes[4 * i + 2]) << 16) | (static_cast<KXUInteger>(bytes[4 * i + 3]) << 24);
}

bool KXKey::operator==(KXKey const& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }

int KXKey::SortCompare(KXKey const& o) const {
  for (int i = 0; i < 4; ++i) {
    KXUInteger a = Word(i), b = o.Word(i);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

KXUInteger KXKey::GetHash() const {
  KXUInteger h = 0;
  for (uint8_t b : bytes) h = h * 23u + b;
  return h;
}

void KXKey::Clear() {
  volatile uint8_t* p = bytes;
  for (int i = 0; i < 16; ++i) p[i] = 0;
}

void Encode32(KXUInteger value, char16_t* out) {
  for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 15];
}

KXUInteger Decode32(char16_t const* text) { return DecodeDigits(text, 8); }

KXUInteger Decode16(char16_t const* text) { return DecodeDigits(text, 4); }

KXString KXKey::ToString() const {
  char16_t text[36];
  // Byte order of the text: 3 2 1 0 - 5 4 - 7 6 - 8 9 - 10 .. 15.
  static int const order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  int w = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[w++] = u'-';
    uint8_t b = bytes[order[i]];
    text[w++] = kDigits[b >> 4];
    text[w++] = kDigits[b & 15];
  }
  return KXString(text, 36);
}

int KXKey::FromString(KXString const& text) { return FromString(text.Get(), text.Length()); }

int KXKey::FromString(char16_t const* c, KXInteger length) {
  if (length != 36 || c[8] != u'-' || c[13] != u'-' || c[18] != u'-' || c[23] != u'-') {
    KXError::SetNonSystemError(kSource, __LINE__, "FromString") << KXString(c, length > 0 ? length : 0);
    return 1;
  }
  KXUInteger w0 = Decode32(c);
  KXUInteger w1 = Decode16(c + 9) | (Decode16(c + 14) << 16);
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(w0 >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(w1 >> (8 * i));
  }
  static int const pairs[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<uint8_t>(DecodeDigits(c + pairs[i], 2));
  return 0;
}

int KXKey::Write(KXStream& stream) const { return stream.Write(bytes, 16); }

int KXKey::Read(KXStream& stream) { return stream.ReadSafe(bytes, 16); }
