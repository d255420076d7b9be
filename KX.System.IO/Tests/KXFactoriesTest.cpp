// The class-factory registries: names registered from static initialisers
// are found from the executable, known names come in their fixed order, and
// an unknown name gives null without an error.

#include "KXFactories.h"

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXStreamFactoryBasics.h"

namespace {

class KXTestEngine : public KXObject {};

int const kEngine = KXRegisterScriptEngine(KXString(u"KXTestEngine"), []() -> KXObject* { return new KXTestEngine; });
int const kReport =
    KXRegisterSystemReport(KXString(u"KXTestReportProvider"), []() -> KXSystemReport* { return nullptr; });

KXString gLoggedClass;
int const kItem = KXRegisterChangeLogItem(KXString(u"KXTestShape_CL"), [](KXString const& className) {
  gLoggedClass = className;
  return static_cast<KXChangeLogItem*>(nullptr);
});

TEST(KXFactoriesTest, RegisteredNamesAreFoundAndUnknownOnesGiveNull) {
  KXError::GetLastError().Clear();
  KXObject* engine = KXScriptEngineFactory(KXString(u"KXTestEngine"));
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(dynamic_cast<KXTestEngine*>(engine), nullptr);
  delete engine;

  EXPECT_EQ(KXScriptEngineFactory(KXString(u"KXNoSuchEngine")), nullptr);
  EXPECT_EQ(KXStreamFactoryFactory(KXString(u"KXNoSuchFactory")), nullptr);
  EXPECT_EQ(KXSystemReportFactory(KXString(u"KXNoSuchReport")), nullptr);
  EXPECT_EQ(KXHttpHandlerFactory(KXString(u"KXNoSuchHandler")), nullptr);
  EXPECT_EQ(KXChangeLogItemFactory(KXString(u"KXNoSuch_CL"), KXString(u"KXNoSuch")), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  EXPECT_EQ(KXChangeLogItemFactory(KXString(u"KXTestShape_CL"), KXString(u"KXTestWall")), nullptr);
  EXPECT_TRUE(gLoggedClass == u"KXTestWall");
}

TEST(KXFactoriesTest, KnownNamesComeFirstInTheirOrder) {
  KXTList<KXString> factories;
  ASSERT_EQ(KXStreamFactoryFactoryEnum(factories), 0);
  ASSERT_GE(factories.GetCount(), 2);
  EXPECT_TRUE(factories[0] == u"KXStreamFactoryBasics");
  EXPECT_TRUE(factories[1] == u"KXStreamFactoryCM");
  KXObject* made = KXStreamFactoryFactory(factories[0]);
  EXPECT_NE(dynamic_cast<KXStreamFactoryBasics*>(made), nullptr);
  delete made;

  // Of the providers, the known ones (when linked) precede any other.
  KXTList<KXString> reports;
  ASSERT_EQ(KXSystemReportFactoryEnum(reports), 0);
  char16_t const* const known[] = {u"KX3DSystemReport", u"KXSystemReportSysctl", u"KXSystemReportCPUBench"};
  int next = 0;
  bool otherSeen = false;
  for (KXString const& name : reports) {
    int k = -1;
    for (int i = 0; i < 3; ++i)
      if (name == known[i]) k = i;
    if (k < 0) {
      otherSeen = true;
      continue;
    }
    EXPECT_FALSE(otherSeen);
    EXPECT_GE(k, next);
    next = k + 1;
  }
  EXPECT_TRUE(otherSeen);

  KXTList<KXString> handlers;
  EXPECT_EQ(KXHttpHandlerFactoryEnum(handlers), 0);
}

// Registered in an order of their own: the registry puts the known streamer
// names first, in their fixed order, whatever the order of the linker.
int const kStreamers[] = {
    KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerTESTFIRST"), []() -> KX3DDocStreamer* { return nullptr; }),
    KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerOBJ"), []() -> KX3DDocStreamer* { return nullptr; }),
    KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerKX3"), []() -> KX3DDocStreamer* { return nullptr; }),
    KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerPNG"), []() -> KX3DDocStreamer* { return nullptr; }),
};
int gGroupsMade = 0;
int const kGroups[] = {
    KXRegister3DGroup(KXString(u"KX3DTestGroup"), []() -> KX3DGroup* { return ++gGroupsMade, nullptr; }),
    KXRegister3DGroup(KXString(u"KX3DLightSourcePoint"), []() -> KX3DGroup* { return nullptr; }),
    KXRegister3DGroup(KXString(u"KX3DTree"), []() -> KX3DGroup* { return nullptr; }),
};

TEST(KXFactoriesTest, StreamersAndGroupsComeInTheirFixedOrder) {
  KXTList<KXString> streamers;
  ASSERT_EQ(KX3DDocStreamerFactoryEnum(streamers), 0);
  ASSERT_EQ(streamers.GetCount(), 4);
  char16_t const* const streamerOrder[] = {u"KX3DDocStreamerPNG", u"KX3DDocStreamerKX3", u"KX3DDocStreamerOBJ",
                                           u"KX3DDocStreamerTESTFIRST"};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(streamers[i] == streamerOrder[i]) << i;
  EXPECT_EQ(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamerDAE")), nullptr);

  KXTDictionary<KXString, KX3DGroupCreate>& groups = GetFactoriesKX3DGroup();
  ASSERT_EQ(groups.GetCount(), 3);
  EXPECT_TRUE(groups.KeyAt(0) == u"KX3DTree");
  EXPECT_TRUE(groups.KeyAt(1) == u"KX3DLightSourcePoint");
  EXPECT_TRUE(groups.KeyAt(2) == u"KX3DTestGroup");
  EXPECT_EQ(KX3DGroupFactory(KXString(u"KX3DTestGroup")), nullptr);
  EXPECT_EQ(gGroupsMade, 1);
  EXPECT_EQ(KX3DGroupFactory(KXString(u"KX3DGroup")), nullptr);  // plain groups are not made by name
  EXPECT_EQ(gGroupsMade, 1);
}

}  // namespace
