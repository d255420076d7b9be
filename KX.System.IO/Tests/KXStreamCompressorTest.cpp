// The compressing stream and the compressed stream form, checked against
// Python's zlib in both directions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXStreamBufferConst.h"
#include "KXStreamCompressor.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"

using namespace KXTestStreams;

namespace {

// Text-like runs mixed with noise, so that compression has work to do.
std::string Mixed(size_t n, uint32_t seed) {
  std::string s = RandomBytes(n, seed);
  for (size_t i = 0; i < n; ++i)
    if ((i / 700) % 3 != 0) s[i] = "the quick brown fox jumps over the lazy dog "[i % 44];
  return s;
}

std::string Compress(std::string const& data, KXStream::Compression level = KXStream::CompressionDefault) {
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  KXStreamBufferMemory out;
  EXPECT_EQ(in.CompressTo(out, level), 0);
  return Bytes(out);
}

int Uncompress(std::string const& form, std::string& data) {
  KXStreamBufferConst in(form.data(), static_cast<unsigned>(form.size()));
  KXStreamBufferMemory out;
  int rc = in.UncompressTo(out);
  data = Bytes(out);
  return rc;
}

KXTest::RunResult Python(char const* script, std::string const& input) {
  return KXTest::Run({"/usr/bin/python3", "-c", script}, input);
}

// Length-prefixed records, so that one Python run serves many cases.
std::string Record(std::string const& bytes) {
  uint32_t n = static_cast<uint32_t>(bytes.size());
  std::string prefix = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                        static_cast<char>(n >> 24)};
  return prefix + bytes;
}

std::string NextRecord(std::string const& records, size_t& at) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(records[at + i])) << (8 * i);
  std::string r = records.substr(at + 4, n);
  at += 4 + n;
  return r;
}

char const kPythonRecords[] =
    "import sys,zlib,struct\n"
    "d=sys.stdin.buffer.read();i=0;out=sys.stdout.buffer\n"
    "def rec(b): out.write(struct.pack('<I',len(b))+b)\n"
    "while i<len(d):\n"
    "  n=struct.unpack('<I',d[i:i+4])[0];r=d[i+4:i+4+n];i+=4+n\n";

TEST(KXStreamCompressor, PythonReadsWhatWeCompressAtEachLevel) {
  std::string const script = std::string(kPythonRecords) +
                             "  size=struct.unpack('<I',r[:4])[0];u=zlib.decompress(r[4:])\n"
                             "  assert size==len(u),(size,len(u))\n"
                             "  rec(u)\n";
  std::string input;
  std::vector<std::string> expected;
  for (int level : {0, 1, 2, 7}) {
    for (size_t n : {0, 1, 4096, 100000}) {
      expected.push_back(Mixed(n, static_cast<uint32_t>(n + level)));
      input += Record(Compress(expected.back(), static_cast<KXStream::Compression>(level)));
    }
  }
  KXTest::RunResult r = Python(script.c_str(), input);
  ASSERT_EQ(r.status, 0) << r.err;
  size_t at = 0;
  for (std::string const& data : expected) {
    ASSERT_LT(at, r.out.size());
    EXPECT_EQ(NextRecord(r.out, at), data);
  }
  // The levels are zlib's 9 and 1 for best and fastest.
  std::string const data = Mixed(200000, 5);
  EXPECT_LT(Compress(data, KXStream::CompressionBest).size(), Compress(data, KXStream::CompressionFastest).size());
}

TEST(KXStreamCompressor, WeReadWhatPythonCompresses) {
  std::string const script = std::string(kPythonRecords) +
                             "  for level in (0,1,6,9): rec(struct.pack('<I',len(r))+zlib.compress(r,level))\n";
  std::string const data = Mixed(150000, 9);
  KXTest::RunResult r = Python(script.c_str(), Record(data));
  ASSERT_EQ(r.status, 0) << r.err;
  size_t at = 0;
  for (int level : {0, 1, 6, 9}) {
    ASSERT_LT(at, r.out.size());
    std::string back;
    ASSERT_EQ(Uncompress(NextRecord(r.out, at), back), 0) << level;
    EXPECT_EQ(back, data) << level;
  }
}

