// A DXF drawing from any bytes: reading never crashes, and a drawing read
// paints without crashing.

#include <cstdint>
#include <cstdlib>

#include "KXDXFParser.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXUIPainter.h"

namespace {

/// Checks what it is asked to paint: finite counts, points present.
class NullPainter : public KXUIPainter {
 public:
  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;
  void SetColor(KXUIColor const& c) override {
    if (c.GetAlpha() != 0xFF) abort();
  }
  void DrawLine(KXPoint2 const&, KXPoint2 const&, KXFloat) override {}
  void DrawPolyline(KXPoint2 const* p, int n, KXFloat) override {
    if (n < 1 || !p) abort();
  }
  void GetTextSize(KXUIFont const&, KXString const&, KXVector2&) override {}
  void SetGradient(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetFont(KXUIFont const&) override {}
  void FillRect(KXRect const&) override {}
  void DrawRect(KXRect const&) override {}
  void DrawText(KXString const&, KXRect const&, int, int) override {}
  void GetTextSize(KXString const&, KXVector2&) override {}
  void DrawImage(R<KXUIImage> const&, KXPoint2 const&) override {}
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXRect const&, ScaleMode) override {}
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  void FillPolyline(KXPoint2 const*, int) override {}
  void FillTriangles(KXPoint2 const*, int const*, int) override {}
  void FillGrandientVertical(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetRenderingMethod(TextRenderingMethod) override {}
  void Clear(KXUIColor const&) override {}
  int ApplyMatrix(KXTransform2 const&) override { return 0; }
  int ApplyClipping(KXRect const&) override { return 0; }
  int ApplyClippingNone() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXDXFParser parser;
  KXDXFParser::Document document;
  if (parser.Unstream(in, document) == 0) {
    NullPainter painter;
    if (KXDXFParser::Draw(document, painter)) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
