// Access-control lists: the access check as a table over a real user store,
// the XML and binary forms, and sets of lists.

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXSecACL.h"
#include "KXSecACLSet.h"
#include "KXSecPOXML.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;
KXXmlDom Parse(std::string const& xml) {
  KXStreamBufferConst in(xml.data(), static_cast<unsigned>(xml.size()));
  KXXmlDom dom;
  EXPECT_EQ(KXXmlParser::Parse(in, dom), 0);
  return dom;
}

class KXSecACLTest : public testing::Test {
 protected:
  void SetUp() override {
    KXTest::WriteFile(dir.File("Users.xml"),
                      "<Users><User Login='alice'/><User Login='bob'/><User Login='carol'/><User Login='root'/>"
                      "<User Login='Administrators'/><User Login='Editors'/><User Login='Anonymous'/></Users>");
    // A group named "Everybody" that lists "Anonymous" must not let an
    // anonymous request through an "Everybody" pair.
    KXTest::WriteFile(dir.File("Groups.xml"),
                      "<Groups><Group Name='Administrators'><User>root</User></Group>"
                      "<Group Name='Editors'><User>alice</User></Group>"
                      "<Group Name='Everybody'><User>Anonymous</User></Group></Groups>");
    store = new KXSecPOXML(FromUtf8(dir.Path()));
  }
  void TearDown() override { delete store; }

  KXTest::TempDir dir;
  KXSecPOXML* store = nullptr;
};

TEST_F(KXSecACLTest, AccessChecks) {
  KXSecACL acl;
  ASSERT_EQ(acl.Unstream(Parse("<ACL>"
                               "<Pair A='read' I='Everybody'/>"
                               "<Pair A='write' I='Editors'/>"
                               "<Pair A='FullControl' I='carol'/>"
                               "<Pair A='delete' I='Anonymous'/>"
                               "<Pair A='fullcontrol' I='bob'/>"
                               "<Pair A='print' I='dave'/>"
                               "<Note A='write' I='bob'/>"
                               "</ACL>")),
            0);
  ASSERT_EQ(acl.pairs.count, 6);
  struct Case {
    char16_t const* privilege;
    char16_t const* user;
    int expected;
  } const cases[] = {
      {u"read", u"alice", 0},          // Everybody: every logged-in user
      {u"read", u"unknown", 0},
      {u"read", u"Anonymous", 1},      // ... but never the anonymous user,
      {u"read", u"", 1},               // however the request names it
      {u"write", u"alice", 0},         // group member
      {u"write", u"bob", 1},
      {u"write", u"Editors", 1},       // an account named like the group is no member
      {u"anything", u"carol", 0},      // FullControl
      {u"delete", u"Anonymous", 0},    // the Anonymous identity itself
      {u"delete", u"", 0},
      {u"delete", u"alice", 1},
      {u"fullcontrol", u"bob", 0},     // "fullcontrol" is an ordinary privilege
      {u"read", u"bob", 0},
      {u"delete", u"bob", 1},
      {u"print", u"dave", 0},          // a name is itself, store or not
      {u"anything", u"root", 0},       // Administrators pass every check
      {u"anything", u"Administrators", 1},  // an account of that name does not
      {u"Read", u"alice", 1},          // privileges are case-sensitive
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(c.privilege) + " / " + Utf8(c.user));
    EXPECT_EQ(acl.CheckAccess(c.privilege, c.user, store), c.expected);
    if (c.expected) {
      KXError const& e = KXError::GetLastError();
      ASSERT_EQ(e.GetCount(), 1);
      EXPECT_STREQ(e.GetFirstKey(), "CheckAccess");
      ASSERT_EQ(e[0].arguments.GetCount(), 2);
      EXPECT_EQ(e[0].arguments[0], c.privilege);
      EXPECT_EQ(Utf8(e[0].arguments[1]), *c.user ? Utf8(c.user) : "Anonymous");
    }
  }

  KXSecACL empty;
  EXPECT_EQ(empty.CheckAccess(u"read", u"root", store), 0);
  EXPECT_EQ(empty.CheckAccess(u"read", u"alice", store), 1);
  EXPECT_FAILS_WITH(acl.CheckAccess(u"read", u"alice", nullptr), "CheckAccess.NoPO");
}

TEST_F(KXSecACLTest, WrongElementLeavesAnEmptyList) {
  KXSecACL acl;
  ASSERT_EQ(acl.Unstream(Parse("<ACL><Pair A='read' I='bob'/></ACL>")), 0);
  EXPECT_EQ(acl.Unstream(Parse("<Acl><Pair A='read' I='bob'/></Acl>")), 1);
  KXError const& e = KXError::GetLastError();
  ASSERT_EQ(e.GetCount(), 1);
  EXPECT_STREQ(e.GetFirstKey(), "Unstream.UnknownTag");
  ASSERT_EQ(e[0].arguments.GetCount(), 1);
  EXPECT_EQ(Utf8(e[0].arguments[0]), "Acl");
  EXPECT_EQ(acl.pairs.count, 0);
  // Missing attributes read as empty strings.
  ASSERT_EQ(acl.Unstream(Parse("<ACL><Pair A='read'/></ACL>")), 0);
  ASSERT_EQ(acl.pairs.count, 1);
  EXPECT_TRUE(acl.pairs[0].identity.IsEmpty());
}

std::string BinaryList(int count, std::vector<std::string> const& strings) {
  KXStreamBufferMemory out;
  EXPECT_EQ(out.WriteInt(count), 0);
  for (std::string const& s : strings) EXPECT_EQ(out.FastWriteString(FromUtf8(s)), 0);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
}

