// Costs of the B-spline curves against OpenCASCADE's non-rational B-splines
// built from the same knots and poles, in the same run: evaluation in 2D and
// 3D of the quadratic circle and of a 40-point cubic, sag sampling of a
// circle at 0.1, and projection of points on a circle. Each benchmark walks
// a table of 1,024 parameters or points and reports the time of one
// operation (one whole sampling for the sampling pair).

#include <benchmark/benchmark.h>

#include <GCPnts_TangentialDeflection.hxx>
#include <Geom2dAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <random>
#include <vector>

#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"

namespace {

constexpr int kCases = 1024;
constexpr double kTwoPi = 6.283185307179586;

// The knot list as OpenCASCADE takes it: distinct values and multiplicities.
void Distinct(KXTList<double> const& knots, TColStd_Array1OfReal*& values, TColStd_Array1OfInteger*& mults) {
  std::vector<double> v;
  std::vector<int> m;
  for (double k : knots) {
    if (!v.empty() && v.back() == k) {
      ++m.back();
    } else {
      v.push_back(k);
      m.push_back(1);
    }
  }
  values = new TColStd_Array1OfReal(1, static_cast<int>(v.size()));
  mults = new TColStd_Array1OfInteger(1, static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) {
    values->SetValue(static_cast<int>(i) + 1, v[i]);
    mults->SetValue(static_cast<int>(i) + 1, m[i]);
  }
}

Handle(Geom2d_BSplineCurve) Peer(KXGeomBSpline2D const& c) {
  TColgp_Array1OfPnt2d poles(1, c.controlPoints.count);
  for (KXInteger i = 0; i < c.controlPoints.count; ++i)
    poles.SetValue(static_cast<int>(i) + 1, gp_Pnt2d(c.controlPoints[i].x, c.controlPoints[i].y));
  TColStd_Array1OfReal* knots;
  TColStd_Array1OfInteger* mults;
  Distinct(c.knots, knots, mults);
  Handle(Geom2d_BSplineCurve) peer =
      new Geom2d_BSplineCurve(poles, *knots, *mults, static_cast<int>(c.knots.count - c.controlPoints.count - 1));
  delete knots;
  delete mults;
  return peer;
}

Handle(Geom_BSplineCurve) Peer(KXGeomBSpline const& c) {
  TColgp_Array1OfPnt poles(1, c.controlPoints.count);
  for (KXInteger i = 0; i < c.controlPoints.count; ++i)
    poles.SetValue(static_cast<int>(i) + 1,
                   gp_Pnt(c.controlPoints[i].x, c.controlPoints[i].y, c.controlPoints[i].z));
  TColStd_Array1OfReal* knots;
  TColStd_Array1OfInteger* mults;
  Distinct(c.knots, knots, mults);
  Handle(Geom_BSplineCurve) peer =
      new Geom_BSplineCurve(poles, *knots, *mults, static_cast<int>(c.knots.count - c.controlPoints.count - 1));
  delete knots;
  delete mults;
  return peer;
}

// The curves of the benchmarks and their tables of parameters and points.
struct Curves {
  KXGeomBSpline2D circle2, cubic2;
  KXGeomBSpline circle3, cubic3;
  std::vector<double> circleParams, cubicParams, fractions;
  std::vector<KXDPoint2> points;

  Curves() {
    std::mt19937_64 rng(46);
    std::uniform_real_distribution<double> u(-10, 10), unit(0, 1);
    (void)circle2.CreateFromCircle(KXDPoint2(1, 2), KXDVector2(1, 0), KXDVector2(0, 1), 10, nullptr);
    (void)circle3.CreateFromCircle(KXDPoint3(1, 2, 3), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 10);
    // A clamped cubic of 40 points with uniform inner knots from 0 to 1.
    KXTList<KXDPoint2> poles;
    for (int i = 0; i < 40; ++i) poles.Add(KXDPoint2(u(rng), u(rng)));
    KXTList<double> knots;
    for (int i = 0; i < 4; ++i) knots.Add(0);
    for (int i = 1; i < 37; ++i) knots.Add(i / 37.0);
    for (int i = 0; i < 4; ++i) knots.Add(1);
    cubic2.SetInfo(poles, knots, nullptr);
    for (KXInteger i = 0; i < poles.count; ++i)
      (void)cubic3.AddControlPoint(KXDPoint3(poles[i].x, poles[i].y, u(rng)), static_cast<int>(i));
    for (KXInteger i = 0; i < knots.count; ++i) (void)cubic3.AddKnot(knots[i], static_cast<int>(i));
    for (int i = 0; i < kCases; ++i) {
      double const f = unit(rng);
      fractions.push_back(f);
      circleParams.push_back(f * kTwoPi);
      cubicParams.push_back(f);
      points.emplace_back(u(rng) * 2, u(rng) * 2);
    }
  }
};

Curves const& Data() {
  static Curves const curves;
  return curves;
}

template <class Eval>
void Loop(benchmark::State& state, std::vector<double> const& params, Eval eval) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(eval(params[i]));
    i = (i + 1) % params.size();
  }
}

