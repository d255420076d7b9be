// The user store: both file formats, reloading, the account operations and
// their errors, password checks, reserved names, atomic private saves and the
// lock around load-change-save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KXError.h"
#include "KXEventLog.h"
#include "KXPassword.h"
#include "KXProcessConfig.h"
#include "KXSecPOXML.h"
#include "KXSettings.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;
std::vector<std::string> Texts(KXTList<KXString> const& list) {
  std::vector<std::string> out;
  for (KXString const& s : list) out.push_back(Utf8(s));
  return out;
}

// The category of the most recent event-log entry.
std::string LastLoggedCategory() {
  KXXmlDom dom;
  KXEventLog::GetRoundBuffer(dom);
  KXXmlDom const* log = dom.GetChild(u"event-log");
  if (!log || !log->children.count) return "";
  return Utf8(log->children[log->children.count - 1].GetAttribute(u"category"));
}

std::string FirstKey() {
  char const* key = KXError::GetLastError().GetFirstKey();
  return key ? key : "";
}

class KXSecPOXMLTest : public testing::Test {
 protected:
  KXTest::TempDir dir;
  KXFilePath Folder() const { return FromUtf8(dir.Path()); }
  void WriteUsers(std::string const& xml) { KXTest::WriteFile(dir.File("Users.xml"), xml); }
  void WriteGroups(std::string const& xml) { KXTest::WriteFile(dir.File("Groups.xml"), xml); }
};

TEST_F(KXSecPOXMLTest, MissingFilesReadAsEmptyAndTheFirstUserDoesNotLockTheStore) {
  KXSecPOXML store(Folder());
  KXTList<KXString> logins;
  EXPECT_EQ(store.GetUsers(logins), 0);
  EXPECT_EQ(logins.count, 0);
  EXPECT_TRUE(store.GetEMail(u"alice").IsEmpty());

  KXString password;
  ASSERT_EQ(store.CreateUser(u"alice", password), 0);
  EXPECT_EQ(password.Length(), 8);
  struct stat st;
  ASSERT_EQ(stat(dir.File("Users.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string file = KXTest::ReadFile(dir.File("Users.xml"));
  EXPECT_EQ(file.find(Utf8(password)), std::string::npos);
  EXPECT_NE(file.find(Utf8(KXPassword::GetPasswordHash(password))), std::string::npos);

  // "Groups.xml" is still missing: every later operation still works.
  KXSecPOXML again(Folder());
  KXString login(u"alice");
  EXPECT_EQ(again.PasswordCheck(login, password), 0);
  ASSERT_EQ(again.SetEMail(u"alice", u"alice@example.org"), 0);
  EXPECT_EQ(Utf8(store.GetEMail(u"alice")), "alice@example.org");
  logins.RemoveAll();
  ASSERT_EQ(store.GetUsers(logins), 0);
  EXPECT_EQ(Texts(logins), std::vector<std::string>{"alice"});
}

TEST_F(KXSecPOXMLTest, ReadsBothFormatsAndWritesUsersBack) {
  WriteUsers(
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<Whatever>\n"
      "  <User Login='alice' EMail='a@x.org' Password='p1'>\n"
      "    <Property name='city'>Lyon</Property>\n"
      "    <Other name='skipped'>x</Other>\n"
      "    <Property name='floor'>3</Property>\n"
      "  </User>\n"
      "  <User Login='bob' Password='old'/>\n"
      "  <Note>skipped</Note>\n"
      "  <User Login='carol' EMail='a@x.org'/>\n"
      "  <User Login='bob' EMail='b@x.org' Password='p2'/>\n"
      "</Whatever>\n");
  WriteGroups(
      "<Groups>\n"
      "  <Group Name='Editors'><User>alice</User><User>ghost</User><User>carol</User></Group>\n"
      "  <Group Name='Readers'><User>alice</User></Group>\n"
      "  <Group Name='Empty'/>\n"
      "</Groups>\n");
  KXSecPOXML store(Folder());
  ASSERT_EQ(store.Load(), 0);
  ASSERT_EQ(store.users.GetCount(), 3);
  EXPECT_EQ(Utf8(store.users.KeyAt(0)), "alice");
  EXPECT_EQ(Utf8(store.users.KeyAt(1)), "bob");
  EXPECT_EQ(Utf8(store.users.KeyAt(2)), "carol");
  KXSecPOXML::User const& alice = store.users.Get(u"alice");
  EXPECT_EQ(Utf8(alice.password), "p1");
  EXPECT_EQ(alice.properties.GetCount(), 2);
  EXPECT_EQ(Utf8(alice.properties.Get(u"floor")), "3");
  EXPECT_TRUE(alice.groups.Contains(u"Editors"));
  EXPECT_TRUE(alice.groups.Contains(u"Readers"));
  // The later entry of a login wins.
  EXPECT_EQ(Utf8(store.users.Get(u"bob").password), "p2");
  EXPECT_EQ(Utf8(store.users.Get(u"bob").email), "b@x.org");
  EXPECT_TRUE(store.users.Get(u"carol").password.IsEmpty());

  EXPECT_EQ(Utf8(store.GetLogin(u"a@x.org")), "alice");
  EXPECT_TRUE(store.GetLogin(u"nobody@x.org").IsEmpty());
  KXTList<KXString> names;
  ASSERT_EQ(store.GetUserProperties(u"alice", names), 0);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"city", "floor"}));
  KXString value(u"stale");
  ASSERT_EQ(store.GetUserProperty(u"alice", u"missing", value), 0);
  EXPECT_TRUE(value.IsEmpty());

  // Search: an empty value selects users without the property too.
  struct Search {
    std::vector<std::pair<char16_t const*, char16_t const*>> criteria;
    std::vector<std::string> logins;
  } const searches[] = {
      {{}, {"alice", "bob", "carol"}},
      {{{u"city", u"Lyon"}}, {"alice"}},
      {{{u"city", u"Lyon"}, {u"floor", u"4"}}, {}},
      {{{u"city", u""}}, {"bob", "carol"}},
  };
  for (Search const& s : searches) {
    KXTDictionary<KXString, KXString> criteria;
    for (auto const& c : s.criteria) criteria.Set(c.first, c.second);
    KXTList<KXString> found;
    ASSERT_EQ(store.SearchUser(criteria, found), 0);
    EXPECT_EQ(Texts(found), s.logins);
  }

  ASSERT_EQ(store.SetUserProperty(u"carol", u"city", u"Nantes & <Brest>"), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("Users.xml")),
            "<?xml version='1.0' encoding='UTF-8'?>\n"
            "<Users>\n"
            "  <User Login='alice' EMail='a@x.org' Password='p1'>\n"
            "    <Property name='city'>Lyon</Property>\n"
            "    <Property name='floor'>3</Property>\n"
            "  </User>\n"
            "  <User Login='bob' EMail='b@x.org' Password='p2'></User>\n"
            "  <User Login='carol' EMail='a@x.org' Password=''>\n"
            "    <Property name='city'>Nantes &amp; &lt;Brest&gt;</Property>\n"
            "  </User>\n"
            "</Users>");
  // "Groups.xml" is never written.
  EXPECT_NE(KXTest::ReadFile(dir.File("Groups.xml")).find("Empty"), std::string::npos);

  // Deleting keeps the order of the others.
  ASSERT_EQ(store.DeleteUser(u"alice"), 0);
  KXTList<KXString> logins;
  ASSERT_EQ(store.GetUsers(logins), 0);
  EXPECT_EQ(Texts(logins), (std::vector<std::string>{"bob", "carol"}));
}