TEST(KXStreamCompressor, EmptyInputGivesTheEmptyZlibStream) {
  std::string const form = Compress("");
  EXPECT_EQ(form, std::string("\0\0\0\0\x78\x9c\x03\x00\x00\x00\x00\x01", 12));
  std::string back = "x";
  EXPECT_EQ(Uncompress(form, back), 0);
  EXPECT_EQ(back, "");

  // The compressor itself: nothing written, then closed.
  Trickle target("");
  KXStreamCompressor c;
  ASSERT_EQ(c.OpenWrite(R<KXStream>(&target), KXStream::CompressionDefault), 0);
  ASSERT_EQ(c.Close(), 0);
  EXPECT_EQ(target.written.size(), 8u);
  EXPECT_EQ(c.Close(), 0);  // closing again does nothing
  EXPECT_EQ(target.written.size(), 8u);
}

TEST(KXStreamCompressor, DamagedOrTruncatedStreamsFail) {
  std::string const data = Mixed(50000, 1);
  std::string const form = Compress(data);
  std::string back;

  std::string badHeader = form;
  badHeader[4] = 0x12;
  EXPECT_EQ(Uncompress(badHeader, back), 1);
  EXPECT_STREQ(FirstKey(), "Read.ZError");

  std::string badTrailer = form;
  badTrailer.back() ^= 0xFF;  // the Adler-32 check
  EXPECT_EQ(Uncompress(badTrailer, back), 1);
  EXPECT_STREQ(FirstKey(), "Read.ZError");

  // Cut anywhere before its end, the stream is reported as truncated rather
  // than handed back as if it were whole.
  for (size_t keep : {size_t{4}, size_t{6}, form.size() / 2, form.size() - 4, form.size() - 1}) {
    SCOPED_TRACE(keep);
    EXPECT_EQ(Uncompress(form.substr(0, keep), back), 1);
    EXPECT_STREQ(FirstKey(), "Read.Truncated");
  }
  EXPECT_EQ(Uncompress(form.substr(0, 3), back), 1);
  EXPECT_STREQ(FirstKey(), "Read.OutOfBound");
}

