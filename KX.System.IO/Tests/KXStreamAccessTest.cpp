// The stream access registry: every prefix reaches its factory, and streams
// are opened, written, deleted, renamed, listed and searched by name.

#include "KXStreamAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KXError.h"
#include "KXFilePath.h"
#include "KXHttpTestServers.h"
#include "KXSettings.h"
#include "KXStream.h"
#include "KXStreamAccessListener.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamFactory.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;

std::string FirstKey() {
  char const* key = KXError::GetLastError().GetFirstKey();
  return key ? key : "";
}

// Reads a named stream whole; "!" + the error key when it fails.
std::string ReadName(KXString const& name) {
  KXError::GetLastError().Clear();
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(name, stream, R<KXStreamCallback>())) return "!" + FirstKey();
  KXObjectDeleteHandler<KXStream> owner(stream);
  KXStreamBufferMemory body;
  if (stream->CopyTo(body)) return "!" + FirstKey();
  return std::string(reinterpret_cast<char*>(body.GetBuffer()), body.GetSize64());
}

int WriteName(KXString const& name, std::string const& data) {
  KXError::GetLastError().Clear();
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  return KXStreamAccess::Write(name, in);
}

std::vector<std::string> Names(KXTList<KXString> const& list) {
  std::vector<std::string> out;
  for (KXString const& s : list) out.push_back(Utf8(s));
  return out;
}

