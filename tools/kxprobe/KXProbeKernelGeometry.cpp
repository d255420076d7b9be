// Verbs on the kernel's geometry classes, for checks against numpy: one case
// per line of standard input, one line of answers per case, numbers with 17
// significant digits (locale-independent).

#include <charconv>
#include <cmath>
#include <limits>

#include "KXGeomLine.h"
#include "KXGeomPlane.h"
#include "KXProbe.h"

using namespace KXProbe;

namespace {

// The numbers of a line; false when it holds anything else.
bool ParseNumbers(std::string const& line, std::vector<double>& out) {
  out.clear();
  char const* p = line.data();
  char const* end = p + line.size();
  while (p < end) {
    if (*p == ' ' || *p == '\t' || *p == '\r') {
      ++p;
      continue;
    }
    double v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) return false;
    out.push_back(v);
    p = r.ptr;
  }
  return true;
}

// Runs answer on every non-empty line of standard input that holds count
// numbers, and prints the answers line by line.
int EachCase(char const* key, size_t count, std::string (*answer)(std::vector<double> const&)) {
  std::string const in = ReadStdin();
  std::string out;
  std::vector<double> n;
  size_t start = 0;
  while (start < in.size()) {
    size_t stop = in.find('\n', start);
    if (stop == std::string::npos) stop = in.size();
    std::string const line = in.substr(start, stop - start);
    start = stop + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!ParseNumbers(line, n) || n.size() != count) return Fail(key, line);
    out += answer(n) + "\n";
  }
  WriteStdout(out);
  return 0;
}

std::string Number(double v) {
  char text[40];
  auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

std::string Numbers(std::initializer_list<double> values) {
  std::string s;
  for (double v : values) s += (s.empty() ? "" : " ") + Number(v);
  return s;
}

// P1 P2 P3 Q W → R N X CODE U V T DIST for the plane through three points and
// the line Q + t·W.
KXProbeVerb plane3p("gm-plane3p", "< P1X P1Y P1Z P2X P2Y P2Z P3X P3Y P3Z QX QY QZ WX WY WZ (lines)", 0,
                    [](std::vector<std::string> const&) {
                      return EachCase("gm-plane3p.BadLine", 15, [](std::vector<double> const& n) {
                        KXGeomPlane plane;
                        int const r = plane.CreateForm3Points(KXDPoint3(n[0], n[1], n[2]), KXDPoint3(n[3], n[4], n[5]),
                                                              KXDPoint3(n[6], n[7], n[8]));
                        KXDPoint3 origin;
                        KXDVector3 normal, x, y;
                        plane.GetInfo(origin, normal, x, y);
                        KXDPoint3 const q(n[9], n[10], n[11]);
                        KXDPoint2 uv;
                        double t = 0;
                        int const code = plane.IntersectLine(q, KXDVector3(n[12], n[13], n[14]), uv, t);
                        std::string s = std::to_string(r) + " " +
                                        Numbers({normal.x, normal.y, normal.z, x.x, x.y, x.z}) + " " +
                                        std::to_string(code) + " ";
                        s += code ? Numbers({uv.x, uv.y, t}) : "- - -";
                        return s + " " + Number(plane.Distance(q));
                      });
                    });

// O1 D1 O2 D2 → K DIST2 T1 T2 for two 3D lines ("-" for a parameter that
// Distance2 leaves unwritten).
KXProbeVerb lines3d("gm-lines3d", "< OX OY OZ DX DY DZ OX OY OZ DX DY DZ (lines)", 0,
                    [](std::vector<std::string> const&) {
                      return EachCase("gm-lines3d.BadLine", 12, [](std::vector<double> const& n) {
                        KXGeomLine const a(KXDPoint3(n[0], n[1], n[2]), KXDVector3(n[3], n[4], n[5]));
                        KXGeomLine const b(KXDPoint3(n[6], n[7], n[8]), KXDVector3(n[9], n[10], n[11]));
                        R<KXGeomLine> const other(&b);
                        double t1 = std::numeric_limits<double>::quiet_NaN(), t2 = t1;
                        int const k = a.IsParallel(other);
                        double const d2 = a.Distance2(other, t1, t2);
                        return std::to_string(k) + " " + Number(d2) + " " + (std::isnan(t1) ? "-" : Number(t1)) + " " +
                               (std::isnan(t2) ? "-" : Number(t2));
                      });
                    });

}  // namespace
