// The kxprobe verbs of 3D documents: opens sharing one document, a failed
// open, a bill of materials, and the sunlight direction of a location.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "KXTestKit.h"

namespace {

TEST(KX3DDocProbeTest, OpenBillOfMaterialsAndSunlight) {
  KXTest::TempDir dir;
  std::string const a = dir.File("a.kxtest"), b = dir.File("b.kxtest"), other = dir.File("c.other");
  std::ofstream(a) << "box 0 0 0 1 1 1\n";
  std::ofstream(other) << "box 0 0 0 1 1 1\n";
  std::ofstream(b) << "loader " << a << "\nloader " << a << "\n# placed twice\nloader " << b << "\n";

  KXTest::RunResult open = KXTest::Probe({"doc-open", a, a + "?", other, b});
  ASSERT_EQ(open.status, 0) << open.err;
  // b's first loader links a a third time; its loader of itself fails.
  EXPECT_EQ(open.out, "ok 1\nok 2\nfail Open.ExtensionUnknown\nok 1\n");

  KXTest::RunResult bom = KXTest::Probe({"doc-bom", b});
  ASSERT_EQ(bom.status, 0) << bom.err;
  EXPECT_EQ(bom.out, a + "\t2\t9782020361736\n" + b + "\t1\t9782020361736\n");

  KXTest::RunResult sun = KXTest::Probe({"sun-direction", "48.8583", "2.29449", "0", "2008", "3", "15", "13", "12", "0"});
  ASSERT_EQ(sun.status, 0) << sun.err;
  std::istringstream numbers(sun.out);
  double x, y, z;
  numbers >> x >> y >> z;
  EXPECT_NEAR(x, 0.3465, 1e-4);
  EXPECT_NEAR(y, 0.7335, 1e-4);
  EXPECT_NEAR(z, -0.5848, 1e-4);
  EXPECT_NE(KXTest::Probe({"sun-direction", "north", "0", "0", "2008", "3", "15", "13", "12", "0"}).status, 0);
}

}  // namespace
