// kxprobe's string verbs, driven as a separate program and compared with
// glibc's iconv and Python's codecs, float parsing and fnmatch.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "KXTestKit.h"

namespace {

char const kPython[] = "/usr/bin/python3";

std::string Python(std::string const& script, std::vector<std::string> const& args = {}, std::string const& input = "") {
  std::vector<std::string> argv{kPython, "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  KXTest::RunResult r = KXTest::Run(argv, input);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(KXProbeStringsTest, Utf8EncodeAndDecodeAgreeWithPython) {
  // Random UTF-16LE with pairs, lone surrogates and zero units.
  std::mt19937 random(1);
  std::string utf16;
  for (int i = 0; i < 50000; ++i) {
    char16_t u;
    switch (random() % 4) {
      case 0: u = static_cast<char16_t>(random() % 0x80); break;
      case 1: u = static_cast<char16_t>(0xD800 + random() % 0x800); break;
      default: u = static_cast<char16_t>(random() % 0x10000); break;
    }
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  // A lone surrogate is written as U+FFFD, and read back as such.
  std::string expected = Python(
      "import re, sys; d = sys.stdin.buffer.read().decode('utf-16-le', 'surrogatepass'); "
      "sys.stdout.buffer.write(re.sub('[\\ud800-\\udfff]', '\\ufffd', d).encode('utf-8'))",
      {}, utf16);
  KXTest::RunResult encoded = KXTest::Probe({"utf8-encode"}, utf16);
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.out, expected);
  KXTest::RunResult decoded = KXTest::Probe({"utf8-decode"}, expected);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out, Python("import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8')"
                                ".encode('utf-16-le'))",
                                {}, expected));

  for (std::string const bytes : {"abc\xC3", "/\xC0\xAF", "\xED\xA0\x80"}) {
    KXTest::RunResult bad = KXTest::Probe({"utf8-decode"}, bytes);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "KXStringUTF8_UTF16.BadEncoding\n");
  }
}

TEST(KXProbeStringsTest, CodePagesAgreeWithIconvAndPython) {
  std::string const bytes = AllBytes();
  // Every byte of each page, to UTF-8.
  struct Page {
    char const *probe, *python;
  } const pages[] = {{"cp1252", "cp1252"}, {"cp437", "cp437"}, {"macroman", "mac_roman"}};
  for (Page const& page : pages) {
    KXTest::RunResult decoded = KXTest::Probe({"codepage-decode", page.probe}, bytes);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    std::string expected = Python(
        "import sys; d = sys.stdin.buffer.read().decode(sys.argv[1], 'replace').replace('\\ufffd', ' '); "
        "sys.stdout.buffer.write(d.encode('utf-8'))",
        {page.python}, bytes);
    EXPECT_EQ(decoded.out, expected) << page.probe;

    // And back: every byte returns, except the 1252 bytes that read as a space.
    KXTest::RunResult encoded = KXTest::Probe({"codepage-encode", page.probe}, decoded.out);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    ASSERT_EQ(encoded.out.size(), 256u);
    for (int b = 0; b < 256; ++b) {
      bool space = std::string(page.probe) == "cp1252" && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
      EXPECT_EQ(static_cast<unsigned char>(encoded.out[b]), space ? 0x20 : b) << page.probe << " byte " << b;
    }
  }

  // glibc's iconv for 1252 (its undefined bytes left out) and 437.
  std::string defined1252;
  for (char b : bytes)
    if (b != '\x81' && b != '\x8D' && b != '\x8F' && b != '\x90' && b != '\x9D') defined1252 += b;
  for (auto const& [probe, iconvName, input] :
       {std::tuple<std::string, std::string, std::string>{"cp1252", "CP1252", defined1252}, {"cp437", "CP437", bytes}}) {
    KXTest::RunResult ours = KXTest::Probe({"codepage-decode", probe}, input);
    KXTest::RunResult reference = KXTest::Run({"iconv", "-f", iconvName, "-t", "UTF-8"}, input);
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(ours.out, reference.out) << probe;
  }

  // Characters a page cannot hold become "?".
  std::string text = "a\xE2\x82\xAC\xE4\xB8\xAD\xC3\xA9\xCE\xA9";  // a € 中 é Ω
  for (Page const& page : pages) {
    KXTest::RunResult ours = KXTest::Probe({"codepage-encode", page.probe}, text);
    std::string expected = Python(
        "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode(sys.argv[1], 'replace'))",
        {page.python}, text);
    EXPECT_EQ(ours.out, expected) << page.probe;
  }

  KXTest::RunResult unknown = KXTest::Probe({"codepage-decode", "ebcdic"}, "x");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "codepage-decode.UnknownPage\n");
}

TEST(KXProbeStringsTest, NumberVerbs) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } const cases[] = {
      {{"format-exact", "3"}, "3\n"},
      {{"format-exact", "0.1"}, "0.1000000014901161193847661\n"},
      {{"format-exact", "123.456"}, "123.45600128173828125\n"},
      {{"format-exact", "-0.5"}, "-0.5\n"},
      {{"format-exact", "1e39"}, "+infini\n"},
      {{"format", "42"}, "42\n"},
      {{"format", "-2147483648"}, "-2147483648\n"},
      {{"to-double", "1.5"}, "1.5\n"},
      {{"to-double", "abc"}, "0\n"},
      {{"to-double", " -2.5e3xyz"}, "-2500\n"},
  };
  for (Case const& c : cases) {
    KXTest::RunResult r = KXTest::Probe(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
  }
  // The short form matches Python's "%g"; the exact form reads back as the
  // same single-precision value.
  std::string lines;
  for (std::string number : {"0.1", "1e6", "1234567.0", "1e-5", "123456.0", "3.14159265", "-0.000123456789"}) {
    KXTest::RunResult shortForm = KXTest::Probe({"format", number});
    KXTest::RunResult exact = KXTest::Probe({"format-exact", number});
    ASSERT_EQ(shortForm.status, 0);
    ASSERT_EQ(exact.status, 0);
    lines += number + " " + shortForm.out.substr(0, shortForm.out.size() - 1) + " " + exact.out;
  }
  std::string verdicts = Python(
      "import sys, struct\n"
      "f = lambda x: struct.unpack('f', struct.pack('f', float(x)))[0]\n"
      "for line in sys.stdin:\n"
      "    number, short, exact = line.split()\n"
      "    print(number, short == '%g' % float(number), f(exact) == f(number))\n",
      {}, lines);
  EXPECT_EQ(verdicts,
            "0.1 True True\n1e6 True True\n1234567.0 True True\n1e-5 True True\n123456.0 True True\n"
            "3.14159265 True True\n-0.000123456789 True True\n")
      << lines;
}

TEST(KXProbeStringsTest, Wildcard) {
  struct Case {
    char const *pattern, *text, *out;
  } const cases[] = {
      {"*.xml", "plan.xml", "1\n"}, {"a*a", "a", "0\n"}, {"a*b*c", "aXbYc", "1\n"}, {"", "", "0\n"}, {"*", "", "1\n"},
      {"caf\xC3\xA9*", "caf\xC3\xA9s", "1\n"},
  };
  for (Case const& c : cases) {
    KXTest::RunResult r = KXTest::Probe({"wildcard", c.pattern, c.text});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.pattern << " on " << c.text;
  }
  KXTest::RunResult usage = KXTest::Probe({"wildcard", "only-one"});
  EXPECT_EQ(usage.status, 1);
}

}  // namespace
