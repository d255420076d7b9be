// Verbs on the kernel's B-spline curves, for checks against scipy and exact
// geometry. A curve is given on standard input as a block of lines:
//   circle CX CY [CZ] R            (2D axes (1, 0), (0, 1); 3D (1, 0, 0), (0, 1, 0))
//   circle-cw CX CY R              (2D only; Y axis (0, -1))
//   ellipse CX CY [CZ] RX RY
//   segment AX AY BX BY            (2D only)
//   bspline, then "points X Y [Z] ..." and "knots K ..." in either order
// A B-spline surface is a block of one line (a 2D profile block follows
// "elevation"):
//   cylinder OX OY OZ XX XY XZ YX YY YZ R A B
//   cone OX OY OZ XX XY XZ YX YY YZ R1 R2 H
//   sphere CX CY CZ R
//   torus OX OY OZ XX XY XZ YX YY YZ RR R
//   elevation DX DY DZ A B
// Numbers are printed as the shortest text that reads back to the same
// double, blank separated, one record per line. Every verb but
// bspline2d-xml first echoes each curve's knots and control points.

#include <charconv>
#include <cmath>
#include <sstream>

#include "KXError.h"
#include "KXGeomBSpline.h"
#include "KX3DGeometryModel.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

using namespace KXProbe;

namespace {

// The lines of standard input, one word list each; blank lines dropped.
class Input {
 public:
  Input() {
    std::istringstream in(ReadStdin());
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> words;
      std::istringstream split(line);
      for (std::string w; split >> w;) words.push_back(w);
      if (!words.empty()) _lines.push_back(words);
    }
  }
  bool AtEnd() const { return _next >= _lines.size(); }
  std::vector<std::string> const& Peek() const { return _lines[_next]; }
  std::vector<std::string> const& Take() { return _lines[_next++]; }

 private:
  std::vector<std::vector<std::string>> _lines;
  size_t _next = 0;
};

// The numbers of words[first..]; false when one is not a number or their
// count is not count (any count when count is -1).
bool Numbers(std::vector<std::string> const& words, size_t first, int count, std::vector<double>& out) {
  out.clear();
  for (size_t i = first; i < words.size(); ++i) {
    double v = 0;
    std::string const& w = words[i];
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
    out.push_back(v);
  }
  return count < 0 || out.size() == static_cast<size_t>(count);
}

// The "points" and "knots" lines after "bspline", in either order.
bool ReadLists(Input& in, int dim, std::vector<double>& points, std::vector<double>& knots) {
  bool gotPoints = false, gotKnots = false;
  while (!(gotPoints && gotKnots) && !in.AtEnd()) {
    auto const& words = in.Peek();
    if (words[0] == "points" && !gotPoints) {
      if (!Numbers(words, 1, -1, points) || points.size() % dim) return false;
      gotPoints = true;
    } else if (words[0] == "knots" && !gotKnots) {
      if (!Numbers(words, 1, -1, knots)) return false;
      gotKnots = true;
    } else {
      return false;
    }
    in.Take();
  }
  return gotPoints && gotKnots;
}

// Reads a 2D curve block into curve; false on a malformed block.
bool ReadCurve2D(Input& in, KXGeomBSpline2D& curve) {
  if (in.AtEnd()) return false;
  auto const words = in.Take();
  std::vector<double> n;
  std::string const& kind = words[0];
  if (kind == "circle" || kind == "circle-cw") {
    if (!Numbers(words, 1, 3, n)) return false;
    KXDVector2 const y = kind == "circle" ? KXDVector2(0, 1) : KXDVector2(0, -1);
    (void)curve.CreateFromCircle(KXDPoint2(n[0], n[1]), KXDVector2(1, 0), y, n[2], nullptr);
  } else if (kind == "ellipse") {
    if (!Numbers(words, 1, 4, n)) return false;
    (void)curve.CreateFromEllipse(KXDPoint2(n[0], n[1]), KXDVector2(1, 0), KXDVector2(0, 1), n[2], n[3], nullptr);
  } else if (kind == "segment") {
    if (!Numbers(words, 1, 4, n)) return false;
    (void)curve.CreateFromSegment(KXDPoint2(n[0], n[1]), KXDPoint2(n[2], n[3]), nullptr);
  } else if (kind == "bspline" && words.size() == 1) {
    std::vector<double> points, knots;
    if (!ReadLists(in, 2, points, knots)) return false;
    KXTList<KXDPoint2> p;
    KXTList<double> k;
    for (size_t i = 0; i < points.size(); i += 2) p.Add(KXDPoint2(points[i], points[i + 1]));
    for (double v : knots) k.Add(v);
    curve.SetInfo(p, k, nullptr);
  } else {
    return false;
  }
  return true;
}

