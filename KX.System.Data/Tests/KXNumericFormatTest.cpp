// Numeric formats: the text of values with decimals, truncation, separators
// and unit abbreviations; parsing typed text back, its limits and errors; the
// stored text form; and the float validity check.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KXError.h"
#include "KXLocaleServices.h"
#include "KXNumericFormat.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

// Starts each test with an empty "KXUnits" dictionary, which the test fills,
// whatever the shipped dictionary of the current language holds; afterwards
// the cached dictionaries are dropped, so the next user reads the files again.
class KXNumericFormatDictionary : public testing::Test {
 protected:
  void SetUp() override { Dico() = KXTDictionary<KXString, KXString>(); }
  void TearDown() override { KXLocaleServices::RemoveAllDicos(); }
  void Set(char16_t const* key, char16_t const* value) { Dico().Set(KXString(key), KXString(value)); }
  static KXTDictionary<KXString, KXString>& Dico() { return KXLocaleServices::GetDico(u"KXUnits"); }
};

TEST(KXNumericFormatTest, FormatWithoutUnits) {
  struct Case {
    int precision;
    double value;
    char const* text;
  } const cases[] = {
      {2, 1234.5, "1234.50"},
      {2, 0.05, "0.05"},
      {2, 0.001, "0.00"},
      {2, -0.001, "-0.00"},
      {2, 99.999, "100.00"},
      {3, 0.0005, "0.001"},
      {1, 123.456, "123.5"},
      {-1, 2, "2"},
      {-1, 2.5, "2.5"},
      {-1, 0.1 + 0.2, "0.3"},
      {-1, 1e-7, "0.0000001"},
      {-1, 1e-13, "0"},
      {-1, 100, "100"},
      {0, 2.7, "2"},
      {0, -2.7, "-2"},
      {0, -0.4, "-0"},
      {0, 0, "0"},
      {0, 3e9, "3000000000"},  // beyond 32 bits
      {0, -1e20, "-100000000000000000000"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(Utf8(KXNumericFormat(c.precision).Format(c.value, 0)), c.text) << c.precision << " " << c.value;
  EXPECT_EQ(Utf8(KXNumericFormat(2).Format(std::numeric_limits<double>::infinity(), 0)), "inf");
}

TEST_F(KXNumericFormatDictionary, LocalizedSeparators) {
  // Without a dictionary: "." and ",".
  EXPECT_EQ(Utf8(KXNumericFormat(2).Format(1234.5, 1)), "1,234.50");
  Set(u"DecimalSeparator", u",");
  Set(u"ThousandSeparator", u" ");
  EXPECT_EQ(KXNumericFormat::GetSeparator(1), u',');
  EXPECT_EQ(KXNumericFormat::GetThousandSeparator(1), u' ');
  EXPECT_EQ(KXNumericFormat::GetSeparator(0), u'.');
  EXPECT_EQ(KXNumericFormat::GetThousandSeparator(0), 0);
  struct Case {
    int precision;
    double value;
    char const* text;
  } const cases[] = {
      {2, 1234.5, "1 234,50"}, {0, 1234567, "1 234 567"}, {0, -123456, "-123 456"}, {-1, 1000.25, "1 000,25"},
      {-1, 1000, "1 000"},     {2, 12.5, "12,50"},        {2, 0.5, "0,50"},
  };
  for (Case const& c : cases) EXPECT_EQ(Utf8(KXNumericFormat(c.precision).Format(c.value, 1)), c.text);
  EXPECT_EQ(Utf8(KXNumericFormat(2).Format(1234.5, 0)), "1234.50");  // not localized

  double v = 0;
  ASSERT_EQ(KXNumericFormat(2).Parse(u"1 234,5", v, 1), 0);
  EXPECT_EQ(v, 1234.5);
  Set(u"ThousandSeparator", u".");
  ASSERT_EQ(KXNumericFormat(2).Parse(u"1.234.567,25", v, 1), 0);
  EXPECT_EQ(v, 1234567.25);
}

TEST_F(KXNumericFormatDictionary, UnitsAndAbbreviations) {
  // Until a dictionary names it, an abbreviation is its key.
  EXPECT_EQ(KXNumericFormat::GetAbreviation(u"inch"), u"inch/Abreviation");
  EXPECT_TRUE(!KXNumericFormat::GetAbreviation(KXString()));
  Set(u"inch/Abreviation", u" in");
  Set(u"meter/Abreviation", u"m");
  Set(u"millimeter/Abreviation", u" mm");
  Set(u"degree/Abreviation", u"°");

  KXNumericFormat const inches(KXUnits::Length, 2, u"inch");
  EXPECT_EQ(Utf8(inches.Format(25.4, 0)), "1.00 in");
  KXNumericFormat const metres(KXUnits::Length, -1, KXString());  // the default unit
  EXPECT_EQ(Utf8(metres.Format(1500, 0)), "1.5m");
  EXPECT_EQ(Utf8(KXNumericFormat(KXUnits::Angle, 1, KXString()).Format(std::acos(-1.0) / 2, 0)), "90.0°");

  EXPECT_EQ(metres.GetUnit(u"in"), u"inch");  // the abbreviation trimmed
  EXPECT_EQ(metres.GetUnit(u"mm"), u"millimeter");
  EXPECT_TRUE(!metres.GetUnit(u"parsec"));
  EXPECT_TRUE(!KXNumericFormat(2).GetUnit(u"m"));  // no units without a dimension

  double v = 0;
  ASSERT_EQ(metres.Parse(u"12 in", v, 0), 0);
  EXPECT_DOUBLE_EQ(v, 12 * 25.4);
  ASSERT_EQ(metres.Parse(u"-3.5mm and more", v, 0), 0);  // after the abbreviation: ignored
  EXPECT_EQ(v, -3.5);
  ASSERT_EQ(metres.Parse(u"1.5", v, 0), 0);  // no abbreviation: the format's unit
  EXPECT_EQ(v, 1500);
  ASSERT_EQ(inches.Parse(u"2", v, 0), 0);
  EXPECT_DOUBLE_EQ(v, 50.8);
  ASSERT_EQ(metres.Parse(u"3 ft", v, 0), 1);  // "foot" has no text in this dictionary
  ASSERT_STREQ(KXError::GetLastError().GetFirstKey(), "Parse.UnknownUnitAbreviation");
  ASSERT_GE(KXError::GetLastError()[0].arguments.GetCount(), 1);
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], u"ft");
  EXPECT_EQ(v, 0);
}

