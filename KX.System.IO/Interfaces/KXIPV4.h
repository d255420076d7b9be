#pragma once
// KXIPV4: an IPv4 address as four bytes in the order of its dotted text
// a.b.c.d (also network byte order), with its text form and the machine's
// host name.

#include <cstdint>

#include "KXString.h"

class KXIPV4 {
 public:
  unsigned char a = 0, b = 0, c = 0, d = 0;

  constexpr KXIPV4() = default;
  constexpr KXIPV4(unsigned char a0, unsigned char b0, unsigned char c0, unsigned char d0)
      : a(a0), b(b0), c(c0), d(d0) {}

  /// The four bytes as decimal numbers joined by dots.
  KXString ToString() const;
  /// Reads a dotted text of exactly four parts, each kept modulo 256 (no
  /// range or digit check): 0, or 1 with "FromString.BadFormat" and the text
  /// (the address unchanged).
  [[nodiscard]] int FromString(KXString const& text);

  /// The address as the socket calls take it (network byte order).
  uint32_t ToNetwork() const;
  static KXIPV4 FromNetwork(uint32_t address);

  bool operator==(KXIPV4 const& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
  bool operator!=(KXIPV4 const& o) const { return !(*this == o); }

  /// The system's host name, or "unknown" when it cannot be read.
  static KXString GetHostName();

  /// 0.0.0.0: every interface.
  static KXIPV4 const Null;
  /// 127.0.0.1.
  static KXIPV4 const localhost;
};
