// KXTime: the epoch, the storage text, calendar fields in UTC (against
// `date -u`) and in a zone with daylight saving time, arithmetic, formats.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "KXError.h"
#include "KXLocaleServices.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXTime.h"

namespace {

using KXTest::Utf8;

std::string Fields(int y, int mo, int d, int w, int h, int mi, int s) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d %02d %02d %d %02d %02d %02d", y, mo, d, w, h, mi, s);
  return text;
}

// Sets the local zone for the life of the object.
class Zone {
 public:
  explicit Zone(char const* tz) {
    _tz.emplace("TZ", tz);
    tzset();
  }
  ~Zone() {
    _tz.reset();
    tzset();
  }

 private:
  std::optional<KXTest::ScopedEnv> _tz;
};

TEST(KXTimeTest, TheEpochAndItsStorageText) {
  KXTime epoch = KXTime::Convert(0);
  EXPECT_EQ(epoch.GetTicks(), 116444736000000000ull);
  int y, mo, d, w, h, mi, s;
  epoch.GetUTC(y, mo, d, w, h, mi, s);
  EXPECT_EQ(Fields(y, mo, d, w, h, mi, s), Fields(1970, 1, 1, 4, 0, 0, 0));
  EXPECT_EQ(epoch.ToString(), u"d53e8000019db1de");
  KXTime back;
  ASSERT_EQ(back.FromString(u"d53e8000019db1de"), 0);
  EXPECT_EQ(back, epoch);
  ASSERT_EQ(back.FromString(u"D53E8000019DB1DE"), 0);
  EXPECT_EQ(back, epoch);
  EXPECT_EQ(KXTime().ToString(), u"0000000000000000");
}

TEST(KXTimeTest, FromStringFailuresLeaveTheNullTime) {
  struct Case {
    char16_t const* text;
    char const* key;
  } const cases[] = {
      {u"d53e8000019db1d", "FromString"},
      {u"d53e8000019db1de0", "FromString"},
      {u"", "FromString"},
      {u"d53e8000019db1dg", "ParseHex.BadFormat"},
      {u"-53e8000019db1de", "ParseHex.BadFormat"},
  };
  for (Case const& c : cases) {
    KXTime t = KXTime::Convert(1);
    EXPECT_EQ(t.FromString(c.text), 1);
    EXPECT_TRUE(!t);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key);
  }
  KXTime t;
  ASSERT_EQ(t.FromString(u"123456789"), 1);
  KXError const& e = KXError::GetLastError();
  EXPECT_STREQ(e[0].source, "KX.System.Data/Sources/KXTime");
  ASSERT_EQ(e[0].arguments.GetCount(), 1);
  EXPECT_EQ(e[0].arguments[0], u"123456789");
}

TEST(KXTimeTest, UtcFieldsAgreeWithDate) {
  long long const seconds[] = {0, 951782400, 951868799, 1700000000, -86400, -1, 2147483647, 2147483648LL,
                               4102444800LL, 253402300799LL};
  for (long long s : seconds) {
    KXTest::RunResult r = KXTest::Run({"date", "-u", "-d", "@" + std::to_string(s), "+%Y %m %d %w %H %M %S"});
    ASSERT_EQ(r.status, 0) << r.err;
    KXTime t = KXTime::Convert(s);
    int y, mo, d, w, h, mi, sec;
    t.GetUTC(y, mo, d, w, h, mi, sec);
    EXPECT_EQ(Fields(y, mo, d, w, h, mi, sec) + "\n", r.out) << s;
    EXPECT_EQ(KXTime::FromUTC(y, mo, d, h, mi, sec), t) << s;
    int y2, mo2, d2, h2, mi2, sec2;
    t.GetUTC(y2, mo2, d2, h2, mi2, sec2);
    EXPECT_EQ(Fields(y2, mo2, d2, w, h2, mi2, sec2), Fields(y, mo, d, w, h, mi, sec));
  }
}

TEST(KXTimeTest, LocalFieldsFollowDaylightSavingTime) {
  Zone paris("Europe/Paris");
  // Around both changes of 2024, and one summer and one winter instant.
  long long const seconds[] = {1711846799, 1711846800, 1729990799, 1729990800, 1719835200, 1704067200};
  for (long long s : seconds) {
    KXTest::RunResult r = KXTest::Run({"date", "-d", "@" + std::to_string(s), "+%Y %m %d %w %H %M %S"});
    ASSERT_EQ(r.status, 0) << r.err;
    KXTime t = KXTime::Convert(s);
    int y, mo, d, w, h, mi, sec;
    t.Get(y, mo, d, w, h, mi, sec);
    EXPECT_EQ(Fields(y, mo, d, w, h, mi, sec) + "\n", r.out) << s;
  }
  EXPECT_EQ(KXTime::FromLocal(2024, 7, 1, 12, 0, 0), KXTime::FromUTC(2024, 7, 1, 10, 0, 0));
  EXPECT_EQ(KXTime::FromLocal(2024, 1, 15, 12, 0, 0), KXTime::FromUTC(2024, 1, 15, 11, 0, 0));
}

