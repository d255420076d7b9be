#include "KXPlatCanvas.h"

#include <cairo.h>

#include <utility>

#include "KXPlatBitmap.h"
#include "KXPlatError.h"

namespace {
cairo_t* Context(void* cr) { return static_cast<cairo_t*>(cr); }
}  // namespace

KXPlatCanvas::KXPlatCanvas(KXPlatBitmap& target) : _cr(cairo_create(static_cast<cairo_surface_t*>(target._Surface()))) {}

KXPlatCanvas::KXPlatCanvas(void* cairoContext) : _cr(cairo_reference(static_cast<cairo_t*>(cairoContext))) {}

// The context holds its own reference to the surface, so the canvas may end
// after the bitmap object that it was made on.
KXPlatCanvas::~KXPlatCanvas() {
  cairo_surface_t* target = cairo_get_target(Context(_cr));
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) cairo_surface_mark_dirty(target);
  cairo_destroy(Context(_cr));
}

void KXPlatCanvas::Save() { cairo_save(Context(_cr)); }

void KXPlatCanvas::Restore() { cairo_restore(Context(_cr)); }

void KXPlatCanvas::SetMatrix(double a, double b, double c, double d, double tx, double ty) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  // Cairo refuses a matrix that cannot be inverted, and so does the canvas:
  // what it draws then would be nothing anyway.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  cairo_set_matrix(Context(_cr), &m);
}

void KXPlatCanvas::ClipRect(KXPlatRect const& rect) {
  cairo_t* cr = Context(_cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
}

void KXPlatCanvas::SetRGBA(double red, double green, double blue, double alpha) {
  cairo_set_source_rgba(Context(_cr), red, green, blue, alpha);
}

void KXPlatCanvas::SetLineWidth(double width) { cairo_set_line_width(Context(_cr), width); }

void KXPlatCanvas::SetFillRule(FillRule rule) {
  cairo_set_fill_rule(Context(_cr), rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void KXPlatCanvas::FillRect(KXPlatRect const& rect) {
  cairo_t* cr = Context(_cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
}

void KXPlatCanvas::StrokeRect(KXPlatRect const& rect) {
  cairo_t* cr = Context(_cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_stroke(cr);
}

void KXPlatCanvas::StrokeSegments(double const* xy, int count) {
  cairo_t* cr = Context(_cr);
  for (int i = 0; i + 1 < count; i += 2) {
    cairo_move_to(cr, xy[2 * i], xy[2 * i + 1]);
    cairo_line_to(cr, xy[2 * i + 2], xy[2 * i + 3]);
  }
  cairo_stroke(cr);
}

void KXPlatCanvas::MoveTo(double x, double y) { cairo_move_to(Context(_cr), x, y); }
void KXPlatCanvas::LineTo(double x, double y) { cairo_line_to(Context(_cr), x, y); }
void KXPlatCanvas::Close() { cairo_close_path(Context(_cr)); }
void KXPlatCanvas::Fill() { cairo_fill(Context(_cr)); }
void KXPlatCanvas::Stroke() { cairo_stroke(Context(_cr)); }

void KXPlatCanvas::FillLinearGradient(KXPlatRect const& rect, double x0, double y0, uint32_t colour0, double x1,
                                      double y1, uint32_t colour1) {
  cairo_t* cr = Context(_cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
  for (auto [offset, c] : {std::pair<double, uint32_t>{0, colour0}, {1, colour1}})
    cairo_pattern_add_color_stop_rgba(gradient, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, (c >> 24) / 255.0);
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_set_source(cr, gradient);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(gradient);
}

int KXPlatCanvas::_Status() {
  cairo_status_t status = cairo_status(Context(_cr));
  if (status == CAIRO_STATUS_SUCCESS) return 0;
  return KXPlatError::Set(status, cairo_status_to_string(status));
}

int KXPlatCanvas::DrawBitmap(KXPlatBitmap& source, KXPlatRect const& src, KXPlatRect const& dst, Filter filter) {
  double sw = src.right - src.left, sh = src.bottom - src.top;
  if (src.left < 0 || src.top < 0 || sw <= 0 || sh <= 0 || src.right > source.Width() || src.bottom > source.Height())
    return KXPlatError::Set(CAIRO_STATUS_INVALID_SIZE, "source rectangle outside the bitmap");
  double dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (dw == 0 || dh == 0) return 0;
  cairo_t* cr = Context(_cr);
  // Only the source rectangle is sampled, so a smooth filter never bleeds in
  // pixels from beyond its edges.
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(static_cast<cairo_surface_t*>(source._Surface()), src.left, src.top, sw, sh);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_matrix_t m;
  cairo_matrix_init(&m, sw / dw, 0, 0, sh / dh, -dst.left * sw / dw, -dst.top * sh / dh);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, filter == Filter::None ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, dst.left, dst.top, dw, dh);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
  return _Status();
}

int KXPlatCanvas::Clear(uint32_t argb) {
  cairo_t* cr = Context(_cr);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
  cairo_paint(cr);
  cairo_restore(cr);
  return _Status();
}
