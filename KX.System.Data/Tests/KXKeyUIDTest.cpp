// GetUID against the Python test server as the application server: the
// name goes URL-encoded, only an answer of exactly 16 bytes is a key, and a
// cached name makes no request.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KXError.h"
#include "KXHttpClient.h"
#include "KXHttpTestServers.h"
#include "KXKey.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamHttp.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"

namespace {

TEST(KXKeyUIDTest, AsksTheServerOnceAndCachesOnlyWholeKeys) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  KXProcessConfig::_SetServerURL(KXString::ConvertCP(python.Url("").c_str(), KXCP_UTF8));

  KXKey key;
  ASSERT_EQ(KXKey::GetUID(KXString(u"Kitchen 1/ä"), key), 0);
  // The server answers the MD5 of the name as it arrived: URL-encoded.
  std::string md5 = KXTest::Run({"/usr/bin/python3", "-c",
                                 "import hashlib;print(hashlib.md5(b'Kitchen%201%2f%e4').hexdigest())"})
                        .out;
  std::string hex;
  for (uint8_t b : key.bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  EXPECT_EQ(hex + "\n", md5);

  KXSettings* cache = KXSettings::GetSettings(KXString(u"UID Cache"), KXHttpClient::GetServerInstance());
  EXPECT_EQ(cache->strings.Get(KXString(u"Kitchen 1/ä")), key.ToString());
  KXKey again;
  ASSERT_EQ(KXKey::GetUID(KXString(u"Kitchen 1/ä"), again), 0);
  EXPECT_EQ(again, key);
  KXStreamBufferMemory log;
  ASSERT_EQ(KXHttpClient::GetURL(KXString::ConvertCP(python.Url("/log").c_str(), KXCP_UTF8), log, nullptr), 0);
  std::string requests(reinterpret_cast<char*>(log.GetBuffer()), log.GetSize64());
  EXPECT_EQ(requests.find("GetCreateUID"), requests.rfind("GetCreateUID")) << requests;

  // Only exactly 16 bytes make a key, and nothing else is cached.
  EXPECT_FAILS_WITH(KXKey::GetUID(KXString(u"long name"), key), "GetUID.BadAnswer");
  EXPECT_FAILS_WITH(KXKey::GetUID(KXString(u"short name"), key), "Read.OutOfBound");
  EXPECT_FALSE(cache->strings.Contains(KXString(u"long name")));
  EXPECT_FALSE(cache->strings.Contains(KXString(u"short name")));
  KXProcessConfig::_ForgetAddresses();
}

}  // namespace
