// The XML readers: the tree that Parse builds with libxml2 and with the own
// reader, the callbacks of ParseSAX, the compatibility pass, malformed XML
// (positions checked against xmllint), documents that try to reach outside
// themselves, and the error list carried as XML.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"
#include "KXTestText.h"
#include "KXXmlParser.h"

namespace {

using KXTest::FromUtf8;
using KXTest::Utf8;

// Parses with the chosen reader and restores the switch.
int ParseWith(bool simple, std::string const& xml, KXXmlDom& dom) {
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  XML_PARSER_SIMPLE = simple ? 1 : 0;
  int result = KXXmlParser::Parse(stream, dom);
  XML_PARSER_SIMPLE = 0;
  return result;
}

std::string Written(KXXmlDom const& dom, int level, int declaration) {
  KXStreamBufferMemory out;
  EXPECT_EQ(KXXmlParser::Stream(dom, out, level, declaration), 0);
  return KXTestStreams::Bytes(out);
}

// A stream whose reads fail.
class BrokenStream : public KXStream {
 public:
  int Write(void const*, unsigned) override { return 1; }
  int Read(void*, unsigned, unsigned&) override {
    KXError::SetNonSystemError("KX.System.IO/Tests/KXXmlParserTest", __LINE__, "Read.Broken");
    return 1;
  }
};

// Records every callback as a line of text.
class Recorder : public KXObject {
 public:
  std::vector<std::string> events;
  int stopAfter = -1;  // onContinue answers 0 once this many events were seen

  void OnStart(KXXmlString const& name) { events.push_back("start " + Utf8(name.ToString())); }
  void OnAttribute(KXXmlString const& element, KXXmlString const& name, KXXmlString const& value) {
    events.push_back("attr " + Utf8(element.ToString()) + " " + Utf8(name.ToString()) + "=" + Utf8(value.ToString()));
  }
  void OnText(KXXmlString const& text) { events.push_back("text " + Utf8(text.ToString())); }
  void OnEnd(KXXmlString const& name) { events.push_back("end " + Utf8(name.ToString())); }
  int OnContinue() { return stopAfter < 0 || static_cast<int>(events.size()) < stopAfter; }
  void OnSetLine(KXInteger line, KXInteger column) {
    events.push_back("line " + std::to_string(line) + "," + std::to_string(column));
  }
};

int Record(bool simple, std::string const& xml, Recorder& recorder, bool lines = false) {
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  R<KXObject> self(&recorder);
  auto start = KXXmlCallback<KXXmlOnStart>(&Recorder::OnStart);
  auto attribute = KXXmlCallback<KXXmlOnAttribute>(&Recorder::OnAttribute);
  auto text = KXXmlCallback<KXXmlOnText>(&Recorder::OnText);
  auto end = KXXmlCallback<KXXmlOnEnd>(&Recorder::OnEnd);
  if (!simple) return KXXmlParser::ParseSAX(stream, self, start, attribute, text, end, nullptr, nullptr);
  return KXXmlParserSimpleSAX(stream, self, start, attribute, text, end,
                              KXXmlCallback<KXXmlOnContinue>(&Recorder::OnContinue),
                              lines ? KXXmlCallback<KXXmlOnSetLine>(&Recorder::OnSetLine) : nullptr);
}

class BothReaders : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Readers, BothReaders, testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const& info) { return info.param ? "Own" : "Libxml2"; });

TEST_P(BothReaders, TextAroundChildrenJoinsInTheParent) {
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(GetParam(), "<?xml version='1.0'?>\n<a x='1'>t<b/>u</a>", dom), 0);
  EXPECT_EQ(dom.name, u"a");
  EXPECT_EQ(dom.GetAttribute(u"x"), u"1");
  EXPECT_EQ(dom.text, u"tu");
  ASSERT_EQ(dom.children.count, 1);
  EXPECT_EQ(dom.children[0].name, u"b");
  EXPECT_TRUE(dom.children[0].text.IsEmpty());
  EXPECT_EQ(dom.children[0].children.count, 0);
}

