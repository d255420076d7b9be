// The built-in resources: every file of the resource folder is found by name
// in the package compiled into the program, in any case and with either
// separator; the package generator writes the documented layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KXStreamBufferRsc.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"
#include "KXTestText.h"

using namespace KXTestStreams;

namespace {

using KXTest::FromUtf8;

std::string Content(KXStreamBufferRsc& r) {
  return std::string(reinterpret_cast<char const*>(r.GetBuffer()), static_cast<size_t>(r.GetSize64()));
}

TEST(KXStreamBufferRsc, EveryFileOfTheResourceFolderIsBuiltIn) {
  namespace fs = std::filesystem;
  // The resource folder, and what the build makes into resources.
  fs::path const roots[] = {fs::path(KX_SOURCE_DIR) / "Resources", fs::path(KX_BINARY_DIR) / "Generated"};
  int count = 0;
  for (fs::path const& root : roots) {
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      std::string const name = fs::relative(entry.path(), root).generic_string();
      SCOPED_TRACE(name);
      KXStreamBufferRsc r;
      ASSERT_EQ(r.Open(FromUtf8(name)), 0) << FirstKey();
      EXPECT_EQ(Content(r), KXTest::ReadFile(entry.path().string()));
      // Read as a stream, too.
      KXStreamBufferMemory copy;
      ASSERT_EQ(r.CopyTo(copy), 0);
      EXPECT_EQ(Bytes(copy), Content(r));
      ++count;
    }
  }
  EXPECT_GT(count, 0);
  EXPECT_EQ(KXStreamBufferRsc::_positions.GetCount(), count);
}

TEST(KXStreamBufferRsc, NamesIgnoreCaseAndTakeEitherSeparator) {
  KXStreamBufferRsc a, b, c;
  ASSERT_EQ(a.Open(u"NLS/KXStream.txt"), 0);
  ASSERT_EQ(b.Open(u"nls/kxstream.TXT"), 0);
  ASSERT_EQ(c.Open(u"NLS\\KXSTREAM.TXT"), 0);
  EXPECT_GT(a.GetSize64(), 0u);
  EXPECT_EQ(b.GetBuffer(), a.GetBuffer());  // read in place, never copied
  EXPECT_EQ(c.GetBuffer(), a.GetBuffer());
  EXPECT_EQ(c.GetSize64(), a.GetSize64());

  KXStreamBufferRsc::Stat stat;
  ASSERT_EQ(KXStreamBufferRsc::GetStats(u"nls\\kxstream.txt", stat), 0);
  EXPECT_EQ(stat.name, u"NLS/KXSTREAM.TXT");
  EXPECT_EQ(static_cast<uint64_t>(stat.size), a.GetSize64());
  ASSERT_EQ(KXStreamBufferRsc::GetStats(u"nls/none.txt", stat), 0);
  EXPECT_EQ(stat.size, 0);
}

TEST(KXStreamBufferRsc, MissingNamesFailAndLeaveTheStreamClosed) {
  KXStreamBufferRsc r;
  ASSERT_EQ(r.Open(u"NLS/KXStream.txt"), 0);
  KXError::GetLastError().Clear();
  EXPECT_EQ(r.Open(u"NLS/Missing.txt"), 1);
  EXPECT_STREQ(FirstKey(), "Open.NotFound");
  EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.IO/Sources/KXStreamBufferRsc");
  ASSERT_EQ(KXError::GetLastError()[0].arguments.GetCount(), 1);
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], u"NLS/Missing.txt");
  EXPECT_EQ(r.GetSize64(), 0u);
  EXPECT_EQ(r.GetBuffer(), nullptr);
  EXPECT_EQ(r.Open(u"NLS"), 1);  // a folder is no resource

  ASSERT_EQ(r.Open(u"nls/kxstream.txt"), 0);
  EXPECT_EQ(r.Write("x", 1), 1);
  EXPECT_STREQ(FirstKey(), "Write.ReadOnlyStream");
  EXPECT_EQ(r.Resize64(0), 1);
  EXPECT_STREQ(FirstKey(), "Resize.ReadOnlyStream");
  EXPECT_EQ(r.Close(), 0);
  EXPECT_EQ(r.GetSize64(), 0u);
}

