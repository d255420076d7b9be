// Stream templates: text copied as it is, markers replaced by parts,
// handlers and resources, and malformed markers.

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamTemplate.h"
#include "KXTestErrors.h"

namespace {

int Expand(KXStreamTemplate& t, std::string const& text, std::string& out) {
  KXStreamBufferConst in(text.data(), static_cast<unsigned>(text.size()));
  KXStreamBufferMemory memory;
  int result = t.Write(in, memory);
  out.assign(reinterpret_cast<char const*>(memory.GetBuffer()), static_cast<size_t>(memory.GetSize64()));
  return result;
}

void Fill(KXStreamBufferMemory& part, std::string const& text) {
  ASSERT_EQ(part.Write(text.data(), static_cast<unsigned>(text.size())), 0);
}

class Page : public KXStreamTemplate {
 public:
  std::string seen;
  int Handler(KXString const& name, KXStream& output) override {
    KXString::UTF8 bytes(name);
    seen += std::string(bytes.Get()) + ";";
    if (name == u"stop") return 1;
    return output.Write("<dyn>", 5);
  }
};

TEST(KXStreamTemplate, TextWithoutMarkersIsCopied) {
  KXStreamTemplate t;
  std::string out;
  std::string const text = "plain ] text \xC3\xA9\n\x01 end";
  ASSERT_EQ(Expand(t, text, out), 0);
  EXPECT_EQ(out, text);
  ASSERT_EQ(Expand(t, "", out), 0);
  EXPECT_EQ(out, "");
}

TEST(KXStreamTemplate, PartsReplaceTheirMarkers) {
  KXStreamTemplate t;
  Fill(t.Get(u"title"), "Hello");
  Fill(t.Get(u"\x00E9t\x00E9"), "summer");
  EXPECT_EQ(&t.Get(u"title"), &t.Get(u"title"));
  std::string out;
  ASSERT_EQ(Expand(t, "<h1>[title]</h1>[missing][title] [\xC3\xA9t\xC3\xA9]", out), 0);
  EXPECT_EQ(out, "<h1>Hello</h1>Hello summer");
  // A second expansion rewinds the parts again.
  ASSERT_EQ(Expand(t, "[title]", out), 0);
  EXPECT_EQ(out, "Hello");
}

TEST(KXStreamTemplate, HandlersWriteOrStop) {
  KXStreamTemplate base;
  std::string out;
  ASSERT_EQ(Expand(base, "a[handler:x]b", out), 0);
  EXPECT_EQ(out, "ab");

  Page page;
  ASSERT_EQ(Expand(page, "a[handler:one]b[handler:two]c", out), 0);
  EXPECT_EQ(out, "a<dyn>b<dyn>c");
  EXPECT_EQ(page.seen, "one;two;");
  EXPECT_EQ(Expand(page, "x[handler:stop]y", out), 1);
  EXPECT_EQ(out, "x");
}

TEST(KXStreamTemplate, MalformedMarkersFail) {
  KXStreamTemplate t;
  std::string out;
  EXPECT_FAILS_WITH(Expand(t, "before[" + std::string(300, 'n') + "]", out), "Write.BadTemplateFormat");
  EXPECT_EQ(out, "before");
  EXPECT_EQ(Expand(t, "[" + std::string(256, 'n') + "]", out), 1);
  EXPECT_FAILS_WITH(Expand(t, "end[open", out), "Write.BadTemplateFormat");
  Fill(t.Get(KXString(std::u16string(255, u'n').c_str())), "ok");
  ASSERT_EQ(Expand(t, "[" + std::string(255, 'n') + "]", out), 0);
  EXPECT_EQ(out, "ok");
}

TEST(KXStreamTemplate, ResourcesAreExpandedInPlace) {
  KXStreamTemplate t;
  std::string out;
  EXPECT_FAILS_WITH(Expand(t, "a[rsc:NoSuchFolder/none.txt]b", out), "Open.NotFound");
  EXPECT_EQ(out, "a");

  KXStreamBufferRsc resource;
  ASSERT_EQ(resource.Open(u"NLS/English/KXSettings.txt"), 0);
  std::string content(reinterpret_cast<char const*>(resource.GetBuffer()), static_cast<size_t>(resource.GetSize64()));
  ASSERT_EQ(content.find('['), std::string::npos);
  ASSERT_EQ(Expand(t, "<[rsc:nls/english/kxsettings.txt]>", out), 0);
  EXPECT_EQ(out, "<" + content + ">");
}

}  // namespace