TEST(KXStreamAccessTest, EveryPrefixReachesItsFactory) {
  struct Case {
    char16_t const* name;
    char16_t const* protocol;
    char16_t const* rest;
    char const* factory;
  } const cases[] = {
      {u"http://h.example/x", u"http://", u"h.example/x", "KXStreamFactoryBasics"},
      {u"https://h.example/x", u"https://", u"h.example/x", "KXStreamFactoryBasics"},
      {u"file:///tmp/x.txt", u"file://", u"/tmp/x.txt", "KXStreamFactoryBasics"},
      {u"/tmp/x.txt", u"file://", u"/tmp/x.txt", "KXStreamFactoryBasics"},
      {u"relative/x.txt", u"file://", u"relative/x.txt", "KXStreamFactoryBasics"},
      {u"#Style/Default.xml", u"#", u"Style/Default.xml", "KXStreamFactoryBasics"},
      {u"session://a/b", u"session://", u"a/b", "KXStreamFactoryBasics"},
      {u"kxcm://doc/id/0a0b", u"kxcm://doc/id/", u"0a0b", "KXStreamFactoryCM"},
      {u"kxcm://doc/name/Resources/x", u"kxcm://doc/name/", u"Resources/x", "KXStreamFactoryCM"},
      {u"kxcm://iter/x", u"kxcm://iter/", u"x", "KXStreamFactoryCM"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    KXString protocol, rest;
    R<KXStreamFactory> factory;
    ASSERT_EQ(KXStreamAccess::Parse(c.name, protocol, rest, factory), 0);
    EXPECT_EQ(Utf8(protocol), Utf8(c.protocol));
    EXPECT_EQ(Utf8(rest), Utf8(c.rest));
    ASSERT_NE(factory.Get(), nullptr);
    EXPECT_EQ(Utf8(factory->GetType().GetName()), c.factory);
  }
}

TEST(KXStreamAccessTest, FilesBySeveralNames) {
  KXTest::TempDir dir;
  std::string base = dir.File("docs");
  ASSERT_EQ(WriteName(FromUtf8(base + "/sub/a.txt"), "alpha"), 0);  // the folder is made
  ASSERT_EQ(WriteName(FromUtf8("file://" + base + "/b.txt"), "beta"), 0);
  EXPECT_EQ(ReadName(FromUtf8("file://" + base + "/sub/a.txt")), "alpha");
  EXPECT_EQ(ReadName(FromUtf8(base + "/b.txt")), "beta");

  KXTList<KXString> streams, folders;
  ASSERT_EQ(KXStreamAccess::GetStreams(FromUtf8(base), streams), 0);
  EXPECT_EQ(Names(streams), std::vector<std::string>{base + "/b.txt"});
  ASSERT_EQ(KXStreamAccess::GetFolders(FromUtf8("file://" + base), folders), 0);
  EXPECT_EQ(Names(folders), std::vector<std::string>{base + "/sub"});

  ASSERT_EQ(KXStreamAccess::Rename(FromUtf8(base + "/b.txt"), FromUtf8(base + "/c.txt")), 0);
  EXPECT_EQ(ReadName(FromUtf8(base + "/c.txt")), "beta");
  EXPECT_EQ(ReadName(FromUtf8(base + "/b.txt")), "!OpenRead.open");
  ASSERT_EQ(KXStreamAccess::Delete(FromUtf8(base + "/c.txt")), 0);
  EXPECT_EQ(ReadName(FromUtf8(base + "/c.txt")), "!OpenRead.open");

  KXTime date;
  ASSERT_EQ(KXStreamAccess::GetLastModificationDate(FromUtf8(base + "/sub/a.txt"), date), 0);
  EXPECT_FALSE(!date);
}

TEST(KXStreamAccessTest, SessionResourceAndRepositoryNames) {
  ASSERT_EQ(WriteName(KXString(u"session://Folder/Note.txt"), "kept for the run"), 0);
  EXPECT_EQ(ReadName(KXString(u"session://folder/note.TXT")), "kept for the run");
  ASSERT_EQ(KXStreamAccess::Delete(KXString(u"session://Folder/Note.txt")), 0);
  EXPECT_EQ(ReadName(KXString(u"session://Folder/Note.txt"))[0], '!');

  EXPECT_NE(ReadName(KXString(u"#Bootstrap.xml")).find("serial="), std::string::npos);

  KXStreamBufferConst empty("", 0);
  EXPECT_EQ(ReadName(KXString(u"kxcm://doc/name/Resources/a.xml")), "!OpenRead.NotAvailable");
  EXPECT_EQ(KXStreamAccess::Write(KXString(u"#x"), empty), 1);
  EXPECT_EQ(FirstKey(), "Write.ResourcesAreReadOnly");
  EXPECT_EQ(KXStreamAccess::Delete(KXString(u"http://h.example/x")), 1);
  EXPECT_EQ(FirstKey(), "Write.HttpDeleteNotImplemented");
  EXPECT_EQ(KXStreamAccess::Rename(KXString(u"/tmp/a"), KXString(u"kxcm://doc/name/a")), 1);
  EXPECT_EQ(FirstKey(), "Rename.NotSameProtocol");
  KXTList<KXString> names;
  EXPECT_EQ(KXStreamAccess::GetStreams(KXString(u"#NLS"), names), 1);
  EXPECT_EQ(FirstKey(), "GetStreams.Unsupported");
}

TEST(KXStreamAccessTest, HttpNamesOpenHttpStreams) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  EXPECT_EQ(ReadName(FromUtf8(python.Url("/ok"))), "hello");
  EXPECT_EQ(ReadName(FromUtf8(python.Url("/missing"))), "!OpenURL.HttpStatus");
}

// The registry of another executable: its factories are registered from
// static initialisers, which linking must keep.
TEST(KXStreamAccessTest, AnExecutableReachesTheFactoriesByName) {
  KXTest::TempDir dir;
  std::string file = dir.File("probe/out.txt");
  EXPECT_EQ(KXTest::Probe({"stream-write", "file://" + file}, "through the probe").status, 0);
  KXTest::RunResult read = KXTest::Probe({"stream-read", file});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.out, "through the probe");
  EXPECT_NE(KXTest::Probe({"stream-read", "#Bootstrap.xml"}).out.find("<Bootstrap"), std::string::npos);
  KXTest::RunResult repository = KXTest::Probe({"stream-read", "kxcm://doc/name/x"});
  EXPECT_EQ(repository.status, 1);
  EXPECT_NE(repository.err.find("OpenRead.NotAvailable"), std::string::npos) << repository.err;

  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  KXTest::RunResult get = KXTest::Probe({"http-get", python.Url("/ok")});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "hello");
  EXPECT_NE(get.err.find("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT"), std::string::npos) << get.err;
  get = KXTest::Probe({"http-get", python.Url("/missing")});
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.err.find("OpenURL.HttpStatus"), std::string::npos) << get.err;
}