void BM_Eval2D_Circle(benchmark::State& state) {
  KXGeomBSpline2D const& c = Data().circle2;
  Loop(state, Data().circleParams, [&](double t) {
    KXDPoint2 p;
    c.FastGetPoint(t, p);
    return p.x;
  });
}
void BM_Eval2D_Circle_Peer(benchmark::State& state) {
  Handle(Geom2d_BSplineCurve) const peer = Peer(Data().circle2);
  Loop(state, Data().circleParams, [&](double t) {
    gp_Pnt2d p;
    peer->D0(t, p);
    return p.X();
  });
}
void BM_Eval2D_Cubic40(benchmark::State& state) {
  KXGeomBSpline2D const& c = Data().cubic2;
  Loop(state, Data().cubicParams, [&](double t) {
    KXDPoint2 p;
    c.FastGetPoint(t, p);
    return p.x;
  });
}
void BM_Eval2D_Cubic40_Peer(benchmark::State& state) {
  Handle(Geom2d_BSplineCurve) const peer = Peer(Data().cubic2);
  Loop(state, Data().cubicParams, [&](double t) {
    gp_Pnt2d p;
    peer->D0(t, p);
    return p.X();
  });
}
// In 3D the point is asked at a fraction of the range, after the curve's
// validity check, as GetPoint does for its callers.
void BM_Eval3D_Circle(benchmark::State& state) {
  KXGeomBSpline const& c = Data().circle3;
  Loop(state, Data().fractions, [&](double x) {
    KXDPoint3 p;
    (void)c.GetPoint(x, p);
    return p.x;
  });
}
void BM_Eval3D_Circle_Peer(benchmark::State& state) {
  Handle(Geom_BSplineCurve) const peer = Peer(Data().circle3);
  Loop(state, Data().circleParams, [&](double t) {
    gp_Pnt p;
    peer->D0(t, p);
    return p.X();
  });
}
void BM_Eval3D_Cubic40(benchmark::State& state) {
  KXGeomBSpline const& c = Data().cubic3;
  Loop(state, Data().fractions, [&](double x) {
    KXDPoint3 p;
    (void)c.GetPoint(x, p);
    return p.x;
  });
}
void BM_Eval3D_Cubic40_Peer(benchmark::State& state) {
  Handle(Geom_BSplineCurve) const peer = Peer(Data().cubic3);
  Loop(state, Data().cubicParams, [&](double t) {
    gp_Pnt p;
    peer->D0(t, p);
    return p.X();
  });
}

// One whole sampling of the circle of radius 10 to a sag of 0.1.
void BM_SampleCircle(benchmark::State& state) {
  KXGeomBSpline const& c = Data().circle3;
  KXTList<double> params;
  KXTList<KXDPoint3> points;
  for (auto _ : state) {
    points.RemoveAll();
    c.GetPoints(0.1, 1, params, points, 0, kTwoPi);
    benchmark::DoNotOptimize(points.count);
  }
  state.counters["points"] = static_cast<double>(points.count);
}
void BM_SampleCircle_Peer(benchmark::State& state) {
  Handle(Geom_BSplineCurve) const peer = Peer(Data().circle3);
  GeomAdaptor_Curve const adaptor(peer);
  int count = 0;
  for (auto _ : state) {
    // Sag only: an angular deflection that never binds.
    GCPnts_TangentialDeflection sampling(adaptor, 3.0, 0.1);
    count = sampling.NbPoints();
    benchmark::DoNotOptimize(count);
  }
  state.counters["points"] = count;
}

void BM_ProjectOnCircle(benchmark::State& state) {
  KXGeomBSpline2D const& c = Data().circle2;
  std::vector<KXDPoint2> const& points = Data().points;
  size_t i = 0;
  for (auto _ : state) {
    double t = 0;
    benchmark::DoNotOptimize(c.ProjectOn(points[i], t));
    benchmark::DoNotOptimize(t);
    i = (i + 1) % points.size();
  }
}
void BM_ProjectOnCircle_Peer(benchmark::State& state) {
  Handle(Geom2d_BSplineCurve) const peer = Peer(Data().circle2);
  std::vector<KXDPoint2> const& points = Data().points;
  size_t i = 0;
  for (auto _ : state) {
    Geom2dAPI_ProjectPointOnCurve projection(gp_Pnt2d(points[i].x, points[i].y), peer);
    double const t = projection.NbPoints() ? projection.LowerDistanceParameter() : 0;
    benchmark::DoNotOptimize(t);
    i = (i + 1) % points.size();
  }
}

BENCHMARK(BM_Eval2D_Circle);
BENCHMARK(BM_Eval2D_Circle_Peer);
BENCHMARK(BM_Eval2D_Cubic40);
BENCHMARK(BM_Eval2D_Cubic40_Peer);
BENCHMARK(BM_Eval3D_Circle);
BENCHMARK(BM_Eval3D_Circle_Peer);
BENCHMARK(BM_Eval3D_Cubic40);
BENCHMARK(BM_Eval3D_Cubic40_Peer);
BENCHMARK(BM_SampleCircle);
BENCHMARK(BM_SampleCircle_Peer);
BENCHMARK(BM_ProjectOnCircle);
BENCHMARK(BM_ProjectOnCircle_Peer);

}  // namespace