bool ReadCurve3D(Input& in, KXGeomBSpline& curve) {
  if (in.AtEnd()) return false;
  auto const words = in.Take();
  std::vector<double> n;
  KXDVector3 const x(1, 0, 0), y(0, 1, 0);
  if (words[0] == "circle") {
    if (!Numbers(words, 1, 4, n)) return false;
    (void)curve.CreateFromCircle(KXDPoint3(n[0], n[1], n[2]), x, y, n[3]);
  } else if (words[0] == "ellipse") {
    if (!Numbers(words, 1, 5, n)) return false;
    (void)curve.CreateFromEllipse(KXDPoint3(n[0], n[1], n[2]), x, y, n[3], n[4]);
  } else if (words[0] == "bspline" && words.size() == 1) {
    std::vector<double> points, knots;
    if (!ReadLists(in, 3, points, knots)) return false;
    for (size_t i = 0; i < points.size(); i += 3)
      if (curve.AddControlPoint(KXDPoint3(points[i], points[i + 1], points[i + 2]), curve.controlPoints.count))
        return false;
    for (double v : knots)
      if (curve.AddKnot(v, curve.knots.count)) return false;
  } else {
    return false;
  }
  return true;
}

std::string Echo(KXTList<double> const& knots, std::string const& points) {
  std::string s = "knots";
  for (double k : knots) s += " " + Shortest(k);
  return s + "\npoints" + points + "\n";
}

std::string Echo(KXGeomBSpline2D const& c) {
  std::string points;
  for (KXDPoint2 const& p : c.controlPoints) points += " " + Shortest(p.x) + " " + Shortest(p.y);
  return Echo(c.knots, points);
}

std::string Echo(KXGeomBSpline const& c) {
  std::string points;
  for (KXDPoint3 const& p : c.controlPoints) points += " " + Shortest(p.x) + " " + Shortest(p.y) + " " + Shortest(p.z);
  return Echo(c.knots, points);
}

std::string Point(KXDPoint2 const& p) { return Shortest(p.x) + " " + Shortest(p.y); }
std::string Point(KXDPoint3 const& p) { return Shortest(p.x) + " " + Shortest(p.y) + " " + Shortest(p.z); }

// "invalid KEY" when the curve's lists make no curve, else empty.
template <class Curve>
std::string Invalid(Curve const& curve) {
  if (!curve.IsValid(0)) return "";
  return std::string("invalid ") + KXError::GetLastError().GetFirstKey() + "\n";
}

// The "at V" lines that follow a block.
template <class Each>
int EachAt(Input& in, char const* key, Each each) {
  std::string out;
  std::vector<double> n;
  while (!in.AtEnd()) {
    auto const& words = in.Take();
    if (words[0] != "at" || !Numbers(words, 1, 1, n)) return Fail(key, words[0]);
    out += each(n[0]) + "\n";
  }
  WriteStdout(out);
  return 0;
}

// DIM 2: the point and unit tangent at the knot value V. DIM 3: the point at
// the fraction V of the knot range, the tangent at the knot value there.
KXProbeVerb eval("bspline-eval", "2|3 < BLOCK, at V (lines)", 1, [](std::vector<std::string> const& a) {
  Input in;
  if (a[0] == "2") {
    KXGeomBSpline2D curve;
    if (!ReadCurve2D(in, curve)) return Fail("bspline-eval.BadCurve");
    WriteStdout(Echo(curve));
    if (std::string const invalid = Invalid(curve); !invalid.empty()) {
      WriteStdout(invalid);
      return 0;
    }
    return EachAt(in, "bspline-eval.BadLine", [&](double v) {
      KXDPoint2 p, q;
      KXDVector2 tangent;
      curve.FastGetPoint(v, p);
      curve.Get2DDerivative(v, q, tangent, nullptr);
      return Point(p) + " " + Shortest(tangent.x) + " " + Shortest(tangent.y);
    });
  }
  if (a[0] != "3") return Fail("bspline-eval.Usage", a[0]);
  KXGeomBSpline curve;
  if (!ReadCurve3D(in, curve)) return Fail("bspline-eval.BadCurve");
  WriteStdout(Echo(curve));
  if (std::string const invalid = Invalid(curve); !invalid.empty()) {
    WriteStdout(invalid);
    return 0;
  }
  return EachAt(in, "bspline-eval.BadLine", [&](double v) {
    KXDPoint3 p, q;
    KXDVector3 tangent;
    (void)curve.GetPoint(v, p);
    double const first = curve.knots[0], last = curve.knots[curve.knots.count - 1];
    curve.GetDerivative(first + v * (last - first), q, tangent, nullptr);
    return Point(p) + " " + Shortest(tangent.x) + " " + Shortest(tangent.y) + " " + Shortest(tangent.z);
  });
});

