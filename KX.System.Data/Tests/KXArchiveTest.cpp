// Archive files: the exact layout, replacement and compaction, the failures
// of a damaged directory, the 32-bit limit, the crash-safe file update, and a
// read-back by a small independent reader written from the layout.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "KXArchive.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

class KXArchiveTest : public ::testing::Test {
 protected:
  KXMainThreadUnsafeScope section;

  static int SetText(KXArchive& archive, char16_t const* name, std::string const& bytes) {
    KXStreamBufferMemory source;
    if (!bytes.empty() && source.Write(bytes.data(), static_cast<unsigned>(bytes.size()))) return 1;
    if (source.SetPos64(0)) return 1;
    return archive.Set(KXString(name), source);
  }
  static std::string GetText(KXArchive& archive, char16_t const* name) {
    KXStreamBufferMemory out;
    EXPECT_EQ(archive.Get(KXString(name), out), 0);
    return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
  }
  static std::string Bytes(KXStreamBufferMemory& buffer) {
    return std::string(reinterpret_cast<char const*>(buffer.GetBuffer()), static_cast<size_t>(buffer.GetSize64()));
  }
  static uint32_t U32(std::string const& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
};

TEST_F(KXArchiveTest, OneEntryHasTheExactLayout) {
  KXStreamBufferMemory stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"a", "xy"), 0);
  ASSERT_EQ(archive.Close(), 0);
  std::string b = Bytes(stream);
  ASSERT_EQ(b.size(), 46u);
  EXPECT_EQ(b.substr(0, 2), "xy");
  EXPECT_EQ(U32(b, 2), 0x85403523u);
  EXPECT_EQ(U32(b, 6), 1u);
  EXPECT_EQ(U32(b, 10), 1u);
  EXPECT_EQ(b.substr(14, 4), std::string("a\0\0\0", 4));  // "a" and the zero unit, UTF-16LE
  EXPECT_NE(U32(b, 18) | U32(b, 22), 0u);                  // created
  EXPECT_NE(U32(b, 26) | U32(b, 30), 0u);                  // modified
  EXPECT_EQ(U32(b, 34), 2u);                               // size
  EXPECT_EQ(U32(b, 38), 0u);                               // offset
  EXPECT_EQ(U32(b, 42), 40u);                              // from the magic to the end of the directory
}

TEST_F(KXArchiveTest, ReplacingAnEntryCompactsAndKeepsItsCreation) {
  KXStreamBufferMemory stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"first", "11111"), 0);
  ASSERT_EQ(SetText(archive, u"second", "22"), 0);
  KXTime created = archive.GetDirectory().Get(KXString(u"first")).created;
  ASSERT_EQ(archive.Close(), 0);

  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"first", "333"), 0);
  auto const& directory = archive.GetDirectory();
  EXPECT_EQ(directory.Get(KXString(u"second")).offset, 0u);
  EXPECT_EQ(directory.Get(KXString(u"first")).offset, 2u);
  EXPECT_EQ(directory.Get(KXString(u"first")).size, 3u);
  EXPECT_EQ(directory.Get(KXString(u"first")).created, created);
  ASSERT_EQ(archive.Close(), 0);
  EXPECT_EQ(Bytes(stream).substr(0, 5), "22333");

  // Reading back, and an entry that shrank leaves nothing stale behind L.
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(archive.Delete(KXString(u"second")), 0);
  ASSERT_EQ(archive.Close(), 0);
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&stream)), 0);
  EXPECT_EQ(GetText(archive, u"first"), "333");
  EXPECT_EQ(GetText(archive, u"second"), "");
  EXPECT_EQ(GetText(archive, u"absent"), "");
  std::string b = Bytes(stream);
  EXPECT_EQ(b.size(), 3u + 12 + (6 * 2 + 24) + 4);
}

