#include "KXPlatScreen.h"

#include <pthread.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "KXPlatError.h"

namespace {

KXPlatScreen::WorkAreaPresenter gPresenter = nullptr;
pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

// A positive decimal number filling [from, to).
bool ParseSize(char const* from, char const* to, int& value) {
  auto r = std::from_chars(from, to, value);
  return r.ec == std::errc() && r.ptr == to && value > 0;
}

// The fixed area of a machine without a desktop: KX_SCREEN=WxH, else 1920 x 1040.
int DefaultWorkArea(int& x, int& y, int& width, int& height) {
  x = 0;
  y = 0;
  width = 1920;
  height = 1040;
  char const* text = getenv("KX_SCREEN");
  if (!text || !*text) return 0;
  char const* end = text + std::strlen(text);
  char const* sep = std::strchr(text, 'x');
  int w, h;
  if (!sep || !ParseSize(text, sep, w) || !ParseSize(sep + 1, end, h))
    return KXPlatError::Set(EINVAL, std::string("KX_SCREEN is not WxH: ") + text);
  width = w;
  height = h;
  return 0;
}

}  // namespace

int KXPlatScreen::WorkArea(int& x, int& y, int& width, int& height) {
  pthread_mutex_lock(&gLock);
  WorkAreaPresenter presenter = gPresenter;
  pthread_mutex_unlock(&gLock);
  return presenter ? presenter(x, y, width, height) : DefaultWorkArea(x, y, width, height);
}

void KXPlatScreen::SetWorkAreaPresenter(WorkAreaPresenter presenter) {
  pthread_mutex_lock(&gLock);
  gPresenter = presenter;
  pthread_mutex_unlock(&gLock);
}