template <class P>
std::string Samples(KXTList<double> const& params, KXTList<P> const& points) {
  std::string out;
  for (KXInteger i = 0; i < points.count; ++i)
    out += (params.count == points.count ? Shortest(params[i]) : std::string("-")) + " " + Point(points[i]) + "\n";
  return out;
}

KXProbeVerb sample("bspline-sample", "2|3 TOL MODE T0 T1 < BLOCK", 5, [](std::vector<std::string> const& a) {
  std::vector<double> n;
  std::vector<std::string> const args(a.begin() + 1, a.end());
  if (!Numbers(args, 0, 4, n) || (a[0] != "2" && a[0] != "3")) return Fail("bspline-sample.Usage");
  int const mode = static_cast<int>(n[1]);
  Input in;
  KXTList<double> params;
  if (a[0] == "2") {
    KXGeomBSpline2D curve;
    if (!ReadCurve2D(in, curve)) return Fail("bspline-sample.BadCurve");
    KXTList<KXDPoint2> points;
    curve.GetPoints(n[0], mode, params, points, n[2], n[3]);
    WriteStdout(Echo(curve) + Samples(params, points));
    return 0;
  }
  KXGeomBSpline curve;
  if (!ReadCurve3D(in, curve)) return Fail("bspline-sample.BadCurve");
  KXTList<KXDPoint3> points;
  curve.GetPoints(n[0], mode, params, points, n[2], n[3]);
  WriteStdout(Echo(curve) + Samples(params, points));
  return 0;
});

// "pt X Y" lines → the result of ProjectOn and the parameter.
KXProbeVerb project("bspline2d-project", "< BLOCK, pt X Y (lines)", 0, [](std::vector<std::string> const&) {
  Input in;
  KXGeomBSpline2D curve;
  if (!ReadCurve2D(in, curve)) return Fail("bspline2d-project.BadCurve");
  std::string out = Echo(curve);
  std::vector<double> n;
  while (!in.AtEnd()) {
    auto const& words = in.Take();
    if (words[0] != "pt" || !Numbers(words, 1, 2, n)) return Fail("bspline2d-project.BadLine", words[0]);
    double t = 0;
    int const r = curve.ProjectOn(KXDPoint2(n[0], n[1]), t);
    out += std::to_string(r) + " " + Shortest(t) + "\n";
  }
  WriteStdout(out);
  return 0;
});

// The block, "with", and a second block or "line OX OY DX DY" → the count,
// then one line per entry: this curve's parameter, the other's, the code.
KXProbeVerb intersect("bspline2d-intersect", "T0 T1 < BLOCK, with, BLOCK | line OX OY DX DY", 2,
                      [](std::vector<std::string> const& a) {
                        std::vector<double> range, n;
                        if (!Numbers(a, 0, 2, range)) return Fail("bspline2d-intersect.Usage");
                        Input in;
                        KXGeomBSpline2D curve, other;
                        if (!ReadCurve2D(in, curve)) return Fail("bspline2d-intersect.BadCurve");
                        if (in.AtEnd() || in.Take() != std::vector<std::string>{"with"})
                          return Fail("bspline2d-intersect.NoWith");
                        std::string out = Echo(curve);
                        KXTList<double> onThis, onOther;
                        KXTList<short> codes;
                        int count = 0;
                        if (!in.AtEnd() && in.Peek()[0] == "line") {
                          if (!Numbers(in.Take(), 1, 4, n)) return Fail("bspline2d-intersect.BadLine");
                          KXGeomLine2D line(KXDPoint2(n[0], n[1]), KXDVector2(n[2], n[3]), nullptr);
                          count = curve.IntersectLine2D(range[0], range[1], R<KXGeomLine2D>(&line), onThis, onOther,
                                                        codes);
                        } else {
                          if (!ReadCurve2D(in, other)) return Fail("bspline2d-intersect.BadCurve");
                          out += Echo(other);
                          count = curve.IntersectBSpline2D(range[0], range[1], R<KXGeomBSpline2D>(&other), onThis,
                                                           onOther, codes);
                        }
                        out += std::to_string(count) + "\n";
                        for (KXInteger i = 0; i < onThis.count; ++i)
                          out += Shortest(onThis[i]) + " " + Shortest(onOther[i]) + " " +
                                 std::to_string(codes[i]) + "\n";
                        WriteStdout(out);
                        return 0;
                      });