TEST_F(KXArchiveTest, EmptyStreamAndEmptyEntriesAreValid) {
  KXStreamBufferMemory stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&stream)), 0);
  EXPECT_EQ(archive.GetDirectory().GetCount(), 0);
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  {
    KXArchiveStream entry;
    ASSERT_EQ(entry.OpenWrite(R<KXArchive>(&archive), KXString(u"nothing")), 0);
    ASSERT_EQ(entry.Close(), 0);
    KXArchiveStream written;
    ASSERT_EQ(written.OpenWrite(R<KXArchive>(&archive), KXString(u"text")), 0);
    ASSERT_EQ(written.Write("hello", 5), 0);
  }  // the destructor stores the entry
  ASSERT_EQ(archive.Close(), 0);
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&stream)), 0);
  EXPECT_EQ(archive.GetDirectory().Get(KXString(u"nothing")).size, 0u);
  KXArchiveStream read;
  ASSERT_EQ(read.OpenRead(R<KXArchive>(&archive), KXString(u"text")), 0);
  char bytes[8] = {};
  unsigned done = 0;
  ASSERT_EQ(read.Read(bytes, sizeof bytes, done), 0);
  EXPECT_EQ(std::string(bytes, done), "hello");
}

TEST_F(KXArchiveTest, DamagedDirectoriesAndWrongModesFail) {
  KXStreamBufferMemory stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"a", "xy"), 0);
  ASSERT_EQ(archive.Close(), 0);
  std::string good = Bytes(stream);

  struct Case {
    char const* what;
    size_t at;
    uint32_t value;
    char const* key;
  } const cases[] = {
      {"magic", 2, 0x12345678u, "LoadDirectory.NotAValidKXArchive"},
      {"version", 6, 2u, "LoadDirectory.NotAValidKXArchiveVersion"},
      {"length past the start", 42, 1000u, "LoadDirectory.NotAValidKXArchive"},
      {"negative length", 42, 0xFFFFFFF0u, "LoadDirectory.NotAValidKXArchive"},
      {"entry past the data", 34, 50u, "LoadDirectory.NotAValidKXArchive"},
      {"count past the end", 10, 0x7FFFFFFFu, "Read.OutOfBound"},
  };
  for (Case const& c : cases) {
    std::string bad = good;
    std::memcpy(&bad[c.at], &c.value, 4);
    KXStreamBufferMemory damaged;
    ASSERT_EQ(damaged.Write(bad.data(), static_cast<unsigned>(bad.size())), 0);
    EXPECT_EQ(archive.OpenRead(R<KXStreamCursor>(&damaged)), 1) << c.what;
    EXPECT_TRUE(KXError::GetLastError().HasKey(c.key)) << c.what << ": " << KXError::GetLastError().GetFirstKey();
    EXPECT_EQ(archive.GetDirectory().GetCount(), 0) << c.what;
  }

  // An entry that leaves a gap can be read, but the archive cannot be
  // changed: writing would overwrite data.
  std::string gap = good;
  uint32_t one = 1;
  std::memcpy(&gap[34], &one, 4);
  KXStreamBufferMemory gapped;
  ASSERT_EQ(gapped.Write(gap.data(), static_cast<unsigned>(gap.size())), 0);
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&gapped)), 0);
  EXPECT_EQ(GetText(archive, u"a"), "x");
  EXPECT_FAILS_WITH(archive.OpenWrite(R<KXStreamCursor>(&gapped)), "OpenWrite.NotPacked");

  KXStreamBufferMemory out;
  KXArchive closed;
  EXPECT_FAILS_WITH(closed.Get(KXString(u"a"), out), "Get.NotOpened");
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&stream)), 0);
  EXPECT_FAILS_WITH(SetText(archive, u"b", "z"), "Set.NotInWriteMode");
  EXPECT_FAILS_WITH(archive.SaveDirectory(), "SaveDirectory.NotInWriteMode");
}

// A source that claims more bytes than a 32-bit offset can reach.
class HugeSource : public KXStreamBufferMemory {
 public:
  uint64_t GetSize64() override { return 5ull << 30; }
};

TEST_F(KXArchiveTest, DataPastFourGigabytesIsRefusedNotWrapped) {
  KXStreamBufferMemory stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"kept", "abc"), 0);
  HugeSource huge;
  EXPECT_FAILS_WITH(archive.Set(KXString(u"huge"), huge), "Set.TooLarge");
  ASSERT_EQ(archive.Close(), 0);
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&stream)), 0);
  EXPECT_EQ(GetText(archive, u"kept"), "abc");
  EXPECT_EQ(archive.GetDirectory().GetCount(), 1);
}