TEST(KXStreamAccessTest, CanonicalNames) {
  KXTest::TempDir dir;
  ASSERT_EQ(WriteName(FromUtf8(dir.File("a/B.TXT")), "x"), 0);
  KXString name = FromUtf8(dir.File("a/./b.txt/"));
  name.Replace(u'/', u'\\');
  ASSERT_EQ(KXStreamAccess::GetCanonicalName(name), 0);
  EXPECT_EQ(Utf8(name), "file://" + dir.File("a/B.TXT"));

  KXString missing = FromUtf8(dir.File("a/none.txt"));
  EXPECT_EQ(KXStreamAccess::GetCanonicalName(missing), 1);
  EXPECT_EQ(FirstKey(), "GetCanonicalName.GetFullPathName");
  KXString empty;
  EXPECT_EQ(KXStreamAccess::GetCanonicalName(empty), 0);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(KXStreamAccessTest, SearchIgnoresLetterCaseAndGoesDepthFirst) {
  KXTest::TempDir dir;
  for (char const* f : {"top.xml", "skip.txt", "a/one.XML", "a/deep/two.xml", "b/three.xml"})
    ASSERT_EQ(WriteName(FromUtf8(dir.File(f)), "x"), 0);
  KXTList<KXString> lower, upper;
  ASSERT_EQ(KXStreamAccess::Search(FromUtf8(dir.Path()), KXString(u"*.xml"), lower), 0);
  ASSERT_EQ(KXStreamAccess::Search(FromUtf8(dir.Path()), KXString(u"*.XML"), upper), 0);
  std::vector<std::string> found = Names(lower);
  EXPECT_EQ(found, Names(upper));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0], dir.File("top.xml"));  // a folder's files before its sub-folders
  EXPECT_EQ(KXStreamAccess::Search(FromUtf8(dir.File("none")), KXString(u"*"), lower), 1);
  EXPECT_EQ(FirstKey(), "Search.NotFound");
}

TEST(KXStreamAccessTest, ListenersAreToldOfOpensAndFailures) {
  struct Listener : KXStreamAccessListener {
    int OnGetStream(KXString const& name, R<KXStream> const& stream) override {
      opened.push_back(Utf8(name));
      EXPECT_NE(stream.Get(), nullptr);
      return 0;
    }
    int OnError(KXError const& error) override {
      failed.push_back(error.GetFirstKey() ? error.GetFirstKey() : "");
      return 0;
    }
    std::vector<std::string> opened, failed;
  } listener;
  KXStreamAccess::AddListener(&listener);
  KXTest::TempDir dir;
  ASSERT_EQ(WriteName(FromUtf8(dir.File("x.txt")), "x"), 0);
  EXPECT_EQ(ReadName(FromUtf8(dir.File("x.txt"))), "x");
  EXPECT_EQ(ReadName(FromUtf8(dir.File("y.txt"))), "!OpenRead.open");
  KXStreamAccess::RemoveListener(&listener);
  EXPECT_EQ(ReadName(FromUtf8(dir.File("x.txt"))), "x");
  EXPECT_EQ(listener.opened, std::vector<std::string>{dir.File("x.txt")});
  EXPECT_EQ(listener.failed, std::vector<std::string>{"OpenRead.open"});
}