// The element that the item streaming writes for the curve, inside <Probe>.
KXProbeVerb xml("bspline2d-xml", "< BLOCK", 0, [](std::vector<std::string> const&) {
  Input in;
  KXGeomBSpline2D curve;
  if (!ReadCurve2D(in, curve)) return Fail("bspline2d-xml.BadCurve");
  curve.SetGeomTag(1);
  KXXmlDom dom;
  dom.name = u"Probe";
  (void)curve.Stream(dom);
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, 1, 1)) return 1;
  WriteStdout(out);
  WriteStdout("\n");
  return 0;
});


// Reads a surface block and runs its creator: false on a malformed block;
// created receives the creator's result.
bool ReadSurface(Input& in, KXGeomBSplineSurf& surface, int& created) {
  if (in.AtEnd()) return false;
  auto const words = in.Take();
  std::vector<double> n;
  std::string const& kind = words[0];
  auto point = [&](size_t i) { return KXDPoint3(n[i], n[i + 1], n[i + 2]); };
  auto vector = [&](size_t i) { return KXDVector3(n[i], n[i + 1], n[i + 2]); };
  if (kind == "cylinder") {
    if (!Numbers(words, 1, 12, n)) return false;
    created = surface.CreateCylinder(point(0), vector(3), vector(6), n[9], n[10], n[11]);
  } else if (kind == "cone") {
    if (!Numbers(words, 1, 12, n)) return false;
    created = surface.CreateCone(point(0), vector(3), vector(6), n[9], n[10], n[11]);
  } else if (kind == "sphere") {
    if (!Numbers(words, 1, 4, n)) return false;
    created = surface.CreateSphere(point(0), n[3]);
  } else if (kind == "torus") {
    if (!Numbers(words, 1, 11, n)) return false;
    created = surface.CreateTorus(point(0), vector(3), vector(6), n[9], n[10]);
  } else if (kind == "elevation") {
    if (!Numbers(words, 1, 5, n)) return false;
    KXGeomBSpline2D profile;
    if (in.AtEnd() || in.Peek()[0] != "bspline" || !ReadCurve2D(in, profile)) return false;
    created = surface.CreateElevation(R<KXGeomBSpline2D>(&profile), vector(0), n[3], n[4]);
  } else {
    return false;
  }
  return true;
}

std::string Vector(KXDVector3 const& v) { return Shortest(v.x) + " " + Shortest(v.y) + " " + Shortest(v.z); }

// The creator's result, the type, the sizes, the knots and the net.
std::string Describe(KXGeomBSplineSurf const& s, int created) {
  int degU, degV, nU, nV, kU, kV;
  s.GetSizes(degU, degV, nU, nV, kU, kV);
  std::string out = "create " + std::to_string(created) + "\ntype " + std::to_string(s.GetSurfaceType()) +
                    "\nsizes " + std::to_string(degU) + " " + std::to_string(degV) + " " + std::to_string(nU) + " " +
                    std::to_string(nV) + " " + std::to_string(kU) + " " + std::to_string(kV) + "\nuknots";
  for (double k : s.uKnots) out += " " + Shortest(k);
  out += "\nvknots";
  for (double k : s.vKnots) out += " " + Shortest(k);
  out += "\nnet";
  for (KXTList<KXDPoint3> const& row : s.controlNet)
    for (KXDPoint3 const& p : row) out += " " + Point(p);
  return out + "\n";
}

// The block, then "at U V" lines: the point and normal of GetDerivative.
KXProbeVerb surfEval("bsurf-eval", "< SURFACE, at U V (lines)", 0, [](std::vector<std::string> const&) {
  Input in;
  KXGeomBSplineSurf s;
  int created = 1;
  if (!ReadSurface(in, s, created)) return Fail("bsurf-eval.BadSurface");
  std::string out = Describe(s, created);
  std::vector<double> n;
  while (!in.AtEnd()) {
    auto const& words = in.Take();
    if (words[0] != "at" || !Numbers(words, 1, 2, n)) return Fail("bsurf-eval.BadLine", words[0]);
    KXDPoint3 p;
    KXDVector3 normal;
    s.GetDerivative(n[0], n[1], p, normal, nullptr);
    out += Point(p) + " " + Vector(normal) + "\n";
  }
  WriteStdout(out);
  return 0;
});

