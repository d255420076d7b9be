// File paths: text operations, queries, changes, listing and standard folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXFilePath.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

KXFilePath P(std::string const& s) {
  return KXFilePath(KXString::FromBytes(s.data(), static_cast<KXInteger>(s.size()), KXCP_UTF8));
}

std::vector<std::string> Names(KXTList<KXFilePath> const& list) {
  std::vector<std::string> v;
  for (KXFilePath const& p : list) v.push_back(Utf8(p.basename()));
  std::sort(v.begin(), v.end());
  return v;
}

TEST(KXFilePathText, SplitsAndJoins) {
  struct Case {
    char const* path;
    char const* dirname;
    char const* basename;
    char const* extension;
    char const* stem;
    char const* top;
    char const* rest;
  } const cases[] = {
      {"/a", "", "a", "", "a", "", "a"},
      {"a", "", "a", "", "a", "", ""},
      {"a/b\\c", "a/b", "c", "", "c", "a", "b\\c"},
      {".profile", "", ".profile", "profile", "", "", ""},
      {"a.b/c", "a.b", "c", "", "c", "a.b", "c"},
      {"a/b/c/f.tar.gz", "a/b/c", "f.tar.gz", "gz", "f.tar", "a", "b/c/f.tar.gz"},
      {"/a/b/f", "/a/b", "f", "", "f", "/a", "a/b/f"},
  };
  for (Case const& c : cases) {
    KXFilePath p = P(c.path);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Utf8(p.dirname()), c.dirname);
    EXPECT_EQ(Utf8(p.basename()), c.basename);
    EXPECT_EQ(Utf8(p.GetExtension()), c.extension);
    EXPECT_EQ(Utf8(p.BasenameWithoutExtension()), c.stem);
    EXPECT_EQ(Utf8(p.GetTopDirectory()), c.top);
    EXPECT_EQ(Utf8(p.RemoveTopDirname()), c.rest);
  }
  EXPECT_EQ(Utf8(KXFilePath() + KXString(u"x")), "/x");
  EXPECT_EQ(Utf8(P("a/") + KXString(u"x")), "a//x");
  EXPECT_EQ(Utf8(P("kxcm://doc/a_b@c").Encode()), "kxcm___doc_a__b_c");
}

class KXFilePathDisk : public testing::Test {
 protected:
  KXTest::TempDir dir;
  KXFilePath Root() const { return P(dir.Path()); }
};

TEST_F(KXFilePathDisk, CreatesListsCopiesAndDeletesTrees) {
  KXFilePath a = Root() + KXString(u"a");
  ASSERT_EQ((a + KXString(u"b") + KXString(u"c")).CreateDir(), 0);
  EXPECT_TRUE((a + KXString(u"b")).IsDirectory());
  KXTest::WriteFile(dir.File("a/one.xml"), "1");
  KXTest::WriteFile(dir.File("a/two.txt"), "22");
  KXTest::WriteFile(dir.File("a/b/three.xml"), "333");
  KXTest::WriteFile(dir.File("a/b/c/four.xml"), "4444");

  KXTList<KXFilePath> files;
  ASSERT_EQ(a.GetFiles(files, KXString(u"*.xml")), 0);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"one.xml"}));
  KXTList<KXFilePath> found;
  ASSERT_EQ(a.SearchFiles(found, KXString(u"*.xml"), 0), 0);
  EXPECT_EQ(Names(found), (std::vector<std::string>{"four.xml", "one.xml", "three.xml"}));
  KXTList<KXFilePath> folders;
  ASSERT_EQ(a.GetDirectories(folders, KXFilePath::Star), 0);
  EXPECT_EQ(Names(folders), (std::vector<std::string>{"b"}));

  KXFilePath copy = Root() + KXString(u"copy");
  ASSERT_EQ(KXFilePath::Copy(a, copy), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("copy/b/c/four.xml")), "4444");
  EXPECT_EQ((copy + KXString(u"two.txt")).GetFileSize(), 2);

  EXPECT_EQ(copy.DeleteDirectory(), 0);
  EXPECT_FALSE(copy.IsDirectory());
  EXPECT_TRUE(a.IsDirectory());

  KXFilePath missing = Root() + KXString(u"missing");
  KXTList<KXFilePath> none;
  EXPECT_FAILS_WITH(missing.GetFiles(none, KXFilePath::Star), "GetFiles.opendir");
  EXPECT_FAILS_WITH(KXFilePath::Copy(missing, copy), "Copy.SourceNotFound");
  EXPECT_FAILS_WITH(KXFilePath().CreateDir(), "CreateDir.EmptyPath");
}

TEST_F(KXFilePathDisk, LinksAreNotFollowedUnlessAsked) {
  KXFilePath target = Root() + KXString(u"target");
  ASSERT_EQ(target.CreateDir(), 0);
  KXTest::WriteFile(dir.File("target/inside.xml"), "x");
  KXFilePath tree = Root() + KXString(u"tree");
  ASSERT_EQ(tree.CreateDir(), 0);
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("tree/link").c_str()), 0);

  KXTList<KXFilePath> noFollow, follow;
  ASSERT_EQ(tree.SearchFiles(noFollow, KXString(u"*.xml"), 0), 0);
  ASSERT_EQ(tree.SearchFiles(follow, KXString(u"*.xml"), 1), 0);
  EXPECT_EQ(noFollow.count, 0);
  EXPECT_EQ(follow.count, 1);

  KXFilePath link = tree + KXString(u"link");
  EXPECT_TRUE(link.IsLink());
  EXPECT_EQ(link.DeleteDirectory(), 0);
  EXPECT_FALSE(link.IsLink());
  EXPECT_TRUE((target + KXString(u"inside.xml")).IsFile());
}

