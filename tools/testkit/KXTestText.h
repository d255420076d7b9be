#pragma once
// Text conversions for test checks and messages: a string's whole UTF-8 form
// and a string read from UTF-8 bytes.

#include <string>

#include "KXString.h"

namespace KXTest {

/// Every unit of the string as UTF-8 bytes (a U+0000 unit included).
inline std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

/// The string that all of the UTF-8 bytes stand for.
inline KXString FromUtf8(std::string const& bytes) {
  return KXString::FromBytes(bytes.data(), static_cast<KXInteger>(bytes.size()), KXCP_UTF8);
}

}  // namespace KXTest
