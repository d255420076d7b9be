// Rendering jobs: which service addresses are used and that nothing is sent
// without one, the tiles of a job, the scene hash, local rendering with its
// listener and progress, the job file read back by an outside reader, and
// the render service protocol against a loopback fake service (Python), one
// table of answers.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DRenderingClient.h"
#include "KX3DScene.h"
#include "KX3DSceneTestKit.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIHDRImage.h"

namespace {

using TileSet = std::set<std::tuple<int, int, int, int>>;

std::string DataFile(char const* name) { return std::string(KX_TEST_DATA) + "/" + name; }

// A floor and a box over it, seen from the side, owned by the fixture.
struct JobScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DGeometry floor, box;
  KX3DMaterial grey, blue;
  JobScene() {
    grey.diffusion = 0.7f;
    blue.hue = 220;
    blue.saturation = 0.8f;
    blue.diffusion = 0.5f;
    SetBox(floor, KXPoint3(-1000, -1000, -10), KXPoint3(1000, 1000, 0));
    SetBox(box, KXPoint3(-200, -200, 0), KXPoint3(200, 200, 400));
    floor.material = &grey;
    box.material = &blue;
    root.children.Add(KX3DReference(R<KX3DObject>(&floor)));
    root.children.Add(KX3DReference(R<KX3DObject>(&box)));
    root.ComputeBS();
    scene.SetObject(R<KX3DObject>(&root));
    scene.viewpoint.Set(KXPoint3(0, -2500, 1200), KXPoint3(0, 0, 200));
    scene.viewpoint.up = KXVector3(0, 0, 1);
  }
  ~JobScene() { scene.SetObject(R<KX3DObject>()); }
};

void SetServiceAddress(std::string const& address) {
  KXSettings::GetSettings(KXString(u"Rendering"), KXString(u"Service"))
      ->strings.Set(KXString(u"address"), KXTest::FromUtf8(address));
}

// Collects the listener's rectangles.
class TileListener : public KXObject {
 public:
  std::vector<std::tuple<int, int, int, int>> tiles;
  unsigned int OnTile(KXRect const& r) {
    tiles.emplace_back(int(r.left), int(r.top), int(r.right), int(r.bottom));
    return 0;
  }
};

// The fake service, started for one scenario, and its log lines.
struct FakeService {
  KXTest::TempDir dir;
  KXHttpTest::Process process;
  bool Start(std::string const& scenario) {
    return process.Start({"/usr/bin/python3", DataFile("fake_render_service.py"), dir.File("log"), scenario}, true);
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(process.port); }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::string const text = KXTest::ReadFile(dir.File("log"));
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  std::vector<std::string> Requests(std::string const& path) const {
    std::vector<std::string> out;
    for (std::string const& line : Log())
      if (line.find("\"path\": \"" + path + "\"") != std::string::npos) out.push_back(line);
    return out;
  }
};

