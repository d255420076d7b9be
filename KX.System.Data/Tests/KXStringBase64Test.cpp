// Base64 of strings: the UTF-8 form encoded, and decoded text read back as
// UTF-8.

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXString.h"
#include "KXTestText.h"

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
    EXPECT_TRUE(back == FromUtf8(c.text));
  }
  KXString back;
  ASSERT_EQ(FromUtf8("Y2Fm\r\nw6k=").DecodeBase64(back), 0);
  EXPECT_TRUE(back == FromUtf8("caf\xc3\xa9"));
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
      EXPECT_TRUE(out == u"unchanged");
    }
  }
  // Read leniently, ill-formed bytes become U+FFFD: "C3 41" keeps its "A".
  KXString lenient;
  ASSERT_EQ(FromUtf8("w0E=").DecodeBase64(lenient, KXUTF8Lenient), 0);
  EXPECT_TRUE(lenient == u"\xFFFD" u"A");
}

}  // namespace
