#pragma once
// KXPDFDocument: writes a PDF 1.4 file (CR LF line ends, the standard Type 1
// fonts in WinAnsiEncoding not embedded, JPEG images with deflated soft
// masks, deflated content streams) onto a positioned output stream. Each page
// is drawn through a KXUIPainterPDF that the document hands out; ending the
// page writes its font, image, content and page objects; closing writes the
// page tree (object 1), the catalog, the cross-reference table and the
// trailer. Order of calls: StartDocument, then for each page StartPage,
// drawing, EndPage; then Close.
//
// The first failure of the output, the compressor or the JPEG encoder is
// kept: nothing more is written after it, and EndPage and Close answer 1 with
// it, so a damaged file is never reported as written.

#include <memory>

#include "KXError.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamWriter.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXVector2.h"

class KXStreamCursor;
class KXUIPainter;
class KXUIPainterPDF;

class KXPDFDocument : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The A4 page size in millimetres.
  static KXVector2 const A4;

  /// Takes the output stream (not owned); writes nothing.
  explicit KXPDFDocument(KXStreamCursor& output);
  /// Deletes the page painter; does not close the file.
  ~KXPDFDocument() override;

  /// Writes the header. 0, or 1 with the output's error.
  [[nodiscard]] int StartDocument();
  /// Starts a page of pageSize millimetres at the resolution (dots per inch):
  /// size becomes the page size in painter units, painter the page's painter
  /// (owned by the document, valid until the next StartPage or the
  /// document's end). Always 0.
  int StartPage(KXVector2& size, R<KXUIPainter>& painter, KXVector2 const& pageSize, KXFloat resolution);
  /// Writes the current page's font, image, content and page objects. 0, or 1
  /// with the first failure kept ("EndPage.NoPage" without a page).
  [[nodiscard]] int EndPage();
  /// Starts the next object: records its offset and writes its header. 0, or
  /// 1 with the first failure kept ("StartObject.TooLarge" for an offset
  /// past 4 GiB, or the output's position error).
  [[nodiscard]] int StartObject(int& number);
  /// Ends an object. 0, or 1 with the first failure kept.
  [[nodiscard]] int EndObject();
  /// Writes the page tree, the catalog, the cross-reference table and the
  /// trailer. 0, or 1 with the first failure kept.
  [[nodiscard]] int Close();

 private:
  // Writes that stop at the first failure and keep it.
  void Put(char const* text);
  void Put(KXString const& text);
  void Put(int value);
  void Put(unsigned value);
  void PutBytes(void const* data, KXUInteger size);
  int Fail();
  int Failed();
  int Deflate(void const* data, KXUInteger size, KXStreamBufferMemory& out);
  int WriteStream(KXStreamBufferMemory& data);
  int Position(KXUInteger& offset, char const* key);

  KXStreamCursor& _output;
  KXStreamWriter _writer;
  KXStreamBufferMemory _pageBuffer;
  KXTList<KXUInteger> _offsets;
  KXTList<KXInteger> _pages;
  std::unique_ptr<KXUIPainterPDF> _painter;
  int _failed = 0;
  KXError _failure;
};
