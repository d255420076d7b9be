// Verbs on streams: Base64, the compressed stream form and the binary
// encodings of values and strings.

#include <string>

#include "KXProbe.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

using namespace KXProbe;

namespace {

// Runs a conversion from standard input into standard output.
int Convert(int (*convert)(KXStreamBufferConst& in, KXStreamBufferMemory& out)) {
  std::string data = ReadStdin();
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  KXStreamBufferMemory out;
  if (convert(in, out)) return 1;
  WriteStdout(out);
  return 0;
}

// Bytes on stdin to Base64 text.
KXProbeVerb base64Encode("base64-encode", "< BYTES", 0, [](std::vector<std::string> const&) {
  return Convert([](KXStreamBufferConst& in, KXStreamBufferMemory& out) { return in.EncodeBase64(out); });
});

// Base64 text on stdin to bytes.
KXProbeVerb base64Decode("base64-decode", "< BASE64", 0, [](std::vector<std::string> const&) {
  return Convert([](KXStreamBufferConst& in, KXStreamBufferMemory& out) { return in.DecodeBase64(out); });
});

// Bytes on stdin to the compressed form (32-bit size, zlib stream), at level
// 0 (default), 1 (best) or 2 (fastest).
KXProbeVerb compress("compress", "[LEVEL] < BYTES", -1, [](std::vector<std::string> const& a) {
  if (a.size() > 1) return Fail("compress.Usage");
  int level = 0;
  if (a.size() == 1) {
    if (a[0] != "0" && a[0] != "1" && a[0] != "2") return Fail("compress.BadLevel", a[0]);
    level = a[0][0] - '0';
  }
  std::string data = ReadStdin();
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  KXStreamBufferMemory out;
  if (in.CompressTo(out, static_cast<KXStream::Compression>(level))) return 1;
  WriteStdout(out);
  return 0;
});

// The compressed form on stdin to its bytes.
KXProbeVerb uncompress("uncompress", "< COMPRESSED", 0, [](std::vector<std::string> const&) {
  return Convert([](KXStreamBufferConst& in, KXStreamBufferMemory& out) { return in.UncompressTo(out); });
});

// A fixed table of typed values in the binary encodings, in this order:
// UChar 0xAB, Char -2, UShort 0x1234, Short -2, Int 1, Int -123456789,
// UInt 0xDEADBEEF, Float 1.0, Float -0.1, String "", String "A",
// String "é€" + U+1F600 (a surrogate pair), FastString "", FastString "A",
// FastString "é€" + U+1F600.
KXProbeVerb writeValues("write-values", "", 0, [](std::vector<std::string> const&) {
  KXStreamBufferMemory out;
  KXString const accents(u"\u00e9\u20ac\U0001F600");
  if (out.WriteUChar(0xAB) || out.WriteChar(-2) || out.WriteUShort(0x1234) || out.WriteShort(-2) ||
      out.WriteInt(1) || out.WriteInt(-123456789) || out.WriteUInt(0xDEADBEEFu) || out.WriteFloat(1.0f) ||
      out.WriteFloat(-0.1f) || out.WriteString(KXString()) || out.WriteString(KXString(u"A")) ||
      out.WriteString(accents) || out.FastWriteString(KXString()) || out.FastWriteString(KXString(u"A")) ||
      out.FastWriteString(accents))
    return 1;
  WriteStdout(out);
  return 0;
});

}  // namespace