TEST_P(BothReaders, IndentationBetweenChildrenStaysInTheText) {
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(GetParam(), "<r>\n  <c>1</c>\n  <c>2</c>\n</r>", dom), 0);
  EXPECT_EQ(dom.text, u"\n  \n  \n");
  ASSERT_EQ(dom.children.count, 2);
  EXPECT_EQ(dom.children[1].text, u"2");
}

TEST_P(BothReaders, NamespacePrefixesAreDropped) {
  Recorder recorder;
  ASSERT_EQ(Record(GetParam(), "<ss:Book xmlns:ss='urn:x'><ss:Sheet ss:Name='n'>v</ss:Sheet></ss:Book>", recorder), 0);
  std::vector<std::string> const expected = {
      "start Book", "attr Book ss=urn:x", "start Sheet", "attr Sheet Name=n", "text v", "end Sheet", "end Book",
  };
  EXPECT_EQ(recorder.events, expected);
}

TEST_P(BothReaders, ReferencesAndCharacters) {
  KXXmlDom dom;
  std::string const xml = "<a v='&lt;&amp;&gt;&quot;&apos;&#233;'>&lt;x&gt; &#x4E2D;&#233;\xC3\xA9\xF0\x9F\x98\x80</a>";
  ASSERT_EQ(ParseWith(GetParam(), xml, dom), 0);
  EXPECT_EQ(Utf8(dom.GetAttribute(u"v")), "<&>\"'\xC3\xA9");
  EXPECT_EQ(Utf8(dom.text), "<x> \xE4\xB8\xAD\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(dom.text.Length(), 9);  // the emoji is one surrogate pair
}

TEST_P(BothReaders, UnreadableStreamLeavesTheElementEmpty) {
  KXXmlDom dom;
  dom.name = u"stale";
  BrokenStream broken;
  XML_PARSER_SIMPLE = GetParam() ? 1 : 0;
  EXPECT_EQ(KXXmlParser::Parse(broken, dom), 1);
  XML_PARSER_SIMPLE = 0;
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Read.Broken");
  EXPECT_TRUE(!dom.name);
  EXPECT_EQ(dom.children.count, 0);
}

TEST(KXXmlParser, EscapedCharacterReferenceReadsAsItsCharacter) {
  // libxml2 hands "&amp;#10;" over in two pieces; the pass runs on the whole text.
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(false, "<a v='x&amp;#10;y' w='&#38;amp;&amp;&#38;'>one&amp;#10;two&amp;#09;<b/>&amp;#00;</a>", dom), 0);
  EXPECT_EQ(dom.text, u"one\ntwo\t&#00;");
  EXPECT_EQ(dom.GetAttribute(u"v"), u"x\ny");
  EXPECT_EQ(dom.GetAttribute(u"w"), u"&amp;&&");
}

TEST(KXXmlParser, RepeatedNamesShareBuffers) {
  KXXmlDom first, second;
  ASSERT_EQ(ParseWith(false, "<Catalog><Product/></Catalog>", first), 0);
  ASSERT_EQ(ParseWith(false, "<Catalog><Product/><Product/></Catalog>", second), 0);
  EXPECT_EQ(first.name._buffer, second.name._buffer);
  EXPECT_EQ(first.children[0].name._buffer, second.children[1].name._buffer);
}

TEST(KXXmlParser, ElementsFromLibxml2CarryPositionOne) {
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(false, "<a>\n<b/></a>", dom), 0);
  EXPECT_EQ(dom.children[0].startLine, 1);
  EXPECT_EQ(dom.children[0].startColumn, 1);
}

