// The HTTP stream against real servers on loopback: nginx and the Python
// test server (plain and TLS), started and stopped by each test.

#include "KXStreamHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXHttpTestServers.h"
#include "KXSettings.h"
#include "KXSocketTestKit.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamHttpDriverCFNetwork.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;

using KXHttpTest::NginxServer;
using KXHttpTest::PythonServer;

std::string FirstKey() {
  char const* key = KXError::GetLastError().GetFirstKey();
  return key ? key : "";
}

// Opens and reads a whole answer: the body, or the first error key.
struct Fetched {
  int result = 0;
  std::string key;
  std::string body;
};
Fetched Fetch(std::string const& url) {
  Fetched f;
  KXError::GetLastError().Clear();
  KXStreamHttp http;
  KXStreamBufferMemory body;
  f.result = http.OpenURL(FromUtf8(url)) || http.CopyTo(body);
  if (f.result) f.key = FirstKey();
  if (body.GetSize64()) f.body.assign(reinterpret_cast<char const*>(body.GetBuffer()), body.GetSize64());
  return f;
}

// The requests a Python server received, as its JSON lines.
std::string Log(PythonServer const& server) { return Fetch(server.Url("/log")).body; }

using KXTest::Utf8;

int Count(std::string const& text, std::string const& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class KXStreamHttpTest : public testing::Test {
 protected:
  void SetUp() override {
    KXStreamHttp::_authentications.RemoveAll();
    KXStreamHttp::_redirections.RemoveAll();
    KXStreamHttp::_statusData.RemoveAll();
    KXStreamHttpDriverCFNetwork::GetAuthenticationCache().RemoveAll();
    KXStreamHttp::_firstByteTimeoutMs = 1500;
    KXStreamHttp::SetMode(KXStreamHttp::Online);
    ASSERT_TRUE(python.Start());
  }
  void TearDown() override {
    KXStreamHttp::_firstByteTimeoutMs = 30000;
    KXStreamHttp::SetBandwidthLimit(0, 0);
    KXStreamHttp::_resolve.RemoveAll();
  }

  PythonServer python;
};

// One table over the answers that matter: plain files, authentication,
// redirects, server errors, missing lengths and stalls.
TEST_F(KXStreamHttpTest, AnswersOfRealServers) {
  KXTest::TempDir dir;
  NginxServer nginx;
  KX_REQUIRE_PROGRAM(NginxServer::Nginx(), "nginx");
  ASSERT_TRUE(nginx.Start(dir)) << KXTest::ReadFile(dir.File("error.log"));

  struct Case {
    char const* name;
    std::string url;
    std::string credentialPrefix;  // "kx" / "s3cret" for this prefix, when set
    char const* key;               // nullptr: success
    std::string body;
  };
  std::string const secret = NginxServer::kSecret;
  Case const cases[] = {
      {"static file", nginx.Url("/static/hello.txt"), "", nullptr, NginxServer::kHello},
      {"basic auth without credentials", nginx.Url("/private/secret.txt"), "", "OpenURL.Unauthorized", ""},
      {"basic auth with credentials", nginx.Url("/private/secret.txt"), nginx.Url("/private"), nullptr, secret},
      {"credentials of another port", nginx.Url("/private/secret.txt"), python.Url("/private"),
       "OpenURL.Unauthorized", ""},
      {"credentials of a sibling path", nginx.Url("/private/secret.txt"), nginx.Url("/priv"), "OpenURL.Unauthorized",
       ""},
      {"302 by nginx", nginx.Url("/old"), "", nullptr, NginxServer::kHello},
      {"ten 302 in a row", python.Url("/chain/10"), "", nullptr, "end of chain"},
      {"eleven 302 in a row", python.Url("/chain/11"), "", "Query.TooManyRedirects", ""},
      {"302 without location", python.Url("/redirect-noloc"), "", "Query.BadRedirect", ""},
      {"302 to a file", python.Url("/redirect-to?url=file:///etc/passwd"), "", "Query.BadRedirect", ""},
      {"301 is not followed", python.Url("/moved"), "", "OpenURL.HttpStatus", ""},
      {"404", python.Url("/missing"), "", "OpenURL.HttpStatus", ""},
      {"401 then 200", python.Url("/auth/basic"), python.Url("/auth"), nullptr, "welcome"},
      {"always 401", python.Url("/auth/always401"), python.Url("/auth"), "Query.AuthenticationFailure", ""},
      {"500 with an error list", python.Url("/error/xml"), "", "Remote.Failure", ""},
      {"500 with an empty error list", python.Url("/error/emptylist"), "", "OpenURL.ServerError", ""},
      {"500 with HTML", python.Url("/error/html"), "", "OpenURL.ServerError", ""},
      {"502 with other XML", python.Url("/error/otherxml"), "", "OpenURL.ServerError", ""},
      {"no Content-Length", python.Url("/nolength"), "", nullptr, "streamed without a length"},
      {"no answer", python.Url("/stall"), "", "Query.Timeout", ""},
      {"body stalls", python.Url("/stall-body"), "", "Read.Timeout", "0123456789"},
      {"not http", "ftp://127.0.0.1/x", "", "ParseHttpURL.Protocol", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXStreamHttp::_authentications.RemoveAll();
    if (!c.credentialPrefix.empty())
      KXStreamHttp::SetAuthentication(FromUtf8(c.credentialPrefix), KXString(u"kx"), KXString(u"s3cret"));
    Fetched f = Fetch(c.url);
    EXPECT_EQ(f.result, c.key ? 1 : 0);
    EXPECT_EQ(f.key, c.key ? c.key : "");
    EXPECT_EQ(f.body, c.body);
  }
}

TEST_F(KXStreamHttpTest, ServerErrorListTravelsWithItsArguments) {
  Fetched f = Fetch(python.Url("/error/xml"));
  ASSERT_EQ(f.key, "Remote.Failure");
  KXError const& e = KXError::GetLastError();
  ASSERT_EQ(e.GetCount(), 1);
  EXPECT_STREQ(e[0].source, "Remote/Sources/Server");
  ASSERT_EQ(e[0].arguments.GetCount(), 1);
  EXPECT_EQ(e[0].arguments[0], u"disk full");
  // An error document still means the server answered.
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(python.Url("/"))), 1);
}

