#pragma once
// Text conversions for test checks and messages: a string's whole UTF-8 form,
// a string read from UTF-8 bytes, and the printer GoogleTest uses to show a
// KXString in a failed comparison.

#include <ostream>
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

/// Found by argument-dependent lookup: failed EXPECT_EQ on strings print
/// their text, "(null)" for the null string.
inline void PrintTo(KXString const& s, std::ostream* os) {
  if (!s)
    *os << "(null)";
  else
    *os << '"' << KXTest::Utf8(s) << '"';
}
