// Addresses: the dotted text both ways, the constants and the host name.

#include <gtest/gtest.h>
#include <unistd.h>

#include "KXError.h"
#include "KXIPV4.h"
#include "KXTestErrors.h"

namespace {

struct TextCase {
  char16_t const* text;
  bool ok;
  int a, b, c, d;
};

TEST(KXIPV4Test, FromStringTakesFourPartsEachModulo256) {
  TextCase const cases[] = {
      {u"192.168.1.20", true, 192, 168, 1, 20},
      {u"300.1.1.1", true, 44, 1, 1, 1},
      {u"0.0.0.0", true, 0, 0, 0, 0},
      {u"1.2.3", false, 9, 9, 9, 9},
      {u"1.2.3.4.5", false, 9, 9, 9, 9},
      {u"", false, 9, 9, 9, 9},
  };
  for (TextCase const& c : cases) {
    SCOPED_TRACE(testing::Message() << KXString::UTF8(KXString(c.text)).Get());
    KXIPV4 ip(9, 9, 9, 9);
    EXPECT_EQ(ip.FromString(KXString(c.text)), c.ok ? 0 : 1);
    EXPECT_EQ(ip, KXIPV4(c.a, c.b, c.c, c.d));
    if (!c.ok) {
      EXPECT_TRUE(KXTest::HasErrorKey("FromString.BadFormat"));
      EXPECT_EQ(KXError::GetLastError()[0].arguments[0], KXString(c.text));
    }
  }
}

TEST(KXIPV4Test, ToStringGivesTheDottedText) {
  KXIPV4 ip;
  ASSERT_EQ(ip.FromString(u"192.168.1.20"), 0);
  EXPECT_EQ(ip.ToString(), u"192.168.1.20");
  EXPECT_EQ(KXIPV4().ToString(), u"0.0.0.0");
  EXPECT_EQ(KXIPV4::Null.ToString(), u"0.0.0.0");
  EXPECT_EQ(KXIPV4::localhost.ToString(), u"127.0.0.1");
  EXPECT_EQ(KXIPV4(255, 0, 10, 1).ToString(), u"255.0.10.1");
}

TEST(KXIPV4Test, HostNameIsTheSystems) {
  char name[1025] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(KXIPV4::GetHostName(), KXString::ConvertCP(name, KXCP_UTF8));
}

}  // namespace
