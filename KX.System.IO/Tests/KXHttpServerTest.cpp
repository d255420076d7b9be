// The embedded server over HTTP/1.1: curl against it on the loopback (GET,
// forms, cookies and sessions, logins and access lists), malformed and
// oversized requests, a slow client, the response head, sessions, logs and
// the helpers that decode forms and guard what is echoed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <time.h>

#include <fstream>

#include "KXEventLog.h"
#include "KXFactories.h"
#include "KXHttpServerTestKit.h"
#include "KXProcessConfig.h"
#include "KXSecPOXML.h"
#include "KXTestErrors.h"
#include "KXThread.h"

using namespace KXHttpServerTest;

namespace {

KXTest::RunResult Curl(std::vector<std::string> args) {
  args.insert(args.begin(), {"curl", "-s", "-i", "--max-time", "10"});
  return KXTest::Run(args);
}

// A request dispatched in memory: the head and body land in a buffer.
struct MemoryRequest : KXHttpServer::HTTPRequest {
  explicit MemoryRequest(std::string const& url) {
    this->url = FromUtf8(url);
    method = KXHttpMethod::GET;
    input = R<KXStreamBufferMemory>(&body);
    output = R<KXStream>(&answer);
  }
  std::string Answer() {
    return std::string(reinterpret_cast<char const*>(answer.GetBuffer()), static_cast<size_t>(answer.GetSize64()));
  }
  KXStreamBufferMemory body, answer;
};

TEST(KXHttpServer, CurlGetsPagesKeepsItsSessionAndPostsForms) {
  KX_REQUIRE_PROGRAM("curl", "curl");
  RunningServer s;
  ASSERT_GT(s.Port(), 0) << Utf8(s.error);
  KXTest::TempDir dir;
  std::string jar = dir.File("cookies");

  // A page that asks for no session gets none.
  EXPECT_EQ(Header(Curl({s.Url("/hello")}).out, "set-cookie"), "");

  auto first = Curl({"-c", jar, s.Url("/session")});
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.out.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(first.out), "Hello");
  EXPECT_EQ(Header(first.out, "content-type"), "text/plain");
  EXPECT_EQ(Header(first.out, "connection"), "close");
  EXPECT_EQ(Header(first.out, "cache-control"), "no-cache");
  std::string cookie = Header(first.out, "set-cookie");
  EXPECT_NE(cookie.find("; path=/; HttpOnly; SameSite=Lax"), std::string::npos) << cookie;
  std::string key = SessionOf(first.out);
  ASSERT_EQ(key.size(), 36u);

  // The cookie brings the same session back.
  auto second = Curl({"-b", jar, s.Url("/hello")});
  EXPECT_EQ(SessionOf(second.out), key);
  {
    KXMainThreadUnsafeScope section;
    EXPECT_EQ(s.server.sessions.GetCount(), 1);
  }

  // A form: texts are escaped in the page, a foreign redirection is refused.
  auto form = Curl({"-b", jar, "--data", "name=J%C3%BCrgen+%3Cscript%3E&to=https://evil.example/", s.Url("/WebFormSubmit/greet?x=1")});
  EXPECT_EQ(form.out.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Header(form.out, "content-type"), "text/html");
  std::string page = Body(form.out);
  EXPECT_NE(page.find("<p>J\xC3\xBCrgen &lt;script&gt;</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("<title>Hi &lt;b&gt;&lt;/b&gt;</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"/\""), std::string::npos) << page;
  auto local = Curl({"--data", "name=x&to=/next?a=1%26b", s.Url("/WebFormSubmit/greet")});
  EXPECT_NE(Body(local.out).find("href=\"/next?a=1&amp;b\""), std::string::npos) << local.out;