TEST_F(KXStreamHttpTest, AuthenticationRoundsAreBounded) {
  KXStreamHttp::SetAuthentication(FromUtf8(python.Url("/auth")), KXString(u"kx"), KXString(u"wrong"));
  EXPECT_EQ(Fetch(python.Url("/auth/always401")).key, "Query.AuthenticationFailure");
  std::string log = Log(python);
  // The first request goes out bare, the three answers to challenges with credentials.
  EXPECT_EQ(Count(log, "\"path\": \"/auth/always401\", \"auth\": false"), 1) << log;
  EXPECT_EQ(Count(log, "\"path\": \"/auth/always401\", \"auth\": true"), 3) << log;
  // A URL that no prefix covers sends nothing and makes no second round.
  KXStreamHttp::_authentications.RemoveAll();
  EXPECT_EQ(Fetch(python.Url("/auth/basic")).key, "OpenURL.Unauthorized");
  EXPECT_EQ(Count(Log(python), "/auth/basic"), 1);
}

// Credentials never follow a redirect or a rewriting rule to another host,
// and never go from https to http.
TEST_F(KXStreamHttpTest, CredentialsStayWithTheirPrefix) {
  PythonServer other;
  ASSERT_TRUE(other.Start());
  KXStreamHttp::SetAuthentication(FromUtf8(python.Url("/")), KXString(u"kx"), KXString(u"s3cret"));

  EXPECT_EQ(Fetch(python.Url("/redirect-to?url=" + other.Url("/auth/basic"))).key, "OpenURL.Unauthorized");
  KXStreamHttp::_redirections.Set(FromUtf8("127.0.0.1:" + std::to_string(python.port)),
                                  FromUtf8("127.0.0.1:" + std::to_string(other.port)));
  EXPECT_EQ(Fetch(python.Url("/auth/basic")).key, "OpenURL.Unauthorized");
  KXStreamHttp::_redirections.RemoveAll();
  EXPECT_EQ(Count(Log(other), "\"auth\": true"), 0);

  KXTest::TempDir dir;
  KXHttpTest::TestCertificates certificates;
  ASSERT_TRUE(certificates.Make(dir));
  PythonServer tls;
  ASSERT_TRUE(tls.Start(certificates.cert, certificates.key));
  KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Certificates"))
      ->strings.Set(KXString(u"CAFile"), FromUtf8(certificates.ca));
  KXStreamHttp::SetAuthentication(FromUtf8(tls.Url("/", "https")), KXString(u"kx"), KXString(u"s3cret"));
  EXPECT_EQ(Fetch(tls.Url("/auth/basic", "https")).body, "welcome");
  EXPECT_EQ(Fetch(tls.Url("/redirect-to?url=" + other.Url("/auth/basic"), "https")).key, "OpenURL.Unauthorized");
  EXPECT_EQ(Count(Log(other), "\"auth\": true"), 0);
  KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Certificates"))->strings.Remove(KXString(u"CAFile"));
}

