// The raster painter against the Cairo and Pango calls it stands on, in the
// same run: 10,000 filled rectangles, 10,000 pictures and 10,000 lines of
// text drawn into a 1,024 x 768 image through KXUIPainterGDI_Quartz, and the
// same drawings made by calling Cairo and Pango directly on an image surface.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>

#include "KXMainThreadSection.h"
#include "KXPlatBitmap.h"
#include "KXUIImage.h"
#include "KXUIPainterGDI_Quartz.h"

namespace {

constexpr int kCalls = 10000;
constexpr int kWidth = 1024, kHeight = 768;
char const kText[] = "Kitchen wall 2500 mm";

// Where call i draws: spread over the image.
double X(int i) { return (i * 37) % (kWidth - 100); }
double Y(int i) { return (i * 53) % (kHeight - 40); }

// A 32 x 32 picture with a little of everything.
KXUIImage& Picture() {
  static KXUIImage* picture = [] {
    auto* p = new KXUIImage;
    KXUIImageData data;
    if (data.Create(32, 32)) std::abort();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) data.At(x, y) = KXUIColor::FromARGB(255, x * 8, y * 8, (x + y) * 4);
    if (p->SetImageData(data) || !p->GetQuartz()) std::abort();
    return p;
  }();
  return *picture;
}

struct Target {
  KXUIImage image;
  Target() {
    if (image.Create(KXVector2(kWidth, kHeight))) std::abort();
  }
};

cairo_surface_t* Surface() {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
}

void BM_FillRectPainter(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  Target target;
  KXUIPainterGDI_Quartz painter{R<KXUIImage>(&target.image)};
  painter.SetColor(KXUIColor(0xFF336699u));
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      KXFloat x = static_cast<KXFloat>(X(i)), y = static_cast<KXFloat>(Y(i));
      painter.FillRect(KXRect(x, y, x + 20, y + 10));
    }
}
BENCHMARK(BM_FillRectPainter)->Unit(benchmark::kMillisecond);

void BM_FillRectCairo(benchmark::State& state) {
  cairo_surface_t* surface = Surface();
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1);
      cairo_rectangle(cr, X(i), Y(i), 20, 10);
      cairo_fill(cr);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FillRectCairo)->Unit(benchmark::kMillisecond);

void BM_DrawImagePainter(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  Target target;
  R<KXUIImage> picture(&Picture());
  KXUIPainterGDI_Quartz painter{R<KXUIImage>(&target.image)};
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      KXFloat x = static_cast<KXFloat>(X(i)), y = static_cast<KXFloat>(Y(i));
      painter.DrawImage(picture, KXRect(0, 0, 32, 32), KXRect(x, y, x + 32, y + 32), KXUIPainter::ScalePlain);
    }
}
BENCHMARK(BM_DrawImagePainter)->Unit(benchmark::kMillisecond);

void BM_DrawImageCairo(benchmark::State& state) {
  cairo_surface_t* surface = Surface();
  cairo_t* cr = cairo_create(surface);
  auto* source = static_cast<cairo_surface_t*>(Picture().GetQuartz()->_Surface());
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      cairo_set_source_surface(cr, source, X(i), Y(i));
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_rectangle(cr, X(i), Y(i), 32, 32);
      cairo_fill(cr);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawImageCairo)->Unit(benchmark::kMillisecond);

void BM_DrawTextPainter(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  Target target;
  KXUIPainterGDI_Quartz painter{R<KXUIImage>(&target.image)};
  painter.SetFont(KXUIFont(KXString(u"Tahoma"), 12, 0));
  painter.SetColor(KXUIColor::Black);
  KXString text(u"Kitchen wall 2500 mm");
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      KXFloat x = static_cast<KXFloat>(X(i)), y = static_cast<KXFloat>(Y(i));
      painter.DrawText(text, KXRect(x, y, x + 200, y + 30), KXRect::kLeft | KXRect::kTop, 0);
    }
}
BENCHMARK(BM_DrawTextPainter)->Unit(benchmark::kMillisecond);

// One layout per line of text, as a caller of Pango with changing texts
// makes it, shown at its place.
void BM_DrawTextPango(benchmark::State& state) {
  cairo_surface_t* surface = Surface();
  cairo_t* cr = cairo_create(surface);
  PangoContext* context = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(context, 72);
  PangoFontDescription* font = pango_font_description_from_string("Tahoma");
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      PangoLayout* layout = pango_layout_new(context);
      pango_layout_set_font_description(layout, font);
      pango_layout_set_width(layout, 200 * PANGO_SCALE);
      pango_layout_set_text(layout, kText, -1);
      cairo_move_to(cr, X(i), Y(i));
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
  pango_font_description_free(font);
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawTextPango)->Unit(benchmark::kMillisecond);

}  // namespace
