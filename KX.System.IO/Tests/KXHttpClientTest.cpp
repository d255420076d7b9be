// The HTTP client functions: URL splitting, posting, the compressed XML
// exchange against the Python test server, and the numbered service URLs.

#include "KXHttpClient.h"

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXHttpTestServers.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"
#include "KXTestCase.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXXmlDom.h"

namespace {

using KXTest::FromUtf8;

TEST(KXHttpClientTest, ParseHttpURL) {
  struct Case {
    char16_t const* url;
    int result;
    char16_t const* scheme;
    char16_t const* host;
    unsigned port;
    char16_t const* path;
  } const cases[] = {
      {u"https://h.example:8443/x/y", 0, u"https", u"h.example", 8443, u"/x/y"},
      {u"http://h.example", 0, u"http", u"h.example", 80, u""},
      {u"http://h.example:8080", 0, u"http", u"h.example", 8080, u""},
      {u"https://h.example/", 0, u"https", u"h.example", 443, u"/"},
      {u"http://h.example/a:b", 0, u"http", u"h.example", 80, u"/a:b"},
      {u"ftp://h.example/", 1, u"", u"", 0, u""},
      {u"file:///etc/hosts", 1, u"", u"", 0, u""},
      {u"h.example/x", 1, u"", u"", 0, u""},
      {u"HTTP://h.example/", 1, u"", u"", 0, u""},
  };
  for (Case const& c : cases) {
    KXString scheme, host, path;
    unsigned port = 0;
    KXError::GetLastError().Clear();
    ASSERT_EQ(KXHttpClient::ParseHttpURL(c.url, scheme, host, port, path), c.result);
    if (c.result) {
      EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "ParseHttpURL.Protocol");
      continue;
    }
    EXPECT_EQ(scheme, c.scheme);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(port, c.port);
  }
}

TEST(KXHttpClientTest, ServiceURLs) {
  KXTestCase running;
  KXTestCase::RunningTest = &running;
  KXProcessConfig::_ForgetAddresses();
  KXString server = KXProcessConfig::GetServerURL();
  EXPECT_FALSE(server.IsEmpty());
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::Server), server);
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::ApplicationServer), server);
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::Message), server + u"/Message");
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::HardwareInfo), server + u"/HardwareInfo");
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::Rendering), server + u"/Rendering");
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::ErrorReport), KXProcessConfig::GetErrorServerURL());
  EXPECT_EQ(KXHttpClient::GetURL(KXHttpClient::RayTracing), KXProcessConfig::GetRayTracingServerURL());
  EXPECT_TRUE(KXHttpClient::GetURL(static_cast<KXHttpClient::Service>(9)).IsEmpty());
  // The instance is the first label of the server's host.
  KXString scheme, host, path;
  unsigned port;
  ASSERT_EQ(KXHttpClient::ParseHttpURL(server, scheme, host, port, path), 0);
  KXString instance = KXHttpClient::GetServerInstance();
  EXPECT_FALSE(instance.IsEmpty());
  EXPECT_TRUE(host.BeginWith(instance + u"."));
  KXTestCase::RunningTest = nullptr;
  KXProcessConfig::_ForgetAddresses();
}

class KXHttpClientServerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(python.Start()); }
  KXHttpTest::PythonServer python;
};

TEST_F(KXHttpClientServerTest, GetAndPost) {
  KXStreamBufferMemory body;
  ASSERT_EQ(KXHttpClient::GetURL(FromUtf8(python.Url("/big?n=5000")), body, R<KXStreamCallback>()), 0);
  ASSERT_EQ(body.GetSize64(), 5000u);
  EXPECT_EQ(body.GetBuffer()[4999], 4999 % 251);

  std::string sent(70000, 'p');
  KXStreamBufferConst source(sent.data(), static_cast<unsigned>(sent.size()));
  KXStreamBufferMemory echoed;
  ASSERT_EQ(KXHttpClient::PostURL(FromUtf8(python.Url("/echo")), source, echoed), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(echoed.GetBuffer()), echoed.GetSize64()), sent);
}

TEST_F(KXHttpClientServerTest, CompressedXmlExchange) {
  KXXmlDom request;
  request.name = u"Hello";
  request.children.Add()->name = u"a";
  request.children.Add()->name = u"b";
  KXXmlDom answer;
  ASSERT_EQ(KXHttpClient::XMLRequest(FromUtf8(python.Url("/xml")), request, answer), 0);
  EXPECT_EQ(answer.name, u"Answer");
  EXPECT_EQ(answer.GetAttribute(KXString(u"root")), u"Hello");
  EXPECT_EQ(answer.text, u"2");

  // A server error document becomes the caller's error.
  EXPECT_FAILS_WITH(KXHttpClient::XMLRequest(FromUtf8(python.Url("/error/xml")), request, answer), "Remote.Failure");
}

}  // namespace