TEST_F(KXStreamHttpTest, PrefixesCoverTheirOwnSchemeHostPortAndPath) {
  struct Case {
    char16_t const* prefix;
    char16_t const* url;
    bool covers;
  } const cases[] = {
      {u"https://h.example/app", u"https://h.example/app", true},
      {u"https://h.example/app", u"https://h.example/app/x?y", true},
      {u"https://h.example/app", u"https://h.example/app?y", true},
      {u"https://h.example/app", u"https://h.example/apple", false},
      {u"https://h.example/app/", u"https://h.example/app/x", true},
      {u"https://h.example", u"https://H.EXAMPLE/anything", true},
      {u"https://h.example", u"https://h.example:443/x", true},
      {u"https://h.example", u"https://h.example:8443/x", false},
      {u"https://h.example", u"http://h.example/x", false},
      {u"https://h.example", u"https://h.example.evil/x", false},
      {u"https://h.example", u"https://evil@h.example/x", false},
      {u"https://h.example", u"ftp://h.example/x", false},
  };
  for (Case const& c : cases) EXPECT_EQ(KXStreamHttp::PrefixCovers(c.prefix, c.url), c.covers) << Utf8(c.url);
}

TEST_F(KXStreamHttpTest, TlsIsVerifiedAgainstTheSystemAndTheConfiguredAuthority) {
  KXTest::TempDir dir;
  KXHttpTest::TestCertificates certificates;
  ASSERT_TRUE(certificates.Make(dir));
  PythonServer tls;
  ASSERT_TRUE(tls.Start(certificates.cert, certificates.key));
  EXPECT_EQ(Fetch(tls.Url("/ok", "https")).key, "Query.CFReadStreamCopyProperty");
  KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Certificates"))
      ->strings.Set(KXString(u"CAFile"), FromUtf8(certificates.ca));
  EXPECT_EQ(Fetch(tls.Url("/ok", "https")).body, "hello");
  // The name must match the certificate too: a name that reaches the same
  // server on loopback, trusted certificate and all, but that the
  // certificate does not carry, is refused at the TLS handshake.
  std::string const port = std::to_string(tls.port), plainPort = std::to_string(python.port);
  KXStreamHttp::_resolve.Add(FromUtf8("kx-other-name.test:" + port + ":127.0.0.1"));
  KXStreamHttp::_resolve.Add(FromUtf8("kx-other-name.test:" + plainPort + ":127.0.0.1"));
  EXPECT_EQ(Fetch("http://kx-other-name.test:" + plainPort + "/ok").body, "hello") << "the name resolves";
  EXPECT_EQ(Fetch("https://localhost:" + port + "/ok").body, "hello") << "a name the certificate carries";
  Fetched other = Fetch("https://kx-other-name.test:" + port + "/ok");
  EXPECT_EQ(other.key, "Query.CFReadStreamCopyProperty");
  EXPECT_EQ(other.body, "");
  KXSettings::GetSettings(KXString(u"HTTP"), KXString(u"Certificates"))->strings.Remove(KXString(u"CAFile"));
}

TEST_F(KXStreamHttpTest, SizesPositionsAndHeaders) {
  KXStreamHttp http;
  ASSERT_EQ(http.OpenURL(FromUtf8(python.Url("/big?n=1000"))), 0);
  EXPECT_EQ(http.GetSize64(), 1000u);
  char buffer[100];
  ASSERT_EQ(http.Read(buffer, 100), 0);
  EXPECT_EQ(http.GetSize64(), 900u);
  EXPECT_EQ(static_cast<unsigned char>(buffer[99]), 99);

  ASSERT_EQ(http.OpenURL(FromUtf8(python.Url("/ok"))), 0);
  EXPECT_EQ(http.GetLastModified(), u"Wed, 21 Oct 2015 07:28:00 GMT");

  ASSERT_EQ(http.OpenURL(FromUtf8(python.Url("/nolength"))), 0);
  EXPECT_EQ(http.GetSize64(), 0u);
  KXStreamBufferMemory body;
  ASSERT_EQ(http.CopyTo(body), 0);
  EXPECT_EQ(body.GetSize64(), 25u);
  EXPECT_EQ(http.GetSize64(), 0u);  // more read than announced: never a huge count

  EXPECT_NE(Count(Log(python), "\"keepalive\": \"30\""), 0);
}

// Connections are kept for reuse after the exchange: they must not leak
// into the programs that this one runs.
TEST_F(KXStreamHttpTest, KeptConnectionsAreCloseOnExec) {
  EXPECT_EQ(Fetch(python.Url("/ok")).body, "hello");
  EXPECT_EQ(KXSocketTestKit::InheritableSockets(), std::vector<int>());
}

