// The access-rights client: answers remembered per connection state, the
// "check-ACL" exchange, the encrypted offline cache with its validity and
// its older forms, and the change event.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "KXCryptoAES.h"
#include "KXError.h"
#include "KXSecACLClient.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;
// The fake security service: answers by grant key, counts requests.
struct Service {
  static std::map<std::string, std::string> answers;  // "name/privilege" to the answer's text
  static std::vector<std::string> asked;
  static bool fail;
  static int Request(KXString const& url, KXXmlDom const& request, KXXmlDom& answer) {
    EXPECT_TRUE(url.EndWith(u"/Security")) << Utf8(url);
    EXPECT_EQ(Utf8(request.name), "check-ACL");
    EXPECT_EQ(request.children.count, 0);
    std::string key = Utf8(request.GetAttribute(u"name")) + "/" + Utf8(request.GetAttribute(u"privilege"));
    asked.push_back(key);
    if (fail) {
      KXError::SetNonSystemError("KX.System.Crypto/Tests/Service", __LINE__, "XMLRequest.Unreachable");
      return 1;
    }
    answer = KXXmlDom();
    answer.name = u"answer";
    answer.text = FromUtf8(answers.count(key) ? answers[key] : "false");
    return 0;
  }
};
std::map<std::string, std::string> Service::answers;
std::vector<std::string> Service::asked;
bool Service::fail = false;

std::string gWorkspace;
KXString Workspace() { return FromUtf8(gWorkspace); }

class Listener : public KXObject {
 public:
  int count = 0;
  void OnChange(R<KXObject> const&, KXEvent const& event, R<KXObject> const& argument) {
    EXPECT_EQ(event, KXSecACLClient::GetAuthorizationChangeEvent());
    EXPECT_TRUE(argument == nullptr);
    ++count;
  }
};

// Writes a cache file as the layout says, encrypted under name + "Commands".
void WriteCache(KXFilePath const& path, KXString const& name, std::string const& xml) {
  KXStreamBufferMemory encrypted;
  KXCryptoAES aes;
  ASSERT_EQ(aes.OpenEncrypt(KXCryptoAES::CreateKey(name + u"Commands"), &encrypted), 0);
  ASSERT_EQ(aes.Write(xml.data(), static_cast<unsigned>(xml.size())), 0);
  ASSERT_EQ(aes.Close(), 0);
  ASSERT_EQ(path.dirname().IsDirectory() || path.dirname().CreateDir() == 0, true);
  KXTest::WriteFile(Utf8(path), std::string(reinterpret_cast<char const*>(encrypted.GetBuffer()),
                                            static_cast<size_t>(encrypted.GetSize64())));
}

std::string Ago(float seconds) { return Utf8((KXTime::GetNow() + (-seconds)).ToString()); }

class KXSecACLClientTest : public testing::Test {
 protected:
  void SetUp() override {
    Service::answers.clear();
    Service::asked.clear();
    Service::fail = false;
    gWorkspace.clear();
    KXSecACLClient::_request = &Service::Request;
    KXSecACLClient::_getWorkspace = &Workspace;
    client().AddCallback(&listener, KXSecACLClient::AuthorizationChange, KXEventSource::Fn(&Listener::OnChange));
  }
  void TearDown() override { client().LoadAuthorizations(KXSecACLClient::Offline, KXString()); }

  static KXSecACLClient& client() { return KXSecACLClient::GetInstance(); }
  int Ask(char16_t const* name, char16_t const* privilege = u"execute") {
    KXSecACLClient::Authorization answer = 7;
    EXPECT_EQ(client().GetAuthorization(name, privilege, answer), 0);
    return answer;
  }

  Listener listener;
};

TEST_F(KXSecACLClientTest, OfflineWithoutCacheRefusesWithoutAsking) {
  EXPECT_EQ(&KXSecACLClient::GetInstance(), &client());
  EXPECT_EQ(client().LoadAuthorizations(KXSecACLClient::Offline, u"nobody-yet"), 0);
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(Ask(u"Commands/Print"), KXSecACLClient::Refused);
  EXPECT_TRUE(Service::asked.empty());
}