// A stream that refuses every write once told to.
class RefusingStream : public KXStreamBufferMemory {
 public:
  bool refuse = false;
  int Write(void const* data, unsigned size) override {
    if (!refuse) return KXStreamBufferMemory::Write(data, size);
    KXError::SetNonSystemError("KX.System.Data/Tests/KXArchiveTest", __LINE__, "Write.Refused");
    return 1;
  }
};

// Opening an archive or an entry over one whose last changes cannot be
// stored reports that failure instead of dropping the changes unseen.
TEST_F(KXArchiveTest, ReopeningOverChangesThatCannotBeStoredFails) {
  RefusingStream stream;
  KXArchive archive;
  ASSERT_EQ(archive.OpenWrite(R<KXStreamCursor>(&stream)), 0);
  ASSERT_EQ(SetText(archive, u"a", "xy"), 0);
  KXArchiveStream entry;
  ASSERT_EQ(entry.OpenWrite(R<KXArchive>(&archive), KXString(u"b")), 0);
  ASSERT_EQ(entry.Write("pending", 7), 0);
  stream.refuse = true;
  EXPECT_FAILS_WITH(entry.OpenRead(R<KXArchive>(&archive), KXString(u"a")), "Write.Refused");
  KXStreamBufferMemory other;
  EXPECT_FAILS_WITH(archive.OpenRead(R<KXStreamCursor>(&other)), "Write.Refused");
  stream.refuse = false;
}

TEST_F(KXArchiveTest, AFileIsReplacedOnlyWhenTheNewArchiveIsComplete) {
  KXTest::TempDir dir;
  KXFilePath path(KXString::ConvertCP(dir.File("meta.kxa").c_str(), KXCP_UTF8));
  {
    KXArchive archive;
    ASSERT_EQ(archive.OpenWriteFile(path), 0);
    ASSERT_EQ(SetText(archive, u"big", std::string(3000, 'b')), 0);
    ASSERT_EQ(SetText(archive, u"other", "oo"), 0);
    ASSERT_EQ(archive.Close(), 0);
  }
  std::string before = KXTest::ReadFile(dir.File("meta.kxa"));
  {
    // Changes in progress never touch the file; giving up leaves it and no copy.
    KXArchive archive;
    ASSERT_EQ(archive.OpenWriteFile(path), 0);
    ASSERT_EQ(SetText(archive, u"big", "small"), 0);
    EXPECT_EQ(KXTest::ReadFile(dir.File("meta.kxa")), before);
    archive.Abandon();
  }
  EXPECT_EQ(KXTest::ReadFile(dir.File("meta.kxa")), before);
  KXTList<KXFilePath> files;
  ASSERT_EQ(KXFilePath(KXString::ConvertCP(dir.Path().c_str(), KXCP_UTF8)).GetFiles(files, KXString(u"*")), 0);
  EXPECT_EQ(files.count, 1);
  {
    KXArchive archive;
    ASSERT_EQ(archive.OpenWriteFile(path), 0);
    ASSERT_EQ(SetText(archive, u"big", "small"), 0);
    ASSERT_EQ(archive.Close(), 0);
  }
  // The file shrank: the directory is read from its new end.
  KXStreamFile file;
  ASSERT_EQ(file.OpenRead(path), 0);
  KXArchive archive;
  ASSERT_EQ(archive.OpenRead(R<KXStreamCursor>(&file)), 0);
  EXPECT_EQ(GetText(archive, u"big"), "small");
  EXPECT_EQ(GetText(archive, u"other"), "oo");
  EXPECT_LT(KXTest::ReadFile(dir.File("meta.kxa")).size(), 200u);
}

// Reads an archive from the layout alone: the trailing length, the directory,
// and every entry's bytes, checking that the data is packed without gaps.
char const kIndependentReader[] = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
(length,) = struct.unpack_from("<i", data, len(data) - 4)
start = len(data) - 4 - length
magic, version, count = struct.unpack_from("<IIi", data, start)
assert magic == 0x85403523 and version == 1, (hex(magic), version)
at = start + 12
entries = []
for _ in range(count):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    name = data[at:end].decode("utf-16-le")
    created, modified, size, offset = struct.unpack_from("<QQII", data, end + 2)
    assert created and modified >= created
    at = end + 2 + 24
    entries.append((offset, name, data[offset:offset + size]))
