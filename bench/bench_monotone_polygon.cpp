// The monotone triangulator (second stack variant) on polygons of 1,000 to
// 20,000 points with 0 or 50 holes, against earcut (node, timed inside node
// on the same coordinates, after a warm-up) and GLU's tessellator (odd
// winding, triangles only), in the same run. Then the collision check of a
// moving box among 500 obstacles against GEOS prepared geometries'
// intersects on the same outlines.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and compare the medians. earcut comes from bench/js (npm ci, which
// tools/install-deps runs).

#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KXCollisionData.h"
#include "KXPolygon.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A wavy outer ring counter-clockwise and, with holes, 50 clockwise holes of
// 10 points on a 10 x 5 grid inside it; n points in all. Its radius is
// 10,000,000 units, so that even at 20,000 points no run of neighbours along
// the curve is level within the monotone triangulator's tolerance of 0.1
// (the kernel feeds it coordinates scaled by 10,000 for the same reason).
struct Shape {
  std::vector<double> xy;      // all rings one after another
  std::vector<int> ringStarts;  // first point of each ring
  int Count() const { return static_cast<int>(xy.size() / 2); }
  int RingEnd(size_t r) const { return r + 1 < ringStarts.size() ? ringStarts[r + 1] : Count(); }

  Shape(int n, int holes) {
    int const holePoints = 10;
    int const outer = n - holes * holePoints;
    ringStarts.push_back(0);
    for (int i = 0; i < outer; ++i) {
      double const a = 2 * kPi * i / outer;
      double const r = 1e7 + 2e5 * std::sin(37 * a);
      xy.insert(xy.end(), {r * std::cos(a), r * std::sin(a)});
    }
    for (int h = 0; h < holes; ++h) {
      double const cx = -5.4e6 + 1.2e6 * (h % 10), cy = -2.4e6 + 1.2e6 * (h / 10);
      ringStarts.push_back(Count());
      for (int i = 0; i < holePoints; ++i) {
        double const a = -2 * kPi * i / holePoints;
        xy.insert(xy.end(), {cx + 4e5 * std::cos(a), cy + 4e5 * std::sin(a)});
      }
    }
  }
};

// Iterations fixed per size, the same for every peer, so that earcut's
// timed runs in node match the benchmark's iterations.
int Iterations(int n) { return n <= 1000 ? 400 : n <= 5000 ? 60 : n <= 10000 ? 30 : 12; }

