#include "KXUITheme.h"

#include "KXTList.h"

KXUIColor KXUITheme::ColorControl(0xFFB0B0B0u);
KXUIColor KXUITheme::ColorControlText(0xFF404040u);
KXUIColor KXUITheme::ColorView(0xFFFFFFFFu);
KXUIColor KXUITheme::ColorViewText(0xFF808080u);
KXUIColor KXUITheme::ColorHighlight(0xFF000080u);
KXUIColor KXUITheme::ColorPreHighlight(0xFF000050u);
KXUIColor KXUITheme::ColorHighlightText(0xFFFFFFFFu);
KXUIColor KXUITheme::ColorButton(0xFF000000u);
KXUIColor KXUITheme::ColorButtonText(0xFFFFFFFFu);
KXUIFont KXUITheme::FontView(KXString(u"Tahoma"), 12, KXUIFont::kBold);
KXUIFont KXUITheme::FontControl(KXString(u"Tahoma"), 12, KXUIFont::kBold);
KXUIFont KXUITheme::FontHeading(KXString(u"Tahoma"), 12, KXUIFont::kBold);

int KXUITheme::ParseStyle(KXString const& text, KXUIColor& color, KXUIFont& font,
                          KXTDictionary<KXString, KXString>& properties) {
  KXTList<KXString> parts;
  text.Split(parts, u';');
  for (KXString const& part : parts) {
    KXInteger colon = part.Find(u':');
    if (colon < 0) continue;
    KXString name = part.SubKXString(0, colon);
    KXString value = part.SubKXString(colon + 1);
    name.Trim();
    value.Trim();
    properties.Set(name, value);
    if (name == u"color") {
      if (color.FromString(value)) return 1;
    } else if (name == u"font-size") {
      font.size = value.ToFloat();
    } else if (name == u"font-family") {
      font.family = value;
    } else if (name == u"font-weight") {
      font.flags = value == u"bold" ? font.flags | KXUIFont::kBold : font.flags & ~KXUIFont::kBold;
    } else if (name == u"underlined") {
      font.flags = value == u"true" ? font.flags | KXUIFont::kUnderlined : font.flags & ~KXUIFont::kUnderlined;
    }
  }
  return 0;
}