// A field of a JSON log line: its text (strings without their quotes).
std::string Field(std::string const& line, std::string const& name) {
  size_t at = line.find("\"" + name + "\": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
  size_t end = line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

}  // namespace

TEST(KX3DRenderingClientTest, ServiceAddresses) {
  struct Case {
    char const* address;
    bool used;
  } const cases[] = {
      {"https://render.example.org", true},
      {"https://render.example.org:8443/base", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.3.4.5", true},
      {"http://localhost:9000/x", true},
      {"http://render.example.org", false},
      {"http://127.0.0.1.example.org", false},
      {"http://128.0.0.1", false},
      {"https://user:secret@render.example.org", false},
      {"http://user@127.0.0.1", false},
      {"https://render.example.org/?token=1", false},
      {"https://render.example.org/#x", false},
      {"ftp://render.example.org", false},
      {"render.example.org", false},
      {"", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.address);
    KXError::GetLastError().Clear();
    EXPECT_EQ(KX3DRenderingClient::CheckServiceAddress(KXString(KXTest::FromUtf8(c.address))), c.used ? 0 : 1);
    if (!c.used) {
      ASSERT_TRUE(KXTest::HasErrorKey("ServiceAddress.Refused"));
      // The address (and a password in it) is never repeated.
      for (KXString const& argument : KXError::GetLastError()[0].arguments.GetList())
        EXPECT_EQ(KXTest::Utf8(argument).find("secret"), std::string::npos);
    }
  }
}

TEST(KX3DRenderingClientTest, NothingIsSentWithoutAUsableAddress) {
  FakeService fake;
  ASSERT_TRUE(fake.Start("{}"));
  JobScene s;
  std::string const loopback = "127.0.0.1:" + std::to_string(fake.process.port);
  struct Case {
    std::string address;
    char const* key;
  } const cases[] = {
      {"", "Render.NoServiceAddress"},
      {"http://kx:secret@" + loopback, "ServiceAddress.Refused"},
      {"http://" + loopback + "/?q=1", "ServiceAddress.Refused"},
      {"http://render.example.org", "ServiceAddress.Refused"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.address);
    SetServiceAddress(c.address);
    KX3DRenderingClient job;
    EXPECT_EQ(job.GetServiceAddress(), KXTest::FromUtf8(c.address)) << "read from the settings";
    EXPECT_EQ(job.GetDispatching(), KX3DRenderingClient::Local) << "new jobs render locally";
    job.SetDispatching(KX3DRenderingClient::Remote);
    (void)job.SetImageSize(KXVector2(64, 64));
    ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
    KXUIHDRImage image;
    EXPECT_FAILS_WITH(job.Render(image), c.key);
  }
  EXPECT_TRUE(fake.Log().empty()) << fake.Log()[0];
  SetServiceAddress("");
}

TEST(KX3DRenderingClientTest, TheSceneHashIgnoresTheCamera) {
  JobScene s;
  KX3DRenderingClient job;
  EXPECT_TRUE(job.GetSceneHash().IsEmpty());
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXCryptoSHA256 const first = job.GetSceneHash();
  EXPECT_FALSE(first.IsEmpty());

  // The hash is the system's variant of the reduced scene's bytes, checked
  // by an independent implementation.
  KXStreamBufferMemory bytes;
  ASSERT_EQ(job.WriteScene(false, bytes), 0);
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("scene"), std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64()));
  KXTest::RunResult hashed = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys; sys.path.insert(0, sys.argv[1]); from kx_sha_variant import kxsha; "
       "print(kxsha(open(sys.argv[2], 'rb').read()))",
       KX_TEST_DATA, dir.File("scene")});
  ASSERT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.out, KXTest::Utf8(first.ToString()) + "\n");

  s.scene.viewpoint.Set(KXPoint3(900, -900, 300), KXPoint3(0, 0, 0));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  EXPECT_EQ(job.GetSceneHash(), first) << "a camera change keeps the hash";
  KXTransform3 moved;
  KXTransform3::GetTranslation(KXVector3(0, 50, 0), moved);
  s.root.children[1].SetTransfo(moved);
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  EXPECT_NE(job.GetSceneHash(), first) << "a moved mesh changes it";
  ASSERT_EQ(job.SetScene(R<KX3DScene>(), KXTList<KXPlane>()), 0);
  EXPECT_TRUE(job.GetSceneHash().IsEmpty());
}