// Malformed documents fail at the line that xmllint names, and what came
// before the fault stays in the tree.
TEST(KXXmlParser, MalformedDocumentsFailAtTheirFault) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  struct Case {
    char const* xml;
    char const* firstChild;  // the child read before the fault, or null
  } const cases[] = {
      {"<Setting>\n  <String Name='a'>1</String>\n  <String Name='b'>2</Str", "String"},
      {"<a>\n<b>\n</a>", "b"},
      {"<a x='1' x='2'/>", nullptr},
      {"<a>\n\n  text & more</a>", nullptr},
      {"<a></a>\n<b/>", nullptr},
      {"<a>\x01</a>", nullptr},
      {"<a>\xC3\x28</a>", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    KXError::GetLastError().Clear();
    KXXmlDom dom;
    ASSERT_EQ(ParseWith(false, c.xml, dom), 1);
    KXError const& error = KXError::GetLastError();
    ASSERT_STREQ(error.GetFirstKey(), "ParseSAX.Malformed");
    ASSERT_EQ(error[0].arguments.GetCount(), 3);
    if (c.firstChild) {
      ASSERT_GE(dom.children.count, 1);
      EXPECT_EQ(dom.children[0].name, FromUtf8(c.firstChild));
    }
    KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", "-"}, c.xml);
    EXPECT_NE(lint.status, 0);
    // xmllint writes "-:LINE: parser error : message".
    size_t colon = lint.err.find(':');
    if (colon != std::string::npos && std::string(c.xml).size() > 3) {
      int line = std::atoi(lint.err.c_str() + colon + 1);
      EXPECT_EQ(error[0].arguments[0].ToInt(), line) << lint.err;
    }
  }
}

// The tree of a document as the writer writes it, or the first error key.
std::string TreeOrKey(std::string const& xml) {
  KXError::GetLastError().Clear();
  KXXmlDom dom;
  if (ParseWith(false, xml, dom)) return std::string("error ") + KXError::GetLastError().GetFirstKey();
  return Written(dom, 1, 0);
}

// Entities declared in the internal subset read as libxml2 expands them: the
// tree equals the one read from xmllint's expansion of the same document.
TEST(KXXmlParser, InternalEntitiesReadAsLibxml2ExpandsThem) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  char const* const documents[] = {
      // in text
      "<!DOCTYPE doc [<!ENTITY e 'x'>]><doc>&e;</doc>",
      // in attribute values, nested, beside references of other kinds
      "<!DOCTYPE doc [<!ENTITY a 'A'><!ENTITY b '[&a;&#38;#38;&a;]'>]><doc t='&b;' u='&amp;b;&#x41;'>&b;&amp;a;</doc>",
      // empty
      "<!DOCTYPE doc [<!ENTITY e ''>]><doc v='a&e;b'>[&e;]<c>&e;</c></doc>",
      // holding markup, written out and as character references
      "<!DOCTYPE doc [<!ENTITY e 'x<b a=\"&amp;\">y<!--c--><![CDATA[<z>]]></b>z'><!ENTITY f '&#60;c n=\"1\"/&#62;'>]>"
      "<doc>&e;&f;&e;</doc>",
      // parameter entities used inside the subset
      "<!DOCTYPE doc [<!ENTITY % decl '<!ENTITY e \"declared through a parameter entity\">'> %decl;"
      "<!ENTITY % both '<!ENTITY f \"F\"><!ENTITY g \"&f;&f;\">'> %both;]><doc a='&g;'>&e;</doc>",
      // the namespace and style entities of drawing tools' exports
      "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' ["
      "<!ENTITY ns_svg 'http://www.w3.org/2000/svg'><!ENTITY st0 'fill:#FF0000;stroke:none;'>]>"
      "<svg xmlns='&ns_svg;'><g style='&st0;'><path d='M0 0'/></g></svg>",
      // line breaks in entity text, the "&#NN;" compatibility pass after expansion
      "<!DOCTYPE doc [<!ENTITY nl '&#38;#10;'><!ENTITY two 'one\ntwo'>]><doc v='a&nl;b'>&two;&nl;</doc>",
  };
  for (char const* xml : documents) {
    SCOPED_TRACE(xml);
    KXTest::RunResult lint = KXTest::Run({"xmllint", "--noent", "--nonet", "-"}, xml);
    ASSERT_EQ(lint.status, 0) << lint.err;
    std::string expected = TreeOrKey(lint.out);
    ASSERT_EQ(expected.rfind("error", 0), std::string::npos) << expected;
    EXPECT_EQ(TreeOrKey(xml), expected);
  }
}

