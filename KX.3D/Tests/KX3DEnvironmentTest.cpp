// The environment maps: the choice of a map for a material, and the build of
// the map files in the per-user folder (layout, stamp, reuse, rebuild after
// an interrupted run, two builders at once).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DGeometryModel.h"
#include "KXFilePath.h"
#include "KXStreamBufferConst.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

std::string ReadAll(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the file holds exactly one map: six u32-length JPEGs ending at the
// end of the file.
bool IsMapFile(std::string const& path) {
  std::string const bytes = ReadAll(path);
  size_t at = 0;
  for (int f = 0; f < 6; ++f) {
    if (at + 4 > bytes.size()) return false;
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
    at += 4;
    if (length < 2 || at + length > bytes.size()) return false;
    if (static_cast<unsigned char>(bytes[at]) != 0xFF || static_cast<unsigned char>(bytes[at + 1]) != 0xD8) return false;
    at += length;
  }
  return at == bytes.size();
}

int64_t MTime(std::string const& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// The folder's files as name -> modification time and inode.
std::map<std::string, std::pair<int64_t, ino_t>> Snapshot(std::string const& folder, std::vector<std::string> const& names) {
  std::map<std::string, std::pair<int64_t, ino_t>> snap;
  for (std::string const& n : names) {
    struct stat st {};
    stat((folder + "/" + n).c_str(), &st);
    snap[n] = {MTime(folder + "/" + n), st.st_ino};
  }
  return snap;
}

class KX3DEnvironmentTest : public ::testing::Test {
 protected:
  KXTest::TempDir dir;
  KXTest::ScopedEnv data{"XDG_DATA_HOME", dir.Path().c_str()};
  KX3DEnvironment& environment = KX3DEnvironment::Instance();

  std::string Folder() {
    return KXTest::Utf8(KXFilePath(KX3DEnvironment::_GetMapPath(KXString(u"x"))).dirname());
  }
  std::vector<std::string> MapNames() {
    std::vector<std::string> names = {"OutsideEnvSky", "Diffuse", "Glass"};
    for (KXString const& n : environment.insideNames) names.push_back(KXTest::Utf8(n));
    for (KXString const& n : environment.outsideNames) names.push_back(KXTest::Utf8(n));
    return names;
  }
  int Build() {
    KX3DEnvironment::_ResetBuildOnce();
    return environment._BuildCubeMaps();
  }
};

TEST_F(KX3DEnvironmentTest, MapChoiceByOpacityRoughnessAndGeometry) {
  KXTList<KXString> const keepOutside = environment.outsideNames, keepInside = environment.insideNames;
  environment.outsideNames.RemoveAll();
  for (char16_t const* n : {u"Outside0", u"Outside1", u"Outside2", u"Outside3"})
    environment.outsideNames.Add(KXString(n));
  environment.insideNames.RemoveAll();
  environment.insideNames.Add(KXString(u"Inside0"));

  KX3DGeometryModel box;
  for (int i = 0; i < 8; ++i) box.AddVertex(i & 1, (i >> 1) & 1, (i >> 2) & 1);
  for (int i : {0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7}) box.indices.Add(i);
  box.triangleCount = 4;
  KX3DGeometry geometry;
  ASSERT_EQ(geometry.Set(box), 0);
  KX3DMaterial material;

  struct Case {
    KXFloat opacity, roughness;
    bool withGeometry;
    int outside;
    char16_t const* name;
    int filtered;
  } const cases[] = {
      {1, 0, true, 1, u"Outside0", 1},      {1, 0.3f, true, 1, u"Outside1", 1},
      {1, 0.99f, true, 1, u"Outside3", 1},  {1, 1.0f, true, 1, u"Outside3", 1},
      {1, 7.0f, true, 1, u"Outside3", 1},   {1, -0.5f, true, 1, u"Outside0", 1},
      {1, 0.5f, true, 0, u"Inside0", 1},    {0.8f, 0, true, 1, u"Outside0", 1},
      {0.5f, 0.009f, false, 0, u"Inside0", 1}, {0.5f, 0.02f, true, 1, u"Outside0", 1},
  };
  for (Case const& c : cases) {
    material.opacity = c.opacity;
    material.roughness = c.roughness;
    KX3DEnvironment::MapSpec const spec = environment.GetReflectionMap(
        c.withGeometry ? R<KX3DGeometry>(&geometry) : nullptr, R<KX3DMaterial>(&material), c.outside);
    EXPECT_EQ(KXTest::Utf8(spec.name), KXTest::Utf8(KXString(c.name))) << c.opacity << " " << c.roughness;
    EXPECT_EQ(spec.filtered, c.filtered);
  }
  if (geometry.IsExtrusionLike()) {
    material.opacity = 0.5f;
    material.roughness = 0;
    KX3DEnvironment::MapSpec const glass = environment.GetReflectionMap(R<KX3DGeometry>(&geometry),
                                                                        R<KX3DMaterial>(&material), 1);
    EXPECT_EQ(glass.name, KXString(u"Glass"));
    EXPECT_EQ(glass.filtered, 0);
    EXPECT_NEAR(glass.orientation.m[5], std::cos(0.62831855f), 1e-6);
  } else {
    ADD_FAILURE() << "the fixture box should be extrusion-like";
  }
  // No material: roughness 0.
  EXPECT_EQ(environment.GetReflectionMap(nullptr, nullptr, 1).name, KXString(u"Outside0"));
  environment.outsideNames.RemoveAll();
  EXPECT_TRUE(environment.GetReflectionMap(nullptr, nullptr, 1).name.IsEmpty());
  environment.outsideNames = keepOutside;
  environment.insideNames = keepInside;
}

TEST_F(KX3DEnvironmentTest, BuildWritesEveryMapThenTheStampAndReusesThem) {
  ASSERT_GE(environment.insideNames.count, 1);
  ASSERT_GE(environment.outsideNames.count, 1);
  ASSERT_EQ(Build(), 0);
  std::string const folder = Folder();
  for (std::string const& name : MapNames()) EXPECT_TRUE(IsMapFile(folder + "/" + name)) << name;
  int64_t latest = 0;
  for (std::string const& name : MapNames()) latest = std::max(latest, MTime(folder + "/" + name));
  for (int i = 0; i < 6; ++i) {
    std::string const png = folder + "/OutsideEnvSky" + std::to_string(i) + ".png";
    KXUIImageData face;
    ASSERT_EQ(face.LoadFile(KXFilePath(KXTest::FromUtf8(png))), 0) << png;
    EXPECT_GT(face.GetWidth(), 0);
    EXPECT_EQ(face.GetWidth(), face.GetHeight());
    latest = std::max(latest, MTime(png));
  }
  EXPECT_GE(MTime(folder + "/stamp"), latest);  // written last

  KX3DCubeMap diffuse;
  ASSERT_EQ(environment.LoadCubeMap(KXString(u"Diffuse"), diffuse), 0);
  EXPECT_EQ(diffuse.faces[0].GetWidth(), 32);
  EXPECT_EQ(environment.LoadCubeMap(KXString(u"NoSuchMap"), diffuse), 1);

  // A second run, as in a new process, finds the stamp and writes nothing.
  std::vector<std::string> names = MapNames();
  names.push_back("stamp");
  auto const before = Snapshot(folder, names);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Snapshot(folder, names), before);

  // Within one process no second attempt is made, even without a stamp.
  ASSERT_EQ(unlink((folder + "/stamp").c_str()), 0);
  EXPECT_EQ(environment._BuildCubeMaps(), 0);
  EXPECT_EQ(MTime(folder + "/stamp"), -1);

  // A build that stopped before its stamp (a torn map here) is redone.
  std::ofstream(folder + "/Glass", std::ios::trunc) << "torn";
  ASSERT_EQ(Build(), 0);
  EXPECT_TRUE(IsMapFile(folder + "/Glass"));
  EXPECT_GE(MTime(folder + "/stamp"), MTime(folder + "/Glass"));
}

TEST_F(KX3DEnvironmentTest, KilledAndConcurrentBuildersLeaveCompleteMaps) {
  std::string const folder = Folder();
  // Builders killed part-way: whatever they left, the next run completes.
  for (long delay : {2000L, 20000L, 80000L}) {
    (void)KXTest::KillProbeAfter({"envmaps"}, "/dev/null", delay);
    if (MTime(folder + "/stamp") < 0) {
      for (std::string const& name : MapNames()) {
        // A map present under its name is whole: files appear by rename only.
        if (MTime(folder + "/" + name) >= 0) {
          EXPECT_TRUE(IsMapFile(folder + "/" + name)) << name;
        }
      }
    }
  }
  // Two processes started together: both succeed and the maps are whole.
  ASSERT_EQ(unlink((folder + "/stamp").c_str()) == 0 || errno == ENOENT, true);
  int const first = KXTest::StartProbe({"envmaps"}, "/dev/null");
  int const second = KXTest::StartProbe({"envmaps"}, "/dev/null");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (int pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
  for (std::string const& name : MapNames()) EXPECT_TRUE(IsMapFile(folder + "/" + name)) << name;
  KXTest::RunResult const run = KXTest::Probe({"envmaps"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, folder + "\n");
}

}  // namespace