TEST(KXStreamCompressor, ReadsDeliverWhatIsAskedAndNothingAfterTheEnd) {
  std::string const data = Mixed(30000, 4);
  std::string const form = Compress(data).substr(4) + "trailing bytes";
  // The source hands out 7 bytes at a time; the reader asks for odd sizes.
  Trickle source(form, 7);
  KXStreamCompressor c;
  ASSERT_EQ(c.OpenRead(R<KXStream>(&source)), 0);
  std::string back;
  char block[1024];
  for (unsigned ask = 1;; ask = ask % 997 + 13) {
    unsigned done;
    ASSERT_EQ(c.Read(block, ask, done), 0);
    if (done == 0) break;
    if (back.size() + ask <= data.size()) {
      EXPECT_EQ(done, ask);
    }
    back.append(block, done);
  }
  EXPECT_EQ(back, data);
  unsigned done;
  ASSERT_EQ(c.Read(block, sizeof block, done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_LT(source.Consumed(), form.size());  // the trailing bytes stay unread
}

TEST(KXStreamCompressor, HighlyCompressibleDataComesOutWhole) {
  // Long matches make zlib hold output back once the caller's room is full.
  std::string const data(3000000, 'a');
  std::string const form = Compress(data);
  EXPECT_LT(form.size(), 10000u);
  Trickle source(form.substr(4), 0);
  KXStreamCompressor c;
  ASSERT_EQ(c.OpenRead(R<KXStream>(&source)), 0);
  KXStreamBufferMemory out;
  ASSERT_EQ(c.CopyTo(out), 0);
  EXPECT_EQ(Bytes(out), data);
}

TEST(KXStreamCompressor, TheDestructorFinishesAndAGoneTargetFails) {
  Trickle target("");
  {
    KXStreamCompressor c;
    ASSERT_EQ(c.OpenWrite(R<KXStream>(&target), KXStream::CompressionFastest), 0);
    ASSERT_EQ(c.Write("hello", 5), 0);
  }
  KXTest::RunResult r = Python("import sys,zlib;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))",
                               target.written);
  EXPECT_EQ(r.out, "hello");

  KXStreamCompressor c;
  auto* gone = new KXStreamBufferMemory;
  ASSERT_EQ(c.OpenWrite(R<KXStream>(gone), KXStream::CompressionDefault), 0);
  delete gone;
  EXPECT_EQ(c.Write("x", 1), 1);
  EXPECT_EQ(c.Close(), 1);
  char byte;
  unsigned done;
  EXPECT_EQ(c.Read(&byte, 1, done), 1);  // not a reader

  Broken broken;
  KXStreamCompressor d;
  ASSERT_EQ(d.OpenWrite(R<KXStream>(&broken), KXStream::CompressionDefault), 0);
  EXPECT_EQ(d.Close(), 1);
  EXPECT_STREQ(FirstKey(), "Test.Failed");
  // Reopening needs the unfinished stream closed first, which still fails.
  Trickle other("");
  EXPECT_EQ(d.OpenRead(R<KXStream>(&other)), 1);
}

// Refuses its first write, then takes everything.
class RefusesOnce : public Trickle {
 public:
  using KXStream::Read;
  RefusesOnce() : Trickle("") {}
  int Write(void const* data, unsigned size) override {
    if (!refused) {
      refused = true;
      KXError::SetNonSystemError("KX.System.IO/Tests/RefusesOnce", __LINE__, "Test.Refused");
      return 1;
    }
    return Trickle::Write(data, size);
  }
  bool refused = false;
};

TEST(KXStreamCompressor, BytesAFailedWriteKeptBackGoOutWithTheNextAttempt) {
  std::string const data = Mixed(2000, 8);
  RefusesOnce target;
  KXStreamCompressor c;
  ASSERT_EQ(c.OpenWrite(R<KXStream>(&target), KXStream::CompressionDefault), 0);
  // zlib hands out its header at once; the target refuses it.
  EXPECT_EQ(c.Write(data.data(), static_cast<unsigned>(data.size())), 1);
  EXPECT_STREQ(FirstKey(), "Test.Refused");
  ASSERT_EQ(c.Close(), 0);
  KXTest::RunResult r = Python("import sys,zlib;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))",
                               target.written);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, data);
}

TEST(KXStreamCompressor, CompressToWritesTheSizeOfWhatItCompresses) {
  std::string const data = Mixed(10000, 2);
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  ASSERT_EQ(in.SetPos64(4000), 0);
  KXStreamBufferMemory out;
  ASSERT_EQ(in.CompressTo(out, KXStream::CompressionDefault), 0);
  std::string const form = Bytes(out);
  EXPECT_EQ(form.substr(0, 4), std::string("\x70\x17\0\0", 4));  // 6000
  std::string back;
  ASSERT_EQ(Uncompress(form, back), 0);
  EXPECT_EQ(back, data.substr(4000));
}

TEST(KXStreamCompressor, UncompressToTrustsNoSizeHeaderAndKeepsWhatTheTargetHeld) {
  std::string const data = Mixed(100000, 3);
  std::string const form = Compress(data);
  // The header's size only prepares room: a false one changes nothing.
  for (uint32_t announced : {0u, 1u, 70000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(announced);
    std::string forged = form;
    for (int i = 0; i < 4; ++i) forged[i] = static_cast<char>(announced >> (8 * i));
    std::string back;
    ASSERT_EQ(Uncompress(forged, back), 0);
    EXPECT_EQ(back, data);
  }
  // Appended after what a buffer holds, or written over its middle.
  KXStreamBufferConst in(form.data(), static_cast<unsigned>(form.size()));
  KXStreamBufferMemory appended;
  ASSERT_EQ(appended.Write("head", 4), 0);
  ASSERT_EQ(in.UncompressTo(appended), 0);
  EXPECT_EQ(Bytes(appended), "head" + data);
  uint64_t position;
  ASSERT_EQ(appended.GetPos64(position), 0);
  EXPECT_EQ(position, data.size() + 4);

  std::string const tail(200000, 't');
  KXStreamBufferMemory middle;
  ASSERT_EQ(middle.Write(tail.data(), static_cast<unsigned>(tail.size())), 0);
  ASSERT_EQ(middle.SetPos64(10), 0);
  ASSERT_EQ(in.SetPos64(0), 0);
  ASSERT_EQ(in.UncompressTo(middle), 0);
  EXPECT_EQ(Bytes(middle), tail.substr(0, 10) + data + tail.substr(10 + data.size()));
}

}  // namespace