// Whether a document is well-formed is decided as xmllint decides it.
TEST(KXXmlParser, WellFormednessAgreesWithXmllint) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  struct Case {
    char const* xml;
    bool wellFormed;
  } const cases[] = {
      {"<!DOCTYPE doc [<!ELEMENT doc ANY><!ATTLIST doc a CDATA #IMPLIED><!NOTATION n PUBLIC 'a b'>"
       "<!ENTITY u SYSTEM 'u.bin' NDATA n><?pi x?><!-- c -->]><doc a='1'/>",
       true},
      {"<!DOCTYPE doc [<!ENTITY e 'x'>]><doc>&e;</doc>", true},
      {"<!DOCTYPE doc [<!NOTATION n PUBLIC 'a{b'>]><doc/>", false},
      {"<!DOCTYPE doc [<!NOTATION n SYSTEM>]><doc/>", false},
      {"<!DOCTYPE doc [<!ENTITY e 'x'>]><doc>&f;</doc>", false},
      {"<!DOCTYPE doc [<!ENTITY e 'x'>]><doc>&e</doc>", false},
      {"<!DOCTYPE doc [<!ENTITY e '<c>'>]><doc>&e;</c></doc>", false},
      {"<!DOCTYPE doc [<!ENTITY e '<a/>'>]><doc v='&e;'/>", false},
      {"<!DOCTYPE doc [<!ENTITY % v 'x'><!ENTITY f '%v;'>]><doc/>", false},
      {"<!DOCTYPE doc [<!ENTITY % p '<!ELEMENT'> %p; doc ANY>]><doc/>", false},
      {"<!DOCTYPE doc [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><doc>&u;</doc>", false},
      {"<!DOCTYPE doc [<!ENTITY e 'x'>]]><doc/>", false},
      {"<!DOCTYPE doc [<!ENTITY e 'x'> junk]><doc/>", false},
      {"<!DOCTYPE doc [<!ENTITY e \"x'>]><doc/>", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", "--nonet", "-"}, c.xml);
    ASSERT_EQ(lint.status == 0, c.wellFormed) << lint.err;
    KXXmlDom dom;
    KXError::GetLastError().Clear();
    EXPECT_EQ(ParseWith(false, c.xml, dom), c.wellFormed ? 0 : 1);
    if (!c.wellFormed) {
      EXPECT_TRUE(KXTest::HasErrorKey("ParseSAX.Malformed"));
    }
  }
}

std::string Repeated(std::string const& piece, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += piece;
  return all;
}

// Entities that expand without bound, or past ten times the document, are
// refused quickly, in text and in attribute values; a modest expansion reads.
TEST(KXXmlParser, EntityBombsAreRefused) {
  std::string laughs = "<!DOCTYPE d [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " '" + Repeated("&l" + std::to_string(i - 1) + ";", 10) + "'>";
  laughs += "]><d>&l9;</d>";
  std::string const big = "<!DOCTYPE d [<!ENTITY e '" + std::string(100000, 'a') + "'>]>";
  std::string const bombs[] = {
      laughs,
      "<!DOCTYPE d [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><d>&a;</d>",
      big + "<d>" + Repeated("&e;", 10000) + "</d>",
      big + "<d>" + Repeated("<x a='&e;'/>", 10000) + "</d>",
  };
  for (std::string const& xml : bombs) {
    SCOPED_TRACE(xml.substr(0, 80));
    KXXmlDom dom;
    EXPECT_FAILS_WITH(ParseWith(false, xml, dom), "ParseSAX.EntityExpansion");
  }
  // 292 references and 512 bytes from a document of 130 (libxml2 refuses
  // this one when it builds a tree: its density estimate misjudges nesting).
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(false,
                      "<!DOCTYPE a [<!ENTITY x 'xx'><!ENTITY y '&x;&x;&x;&x;&x;&x;&x;&x;'>"
                      "<!ENTITY z '&y;&y;&y;&y;&y;&y;&y;&y;'>]><a>&z;&z;&z;&z;</a>",
                      dom),
            0)
      << KXTest::ErrorKeys();
  EXPECT_EQ(dom.text, FromUtf8(std::string(512, 'x')));
}

