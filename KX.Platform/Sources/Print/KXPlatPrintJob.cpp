#include <cairo-pdf.h>
#include <cairo.h>

#include <mutex>

#include "KXPlatCanvas.h"
#include "KXPlatError.h"
#include "KXPlatPrint.h"

namespace {

cairo_surface_t* Surface(void* s) { return static_cast<cairo_surface_t*>(s); }
cairo_t* Context(void* cr) { return static_cast<cairo_t*>(cr); }

std::mutex& HeadlessLock() {
  static std::mutex lock;
  return lock;
}

std::string& HeadlessFile() {
  static std::string path;
  return path;
}

}  // namespace

int KXPlatPrintJob::Create(std::string const& path, double width, double height, KXPlatPrintJob*& out) {
  out = nullptr;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
  cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return KXPlatError::Set(status, std::string(cairo_status_to_string(status)) + ": " + path);
  }
  out = new KXPlatPrintJob(surface, width, height);
  return 0;
}

int KXPlatPrintJob::CreateHeadless(KXPlatPrintJob*& out) {
  std::string path;
  {
    std::lock_guard<std::mutex> hold(HeadlessLock());
    path = HeadlessFile();
  }
  if (path.empty()) {
    out = nullptr;
    return KXPlatError::Set(1, "printing cancelled: no print file is named");
  }
  return Create(path, kA4Width, kA4Height, out);
}

void KXPlatPrintJob::SetHeadlessFile(std::string const& path) {
  std::lock_guard<std::mutex> hold(HeadlessLock());
  HeadlessFile() = path;
}

KXPlatPrintJob::KXPlatPrintJob(void* surface, double width, double height)
    : _surface(surface), _cr(cairo_create(Surface(surface))), _width(width), _height(height) {}

KXPlatPrintJob::~KXPlatPrintJob() {
  (void)Finish();
  cairo_destroy(Context(_cr));
  cairo_surface_destroy(Surface(_surface));
}

int KXPlatPrintJob::_Status() {
  cairo_status_t status = cairo_status(Context(_cr));
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(Surface(_surface));
  if (status == CAIRO_STATUS_SUCCESS) return 0;
  return KXPlatError::Set(status, cairo_status_to_string(status));
}

KXPlatCanvas* KXPlatPrintJob::BeginPage() {
  if (_page && EndPage()) return nullptr;
  if (_finished && KXPlatError::Set(CAIRO_STATUS_SURFACE_FINISHED, "the print job has ended")) return nullptr;
  if (_Status()) return nullptr;
  ++_pages;
  _page = new KXPlatCanvas(_cr);
  return _page;
}

int KXPlatPrintJob::EndPage() {
  if (!_page) return _Status();
  delete _page;
  _page = nullptr;
  cairo_show_page(Context(_cr));
  return _Status();
}

int KXPlatPrintJob::Finish() {
  if (_finished) return _Status();
  int failed = _page ? EndPage() : 0;
  _finished = true;
  cairo_surface_finish(Surface(_surface));
  return _Status() | failed;
}

std::pair<double, double> KXPlatPrintJob::PaperSizeMm() const { return {_width * 25.4 / 72, _height * 25.4 / 72}; }
