// The XML writer: its exact layout and escaping, the characters that a
// conforming reader would reject or change, a failing target, and random
// trees that xmllint accepts and that read back as the same tree.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"
#include "KXXmlParser.h"
#include "KXXmlStreamWriter.h"

namespace {

using KXTestStreams::Bytes;

std::string Written(KXXmlDom const& dom, int level, int declaration) {
  KXStreamBufferMemory out;
  EXPECT_EQ(KXXmlParser::Stream(dom, out, level, declaration), 0);
  return Bytes(out);
}

KXXmlDom Element(char16_t const* name, char16_t const* text = nullptr) {
  KXXmlDom dom;
  dom.name = name;
  if (text) dom.text = text;
  return dom;
}

TEST(KXXmlStreamWriter, Layout) {
  KXXmlDom item = Element(u"Item", u"a<b");
  item.attributes.Set(u"id", u"7");
  item.children.Add(Element(u"Sub"));
  EXPECT_EQ(Written(item, 1, 1),
            "<?xml version='1.0' encoding='UTF-8'?>\n"
            "<Item id='7'>a&lt;b\n"
            "  <Sub></Sub>\n"
            "</Item>");

  KXXmlDom tree = Element(u"r");
  KXXmlDom* a = tree.children.Add(Element(u"a"));
  a->children.Add(Element(u"b", u"x"));
  tree.children.Add(Element(u"c"));
  EXPECT_EQ(Written(tree, 0, 0), "<r><a><b>x</b></a><c></c></r>");
  EXPECT_EQ(Written(tree, 1, 0), "<r>\n  <a>\n    <b>x</b>\n  </a>\n  <c></c>\n</r>");
  EXPECT_EQ(Written(Element(u"e"), 0, 0), "<e></e>");
}

TEST(KXXmlStreamWriter, Escaping) {
  struct Case {
    char16_t const* text;
    char const* asText;
    char const* asAttribute;
  } const cases[] = {
      {u"it's \"q\"", "it&apos;s &quot;q&quot;", "it&apos;s &quot;q&quot;"},
      {u"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
      {u"t\tl\nc\r.", "t\tl\nc&#13;.", "t&#9;l&#10;c&#13;."},
      {u"\x01\x1F\xFFFE\xFFFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"\U0001F600\xD800x\xDC00", "\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD", "\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {u"\x00E9\x4E2D\x007F\x0085", "\xC3\xA9\xE4\xB8\xAD\x7F\xC2\x85", "\xC3\xA9\xE4\xB8\xAD\x7F\xC2\x85"},
  };
  for (Case const& c : cases) {
    KXXmlDom dom = Element(u"e", c.text);
    dom.attributes.Set(u"v", c.text);
    EXPECT_EQ(Written(dom, 0, 0), std::string("<e v='") + c.asAttribute + "'>" + c.asText + "</e>");
  }
  // Names are escaped too, in the start and the end tag: a name from a
  // program's data never ends a tag or starts another.
  KXXmlDom named = Element(u"a&b<c>");
  named.attributes.Set(u"x'y\"z", u"1");
  EXPECT_EQ(Written(named, 0, 0), "<a&amp;b&lt;c&gt; x&apos;y&quot;z='1'></a&amp;b&lt;c&gt;>");
}

TEST(KXXmlStreamWriter, ByteTextsAreCheckedAndControlsCanBeDropped) {
  KXStreamBufferMemory out;
  {
    KXXmlStreamWriter writer(out);
    writer.Encode("a\x01<\tb\n", 1);
    writer << "|";
    writer.Encode("a\x01\t", 0);
    writer << "|";
    // Ill-formed UTF-8 (a pair written as two 3-byte sequences among it):
    // one U+FFFD per maximal subpart, as every lenient reader puts it.
    writer.Encode("\xC3\x28\xFF\xED\xA0\xBD\xED\xB8\x80\xE2\x82z\xC0\xAF", 0);
    ASSERT_EQ(writer.Flush(), 0);
  }
  std::string const bad = "\xEF\xBF\xBD";
  EXPECT_EQ(Bytes(out), "a&lt;b|a" + bad + "\t|" + bad + "(" + bad + bad + bad + bad + bad + bad + bad + bad + "z" + bad + bad);
}

TEST(KXXmlStreamWriter, LongTextIsWrittenWhole) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += i % 3 ? u'\x20AC' : u'a';
  KXXmlDom dom = Element(u"t");
  dom.text = KXString(text.c_str(), static_cast<KXInteger>(text.size()));
  std::string xml = Written(dom, 0, 0);
  EXPECT_EQ(xml.size(), 3u + 4u + 667u + 1333u * 3u);
  KXXmlDom back;
  KXStreamBufferConst in(xml.data(), static_cast<unsigned>(xml.size()));
  ASSERT_EQ(KXXmlParser::Parse(in, back), 0);
  EXPECT_EQ(back.text, dom.text);
}

// A target that accepts a few bytes, then fails.
class FullStream : public KXStream {
 public:
  unsigned room = 10000;
  int Write(void const*, unsigned size) override {
    if (size > room) {
      KXError::SetNonSystemError("KX.System.IO/Tests/KXXmlStreamWriterTest", __LINE__, "Write.Full");
      return 1;
    }
    room -= size;
    return 0;
  }
  int Read(void*, unsigned, unsigned& done) override {
    done = 0;
    return 0;
  }
};

TEST(KXXmlStreamWriter, FailedWriteFailsTheStream) {
  KXXmlDom dom = Element(u"big");
  for (int i = 0; i < 2000; ++i) dom.children.Add(Element(u"child", u"some text"));
  FullStream full;
  EXPECT_FAILS_WITH(KXXmlParser::Stream(dom, full, 1, 1), "Write.Full");
  FullStream roomy;
  roomy.room = 1u << 30;
  EXPECT_EQ(KXXmlParser::Stream(dom, roomy, 1, 1), 0);
}

// Random trees with every awkward character: xmllint accepts what the
// writer makes, and the reader gives the same tree back.
class RandomTree {
 public:
  // The own reader knows ASCII names only.
  RandomTree(unsigned seed, bool asciiNames) : _random(seed), _asciiNames(asciiNames) {}

  KXXmlDom Make(int depth) {
    KXXmlDom dom;
    dom.name = Name();
    int attributes = static_cast<int>(_random() % 4);
    for (int i = 0; i < attributes; ++i) dom.attributes.Set(Name() + KXString::Format(i), Text());
    dom.text = Text();
    int children = depth < 4 ? static_cast<int>(_random() % 4) : 0;
    for (int i = 0; i < children; ++i) dom.children.Add(Make(depth + 1));
    return dom;
  }

  // What the tree reads back as: characters that XML cannot hold become
  // U+FFFD, everything else is kept.
  static KXString Expected(KXString const& s) {
    std::u16string out;
    KXInteger n = s.Length();
    char16_t const* u = s.Get();
    for (KXInteger i = 0; i < n; ++i) {
      char16_t c = u[i];
      bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF;
      if (pair) {
        out += c;
        out += u[++i];
      } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE) {
        out += u'\xFFFD';
      } else {
        out += c;
      }
    }
    return KXString(out.c_str(), static_cast<KXInteger>(out.size()));
  }

 private:
  KXString Name() {
    static char16_t const* const names[] = {u"a", u"Item", u"x-y.z", u"_u", u"\x00E9l\x00E9ment", u"\x4E2D\x6587"};
    return names[_random() % (_asciiNames ? 4 : 6)];
  }

  KXString Text() {
    // No "#": "&#NN;" in a text is read back as a character by design.
    static char16_t const pieces[] = u"aZ09 &<>\"'\t\n\r\x01\x1F\x7F\x00E9\x20AC\xFFFD\xFFFE\xFFFF\xD800\xDC00";
    std::u16string text;
    int length = static_cast<int>(_random() % 12);
    for (int i = 0; i < length; ++i) {
      if (_random() % 10 == 0) {
        text += u"\U0001F600";
      } else {
        text += pieces[_random() % (sizeof pieces / sizeof pieces[0] - 1)];
      }
    }
    return KXString(text.c_str(), static_cast<KXInteger>(text.size()));
  }

  std::mt19937 _random;
  bool _asciiNames;
};

void ExpectReadBack(KXXmlDom const& written, KXXmlDom const& read, bool indented) {
  EXPECT_EQ(read.name, written.name);
  if (!indented || written.children.count == 0) {
    EXPECT_EQ(read.text, RandomTree::Expected(written.text));
  }
  ASSERT_EQ(read.attributes.GetCount(), written.attributes.GetCount());
  for (KXInteger i = 0; i < written.attributes.GetCount(); ++i) {
    EXPECT_EQ(read.attributes.KeyAt(i), written.attributes.KeyAt(i));
    EXPECT_EQ(read.attributes.ValueAt(i), RandomTree::Expected(written.attributes.ValueAt(i)));
  }
  ASSERT_EQ(read.children.count, written.children.count);
  for (KXInteger i = 0; i < written.children.count; ++i)
    ExpectReadBack(written.children[i], read.children[i], indented);
}

TEST(KXXmlStreamWriter, RandomTreesPassXmllintAndReadBack) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  // Every document goes to a file of its own, and one xmllint run checks
  // them all (a run per document would take most of the test's time).
  KXTest::TempDir dir;
  std::vector<std::string> lint = {"xmllint", "--noout"};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    bool ascii = seed % 2 == 0;
    RandomTree random(seed, ascii);
    KXXmlDom dom = random.Make(0);
    for (int level = 0; level <= 1; ++level) {
      std::string xml = Written(dom, level, 1);
      std::string file = dir.File("tree-" + std::to_string(seed) + "-" + std::to_string(level) + ".xml");
      KXTest::WriteFile(file, xml);
      lint.push_back(file);
      for (int simple = 0; simple <= (ascii ? 1 : 0); ++simple) {
        KXXmlDom back;
        KXStreamBufferConst in(xml.data(), static_cast<unsigned>(xml.size()));
        XML_PARSER_SIMPLE = simple;
        int result = KXXmlParser::Parse(in, back);
        XML_PARSER_SIMPLE = 0;
        ASSERT_EQ(result, 0);
        ExpectReadBack(dom, back, level == 1);
      }
    }
  }
  KXTest::RunResult check = KXTest::Run(lint);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_TRUE(check.err.empty()) << check.err;
}

}  // namespace
