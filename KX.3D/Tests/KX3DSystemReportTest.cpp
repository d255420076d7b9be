#include <gtest/gtest.h>

#include "KX3DSystemReport.h"
#include "KXFactories.h"

// The graphics provider comes first in the registry and, with no painter to
// describe yet, leaves the report as it found it.
TEST(KX3DSystemReportTest, RegisteredFirstAndAddsNothingYet) {
  KXTList<KXString> names;
  ASSERT_EQ(KXSystemReportFactoryEnum(names), 0);
  ASSERT_EQ(names.count, 3);
  EXPECT_TRUE(names[0] == u"KX3DSystemReport");
  EXPECT_TRUE(names[1] == u"KXSystemReportSysctl");
  EXPECT_TRUE(names[2] == u"KXSystemReportCPUBench");

  KXObjectDeleteHandler<KXSystemReport> provider(KXSystemReportFactory(KXString(u"KX3DSystemReport")));
  ASSERT_NE(provider.Get(), nullptr);
  EXPECT_TRUE(provider->GetType().GetName() == u"KX3DSystemReport");
  KXXmlDom node;
  EXPECT_EQ(provider->GetReport(node), 0);
  EXPECT_EQ(provider->GetBenchmark(node), 0);
  EXPECT_EQ(provider->GetUploadData(node), 0);
  EXPECT_EQ(node.children.count, 0);
}
