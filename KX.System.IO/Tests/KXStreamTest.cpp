// The stream interface: exact reads, the binary encodings of values and
// strings, copying, comparing, Base64 and progress callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KXStreamBufferConst.h"
#include "KXStreamCallback.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"
#include "KXTestText.h"

using namespace KXTestStreams;

namespace {

std::string Hex(std::string const& bytes) {
  static char const digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

using KXTest::Utf8;

// A string of n units that cycles through letters, an accented letter and a
// surrogate pair.
KXString Units(KXInteger n) {
  KXString s;
  char16_t* u = s.Write(n);
  static char16_t const cycle[] = u"abc\u00e9\u20ac\U0001F600xyz";
  for (KXInteger i = 0; i < n; ++i) u[i] = cycle[i % 9];
  return s;
}

struct EncodingCase {
  char const* name;
  std::function<int(KXStream&)> write;
  char const* bytes;
  std::function<bool(KXStream&)> readsBack;
};

TEST(KXStream, EncodingsArePinnedByteForByteAndReadBack) {
  KXString const mixed(u"\u00e9\u20ac\U0001F600");
  std::vector<EncodingCase> const cases = {
      {"UChar 0xAB", [](KXStream& s) { return s.WriteUChar(0xAB); }, "AB",
       [](KXStream& s) { unsigned char v; return !s.ReadUChar(v) && v == 0xAB; }},
      {"Char -2", [](KXStream& s) { return s.WriteChar(-2); }, "FE",
       [](KXStream& s) { int8_t v; return !s.ReadChar(v) && v == -2; }},
      {"Char -128", [](KXStream& s) { return s.WriteChar(-128); }, "80",
       [](KXStream& s) { int8_t v; return !s.ReadChar(v) && v == -128; }},
      {"UShort 0x1234", [](KXStream& s) { return s.WriteUShort(0x1234); }, "34 12",
       [](KXStream& s) { unsigned short v; return !s.ReadUShort(v) && v == 0x1234; }},
      {"Short -2", [](KXStream& s) { return s.WriteShort(-2); }, "FE FF",
       [](KXStream& s) { short v; return !s.ReadShort(v) && v == -2; }},
      {"Int 1", [](KXStream& s) { return s.WriteInt(1); }, "01 00 00 00",
       [](KXStream& s) { int v; return !s.ReadInt(v) && v == 1; }},
      {"Int -123456789", [](KXStream& s) { return s.WriteInt(-123456789); }, "EB 32 A4 F8",
       [](KXStream& s) { int v; return !s.ReadInt(v) && v == -123456789; }},
      {"UInt 0xDEADBEEF", [](KXStream& s) { return s.WriteUInt(0xDEADBEEFu); }, "EF BE AD DE",
       [](KXStream& s) { unsigned v; return !s.ReadUInt(v) && v == 0xDEADBEEFu; }},
      {"Float 1", [](KXStream& s) { return s.WriteFloat(1.0f); }, "00 00 80 3F",
       [](KXStream& s) { float v; return !s.ReadFloat(v) && v == 1.0f; }},
      {"Float -0.1", [](KXStream& s) { return s.WriteFloat(-0.1f); }, "CD CC CC BD",
       [](KXStream& s) { float v; return !s.ReadFloat(v) && v == -0.1f; }},
      {"Float NaN keeps its bits", [](KXStream& s) { return s.WriteFloat(std::nanf("")); }, "00 00 C0 7F",
       [](KXStream& s) { float v; return !s.ReadFloat(v) && std::isnan(v); }},
      {"String empty", [](KXStream& s) { return s.WriteString(KXString()); }, "00 00",
       [](KXStream& s) { KXString v(u"old"); return !s.ReadString(v) && !v; }},
      {"String A", [](KXStream& s) { return s.WriteString(KXString(u"A")); }, "41 00 00 00",
       [](KXStream& s) { KXString v; return !s.ReadString(v) && v == u"A"; }},
      {"String with a surrogate pair", [&](KXStream& s) { return s.WriteString(mixed); },
       "E9 00 AC 20 3D D8 00 DE 00 00", [&](KXStream& s) { KXString v; return !s.ReadString(v) && v == mixed; }},
      {"FastString empty", [](KXStream& s) { return s.FastWriteString(KXString()); }, "00 00",
       [](KXStream& s) { KXString v(u"old"); return !s.FastReadString(v) && !v; }},
      {"FastString A", [](KXStream& s) { return s.FastWriteString(KXString(u"A")); }, "01 00 41 00",
       [](KXStream& s) { KXString v; return !s.FastReadString(v) && v == u"A"; }},
      {"FastString with a surrogate pair", [&](KXStream& s) { return s.FastWriteString(mixed); },
       "04 00 E9 00 AC 20 3D D8 00 DE", [&](KXStream& s) { KXString v; return !s.FastReadString(v) && v == mixed; }},
  };
  for (EncodingCase const& c : cases) {
    SCOPED_TRACE(c.name);
    KXStreamBufferMemory m;
    ASSERT_EQ(c.write(m), 0);
    EXPECT_EQ(Hex(Bytes(m)), c.bytes);
    // Read back through a source that hands out one byte per read.
    Trickle one(Bytes(m), 1);
    EXPECT_TRUE(c.readsBack(one));
    EXPECT_EQ(one.Consumed(), Bytes(m).size());
  }
}

TEST(KXStream, ProbeValuesMatchPythonStructPacking) {
  KXTest::RunResult probe = KXTest::Probe({"write-values"});
  ASSERT_EQ(probe.status, 0) << probe.err;
  char const* script =
      "import struct,sys\n"
      "def s(t): return t.encode('utf-16-le')+b'\\0\\0'\n"
      "def f(t): return struct.pack('<H',len(t.encode('utf-16-le'))//2)+t.encode('utf-16-le')\n"
      "m='\\u00e9\\u20ac\\U0001F600'\n"
      "b=struct.pack('<BbHhiiIff',0xAB,-2,0x1234,-2,1,-123456789,0xDEADBEEF,1.0,-0.1)\n"
      "b+=s('')+s('A')+s(m)+f('')+f('A')+f(m)\n"
      "sys.stdout.buffer.write(b)\n";
  KXTest::RunResult python = KXTest::Run({"/usr/bin/python3", "-c", script});
  ASSERT_EQ(python.status, 0) << python.err;
  EXPECT_EQ(Hex(probe.out), Hex(python.out));
}

TEST(KXStream, ExactReadsGatherPartialReadsAndFailAtTheEnd) {
  Trickle source(std::string("\x01\x02\x03\x04\x05\x06", 6), 1);
  int v;
  ASSERT_EQ(source.ReadInt(v), 0);
  EXPECT_EQ(v, 0x04030201);
  KXError::GetLastError().Clear();
  EXPECT_EQ(source.ReadInt(v), 1);  // only 2 bytes left
  EXPECT_STREQ(FirstKey(), "Read.OutOfBound");
  EXPECT_STREQ(KXError::GetLastError()[0].source, "KX.System.IO/Interfaces/KXStream");
  EXPECT_EQ(source.ReadSafe(nullptr, 0), 0);

  Broken broken;
  unsigned short u;
  EXPECT_EQ(broken.ReadUShort(u), 1);
  EXPECT_STREQ(FirstKey(), "Test.Failed");  // the source's own error stands
}

TEST(KXStream, ReadStringStopsAtTheZeroUnitOrKeepsWhatCameBeforeTheEnd) {
  struct Case {
    std::string bytes;
    int rc;
    char const* text;
  } const cases[] = {
      {std::string("A\0B\0\0\0C\0", 8), 0, "AB"},
      {std::string("A\0B\0", 4), 1, "AB"},
      {std::string("A\0B", 3), 1, "A"},
      {std::string(), 1, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    Trickle source(c.bytes, 1);
    KXString s(u"old");
    KXError::GetLastError().Clear();
    EXPECT_EQ(source.ReadString(s), c.rc);
    EXPECT_EQ(Utf8(s), c.text);
    EXPECT_STREQ(FirstKey(), c.rc ? "Read.OutOfBound" : "");
  }
}

TEST(KXStream, LongStringsRoundTripAndFastStringsStopAt65535Units) {
  for (KXInteger n : {1, 4092, 4093, 4094, 5000, 9000}) {
    SCOPED_TRACE(n);
    KXStreamBufferMemory m;
    KXString const s = Units(n);
    ASSERT_EQ(m.WriteString(s), 0);
    ASSERT_EQ(m.FastWriteString(s), 0);
    EXPECT_EQ(m.GetSize64(), 2u * (n + 1) + 2u + 2u * n);
    ASSERT_EQ(m.SetPos64(0), 0);
    KXString a, b;
    ASSERT_EQ(m.ReadString(a), 0);
    ASSERT_EQ(m.FastReadString(b), 0);
    EXPECT_EQ(a, s);
    EXPECT_EQ(b, s);
  }

  KXStreamBufferMemory m;
  ASSERT_EQ(m.FastWriteString(Units(65535)), 0);
  ASSERT_EQ(m.SetPos64(0), 0);
  KXString back;
  ASSERT_EQ(m.FastReadString(back), 0);
  EXPECT_EQ(back.Length(), 65535);

  // The count field cannot hold more: refused before anything is written.
  m.Reset();
  EXPECT_EQ(m.FastWriteString(Units(65536)), 1);
  EXPECT_STREQ(FirstKey(), "FastWriteString.TooLong");
  EXPECT_EQ(m.GetSize64(), 0u);
}

TEST(KXStream, FastReadStringLeavesNothingWhenTheUnitsAreCutShort) {
  Trickle source(std::string("\x03\x00" "A\0B\0", 6), 0);
  KXString s(u"old");
  EXPECT_EQ(source.FastReadString(s), 1);
  EXPECT_TRUE(!s);
  EXPECT_STREQ(FirstKey(), "Read.OutOfBound");
}

TEST(KXStream, CopyToMovesTheRestOrExactlyTheSizeAsked) {
  std::string const data = RandomBytes(10007, 7);
  {
    Trickle source(data, 3);
    KXStreamBufferMemory target;
    ASSERT_EQ(source.CopyTo(target), 0);
    EXPECT_EQ(Bytes(target), data);
  }
  {
    Trickle empty("");
    KXStreamBufferMemory target;
    ASSERT_EQ(empty.CopyTo(target), 0);
    EXPECT_EQ(target.GetSize64(), 0u);
    ASSERT_EQ(empty.CopyTo(target, 0), 0);
  }
  {
    Trickle source(data, 1000);
    ASSERT_EQ(source.CopyTo(source, 0), 0);
    EXPECT_EQ(source.reads, 0);  // a size of 0 reads nothing
    KXStreamBufferMemory target;
    ASSERT_EQ(source.CopyTo(target, 5000), 0);
    EXPECT_EQ(Bytes(target), data.substr(0, 5000));
    EXPECT_EQ(source.CopyTo(target, 6000), 1);  // only 5007 left
    EXPECT_STREQ(FirstKey(), "Read.OutOfBound");
  }
  {
    KXStreamBufferConst source(data.data(), static_cast<unsigned>(data.size()));
    Broken target;
    EXPECT_EQ(source.CopyTo(target), 1);
    EXPECT_STREQ(FirstKey(), "Test.Failed");
  }
}

TEST(KXStream, CompareContentSaysWhetherTheRestsDiffer) {
  struct Case {
    std::string a, b;
    int sign;
  } const cases[] = {
      {"", "", 0},
      {"ab", "ab", 0},
      {"ab", "abc", 1},
      {"abc", "ab", -1},
      {"abd", "abc", 1},
      {"abc", "abd", -1},
      {"\x80", "\x7f", 1},  // bytes compare unsigned
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    Trickle a(c.a, 0), b(c.b, 1);
    int result = 99;
    ASSERT_EQ(KXStream::CompareContent(a, b, result), 0);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }

  // Across blocks, with the two sides cut differently.
  std::string const data = RandomBytes(20000, 3);
  std::string changed = data;
  changed[12345] ^= 1;
  for (unsigned step : {0u, 1u, 4095u, 4097u}) {
    SCOPED_TRACE(step);
    Trickle a(data, 0), same(data, step), other(changed, step);
    int result;
    ASSERT_EQ(KXStream::CompareContent(a, same, result), 0);
    EXPECT_EQ(result, 0);
    Trickle a2(data, 0);
    ASSERT_EQ(KXStream::CompareContent(a2, other, result), 0);
    EXPECT_NE(result, 0);
  }

  Trickle a("abc");
  Broken b;
  int result;
  EXPECT_EQ(KXStream::CompareContent(a, b, result), 1);
}

std::string Encode(std::string const& bytes, unsigned step = 0) {
  Trickle in(bytes, step);
  KXStreamBufferMemory out;
  EXPECT_EQ(in.EncodeBase64(out), 0);
  return Bytes(out);
}

int Decode(std::string const& text, std::string& bytes, unsigned step = 0) {
  Trickle in(text, step);
  KXStreamBufferMemory out;
  int rc = in.DecodeBase64(out);
  bytes = Bytes(out);
  return rc;
}

TEST(KXStream, Base64FollowsRfc4648) {
  std::pair<char const*, char const*> const vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
  };
  for (auto const& v : vectors) {
    SCOPED_TRACE(v.first);
    for (unsigned step : {0u, 1u, 2u}) {
      EXPECT_EQ(Encode(v.first, step), v.second);
      std::string back;
      EXPECT_EQ(Decode(v.second, back, step), 0);
      EXPECT_EQ(back, v.first);
    }
  }
}

TEST(KXStream, Base64DecodingSkipsWhitespaceAndRefusesOtherCharacters) {
  struct Case {
    std::string text;
    int rc;
    char const* bytes;  // what was decoded before the end or the failure
    char const* key;
  } const cases[] = {
      {"Zm9v\r\nYmFy\n", 0, "foobar", ""},
      {" Z m 9 v\tYg = = ", 0, "foob", ""},
      {"Zm9", 1, "", "DecodeBase64.EOF"},
      {"Zm9vYm", 1, "foo", "DecodeBase64.EOF"},
      {"Zm9v!mFy", 1, "foo", "DecodeBase64.BadCharacter"},
      {std::string("Zm9v\0mFy", 8), 1, "foo", "DecodeBase64.BadCharacter"},
      {"=Zm9", 1, "", "DecodeBase64.BadCharacter"},
      {"Z=m9", 1, "", "DecodeBase64.BadCharacter"},
      {"Zg==Zm9v", 0, "f", ""},  // nothing after the padding is decoded
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes;
    KXError::GetLastError().Clear();
    EXPECT_EQ(Decode(c.text, bytes, 1), c.rc);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_STREQ(FirstKey(), c.key);
  }

  // The rest of the stream after the padding is left unread.
  KXStreamBufferConst in("Zg==rest", 8);
  KXStreamBufferMemory out;
  ASSERT_EQ(in.DecodeBase64(out), 0);
  uint64_t position;
  ASSERT_EQ(in.GetPos64(position), 0);
  EXPECT_EQ(position, 4u);
}

TEST(KXStream, Base64AgreesWithCoreutils) {
  KX_REQUIRE_PROGRAM("base64", "coreutils");
  for (size_t n : {0, 1, 2, 3, 56, 57, 58, 1000, 4096 * 3 + 1, 100000}) {
    SCOPED_TRACE(n);
    std::string const data = RandomBytes(n, static_cast<uint32_t>(n) + 11);
    KXTest::RunResult flat = KXTest::Run({"base64", "-w", "0"}, data);
    ASSERT_EQ(flat.status, 0);
    EXPECT_EQ(Encode(data), flat.out);

    KXTest::RunResult wrapped = KXTest::Run({"base64", "-w", "76"}, data);
    ASSERT_EQ(wrapped.status, 0);
    std::string back;
    ASSERT_EQ(Decode(wrapped.out, back), 0);
    EXPECT_EQ(back, data);

    KXTest::RunResult decoded = KXTest::Run({"base64", "-d"}, Encode(data));
    ASSERT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, data);
  }
}

// Reports each read to the callback, as the file and HTTP streams do.
class Reporting : public Trickle {
 public:
  using KXStream::Read;
  using Trickle::Trickle;
  int Read(void* data, unsigned size, unsigned& done) override {
    if (Trickle::Read(data, size, done)) return 1;
    if (done && _ReportProgress(Consumed(), total)) {
      done = 0;
      return 1;
    }
    return 0;
  }
  uint64_t total = 0;
};

class Counting : public KXStreamCallback {
 public:
  void OnProgress(unsigned position, unsigned size) override { calls.push_back({position, size}); }
  int Continue() override { return cancelAfter && static_cast<int>(calls.size()) >= cancelAfter; }
  std::vector<std::pair<unsigned, unsigned>> calls;
  int cancelAfter = 0;
};

TEST(KXStream, ProgressCallbacksReportAndCancel) {
  std::string const data(10000, 'x');
  Counting callback;
  {
    Reporting source(data, 4000);
    source.total = data.size();
    source.SetProgressCallback(&callback);
    KXStreamBufferMemory target;
    ASSERT_EQ(source.CopyTo(target), 0);
    std::vector<std::pair<unsigned, unsigned>> const expected = {{4000, 10000}, {8000, 10000}, {10000, 10000}};
    EXPECT_EQ(callback.calls, expected);
  }
  {
    // A non-zero Continue fails the read without an error of its own.
    callback.calls.clear();
    callback.cancelAfter = 2;
    Reporting source(data, 4000);
    source.SetProgressCallback(&callback);
    KXStreamBufferMemory target;
    KXError::GetLastError().Clear();
    EXPECT_EQ(source.CopyTo(target), 1);
    EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
    EXPECT_EQ(target.GetSize64(), 4000u);
  }
  {
    // Positions beyond 32 bits are reported as the largest value.
    Counting* gone = new Counting;
    Reporting source(data, 0);
    source.total = uint64_t{1} << 40;
    source.SetProgressCallback(gone);
    char byte;
    ASSERT_EQ(source.Read(&byte, 1), 0);
    EXPECT_EQ(gone->calls.back().second, 0xFFFFFFFFu);
    // Once the callback is deleted, nothing more is reported.
    delete gone;
    EXPECT_TRUE(source.GetProgressCallback() == nullptr);
    ASSERT_EQ(source.Read(&byte, 1), 0);
  }
}

}  // namespace
