// Font metrics (AFM) from any bytes, read with the built-in glyph list.
// Reading never crashes nor writes outside the width table (codes come from
// the glyph list, never from the file), tokens past the 1,024th of a line
// are dropped, and measuring and placing a text with what was read stays
// within the caller's positions.

#include <cstdint>
#include <cstdlib>

#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXUIFontMetrics.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXUIFontMetrics metrics;
  // The glyph list is built in and the input is in memory: reading succeeds.
  if (metrics.LoadAFM(input)) abort();
  KXString text(u"AVA Wy\n\u00e9\u20ac fi\uffff");
  KXVector2 measured = metrics.GetTextSize(12, text);
  if (measured.y != 24) abort();
  KXPoint2 positions[16];
  metrics.LayoutGlyphs(12, text, KXRect(0, 0, 100, 100), 0, positions);
  return 0;
}
