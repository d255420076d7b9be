// The class-factory registries: the registry mechanism itself, a registry
// generated from a small test table (Factories/factories-test.xml) and the
// registries of this program's modules.

#include "KXFactories.h"

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXFactoryRegistry.h"
#include "KXStreamFactoryBasics.h"
#include "KXStreamFactoryCM.h"
#include "KXTestFactories.h"
#include "KXTestShapes.h"

namespace {

std::string Text(KXString const& name) {
  char buffer[256];
  name.ConvertCP(buffer, sizeof buffer, KXCP_UTF8);
  return buffer;
}

std::vector<std::string> Names(KXTList<KXString> const& list) {
  std::vector<std::string> out;
  for (KXString const& name : list) out.push_back(Text(name));
  return out;
}

// Registered before the first use, from a static initialiser, as a test or
// a probe registers: it comes after the table's names.
class KXTestStar : public KXTestShape {
 public:
  char const* Name() const override { return "KXTestStar"; }
};
int const kStar = KXRegisterTestShape(KXString(u"KXTestStar"), []() -> KXTestShape* { return new KXTestStar; });

int Made(int which) {
  static int counts[4];
  return ++counts[which];
}
KXObject* MakeA() { return Made(0), nullptr; }
KXObject* MakeB() { return Made(1), nullptr; }
KXObject* MakeC() { return Made(2), nullptr; }
KXObject* MakeD() { return Made(3), nullptr; }

TEST(KXFactoriesTest, TableOrderFirstRepeatsKeepTheirPlaceAndTakeTheLastCreator) {
  char16_t const* const order[] = {u"A", u"B", u"C"};
  KXFactoryRegistry<KXObjectCreate> registry(order, 3);
  registry.Register(KXString(u"X"), &MakeA);  // not in the table
  registry.Register(KXString(u"C"), &MakeB);
  registry.Register(KXString(u"A"), &MakeC);
  registry.Register(KXString(u"C"), &MakeD);  // again: the later creator wins
  KXTList<KXString> names;
  EXPECT_EQ(registry.Enum(names), 0);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"A", "C", "X"}));  // B is not registered
  EXPECT_EQ(registry.Find(KXString(u"C")), &MakeD);
  EXPECT_EQ(registry.Find(KXString(u"B")), nullptr);

  // After the first use a registration is appended, a known name included.
  registry.Register(KXString(u"B"), &MakeA);
  registry.Register(KXString(u"A"), &MakeB);
  names.RemoveAll();
  EXPECT_EQ(registry.Enum(names), 0);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"A", "C", "X", "B"}));
  EXPECT_EQ(registry.Find(KXString(u"A")), &MakeB);
}

TEST(KXFactoriesTest, GeneratedRegistryListsBuiltRowsInTableOrderThenOthers) {
  KXTList<KXString> names;
  names.Add(KXString(u"first"));
  names.Add(KXString(u"second"));
  EXPECT_EQ(KXTestShapeFactoryEnum(names), 0);
  // The hexagon's class is not defined: its row is absent. The square's
  // repeat keeps its first place.
  EXPECT_EQ(Names(names), (std::vector<std::string>{"first", "second", "KXTestSquare", "KXTestCircle",
                                                     "KXTestTriangle", "KXTestStar"}));
  EXPECT_EQ(GetFactoriesKXTestShape().GetCount(), 4);
}

TEST(KXFactoriesTest, EachNameMakesANewObjectOfItsClass) {
  for (char const* name : {"KXTestSquare", "KXTestCircle", "KXTestTriangle", "KXTestStar"}) {
    KXString const key = KXString::ConvertCP(name, KXCP_UTF8);
    KXTestShape* a = KXTestShapeFactory(key);
    KXTestShape* b = KXTestShapeFactory(key);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_NE(b, nullptr) << name;
    EXPECT_NE(a, b) << name;
    EXPECT_STREQ(a->Name(), name);
    EXPECT_STREQ(b->Name(), name);
    delete a;
    delete b;
  }
  KXTestLabel* title = KXTestLabelFactory(KXString(u"KXTestTitle"), KXString(u"Hello"));
  ASSERT_NE(dynamic_cast<KXTestTitle*>(title), nullptr);
  EXPECT_EQ(title->GetText(), u"Hello");
  delete title;
}

TEST(KXFactoriesTest, NamesCompareExactlyAndUnknownOnesGiveNullWithoutError) {
  KXError::GetLastError().Clear();
  for (char16_t const* name : {u"kxtestsquare", u"KXTESTSQUARE", u"KXTestSquare ", u" KXTestSquare", u"TestSquare",
                               u"Square", u"", u"KXTestHexagon", u"KXTestShape", u"KXTestSquar"})
    EXPECT_EQ(KXTestShapeFactory(KXString(name)), nullptr) << Text(KXString(name));
  EXPECT_EQ(KXTestLabelFactory(KXString(u"KXTestLabel"), KXString(u"x")), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
}

TEST(KXFactoriesTest, AnEmptyRegistryListsNothingAndMakesNothing) {
  KXTList<KXString> names;
  names.Add(KXString(u"kept"));
  EXPECT_EQ(KXTestNothingFactoryEnum(names), 0);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(KXTestNothingFactory(KXString(u"kept")), nullptr);
  EXPECT_EQ(GetFactoriesKXTestNothing().GetCount(), 0);
}

TEST(KXFactoriesTest, StreamFactoriesComeBasicsThenRepository) {
  KXTList<KXString> names;
  EXPECT_EQ(KXStreamFactoryFactoryEnum(names), 0);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"KXStreamFactoryBasics", "KXStreamFactoryCM"}));
  KXObject* basics = KXStreamFactoryFactory(names[0]);
  KXObject* repository = KXStreamFactoryFactory(names[1]);
  EXPECT_NE(dynamic_cast<KXStreamFactoryBasics*>(basics), nullptr);
  EXPECT_NE(dynamic_cast<KXStreamFactoryCM*>(repository), nullptr);
  delete basics;
  delete repository;
  EXPECT_EQ(KXStreamFactoryFactory(KXString(u"KXStreamFactory")), nullptr);
}

}  // namespace
