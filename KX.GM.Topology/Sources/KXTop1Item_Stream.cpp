// The item's element of the kernel XML.

#include "KXTagGM.h"
#include "KXTop1Item.h"

namespace {

bool IsNameStart(char32_t c) {
  return (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return c - u'a' + 10;
}

// Whether text[i..] reads as an escape "_xHHHH_".
bool IsEscapeAt(char16_t const* text, KXInteger n, KXInteger i) {
  return i + 7 <= n && text[i] == u'_' && text[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) &&
         IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == u'_';
}

void AppendEscape(KXString& out, char16_t unit) {
  static char16_t const digits[] = u"0123456789ABCDEF";
  out += u"_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
  out += u'_';
}

}  // namespace

KXString KXTop1Item::EncodeXmlName(KXString const& name) {
  char16_t const* text = name.Get();
  KXInteger const n = name.Length();
  KXString out;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t const u = text[i];
    bool const first = i == 0;
    // A pair of surrogates stands for one character of the supplementary
    // planes, valid anywhere in a Name up to U+EFFFF.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      if (c <= 0xEFFFF) {
        out += u;
        out += text[i + 1];
        ++i;
        continue;
      }
    }
    // The colon is kept out: it would read as an undeclared namespace prefix.
    bool ok = u != u':' && !(u >= 0xD800 && u <= 0xDFFF) && (first ? IsNameStart(u) : IsNameChar(u));
    if (!ok || (u == u'_' && IsEscapeAt(text, n, i)))
      AppendEscape(out, u);
    else
      out += u;
  }
  return out;
}

KXString KXTop1Item::DecodeXmlName(KXString const& name) {
  char16_t const* text = name.Get();
  KXInteger const n = name.Length();
  KXString out;
  for (KXInteger i = 0; i < n; ++i) {
    if (IsEscapeAt(text, n, i)) {
      int v = 0;
      for (int k = 2; k < 6; ++k) v = v * 16 + HexValue(text[i + k]);
      out += static_cast<char16_t>(v);
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

int KXTop1Item::StreamType(KXXmlDom& element) const {
  char16_t const* name = GetTopElementName(_topType);
  if (!name) return 1;
  element.name = name;
  return 0;
}

int KXTop1Item::Stream(KXXmlDom& parent) const {
  KXXmlDom& element = *parent.children.Add();
  (void)StreamType(element);
  element.attributes.Set(KXTagGMID, KXString::Format(_tag));
  if (_borders.count) {
    KXXmlDom& borders = *element.children.Add();
    borders.name = KXTagGMBorders;
    for (int i = 0; i < _borders.count; ++i) {
      KXTop1Item const* b = _borders[i].Get();
      if (!b) continue;
      KXXmlDom& child = *borders.children.Add();
      (void)b->StreamType(child);
      child.attributes.Set(KXTagGMID, KXString::Format(b->_tag));
      child.attributes.Set(KXTagGMOrient, KXString::Format(int(i < _borderOrients.count ? _borderOrients[i] : 0)));
    }
  }
  if (KXGeomItem const* s = _support.Get()) {
    KXXmlDom& supp = *element.children.Add();
    supp.name = KXTagGMGeomSupp;
    s->StreamTypeIn(supp, KXTagGMSupportType);
    supp.attributes.Set(KXTagGMOrient, KXString::Format(int(_supportOrient)));
  }
  if (_reps.count) {
    KXXmlDom& reps = *element.children.Add();
    reps.name = KXTagGMGeomReps;
    for (int i = 0; i < _reps.count; ++i) {
      KXGeomItem const* g = _reps[i].Get();
      if (!g) continue;
      KXXmlDom& child = *reps.children.Add();
      g->StreamType(child);
      child.attributes.Set(KXTagGMID, KXString::Format(g->GetGeomTag()));
      child.attributes.Set(KXTagGMOrient, KXString::Format(int(i < _repOrients.count ? _repOrients[i] : 0)));
    }
  }
  if (_types.GetCount()) {
    KXXmlDom& types = *element.children.Add();
    types.name = KXTagGMSemanTypes;
    for (KXInteger i = 0; i < _types.GetCount(); ++i) types.attributes.Set(EncodeXmlName(_types.At(i)), KXString(u""));
  }
  return 0;
}