TEST(KXTimeTest, OrderAndArithmetic) {
  KXTime t = KXTime::FromUTC(2024, 2, 29, 23, 59, 30);
  KXTime later = t + KXTime::Hour;
  EXPECT_EQ(later - t, 3600.0f);
  EXPECT_EQ(t - later, -3600.0f);
  EXPECT_EQ(later, KXTime::FromUTC(2024, 3, 1, 0, 59, 30));
  EXPECT_EQ(t + KXTime::Day - t, 86400.0f);
  EXPECT_EQ((t + -30.0f), KXTime::FromUTC(2024, 2, 29, 23, 59, 0));
  EXPECT_LT(t, later);
  EXPECT_GE(later, t);
  EXPECT_GE(t, t);
  EXPECT_EQ(t.Compare(later), -1);
  EXPECT_EQ(later.Compare(t), 1);
  EXPECT_EQ(t.Compare(t), 0);
  EXPECT_NE(t, later);
  // A low word that differs only high up still orders by the whole count.
  EXPECT_LT(KXTime(0xFFFFFFFFu, 1), KXTime(0, 2));

  EXPECT_TRUE(!KXTime::Null);
  EXPECT_FALSE(!t);
  EXPECT_FALSE(!KXTime(1, 0));
  EXPECT_LT(KXTime::Null, KXTime(1, 0));
  EXPECT_LT(KXTime::Null, t);
  // Moving before the first time or past the last gives the end, never a wrap.
  EXPECT_TRUE(!(KXTime(5, 0) + -10.0f));
  KXTime last(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(last + KXTime::Year, last);
  // Seconds move the time by exact ticks: an hour later is still a whole
  // second, and half a second is five million ticks.
  int y, mo, d, h, mi, s;
  later.GetUTC(y, mo, d, h, mi, s);
  EXPECT_EQ(s, 30);
  EXPECT_EQ((t + 0.5f).GetTicks() - t.GetTicks(), 5000000u);
  EXPECT_EQ(t.GetTicks() - (t + -0.25f).GetTicks(), 2500000u);
}

TEST(KXTimeTest, NowIsWholeSeconds) {
  time_t before = time(nullptr);
  KXTime now = KXTime::GetNow();
  time_t after = time(nullptr);
  EXPECT_EQ((now.GetTicks() - KXTime::kEpochOffset) % 10000000u, 0u);
  EXPECT_GE(now, KXTime::Convert(before));
  EXPECT_LT(now, KXTime::Convert(after) + 1.0f);
}

TEST(KXTimeTest, Formats) {
  Zone paris("Europe/Paris");
  KXTime t = KXTime::FromLocal(2025, 1, 5, 9, 3, 7);
  EXPECT_EQ(t, KXTime::FromUTC(2025, 1, 5, 8, 3, 7));
  EXPECT_EQ(t.Format(u"%e/%m/%Y %H:%M"), u"5/1/2025 9:03");
  EXPECT_EQ(t.Format(u"%S s, %I o'clock, 100%"), u"07 s, 9 o'clock, 100%");
  EXPECT_EQ(KXTime::FromLocal(2025, 1, 5, 0, 0, 0).Format(u"%I"), u"12");
  EXPECT_EQ(KXTime::FromLocal(2025, 1, 5, 13, 0, 0).Format(u"%I %H"), u"1 13");
  EXPECT_EQ(t.FormatAsc(), u"Sun Jan 5 09:03:07 2025");
  EXPECT_EQ(t.FormatShort(), u"05|01|2025 09:03");

  // Names come from the "KXTime" dictionary, else the key stands. The
  // shipped texts are put back afterwards.
  KXTDictionary<KXString, KXString>& names = KXLocaleServices::GetDico(u"KXTime");
  KXTDictionary<KXString, KXString> const shipped = names;
  names.Remove(u"Day0");
  names.Remove(u"Month1");
  EXPECT_EQ(t.Format(u"%A %B"), u"Day0 Month1");
  names.Set(u"Day0", u"dimanche");
  names.Set(u"Month1", u"janvier");
  EXPECT_EQ(Utf8(t.Format(u"%A %e %B %Y")), "dimanche 5 janvier 2025");
  names = shipped;
}

}  // namespace
