// A DXF drawing from any bytes: reading never crashes, and a drawing read
// paints without crashing.

#include <cstdint>
#include <cstdlib>

#include "KXDXFParser.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXUIPainterNull.h"

namespace {

/// Checks what it is asked to paint: opaque colours, points present.
class CheckingPainter : public KXUIPainterNull {
 public:
  void SetColor(KXUIColor const& c) override {
    if (c.GetAlpha() != 0xFF) abort();
  }
  void DrawPolyline(KXPoint2 const* p, int n, KXFloat) override {
    if (n < 1 || !p) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXDXFParser parser;
  KXDXFParser::Document document;
  if (parser.Unstream(in, document) == 0) {
    CheckingPainter painter;
    if (KXDXFParser::Draw(document, painter)) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