TEST(KX3DRenderingClientTest, LocalJobsCutTheImageIntoTiles) {
  JobScene s;
  struct Case {
    int width, height;
    TileSet tiles;
  } const cases[] = {
      {130, 70, {{0, 0, 64, 64}, {64, 0, 128, 64}, {128, 0, 130, 64}, {0, 64, 64, 70}, {64, 64, 128, 70},
                 {128, 64, 130, 70}}},
      {64, 64, {{0, 0, 64, 64}}},
      {0, 40, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.width);
    TileListener listener;
    KX3DRenderingClient job;
    job.SetDispatching(KX3DRenderingClient::Local).SetAntialiasing(1).SetRadiosity(KX3DRayRender::RadiosityNone);
    (void)job.SetImageSize(KXVector2(float(c.width), float(c.height)));
    job.SetListener(R<KXObject>(&listener), static_cast<KX3DRenderingClient::Listener>(&TileListener::OnTile));
    ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
    KXUIHDRImage image;
    ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(TileSet(listener.tiles.begin(), listener.tiles.end()), c.tiles);
    EXPECT_EQ(listener.tiles.size(), c.tiles.size()) << "each tile once";
    EXPECT_EQ(job.GetProgress(), 1.0f);
    EXPECT_EQ(job.GetTasks().GetCount(), 0);
    EXPECT_EQ(image.GetWidth(), c.width > 0 ? c.width : 0);
    if (c.width == 130) {
      EXPECT_EQ(image.GetLayerCount(), 1);
      // The box, in the middle, is bluer than the floor below it.
      KXUIFColor const middle = image.At(65, 30), low = image.At(65, 68);
      EXPECT_GT(middle.b - middle.r, low.b - low.r);
    }
  }
}

