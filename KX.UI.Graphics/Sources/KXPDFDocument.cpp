#include "KXPDFDocument.h"

#include <charconv>
#include <cmath>

#include "KXStreamCompressor.h"
#include "KXStreamCursor.h"
#include "KXTDictionary.h"
#include "KXUIImageData.h"
#include "KXUIPainterPDF.h"

KX_DEFINE_TYPE(KXPDFDocument, KXObject)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXPDFDocument";

// Millimetres in whole points, truncated.
int Points(KXFloat millimetres) {
  double points = 72.0 * static_cast<double>(millimetres) / 25.4;
  if (!(points > -2147483648.0 && points < 2147483647.0)) return 0;
  return static_cast<int>(points);
}

}  // namespace

KXVector2 const KXPDFDocument::A4(210, 297);

KXPDFDocument::KXPDFDocument(KXStreamCursor& output) : _output(output), _writer(output, KXCP_UTF8) {
  // The free object 0, and object 1, the page tree, whose offset Close sets.
  _offsets.Add(0u);
  _offsets.Add(0u);
}

KXPDFDocument::~KXPDFDocument() = default;

int KXPDFDocument::Fail() {
  if (!_failed) {
    _failed = 1;
    _failure = KXError::GetLastError();
  }
  return 1;
}

int KXPDFDocument::Failed() {
  if (!_failed) return 0;
  KXError::GetLastError() = _failure;
  return 1;
}

void KXPDFDocument::Put(char const* text) {
  if (!_failed && _writer.Write(text)) Fail();
}

void KXPDFDocument::Put(KXString const& text) {
  if (!_failed && _writer.Write(text)) Fail();
}

void KXPDFDocument::Put(int value) {
  if (!_failed && _writer.Write(value)) Fail();
}

void KXPDFDocument::Put(unsigned value) {
  if (!_failed && _writer.Write(value)) Fail();
}

void KXPDFDocument::PutBytes(void const* data, KXUInteger size) {
  if (!_failed && size && _output.Write(data, size)) Fail();
}

int KXPDFDocument::Position(KXUInteger& offset, char const* key) {
  if (_failed) return 1;
  uint64_t position = 0;
  if (_output.GetPos64(position)) return Fail();
  // The cross-reference table holds 32-bit offsets.
  if (position > 0xFFFFFFFFu) {
    KXError::SetNonSystemError(kSource, __LINE__, key) << position;
    return Fail();
  }
  offset = static_cast<KXUInteger>(position);
  return 0;
}

int KXPDFDocument::Deflate(void const* data, KXUInteger size, KXStreamBufferMemory& out) {
  if (_failed) return 1;
  KXStreamCompressor compressor;
  if (compressor.OpenWrite(R<KXStream>(&out), KXStream::CompressionDefault) ||
      (size && compressor.Write(data, size)) || compressor.Close())
    return Fail();
  return 0;
}

// "stream", the bytes, and the end of the object.
int KXPDFDocument::WriteStream(KXStreamBufferMemory& data) {
  Put("stream\r\n");
  PutBytes(data.GetBuffer(), static_cast<KXUInteger>(data.GetSize64()));
  Put("\r\nendstream\r\nendobj\r\n");
  return Failed();
}

