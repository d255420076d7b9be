// Directory listings: entries by name in any case, the stored form and the
// three-way merge.

#include <gtest/gtest.h>

#include "KXCMDirectory.h"
#include "KXCMTestHelpers.h"
#include "KXTestErrors.h"

namespace {

using namespace KXCMTest;

// "f KEYBYTE NAME" and "d KEYBYTE NAME" words of the entries, in entry order.
std::string Listing(KXCMDirectory const& directory) {
  std::string out;
  KXTList<KXCMDocument> files, dirs;
  (void)directory.GetFiles(files);
  (void)directory.GetDirs(dirs);
  for (KXCMDocument const& d : files)
    out += "f" + std::to_string(d.key.bytes[0]) + ":" + Utf8(directory.GetName(d)) + " ";
  for (KXCMDocument const& d : dirs)
    out += "d" + std::to_string(d.key.bytes[0]) + ":" + Utf8(directory.GetName(d)) + " ";
  return out;
}

std::string Stored(KXCMDirectory const& directory) {
  KXStreamBufferMemory bytes;
  EXPECT_EQ(directory.Stream(bytes), 0);
  return Bytes(bytes);
}

// A listing of "fN:Name" / "dN:Name" words.
KXCMDirectory Make(std::vector<std::string> const& entries) {
  KXCMDirectory directory;
  for (std::string const& e : entries) {
    size_t colon = e.find(':');
    int n = std::stoi(e.substr(1, colon - 1));
    KXCMDocument document = e[0] == 'd' ? Directory(n) : File(n);
    EXPECT_EQ(directory.Create(document, FromUtf8(e.substr(colon + 1))), 0) << e;
  }
  return directory;
}

TEST(KXCMDirectoryTest, NamesAreUniqueInAnyCaseAndKeepTheirCase) {
  KXCMDirectory directory = Make({"f1:Plan.xkx", "d2:Models"});
  EXPECT_FAILS_WITH(directory.Create(File(3), u"PLAN.XKX"), "Create.AlreadyExist");
  EXPECT_FAILS_WITH(directory.Create(File(1), u"Other"), "Create.AlreadyExist");
  EXPECT_TRUE(directory.GetID(u"plan.XKX") == File(1));
  EXPECT_TRUE(directory.GetID(u"models").IsDirectory());
  EXPECT_TRUE(!directory.GetID(u"absent"));
  EXPECT_EQ(Utf8(directory.GetName(File(1))), "Plan.xkx");
  EXPECT_TRUE(directory.GetName(File(9)).IsEmpty());
  // An empty name or a null document adds nothing.
  EXPECT_EQ(directory.Create(File(4), KXString()), 0);
  EXPECT_EQ(directory.Create(KXCMDocument::Null, u"Null"), 0);
  EXPECT_EQ(Listing(directory), "f1:Plan.xkx d2:Models ");
  EXPECT_FAILS_WITH(directory.Remove(File(9)), "Remove.Unknown");
}

TEST(KXCMDirectoryTest, StoredForm) {
  EXPECT_EQ(Hex(Stored(KXCMDirectory())), "020000000000000000000000");
  KXCMDirectory directory = Make({"d2:D", "f1:a"});
  EXPECT_EQ(Hex(Stored(directory)),
            "02000000"
            "01000000"
            "610000000102030405060708090A0B0C0D0E0F10"
            "01000000"
            "44000000"
            "02030405060708090A0B0C0D0E0F1011");
}

TEST(KXCMDirectoryTest, RemovalMovesTheLastEntryIntoItsPlace) {
  KXCMDirectory directory = Make({"f1:a", "f2:b", "f3:c", "f4:d"});
  ASSERT_EQ(directory.Remove(File(2)), 0);
  EXPECT_EQ(Listing(directory), "f1:a f4:d f3:c ");
  KXCMDirectory read;
  KXStreamBufferMemory bytes;
  Fill(bytes, Stored(directory));
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_EQ(Listing(read), "f1:a f4:d f3:c ");
  EXPECT_TRUE(!read.GetID(u"B"));
}

TEST(KXCMDirectoryTest, ReadingVersionsAndDefects) {
  std::string body = std::string("\x01\x00\x00\x00", 4) + std::string("a\0\0\0", 4) + std::string(16, '\x01') +
                     std::string("\x01\x00\x00\x00", 4) + std::string("\0\0", 2) + std::string(16, '\x02');
  struct Case {
    char const* what;
    std::string bytes;
    char const* key;  // null: reads
    char const* listing;
  } const cases[] = {
      {"version 0", std::string("\0\0\0\0", 4) + body, nullptr, "f1:a "},
      {"version 1, empty name skipped", std::string("\x01\0\0\0", 4) + body, nullptr, "f1:a "},
      {"version 3", std::string("\x03\0\0\0", 4) + body, "Unstream.BadVersion", ""},
      {"cut in an entry", std::string("\x02\0\0\0", 4) + body.substr(0, 20), "Read.OutOfBound", ""},
      {"count past the bound", std::string("\x02\0\0\0", 4) + std::string("\x41\x42\x0F\x00", 4), "Unstream.TooLarge",
       ""},
      {"negative count", std::string("\x02\0\0\0", 4) + std::string("\xFF\xFF\xFF\xFF", 4), "Unstream.TooLarge", ""},
      {"name past 4,096 units", std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(2 * 4097, 'a'),
       "Unstream.TooLarge", ""},
  };
  for (Case const& c : cases) {
    KXStreamBufferMemory bytes;
    Fill(bytes, c.bytes);
    KXCMDirectory directory;
    if (!c.key) {
      EXPECT_EQ(directory.Unstream(bytes), 0) << c.what;
      EXPECT_EQ(Listing(directory), c.listing) << c.what;
    } else {
      {
        SCOPED_TRACE(c.what);
        EXPECT_FAILS_WITH(directory.Unstream(bytes), c.key);
      }
    }
  }
  KXStreamBufferMemory bytes;
  Fill(bytes, std::string("\x03\0\0\0", 4));
  KXCMDirectory directory;
  ASSERT_EQ(directory.Unstream(bytes), 1);
  EXPECT_EQ(Argument(0), "3");
}

TEST(KXCMDirectoryTest, AutoMerge) {
  struct Case {
    char const* what;
    std::vector<std::string> ours, theirs, base;
    char const* result;  // the listing, or the conflicting name after "conflict "
  } const cases[] = {
      {"both added", {"f1:A"}, {"f2:B"}, {}, "f1:A f2:B "},
      {"theirs removed, ours unchanged", {"f1:A", "f2:B"}, {"f2:B"}, {"f1:A", "f2:B"}, "f2:B "},
      {"ours removed, theirs unchanged", {"f2:B"}, {"f1:A", "f2:B"}, {"f1:A", "f2:B"}, "f2:B "},
      {"removed on both sides", {}, {}, {"f1:A"}, ""},
      {"theirs renamed", {"f1:A"}, {"f1:C"}, {"f1:A"}, "f1:C "},
      {"same document added on both sides", {"f1:A"}, {"f1:A"}, {}, "f1:A "},
      {"both added A differently", {"f1:A"}, {"f2:a"}, {}, "conflict A"},
      {"one re-pointed, the other removed", {"f3:A"}, {}, {"f1:A"}, "conflict A"},
  };
  for (Case const& c : cases) {
    KXCMDirectory ours = Make(c.ours), theirs = Make(c.theirs), base = Make(c.base);
    std::string before = Stored(ours);
    std::string expected = c.result;
    if (expected.rfind("conflict ", 0) == 0) {
      {
        SCOPED_TRACE(c.what);
        EXPECT_FAILS_WITH(ours.AutoMerge(theirs, base), "AutoMerge.CreationConflict");
      }
      EXPECT_EQ(Argument(0), expected.substr(9)) << c.what;
      EXPECT_EQ(Stored(ours), before) << c.what;
    } else {
      EXPECT_EQ(ours.AutoMerge(theirs, base), 0) << c.what;
      EXPECT_EQ(Listing(ours), expected) << c.what;
    }
  }
}

// Both sides gave one document a new name: the stored result holds it once,
// under theirs', while ours still finds it until the listing is read again.
TEST(KXCMDirectoryTest, AutoMergeOfOneDocumentRenamedOnBothSides) {
  KXCMDirectory ours = Make({"f1:Ours"}), theirs = Make({"f1:Theirs"}), base = Make({"f1:Old"});
  ASSERT_EQ(ours.AutoMerge(theirs, base), 0);
  EXPECT_EQ(Listing(ours), "f1:Theirs ");
  EXPECT_TRUE(ours.GetID(u"ours") == File(1));
  KXCMDirectory read;
  KXStreamBufferMemory bytes;
  Fill(bytes, Stored(ours));
  ASSERT_EQ(read.Unstream(bytes), 0);
  EXPECT_TRUE(!read.GetID(u"ours"));
  EXPECT_TRUE(read.GetID(u"theirs") == File(1));
}

}  // namespace