// Nothing outside the document is read: an external entity's reference ends
// the reading, an external DTD is not loaded.
TEST(KXXmlParser, DocumentsCannotReachOutside) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("secret.txt"), "SECRET-CONTENT");
  KXTest::WriteFile(dir.File("outside.dtd"), "<!ENTITY leak 'SECRET-DTD'>");
  std::string const secret = "file://" + dir.File("secret.txt");
  struct Case {
    std::string xml;
    char const* key;     // null: read
    char const* entity;  // the entity named by the error
  } const cases[] = {
      {"<!DOCTYPE a [<!ENTITY x SYSTEM '" + secret + "'>]><a>&x;</a>", "ParseSAX.ExternalEntity", "x"},
      {"<!DOCTYPE a [<!ENTITY x SYSTEM '" + secret + "'>]><a v='&x;'/>", "ParseSAX.ExternalEntity", "x"},
      {"<!DOCTYPE a [<!ENTITY % p SYSTEM '" + secret + "'> %p;]><a/>", "ParseSAX.ExternalEntity", "p"},
      {"<!DOCTYPE a [<!ENTITY x SYSTEM '" + secret + "'>]><a>t</a>", nullptr, nullptr},
      {"<!DOCTYPE a SYSTEM 'file://" + dir.File("outside.dtd") + "'><a>&leak;</a>", nullptr, nullptr},
      {"<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/none.dtd'><a>t</a>", nullptr, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    Recorder recorder;
    KXError::GetLastError().Clear();
    int result = Record(false, c.xml, recorder);
    std::string all;
    for (std::string const& e : recorder.events) all += e + "\n";
    EXPECT_EQ(all.find("SECRET"), std::string::npos);
    if (!c.key) {
      EXPECT_EQ(result, 0) << KXTest::ErrorKeys();
      continue;
    }
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(KXTest::HasErrorKey(c.key));
    EXPECT_EQ(KXError::GetLastError()[0].arguments[0], FromUtf8(c.entity));
  }
}

// An element with "a0='0' a1='1' ..." attributes.
std::string Crowded(int attributes) {
  std::string tag = "<e";
  for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  return tag + "/>";
}

// Elements of more than 4,096 attributes are refused before libxml2 spends
// its quadratic time on them, in the document or in an entity's text; an
// "=" anywhere but between a start tag's attributes does not count.
TEST(KXXmlParser, ElementsWithTooManyAttributesAreRefused) {
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(false, "<r>" + Crowded(4096) + "</r>", dom), 0);
  ASSERT_EQ(dom.children.count, 1);
  EXPECT_EQ(dom.children[0].attributes.GetCount(), 4096);
  EXPECT_EQ(dom.children[0].GetAttribute(u"a4095"), u"4095");

  ASSERT_FAILS_WITH(ParseWith(false, "<r>\n\n  " + Crowded(4097) + "</r>", dom), "ParseSAX.TooManyAttributes");
  KXStringFormater const& arguments = KXError::GetLastError()[0].arguments;
  EXPECT_EQ(arguments[0], u"3");
  EXPECT_EQ(arguments[1], u"3");
  EXPECT_EQ(arguments[2], u"4096");
  EXPECT_FAILS_WITH(ParseWith(false, Crowded(80000), dom), "ParseSAX.TooManyAttributes");
  EXPECT_FAILS_WITH(ParseWith(false, "<!DOCTYPE r [<!ENTITY e \"" + Crowded(4097) + "\">]><r/>", dom),
                    "ParseSAX.TooManyAttributes");
  std::string crowdedByReferences = Crowded(4097);
  crowdedByReferences.replace(0, 1, "&#60;");
  EXPECT_FAILS_WITH(ParseWith(false, "<!DOCTYPE r [<!ENTITY e \"" + crowdedByReferences + "\">]><r>&e;</r>", dom),
                    "ParseSAX.TooManyAttributes");

  std::string const signs(5000, '=');
  std::string const elsewhere = "<!DOCTYPE r [<!ENTITY e '" + signs + "'><!-- <x " + signs + "> -->]>" + "<r v='" +
                                signs + "'><!-- <x " + signs + "> --><![CDATA[<x " + signs + ">]]><?pi " + signs +
                                "?>" + signs + "&e;</r>";
  ASSERT_EQ(ParseWith(false, elsewhere, dom), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(dom.text.Length(), 15004);  // the CDATA section is text
}

