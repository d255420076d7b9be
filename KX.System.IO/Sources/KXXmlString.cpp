#include "KXXmlString.h"

#include <cstring>

bool KXXmlString::operator==(KXXmlString const& other) const {
  if (length != other.length) return false;
  if (length == 0 || text == other.text) return true;
  return std::memcmp(text, other.text, sizeof(char16_t) * static_cast<size_t>(length)) == 0;
}

char16_t const* KXXmlString::Find(char16_t c) const {
  if (!text) return nullptr;
  for (char16_t const* p = text; *p; ++p)
    if (*p == c) return p;
  return nullptr;
}

double KXXmlString::ToDouble() const { return ToString().ToDouble(); }
