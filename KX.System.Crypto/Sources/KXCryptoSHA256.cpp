#include "KXCryptoSHA256.h"

#include "KXCryptoSHA256Context.h"
#include "KXError.h"
#include "KXStreamCursor.h"

namespace {

char const kSource[] = "KX.System.Crypto/Sources/KXCryptoSHA256";

// Hashes GetSize64() bytes from the stream's position, in exact reads of at
// most 16 KiB, so content of any size is hashed in constant memory.
int HashStream(KXStreamCursor& stream, KXCryptoSHA256Context::Variant variant, KXCryptoSHA256& out) {
  KXCryptoSHA256Context context(variant);
  unsigned char block[16384];
  for (uint64_t left = stream.GetSize64(); left;) {
    unsigned int n = left < sizeof block ? static_cast<unsigned int>(left) : static_cast<unsigned int>(sizeof block);
    if (stream.ReadSafe(block, n)) return 1;
    context.Update(block, n);
    left -= n;
  }
  out = context.Final();
  return 0;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

bool KXCryptoSHA256::IsEmpty() const {
  for (KXUInteger w : words)
    if (w) return false;
  return true;
}

bool KXCryptoSHA256::operator==(KXCryptoSHA256 const& other) const {
  for (int i = 0; i < 8; ++i)
    if (words[i] != other.words[i]) return false;
  return true;
}

KXUInteger KXCryptoSHA256::GetHash() const {
  KXUInteger h = 0;
  for (KXUInteger w : words)
    for (int b = 0; b < 4; ++b) h = h * 23u + ((w >> (8 * b)) & 0xFF);
  return h;
}

KXString KXCryptoSHA256::ToString() const {
  static char16_t const digits[] = u"0123456789abcdef";
  KXString text;
  char16_t* out = text.Write(64);
  for (int i = 0; i < 8; ++i)
    for (int d = 0; d < 8; ++d) out[8 * i + d] = digits[(words[i] >> (28 - 4 * d)) & 0xF];
  return text;
}

int KXCryptoSHA256::FromString(KXString const& text, KXCryptoSHA256& out) {
  return FromString(text.Get(), text.Length(), out);
}

int KXCryptoSHA256::FromString(char16_t const* text, KXInteger length, KXCryptoSHA256& out) {
  out = KXCryptoSHA256();
  bool ok = length == 64;
  for (KXInteger i = 0; ok && i < 64; ++i) {
    int v = HexValue(text[i]);
    if (v < 0) ok = false;
    else out.words[i / 8] = (out.words[i / 8] << 4) | static_cast<KXUInteger>(v);
  }
  if (ok) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "FromString") << KXString(text, length > 0 ? length : 0);
  return 1;
}

int KXCryptoSHA256::HashStd(KXStreamCursor& stream, KXCryptoSHA256& out) {
  return HashStream(stream, KXCryptoSHA256Context::kStandard, out);
}

int KXCryptoSHA256::HashKX(KXStreamCursor& stream, KXCryptoSHA256& out) {
  return HashStream(stream, KXCryptoSHA256Context::kOwn, out);
}

int KXCryptoSHA256::Hash(KXStreamCursor& stream, KXCryptoSHA256& out) { return HashKX(stream, out); }

KXCryptoSHA256 KXCryptoSHA256::HashStd(void const* data, uint64_t size) {
  KXCryptoSHA256Context context(KXCryptoSHA256Context::kStandard);
  context.Update(data, size);
  return context.Final();
}

KXCryptoSHA256 KXCryptoSHA256::HashKX(void const* data, uint64_t size) { return HashKX(data, size, BestEngine()); }

KXCryptoSHA256 KXCryptoSHA256::HashKX(void const* data, uint64_t size, Engine engine) {
  KXCryptoSHA256Context context(KXCryptoSHA256Context::kOwn, engine);
  context.Update(data, size);
  return context.Final();
}
