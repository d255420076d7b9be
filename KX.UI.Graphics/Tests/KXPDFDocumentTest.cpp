// The PDF writer: the objects of its pages, the page tree, catalog,
// cross-reference table and trailer, read back from the bytes; and its
// failures, which are kept and answered by EndPage and Close.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KXPDFDocument.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXUIGraphicsTestFiles.h"
#include "KXUIPainter.h"

namespace {

std::string Bytes(KXStreamBufferMemory& m) {
  return std::string(reinterpret_cast<char const*>(m.GetBuffer()), static_cast<size_t>(m.GetSize64()));
}

// Every cross-reference entry points at its "N 0 obj", and startxref at
// "xref"; answers the number of objects the table lists.
int CheckCrossReferences(std::string const& pdf) {
  size_t xref = pdf.rfind("\r\nxref\r\n");
  EXPECT_NE(xref, std::string::npos);
  xref += 2;
  size_t startxref = pdf.rfind("startxref\r\n");
  EXPECT_EQ(std::strtoul(pdf.c_str() + startxref + 11, nullptr, 10), xref);
  int count = std::atoi(pdf.c_str() + xref + 8);
  size_t entry = pdf.find("\r\n", xref + 6) + 2;
  EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f\r\n");
  for (int n = 1; n < count; ++n) {
    std::string line = pdf.substr(entry + 20 * static_cast<size_t>(n), 20);
    EXPECT_EQ(line.substr(10), " 00000 n\r\n");
    size_t offset = std::strtoul(line.c_str(), nullptr, 10);
    std::string head = std::to_string(n) + " 0 obj\r\n";
    EXPECT_EQ(pdf.substr(offset, head.size()), head) << "object " << n;
  }
  return count;
}

// The text of object n, from "n 0 obj" to its "endobj".
std::string Object(std::string const& pdf, int n) {
  std::string head = "\r\n" + std::to_string(n) + " 0 obj\r\n";
  size_t at = pdf.find(head);
  if (at == std::string::npos) return "";
  size_t end = pdf.find("endobj\r\n", at);
  return pdf.substr(at + 2, end + 8 - at - 2);
}

// A positioned output that fails its writes past a limit, or tells a
// position it cannot read, or stands past 4 GiB.
class Output : public KXStreamCursor {
 public:
  using KXStream::Read;
  std::string bytes;
  size_t limit = SIZE_MAX;
  uint64_t base = 0;
  bool noPosition = false;
  int Write(void const* data, unsigned size) override {
    if (bytes.size() + size > limit) {
      KXError::SetNonSystemError("KX.UI.Graphics/Tests/Output", __LINE__, "Test.DiskFull");
      return 1;
    }
    bytes.append(static_cast<char const*>(data), size);
    return 0;
  }
  int Read(void*, unsigned, unsigned& done) override { return done = 0, 0; }
  uint64_t GetSize64() override { return base + bytes.size(); }
  int Resize64(uint64_t) override { return 0; }
  int SetPos64(uint64_t) override { return 0; }
  int GetPos64(uint64_t& position) override {
    if (noPosition) {
      KXError::SetNonSystemError("KX.UI.Graphics/Tests/Output", __LINE__, "Test.NoPosition");
      return 1;
    }
    position = base + bytes.size();
    return 0;
  }
};

// Writes a document of empty pages, the second with a line of text.
int WriteTwoPages(KXStreamCursor& out) {
  KXPDFDocument doc(out);
  if (doc.StartDocument()) return 1;
  KXVector2 size;
  R<KXUIPainter> painter;
  doc.StartPage(size, painter, KXPDFDocument::A4, 72);
  if (doc.EndPage()) return 1;
  doc.StartPage(size, painter, KXPDFDocument::A4, 72);
  painter->SetFont(KXUIFont(KXString(u"Helvetica"), 12, 0));
  painter->DrawText(KXString(u"Hello"), KXRect(10, 10, 200, 40), 5, 0);
  if (doc.EndPage()) return 1;
  return doc.Close();
}

}  // namespace