TEST(KX3DRenderingClientTest, TheJobFileReadsBack) {
  JobScene s;
  KXTest::TempDir dir;
  struct Case {
    KX3DRayRender::RadiosityMode radiosity;
    int written;
  } const cases[] = {{KX3DRayRender::RadiosityNormal, 2}, {KX3DRayRender::RadiosityPartial, 1},
                     {KX3DRayRender::RadiosityNone, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.written);
    KX3DRenderingClient job;
    job.SetDispatching(KX3DRenderingClient::Both)
        .SetRadiosity(c.radiosity)
        .SetProjection(KX3DRayRender::Spheric)
        .SetBackground(KX3DRayRender::BackgroundTransparent)
        .SetAntialiasing(3)
        .SetSoftShadow(0.5f);
    (void)job.SetImageSize(KXVector2(640.7f, 480.2f));
    ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
    KXStreamBufferMemory out;
    ASSERT_EQ(job.Stream(out), 0);
    KXTest::WriteFile(dir.File("job"), std::string(reinterpret_cast<char const*>(out.GetBuffer()), out.GetSize64()));
    KXTest::RunResult r = KXTest::Run(
        {"/usr/bin/python3", "-c",
         "import struct, sys, zlib\n"
         "d = open(sys.argv[1], 'rb').read()\n"
         "h = struct.unpack('<IIiiifiiii', d[:40])\n"
         "n, = struct.unpack('<I', d[40:44])\n"
         "scene = zlib.decompress(d[44:])\n"
         "assert len(scene) == n, (len(scene), n)\n"
         "open(sys.argv[2], 'wb').write(scene)\n"
         "print('%x %d %d %d %d %.3f %d %d %d %d' % h)\n",
         dir.File("job"), dir.File("scene.kx3")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "21012009 2 640 480 3 0.500 3 " + std::to_string(c.written) + " 1 1\n");
    // The whole scene, as the independent native-format reader sees it.
    KXTest::RunResult walk = KXTest::Run({"/usr/bin/python3", DataFile("kx3_walk.py"), dir.File("scene.kx3")});
    EXPECT_EQ(walk.status, 0) << walk.err;
    EXPECT_NE(walk.out.find("\n50 "), std::string::npos) << "the end record: " << walk.out;
  }
  KX3DRenderingClient job;
  KXStreamBufferMemory out;
  job.SetRadiosity(KX3DRayRender::RadiosityMode(7));
  EXPECT_FAILS_WITH(job.Stream(out), "Stream.UndefinedRadiosity");
  job.SetRadiosity(KX3DRayRender::RadiosityNone).SetProjection(KX3DRayRender::ProjectionMode(2));
  EXPECT_FAILS_WITH(job.Stream(out), "Stream.UndefinedProjection");
  job.SetProjection(KX3DRayRender::Conic).SetBackground(KX3DRayRender::BackgroundMode(-1));
  EXPECT_FAILS_WITH(job.Stream(out), "Stream.UndefinedBackground");
  EXPECT_EQ(out.GetSize64(), 0u) << "nothing written before a refusal";
}

namespace {

// Every pixel of the service's tiles: (X / 1000, Y / 1000, 0.5) of its tile.
::testing::AssertionResult HasServiceTiles(KXUIHDRImage const& image) {
  for (KXInteger y = 0; y < image.GetHeight(); ++y)
    for (KXInteger x = 0; x < image.GetWidth(); ++x) {
      KXUIFColor const& p = image.At(x, y);
      float const r = float(x / 64 * 64) / 1000, g = float(y / 64 * 64) / 1000;
      if (std::fabs(p.r - r) > 1e-6f || std::fabs(p.g - g) > 1e-6f || p.b != 0.5f || image.GetLayer(0)[x + y * image.GetWidth()] != 0.75f)
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << p.r << " " << p.g << " " << p.b;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KX3DRenderingClientTest, TheRenderServiceTable) {
  JobScene s;
  struct Case {
    char const* what;
    char const* scenario;
    int width, height;
    char const* key;  // null: the job succeeds with the service's tiles
    std::function<void(FakeService const&, KX3DRenderingClient const&)> check;
  } const cases[] = {
      {"an unknown scene is uploaded, then the task sent again", R"({"unknown_scene": true})", 130, 70, nullptr,
       [](FakeService const& fake, KX3DRenderingClient const& job) {
         std::vector<std::string> const uploads = fake.Requests("/PutScene/");
         ASSERT_EQ(uploads.size(), 1u);
         std::string const hash = KXTest::Utf8(job.GetSceneHash().ToString());
         EXPECT_EQ(Field(uploads[0], "sha"), hash);
         EXPECT_EQ(Field(uploads[0], "computed"), hash) << "the hash of the uploaded bytes";
         EXPECT_EQ(Field(fake.Requests("/CreateGroup")[0], "sha"), hash);
         std::vector<std::string> const puts = fake.Requests("/PutTask");
         ASSERT_EQ(puts.size(), 7u) << "one refused, then the six tiles";
         EXPECT_EQ(Field(puts[0], "unknown"), "true");
         // The task's attributes and children.
         std::string const& task = puts[1];
         for (char const* expected : {"\"TaskGroup\": \"job-1\"", "\"GW\": \"130\"", "\"GH\": \"70\"",
                                      "\"Radiosity\": \"None\"", "\"Projection\": \"Conic\"",
                                      "\"Background\": \"Ambient\"", "\"AA\": \"1\"",
                                      "\"children\": [\"Clipping\", \"Viewpoint\", \"Location\"]", "\"EyeY\": \"-2500\"",
                                      "\"clipping\": {\"a\": \"0\", \"b\": \"0\", \"c\": \"1\", \"d\": \"-5000\"}"})
           EXPECT_NE(task.find(expected), std::string::npos) << expected << " in " << task;
         ASSERT_EQ(fake.Requests("/CancelGroup").size(), 1u);
         EXPECT_EQ(Field(fake.Requests("/CancelGroup")[0], "id"), "job-1");
       }},
      {"shuffled, repeated and unknown tiles", R"({"shuffle": true, "duplicate": true, "unknown": true})", 200, 130,
       nullptr, [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_TRUE(fake.Requests("/PutScene/").empty()) << "the service knew the scene";
       }},
      {"no more tasks in flight than the service has threads", R"({"threads": 2, "task_threads": null})", 200, 200,
       nullptr, [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_EQ(Field(fake.Requests("/CancelGroup")[0], "max_in_flight"), "2");
       }},
      {"then twice their count and four", R"({"threads": 1, "task_threads": 3})", 400, 200, nullptr,
       [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_EQ(Field(fake.Requests("/CancelGroup")[0], "max_in_flight"), "10");
       }},
      {"a thread count of 2^31 is clamped", R"({"threads": 2147483648, "task_threads": 2147483648})", 130, 70,
       nullptr, [](FakeService const&, KX3DRenderingClient const& job) { EXPECT_EQ(job.GetServiceThreads(), 256); }},
      {"a tile of the wrong size", R"({"wrong_size": true})", 130, 70, "Answer.BadTile", nullptr},
      {"a job identifier with a slash", R"({"group_id": "../admin"})", 130, 70, "Answer.BadGroup",
       [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_TRUE(fake.Requests("/PutTask").empty());
       }},
      {"an HTTP error", R"({"fail_put_task": true})", 130, 70, "OpenURL.ServerError",
       [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_EQ(fake.Requests("/CancelGroup").size(), 1u) << "the job is still closed";
       }},
      {"an empty image opens and closes the job", "{}", 0, 70, nullptr,
       [](FakeService const& fake, KX3DRenderingClient const&) {
         EXPECT_EQ(fake.Requests("/CreateGroup").size(), 1u);
         EXPECT_TRUE(fake.Requests("/PutTask").empty());
         EXPECT_EQ(fake.Requests("/CancelGroup").size(), 1u);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    FakeService fake;
    ASSERT_TRUE(fake.Start(c.scenario));
    SetServiceAddress(fake.Address());
    KX3DRenderingClient job;
    job.SetDispatching(KX3DRenderingClient::Remote).SetAntialiasing(1).SetRadiosity(KX3DRayRender::RadiosityNone);
    (void)job.SetImageSize(KXVector2(float(c.width), float(c.height)));
    KXTList<KXPlane> clipping;
    clipping.Add(KXPlane(0, 0, 1, -5000));
    ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), clipping), 0);
    KXUIHDRImage image;
    auto const start = std::chrono::steady_clock::now();
    if (c.key) {
      EXPECT_FAILS_WITH(job.Render(image), c.key);
    } else {
      ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
      EXPECT_TRUE(HasServiceTiles(image));
      EXPECT_EQ(job.GetProgress(), 1.0f);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    if (c.check) c.check(fake, job);
  }
  SetServiceAddress("");
}

TEST(KX3DRenderingClientTest, PollingBacksOffFrom250To2000Milliseconds) {
  JobScene s;
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"empty_polls": 5})"));
  SetServiceAddress(fake.Address());
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Remote).SetAntialiasing(1);
  (void)job.SetImageSize(KXVector2(64, 64));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage image;
  ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(HasServiceTiles(image));
  std::vector<std::string> const polls = fake.Requests("/GetImage/");
  ASSERT_EQ(polls.size(), 6u);
  double const expected[5] = {0.25, 0.5, 1.0, 2.0, 2.0};
  for (int i = 0; i < 5; ++i) {
    double const gap = std::stod(Field(polls[size_t(i) + 1], "t")) - std::stod(Field(polls[size_t(i)], "t"));
    EXPECT_GE(gap, expected[i] - 0.01) << i;
    EXPECT_LT(gap, expected[i] * 1.5) << i;  // below the next step
  }
  SetServiceAddress("");
}