TEST_F(KXSecACLTest, BinaryFormReadsIdentityBeforeAccess) {
  std::string const bytes = BinaryList(2, {"Editors", "write", "carol", "FullControl"});
  // count 2, then "Editors" as 07 00 and its units: the identity comes first.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\x00\x00\x00\x07\x00\x45\x00", 8));
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  KXSecACL acl;
  ASSERT_EQ(acl.Unstream(in), 0);
  ASSERT_EQ(acl.pairs.count, 2);
  EXPECT_EQ(Utf8(acl.pairs[0].identity), "Editors");
  EXPECT_EQ(Utf8(acl.pairs[0].access), "write");
  EXPECT_EQ(acl.CheckAccess(u"write", u"alice", store), 0);
  EXPECT_EQ(acl.CheckAccess(u"print", u"carol", store), 0);

  struct Case {
    std::string bytes;
    int result;
    int pairs;
  } const cases[] = {
      {BinaryList(0, {}), 0, 0},
      {BinaryList(-5, {}), 0, 0},
      {BinaryList(2, {"Editors", "write", "carol"}), 1, 2},  // cut after the second identity
      {BinaryList(2, {"Editors"}), 1, 1},
      {std::string("\x01\x00", 2), 1, 0},
  };
  for (Case const& c : cases) {
    KXStreamBufferConst cut(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(acl.Unstream(cut), c.result);
    EXPECT_EQ(acl.pairs.count, c.pairs);
  }
  // The half-filled pair has its identity and an empty access.
  KXStreamBufferConst cut(cases[2].bytes.data(), static_cast<unsigned>(cases[2].bytes.size()));
  ASSERT_FAILS_WITH(acl.Unstream(cut), "Read.OutOfBound");
  EXPECT_EQ(Utf8(acl.pairs[1].identity), "carol");
  EXPECT_TRUE(acl.pairs[1].access.IsEmpty());
}

TEST_F(KXSecACLTest, SetsGiveEachResourceItsList) {
  KXSecACLSet set;
  ASSERT_EQ(set.Unstream(Parse("<Security>"
                               "<Resource ID='/docs'>public</Resource>"
                               "<Resource ID='/admin'>private</Resource>"
                               "<Resource ID='/orphan'>undefined</Resource>"
                               "<Resource ID='/docs'>editors</Resource>"
                               "<ACL ID='public'><Pair A='read' I='Everybody'/></ACL>"
                               "<ACL ID='editors'><Pair A='read' I='Editors'/></ACL>"
                               "<ACL ID='private'><Pair A='read' I='bob'/></ACL>"
                               "<ACL ID='private'><Pair A='read' I='carol'/></ACL>"
                               "<Other/>"
                               "</Security>")),
            0);
  EXPECT_EQ(set.resources.GetCount(), 3);
  EXPECT_EQ(set.lists.GetCount(), 3);
  // A later "Resource" or "ACL" of the same name replaces the earlier one.
  EXPECT_EQ(set.GetACL(u"/docs").CheckAccess(u"read", u"bob", store), 1);
  EXPECT_EQ(set.GetACL(u"/docs").CheckAccess(u"read", u"alice", store), 0);
  EXPECT_EQ(set.GetACL(u"/admin").CheckAccess(u"read", u"bob", store), 1);
  EXPECT_EQ(set.GetACL(u"/admin").CheckAccess(u"read", u"carol", store), 0);
  // Unknown resources and undefined lists get the empty list.
  EXPECT_EQ(set.GetACL(u"/orphan").pairs.count, 0);
  EXPECT_EQ(set.GetACL(u"/nowhere").pairs.count, 0);
  EXPECT_EQ(set.GetACL(u"/nowhere").CheckAccess(u"read", u"root", store), 0);

  // Reading again replaces the whole set.
  ASSERT_EQ(set.Unstream(Parse("<S><Resource ID='r'>l</Resource><ACL ID='l'><Pair A='x' I='y'/></ACL></S>")), 0);
  EXPECT_EQ(set.resources.GetCount(), 1);
  EXPECT_EQ(set.lists.GetCount(), 1);
  EXPECT_EQ(set.GetACL(u"/docs").pairs.count, 0);
}

TEST_F(KXSecACLTest, ProbeChecksAFileAgainstTheInstallationStore) {
  // The store of the probe is the configuration folder's.
  KXTest::TempDir home;
  ASSERT_EQ(KXTest::Run({"mkdir", home.File("Kexvaldrion")}).status, 0);
  for (char const* name : {"Users.xml", "Groups.xml"})
    KXTest::WriteFile(home.File("Kexvaldrion/") + name, KXTest::ReadFile(dir.File(name)));
  KXTest::WriteFile(dir.File("acl.xml"), "<ACL><Pair A='read' I='Editors'/><Pair A='read' I='bob'/></ACL>");
  struct Case {
    char const* user;
    int status;
    char const* err;
  } const cases[] = {{"bob", 0, ""}, {"carol", 1, "CheckAccess\n"}, {"alice", 0, ""}};
  for (Case const& c : cases) {
    KXTest::RunResult r = KXTest::Run({"env", "XDG_CONFIG_HOME=" + home.Path(), KXTest::ProbePath(), "acl-check",
                                       dir.File("acl.xml"), c.user, "read"});
    EXPECT_EQ(r.status, c.status) << c.user << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
