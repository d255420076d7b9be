#pragma once
// KXUIPainterPDF: the back end of the 2D painter that turns drawing calls into
// the PDF content operators of one page. KXPDFDocument makes one per page on
// its page buffer; the painter writes paths, colours, text and image
// placements there and collects the page's fonts and images, which the
// document turns into PDF objects when the page ends. Text is set in the
// standard Type 1 fonts and laid out with their AFM metrics; a picture drawn
// several times on a page is stored once, found by the digest of its pixels.
//
// Painter units are pixels at the page's resolution, y down from the top;
// PDF points (72 to the inch) have y up from the bottom. Clipping is kept as a
// saved graphics state ("q ... re W n" up to its "Q"); after each such "Q" the
// painter's colour, line width and line join are written again, since "Q"
// brings back the PDF's own.

#include <memory>

#include "KXCryptoSHA256.h"
#include "KXStreamWriter.h"
#include "KXTDictionary.h"
#include "KXUIPainter.h"

class KXStream;
class KXUIImageData;

class KXUIPainterPDF : public KXUIPainter {
  KX_DECLARE_TYPE()

 public:
  /// Writes nothing yet. resolution is in dots per inch, pageSize in
  /// millimetres.
  KXUIPainterPDF(KXStream& pageBuffer, KXFloat resolution, KXVector2 const& pageSize);
  ~KXUIPainterPDF() override;

  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;

  /// The AFM metrics' size of the text (size.x on entry is not read); size
  /// unchanged when the font has no metrics.
  void GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) override;
  /// "r g b rg" and "r g b RG"; alpha is ignored.
  void SetColor(KXUIColor const& color) override;
  /// Ignored.
  void SetGradient(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  /// The current font: its family as "Helvetica", "Times-Roman" or
  /// "Courier" (any other becomes "Helvetica"); its standard font gets a
  /// resource name ("F0", "F1", ...) at first use.
  void SetFont(KXUIFont const& font) override;
  void FillRect(KXRect const& rect) override;
  /// Stroked with the last line width set.
  void DrawRect(KXRect const& rect) override;
  /// Text of at most 1,024 units in the current font, placed in the
  /// rectangle by the attachment; only line feeds break lines; nothing
  /// without metrics.
  void DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) override;
  void GetTextSize(KXString const& text, KXVector2& size) override;
  void DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) override;
  /// The source pixels placed as an image XObject filling the target.
  void DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target, ScaleMode mode) override;
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  /// The width in points, not scaled by the matrix.
  void DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) override;
  /// With round joins.
  void DrawPolyline(KXPoint2 const* points, int count, KXFloat width) override;
  /// Filled by the even-odd rule.
  void FillPolyline(KXPoint2 const* points, int count) override;
  void FillTriangles(KXPoint2 const*, int const*, int) override {}
  void FillGrandientVertical(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetRenderingMethod(TextRenderingMethod) override {}
  void Clear(KXUIColor const&) override {}
  /// The matrix of later primitives; 0.
  [[nodiscard]] int ApplyMatrix(KXTransform2 const& matrix) override;
  /// Closes an open clip, then opens one on the rectangle (an empty one hides
  /// everything); 0.
  [[nodiscard]] int ApplyClipping(KXRect const& clip) override;
  /// Closes an open clip; 0.
  [[nodiscard]] int ApplyClippingNone() override;
  /// Closes an open clip: the document calls it before the page's content is
  /// taken.
  void CloseClipping();

  /// Standard font name → resource name, in order of first use.
  KXTDictionary<KXString, KXString> const& GetFonts() const { return _fonts; }
  /// Image name → pixels, in order of first use.
  KXTDictionary<KXString, KXObjectCounterHandler<KXUIImageData>> const& GetImages() const { return _images; }
  /// Page size in millimetres.
  KXVector2 const& GetPageSize() const { return _pageSize; }

 private:
  KXPoint2 Map(KXPoint2 const& p) const;
  void Put(char const* text);
  void Put(KXFloat value);
  void Put(int value);
  void PutPoint(KXPoint2 const& p, char const* op);
  void PutPath(KXPoint2 const* points, int count);
  void PutColor();
  void PutRectPath(KXRect const& rect);

  KXTDictionary<KXString, KXObjectCounterHandler<KXUIImageData>> _images;
  KXTDictionary<KXString, KXString> _fonts;
  KXVector2 _pageSize;
  KXVector2 _pageUnits;
  KXTDictionary<KXCryptoSHA256, KXString> _imageHashes;
  KXUIFont _font;
  KXString _fontResource;
  KXStreamWriter _writer;
  KXFloat _scale;
  KXTransform2 _matrix;
  // The state that a clip's "Q" takes back and that is written again.
  KXFloat _red = 0, _green = 0, _blue = 0;
  KXFloat _lineWidth = -1;
  int _roundJoin = 0;
  int _clipOpen = 0;
};