TEST(KXStreamBufferRsc, ThePackageDirectoryIsSortedAndAligned) {
  KXStreamBufferRsc r;
  ASSERT_EQ(r.Open(u"NLS/KXStream.txt"), 0);
  KXStreamBufferMemory& package = KXStreamBufferRsc::_GetStream();
  ASSERT_EQ(package.SetPos64(0), 0);
  int count;
  ASSERT_EQ(package.ReadInt(count), 0);
  KXString previous;
  int64_t end = 4 + 520 * int64_t{count};
  for (int i = 0; i < count; ++i) {
    unsigned char entry[520];
    ASSERT_EQ(package.ReadSafe(entry, 520), 0);
    int offset = entry[0] | entry[1] << 8 | entry[2] << 16 | entry[3] << 24;
    int size = entry[4] | entry[5] << 8 | entry[6] << 16 | entry[7] << 24;
    char16_t units[257] = {};
    for (int k = 0; k < 256; ++k) units[k] = static_cast<char16_t>(entry[8 + 2 * k] | entry[9 + 2 * k] << 8);
    KXString name(units);
    SCOPED_TRACE(KXString::UTF8(name).Get());
    EXPECT_EQ(offset % 4, 0);
    EXPECT_GE(offset, end);
    EXPECT_LT(previous, name);
    KXString upper(name);
    upper.ToUpper();
    EXPECT_EQ(upper, name);
    EXPECT_EQ(KXStreamBufferRsc::_positions.Get(name).offset, offset);
    previous = name;
    end = offset + int64_t{size};
  }
  EXPECT_EQ(end, static_cast<int64_t>(package.GetSize64()));
}

TEST(KXStreamBufferRsc, TheGeneratorPacksAFolder) {
  KXTest::TempDir dir;
  std::string const folder = dir.File("res");
  KXTest::Run({"mkdir", "-p", folder + "/Sub/Deeper"});
  KXTest::WriteFile(folder + "/b.txt", "bee");
  KXTest::WriteFile(folder + "/A.bin", std::string("\0\1\2\3\4", 5));
  KXTest::WriteFile(folder + "/Sub/Deeper/long name.xml", std::string(1001, 'x'));
  KXTest::WriteFile(folder + "/Sub/empty", "");
  KXTest::WriteFile(folder + "/.hidden", "skipped");
  std::string const out = dir.File("package.cpp");
  KXTest::RunResult gen =
      KXTest::Run({"/usr/bin/python3", std::string(KX_SOURCE_DIR) + "/tools/kxresources.py", folder, out});
  ASSERT_EQ(gen.status, 0) << gen.err;

  // An independent reading of the generated block.
  char const* script =
      "import re,sys,struct,zlib\n"
      "src=open(sys.argv[1]).read()\n"
      "block=b''.join(bytes.fromhex(s.replace('\\\\x','')) for s in re.findall(r'^  \"(.*)\"$',src,re.M))\n"
      "assert ('LinuxModuleResourceSize = %du;' % len(block)) in src\n"
      "raw=zlib.decompress(block[4:])\n"
      "assert struct.unpack('<I',block[:4])[0]==len(raw)\n"
      "n=struct.unpack('<i',raw[:4])[0]\n"
      "for i in range(n):\n"
      "  e=raw[4+520*i:4+520*(i+1)]\n"
      "  off,size=struct.unpack('<ii',e[:8])\n"
      "  name=e[8:].decode('utf-16-le').split('\\0')[0]\n"
      "  print(name,off%4,size,raw[off:off+size][:5].hex())\n";
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", "-c", script, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "A.BIN 0 5 0001020304\n"
            "B.TXT 0 3 626565\n"
            "SUB/DEEPER/LONG NAME.XML 0 1001 7878787878\n"
            "SUB/EMPTY 0 0 \n");
}

}  // namespace