int KXPDFDocument::StartDocument() {
  Put("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
  return Failed();
}

int KXPDFDocument::StartPage(KXVector2& size, R<KXUIPainter>& painter, KXVector2 const& pageSize,
                             KXFloat resolution) {
  _painter.reset();
  size = pageSize * resolution / 25.4f;
  _pageBuffer.Reset();
  _painter.reset(new KXUIPainterPDF(_pageBuffer, resolution, pageSize));
  painter = _painter.get();
  return 0;
}

int KXPDFDocument::StartObject(int& number) {
  KXUInteger offset;
  if (Position(offset, "StartObject.TooLarge")) return Failed();
  number = static_cast<int>(_offsets.count);
  _offsets.Add(offset);
  Put(number);
  Put(" 0 obj\r\n<<\r\n");
  return Failed();
}

int KXPDFDocument::EndObject() {
  Put(">>\r\nendobj\r\n");
  return Failed();
}

int KXPDFDocument::EndPage() {
  if (!_painter) {
    KXError::SetNonSystemError(kSource, __LINE__, "EndPage.NoPage");
    return 1;
  }
  if (_failed) return Failed();
  _painter->CloseClipping();

  KXTDictionary<KXString, int> fontObjects, imageObjects;
  KXTDictionary<KXString, KXString> const& fonts = _painter->GetFonts();
  for (KXInteger i = 0; i < fonts.GetCount(); ++i) {
    int number;
    if (StartObject(number)) return 1;
    Put("/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/BaseFont /");
    Put(fonts.KeyAt(i));
    Put("\r\n");
    if (EndObject()) return 1;
    fontObjects.Set(fonts.ValueAt(i), number);
  }

  auto const& images = _painter->GetImages();
  for (KXInteger i = 0; i < images.GetCount(); ++i) {
    KXUIImageData* pixels = images.ValueAt(i).Get();
    if (!pixels || !pixels->GetPixels() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0) continue;
    int width = pixels->GetWidth(), height = pixels->GetHeight();

    // The soft mask: the alpha byte of every pixel, top row first.
    KXTList<unsigned char> alpha;
    unsigned char* a = alpha.AddSet(width * height);
    KXUInteger const* words = reinterpret_cast<KXUInteger const*>(pixels->GetPixels());
    for (KXInteger k = 0; k < width * height; ++k) a[k] = static_cast<unsigned char>(words[k] >> 24);
    KXStreamBufferMemory mask;
    if (Deflate(a, static_cast<KXUInteger>(width * height), mask)) return 1;
    int maskNumber;
    if (StartObject(maskNumber)) return 1;
    Put("/Type /XObject\r\n/Subtype /Image\r\n/Width ");
    Put(width);
    Put("\r\n/Height ");
    Put(height);
    Put("\r\n/ColorSpace /DeviceGray\r\n/BitsPerComponent 8\r\n/Interpolate true\r\n/Length ");
    Put(static_cast<unsigned>(mask.GetSize64()));
    Put("\r\n/Filter /FlateDecode\r\n>>\r\n");
    if (WriteStream(mask)) return 1;

    // The colours as a JPEG, alpha dropped.
    KXStreamBufferMemory jpeg;
    if (pixels->Save(jpeg, 1)) return Fail();
    int imageNumber;
    if (StartObject(imageNumber)) return 1;
    Put("/Type /XObject\r\n/Subtype /Image\r\n/Width ");
    Put(width);
    Put("\r\n/Height ");
    Put(height);
    Put("\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Interpolate true\r\n/Length ");
    Put(static_cast<unsigned>(jpeg.GetSize64()));
    Put("\r\n/SMask ");
    Put(maskNumber);
    Put(" 0 R\r\n/Filter /DCTDecode\r\n>>\r\n");
    if (WriteStream(jpeg)) return 1;
    imageObjects.Set(images.KeyAt(i), imageNumber);
  }

  KXStreamBufferMemory content;
  if (Deflate(_pageBuffer.GetBuffer(), static_cast<KXUInteger>(_pageBuffer.GetSize64()), content)) return 1;
  int contentNumber;
  if (StartObject(contentNumber)) return 1;
  Put("/Filter /FlateDecode\r\n/Length ");
  Put(static_cast<unsigned>(content.GetSize64()));
  Put("\r\n>>\r\n");
  if (WriteStream(content)) return 1;

  int pageNumber;
  if (StartObject(pageNumber)) return 1;
  _pages.Add(pageNumber);
  Put("/Type /Page\r\n/Parent 1 0 R\r\n/Resources <<\r\n   /ProcSet [/PDF /Text /ImageB]\r\n");
  for (auto const* table : {&fontObjects, &imageObjects}) {
    if (table->GetCount() == 0) continue;
    Put(table == &fontObjects ? "   /Font << " : "   /XObject << ");
    for (KXInteger i = 0; i < table->GetCount(); ++i) {
      Put("/");
      Put(table->KeyAt(i));
      Put(" ");
      Put(table->ValueAt(i));
      Put(" 0 R\r\n");
    }
    Put("   >>\r\n");
  }
  Put(">>\r\n/MediaBox [ 0 0 ");
  Put(Points(_painter->GetPageSize().x));
  Put(" ");
  Put(Points(_painter->GetPageSize().y));
  Put(" ]\r\n/Contents ");
  Put(contentNumber);
  Put(" 0 R\r\n");
  return EndObject();
}

int KXPDFDocument::Close() {
  if (_failed) return Failed();
  if (Position(_offsets[1], "Close.TooLarge")) return Failed();
  Put("1 0 obj\r\n<< \r\n   /Type /Pages\r\n   /Kids [");
  for (KXInteger i = 0; i < _pages.count; ++i) {
    if (i) Put("\r\n");
    Put(_pages[i]);
    Put(" 0 R");
  }
  Put("]\r\n   /Count ");
  Put(static_cast<int>(_pages.count));
  Put("\r\n>>\r\nendobj\r\n");

  int catalog;
  if (StartObject(catalog)) return 1;
  Put("/Type /Catalog\r\n/Pages 1 0 R\r\n/PageLayout /OneColumn\r\n/PageMode /UseNone\r\n");
  if (EndObject()) return 1;

  KXUInteger xref;
  if (Position(xref, "Close.TooLarge")) return Failed();
  Put("xref\r\n0 ");
  Put(static_cast<int>(_offsets.count));
  Put("\r\n0000000000 65535 f\r\n");
  for (KXInteger i = 1; i < _offsets.count; ++i) {
    // Ten zero-padded digits: each entry is exactly 20 bytes.
    char entry[] = "0000000000 00000 n\r\n";
    char digits[10];
    auto end = std::to_chars(digits, digits + sizeof digits, _offsets[i]).ptr;
    std::copy(digits, end, entry + (10 - (end - digits)));
    Put(entry);
  }
  Put("trailer\r\n<< \r\n   /Root ");
  Put(catalog);
  Put(" 0 R\r\n   /Size ");
  Put(static_cast<int>(_offsets.count));
  Put("\r\n>>\r\nstartxref\r\n");
  Put(xref);
  Put("\r\n%%EOF\r\n");
  return Failed();
}