// A repository folder with a local copy under the documents folder's
// "CM-Connexions" is read from there, and its names map back.
TEST(KXStreamAccessTest, ConnexionFoldersRedirectRepositoryNames) {
  KXTest::TempDir home;
  KXTest::ScopedEnv homeVariable("HOME", home.Path().c_str());
  KXTest::ScopedEnv configHome("XDG_CONFIG_HOME", home.File("config").c_str());
  std::string local = home.File("CM-Connexions/Demo-Resources-Foo");
  ASSERT_EQ(WriteName(FromUtf8(local + "/a.xml"), "<local/>"), 0);
  KXSettings* filter = KXSettings::GetSettings(KXString(u"KXCtrlStreamFilter"), KXString());
  ASSERT_NE(filter, nullptr);
  int found;
  filter->stringLists.GetCreate(KXString(u"Connexions"), found)->Add(KXString(u"Demo:kxcm://doc/name/Resources/Foo"));
  filter->stringLists.GetCreate(KXString(u"Connexions"), found)->Add(KXString(u"no colon"));
  KXStreamAccessCleanIndex();

  EXPECT_EQ(ReadName(KXString(u"kxcm://doc/name/Resources/Foo/a.xml")), "<local/>");
  EXPECT_EQ(Utf8(KXStreamAccess::Filter(KXString(u"kxcm://doc/name/Resources/Foo"))), local);
  EXPECT_EQ(Utf8(KXStreamAccess::Unfilter(FromUtf8("file://" + local + "/a.xml"))), "kxcm://doc/name/Resources/Foo/a.xml");
  KXTList<KXString> names;
  ASSERT_EQ(KXStreamAccess::GetStreams(KXString(u"kxcm://doc/name/Resources/Foo"), names), 0);
  EXPECT_EQ(Names(names), std::vector<std::string>{"kxcm://doc/name/Resources/Foo/a.xml"});

  filter->stringLists.Remove(KXString(u"Connexions"));
  KXStreamAccessCleanIndex();
  EXPECT_EQ(ReadName(KXString(u"kxcm://doc/name/Resources/Foo/a.xml")), "!OpenRead.NotAvailable");
}

TEST(KXStreamAccessTest, ConfinedNamesStayBelowTheirPrefix) {
  struct Case {
    char16_t const* name;
    char16_t const* prefix;
    char const* key;  // nullptr: accepted
  } const cases[] = {
      {u"kxcm://doc/name/Scripts/a.js", u"kxcm://doc/name/Scripts/", nullptr},
      {u"kxcm://doc/name/Scripts/sub/a.js", u"kxcm://doc/name/Scripts", nullptr},
      {u"kxcm://doc/name/Scripts", u"kxcm://doc/name/Scripts", nullptr},
      {u"kxcm://doc/name/ScriptsOther/a.js", u"kxcm://doc/name/Scripts", "Confine.OutsidePrefix"},
      {u"kxcm://doc/name/Scripts/../Secrets/a", u"kxcm://doc/name/Scripts/", "Confine.ParentSegment"},
      {u"kxcm://doc/name/Scripts/..\\Secrets", u"kxcm://doc/name/Scripts/", "Confine.ParentSegment"},
      {u"kxcm://doc/name/Scripts/%2e%2E/x", u"kxcm://doc/name/Scripts/", "Confine.ParentSegment"},
      {u"/etc/passwd", u"kxcm://doc/name/Scripts/", "Confine.OutsidePrefix"},
      {u"#NLS/English/a.txt", u"#NLS/", nullptr},
      {u"anything", u"", "Confine.OutsidePrefix"},
      {u"kxcm://doc/name/Scripts/a..b.js", u"kxcm://doc/name/Scripts/", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXStreamAccess::CheckConfined(c.name, c.prefix), c.key ? 1 : 0);
    EXPECT_EQ(FirstKey(), c.key ? c.key : "");
  }
  // A zero inside a name given with its length.
  char16_t const units[] = u"#NLS/a.txt\0.png";
  EXPECT_EQ(KXStreamAccess::CheckConfined(units, 15, KXString(u"#NLS/")), 1);
  EXPECT_EQ(FirstKey(), "Confine.ZeroCharacter");

  KXTest::TempDir dir;
  std::string allowed = dir.File("public/");
  KXStreamBufferConst data("x", 1);
  EXPECT_EQ(KXStreamAccess::WriteConfined(FromUtf8(allowed + "../outside.txt"), FromUtf8(allowed), data), 1);
  EXPECT_FALSE(KXFilePath(FromUtf8(dir.File("outside.txt"))).IsFile());
  EXPECT_EQ(KXStreamAccess::WriteConfined(FromUtf8(allowed + "in.txt"), FromUtf8(allowed), data), 0);
  R<KXStream> stream;
  ASSERT_EQ(KXStreamAccess::GetStreamConfined(FromUtf8(allowed + "in.txt"), FromUtf8(allowed), stream, R<KXStreamCallback>()), 0);
  delete stream.Get();
}

}  // namespace
