#include "KXUIFontMetrics.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "KXError.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXStreamCallback.h"
#include "KXStreamReader.h"

KX_DEFINE_TYPE(KXUIFontMetrics, KXObject)

namespace {

constexpr int kLineBytes = 4096;
constexpr int kMaxTokens = 1024;
constexpr KXInteger kCharCount = 65536;

char16_t const kFontFolder[] = u"kxcm://doc/name/Resources/Fonts/";

// The process-wide tables; the cached metrics are deleted with them at exit.
struct Tables {
  KXTDictionary<KXString, KXInteger> glyphs;
  KXTDictionary<KXString, KXObjectCounterHandler<KXUIFontMetrics>> metrics;
};

Tables& GetTables() {
  static Tables tables;
  return tables;
}

// A token: a maximal run of bytes from 0x21 to 0x7F.
struct Token {
  char const* text;
  int length;
  bool Is(char const* word) const {
    return static_cast<size_t>(length) == std::strlen(word) && std::memcmp(text, word, static_cast<size_t>(length)) == 0;
  }
  KXString ToString() const { return KXString::FromBytes(text, length, KXCP_CP1252); }
};

// Splits a line into at most kMaxTokens tokens; the others are dropped.
int Tokenize(char const* line, Token* tokens) {
  int count = 0;
  for (char const* p = line; *p && count < kMaxTokens;) {
    auto isTokenByte = [](char c) {
      auto b = static_cast<unsigned char>(c);
      return b >= 0x21 && b <= 0x7F;
    };
    while (*p && !isTokenByte(*p)) ++p;
    if (!*p) break;
    char const* start = p;
    while (*p && isTokenByte(*p)) ++p;
    tokens[count++] = Token{start, static_cast<int>(p - start)};
  }
  return count;
}

// The leading integer of a token, as the C library's atoi reads it (an
// optional sign, then digits; 0 without digits), held inside 32 bits.
KXInteger ReadInteger(Token const& t) {
  char const* p = t.text;
  char const* end = t.text + t.length;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long long value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<KXInteger>(value);
}

// A decimal number, in the "C" form whatever the locale; 0 when the token
// does not begin with a finite one.
KXFloat ReadNumber(Token const& t) {
  char const* p = t.text;
  char const* end = t.text + t.length;
  if (p < end && *p == '+') ++p;
  double value = 0;
  if (std::from_chars(p, end, value).ec != std::errc()) return 0;
  auto number = static_cast<KXFloat>(value);
  return std::isfinite(number) ? number : 0;
}

// The code of a glyph name, 0 when the glyph list does not know it.
KXInteger GlyphCode(Token const& name) {
  return GetTables().glyphs.Get(name.ToString());
}

}  // namespace

int KXUIFontMetrics::LoadGlyphList(KXStream& stream) {
  KXStreamReader reader(KXCP_CP1252);
  reader.SetStream(R<KXStream>(&stream));
  KXTDictionary<KXString, KXInteger>& glyphs = GetTables().glyphs;
  char line[kLineBytes + 1];
  for (;;) {
    if (reader.ReadLine(line, sizeof line)) {
      if (KXError::GetLastError().HasKey("ReadLine.EndOfFile")) return 0;
      glyphs.RemoveAll();
      return 1;
    }
    if (line[0] == '#') continue;
    char const* semicolon = std::strchr(line, ';');
    if (!semicolon) continue;
    char const* digits = semicolon + 1;
    char const* end = digits;
    while (std::isxdigit(static_cast<unsigned char>(*end))) ++end;
    unsigned long code = 0;
    if (std::from_chars(digits, end, code, 16).ec != std::errc() || code > 0xFFFF) continue;
    glyphs.Set(KXString::FromBytes(line, static_cast<KXInteger>(semicolon - line), KXCP_CP1252),
               static_cast<KXInteger>(code));
  }
}

KXUIFontMetrics::KXUIFontMetrics() : _widths(new KXFloat[kCharCount]()) {}

KXUIFontMetrics::~KXUIFontMetrics() = default;

KXString KXUIFontMetrics::GetStandardFontName(KXUIFont const& font) {
  KXString name = font.family;
  if (name != u"Helvetica" && name != u"Times-Roman" && name != u"Courier") name = u"Helvetica";
  if (font.flags & KXUIFont::kBold) name = name == u"Times-Roman" ? KXString(u"Times-Bold") : name + u"-Bold";
  if (font.flags & KXUIFont::kItalic) {
    static char16_t const* const italics[][2] = {
        {u"Times-Roman", u"Times-Italic"},       {u"Times-Bold", u"Times-BoldItalic"},
        {u"Courier", u"Courier-Oblique"},        {u"Courier-Bold", u"Courier-BoldOblique"},
        {u"Helvetica", u"Helvetica-Oblique"},    {u"Helvetica-Bold", u"Helvetica-BoldOblique"},
    };
    for (auto const& pair : italics) {
      if (name == pair[0]) {
        name = pair[1];
        break;
      }
    }
  }
  return name;
}

