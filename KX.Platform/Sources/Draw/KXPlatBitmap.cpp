#include "KXPlatBitmap.h"

#include <cairo.h>

#include <string>

#include "KXPlatError.h"

namespace {
cairo_surface_t* Surface(void* s) { return static_cast<cairo_surface_t*>(s); }
}  // namespace

int KXPlatBitmap::Create(int w, int h, KXPlatBitmap*& out) {
  out = nullptr;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return KXPlatError::Set(CAIRO_STATUS_INVALID_SIZE, "bitmap size " + std::to_string(w) + "x" + std::to_string(h));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return KXPlatError::Set(status, cairo_status_to_string(status));
  }
  out = new KXPlatBitmap(surface);
  return 0;
}

KXPlatBitmap::~KXPlatBitmap() { cairo_surface_destroy(Surface(_surface)); }

uint32_t* KXPlatBitmap::Data() {
  cairo_surface_flush(Surface(_surface));
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(Surface(_surface)));
}

int KXPlatBitmap::Stride() const { return cairo_image_surface_get_stride(Surface(_surface)); }
int KXPlatBitmap::Width() const { return cairo_image_surface_get_width(Surface(_surface)); }
int KXPlatBitmap::Height() const { return cairo_image_surface_get_height(Surface(_surface)); }
void KXPlatBitmap::MarkDirty() { cairo_surface_mark_dirty(Surface(_surface)); }
