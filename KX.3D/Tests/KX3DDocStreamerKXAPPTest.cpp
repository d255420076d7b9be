// The application document streamer: names split into path and document,
// documents routed to their loader by path and version, the edition
// controller's files never parsed, failures of the XML, of the size limit
// and of the loaders reported, saving refused, and the streamer made by
// name through the registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KX3DDocStreamerKXAPP.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

/// What the fake loaders were called with.
struct Call {
  std::string loader, path, document, bytes;
};
std::vector<Call> calls;
int loaderResult = 0;

template <char const* Name>
int Fake(KXString const& path, KXString const& document, KXStream& stream, R<KX3DDoc>&, R<KXStreamCallback> const&) {
  std::string bytes;
  char block[256];
  for (unsigned done; stream.Read(block, sizeof block, done) == 0 && done;) bytes.append(block, done);
  calls.push_back({Name, KXTest::Utf8(path), KXTest::Utf8(document), bytes});
  if (loaderResult) KXError::SetNonSystemError("test", __LINE__, "Fake.Failed");
  return loaderResult;
}
char const kZPV[] = "zpv", kController[] = "controller", kApplication[] = "application";

class KX3DDocStreamerKXAPPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = KX3DDocStreamerKXAPP::GetLoaders();
    KX3DDocStreamerKXAPP::Loaders fakes;
    fakes.controllerZPV = &Fake<kZPV>;
    fakes.controllerKXApp = &Fake<kController>;
    fakes.application = &Fake<kApplication>;
    KX3DDocStreamerKXAPP::SetLoaders(fakes);
    calls.clear();
    loaderResult = 0;
  }
  void TearDown() override { KX3DDocStreamerKXAPP::SetLoaders(saved); }

  int Load(std::string const& name, std::string const& bytes) {
    KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
    R<KX3DDoc> doc;
    KXError::GetLastError().Clear();
    return streamer.Load(KXTest::FromUtf8(name.c_str()), in, doc);
  }

  KX3DDocStreamerKXAPP::Loaders saved;
  KX3DDocStreamerKXAPP streamer;
};

TEST_F(KX3DDocStreamerKXAPPTest, DocumentsGoToTheirLoaderWithTheNamedDocument) {
  struct Case {
    char const* name;
    std::string bytes;
    char const* loader;
    char const* path;
    char const* document;
  } const cases[] = {
      {"/a/Shop.KXApp?doc=kitchen&mode=x", "<app version=\"2\"/>", kApplication, "/a/Shop.KXApp", "kitchen"},
      {"/a/Shop.KXApp", "<app/>", kController, "/a/Shop.KXApp", ""},
      {"/a/Shop.KXApp?doc=a&flag&doc=b", "<app version=\"0\"/>", kController, "/a/Shop.KXApp", "b"},
      {"/a/Shop.KXApp?docs=a&doc", "<app version=\"1\"><x/></app>", kApplication, "/a/Shop.KXApp", ""},
      {"/a/EditZPV.KXApp?doc=d", "not XML at all", kZPV, "/a/EditZPV.KXApp", "d"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ASSERT_EQ(Load(c.name, c.bytes), 0) << KXTest::ErrorKeys();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].loader, c.loader);
    EXPECT_EQ(calls[0].path, c.path);
    EXPECT_EQ(calls[0].document, c.document);
    EXPECT_EQ(calls[0].bytes, c.bytes);  // the loader reads the file from its start
  }
}

TEST_F(KX3DDocStreamerKXAPPTest, FailuresAreReportedAndCallNoLoaderBeforeTheParse) {
  EXPECT_EQ(Load("/a/Shop.KXApp", "<app version=\"1\""), 1);
  EXPECT_TRUE(calls.empty());
  // An entity that grows past libxml2's amplification limit is refused.
  std::string bomb = "<!DOCTYPE app [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><app version=\"1\">&e9;</app>";
  EXPECT_FAILS_WITH(Load("/a/Bomb.KXApp", bomb), "ParseSAX.EntityExpansion");
  EXPECT_TRUE(calls.empty());
  std::string const big = "<app version=\"1\"><!--" + std::string(KX3DDocStreamerKXAPP::kMaxSize, 'x') + "--></app>";
  EXPECT_FAILS_WITH(Load("/a/Big.KXApp", big), "Load.TooLarge");
  EXPECT_TRUE(calls.empty());

  loaderResult = 1;
  EXPECT_FAILS_WITH(Load("/a/Shop.KXApp", "<app/>"), "Fake.Failed");
  KX3DDocStreamerKXAPP::SetLoaders(KX3DDocStreamerKXAPP::Loaders());
  EXPECT_FAILS_WITH(Load("/a/Shop.KXApp", "<app/>"), "Load.NoLoader");
}

TEST_F(KX3DDocStreamerKXAPPTest, OpensButNeverSavesAndIsMadeByName) {
  R<KX3DDoc> doc;
  KXStreamBufferConst in("", 0);
  EXPECT_EQ(streamer.TestOpen(), 0);
  EXPECT_FAILS_WITH(streamer.TestSave(doc), "TestSave.NotSupported");
  EXPECT_FAILS_WITH(streamer.Save(doc, in), "Save.NotSupported");
  std::unique_ptr<KXObject> made(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamerKXAPP")));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->GetType().Is(KX3DDocStreamerKXAPP::GetClassType()));
}

}  // namespace