  // A chunked upload arrives whole.
  std::string blob(70000, 'z');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>('0' + i % 10);
  KXTest::WriteFile(dir.File("blob"), blob);
  auto chunked = Curl({"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + dir.File("blob"), s.Url("/echo")});
  EXPECT_EQ(Body(chunked.out), "user=\n" + blob);

  // A form that does not exist and a handler that fails: 500 with the keys only.
  auto missing = Curl({s.Url("/WebFormSubmit/nothing")});
  EXPECT_EQ(missing.out.substr(0, 25), "HTTP/1.1 500 Server Error");
  EXPECT_NE(Body(missing.out).find("FormHandler.NotFound"), std::string::npos);
  auto failing = Curl({s.Url("/fail")});
  EXPECT_NE(Body(failing.out).find("Site.Broken"), std::string::npos);
  EXPECT_EQ(Body(failing.out).find("Source"), std::string::npos) << failing.out;
  EXPECT_EQ(Body(failing.out).find("Line"), std::string::npos) << failing.out;

  auto none = Curl({s.Url("/nowhere")});
  EXPECT_EQ(none.out.substr(0, 27), "HTTP/1.1 404 URL Not Found\r");
  EXPECT_EQ(Body(none.out), "");

  auto icon = Curl({s.Url("/favicon.ico")});
  EXPECT_EQ(icon.out.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Header(icon.out, "content-type"), "");
  EXPECT_NE(Header(icon.out, "expires").find(" GMT"), std::string::npos);
  EXPECT_EQ(Body(icon.out).substr(0, 4), std::string("\0\0\1\0", 4));
}

TEST(KXHttpServer, MalformedRequestsGetNoAnswerAndTheServerGoesOn) {
  RunningServer s;
  ASSERT_GT(s.Port(), 0);
  struct Case {
    char const* name;
    std::string request;
  };
  std::vector<Case> const cases = {
      {"unknown verb", "PUT /hello HTTP/1.1\r\n\r\n"},
      {"version 2.0", "GET /hello HTTP/2.0\r\n\r\n"},
      {"header without colon", "GET /hello HTTP/1.1\r\nNoColonHere\r\n\r\n"},
      {"folded header", "GET /hello HTTP/1.1\r\nA: b\r\n c: d\r\n\r\n"},
      {"line too long", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n"},
      {"too many headers", "GET /hello HTTP/1.1\r\n" + [] {
         std::string h;
         for (int i = 0; i < 150; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
         return h;
       }() + "\r\n"},
      {"negative length", "POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\n"},
      {"length with letters", "POST /echo HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n"},
      {"two lengths", "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
      {"huge length", "POST /echo HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"},
      {"short body", "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"},
      {"bad chunk", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
      {"other encoding", "POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"},
      {"bad session", "GET /hello HTTP/1.1\r\nCookie: sessionid=not-a-key\r\n\r\n"},
  };
  for (Case const& c : cases) {
    int fd = Connect(s.Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.request);
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(ReceiveAll(fd), "") << c.name;
    close(fd);
  }
  // Bare line feeds, HTTP/1.0 and "/" as the default page.
  {
    KXMainThreadUnsafeScope section;
    s.server.defaultPage = u"/hello";
  }
  std::string answer = Exchange(s.Port(), "GET / HTTP/1.0\nhost: x\n\n");
  EXPECT_EQ(Body(answer), "Hello") << answer;
  answer = Exchange(s.Port(), "POST /echo HTTP/1.1\nCONTENT-length: 3\n\nabc");
  EXPECT_EQ(Body(answer), "user=\nabc");
  answer = Exchange(s.Port(), "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n");
  EXPECT_EQ(Body(answer), "user=\nabcde");
}

TEST(KXHttpServer, ASlowClientIsCutOffAndOthersAreServedMeanwhile) {
  KX_REQUIRE_PROGRAM("curl", "curl");
  RunningServer s(0, nullptr, 1500);
  int slow = Connect(s.Port());
  ASSERT_GE(slow, 0);
  SendAll(slow, "GET /hello HTTP/1.1\r\nX-Slow: ");
  auto start = std::chrono::steady_clock::now();
  auto quick = Curl({s.Url("/hello")});
  EXPECT_EQ(Body(quick.out), "Hello");
  // Served while the slow head is still pending.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
  // Trickling bytes does not keep the connection: the head has a deadline.
  for (int i = 0; i < 5; ++i) {
    SendAll(slow, "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(ReceiveAll(slow, 5000), "");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1300));
  EXPECT_LT(elapsed, std::chrono::milliseconds(4500));
  close(slow);
}

TEST(KXHttpServer, ResponseHeadHasExactlyItsLines) {
  KXMainThreadUnsafeScope section;
  MemoryRequest plain("/x");
  ASSERT_EQ(plain.Response(200, u"OK", KXString(), 0), 0);
  EXPECT_EQ(plain.Answer(),
            "HTTP/1.1 200 OK\r\ncontent-length: 0\r\ncache-control: no-cache\r\nconnexion: close\r\n"
            "connection: close\r\n\r\n");
  EXPECT_EQ(plain.Response(200, u"OK", KXString(), 0), 1);

  MemoryRequest full("/y");
  ASSERT_EQ(full.sessionKey.FromString(u"01234567-89ab-cdef-0123-456789abcdef"), 0);
  full.location = u"/there";
  full.authenticate = KXHttpServer::Realm;
  full.cacheMode = KXHttpServer::Cache60s;
  ASSERT_EQ(full.Response(302, u"Found", u"text/html", 12), 0);
  EXPECT_EQ(full.Answer(),
            "HTTP/1.1 302 Found\r\ncontent-length: 12\r\ncontent-type: text/html\r\n"
            "set-cookie: sessionid=01234567-89ab-cdef-0123-456789abcdef; path=/; HttpOnly; SameSite=Lax\r\n"
            "location: /there\r\nWWW-Authenticate: Basic realm=\"Kexvaldrion\"\r\ncache-control: max-age=60\r\n"
            "connexion: close\r\nconnection: close\r\n\r\n");
}

TEST(KXHttpServer, SessionsExpireWhenIdleAreCappedAndGetANewKeyAtLogin) {
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  Site site;
  site.server = &server;
  server.AddHandler(u"/session", R<KXObject>(&site), KXHttpServer::Handles(&Site::Session));

  MemoryRequest first("/session");
  ASSERT_EQ(server.ProcessRequest(first, KXString(), KXString()), 0);
  std::string key = SessionOf(first.Answer());
  ASSERT_EQ(key.size(), 36u);

  // An idle session is not found again: a new key is made.
  int found;
  server.sessions.Get(first.sessionKey, found)->lastUse = KXTime::GetNow() + (-10 * KXTime::Minute);
  MemoryRequest later("/session");
  ASSERT_EQ(server.ProcessRequest(later, KXString(), FromUtf8("sessionid=" + key)), 0);
  EXPECT_NE(SessionOf(later.Answer()), key);
  server.sessions.Get(first.sessionKey, found);
  EXPECT_FALSE(found);

  // The number of sessions stays under the cap, the oldest going first.
  server.maxSessions = 3;
  KXTList<KXKey> keys;
  for (int i = 0; i < 6; ++i) {
    MemoryRequest r("/session");
    ASSERT_EQ(server.ProcessRequest(r, KXString(), KXString()), 0);
    keys.Add(r.sessionKey);
  }
  EXPECT_LE(server.sessions.GetCount(), 3);
  server.sessions.Get(keys[5], found);
  EXPECT_TRUE(found);
  server.sessions.Get(keys[0], found);
  EXPECT_FALSE(found);

  // A login moves the session to a new key; the old key is forgotten.
  MemoryRequest login("/session");
  login.sessionKey = keys[5];
  server.SetAuthentication(login, u"alice");
  EXPECT_NE(login.sessionKey, keys[5]);
  server.sessions.Get(keys[5], found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Utf8(server.sessions.Get(login.sessionKey, found)->user), "alice");
}

// Users in a store, lists in the security file of a private configuration folder.
class KXHttpServerAccess : public testing::Test {
 protected:
  void SetUp() override {
    KXMainThreadUnsafeScope section;
    KXProcessConfig::GetConfigurationDirectory(_saved);
    ASSERT_EQ(KXProcessConfig::SetConfigurationDirectory(FromUtf8(dir.Path())), 0);
    KXSecPOXML store(FromUtf8(dir.Path()));
    KXString password;
    ASSERT_EQ(store.CreateUser(u"alice", password), 0);
    ASSERT_EQ(store.SetPassword(u"alice", u"wonder land"), 0);
    ASSERT_EQ(store.CreateUser(u"bob", password), 0);
    ASSERT_EQ(store.SetPassword(u"bob", u"builder"), 0);
    WriteSecurity("alice");
  }
  void TearDown() override {
    KXMainThreadUnsafeScope section;
    KXProcessConfig::SetConfigurationDirectory(_saved);
  }
  void WriteSecurity(std::string const& user) {
    KXTest::WriteFile(dir.File("KXCMSecurityServer.xml"),
                      "<Security><Resource ID='/private/'>Private</Resource><Resource ID='/hello'>Open</Resource>"
                      "<ACL ID='Private'><Pair A='FullControl' I='" + user + "'/></ACL>"
                      "<ACL ID='Open'><Pair A='FullControl' I='Anonymous'/><Pair A='FullControl' I='Everybody'/>"
                      "</ACL></Security>");
  }
  KXSecPO* Store() { return new KXSecPOXML(FromUtf8(dir.Path())); }

  KXTest::TempDir dir;

 private:
  KXFilePath _saved;
};

TEST_F(KXHttpServerAccess, LoginsAndAccessListsDecideWithCurl) {
  KX_REQUIRE_PROGRAM("curl", "curl");
  RunningServer s(0, Store());
  std::string jar = dir.File("jar");

  auto open = Curl({"-c", jar, s.Url("/hello")});
  EXPECT_EQ(Body(open.out), "Hello");
  std::string anonymousKey = SessionOf(open.out);

  auto anonymous = Curl({s.Url("/private/page")});
  EXPECT_EQ(anonymous.out.substr(0, 25), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(Header(anonymous.out, "WWW-Authenticate"), "Basic realm=\"Kexvaldrion\"");

  auto wrong = Curl({"-u", "alice:nope", s.Url("/private/page")});
  EXPECT_EQ(wrong.out.substr(0, 25), "HTTP/1.1 401 Unauthorized");
  auto notBasic = Curl({"-H", "Authorization: Bearer abc", s.Url("/private/page")});
  EXPECT_EQ(notBasic.out.substr(0, 25), "HTTP/1.1 401 Unauthorized");

  // Logging in changes the session key; the new session stays logged in.
  auto alice = Curl({"-b", jar, "-c", jar, "-u", "alice:wonder land", s.Url("/private/page")});
  EXPECT_EQ(alice.out.substr(0, 15), "HTTP/1.1 200 OK") << alice.out;
  EXPECT_EQ(Body(alice.out), "user=alice\n");
  std::string aliceKey = SessionOf(alice.out);
  EXPECT_NE(aliceKey, anonymousKey);
  auto again = Curl({"-b", jar, s.Url("/private/other")});
  EXPECT_EQ(Body(again.out), "user=alice\n");

  // The login cookie works too; bob is known but not on the list.
  auto cookie = Curl({"-b", "KXPassword=alice%2Fwonder%20land", s.Url("/private/x")});
  EXPECT_EQ(Body(cookie.out), "user=alice\n");
  auto bob = Curl({"-u", "bob:builder", s.Url("/private/x")});
  EXPECT_EQ(bob.out.substr(0, 25), "HTTP/1.1 500 Server Error");
  EXPECT_NE(Body(bob.out).find("ProcessRequest.AccessDenied"), std::string::npos);

  // A changed security file is read again at the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  WriteSecurity("bob");
  auto bobAgain = Curl({"-u", "bob:builder", s.Url("/private/x")});
  EXPECT_EQ(Body(bobAgain.out), "user=bob\n") << bobAgain.out;

  // A prefix without a list is closed to everybody but administrators.
  auto unlisted = Curl({"-u", "bob:builder", s.Url("/echo")});
  EXPECT_EQ(unlisted.out.substr(0, 25), "HTTP/1.1 500 Server Error");
}

TEST_F(KXHttpServerAccess, AWiderAddressNeedsAPrincipalStore) {
  KXMainThreadUnsafeScope section;
  KXHttpServer bare;
  EXPECT_FAILS_WITH(bare.Run(0, 1, 0, KXIPV4(0, 0, 0, 1)), "Run.NoPrincipals");
  EXPECT_FAILS_WITH(bare.Run(0, 1, 7, KXIPV4::localhost), "Run.UnknownProtocol");
}

// The lines of the HTTP log that hold a text.
std::vector<std::string> LogLinesWith(std::string const& text) {
  std::string log = KXTest::ReadFile(Utf8(KXHttpServer::GetLogFile()));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = log.find("\r\n"); end != std::string::npos; start = end + 2, end = log.find("\r\n", start)) {
    std::string line = log.substr(start, end - start);
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(KXHttpServer, ForwardedForIsHonouredOnlyFromTheTrustedProxy) {
  RunningServer s;
  // An address and a path of this run only.
  std::string address = "10.9." + std::to_string(getpid() % 250) + "." + std::to_string(time(nullptr) % 250);
  std::string path = "/fail/" + std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
  std::string request = "GET " + path + " HTTP/1.1\r\nX-Forwarded-For: 10.1.2.3, " + address + "\r\n\r\n";
  (void)Exchange(s.Port(), request);
  std::string encoded = Utf8(FromUtf8(path).EncodeURL());
  auto lines = LogLinesWith(encoded);
  ASSERT_FALSE(lines.empty());
  for (std::string const& line : lines) EXPECT_NE(line.find("|127.0.0.1|"), std::string::npos) << line;
  {
    KXMainThreadUnsafeScope section;
    s.server.trustedProxy = KXIPV4::localhost;
    s.server.hasTrustedProxy = 1;
  }
  (void)Exchange(s.Port(), request);
  EXPECT_FALSE(LogLinesWith("|" + address + "|").empty());
}

TEST(KXHttpServer, LogLinesAreEncodedAndDropSecrets) {
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  std::string mark = std::to_string(getpid()) + "x" + std::to_string(time(nullptr));
  MemoryRequest request("/login?user=al|ice&password=s3cr3t&Token=t0k&x=1");
  request.user = FromUtf8("a|b\r\nE|forged" + mark);
  ASSERT_EQ(server.LogEvent(u"Login\r\nI|fake", request), 0);
  KXError::SetNonSystemError("KX.System.IO/Tests/KXHttpServerTest", 7, "Site.Broken") << KXString(u"x");
  ASSERT_EQ(server.LogError(KXError::GetLastError(), request), 0);
  // One line each: what they hold cannot start a line of its own.
  auto lines = LogLinesWith(mark);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 2), "I|");
  EXPECT_EQ(lines[1].substr(0, 2), "E|");
  for (std::string const& line : lines) {
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(line.find("t0k"), std::string::npos);
    EXPECT_NE(line.find("|%2flogin%3fuser%3dal%7cice%26x%3d1|"), std::string::npos) << line;
    EXPECT_NE(line.find("|a%7cb%0d%0aE%7cforged" + mark + "|"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  EXPECT_NE(lines[0].find("|Login%0d%0aI%7cfake"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("KXHttpServerTest(7)%20Site.Broken"), std::string::npos) << lines[1];
}

TEST(KXHttpServerForms, DecodingEscapingAndRedirections) {
  KXMainThreadUnsafeScope section;
  KXTDictionary<KXString, KXString> params;
  KXHttpDecodeForm(u"a=1&b=%41+c&d&e=%4&f=%zz&g=caf%C3%A9&a=2", params);
  int found;
  EXPECT_EQ(Utf8(params.Get(u"a")), "2");
  EXPECT_EQ(Utf8(params.Get(u"b")), "A c");
  params.Get(u"d", found);
  EXPECT_TRUE(found);
  params.Get(u"e", found);
  EXPECT_FALSE(found);
  EXPECT_EQ(params.Get(u"f").Get()[0], 0);
  EXPECT_EQ(Utf8(params.Get(u"g")), "caf\xC3\xA9");

  EXPECT_EQ(Utf8(KXHttpEscapeHTML(u"<a href=\"x\">'&'</a>")), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(Utf8(KXHttpEscapeHTML(u"plain")), "plain");

  struct Case {
    char16_t const* target;
    bool local;
  };
  for (Case const& c : {Case{u"/next", true}, Case{u"page.html?x=1", true}, Case{u"/", true},
                        Case{u"//evil.example/", false}, Case{u"https://evil.example/", false},
                        Case{u"javascript:alert(1)", false}, Case{u"/\\evil", false}, Case{u"/a\r\nb", false},
                        Case{u"", false}})
    EXPECT_EQ(KXHttpIsLocalRedirect(c.target), c.local) << Utf8(c.target);

  EXPECT_EQ(Utf8(KXHttpDate(KXTime::FromUTC(1994, 11, 6, 8, 49, 37))), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(Utf8(KXHttpUrlForLog(u"/a?pwd=1&passWord=2&name=3&secret")), "/a?name=3");
}

// The status line of an answer, as "400 Bad Request".
std::string Status(std::string const& answer) {
  size_t end = answer.find("\r\n");
  return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? answer.substr(9, end - 9) : answer.substr(0, end);
}

TEST(KXHttpServer, AControlCharacterInThePathIsAnswered400) {
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  Site site;
  server.AddHandler(u"/", R<KXObject>(&site), KXHttpServer::Handles(&Site::Hello));
  struct Case {
    char const* url;
    char const* status;
  } const cases[] = {
      {"/index.html%00.txt", "400 Bad Request"}, {"/a%0Ab", "400 Bad Request"}, {"/a%1f", "400 Bad Request"},
      {"/a%7F", "400 Bad Request"},              {"/a\x01b", "400 Bad Request"}, {"/a\tb", "400 Bad Request"},
      {"/index.html", "200 OK"},                 {"/a%20b", "200 OK"},         {"/a?x=%00&y=%0A", "200 OK"},
      {"/a%2", "200 OK"},
  };
  for (Case const& c : cases) {
    MemoryRequest request(c.url);
    ASSERT_EQ(server.ProcessRequest(request, KXString(), KXString()), 0) << c.url;
    EXPECT_EQ(Status(request.Answer()), c.status) << c.url;
  }
}

TEST(KXHttpServer, ErrorAnswersNameNoLocalFiles) {
  struct Failing : KXObject {
    int Fail(KXHttpServer::Request&) {
      KXError::SetNonSystemError("KX.System.IO/Tests/KXHttpServerTest", 1, "Site.Broken")
          << KXString(u"/data/") << KXString(u"/home/someone/secret.txt") << KXString(u"plain");
      return 1;
    }
  } failing;
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  Site site;
  server.AddHandler(u"/data/", R<KXObject>(&failing), KXHttpServer::Handles(&Failing::Fail));
  server.AddHandler(u"/missing", R<KXObject>(&site), KXHttpServer::Handles(&Site::Missing));

  MemoryRequest report("/data/report?x=1");
  ASSERT_EQ(server.ProcessRequest(report, KXString(), KXString()), 0);
  std::string body = Body(report.Answer());
  EXPECT_EQ(Status(report.Answer()), "500 Server Error");
  EXPECT_NE(body.find("Site.Broken"), std::string::npos) << body;
  EXPECT_NE(body.find("<Arg>/data/</Arg>"), std::string::npos) << body;  // part of the request's own path
  EXPECT_NE(body.find("<Arg>plain</Arg>"), std::string::npos) << body;
  EXPECT_EQ(body.find("secret"), std::string::npos) << body;

  MemoryRequest missing("/missing");
  ASSERT_EQ(server.ProcessRequest(missing, KXString(), KXString()), 0);
  body = Body(missing.Answer());
  EXPECT_NE(body.find("OpenRead.open"), std::string::npos) << body;
  EXPECT_EQ(body.find("nonexistent-kx-folder"), std::string::npos) << body;
}

TEST(KXHttpServer, TheProbeServesItsFolderAndNothingBeyond) {
  KXTest::TempDir dir;
  std::string www = dir.File("www");
  ASSERT_EQ(mkdir(www.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((www + "/sub").c_str(), 0755), 0);
  KXTest::WriteFile(www + "/index.html", "<p>hi</p>");
  KXTest::WriteFile(dir.File("secret"), "s3cret");
  ASSERT_EQ(symlink("../secret", (www + "/link").c_str()), 0);
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  KXTest::WriteFile(www + "/big.bin", big);

  KXHttpTest::Process serve;
  ASSERT_TRUE(serve.Start({KXTest::ProbePath(), "serve", "0", www}, true));
  struct Case {
    char const* path;
    char const* status;
  } const cases[] = {
      {"/index.html", "200 OK"},
      {"/sub/", "404 Not Found"},  // a folder, not a file
      {"/index.html%00.txt", "400 Bad Request"},
      {"/../secret", "404 Not Found"},
      {"/%2e%2e/secret", "404 Not Found"},
      {"/link", "404 Not Found"},  // a link out of the folder
      {"/nothing", "404 Not Found"},
  };
  for (Case const& c : cases) {
    std::string answer = Exchange(serve.port, std::string("GET ") + c.path + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Status(answer), c.status) << c.path;
    EXPECT_EQ(answer.find(dir.Path()), std::string::npos) << c.path << answer;
    EXPECT_EQ(answer.find("s3cret"), std::string::npos) << c.path;
  }
  EXPECT_EQ(Body(Exchange(serve.port, "GET /index.html HTTP/1.1\r\n\r\n")), "<p>hi</p>");
  EXPECT_EQ(Body(Exchange(serve.port, "GET /big.bin HTTP/1.1\r\n\r\n")), big);
}

TEST(KXHttpServer, TemplateHandlersFillTheirPage) {
  struct Pages : KXObject {
    int Fill(KXHttpServer::StreamTemplate& page, KXHttpServer::Request&) {
      return page.Get(u"title").Write("Filled", 6);
    }
  } pages;
  KXMainThreadUnsafeScope section;
  KXHttpServer server;
  server.AddHandler(u"/page", u"Templates/WebFormResponse.html", R<KXObject>(&pages),
                    KXHttpServer::Templates(&Pages::Fill));
  MemoryRequest request("/page");
  ASSERT_EQ(server.ProcessRequest(request, KXString(), KXString()), 0);
  std::string answer = request.Answer();
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(Body(answer).find("<title>Filled</title>"), std::string::npos) << answer;
}

}  // namespace

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(KXHttpServer, WrkLoadRunHasNoErrorsAndMemoryStaysSteady) {
  KX_REQUIRE_PROGRAM("wrk", "wrk");
  RunningServer s;
  ASSERT_GT(s.Port(), 0);
  auto run = [&](char const* duration) {
    return KXTest::Run({"wrk", "-t2", "-c16", duration, s.Url("/hello")});
  };
  auto first = run("-d10s");
  ASSERT_EQ(first.status, 0) << first.err;
  long afterFirst = ResidentKb();
  auto second = run("-d3s");
  long afterSecond = ResidentKb();
  for (auto const* r : {&first, &second}) {
    EXPECT_EQ(r->out.find("Socket errors"), std::string::npos) << r->out;
    EXPECT_EQ(r->out.find("Non-2xx"), std::string::npos) << r->out;
    EXPECT_NE(r->out.find("requests in"), std::string::npos) << r->out;
  }
  // Sessions are capped and connections closed: a second run grows nothing
  // much. (AddressSanitizer keeps freed blocks aside, so there its leak check
  // at exit stands for this one.)
#if defined(__SANITIZE_ADDRESS__)
  bool const sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  bool const sanitized = true;
#else
  bool const sanitized = false;
#endif
#else
  bool const sanitized = false;
#endif
  if (!sanitized) {
    EXPECT_LT(afterSecond - afterFirst, 8 * 1024) << afterFirst << " kB, then " << afterSecond << " kB";
  }
  KXMainThreadUnsafeScope section;
  EXPECT_LE(s.server.sessions.GetCount(), s.server.maxSessions);
  // Connections that wrk dropped at its end are given up at the latest when
  // the request head's deadline (10 s) passes.
  for (int i = 0; i < 1200 && s.server.requestsInProgress; ++i) KXThread::Sleep(10);
  EXPECT_EQ(s.server.requestsInProgress, 0);
}

}  // namespace

namespace {

// Handler classes made by name when a server runs: one that adds a page,
// one that fails.
class KXTestHttpPageHandler : public KXHttpHandler {
  KX_DECLARE_TYPE()

 public:
  int Initialize(R<KXHttpServer> const& server) override {
    return server->AddHandler(u"/from-handler", R<KXObject>(&_site), KXHttpServer::Handles(&Site::Hello));
  }

 private:
  Site _site;
};
KX_DEFINE_TYPE(KXTestHttpPageHandler, KXHttpHandler)

class KXTestHttpFailingHandler : public KXHttpHandler {
  KX_DECLARE_TYPE()

 public:
  int Initialize(R<KXHttpServer> const&) override {
    KXError::SetNonSystemError("KX.System.IO/Tests/KXHttpServerTest", 1, "Site.Broken");
    return 1;
  }
};
KX_DEFINE_TYPE(KXTestHttpFailingHandler, KXHttpHandler)

int const kRegistered = KXRegisterHttpHandler(u"KXTestHttpPageHandler", []() -> KXHttpHandler* {
  return new KXTestHttpPageHandler;
}) + KXRegisterHttpHandler(u"KXTestHttpFailingHandler", []() -> KXHttpHandler* { return new KXTestHttpFailingHandler; });

TEST(KXHttpServer, RegisteredHandlerClassesStartOnTheirOwnThreads) {
  RunningServer s;
  ASSERT_GT(s.Port(), 0);
  int page = 0, failing = 0;
  for (int i = 0; i < 200 && (page < 2 || failing < 2); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    KXMainThreadUnsafeScope section;
    page = s.server.handlerStatus.Get(u"KXTestHttpPageHandler");
    failing = s.server.handlerStatus.Get(u"KXTestHttpFailingHandler");
  }
  EXPECT_EQ(page, KXHttpServer::HandlerRunning);
  EXPECT_EQ(failing, KXHttpServer::HandlerFailed);
  {
    KXMainThreadUnsafeScope section;
    EXPECT_EQ(s.server.handlerObjects.count, 1);
  }
  EXPECT_EQ(Body(Exchange(s.Port(), "GET /from-handler HTTP/1.1\r\n\r\n")), "Hello");
  (void)kRegistered;
}

}  // namespace