R<KXUIFontMetrics> KXUIFontMetrics::GetFontMetrics(KXUIFont const& font) {
  KXString name = GetStandardFontName(font);
  auto& cache = GetTables().metrics;
  int found;
  KXObjectCounterHandler<KXUIFontMetrics>* entry = cache.Get(name, found);
  if (found) return *entry;

  KXObjectCounterHandler<KXUIFontMetrics> loaded;
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(KXString(kFontFolder) + name + u".afm", stream, R<KXStreamCallback>()) == 0) {
    KXObjectDeleteHandler<KXStream> owner(stream);
    loaded = new KXUIFontMetrics;
    if (loaded->LoadAFM(*stream)) loaded = nullptr;
  }
  cache.Set(name, loaded);
  return loaded;
}

int KXUIFontMetrics::LoadAFM(KXStream& stream) {
  if (GetTables().glyphs.GetCount() == 0) {
    R<KXStream> list;
    if (KXStreamAccess::GetStream(KXString(kFontFolder) + u"glyphlist.txt", list, R<KXStreamCallback>())) return 1;
    KXObjectDeleteHandler<KXStream> owner(list);
    if (LoadGlyphList(*list)) return 1;
  }

  KXStreamReader reader(KXCP_CP1252);
  reader.SetStream(R<KXStream>(&stream));
  char line[kLineBytes + 1];
  Token tokens[kMaxTokens];
  for (;;) {
    if (reader.ReadLine(line, sizeof line)) return KXError::GetLastError().HasKey("ReadLine.EndOfFile") ? 0 : 1;
    int count = Tokenize(line, tokens);
    if (count >= 2 && tokens[0].Is("C")) {
      KXInteger width = 0;
      Token const* glyph = nullptr;
      for (int i = 1; i + 1 < count; ++i) {
        if (tokens[i].Is("WX")) {
          width = ReadInteger(tokens[++i]);
        } else if (tokens[i].Is("N")) {
          glyph = &tokens[++i];
        }
      }
      if (glyph) {
        int known;
        KXInteger const* code = GetTables().glyphs.Get(glyph->ToString(), known);
        if (known) _widths[*code] = static_cast<KXFloat>(width);
      }
    } else if (count == 4 && tokens[0].Is("KPX")) {
      CharPair pair{static_cast<uint16_t>(GlyphCode(tokens[1])), static_cast<uint16_t>(GlyphCode(tokens[2]))};
      _kerning.Set(pair, ReadNumber(tokens[3]));
    } else if (count == 2 && tokens[0].Is("Ascender")) {
      ascender = static_cast<KXFloat>(ReadInteger(tokens[1])) * 0.001f;
    } else if (count == 2 && tokens[0].Is("Descender")) {
      descender = static_cast<KXFloat>(ReadInteger(tokens[1])) * 0.001f;
    }
  }
}

KXFloat KXUIFontMetrics::GetKerning(char16_t first, char16_t second) const {
  return _kerning.Get(CharPair{first, second});
}

KXVector2 KXUIFontMetrics::GetTextSize(KXFloat size, KXString const& text) const {
  KXInteger n = text.Length();
  if (n == 0) return {0, 0};
  char16_t const* u = text.Get();
  KXFloat widest = 0, line = 0;
  KXInteger breaks = 0;
  for (KXInteger i = 0; i < n; ++i) {
    if (u[i] == u'\n') {
      if (line > widest) widest = line;
      line = 0;
      ++breaks;
      continue;
    }
    line += _widths[u[i]];
    if (i > 0) line += GetKerning(u[i - 1], u[i]);
  }
  if (line > widest) widest = line;
  return {widest * size * 0.001f, size * static_cast<KXFloat>(breaks + 1)};
}

void KXUIFontMetrics::LayoutGlyphs(KXFloat size, KXString const& text, KXRect const& rect, int,
                                   KXPoint2* positions) const {
  KXInteger n = text.Length();
  char16_t const* u = text.Get();
  KXPoint2 pen(rect.left, rect.top);
  for (KXInteger i = 0; i < n; ++i) {
    if (u[i] == u'\n') {
      pen = KXPoint2(rect.left, pen.y + size);
      positions[i] = pen;
      continue;
    }
    if (i > 0) pen.x += size * GetKerning(u[i - 1], u[i]) * 0.001f;
    positions[i] = pen;
    pen.x += size * _widths[u[i]] * 0.001f;
  }
}

void KXUIFontMetrics::_ResetTables() {
  GetTables().glyphs.RemoveAll();
  GetTables().metrics.RemoveAll();
}
