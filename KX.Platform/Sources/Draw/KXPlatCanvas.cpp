#include "KXPlatCanvas.h"

#include <cairo.h>

#include "KXPlatBitmap.h"
#include "KXPlatError.h"

namespace {
cairo_t* Context(void* cr) { return static_cast<cairo_t*>(cr); }
}  // namespace

KXPlatCanvas::KXPlatCanvas(KXPlatBitmap& target)
    : _target(target), _cr(cairo_create(static_cast<cairo_surface_t*>(target._Surface()))) {}

KXPlatCanvas::~KXPlatCanvas() {
  cairo_destroy(Context(_cr));
  _target.MarkDirty();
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
