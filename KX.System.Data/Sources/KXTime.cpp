#include "KXTime.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXTime";

KXTime FromSeconds(int64_t seconds) {
  uint64_t ticks = static_cast<uint64_t>(seconds * 10000000 + static_cast<int64_t>(KXTime::kEpochOffset));
  return KXTime(static_cast<KXUInteger>(ticks), static_cast<KXUInteger>(ticks >> 32));
}

time_t ToSeconds(KXTime const& t) {
  int64_t ticks = static_cast<int64_t>(t.GetTicks()) - static_cast<int64_t>(KXTime::kEpochOffset);
  // Whole seconds, rounded down also before 1970.
  int64_t s = ticks / 10000000;
  if (ticks % 10000000 < 0) --s;
  return static_cast<time_t>(s);
}

void Fields(tm const& c, int& year, int& month, int& day, int& weekday, int& hour, int& minute, int& second) {
  year = c.tm_year + 1900;
  month = c.tm_mon + 1;
  day = c.tm_mday;
  weekday = c.tm_wday;
  hour = c.tm_hour;
  minute = c.tm_min;
  second = c.tm_sec;
}

tm Calendar(int year, int month, int day, int hour, int minute, int second) {
  tm c{};
  c.tm_year = year - 1900;
  c.tm_mon = month - 1;
  c.tm_mday = day;
  c.tm_hour = hour;
  c.tm_min = minute;
  c.tm_sec = second;
  c.tm_isdst = -1;
  return c;
}

KXString Ascii(char const* text) { return KXString::ConvertCP(text, KXCP_UTF8); }

}  // namespace

float const KXTime::Minute = 60.0f;
float const KXTime::Hour = 3600.0f;
float const KXTime::Day = 86400.0f;
float const KXTime::Year = 31536000.0f;
constinit KXTime const KXTime::Null;

KXTime KXTime::GetNow() { return FromSeconds(static_cast<int64_t>(time(nullptr))); }

KXTime KXTime::Convert(int64_t seconds) { return FromSeconds(seconds); }

KXTime KXTime::FromUTC(int year, int month, int day, int hour, int minute, int second) {
  tm c = Calendar(year, month, day, hour, minute, second);
  return FromSeconds(static_cast<int64_t>(timegm(&c)));
}

KXTime KXTime::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  tm c = Calendar(year, month, day, hour, minute, second);
  return FromSeconds(static_cast<int64_t>(mktime(&c)));
}

void KXTime::GetUTC(int& year, int& month, int& day, int& weekday, int& hour, int& minute, int& second) const {
  time_t s = ToSeconds(*this);
  tm c{};
  gmtime_r(&s, &c);
  Fields(c, year, month, day, weekday, hour, minute, second);
}

void KXTime::GetUTC(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  int weekday;
  GetUTC(year, month, day, weekday, hour, minute, second);
}

void KXTime::Get(int& year, int& month, int& day, int& weekday, int& hour, int& minute, int& second) const {
  time_t s = ToSeconds(*this);
  tm c{};
  localtime_r(&s, &c);
  Fields(c, year, month, day, weekday, hour, minute, second);
}

void KXTime::Get(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  int weekday;
  Get(year, month, day, weekday, hour, minute, second);
}

float KXTime::operator-(KXTime const& o) const {
  double lowDiff = static_cast<double>(low) - static_cast<double>(o.low);
  double highDiff = static_cast<double>(high) - static_cast<double>(o.high);
  return static_cast<float>(lowDiff * 1e-7 + highDiff * 429.4967296);
}

KXTime KXTime::operator+(float seconds) const {
  // In whole ticks: going through seconds as a double (about 1.3e10 of them
  // since 1601) and truncating would land a tick early, and a whole-second
  // time moved by an hour would then read one second less.
  double delta = std::round(static_cast<double>(seconds) * 10000000.0);
  double ticks = static_cast<double>(GetTicks());
  // Before 1601 there is no time to give but the first one, after the last
  // tick only the last one.
  if (!(delta > -ticks)) return KXTime(0, 0);
  if (delta >= 18446744073709551615.0 - ticks) return KXTime(0xFFFFFFFFu, 0xFFFFFFFFu);
  uint64_t result = delta >= 0 ? GetTicks() + static_cast<uint64_t>(delta) : GetTicks() - static_cast<uint64_t>(-delta);
  return KXTime(static_cast<KXUInteger>(result), static_cast<KXUInteger>(result >> 32));
}

KXString KXTime::ToString() const { return KXString::FormatHex(low) + KXString::FormatHex(high); }

int KXTime::FromString(KXString const& text) {
  *this = Null;
  if (text.Length() != 16) {
    KXError::SetNonSystemError(kSource, __LINE__, "FromString") << text;
    return 1;
  }
  KXUInteger l, h;
  if (text.SubKXString(0, 8).ParseHex(l) || text.SubKXString(8, 8).ParseHex(h)) return 1;
  low = l;
  high = h;
  return 0;
}

KXString KXTime::Format(KXString const& pattern) const {
  int year, month, day, weekday, hour, minute, second;
  Get(year, month, day, weekday, hour, minute, second);
  char two[8];
  KXString s(pattern);
  KXString dico(u"KXTime");
  s.Replace(KXString(u"%A"), KXString::GetNLS(dico, KXString(u"Day") + KXString::Format(weekday)));
  s.Replace(KXString(u"%B"), KXString::GetNLS(dico, KXString(u"Month") + KXString::Format(month)));
  s.Replace(KXString(u"%e"), KXString::Format(day));
  s.Replace(KXString(u"%H"), KXString::Format(hour));
  std::snprintf(two, sizeof two, "%.2d", minute);
  s.Replace(KXString(u"%M"), Ascii(two));
  std::snprintf(two, sizeof two, "%.2d", second);
  s.Replace(KXString(u"%S"), Ascii(two));
  s.Replace(KXString(u"%I"), KXString::Format((hour + 11) % 12 + 1));
  s.Replace(KXString(u"%m"), KXString::Format(month));
  s.Replace(KXString(u"%Y"), KXString::Format(year));
  return s;
}

KXString KXTime::FormatAsc() const {
  static char const* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static char const* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year, month, day, weekday, hour, minute, second;
  Get(year, month, day, weekday, hour, minute, second);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %d %.2d:%.2d:%.2d %d", days[weekday], months[month - 1], day, hour, minute,
                second, year);
  return Ascii(text);
}

KXString KXTime::FormatShort() const {
  int year, month, day, hour, minute, second;
  Get(year, month, day, hour, minute, second);
  char text[64];
  std::snprintf(text, sizeof text, "%.2d|%.2d|%.4d %.2d:%.2d", day, month, year, hour, minute);
  return Ascii(text);
}