TEST_F(KXStreamHttpTest, PostSendsTheBody) {
  KXStreamHttp http;
  char const data[] = "posted bytes";
  ASSERT_EQ(http.OpenURL(FromUtf8(python.Url("/echo")), data, sizeof data - 1), 0);
  KXStreamBufferMemory body;
  ASSERT_EQ(http.CopyTo(body), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(body.GetBuffer()), body.GetSize64()), "posted bytes");
}

TEST_F(KXStreamHttpTest, StreamIsReadOnlyAndSequential) {
  KXStreamHttp http;
  uint64_t position;
  EXPECT_EQ(http.Write("x", 1), 1);
  EXPECT_EQ(FirstKey(), "Write.NotAvailable");
  EXPECT_EQ(http.Resize64(1), 1);
  EXPECT_EQ(FirstKey(), "Resize.NotAvailable");
  EXPECT_EQ(http.SetPos64(0), 1);
  EXPECT_EQ(FirstKey(), "SetPos.NotAvailable");
  EXPECT_EQ(http.GetPos64(position), 1);
  EXPECT_EQ(FirstKey(), "GetPos.NotAvailable");
}

TEST_F(KXStreamHttpTest, ModeAndHostStatus) {
  std::string url = python.Url("/ok");
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(url)), 0);
  EXPECT_EQ(Fetch(url).result, 0);
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(url)), 1);
  EXPECT_EQ(Fetch(python.Url("/missing")).result, 1);
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(url)), 2);
  // Older than 300 seconds counts as unknown.
  KXStreamHttp::_statusData.ValueAt(0).time = KXTime::GetNow() + -301.0f;
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(url)), 0);

  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  EXPECT_EQ(KXStreamHttp::GetStatus(FromUtf8(url)), 2);
  EXPECT_EQ(Fetch(url).key, "Request.Offline");
  KXStreamHttp::SetMode(KXStreamHttp::Online);
}

TEST_F(KXStreamHttpTest, BandwidthLimitAndCancelling) {
  KXStreamHttp::SetBandwidthLimit(1000, 0);  // kilobits per second: 1,000 bytes take 8 ms
  KXStreamHttp http;
  ASSERT_EQ(http.OpenURL(FromUtf8(python.Url("/big?n=1000"))), 0);
  char buffer[1000];
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(http.Read(buffer, 1000), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(8));
  KXStreamHttp::SetBandwidthLimit(0, 0);

  struct Cancel : KXStreamCallback {
    void OnProgress(unsigned, unsigned) override {}
    int Continue() override { return 1; }
  } cancel;
  KXStreamHttp cancelled;
  cancelled.SetProgressCallback(&cancel);
  ASSERT_EQ(cancelled.OpenURL(FromUtf8(python.Url("/big?n=1000"))), 0);
  KXError::GetLastError().Clear();
  unsigned done;
  EXPECT_EQ(cancelled.Read(buffer, 10, done), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
}

TEST_F(KXStreamHttpTest, ProxiesFromTheEnvironment) {
  KXTest::ScopedEnv httpProxy("http_proxy", ("http://127.0.0.1:" + std::to_string(python.port)).c_str());
  KXTest::ScopedEnv noProxy("no_proxy", "");
  EXPECT_EQ(Fetch("http://kx-test.invalid/page").body, "proxied http://kx-test.invalid/page");
  PythonServer direct;
  ASSERT_TRUE(direct.Start());
  setenv("no_proxy", "127.0.0.1", 1);
  EXPECT_EQ(Fetch(direct.Url("/ok")).body, "hello");
}

TEST_F(KXStreamHttpTest, AuthenticationReportNamesPrefixesOnly) {
  KXStreamHttp::SetAuthentication(KXString(u"https://a.example/x"), KXString(u"ann"), KXString(u"pw1"));
  KXStreamHttp::SetAuthentication(KXString(u"https://b.example"), KXString(u"bob"), KXString(u"pw2"));
  KXString report;
  KXStreamHttp::GetAuthenticationReport(report);
  EXPECT_EQ(report, u"https://a.example/x https://b.example");
  KXString user, password;
  KXStreamHttp::GetAuthentication(KXString(u"https://a.example/x/y"), user, password);
  EXPECT_EQ(user, u"ann");
  EXPECT_EQ(password, u"pw1");
  KXStreamHttp::GetAuthentication(KXString(u"https://c.example/"), user, password);
  EXPECT_TRUE(user.IsEmpty() && password.IsEmpty());
}

}  // namespace