// The model's vertices with their normals.
std::string Vertices(KX3DGeometryModel const& m) {
  std::string out = "vertices " + std::to_string(m.vertices.count) + "\n";
  for (KX3DGeometryModel::Vertex const& v : m.vertices) out += Point(v.position) + " " + Vector(v.normal) + "\n";
  return out;
}

// The grid counts, then the model of GetTesselation of the kind.
KXProbeVerb surfTessellate("bsurf-tessellate", "SAG KIND < SURFACE", 2, [](std::vector<std::string> const& a) {
  std::vector<double> n;
  if (!Numbers(a, 0, 2, n)) return Fail("bsurf-tessellate.Usage");
  Input in;
  KXGeomBSplineSurf s;
  int created = 1;
  if (!ReadSurface(in, s, created)) return Fail("bsurf-tessellate.BadSurface");
  s.SetSag(n[0]);
  double du, dv;
  int nu, nv;
  s.ComputeDuDv(s.sag, du, dv, nu, nv);
  std::string out = "grid " + std::to_string(nu) + " " + std::to_string(nv) + "\n";
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXTList<int> triangles;
  KXTList<KXTList<int>> rings;
  KX3DGeometryModel model;
  (void)s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), static_cast<int>(n[1]));
  out += Vertices(model) + "fans " + std::to_string(model.fanLengths.count) + "\n";
  KXInteger at = 3 * model.triangleCount;
  for (KXInteger length : model.fanLengths) {
    for (KXInteger k = 0; k < length; ++k) out += (k ? " " : "") + std::to_string(model.indices[at + k]);
    out += "\n";
    at += length;
  }
  WriteStdout(out);
  return 0;
});

// The block, then "uv U V" and "tri I J K" lines: the face's tessellation.
KXProbeVerb surfFace("bsurf-face-tessellate", "SAG < SURFACE, uv U V, tri I J K (lines)", 1,
                     [](std::vector<std::string> const& a) {
                       std::vector<double> n;
                       if (!Numbers(a, 0, 1, n)) return Fail("bsurf-face-tessellate.Usage");
                       double const sag = n[0];
                       Input in;
                       KXGeomBSplineSurf s;
                       int created = 1;
                       if (!ReadSurface(in, s, created)) return Fail("bsurf-face-tessellate.BadSurface");
                       KX3DGeometryModel model;
                       while (!in.AtEnd()) {
                         auto const& words = in.Take();
                         if (words[0] == "uv" && Numbers(words, 1, 2, n)) {
                           model.AddVertex(n[0], n[1], 0);
                         } else if (words[0] == "tri" && Numbers(words, 1, 3, n)) {
                           for (double k : n) {
                             if (k < 0 || k >= static_cast<double>(model.vertices.count) || k != std::floor(k))
                               return Fail("bsurf-face-tessellate.BadIndex", words[0]);
                             model.indices.Add(static_cast<KXInteger>(k));
                           }
                           ++model.triangleCount;
                         } else {
                           return Fail("bsurf-face-tessellate.BadLine", words[0]);
                         }
                       }
                       s.SetSag(sag);
                       (void)s.GetTesselation3DFrom2DTesselation(R<KX3DGeometryModel>(&model), 0);
                       std::string out = Vertices(model) + "triangles " + std::to_string(model.triangleCount) + "\n";
                       for (KXInteger t = 0; t < model.triangleCount; ++t)
                         out += std::to_string(model.indices[3 * t]) + " " + std::to_string(model.indices[3 * t + 1]) +
                                " " + std::to_string(model.indices[3 * t + 2]) + "\n";
                       WriteStdout(out);
                       return 0;
                     });

// The element that the item streaming writes for the surface, inside <Probe>.
KXProbeVerb surfXml("bsurf-xml", "< SURFACE", 0, [](std::vector<std::string> const&) {
  Input in;
  KXGeomBSplineSurf s;
  int created = 1;
  if (!ReadSurface(in, s, created)) return Fail("bsurf-xml.BadSurface");
  s.SetGeomTag(1);
  KXXmlDom dom;
  dom.name = u"Probe";
  (void)s.Stream(dom);
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, 1, 1)) return 1;
  WriteStdout(out);
  WriteStdout("\n");
  return 0;
});

}  // namespace