void BM_MonotoneTriangulation2(benchmark::State& state) {
  Shape const shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  KXInteger triangles = 0;
  for (auto _ : state) {
    KXPolygon polygon;
    for (size_t r = 0; r < shape.ringStarts.size(); ++r) {
      for (int i = shape.ringStarts[r]; i < shape.RingEnd(r); ++i)
        polygon.AddPoint(shape.xy[2 * i], shape.xy[2 * i + 1], i, i == shape.ringStarts[r]);
      polygon.ClosePolygon();
    }
    if (polygon.triangulation2()) state.SkipWithError("triangulation2 failed");
    triangles = polygon.GetTriangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_Earcut(benchmark::State& state) {
  Shape const shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::string const script = std::string(KX_SOURCE_DIR) + "/bench/js/earcut_bench.mjs";
  if (access((std::string(KX_SOURCE_DIR) + "/bench/js/node_modules/earcut").c_str(), R_OK) != 0) {
    state.SkipWithError("earcut is missing: tools/install-deps installs it (npm ci in bench/js; Debian nodejs, npm)");
    for (auto _ : state) {
    }
    return;
  }
  // The coordinates go to node through a file, written as exact decimals.
  char path[] = "/tmp/kx-earcut-XXXXXX";
  int const fd = mkstemp(path);
  std::ostringstream text;
  text.precision(17);
  for (double v : shape.xy) text << v << ' ';
  text << '\n';
  for (size_t r = 1; r < shape.ringStarts.size(); ++r) text << shape.ringStarts[r] << ' ';
  text << '\n';
  std::string const input = text.str();
  if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  close(fd);
  std::string const command =
      "node " + script + " " + std::to_string(state.max_iterations) + " < " + path + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[65536];
  for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int const status = pipe ? pclose(pipe) : -1;
  unlink(path);
  std::istringstream answer(out);
  double triangles = 0;
  std::vector<double> times;
  answer >> triangles;
  for (double t; answer >> t;) times.push_back(t * 1e-9);
  if (status != 0 || times.size() != static_cast<size_t>(state.max_iterations)) {
    state.SkipWithError("node could not run earcut (Debian nodejs; npm ci in bench/js)");
    for (auto _ : state) {
    }
    return;
  }
  size_t k = 0;
  for (auto _ : state) state.SetIterationTime(times[k++ % times.size()]);
  state.counters["triangles"] = triangles;
}

// GLU's tessellator: triangles only (an edge-flag callback keeps it from
// making fans and strips), odd winding.
struct GluSink {
  std::vector<int> indices;
  static void GLAPIENTRY Begin(GLenum, void*) {}
  static void GLAPIENTRY End(void*) {}
  static void GLAPIENTRY EdgeFlag(GLboolean, void*) {}
  static void GLAPIENTRY Vertex(void* vertex, void* sink) {
    static_cast<GluSink*>(sink)->indices.push_back(static_cast<int>(reinterpret_cast<intptr_t>(vertex)));
  }
  static void GLAPIENTRY Combine(GLdouble[3], void*[4], GLfloat[4], void** out, void*) { *out = nullptr; }
  static void GLAPIENTRY Error(GLenum, void*) {}
};

void BM_GLUTessellator(benchmark::State& state) {
  Shape const shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<GLdouble> coords;
  for (int i = 0; i < shape.Count(); ++i) coords.insert(coords.end(), {shape.xy[2 * i], shape.xy[2 * i + 1], 0.0});
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::Begin));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::End));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::EdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::Vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::Combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&GluSink::Error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  GluSink sink;
  for (auto _ : state) {
    sink.indices.clear();
    gluTessBeginPolygon(tess, &sink);
    for (size_t r = 0; r < shape.ringStarts.size(); ++r) {
      gluTessBeginContour(tess);
      for (int i = shape.ringStarts[r]; i < shape.RingEnd(r); ++i)
        gluTessVertex(tess, &coords[3 * static_cast<size_t>(i)], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    benchmark::DoNotOptimize(sink.indices.data());
  }
  state.counters["triangles"] = static_cast<double>(sink.indices.size() / 3);
  gluDeleteTess(tess);
}

// Each size with its own iteration count, for the three peers.
int const kRegistered = [] {
  for (auto [n, holes] : {std::pair{1000, 0}, {1000, 50}, {10000, 0}, {10000, 50}, {5000, 50}, {20000, 50}}) {
    benchmark::RegisterBenchmark("BM_MonotoneTriangulation2", BM_MonotoneTriangulation2)
        ->Args({n, holes})->Iterations(Iterations(n))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Earcut", BM_Earcut)
        ->Args({n, holes})->Iterations(Iterations(n))->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GLUTessellator", BM_GLUTessellator)
        ->Args({n, holes})->Iterations(Iterations(n))->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

// 500 rotated rectangular obstacles on a 25 x 20 grid and a moving box in a
// gap between four of them, touching none (so every obstacle is tested);
// obstacles near it overlap its box, so some pairs go past the box test.
struct Obstacles {
  std::vector<std::vector<KXDPoint2>> outlines;
  std::vector<KXDPoint2> moving;
  Obstacles() {
    std::mt19937 rng(500);
    std::uniform_real_distribution<double> angle(0, kPi / 2);
    auto rectangle = [](double cx, double cy, double w, double h, double a) {
      double const c = std::cos(a), s = std::sin(a);
      std::vector<KXDPoint2> out;
      for (auto [u, v] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
        out.emplace_back(cx + u * c - v * s, cy + u * s + v * c);
      return out;
    };
    for (int i = 0; i < 500; ++i)
      outlines.push_back(rectangle(100.0 * (i % 25), 100.0 * (i / 25), 60, 40, angle(rng)));
    moving = rectangle(1250, 950, 30, 30, 0.3);
  }
};

void BM_CollisionIntersect(benchmark::State& state) {
  Obstacles const scene;
  KXCollisionData data;
  for (auto const& o : scene.outlines) {
    KXCollisionData::Bounding* b = data.boundings.Add();
    b->AddFirst(o[0]);
    for (int k = 1; k <= 4; ++k) (void)b->AddEdge(o[k % 4], KXCollisionData::Reference, 0);
  }
  KXCollisionData::Bounding* m = data.boundings.Add();
  m->AddFirst(scene.moving[0]);
  for (int k = 1; k <= 4; ++k) (void)m->AddEdge(scene.moving[k % 4], KXCollisionData::Reference, 0);
  data.moving.Insert(data.boundings.count - 1);
  int index = -1, collisions = 0;
  for (auto _ : state) {
    collisions += data.Intersect(&index);
    benchmark::DoNotOptimize(index);
  }
  if (collisions) state.SkipWithError("the moving box collides");
}
BENCHMARK(BM_CollisionIntersect);

void Quiet(char const*, ...) {}

void BM_GEOSPreparedIntersects(benchmark::State& state) {
  Obstacles const scene;
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, reinterpret_cast<GEOSMessageHandler>(Quiet));
  auto polygon = [&](std::vector<KXDPoint2> const& p) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 5, 2);
    for (unsigned i = 0; i <= 4; ++i) GEOSCoordSeq_setXY_r(h, seq, i, p[i % 4].x, p[i % 4].y);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
  };
  std::vector<GEOSGeometry*> obstacles;
  std::vector<GEOSPreparedGeometry const*> prepared;
  for (auto const& o : scene.outlines) {
    obstacles.push_back(polygon(o));
    prepared.push_back(GEOSPrepare_r(h, obstacles.back()));
  }
  GEOSGeometry* moving = polygon(scene.moving);
  int collisions = 0;
  for (auto _ : state) {
    int hit = -1;
    for (size_t i = 0; i < prepared.size() && hit < 0; ++i)
      if (GEOSPreparedIntersects_r(h, prepared[i], moving) == 1) hit = static_cast<int>(i);
    collisions += hit >= 0;
    benchmark::DoNotOptimize(hit);
  }
  if (collisions) state.SkipWithError("the moving box collides");
  GEOSGeom_destroy_r(h, moving);
  for (size_t i = 0; i < prepared.size(); ++i) {
    GEOSPreparedGeom_destroy_r(h, prepared[i]);
    GEOSGeom_destroy_r(h, obstacles[i]);
  }
  GEOS_finish_r(h);
}
BENCHMARK(BM_GEOSPreparedIntersects);

}  // namespace