TEST_F(KXSecPOXMLTest, ChangesToEitherFileAreSeenAtTheNextOperation) {
  WriteUsers("<Users><User Login='alice'/><User Login='bob'/></Users>");
  KXSecPOXML store(Folder());
  EXPECT_FALSE(store.IsPartOf(u"alice", u"Editors"));
  WriteGroups("<Groups><Group Name='Editors'><User>alice</User></Group></Groups>");
  EXPECT_TRUE(store.IsPartOf(u"alice", u"Editors"));
  EXPECT_FALSE(store.IsPartOf(u"bob", u"Editors"));
  WriteUsers("<Users><User Login='alice' EMail='new@x.org'/></Users>");
  EXPECT_EQ(Utf8(store.GetEMail(u"alice")), "new@x.org");
}

TEST_F(KXSecPOXMLTest, IsPartOfByNameOrMembershipButNeverByAReservedOrGroupName) {
  WriteUsers(
      "<Users><User Login='alice'/><User Login='Administrators'/><User Login='Editors'/>"
      "<User Login='root'/></Users>");
  WriteGroups(
      "<Groups><Group Name='Editors'><User>alice</User></Group>"
      "<Group Name='Administrators'><User>root</User></Group></Groups>");
  KXSecPOXML store(Folder());
  struct Case {
    char16_t const* user;
    char16_t const* principal;
    bool expected;
  } const cases[] = {
      {u"alice", u"alice", true},
      {u"dave", u"dave", true},  // a name is itself, store or not
      {u"alice", u"Editors", true},
      {u"alice", u"editors", false},
      {u"alice", u"Administrators", false},
      {u"root", u"Administrators", true},
      {u"Administrators", u"Administrators", false},  // an account of that name is no member
      {u"Editors", u"Editors", false},
      {u"Anonymous", u"Anonymous", true},
  };
  for (Case const& c : cases) EXPECT_EQ(store.IsPartOf(c.user, c.principal), c.expected) << Utf8(c.user) << " " << Utf8(c.principal);
}