TEST(KX3DRenderingClientTest, LocalWorkersTakeOverWhatTheServiceDoesNotDeliver) {
  JobScene s;
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"never": true})"));
  SetServiceAddress(fake.Address());
  TileListener listener;
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Both).SetAntialiasing(1).SetRadiosity(KX3DRayRender::RadiosityNone);
  job.SetListener(R<KXObject>(&listener), static_cast<KX3DRenderingClient::Listener>(&TileListener::OnTile));
  (void)job.SetImageSize(KXVector2(130, 70));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage image;
  ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(TileSet(listener.tiles.begin(), listener.tiles.end()).size(), 6u);
  EXPECT_FALSE(HasServiceTiles(image)) << "rendered here";
  EXPECT_EQ(fake.Requests("/CancelGroup").size(), 1u);

  // A service that delivers at once: the job ends complete, whichever side
  // finished each tile, and the workers that were overtaken stop.
  FakeService quick;
  ASSERT_TRUE(quick.Start("{}"));
  SetServiceAddress(quick.Address());
  KX3DRenderingClient both;
  both.SetDispatching(KX3DRenderingClient::Both).SetAntialiasing(4);
  (void)both.SetImageSize(KXVector2(256, 256));
  ASSERT_EQ(both.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage mixed;
  ASSERT_EQ(both.Render(mixed), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(both.GetProgress(), 1.0f);
  SetServiceAddress("");
}

TEST(KX3DRenderingClientTest, AFailedServiceLeavesTheJobUnfinished) {
  // Dispatching to the service only: its worker's failure fails the job
  // with its reason (not a partial image reported as success).
  JobScene s;
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"wrong_size": true})"));
  SetServiceAddress(fake.Address());
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Remote);
  (void)job.SetImageSize(KXVector2(200, 130));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage image;
  EXPECT_FAILS_WITH(job.Render(image), "Answer.BadTile");
  EXPECT_LT(job.GetProgress(), 1.0f);
  // With local workers as well, they finish the job.
  FakeService again;
  ASSERT_TRUE(again.Start(R"({"wrong_size": true})"));
  SetServiceAddress(again.Address());
  KX3DRenderingClient both;
  both.SetDispatching(KX3DRenderingClient::Both).SetAntialiasing(1);
  (void)both.SetImageSize(KXVector2(200, 130));
  ASSERT_EQ(both.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  EXPECT_EQ(both.Render(image), 0) << KXTest::ErrorKeys();
  SetServiceAddress("");
}

