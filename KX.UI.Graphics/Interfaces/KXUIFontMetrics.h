#pragma once
// KXUIFontMetrics: the character widths and kerning pairs of one of the
// twelve standard PDF fonts, read from its Adobe Font Metrics (AFM) file.
// PDF text is set in those fonts and laid out by the writer, which measures
// and places it with these tables.
//
// Two process-wide tables belong to the class, used under the main-thread
// section: the glyph list (glyph name to Unicode, read once) and the cache of
// the standard fonts' metrics (each font read at most once per process, a
// failure remembered as null).

#include <memory>

#include "KXObject.h"
#include "KXPoint2.h"
#include "KXRect.h"
#include "KXTDictionary.h"
#include "KXType.h"
#include "KXUIFont.h"
#include "KXVector2.h"

class KXStream;

class KXUIFontMetrics : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Two consecutive characters, the key of a kerning adjustment.
  struct CharPair {
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator==(CharPair const& o) const { return first == o.first && second == o.second; }
    KXUInteger GetHash() const { return first * 23u + second; }
  };

  KXUIFontMetrics();
  ~KXUIFontMetrics() override;

  /// The metrics of the standard font that stands for the font, read on first
  /// use from "kxcm://doc/name/Resources/Fonts/" + standard name + ".afm";
  /// null when that file failed to open or load (remembered: a later call
  /// opens nothing).
  static R<KXUIFontMetrics> GetFontMetrics(KXUIFont const& font);
  /// The standard font name of a font: "Times-Roman" and "Courier" stay,
  /// every other family is "Helvetica"; bold and italic choose the variant
  /// ("Helvetica-BoldOblique", "Times-Italic", ...). Size and underline do not
  /// take part.
  static KXString GetStandardFontName(KXUIFont const& font);

  /// Reads an AFM stream: the "C" lines' widths (by the glyph list's code of
  /// their "N" name), the "KPX" pairs, "Ascender" and "Descender"; malformed
  /// lines are skipped, as are tokens past the 1,024th of a line. Loads the
  /// glyph list first when it is empty. 0, or 1 when the glyph list cannot
  /// be read, or the stream's read error.
  [[nodiscard]] int LoadAFM(KXStream& stream);

  /// Width and height of the text at the size: the widest line (widths plus
  /// kerning pairs, a line feed ending a line) × size / 1000, and size × the
  /// number of lines. (0, 0) for the empty text.
  KXVector2 GetTextSize(KXFloat size, KXString const& text) const;
  /// One pen position per UTF-16 unit of the text, from rect's top-left
  /// corner: a line feed returns to rect.left one size lower; any other unit
  /// is placed after its kerning with the unit before it and moves the pen by
  /// its width. positions has one entry per unit. attachment is not used.
  void LayoutGlyphs(KXFloat size, KXString const& text, KXRect const& rect, int attachment,
                    KXPoint2* positions) const;
  /// size × width of c / 1000.
  KXFloat GetCharWidth(KXFloat size, char16_t c) const { return size * _widths[c] * 0.001f; }
  /// The kerning adjustment of a pair, in thousandths of the size; 0 when none.
  KXFloat GetKerning(char16_t first, char16_t second) const;

  /// Reads a glyph list ("name;XXXX" lines, only a line's first code
  /// counting; "#" comments) into the process-wide table, which LoadAFM fills
  /// from "kxcm://doc/name/Resources/Fonts/glyphlist.txt" when it is empty.
  /// Codes above 0xFFFF are left out. 0, or 1 with the stream's read error
  /// and the table emptied.
  [[nodiscard]] static int LoadGlyphList(KXStream& stream);

  /// Ascender and descender as fractions of the font size (0 until read).
  KXFloat ascender = 0;
  KXFloat descender = 0;

  /// Empties the glyph list and the metrics cache, deleting the cached
  /// metrics; for tests, which load them again under other conditions.
  static void _ResetTables();

 private:
  std::unique_ptr<KXFloat[]> _widths;
  KXTDictionary<CharPair, KXFloat> _kerning;
};
