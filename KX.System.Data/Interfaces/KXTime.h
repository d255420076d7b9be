#pragma once
// KXTime: a point in time with 100-nanosecond resolution counted from
// 1601-01-01 00:00 UTC, held as a low and a high 32-bit word. Zero is the
// null time. The 16-character hexadecimal storage text is what files hold.

#include "KXString.h"

class KXTime {
 public:
  KXUInteger low = 0;
  KXUInteger high = 0;

  static float const Minute, Hour, Day, Year;
  static KXTime const Null;
  /// Ticks between 1601-01-01 and 1970-01-01.
  static constexpr uint64_t kEpochOffset = 116444736000000000ull;

  constexpr KXTime() = default;
  constexpr KXTime(KXUInteger lowWord, KXUInteger highWord) : low(lowWord), high(highWord) {}

  /// The current time, whole seconds.
  static KXTime GetNow();
  /// The instant of seconds since 1970.
  static KXTime Convert(int64_t seconds);
  /// The instant of a UTC calendar time (month 1 to 12).
  static KXTime FromUTC(int year, int month, int day, int hour, int minute, int second);
  /// The instant of a local calendar time, daylight saving resolved.
  static KXTime FromLocal(int year, int month, int day, int hour, int minute, int second);

  /// UTC calendar fields; weekday 0 is Sunday.
  void GetUTC(int& year, int& month, int& day, int& weekday, int& hour, int& minute, int& second) const;
  void GetUTC(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  /// Local calendar fields.
  void Get(int& year, int& month, int& day, int& weekday, int& hour, int& minute, int& second) const;
  void Get(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

  uint64_t GetTicks() const { return (static_cast<uint64_t>(high) << 32) | low; }
  bool operator!() const { return low == 0 && high == 0; }
  bool operator==(KXTime const& o) const { return low == o.low && high == o.high; }
  bool operator!=(KXTime const& o) const { return !(*this == o); }
  int Compare(KXTime const& o) const { return GetTicks() < o.GetTicks() ? -1 : GetTicks() > o.GetTicks() ? 1 : 0; }
  bool operator<(KXTime const& o) const { return Compare(o) < 0; }
  bool operator>=(KXTime const& o) const { return Compare(o) >= 0; }

  /// The difference in seconds.
  float operator-(KXTime const& o) const;
  /// The time moved by that many seconds.
  KXTime operator+(float seconds) const;

  /// Eight hexadecimal digits of the low word, then eight of the high word.
  KXString ToString() const;
  /// The inverse of ToString; fails with "FromString" or "ParseHex.BadFormat"
  /// and leaves the null time.
  [[nodiscard]] int FromString(KXString const& text);

  /// The pattern with %A %B %e %H %M %S %I %m %Y replaced (local time).
  KXString Format(KXString const& pattern) const;
  /// As "Sun Jan 5 09:03:07 2025" (local time).
  KXString FormatAsc() const;
  /// As "05|01|2025 09:03" (local time).
  KXString FormatShort() const;
};