TEST(KX3DRenderingClientTest, ProbeVerbs) {
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"unknown_scene": true})"));
  KXTest::TempDir dir;
  std::string const scene = dir.File("scene.txt");
  KXTest::WriteFile(scene,
                    "view 0 -500 300 0 0.8574929 -0.5144958 0 0 1 0.6\n"
                    "tri -200 -200 0 200 -200 0 200 200 0\n"
                    "tri -200 -200 0 200 200 0 -200 200 0\n");
  KXTest::RunResult job = KXTest::Probe({"render-job", scene, "130", "70", dir.File("out.hdr"), fake.Address()});
  ASSERT_EQ(job.status, 0) << job.err;
  ASSERT_EQ(fake.Requests("/PutScene/").size(), 1u);
  std::string const hash = Field(fake.Requests("/PutScene/")[0], "computed");
  EXPECT_EQ(job.out, "scene " + hash + "\n");
  KXTest::RunResult header = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import struct, sys, zlib\n"
       "d = open(sys.argv[1], 'rb').read()\n"
       "m, v, w, h, l = struct.unpack('<IIiii', d[:20])\n"
       "f = struct.unpack('<%df' % (w * h * (3 + l)), zlib.decompress(d[20:]))\n"
       "print('%x %d %d %d %d %g %g' % (m, v, w, h, l, f[3 * (65 * w + 129)], f[3 * (65 * w + 129) + 1]))\n",
       dir.File("out.hdr")});
  ASSERT_EQ(header.status, 0) << header.err;
  EXPECT_EQ(header.out, "120872 2 130 70 1 0.128 0.064\n") << "the service's tile at (128, 64)";

  size_t const requests = fake.Log().size();
  KXTest::RunResult refused = KXTest::Probe({"render-job", scene, "64", "64", dir.File("x.hdr"), "http://render.example.org"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("ServiceAddress.Refused"), std::string::npos) << refused.err;
  EXPECT_EQ(fake.Log().size(), requests);

  KXTest::RunResult file = KXTest::Probe({"job-file", scene, "64", "32", dir.File("out.job")});
  ASSERT_EQ(file.status, 0) << file.err;
  KXTest::RunResult fields = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import struct, sys\nprint('%x %d %d %d %d' % struct.unpack('<IIiii', open(sys.argv[1], 'rb').read()[:20]))\n",
       dir.File("out.job")});
  EXPECT_EQ(fields.out, "21012009 2 64 32 1\n") << fields.err;
}