TEST_F(KXSecACLClientTest, OnlineAsksEachKeyOnceAndOnlyExactTrueGrants) {
  Service::answers = {{"a/execute", "true"}, {"b/execute", "True"}, {"c/execute", " true"}, {"d/read", "true "}};
  client().LoadAuthorizations(KXSecACLClient::Online, u"alice");
  EXPECT_EQ(listener.count, 1);
  struct Case {
    char16_t const* name;
    char16_t const* privilege;
    int answer;
  } const cases[] = {
      {u"a", u"execute", KXSecACLClient::Granted}, {u"b", u"execute", KXSecACLClient::Refused},
      {u"c", u"execute", KXSecACLClient::Refused}, {u"d", u"read", KXSecACLClient::Refused},
      {u"a", u"read", KXSecACLClient::Refused},
  };
  for (int round = 0; round < 2; ++round)
    for (Case const& c : cases) EXPECT_EQ(Ask(c.name, c.privilege), c.answer) << Utf8(c.name);
  EXPECT_EQ(Service::asked, (std::vector<std::string>{"a/execute", "b/execute", "c/execute", "d/read", "a/read"}));
}

TEST_F(KXSecACLClientTest, FailedExchangeIsNotRemembered) {
  Service::answers = {{"a/execute", "true"}};
  client().LoadAuthorizations(KXSecACLClient::Online, u"alice");
  Service::fail = true;
  KXSecACLClient::Authorization answer = KXSecACLClient::Granted;
  EXPECT_EQ(client().GetAuthorization(u"a", u"execute", answer), 1);
  EXPECT_EQ(answer, KXSecACLClient::Refused);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "XMLRequest.Unreachable");
  Service::fail = false;
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Granted);
  EXPECT_EQ(Service::asked.size(), 2u);
}

TEST_F(KXSecACLClientTest, GrantsSurviveOfflineForTheSameUserOnly) {
  Service::answers = {{"a/execute", "true"}, {"b/execute", "false"}};
  client().LoadAuthorizations(KXSecACLClient::Online, u"carol");
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Granted);
  EXPECT_EQ(Ask(u"b"), KXSecACLClient::Refused);

  KXFilePath path = KXSecACLClient::GetCachePath(u"carol");
  struct stat st;
  ASSERT_EQ(stat(Utf8(path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string stored = KXTest::ReadFile(Utf8(path));
  EXPECT_EQ(stored.substr(0, 4), std::string("\x67\x45\xfc\xab", 4));
  EXPECT_EQ(stored.find("a/execute"), std::string::npos);

  client().LoadAuthorizations(KXSecACLClient::Offline, u"carol");
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Granted);
  EXPECT_EQ(Ask(u"b"), KXSecACLClient::Refused);  // refusals are never cached
  client().LoadAuthorizations(KXSecACLClient::Offline, u"dave");
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Refused);
  EXPECT_EQ(listener.count, 3);
  EXPECT_EQ(Service::asked.size(), 2u);
}