TEST_F(KXSecPOXMLTest, AccountOperationsReportTheirErrors) {
  WriteUsers("<Users><User Login='alice'/></Users>");
  WriteGroups("<Groups><Group Name='Editors'/></Groups>");
  KXSecPOXML store(Folder());
  KXString password;
  struct Case {
    char const* name;
    std::function<int()> run;
    char const* key;
  } const cases[] = {
      {"create existing", [&] { return store.CreateUser(u"alice", password); }, "CreateUser.UserAlreadyExists"},
      {"create Everybody", [&] { return store.CreateUser(u"Everybody", password); }, "CreateUser.ReservedName"},
      {"create Anonymous", [&] { return store.CreateUser(u"Anonymous", password); }, "CreateUser.ReservedName"},
      {"create Administrators", [&] { return store.CreateUser(u"Administrators", password); },
       "CreateUser.ReservedName"},
      {"create a group's name", [&] { return store.CreateUser(u"Editors", password); }, "CreateUser.ReservedName"},
      {"create empty", [&] { return store.CreateUser(u"", password); }, "CreateUser.EmptyLogin"},
      {"delete", [&] { return store.DeleteUser(u"bob"); }, "SetPassword.UserDoeNotExists"},
      {"e-mail", [&] { return store.SetEMail(u"bob", u"b@x.org"); }, "SetPassword.UserDoeNotExists"},
      {"set password", [&] { return store.SetPassword(u"bob", u"pw"); }, "SetPassword.UserDoeNotExists"},
      {"reset password", [&] { return store.ResetPassword(u"bob", password); }, "SetPassword.UserDoeNotExists"},
      {"property", [&] { return store.SetUserProperty(u"bob", u"k", u"v"); }, "SetUserProperty.UserNotFound"},
  };
  std::string const before = KXTest::ReadFile(dir.File("Users.xml"));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(FirstKey(), c.key);
  }
  EXPECT_TRUE(password.IsEmpty());
  EXPECT_EQ(KXTest::ReadFile(dir.File("Users.xml")), before);
}

TEST_F(KXSecPOXMLTest, PasswordChecks) {
  std::string const hash = Utf8(KXPassword::GetPasswordHash(u"right"));
  std::string const compat = Utf8(KXPassword::GetPasswordHashCompat(u"old"));
  WriteUsers("<Users><User Login='hashed' Password='" + hash + "'/><User Login='compat' Password='" + compat +
             "'/><User Login='plain' Password='clear'/><User Login='none'/></Users>");
  KXSecPOXML store(Folder());
  struct Case {
    char16_t const* login;
    KXString password;
    int expected;
  } const cases[] = {
      {u"hashed", u"right", 0},
      {u"hashed", FromUtf8(hash), 0},  // the stored text itself
      {u"hashed", u"wrong", 1},
      {u"hashed", u"", 1},
      {u"compat", u"old", 0},
      {u"plain", u"clear", 0},
      {u"plain", KXPassword::GetPasswordHash(u"clear"), 0},  // a caller passing the hash
      {u"plain", KXPassword::GetPasswordHashCompat(u"clear"), 0},
      {u"plain", u"Clear", 1},
      // An account stored without a password does not open by default.
      {u"none", u"", 1},
      {u"none", KXPassword::GetPasswordHash(u""), 1},
      {u"none", u"anything", 1},
      {u"nobody", u"right", 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(c.login) + " / " + Utf8(c.password));
    KXString login(c.login);
    EXPECT_EQ(store.PasswordCheck(login, c.password), c.expected);
    if (c.expected) {
      // Unknown login and wrong password look the same to the caller; the
      // log tells them apart.
      EXPECT_EQ(FirstKey(), "PasswordCheck.BadPassword");
      EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
      std::string logged = LastLoggedCategory();
      bool unknown = std::u16string(c.login) == u"nobody";
      EXPECT_NE(logged.find(unknown ? "SetPassword.BadPassword" : "PasswordCheck.BadPassword"), std::string::npos)
          << logged;
    }
  }

  // The setting lets empty passwords open accounts stored without one.
  KXTDictionary<KXString, KXInteger>& integers = KXSettings::GetSettings(u"Security", u"Users")->integers;
  integers.Set(u"AllowEmptyPassword", 1);
  KXString none(u"none");
  EXPECT_EQ(store.PasswordCheck(none, u""), 0);
  EXPECT_EQ(store.PasswordCheck(none, KXPassword::GetPasswordHash(u"")), 0);
  EXPECT_EQ(store.PasswordCheck(none, u"anything"), 1);
  integers.Set(u"AllowEmptyPassword", 0);
  EXPECT_EQ(store.PasswordCheck(none, u""), 1);

  KXString generated;
  ASSERT_EQ(store.ResetPassword(u"plain", generated), 0);
  KXString plain(u"plain");
  EXPECT_EQ(store.PasswordCheck(plain, u"clear"), 1);
  EXPECT_EQ(store.PasswordCheck(plain, generated), 0);
  ASSERT_EQ(store.SetPassword(u"plain", u"chosen"), 0);
  EXPECT_EQ(store.PasswordCheck(plain, u"chosen"), 0);
  EXPECT_EQ(Utf8(store.users.Get(u"plain").password), Utf8(KXPassword::GetPasswordHash(u"chosen")));
}

