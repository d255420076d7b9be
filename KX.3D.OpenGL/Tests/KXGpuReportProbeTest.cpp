// The graphics report through kxprobe, read by an independent Python
// checker (element and attribute order, the painters measured, the engine
// named by the default rule), and default-class against the same rule
// written again in Python over many random reports.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

char const kRule[] = R"PY(
def default_class(root):
    result, best_q, best_s = "KX3DPainterSoft", 0, -1.0
    for child in root:
        if child.tag != "GPUBench":
            continue
        a = child.attrib
        def num(name, kind):
            try:
                return kind(a.get(name, ""))
            except ValueError:
                return kind(0)
        q, s = num("Quality", int), num("DrawFPS", float)
        if a.get("Available") != "true" or a.get("Certified") != "true":
            continue
        take = q > best_q if (best_s > 15.0 and s > 15.0) else s > best_s
        if take:
            result, best_q, best_s = a.get("Driver", ""), q, s
    return result
)PY";

char const kChecker[] = R"PY(
import sys, xml.etree.ElementTree as ET
exec(open(sys.argv[2]).read())
text = open(sys.argv[1]).read()
root = ET.fromstring(text[text.index("<?xml"):].encode())
assert root.tag == "HardwareInfo", root.tag
tags = [c.tag for c in root]
reports = [c for c in root if c.tag == "GPUReport"]
assert [r.get("Driver") for r in reports] == ["KX3DPainterOGL", "KX3DPainterOGL_NS", "KX3DPainterSoft"], reports
assert all(list(r.attrib) == ["Driver", "version"] and r.get("version") == "4" for r in reports)
ns = [c.tag for c in reports[1]]
assert ns == ["GL_MAX_ATTRIB_STACK_DEPTH", "GL_MAX_CLIP_PLANES", "GL_MAX_LIGHTS", "GL_MAX_TEXTURE_SIZE",
              "GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB", "GL_MAX_TEXTURE_UNITS_ARB"], ns
assert all(int(c.text) > 0 for c in reports[1])
display = root.find("Display")
assert list(display.attrib) == ["Width", "Height"] and int(display.get("Width")) >= 0
assert tags.index("Display") == 3, tags
benches = [c for c in root if c.tag == "GPUBench"]
assert [b.get("Driver") for b in benches] == ["KX3DPainterOGL", "KX3DPainterOGL_NS"], "the software one is not measured"
for b in benches:
    assert list(b.attrib) == ["Driver", "Available", "Certified", "FirstDrawFPS", "DrawFPS", "Quality"], b.attrib
    assert b.get("Available") == "true" and b.get("Certified") == "true", b.attrib
    assert float(b.get("DrawFPS")) > 0 and float(b.get("FirstDrawFPS")) > 0
assert [b.get("Quality") for b in benches] == ["10", "5"]
engine = root.find("RenderingEngine")
assert tags[-1] == "RenderingEngine"
assert engine.text == default_class(root), (engine.text, default_class(root))
print(engine.text)
)PY";

char const kReports[] = R"PY(
import random, sys
random.seed(int(sys.argv[2]))
drivers = ["KX3DPainterOGL", "KX3DPainterOGL_NS", "Other"]
exec(open(sys.argv[3]).read())
import xml.etree.ElementTree as ET
for n in range(int(sys.argv[4])):
    root = ET.Element("HardwareInfo")
    ET.SubElement(root, "Display", Width="800", Height="600")
    for _ in range(random.randint(0, 4)):
        b = ET.SubElement(root, "GPUBench" if random.random() < 0.9 else "Other")
        b.set("Driver", random.choice(drivers))
        for name, values in (("Available", ["true", "false", "True"]), ("Certified", ["true", "false", ""])):
            if random.random() < 0.9:
                b.set(name, random.choice(values[:2]) if random.random() < 0.9 else values[2])
        if random.random() < 0.95:
            b.set("DrawFPS", random.choice(["15", "15.0", "14.9", "15.1", "40", "3.5", str(round(random.uniform(0, 60), 2))]))
        if random.random() < 0.95:
            b.set("Quality", str(random.choice([0, 5, 10, 7])))
    path = "%s/report%d.xml" % (sys.argv[1], n)
    ET.ElementTree(root).write(path)
    print(path, default_class(root))
)PY";

}  // namespace

TEST(KXGpuReportProbeTest, TheReportReadByAnIndependentChecker) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  std::ofstream(dir.File("rule.py")) << kRule;
  std::ofstream(dir.File("check.py")) << kChecker;
  KXTest::ScopedEnv data("XDG_DATA_HOME", dir.Path().c_str());
  KXTest::RunResult report = KXTest::Probe({"gpu-report"});
  ASSERT_EQ(report.status, 0) << report.err;
  std::ofstream(dir.File("report.xml")) << report.out;
  KXTest::RunResult checked = KXTest::Run({"/usr/bin/python3", dir.File("check.py"), dir.File("report.xml"), dir.File("rule.py")});
  ASSERT_EQ(checked.status, 0) << checked.err;
  // On Mesa's llvmpipe the fixed-pipeline painter is the faster one, and the
  // shader painter does not run above 15 frames per second: speed decides.
  std::cout << "default painter class: " << checked.out;
}

TEST(KXGpuReportProbeTest, DefaultClassFollowsTheRuleOverRandomReports) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  std::ofstream(dir.File("rule.py")) << kRule;
  std::ofstream(dir.File("reports.py")) << kReports;
  KXTest::RunResult made =
      KXTest::Run({"/usr/bin/python3", dir.File("reports.py"), dir.Path(), "37", dir.File("rule.py"), "60"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::istringstream lines(made.out);
  std::string path, expected;
  int count = 0;
  while (lines >> path >> expected) {
    KXTest::RunResult chosen = KXTest::Probe({"default-class", path});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, expected + "\n") << KXTest::ReadFile(path);
    ++count;
  }
  EXPECT_EQ(count, 60);
}