TEST_F(KXSecACLClientTest, CacheEntriesCountWhileValid) {
  std::string const xml =
      "<command-authorization version='1'>"
      "<authorized time='" + Ago(9 * 86400.0f) + "'>nine-days/execute</authorized>"
      "<authorized time='" + Ago(10 * 86400.0f + 60) + "'>ten-days/execute</authorized>"
      "<authorized time='" + Ago(400 * 86400.0f) + "'>long-ago/execute</authorized>"
      "<authorized time='" + Ago(800 * 86400.0f) + "'>too-long-ago/execute</authorized>"
      "<authorized time='" + Ago(-60.0f) + "'>next-minute/execute</authorized>"
      "<authorized time='" + Ago(-3600.0f) + "'>next-hour/execute</authorized>"
      "<authorized time='not a time'>bad-time/execute</authorized>"
      "<other time='" + Ago(0) + "'>other/execute</other>"
      "</command-authorization>";
  WriteCache(KXSecACLClient::GetCachePath(u"erin"), u"erin", xml);
  struct Case {
    char16_t const* resource;
    int standard, production;
  } const cases[] = {
      {u"nine-days", 0, 0},    {u"ten-days", 1, 0},    {u"long-ago", 1, 0}, {u"too-long-ago", 1, 1},
      {u"next-minute", 0, 0},  {u"next-hour", 1, 1},   {u"bad-time", 1, 1}, {u"other", 1, 1},
  };
  for (std::string workspace : {"", "Production_NILBE"}) {
    gWorkspace = workspace;
    client().LoadAuthorizations(KXSecACLClient::Offline, u"erin");
    for (Case const& c : cases)
      EXPECT_EQ(Ask(c.resource), workspace.empty() ? c.standard : c.production) << workspace << Utf8(c.resource);
  }
}

TEST_F(KXSecACLClientTest, OlderFilesAreStillRead) {
  // Version 0: bare resource names mean "/execute"; and the name of the file
  // in the standard Base64 alphabet ("???" is "Pz8/").
  KXFilePath old = KXSecACLClient::GetOldCachePath(u"???");
  EXPECT_TRUE(Utf8(old).find("/Cache/Pz8/.kxconnection") != std::string::npos) << Utf8(old);
  EXPECT_TRUE(Utf8(KXSecACLClient::GetCachePath(u"???")).find("/Cache/Pz8_.kxconnection") != std::string::npos);
  WriteCache(old, u"???",
             "<command-authorization><authorized time='" + Ago(60) + "'>Commands/Print</authorized>"
             "</command-authorization>");
  client().LoadAuthorizations(KXSecACLClient::Offline, u"???");
  EXPECT_EQ(Ask(u"Commands/Print"), KXSecACLClient::Granted);
  EXPECT_EQ(Ask(u"Commands/Print", u"read"), KXSecACLClient::Refused);

  // A new grant writes the new name and keeps the grants already cached.
  Service::answers = {{"Commands/Save/execute", "true"}};
  client().LoadAuthorizations(KXSecACLClient::Online, u"???");
  EXPECT_EQ(Ask(u"Commands/Save"), KXSecACLClient::Granted);
  EXPECT_TRUE(KXSecACLClient::GetCachePath(u"???").IsFile());
  client().LoadAuthorizations(KXSecACLClient::Offline, u"???");
  EXPECT_EQ(Ask(u"Commands/Save"), KXSecACLClient::Granted);
  EXPECT_EQ(Ask(u"Commands/Print"), KXSecACLClient::Granted);
}

TEST_F(KXSecACLClientTest, ForeignOrDamagedCacheReadsAsNoGrants) {
  std::string const xml = "<command-authorization version='1'><authorized time='" + Ago(60) +
                          "'>a/execute</authorized></command-authorization>";
  // Encrypted for another user, then plain garbage.
  WriteCache(KXSecACLClient::GetCachePath(u"frank"), u"grace", xml);
  client().LoadAuthorizations(KXSecACLClient::Offline, u"frank");
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Refused);
  KXTest::WriteFile(Utf8(KXSecACLClient::GetCachePath(u"frank")), "garbage");
  client().LoadAuthorizations(KXSecACLClient::Offline, u"frank");
  EXPECT_EQ(Ask(u"a"), KXSecACLClient::Refused);
  // An online grant replaces the damaged file.
  Service::answers = {{"b/execute", "true"}};
  client().LoadAuthorizations(KXSecACLClient::Online, u"frank");
  EXPECT_EQ(Ask(u"b"), KXSecACLClient::Granted);
  client().LoadAuthorizations(KXSecACLClient::Offline, u"frank");
  EXPECT_EQ(Ask(u"b"), KXSecACLClient::Granted);
}

}  // namespace
