// Verbs on strings: UTF-8 and code pages, number text, wildcard patterns.

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cstring>

#include "KXProbe.h"
#include "KXStringPattern.h"

using namespace KXProbe;

namespace {

bool PageByName(std::string const& name, KXCP& cp) {
  if (name == "cp1252") cp = KXCP_CP1252;
  else if (name == "cp437") cp = KXCP_CP437;
  else if (name == "macroman") cp = KXCP_MacRoman;
  else return false;
  return true;
}

// UTF-16LE bytes on stdin to UTF-8.
KXProbeVerb utf8Encode("utf8-encode", "< UTF-16LE", 0, [](std::vector<std::string> const&) {
  std::string in = ReadStdin();
  KXTList<char16_t> units;
  for (size_t i = 0; i + 1 < in.size(); i += 2)
    units.Add(static_cast<char16_t>(static_cast<unsigned char>(in[i]) | (static_cast<unsigned char>(in[i + 1]) << 8)));
  // Zero units cannot stand in a string: convert the pieces between them.
  std::string out;
  KXInteger start = 0;
  for (KXInteger i = 0; i <= units.count; ++i) {
    if (i < units.count && units[i] != 0) continue;
    out += Utf8(KXString(units.items + start, i - start));
    if (i < units.count) out += '\0';
    start = i + 1;
  }
  WriteStdout(out);
  return 0;
});

// UTF-8 on stdin to UTF-16LE.
KXProbeVerb utf8Decode("utf8-decode", "< UTF-8", 0, [](std::vector<std::string> const&) {
  std::string in = ReadStdin();
  KXTList<char16_t> units;
  units.AddSet(static_cast<KXInteger>(in.size()) + 1);
  KXInteger count;
  if (KXStringUTF8_UTF16(in.data(), static_cast<KXInteger>(in.size()), units.items, units.count, count)) return 1;
  std::string out;
  for (KXInteger i = 0; i < count; ++i) {
    out += static_cast<char>(units[i] & 0xFF);
    out += static_cast<char>(units[i] >> 8);
  }
  WriteStdout(out);
  return 0;
});

// Bytes of a code page on stdin to UTF-8.
KXProbeVerb codepageDecode("codepage-decode", "cp1252|cp437|macroman < BYTES", 1, [](std::vector<std::string> const& a) {
  KXCP cp;
  if (!PageByName(a[0], cp)) return Fail("codepage-decode.UnknownPage", a[0]);
  std::string in = ReadStdin(), out;
  size_t start = 0;
  for (size_t i = 0; i <= in.size(); ++i) {
    if (i < in.size() && in[i] != 0) continue;
    out += Utf8(KXString::FromBytes(in.data() + start, static_cast<KXInteger>(i - start), cp));
    if (i < in.size()) out += '\0';
    start = i + 1;
  }
  WriteStdout(out);
  return 0;
});

// UTF-8 on stdin to the bytes of a code page.
KXProbeVerb codepageEncode("codepage-encode", "cp1252|cp437|macroman < UTF-8", 1, [](std::vector<std::string> const& a) {
  KXCP cp;
  if (!PageByName(a[0], cp)) return Fail("codepage-encode.UnknownPage", a[0]);
  std::string in = ReadStdin(), out;
  size_t start = 0;
  for (size_t i = 0; i <= in.size(); ++i) {
    if (i < in.size() && in[i] != 0) continue;
    KXString s = KXString::FromBytes(in.data() + start, static_cast<KXInteger>(i - start), KXCP_UTF8);
    std::string bytes(static_cast<size_t>(s.Length()) + 1, '\0');
    s.ConvertCP(bytes.data(), static_cast<KXInteger>(bytes.size()), cp);
    out.append(bytes.data(), std::strlen(bytes.data()));
    if (i < in.size()) out += '\0';
    start = i + 1;
  }
  WriteStdout(out);
  return 0;
});

// The exact text of the float nearest to the argument.
KXProbeVerb formatExact("format-exact", "FLOAT", 1, [](std::vector<std::string> const& a) {
  float f = strtof_l(a[0].c_str(), nullptr, CLocale());
  WriteStdout(Utf8(KXString::FormatExact(f)) + "\n");
  return 0;
});

// The short text of a number: decimal for an integer, six digits otherwise.
KXProbeVerb format("format", "NUMBER", 1, [](std::vector<std::string> const& a) {
  char* end;
  long v = strtol_l(a[0].c_str(), &end, 10, CLocale());
  KXString text = (*end == 0 && !a[0].empty() && v >= INT32_MIN && v <= INT32_MAX)
                      ? KXString::Format(static_cast<int>(v))
                      : KXString::Format(strtod_l(a[0].c_str(), nullptr, CLocale()));
  WriteStdout(Utf8(text) + "\n");
  return 0;
});

// The number a text reads as, printed with every digit it needs.
KXProbeVerb toDouble("to-double", "TEXT", 1, [](std::vector<std::string> const& a) {
  double d = Arg(a[0]).ToDouble();
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, d);
  WriteStdout(std::string(text, r.ptr) + "\n");
  return 0;
});

// 1 when the pattern matches the text, else 0.
KXProbeVerb wildcard("wildcard", "PATTERN TEXT", 2, [](std::vector<std::string> const& a) {
  KXStringPattern p;
  (void)p.Set(Arg(a[0]));
  WriteStdout(p.Test(Arg(a[1])) ? "1\n" : "0\n");
  return 0;
});

}  // namespace