TEST(KXPDFDocumentTest, AnEmptyPageMakesFiveObjects) {
  KXStreamBufferMemory out;
  KXPDFDocument doc(out);
  ASSERT_EQ(doc.StartDocument(), 0);
  KXVector2 size;
  R<KXUIPainter> painter;
  ASSERT_EQ(doc.StartPage(size, painter, KXPDFDocument::A4, 72), 0);
  EXPECT_NEAR(size.x, 595.2756f, 1e-3);
  EXPECT_NEAR(size.y, 841.8898f, 1e-3);
  ASSERT_NE(painter, nullptr);
  ASSERT_EQ(doc.EndPage(), 0);
  ASSERT_EQ(doc.Close(), 0);

  std::string pdf = Bytes(out);
  EXPECT_EQ(pdf.substr(0, 17), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
  EXPECT_EQ(CheckCrossReferences(pdf), 5);
  EXPECT_NE(pdf.find("\r\nxref\r\n0 5\r\n"), std::string::npos);
  std::string const content = "2 0 obj\r\n<<\r\n/Filter /FlateDecode\r\n/Length 8\r\n>>\r\nstream\r\n";
  EXPECT_EQ(Object(pdf, 2).substr(0, content.size()), content);
  EXPECT_EQ(Object(pdf, 3),
            "3 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/Resources <<\r\n   /ProcSet [/PDF /Text /ImageB]\r\n"
            ">>\r\n/MediaBox [ 0 0 595 841 ]\r\n/Contents 2 0 R\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(Object(pdf, 1), "1 0 obj\r\n<< \r\n   /Type /Pages\r\n   /Kids [3 0 R]\r\n   /Count 1\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(Object(pdf, 4),
            "4 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 1 0 R\r\n/PageLayout /OneColumn\r\n/PageMode /UseNone\r\n"
            ">>\r\nendobj\r\n");
  EXPECT_EQ(pdf.substr(pdf.find("trailer")),
            "trailer\r\n<< \r\n   /Root 4 0 R\r\n   /Size 5\r\n>>\r\nstartxref\r\n" +
                std::to_string(pdf.find("\r\nxref\r\n") + 2) + "\r\n%%EOF\r\n");
}

TEST(KXPDFDocumentTest, EachPageWritesItsOwnFontsAndTheTreeListsThePages) {
  KXStreamBufferMemory out;
  ASSERT_EQ(WriteTwoPages(out), 0);
  std::string pdf = Bytes(out);
  EXPECT_EQ(CheckCrossReferences(pdf), 8);
  EXPECT_NE(pdf.find("   /Kids [3 0 R\r\n6 0 R]\r\n   /Count 2\r\n"), std::string::npos);
  EXPECT_EQ(Object(pdf, 4),
            "4 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/BaseFont /Helvetica\r\n"
            ">>\r\nendobj\r\n");
  EXPECT_NE(Object(pdf, 6).find("   /Font << /F0 4 0 R\r\n   >>\r\n>>\r\n/MediaBox"), std::string::npos);
}

// The first failure is kept: nothing after it is written and EndPage or
// Close answers it, wherever it falls.
TEST(KXPDFDocumentTest, FailuresOfTheOutputAreKeptAndAnswered) {
  KXStreamBufferMemory whole;
  ASSERT_EQ(WriteTwoPages(whole), 0);
  size_t const length = static_cast<size_t>(whole.GetSize64());
  for (size_t limit : {size_t(0), size_t(20), size_t(200), size_t(400), length / 2, length - 30, length - 1}) {
    Output out;
    out.limit = limit;
    KXError::GetLastError().Clear();
    EXPECT_EQ(WriteTwoPages(out), 1) << limit;
    EXPECT_TRUE(KXTest::HasErrorKey("Test.DiskFull")) << limit;
    EXPECT_LE(out.bytes.size(), limit);
  }

  Output blind;
  blind.noPosition = true;
  EXPECT_FAILS_WITH(WriteTwoPages(blind), "Test.NoPosition");
  EXPECT_EQ(blind.bytes.find("xref"), std::string::npos);

  // Offsets past 4 GiB cannot be written into the table: refused, never
  // wrapped.
  Output far;
  far.base = 0xFFFFFFF0u;
  EXPECT_FAILS_WITH(WriteTwoPages(far), "StartObject.TooLarge");

  KXStreamBufferMemory out;
  KXPDFDocument doc(out);
  EXPECT_FAILS_WITH(doc.EndPage(), "EndPage.NoPage");
}

// A drawn file as outside readers see it: structure, pages, fonts, images,
// text and rendered pixels.
TEST(KXPDFDocumentTest, OutsideReadersAcceptAndRenderTheFile) {
  KX_REQUIRE_PROGRAM("qpdf", "qpdf");
  KX_REQUIRE_PROGRAM("pdftoppm", "poppler-utils");
  KXTest::TempDir dir;
  // A picture whose left half is opaque green and right half transparent.
  std::string picture = dir.File("half.png");
  KXTest::RunResult made = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (4, 4))\n"
       "im.putdata([(0, 160, 0, 255) if x < 2 else (0, 0, 0, 0) for y in range(4) for x in range(4)])\n"
       "im.save(sys.argv[1])\n",
       picture});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string pdf = dir.File("plan.pdf");
  KXTest::RunResult r = KXTest::Probe({"paint-pdf", pdf, "210", "297", "72"},
                                      "color ffff0000\nfillrect 100 100 200 150\n"
                                      "pushclip 300 100 400 200\ncolor ff0000ff\nfillrect 250 50 450 250\npop\n"
                                      "font Helvetica,14\ncolor ff000000\ntext 100 300 500 340 5 0 Plan of the kitchen\n"
                                      "image " + picture + " 100 400 200 500 0\n"
                                      "image " + picture + " 300 400 400 500 1\n"
                                      "page\ntext 100 100 500 140 5 0 Second page\n");
  ASSERT_EQ(r.status, 0) << r.err;

  KXTest::RunResult check = KXTest::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
  EXPECT_EQ(check.err, "");

  KXTest::RunResult info = KXTest::Run({"pdfinfo", pdf});
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595 x 841"), std::string::npos) << info.out;

  KXTest::RunResult fonts = KXTest::Run({"pdffonts", pdf});
  std::string helvetica = fonts.out.substr(fonts.out.find("\nHelvetica ") + 1);
  helvetica = helvetica.substr(0, helvetica.find('\n'));
  EXPECT_NE(helvetica.find("Type 1"), std::string::npos) << fonts.out;
  EXPECT_NE(helvetica.find("WinAnsi"), std::string::npos) << fonts.out;
  EXPECT_NE(helvetica.find(" no  no  no "), std::string::npos) << fonts.out;  // not embedded

  // The picture drawn twice is one JPEG with one soft mask.
  KXTest::RunResult images = KXTest::Run({"pdfimages", "-list", pdf});
  int jpegs = 0, masks = 0;
  std::string bytes = KXTest::ReadFile(pdf);
  for (size_t at = 0; (at = bytes.find("/Subtype /Image", at)) != std::string::npos; ++at) ++jpegs;
  for (size_t at = 0; (at = bytes.find("/SMask ", at)) != std::string::npos; ++at) ++masks;
  EXPECT_EQ(jpegs, 2);  // the colours and the mask
  EXPECT_EQ(masks, 1);
  EXPECT_NE(images.out.find(" image       4     4  rgb     3   8  jpeg "), std::string::npos) << images.out;
  EXPECT_NE(images.out.find(" smask       4     4  gray    1   8  image "), std::string::npos) << images.out;

  KXTest::RunResult text = KXTest::Run({"pdftotext", pdf, "-"});
  EXPECT_NE(text.out.find("Plan of the kitchen"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Second page"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "");

  // At 72 dots per inch a pixel of the rendering is a painter unit.
  ASSERT_EQ(KXTest::Run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", pdf, dir.File("page")}).status, 0);
  KXTest::Picture page = KXTest::ReadPicture(dir.File("page-1.png"));
  ASSERT_EQ(page.width, 595);
  EXPECT_EQ(page.At(150, 125), 0xFFFF0000u);  // the red rectangle
  EXPECT_EQ(page.At(350, 150), 0xFF0000FFu);  // blue inside the clip
  EXPECT_EQ(page.At(275, 150), 0xFFFFFFFFu);  // and not outside it
  EXPECT_EQ(page.At(175, 450), 0xFFFFFFFFu);  // a transparent picture pixel
  uint32_t green = page.At(125, 450);
  EXPECT_LT(green >> 16 & 0xFF, 40u);
  EXPECT_GT(green >> 8 & 0xFF, 120u);
}

TEST(KXPDFDocumentTest, HeadlessPrintingWritesEveryPrintedPage) {
  KX_REQUIRE_PROGRAM("pdfinfo", "poppler-utils");
  KXTest::TempDir dir;
  std::string pdf = dir.File("printed.pdf");
  KXTest::RunResult r = KXTest::Probe({"print-pdf", pdf}, "fillrect 10 10 20 20\npage\npage\nfont Arial,12\n"
                                                          "text 10 10 300 40 5 0 Third page\n");
  ASSERT_EQ(r.status, 0) << r.err;
  KXTest::RunResult info = KXTest::Run({"pdfinfo", pdf});
  EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
  EXPECT_NE(KXTest::Run({"pdftotext", pdf, "-"}).out.find("Third page"), std::string::npos);
}