TEST_F(KXFilePathDisk, RenameKeepsDashNamesAsPaths) {
  // A name that begins with "-" is a path, never an option of some program.
  KXFilePath from = Root() + KXString(u"-rf");
  KXTest::WriteFile(Utf8(from), "data");
  KXFilePath to = Root() + KXString(u"--moved");
  ASSERT_EQ(from.Rename(to), 0);
  EXPECT_FALSE(from.IsFile());
  EXPECT_EQ(KXTest::ReadFile(Utf8(to)), "data");
  EXPECT_FAILS_WITH((Root() + KXString(u"none")).Rename(to), "Rename.rename");
}

TEST_F(KXFilePathDisk, RenameMovesAcrossFileSystems) {
  char shm[] = "/dev/shm/kxtest.XXXXXX";
  // Needs a second file system, which a machine may not have: then skipped.
  if (!mkdtemp(shm)) GTEST_SKIP() << "this machine has no /dev/shm, so no second file system to move from";
  struct stat a, b;
  ASSERT_EQ(stat(shm, &a), 0);
  ASSERT_EQ(stat(dir.Path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) {
    rmdir(shm);
    GTEST_SKIP() << "this machine has one file system only: /dev/shm and the temporary folder share it";
  }
  KXFilePath from = P(std::string(shm) + "/f");
  KXTest::WriteFile(Utf8(from), "across");
  KXFilePath to = Root() + KXString(u"f");
  EXPECT_EQ(from.Rename(to), 0);
  EXPECT_FALSE(from.IsFile());
  EXPECT_EQ(KXTest::ReadFile(Utf8(to)), "across");

  // A folder moves with everything in it.
  KXFilePath tree = P(std::string(shm) + "/tree");
  ASSERT_EQ((tree + KXString(u"sub")).CreateDir(), 0);
  KXTest::WriteFile(Utf8(tree) + "/sub/g", "deep");
  KXFilePath moved = Root() + KXString(u"tree");
  EXPECT_EQ(tree.Rename(moved), 0);
  EXPECT_FALSE(tree.IsDirectory());
  EXPECT_EQ(KXTest::ReadFile(dir.File("tree/sub/g")), "deep");
  (void)P(shm).DeleteDirectory();
}

TEST_F(KXFilePathDisk, ReportsSizesBeyondFourGigabytes) {
  std::string path = dir.File("sparse");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  int64_t const size = (int64_t{5} << 30) + 7;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  EXPECT_EQ(P(path).GetFileSize(), size);
}

TEST_F(KXFilePathDisk, SetExecutableAddsTheExecuteBits) {
  std::string path = dir.File("tool");
  KXTest::WriteFile(path, "#!/bin/sh\n");
  chmod(path.c_str(), 0640);
  ASSERT_EQ(P(path).SetExecutable(), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0751u);
  EXPECT_FALSE(P(path).GetLastModificationTime().operator!());
}

TEST(KXFilePathFolders, FollowTheXdgVariables) {
  KXTest::TempDir dir;
  {
    KXTest::ScopedEnv dataHome("XDG_DATA_HOME", (dir.Path() + "/data").c_str());
    KXTest::ScopedEnv configHome("XDG_CONFIG_HOME", (dir.Path() + "/config").c_str());
    KXTest::ScopedEnv tmpdir("TMPDIR", (dir.Path() + "/tmp").c_str());
    EXPECT_EQ(Utf8(KXFilePath::GetLocalApplicationData(KXString(u"Other"))), dir.Path() + "/data/Other");
    EXPECT_EQ(Utf8(KXFilePath::GetLocalConfiguration(KXFilePath::kMakerName)), dir.Path() + "/config/Kexvaldrion");
    EXPECT_EQ(Utf8(KXFilePath::GetTemporaryDirectory()), dir.Path() + "/tmp");

    auto const previous = KXFilePath::_getWorkspace;
    KXFilePath::_getWorkspace = [] { return KXString(u"Beta"); };
    EXPECT_EQ(Utf8(KXFilePath::GetLocalApplicationData(KXFilePath::kMakerName)), dir.Path() + "/data/Kexvaldrion.Beta");
    EXPECT_EQ(Utf8(KXFilePath::GetLocalApplicationData(KXString(u"Other"))), dir.Path() + "/data/Other");
    KXFilePath::_getWorkspace = [] { return KXString(u"Production_MUV"); };
    EXPECT_EQ(Utf8(KXFilePath::GetLocalApplicationData(KXFilePath::kMakerName)), dir.Path() + "/data/Kexvaldrion");
    KXFilePath::_getWorkspace = previous;
  }

  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Utf8(KXFilePath::GetExecutable()), std::string(exe, static_cast<size_t>(n)));
}

}  // namespace
