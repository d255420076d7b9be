// Base64 of strings: the UTF-8 form encoded, and decoded text read back as
// UTF-8.

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXString.h"
#include "KXTestText.h"
#include "KXTestUtf8.h"

namespace {

using KXTest::FromUtf8;

TEST(KXStringBase64, EncodesTheUtf8FormAndDecodesItBack) {
  struct Case {
    char const* text;
    char const* base64;
  } const cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"foobar", "Zm9vYmFy"},
      {"caf\xc3\xa9", "Y2Fmw6k="},
      {"\xe2\x82\xac", "4oKs"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(KXString::UTF8(FromUtf8(c.text).EncodeBase64()).Get(), c.base64);
    KXString back(u"old");
    ASSERT_EQ(FromUtf8(c.base64).DecodeBase64(back), 0);
    EXPECT_EQ(back, FromUtf8(c.text));
  }
  KXString back;
  ASSERT_EQ(FromUtf8("Y2Fm\r\nw6k=").DecodeBase64(back), 0);
  EXPECT_EQ(back, FromUtf8("caf\xc3\xa9"));
}

TEST(KXStringBase64, FailuresLeaveTheOutputUnchanged) {
  struct Case {
    char const* base64;
    char const* key;
  } const cases[] = {
      {"Zm9", "DecodeBase64.EOF"},
      {"Zm9v*", "DecodeBase64.BadCharacter"},
      {"w6k=", ""},      // a whole character
      {"ww==", "KXStringUTF8_UTF16.BadEncoding"},  // 0xC3 alone: a cut sequence
      {"w0E=", "KXStringUTF8_UTF16.BadEncoding"},  // C3 41: cut short, not U+00C1
      {"wK8=", "KXStringUTF8_UTF16.BadEncoding"},  // C0 AF: an overlong "/"
      {"7aCA", "KXStringUTF8_UTF16.BadEncoding"},  // ED A0 80: a surrogate
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.base64);
    KXString out(u"unchanged");
    KXError::GetLastError().Clear();
    int rc = FromUtf8(c.base64).DecodeBase64(out);
    char const* key = KXError::GetLastError().GetFirstKey();
    EXPECT_STREQ(key ? key : "", c.key);
    EXPECT_EQ(rc, *c.key ? 1 : 0);
    if (rc) {
      EXPECT_EQ(out, u"unchanged");
    }
  }
  // Read leniently, ill-formed bytes become U+FFFD: "C3 41" keeps its "A".
  KXString lenient;
  ASSERT_EQ(FromUtf8("w0E=").DecodeBase64(lenient, KXUTF8Lenient), 0);
  EXPECT_EQ(lenient,
            u"\xFFFD"
            u"A");
}

// The decoded bytes are read as every UTF-8 reader reads them: Python's
// strict verdict (the text refused, the string unchanged) and its
// errors="replace" reading, from Python's own Base64 of each text.
TEST(KXStringBase64, DecodedTextIsReadAsPythonsCodecReadsIt) {
  KXTest::ForEachUtf8Case([](std::string const&, KXTest::Utf8Verdict const& python) {
    KXString const base64 = FromUtf8(python.base64);
    KXString strict(u"unchanged"), lenient;
    KXError::GetLastError().Clear();
    if (python.strict == "!") {
      ASSERT_EQ(base64.DecodeBase64(strict), 1);
      ASSERT_STREQ(KXError::GetLastError().GetFirstKey(), "KXStringUTF8_UTF16.BadEncoding");
      ASSERT_EQ(strict, u"unchanged");
    } else {
      ASSERT_EQ(base64.DecodeBase64(strict), 0);
      ASSERT_EQ(KXTest::Utf16Hex(strict), python.strict);
    }
    ASSERT_EQ(base64.DecodeBase64(lenient, KXUTF8Lenient), 0);
    ASSERT_EQ(KXTest::Utf16Hex(lenient), python.replaced);
  });
}

}  // namespace
