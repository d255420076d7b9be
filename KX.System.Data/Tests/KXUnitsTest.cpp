// KXUnits: the unit tables, conversions and default units.

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXUnits.h"

namespace {

std::string Join(KXTList<KXString> const& list) {
  std::string out;
  for (KXString const& s : list) {
    KXString::UTF8 bytes(s);
    if (!out.empty()) out += ' ';
    out += bytes.Get();
  }
  return out;
}

TEST(KXUnitsTest, MagnitudesFromTheTables) {
  struct Case {
    int dimension;
    char16_t const* unit;
    double factor;
  } const cases[] = {
      {KXUnits::Length, u"kilometer", 1000000},
      {KXUnits::Length, u"meter", 1000},
      {KXUnits::Length, u"centimeter", 10},
      {KXUnits::Length, u"millimeter", 1},
      {KXUnits::Length, u"inch", 25.4},
      {KXUnits::Length, u"foot", 304.8},
      {KXUnits::Length, u"yard", 914.4},
      {KXUnits::Length, u"mile", 1609344},
      {KXUnits::Surface, u"squareKilometer", 1e12},
      {KXUnits::Surface, u"squareMeter", 1000000},
      {KXUnits::Surface, u"squareCentimeter", 100},
      {KXUnits::Surface, u"squareMillimeter", 1},
      {KXUnits::Angle, u"degree", 0.017453292519943295},
      {KXUnits::Angle, u"radian", 1},
      {KXUnits::Time, u"year", 31536000},
      {KXUnits::Time, u"day", 86400},
      {KXUnits::Time, u"hour", 3600},
      {KXUnits::Time, u"minute", 60},
      {KXUnits::Time, u"second", 1},
      {KXUnits::Time, u"millisecond", 0.001},
      {KXUnits::Price, u"euro", 1},
      {KXUnits::Price, u"dollar", 1},
      {KXUnits::Length, u"acre", 0},
      {KXUnits::Length, u"squareMeter", 0},  // a unit of another dimension
      {KXUnits::Length, u"Meter", 0},        // names are exact
      {KXUnits::None, u"anything", 1},
      {KXUnits::None, u"", 1},
      {9, u"meter", 0},
      {-1, u"meter", 0},
  };
  for (Case const& c : cases) EXPECT_EQ(KXUnits::GetMagnitude(c.dimension, c.unit), c.factor);
  EXPECT_EQ(KXUnits::GetMagnitude(KXUnits::Angle, u"degree") * 180.0, 3.141592653589793);
}

TEST(KXUnitsTest, ConversionsThroughTheInternalUnit) {
  // Entered 2.5 m is stored as 2500 mm and shown as 250 cm, 98.425... inches.
  double stored = 2.5 * KXUnits::GetMagnitude(KXUnits::Length, KXUnits::meter);
  EXPECT_EQ(stored, 2500.0);
  EXPECT_EQ(stored / KXUnits::GetMagnitude(KXUnits::Length, KXUnits::centimeter), 250.0);
  EXPECT_NEAR(stored / KXUnits::GetMagnitude(KXUnits::Length, KXUnits::inch), 98.42519685, 1e-8);
  EXPECT_DOUBLE_EQ(3 * KXUnits::GetMagnitude(KXUnits::Length, KXUnits::foot) /
                       KXUnits::GetMagnitude(KXUnits::Length, KXUnits::yard),
                   1.0);
  EXPECT_EQ(1.5 * KXUnits::GetMagnitude(KXUnits::Time, KXUnits::day) /
                KXUnits::GetMagnitude(KXUnits::Time, KXUnits::hour),
            36.0);
  EXPECT_EQ(12 * KXUnits::GetMagnitude(KXUnits::Surface, KXUnits::squareMeter) /
                KXUnits::GetMagnitude(KXUnits::Surface, KXUnits::squareCentimeter),
            120000.0);
}

TEST(KXUnitsTest, UnitListsInTableOrder) {
  struct Case {
    int dimension;
    char const* units;
    char16_t const* defaultUnit;
  } const cases[] = {
      {KXUnits::Length, "kilometer meter centimeter millimeter inch foot yard mile", u"meter"},
      {KXUnits::Angle, "degree radian", u"degree"},
      {KXUnits::Time, "year day hour minute second millisecond", u"second"},
      {KXUnits::Price, "euro dollar", u"euro"},
      {KXUnits::Surface, "squareKilometer squareMeter squareCentimeter squareMillimeter", u"squareMeter"},
  };
  for (Case const& c : cases) {
    KXTList<KXString> units;
    units.Add(KXString(u"kept"));  // the list is appended to
    ASSERT_EQ(KXUnits::GetUnits(c.dimension, units), 0);
    EXPECT_EQ(Join(units), std::string("kept ") + c.units);
    EXPECT_EQ(KXUnits::GetDefaultUnit(c.dimension), c.defaultUnit);
  }
  EXPECT_EQ(KXUnits::GetDefaultUnit(KXUnits::None), KXString::Null);
  EXPECT_EQ(KXUnits::GetDefaultUnit(6), KXString::Null);
}

TEST(KXUnitsTest, NoUnitsForDimensionZeroOrAnUnknownOne) {
  for (int dimension : {0, 6, -3}) {
    KXTList<KXString> units;
    EXPECT_EQ(KXUnits::GetUnits(dimension, units), 1);
    EXPECT_EQ(units.count, 0);
    KXError const& e = KXError::GetLastError();
    EXPECT_STREQ(e.GetFirstKey(), "GetUnits.NoUnitDefined");
    EXPECT_STREQ(e[0].source, "KX.System.Data/Sources/KXUnits");
    ASSERT_EQ(e[0].arguments.GetCount(), 1);
    EXPECT_EQ(e[0].arguments[0], KXString::Format(dimension));
  }
}

TEST(KXUnitsTest, UnitNamesAreTheirTexts) {
  EXPECT_EQ(KXUnits::squareKilometer, u"squareKilometer");
  EXPECT_EQ(KXUnits::millisecond, u"millisecond");
  EXPECT_EQ(KXUnits::dollar, u"dollar");
  EXPECT_EQ(KXUnits::mile, u"mile");
  EXPECT_EQ(KXUnits::Init(), 0);
  EXPECT_EQ(KXUnits::Init(), 0);
  EXPECT_EQ(KXUnits::_lengths.GetCount(), 8);  // a second Init adds nothing
}

}  // namespace