// The shipped dictionary of the current language: every unit of every
// dimension has an abbreviation of its own, and a value written in any unit
// (localized or not) reads back through its abbreviation.
TEST(KXNumericFormatTest, ShippedAbbreviationsReadBack) {
  KXLocaleServices::RemoveAllDicos();
  EXPECT_EQ(KXNumericFormat::GetAbreviation(u"millimeter"), u" mm");
  for (int d = KXUnits::Length; d <= KXUnits::Surface; ++d) {
    KXTList<KXString> units;
    ASSERT_EQ(KXUnits::GetUnits(d, units), 0) << d;
    for (KXString const& u : units) {
      KXString a = KXNumericFormat::GetAbreviation(u);
      EXPECT_NE(a, u + u"/Abreviation") << Utf8(u);
      a.Trim();
      ASSERT_TRUE(!a.IsEmpty()) << Utf8(u);
      KXNumericFormat const f(static_cast<KXUnits::Dimension>(d), -1, u);
      EXPECT_EQ(f.GetUnit(a), u) << Utf8(u);
      for (int localized = 0; localized <= 1; ++localized) {
        double const stored = 1234.5 * KXUnits::GetMagnitude(d, u);
        KXString const text = f.Format(stored, localized);
        double back = 0;
        ASSERT_EQ(f.Parse(text, back, localized), 0) << Utf8(text);
        EXPECT_NEAR(back, stored, 1e-9 * std::fabs(stored)) << Utf8(text);
        // Read in the dimension's default unit, the abbreviation still decides.
        ASSERT_EQ(KXNumericFormat(static_cast<KXUnits::Dimension>(d), 2, KXString()).Parse(text, back, localized), 0);
        EXPECT_NEAR(back, stored, 1e-9 * std::fabs(stored)) << Utf8(text);
      }
    }
  }
}

TEST(KXNumericFormatTest, ParseNumbers) {
  struct Case {
    char16_t const* text;
    double value;
  } const cases[] = {
      {u"0.05", 0.05},
      {u"-1.5", -1.5},
      {u"1 2 3", 123},
      {u"+7", 7},
      {u"  \t-0.5", -0.5},
      {u"0.000001", 1e-6},
      {u"3000000000", 3e9},                        // a whole part beyond 32 bits
      {u"9223372036854775807", 9223372036854775807.0},
      {u"0.1234567890123456789", 0.12345678901234568},  // digits past 18 are skipped
      {u"1.0000000000000000000001", 1},
      {u"12.", 12},
  };
  for (Case const& c : cases) {
    double v = -1;
    ASSERT_EQ(KXNumericFormat(2).Parse(c.text, v, 0), 0) << Utf8(c.text);
    EXPECT_DOUBLE_EQ(v, c.value) << Utf8(c.text);
  }

  struct Failure {
    char16_t const* text;
    char const* key;
  } const failures[] = {
      {u"", "Parse.SyntaxError"},
      {u"  -", "Parse.SyntaxError"},
      {u"   ", "Parse.SyntaxError"},
      {u"9223372036854775808", "Parse.Overflow"},
      {u"99999999999999999999999", "Parse.Overflow"},
      {u"12 xyz", "Parse.UnknownUnitAbreviation"},  // dimension none has no units
  };
  for (Failure const& f : failures) {
    double v = -1;
    ASSERT_EQ(KXNumericFormat(2).Parse(f.text, v, 0), 1) << Utf8(f.text);
    ASSERT_STREQ(KXError::GetLastError().GetFirstKey(), f.key) << Utf8(f.text);
    EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.Data/Sources/KXNumericFormat");
    EXPECT_EQ(v, 0);
  }
}