TEST(KX3DRenderingClientTest, AServiceThatAsksForALogin) {
  // The credentials come from the HTTP layer's store for the service's
  // address and answer its challenge; they appear in no address, request
  // log or error text.
  JobScene s;
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"login": ["kx", "s3cret-pw"]})"));
  SetServiceAddress(fake.Address());
  for (bool known : {false, true}) {
    SCOPED_TRACE(known);
    if (known) {
      ASSERT_EQ(KXStreamHttp::SetAuthentication(KXTest::FromUtf8(fake.Address()), u"kx", u"s3cret-pw"), 0);
    }
    KX3DRenderingClient job;
    job.SetDispatching(KX3DRenderingClient::Remote).SetAntialiasing(1);
    (void)job.SetImageSize(KXVector2(100, 64));
    ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
    KXUIHDRImage image;
    if (known) {
      ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
      EXPECT_TRUE(HasServiceTiles(image));
      KXStreamBufferMemory file;
      ASSERT_EQ(job.Stream(file), 0);
      std::string const bytes(reinterpret_cast<char const*>(file.GetBuffer()), file.GetSize64());
      EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    } else {
      EXPECT_FAILS_WITH(job.Render(image), "OpenURL.Unauthorized");
      KXError const& errors = KXError::GetLastError();
      for (KXInteger i = 0; i < errors.GetCount(); ++i)
        for (KXString const& argument : errors[i].arguments.GetList())
          EXPECT_EQ(KXTest::Utf8(argument).find("s3cret"), std::string::npos);
    }
  }
  EXPECT_FALSE(fake.Requests("/CancelGroup").empty());
  EXPECT_EQ(KXTest::ReadFile(fake.dir.File("log")).find("s3cret"), std::string::npos);
  (void)KXStreamHttp::SetAuthentication(KXTest::FromUtf8(fake.Address()), u"", u"");
  SetServiceAddress("");
}

namespace {

// Counts the tiles and makes a file at the second one.
class SignallingListener : public KXObject {
 public:
  std::string flag;
  std::vector<std::tuple<int, int, int, int>> tiles;
  unsigned int OnTile(KXRect const& r) {
    tiles.emplace_back(int(r.left), int(r.top), int(r.right), int(r.bottom));
    if (tiles.size() == 2) KXTest::WriteFile(flag, "");
    return 0;
  }
};

}  // namespace

TEST(KX3DRenderingClientTest, TheServicesLastTileStopsTheWorkersThatTookItOver) {
  // One local worker, the service one task at a time, three tiles. The
  // service holds its answer until the local worker has finished two tiles
  // (the listener's file), so the third is the one the service holds, and
  // the local worker takes it over; the service then delivers it while the
  // worker renders it: the worker stops and copies nothing.
  KXTest::ScopedEnv mono("MonoThread", "1");
  JobScene s;
  KXTest::TempDir dir;
  SignallingListener listener;
  listener.flag = dir.File("two-done");
  FakeService fake;
  ASSERT_TRUE(fake.Start(R"({"threads": 1, "hold": [")" + listener.flag + R"(", 0]})"));
  SetServiceAddress(fake.Address());
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Both).SetAntialiasing(16).SetRadiosity(KX3DRayRender::RadiosityNone);
  job.SetListener(R<KXObject>(&listener), static_cast<KX3DRenderingClient::Listener>(&SignallingListener::OnTile));
  (void)job.SetImageSize(KXVector2(192, 24));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage image;
  ASSERT_EQ(job.Render(image), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(job.GetProgress(), 1.0f);
  ASSERT_EQ(listener.tiles.size(), 3u) << "the overtaken worker reported nothing";
  EXPECT_EQ(TileSet(listener.tiles.begin(), listener.tiles.end()).size(), 3u);
  // The last tile is the service's, the others rendered here.
  int const left = std::get<0>(listener.tiles[2]);
  EXPECT_EQ(image.At(left + 10, 10).b, 0.5f);
  EXPECT_EQ(image.At(left + 10, 10).r, float(left) / 1000);
  EXPECT_EQ(fake.Requests("/PutTask").size(), 1u) << KXTest::ReadFile(fake.dir.File("log"));
  SetServiceAddress("");
}