TEST_F(KXSecPOXMLTest, MalformedFileFailsLoadingAndKeepsTheTable) {
  WriteUsers("<Users><User Login='alice' EMail='a@x.org'/></Users>");
  KXSecPOXML store(Folder());
  ASSERT_EQ(store.Load(), 0);
  WriteUsers("<Users><User Login='alice'");
  EXPECT_EQ(store.Load(), 1);
  EXPECT_EQ(Utf8(store.GetEMail(u"alice")), "a@x.org");
  KXString password;
  EXPECT_EQ(store.CreateUser(u"bob", password), 1);
  KXTList<KXString> logins;
  EXPECT_EQ(store.GetUsers(logins), 1);
  EXPECT_EQ(KXTest::ReadFile(dir.File("Users.xml")), "<Users><User Login='alice'");
}

TEST_F(KXSecPOXMLTest, ChangesNeverDropAccountsAddedByAnotherProgram) {
  WriteUsers("<Users><User Login='alice'/></Users>");
  KXSecPOXML first(Folder()), second(Folder());
  ASSERT_EQ(first.Load(), 0);
  KXString password;
  ASSERT_EQ(second.CreateUser(u"bob", password), 0);
  // The first store's table predates bob: its change reloads first.
  ASSERT_EQ(first.SetUserProperty(u"bob", u"city", u"Lyon"), 0);
  ASSERT_EQ(first.SetUserProperty(u"alice", u"city", u"Nice"), 0);
  KXTList<KXString> logins;
  ASSERT_EQ(second.GetUsers(logins), 0);
  EXPECT_EQ(Texts(logins), (std::vector<std::string>{"alice", "bob"}));
  KXString city;
  ASSERT_EQ(second.GetUserProperty(u"bob", u"city", city), 0);
  EXPECT_EQ(Utf8(city), "Lyon");
}

TEST_F(KXSecPOXMLTest, ChangesWaitForTheStoreLock) {
  KXSecPOXML store(Folder());
  int fd = open(dir.File("Users.xml.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::atomic<int> result{-1};
  std::thread writer([&] {
    KXString password;
    result = store.CreateUser(u"alice", password);
  });
  usleep(300 * 1000);
  EXPECT_EQ(result.load(), -1);
  EXPECT_FALSE(KXTest::ReadFile(dir.File("Users.xml")).size());
  flock(fd, LOCK_UN);
  close(fd);
  writer.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_NE(KXTest::ReadFile(dir.File("Users.xml")).find("alice"), std::string::npos);
}

TEST(KXSecPOXMLStoreTest, StoreLivesInTheConfigurationDirectory) {
  KXFilePath saved = KXProcessConfig::_directory;
  KXProcessConfig::_directory = KXFilePath();
  EXPECT_EQ(KXSecPOXML::GetStoreFolder(), KXFilePath::GetLocalConfiguration(KXFilePath::kMakerName));
  ASSERT_EQ(KXProcessConfig::SetConfigurationDirectory(u"/srv/config"), 0);
  EXPECT_EQ(KXSecPOXML::GetStoreFolder(), u"/srv/config");
  KXSecPOXML store;
  EXPECT_EQ(store.GetUsersPath(), u"/srv/config/Users.xml");
  KXProcessConfig::_directory = saved;
  EXPECT_TRUE(store.GetType().Is(KXSecPO::GetClassType()));
  EXPECT_EQ(Utf8(store.GetType().GetName()), "KXSecPOXML");
}

}  // namespace
