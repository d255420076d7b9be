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

}  // namespace