// kxprobe's xml-parse gives the reader's verdict on a file, for outside checks.
TEST(KXXmlParser, ProbeGivesTheVerdictOnAFile) {
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("good.xml"), "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>");
  KXTest::WriteFile(dir.File("crowded.xml"), Crowded(5000));
  KXTest::RunResult good = KXTest::Probe({"xml-parse", dir.File("good.xml")});
  EXPECT_EQ(good.status, 0) << good.err;
  KXTest::RunResult crowded = KXTest::Probe({"xml-parse", dir.File("crowded.xml")});
  EXPECT_EQ(crowded.status, 1);
  EXPECT_NE(crowded.err.find("ParseSAX.TooManyAttributes"), std::string::npos) << crowded.err;
}

TEST(KXXmlParser, ReceiverDeletedDuringTheReadHearsNothingMore) {
  class SelfDeleting : public KXObject {
   public:
    int* starts;
    void OnStart(KXXmlString const&) {
      ++*starts;
      delete this;
    }
  };
  int starts = 0;
  SelfDeleting* receiver = new SelfDeleting;
  receiver->starts = &starts;
  std::string const xml = "<a x='1'><b/><c/></a>";
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  ASSERT_EQ(KXXmlParser::ParseSAX(stream, R<KXObject>(receiver), KXXmlCallback<KXXmlOnStart>(&SelfDeleting::OnStart),
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(starts, 1);
}

TEST(KXXmlParserSimpleSAX, StopsAtTheEndOfTheRoot) {
  std::string const xml = "<a/><b>rest";
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  KXXmlDom dom;
  XML_PARSER_SIMPLE = 1;
  int result = KXXmlParser::Parse(stream, dom);
  XML_PARSER_SIMPLE = 0;
  ASSERT_EQ(result, 0);
  uint64_t position;
  ASSERT_EQ(stream.GetPos64(position), 0);
  EXPECT_EQ(position, 4u);
}

TEST(KXXmlParserSimpleSAX, CommentsInstructionsAndLines) {
  Recorder recorder;
  std::string const xml =
      "<?xml version='1.0'?>\n<!-- a <comment> -- here -->\n<r\n  k = 'v>\"'>x<!---->y<e/>\r\n</r>";
  ASSERT_EQ(Record(true, xml, recorder, true), 0);
  // The line break after the declaration is dropped; the comment ends text.
  std::vector<std::string> const expected = {
      "line 2,1", "line 3,1", "text \n", "line 4,1", "start r", "attr r k=v>\"", "text x",
      "text y",   "start e",  "end e",   "line 5,1", "text \n", "end r",
  };
  EXPECT_EQ(recorder.events, expected);
}

TEST(KXXmlParserSimpleSAX, OnContinueStopsTheReading) {
  Recorder recorder;
  recorder.stopAfter = 2;
  ASSERT_EQ(Record(true, "<a><b/><c/><d/></a>", recorder), 0);
  std::vector<std::string> const expected = {"start a", "start b", "end b"};
  EXPECT_EQ(recorder.events, expected);
}

TEST(KXXmlParserSimpleSAX, SyntaxErrorsNameTheirLine) {
  struct Case {
    char const* xml;
    int line;
  } const cases[] = {
      {"<a>\n<b <c/></a>", 2}, {"<a\n='1'/>", 2}, {"<a x=\"1\"\n y'/>", 2}, {"<a x>\n</a>", 1},
      {"\n\n</a>", 3},         {"<>", 1},         {"<a>\n</>", 2},          {"<!DOCTYPE a>\n<a/>", 1},
      {"<a\nb='1' x='2>", 0},  // ends inside a value: fails without an entry of its own
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    KXXmlDom dom;
    KXError::GetLastError().Clear();
    EXPECT_EQ(ParseWith(true, c.xml, dom), 1);
    KXError const& error = KXError::GetLastError();
    if (c.line == 0) {
      EXPECT_EQ(error.GetCount(), 0);
      continue;
    }
    ASSERT_STREQ(error.GetFirstKey(), "KXXmlParserSimpleSAX.SyntaxError");
    EXPECT_EQ(error[0].arguments[0].ToInt(), c.line);
  }
}

TEST(KXXmlParserSimpleSAX, TruncatedAndDeepDocumentsFail) {
  KXXmlDom dom;
  KXError::GetLastError().Clear();
  EXPECT_EQ(ParseWith(true, "<a><b></b>", dom), 1);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<d>";
  EXPECT_FAILS_WITH(ParseWith(true, deep, dom), "KXXmlParserSimpleSAX.TooDeep");
  std::string fine;
  for (int i = 0; i < 256; ++i) fine += "<d>";
  for (int i = 0; i < 256; ++i) fine += "</d>";
  EXPECT_EQ(ParseWith(true, fine, dom), 0);
}

TEST(KXXmlParserSimpleSAX, ReferencesAreReplacedOnce) {
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(true, "<a v='&amp;lt;'>&amp;#65; &#65;&#x42;&#1114112;&#0;&bogus; &#6x5;</a>", dom), 0);
  EXPECT_EQ(dom.GetAttribute(u"v"), u"&lt;");
  EXPECT_EQ(dom.text, u"&#65; AB\xFFFD\xFFFD&bogus; &#6x5;");
}

TEST(KXXmlParserSimpleSAX, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
  // An overlong "/" is never a "/", a cut-short sequence does not swallow
  // the "A" after it, a surrogate is no character; libxml2 refuses them all.
  std::string const xml = "<a v='/..\xC0\xAF'>\xC3" "A\xE2\x82z\xED\xA0\x80</a>";
  KXXmlDom dom;
  ASSERT_EQ(ParseWith(true, xml, dom), 0);
  EXPECT_EQ(dom.GetAttribute(u"v"), u"/..\xFFFD\xFFFD");
  EXPECT_EQ(dom.text, u"\xFFFD" u"A\xFFFDz\xFFFD\xFFFD\xFFFD");
  EXPECT_EQ(ParseWith(false, xml, dom), 1);
}

// The error list travels as XML: written by the writer, accepted by
// xmllint, read back into the same list.
TEST(KXXmlParser, ErrorListRoundTripsThroughXml) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXError::SetNonSystemError("KX.System.IO/Sources/KXStreamFile", 42, "OpenRead.open") << KXString(u"/tmp/a<b>&'\"");
  KXError::SetApplicativeError("KX.System.Data/Sources/KXSettings", 7, "Load.Failed")
      << KXString(u"line\nbreak\ttab") << KXString(u"\U0001F600");
  KXError original = KXError::GetLastError();
  KXXmlDom dom;
  ASSERT_EQ(original.Stream(dom), 0);
  std::string xml = Written(dom, 1, 1);

  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", "-"}, xml);
  EXPECT_EQ(lint.status, 0) << lint.err;

  KXXmlDom read;
  ASSERT_EQ(ParseWith(false, xml, read), 0);
  KXError back;
  ASSERT_EQ(back.Unstream(read), 0);
  ASSERT_EQ(back.GetCount(), 2);
  for (KXInteger i = 0; i < 2; ++i) {
    EXPECT_STREQ(back[i].source, original[i].source);
    EXPECT_STREQ(back[i].key, original[i].key);
    EXPECT_EQ(back[i].line, original[i].line);
    ASSERT_EQ(back[i].arguments.GetCount(), original[i].arguments.GetCount());
    for (KXInteger k = 0; k < original[i].arguments.GetCount(); ++k)
      EXPECT_EQ(back[i].arguments[k], original[i].arguments[k]);
  }
}

}  // namespace
