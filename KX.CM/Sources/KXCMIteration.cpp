#include "KXCMIteration.h"

#include "KXStream.h"

KXCMIteration const KXCMIteration::Null;

namespace {

// The text of a key shows its bytes in this order (the first three groups
// little-endian), so comparing bytes in this order compares the texts.
int const kKeyTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

KXCMIteration KXCMIteration::Create(KXCryptoSHA256 const& contentHash) {
  return KXCMIteration(contentHash, KXKey::Create());
}

KXString KXCMIteration::ToString() const {
  if (key.IsEmpty()) return hash.ToString();
  KXString text = key.ToString();
  text += u'_';
  text += hash.ToString();
  return text;
}

int KXCMIteration::FromString(KXString const& text) { return FromString(text.Get(), text.Length()); }

int KXCMIteration::FromString(char16_t const* text, KXInteger length) {
  if (length == 101) {
    if (key.FromString(text, 36)) return 1;
    text += 37;
    length = 64;
  }
  return KXCryptoSHA256::FromString(text, length, hash);
}

int KXCMIteration::Stream(KXStream& stream) const {
  if (key.Write(stream)) return 1;
  return StreamHash(stream, hash);
}

int KXCMIteration::Unstream(KXStream& stream) {
  if (key.Read(stream)) return 1;
  return UnstreamHash(stream, hash);
}

bool KXCMIteration::operator==(KXCMIteration const& other) const {
  if (!key.IsEmpty() && !other.key.IsEmpty()) return key == other.key;
  return hash == other.hash;
}

int KXCMIteration::StreamHash(KXStream& stream, KXCryptoSHA256 const& contentHash) {
  unsigned char bytes[32];
  for (int w = 0; w < 8; ++w)
    for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<unsigned char>(contentHash.words[w] >> (8 * b));
  return stream.Write(bytes, sizeof bytes);
}

int KXCMIteration::UnstreamHash(KXStream& stream, KXCryptoSHA256& contentHash) {
  unsigned char bytes[32];
  if (stream.ReadSafe(bytes, sizeof bytes)) return 1;
  for (int w = 0; w < 8; ++w) {
    KXUInteger word = 0;
    for (int b = 3; b >= 0; --b) word = (word << 8) | bytes[4 * w + b];
    contentHash.words[w] = word;
  }
  return 0;
}

int SHACompare(KXCMIteration const& a, KXCMIteration const& b, KXObjectRefBase const&) {
  // Hash texts are fixed-width lower-case hexadecimal, word by word with the
  // most significant digit first: their order is the order of the words as
  // unsigned numbers.
  for (int w = 0; w < 8; ++w)
    if (a.hash.words[w] != b.hash.words[w]) return a.hash.words[w] < b.hash.words[w] ? -1 : 1;
  for (int i : kKeyTextOrder)
    if (a.key.bytes[i] != b.key.bytes[i]) return a.key.bytes[i] < b.key.bytes[i] ? -1 : 1;
  return 0;
}
