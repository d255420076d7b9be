// Costs of the hot geometry operations: transform products, point
// transforms in bulk, ray against triangle and ray against box. Each
// benchmark reports the time of one operation (items per second inverted).

#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>
#include <vector>

#include "KXBox.h"
#include "KXDMath.h"
#include "KXDTransform3.h"
#include "KXTransform3.h"

namespace {

constexpr int kBulk = 4096;

template <class T>
T RandomTransform(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2, 2);
  T t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = static_cast<std::remove_reference_t<decltype(t.m[0])>>(u(rng));
  return t;
}

void BM_Transform3Product(benchmark::State& state) {
  std::mt19937 rng(1);
  KXTransform3 a = RandomTransform<KXTransform3>(rng), b = RandomTransform<KXTransform3>(rng);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    KXTransform3 c = a * b;
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Transform3Product);

void BM_DTransform3Product(benchmark::State& state) {
  std::mt19937 rng(1);
  KXDTransform3 a = RandomTransform<KXDTransform3>(rng), b = RandomTransform<KXDTransform3>(rng);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    KXDTransform3 c = a * b;
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DTransform3Product);

void BM_DTransform3Inverse(benchmark::State& state) {
  std::mt19937 rng(1);
  KXDTransform3 a = RandomTransform<KXDTransform3>(rng), inverse;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    int rc = a.GetInverse3(inverse);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(inverse);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DTransform3Inverse);

void BM_Transform3Points(benchmark::State& state) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(-100, 100);
  KXTransform3 t = RandomTransform<KXTransform3>(rng);
  std::vector<KXPoint3> in(kBulk), out(kBulk);
  for (KXPoint3& p : in) p = KXPoint3(u(rng), u(rng), u(rng));
  for (auto _ : state) {
    for (int i = 0; i < kBulk; ++i) out[static_cast<size_t>(i)] = t * in[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BM_Transform3Points);

void BM_DTransform3Points(benchmark::State& state) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-100, 100);
  KXDTransform3 t = RandomTransform<KXDTransform3>(rng);
  std::vector<KXDPoint3> in(kBulk), out(kBulk);
  for (KXDPoint3& p : in) p = KXDPoint3(u(rng), u(rng), u(rng));
  for (auto _ : state) {
    for (int i = 0; i < kBulk; ++i) out[static_cast<size_t>(i)] = t * in[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BM_DTransform3Points);

// Rays from random origins aimed around a triangle: about half hit.
void BM_RayTriangle(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  KXDPoint3 const a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
  std::vector<KXDPoint3> origins(kBulk);
  std::vector<KXDVector3> directions(kBulk);
  for (int i = 0; i < kBulk; ++i) {
    origins[static_cast<size_t>(i)] = KXDPoint3(5 * u(rng), 5 * u(rng), 10 + u(rng));
    directions[static_cast<size_t>(i)] = KXDVector3(u(rng), u(rng), -1 - u(rng) * 0.5);
  }
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBulk; ++i) {
      double distance = 0;
      KXDVector3 normal;
      hits += KXDMath::Intersect(a, b, c, origins[static_cast<size_t>(i)], directions[static_cast<size_t>(i)],
                                 distance, normal, 1) == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BM_RayTriangle);

template <bool kInverse>
void BM_RayBox(benchmark::State& state) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(-1, 1);
  KXBox const box(KXPoint3(-1, -1, -1), KXPoint3(1, 1, 1));
  std::vector<KXPoint3> origins(kBulk);
  std::vector<KXVector3> directions(kBulk), inverses(kBulk);
  for (int i = 0; i < kBulk; ++i) {
    KXPoint3 o(5 * u(rng), 5 * u(rng), 5 * u(rng));
    KXVector3 d = KXPoint3(u(rng), u(rng), u(rng)) - o;
    origins[static_cast<size_t>(i)] = o;
    directions[static_cast<size_t>(i)] = d;
    inverses[static_cast<size_t>(i)] = KXVector3(1 / d.x, 1 / d.y, 1 / d.z);
  }
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBulk; ++i) {
      float distance = 0;
      size_t k = static_cast<size_t>(i);
      int rc = kInverse ? box.LineIntersection(origins[k], directions[k], inverses[k], distance)
                        : box.LineIntersection(origins[k], directions[k], distance);
      hits += rc == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BM_RayBox<false>);
BENCHMARK(BM_RayBox<true>);

void BM_TriangleBox(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-2, 2);
  KXBox const box(KXPoint3(-1, -1, -1), KXPoint3(1, 1, 1));
  std::vector<KXPoint3> points(3 * kBulk);
  for (KXPoint3& p : points) p = KXPoint3(u(rng), u(rng), u(rng));
  int overlaps = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBulk; ++i) {
      size_t k = static_cast<size_t>(3 * i);
      overlaps += box.TriangleIntersection(points[k], points[k + 1], points[k + 2]) == 0;
    }
    benchmark::DoNotOptimize(overlaps);
  }
  state.SetItemsProcessed(state.iterations() * kBulk);
}
BENCHMARK(BM_TriangleBox);

}  // namespace