TEST(KXNumericFormatTest, TextForm) {
  KXNumericFormat f;
  ASSERT_EQ(KXNumericFormat::Create(u"Length,3,inch", f), 0);
  EXPECT_EQ(f.dimension, KXUnits::Length);
  EXPECT_EQ(f.precision, 3);
  EXPECT_EQ(f.unit, u"inch");
  EXPECT_EQ(f.ToString(), u"Length,3,inch");
  EXPECT_EQ(f, KXNumericFormat(KXUnits::Length, 3, u"inch"));
  EXPECT_NE(f, KXNumericFormat(KXUnits::Length, 2, u"inch"));
  EXPECT_NE(f, KXNumericFormat(KXUnits::Length, 3, u"foot"));
  EXPECT_NE(f, KXNumericFormat(KXUnits::Surface, 3, u"inch"));

  ASSERT_EQ(KXNumericFormat::Create(KXString(), f), 0);
  EXPECT_EQ(f, KXNumericFormat(KXUnits::None, -1, KXString()));
  ASSERT_EQ(KXNumericFormat::Create(u"Time", f), 0);
  EXPECT_EQ(f, KXNumericFormat(KXUnits::Time, -1, KXString()));

  // What ToString writes for the default unit reads back.
  for (KXNumericFormat const& g : {KXNumericFormat(4), KXNumericFormat(KXUnits::Price, 2, KXString()),
                                   KXNumericFormat(KXUnits::Surface, 0, u"squareCentimeter")}) {
    KXNumericFormat back;
    ASSERT_EQ(KXNumericFormat::Create(g.ToString(), back), 0) << Utf8(g.ToString());
    EXPECT_EQ(back, g) << Utf8(g.ToString());
  }
  EXPECT_EQ(KXNumericFormat(4).ToString(), u"None,4,");

  struct Failure {
    char16_t const* text;
    char const* key;
  } const failures[] = {
      {u"Weight", "Create.UnknownDimension"},
      {u"length,2", "Create.UnknownDimension"},
      {u"Length,2,acre", "Create.UnknownUnit"},
      {u"Angle,2,meter", "Create.UnknownUnit"},
      {u"None,2,meter", "GetUnits.NoUnitDefined"},
  };
  for (Failure const& c : failures) {
    EXPECT_EQ(KXNumericFormat::Create(c.text, f), 1) << Utf8(c.text);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key) << Utf8(c.text);
  }
}

TEST(KXNumericFormatTest, FloatValidity) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    int invalid;
  } const cases[] = {
      {std::numeric_limits<float>::infinity(), 1},
      {-std::numeric_limits<float>::infinity(), 1},
      {nan, 1},
      {-nan, 1},
      {std::numeric_limits<float>::signaling_NaN(), 1},
      {std::numeric_limits<float>::max(), 0},
      {-std::numeric_limits<float>::max(), 0},
      {std::numeric_limits<float>::denorm_min(), 0},
      {0.0f, 0},
      {-1.5f, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(KXFloatIsInvalid(c.value), c.invalid) << c.value;
}

TEST(KXNumericFormatTest, ProbeVerbs) {
  KXTest::RunResult r = KXTest::Probe({"numeric-format", "1234.5", "None", "2", ""});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1234.50\n");
  r = KXTest::Probe({"numeric-format", "3e9", "Length", "0", "millimeter"});
  EXPECT_EQ(r.out, "3000000000 mm\n");  // the shipped abbreviation, its blank included
  r = KXTest::Probe({"numeric-parse", "1 2 3.25", "None", ""});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "123.25\n");
  r = KXTest::Probe({"numeric-parse", "1.5", "Length", ""});
  EXPECT_EQ(r.out, "1500\n");
  r = KXTest::Probe({"numeric-parse", "99999999999999999999", "None", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Parse.Overflow\n");
}

}  // namespace
