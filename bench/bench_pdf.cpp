// The PDF writer against its peers: 100 A4 pages of a plan-like drawing
// (filled and stroked rectangles, polylines, lines of text) written by
// KXPDFDocument, by Cairo's PDF surface drawing the same pages, and qpdf
// rewriting the file we wrote.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KXMainThreadSection.h"
#include "KXPDFDocument.h"
#include "KXStreamBufferMemory.h"
#include "KXUIPainter.h"

namespace {

constexpr int kPages = 100;
constexpr int kItems = 60;  // of each kind per page

// Page units: points (72 dots per inch) on A4.
void DrawPage(KXUIPainter& p, int page) {
  p.SetFont(KXUIFont(KXString(u"Helvetica"), 9, 0));
  for (int i = 0; i < kItems; ++i) {
    KXFloat x = 40 + static_cast<KXFloat>((i * 37 + page) % 500), y = 40 + static_cast<KXFloat>((i * 53) % 760);
    p.SetColor(KXUIColor(0xFF000000u | static_cast<KXUInteger>(i * 0x040507)));
    p.FillRect(KXRect(x, y, x + 20, y + 12));
    p.DrawRect(KXRect(x - 2, y - 2, x + 22, y + 14));
    KXPoint2 const points[] = {{x, y}, {x + 30, y + 5}, {x + 45, y + 30}, {x + 10, y + 40}};
    p.DrawPolyline(points, 4, 0.5f);
    p.DrawText(KXString(u"Wall 2500 mm, oak"), KXRect(x, y + 14, x + 150, y + 30), 5, 0);
  }
}

void CairoPage(cairo_t* cr, int page) {
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 9);
  for (int i = 0; i < kItems; ++i) {
    double x = 40 + (i * 37 + page) % 500, y = 40 + (i * 53) % 760;
    unsigned c = static_cast<unsigned>(i * 0x040507) & 0xFFFFFF;
    cairo_set_source_rgb(cr, (c >> 16) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    cairo_rectangle(cr, x, y, 20, 12);
    cairo_fill(cr);
    cairo_rectangle(cr, x - 2, y - 2, 24, 16);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 30, y + 5);
    cairo_line_to(cr, x + 45, y + 30);
    cairo_line_to(cr, x + 10, y + 40);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y + 23);
    cairo_show_text(cr, "Wall 2500 mm, oak");
  }
}

std::string WriteOurs() {
  KXStreamBufferMemory out;
  KXPDFDocument doc(out);
  if (doc.StartDocument()) abort();
  for (int page = 0; page < kPages; ++page) {
    KXVector2 size;
    R<KXUIPainter> painter;
    doc.StartPage(size, painter, KXPDFDocument::A4, 72);
    DrawPage(*painter, page);
    if (doc.EndPage()) abort();
  }
  if (doc.Close()) abort();
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
}

void BM_PdfOurs(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  size_t bytes = 0;
  for (auto _ : state) bytes = WriteOurs().size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PdfOurs)->Unit(benchmark::kMillisecond);

cairo_status_t Collect(void* closure, unsigned char const* data, unsigned length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<char const*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void BM_PdfCairo(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Collect, &out, 595.2756, 841.8898);
    cairo_t* cr = cairo_create(surface);
    for (int page = 0; page < kPages; ++page) {
      CairoPage(cr, page);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PdfCairo)->Unit(benchmark::kMillisecond);

// qpdf reading and rewriting the file we wrote (a separate process each time).
void BM_PdfQpdfRewrite(benchmark::State& state) {
  std::string pdf;
  {
    KXMainThreadUnsafeScope section;
    pdf = WriteOurs();
  }
  char in[] = "/tmp/kxbenchpdfXXXXXX";
  int fd = mkstemp(in);
  if (fd < 0 || write(fd, pdf.data(), pdf.size()) != static_cast<ssize_t>(pdf.size())) abort();
  close(fd);
  std::string out = std::string(in) + ".out";
  char* argv[] = {const_cast<char*>("qpdf"), in, out.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "qpdf", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        status != 0) {
      state.SkipWithError("qpdf failed (Debian package qpdf)");
      break;
    }
  }
  unlink(in);
  unlink(out.c_str());
}
BENCHMARK(BM_PdfQpdfRewrite)->Unit(benchmark::kMillisecond);

}  // namespace