assert at == len(data) - 4
assert sum(len(b) for _, _, b in entries) == start
for offset, name, body in sorted(entries):
    print(name, body.hex())
)PY";

TEST_F(KXArchiveTest, AnIndependentReaderReadsWhatTheProbeWrote) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
  KXTest::TempDir dir;
  std::string archive = dir.File("a.kxa");
  KXTest::WriteFile(dir.File("one"), "first entry");
  KXTest::WriteFile(dir.File("two"), std::string("\0\1\2binary", 9));
  KXTest::WriteFile(dir.File("three"), "");
  KXTest::WriteFile(dir.File("new"), "replaced");
  KXTest::WriteFile(dir.File("reader.py"), kIndependentReader);
  for (auto const& [name, file] : std::initializer_list<std::pair<std::string, std::string>>{
           {"one", "one"}, {"deux été", "two"}, {"three", "three"}, {"one", "new"}}) {
    KXTest::RunResult r = KXTest::Probe({"archive-add", archive, name, dir.File(file)});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  KXTest::RunResult read = KXTest::Run({"/usr/bin/python3", dir.File("reader.py"), archive});
  ASSERT_EQ(read.status, 0) << read.err;
  // Entries in the order of their offsets: the replaced one moved to the end.
  EXPECT_EQ(read.out, "deux été 00010262696e617279\none 7265706c61636564\nthree \n");

  KXTest::RunResult get = KXTest::Probe({"archive-get", archive, "deux été"});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, std::string("\0\1\2binary", 9));
  KXTest::RunResult list = KXTest::Probe({"archive-list", archive});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("one\t8\t"), std::string::npos) << list.out;
}

// Archive adds killed at moments spread over a whole add: the archive file
// always reads whole, with the entries of before or after the add, keeps its
// mode, and the next add that completes leaves no copy behind.
TEST_F(KXArchiveTest, AddsKilledAtAnyMomentLeaveTheArchiveWholeAndNothingBehind) {
  KXTest::TempDir dir;
  std::string archive = dir.File("a.kxa"), input = dir.File("input");
  auto entry = [](int n) { return "entry " + std::to_string(n) + std::string(static_cast<size_t>(100000 + n), 'e'); };
  KXTest::WriteFile(input, entry(0));
  KXTest::RunResult first = KXTest::Probe({"archive-add", archive, "e0", input});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(chmod(archive.c_str(), 0600), 0);
  KXFilePath path(KXString::ConvertCP(archive.c_str(), KXCP_UTF8));
  int completed = 0;
  int killed = KXTest::KillProbeRuns(
      16, input,
      [&](int n) {
        KXTest::WriteFile(input, entry(n));
        return std::vector<std::string>{"archive-add", archive, "e" + std::to_string(n), input};
      },
      [&](int n) {
        KXStreamFile file;
        ASSERT_EQ(file.OpenRead(path), 0);
        KXArchive read;
        ASSERT_EQ(read.OpenRead(R<KXStreamCursor>(&file)), 0) << "after add " << n;
        KXString name = KXString::ConvertCP(("e" + std::to_string(n)).c_str(), KXCP_UTF8);
        int found;
        read.GetDirectory().Get(name, found);
        completed += found;
        // e0, the entries of the adds that completed, nothing else.
        EXPECT_EQ(read.GetDirectory().GetCount(), 1 + completed) << "after add " << n;
        EXPECT_EQ(GetText(read, name.Get()), found ? entry(n) : "") << "after add " << n;
        EXPECT_EQ(GetText(read, u"e0"), entry(0));
        struct stat st;
        ASSERT_EQ(stat(archive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
      });
  EXPECT_GE(killed, 1);
  KXTest::RunResult last = KXTest::Probe({"archive-add", archive, "last", input});
  ASSERT_EQ(last.status, 0) << last.err;
  KXTest::RunResult names = KXTest::Run({"ls", "-A", dir.Path()});
  EXPECT_EQ(names.out, "a.kxa\ninput\n");
}

}  // namespace
