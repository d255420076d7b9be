#include "KXPlatError.h"

#include <utility>

KXPlatError& KXPlatError::Last() {
  thread_local KXPlatError error;
  return error;
}

int KXPlatError::Set(int code, std::string text) {
  KXPlatError& e = Last();
  e.code = code;
  e.text = std::move(text);
  return 1;
}
