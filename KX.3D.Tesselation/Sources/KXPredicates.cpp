// Shewchuk's adaptive-precision 2D orientation test (public domain), ported
// routine by routine. The macros of the published source are inline
// functions here; their arithmetic is the same, operation for operation.

#include "KXPredicates.h"

#include <cfloat>
#include <mutex>

// The error bounds hold only when every double operation rounds once to
// double: no extended-precision intermediates.
static_assert(FLT_EVAL_METHOD == 0, "orient2d needs double arithmetic without extended precision");

namespace {

// Set once by exactinit. The bounds of the 3D orientation, in-circle and
// in-sphere tests are computed as published and never read.
double splitter;
double epsilon;
double resulterrbound;
double ccwerrboundA, ccwerrboundB, ccwerrboundC;
double o3derrboundA, o3derrboundB, o3derrboundC;
double iccerrboundA, iccerrboundB, iccerrboundC;
double isperrboundA, isperrboundB, isperrboundC;

std::once_flag exactinitOnce;

inline double Absolute(double a) { return a >= 0.0 ? a : -a; }

// x + y = a + b exactly, given |a| >= |b|.
inline void Fast_Two_Sum(double a, double b, double& x, double& y) {
  x = a + b;
  double const bvirt = x - a;
  y = b - bvirt;
}

// x + y = a + b exactly.
inline void Two_Sum(double a, double b, double& x, double& y) {
  x = a + b;
  double const bvirt = x - a;
  double const avirt = x - bvirt;
  double const bround = b - bvirt;
  double const around = a - avirt;
  y = around + bround;
}

// The rounding error y of x = a - b.
inline void Two_Diff_Tail(double a, double b, double x, double& y) {
  double const bvirt = a - x;
  double const avirt = x + bvirt;
  double const bround = bvirt - b;
  double const around = a - avirt;
  y = around + bround;
}

// x + y = a - b exactly.
inline void Two_Diff(double a, double b, double& x, double& y) {
  x = a - b;
  Two_Diff_Tail(a, b, x, y);
}

// a = ahi + alo, each half holding at most 26 significant bits.
inline void Split(double a, double& ahi, double& alo) {
  double const c = splitter * a;
  double const abig = c - a;
  ahi = c - abig;
  alo = a - ahi;
}

// x + y = a * b exactly.
inline void Two_Product(double a, double b, double& x, double& y) {
  x = a * b;
  double ahi, alo, bhi, blo;
  Split(a, ahi, alo);
  Split(b, bhi, blo);
  double const err1 = x - (ahi * bhi);
  double const err2 = err1 - (alo * bhi);
  double const err3 = err2 - (ahi * blo);
  y = (alo * blo) - err3;
}

// x2 + x1 + x0 = (a1 + a0) - b.
inline void Two_One_Diff(double a1, double a0, double b, double& x2, double& x1, double& x0) {
  double i;
  Two_Diff(a0, b, i, x0);
  Two_Sum(a1, i, x2, x1);
}

// x3 + x2 + x1 + x0 = (a1 + a0) - (b1 + b0).
inline void Two_Two_Diff(double a1, double a0, double b1, double b0, double& x3, double& x2, double& x1,
                         double& x0) {
  double j, zero;
  Two_One_Diff(a1, a0, b0, j, zero, x0);
  Two_One_Diff(j, zero, b1, x3, x2, x1);
}

// The sum of an expansion's components: its approximate value.
double estimate(int elen, double const* e) {
  double Q = e[0];
  for (int eindex = 1; eindex < elen; eindex++) Q += e[eindex];
  return Q;
}

void ComputeBounds() {
  double const half = 0.5;
  double check = 1.0, lastcheck;
  int every_other = 1;
  epsilon = 1.0;
  splitter = 1.0;
  // Halves epsilon until 1 + epsilon rounds to 1 (or stops changing), and
  // doubles the splitter every other step.
  do {
    lastcheck = check;
    epsilon *= half;
    if (every_other) splitter *= 2.0;
    every_other = !every_other;
    check = 1.0 + epsilon;
  } while ((check != 1.0) && (check != lastcheck));
  splitter += 1.0;

  resulterrbound = (3.0 + 8.0 * epsilon) * epsilon;
  ccwerrboundA = (3.0 + 16.0 * epsilon) * epsilon;
  ccwerrboundB = (2.0 + 12.0 * epsilon) * epsilon;
  ccwerrboundC = (9.0 + 64.0 * epsilon) * epsilon * epsilon;
  o3derrboundA = (7.0 + 56.0 * epsilon) * epsilon;
  o3derrboundB = (3.0 + 28.0 * epsilon) * epsilon;
  o3derrboundC = (26.0 + 288.0 * epsilon) * epsilon * epsilon;
  iccerrboundA = (10.0 + 96.0 * epsilon) * epsilon;
  iccerrboundB = (4.0 + 48.0 * epsilon) * epsilon;
  iccerrboundC = (44.0 + 576.0 * epsilon) * epsilon * epsilon;
  isperrboundA = (16.0 + 224.0 * epsilon) * epsilon;
  isperrboundB = (5.0 + 72.0 * epsilon) * epsilon;
  isperrboundC = (71.0 + 1408.0 * epsilon) * epsilon * epsilon;
}

}  // namespace

void exactinit() { std::call_once(exactinitOnce, ComputeBounds); }

// The published routine reads the component after the last one of e or f
// before it tests the index (a read past the arrays whose value is never
// used); here a component is read only while its index is in range.
int fast_expansion_sum_zeroelim(int elen, double const* e, int flen, double const* f, double* h) {
  double Q, Qnew, hh;
  int eindex = 0, findex = 0, hindex = 0;
  double enow = e[0];
  double fnow = f[0];
  auto nextE = [&] { enow = ++eindex < elen ? e[eindex] : 0.0; };
  auto nextF = [&] { fnow = ++findex < flen ? f[findex] : 0.0; };
  if ((fnow > enow) == (fnow > -enow)) {
    Q = enow;
    nextE();
  } else {
    Q = fnow;
    nextF();
  }
  if ((eindex < elen) && (findex < flen)) {
    if ((fnow > enow) == (fnow > -enow)) {
      Fast_Two_Sum(enow, Q, Qnew, hh);
      nextE();
    } else {
      Fast_Two_Sum(fnow, Q, Qnew, hh);
      nextF();
    }
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
    while ((eindex < elen) && (findex < flen)) {
      if ((fnow > enow) == (fnow > -enow)) {
        Two_Sum(Q, enow, Qnew, hh);
        nextE();
      } else {
        Two_Sum(Q, fnow, Qnew, hh);
        nextF();
      }
      Q = Qnew;
      if (hh != 0.0) h[hindex++] = hh;
    }
  }
  while (eindex < elen) {
    Two_Sum(Q, enow, Qnew, hh);
    nextE();
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  while (findex < flen) {
    Two_Sum(Q, fnow, Qnew, hh);
    nextF();
    Q = Qnew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  if ((Q != 0.0) || (hindex == 0)) h[hindex++] = Q;
  return hindex;
}

double orient2dadapt(double const* pa, double const* pb, double const* pc, double detsum) {
  double B[4], C1[8], C2[12], D[16], u[4];
  double B3, u3, s1, s0, t1, t0;
  double detleft, detlefttail, detright, detrighttail;
  double acxtail, acytail, bcxtail, bcytail;

  double const acx = pa[0] - pc[0];
  double const bcx = pb[0] - pc[0];
  double const acy = pa[1] - pc[1];
  double const bcy = pb[1] - pc[1];

  Two_Product(acx, bcy, detleft, detlefttail);
  Two_Product(acy, bcx, detright, detrighttail);

  Two_Two_Diff(detleft, detlefttail, detright, detrighttail, B3, B[2], B[1], B[0]);
  B[3] = B3;

  double det = estimate(4, B);
  double errbound = ccwerrboundB * detsum;
  if ((det >= errbound) || (-det >= errbound)) return det;

  Two_Diff_Tail(pa[0], pc[0], acx, acxtail);
  Two_Diff_Tail(pb[0], pc[0], bcx, bcxtail);
  Two_Diff_Tail(pa[1], pc[1], acy, acytail);
  Two_Diff_Tail(pb[1], pc[1], bcy, bcytail);

  if ((acxtail == 0.0) && (acytail == 0.0) && (bcxtail == 0.0) && (bcytail == 0.0)) return det;

  errbound = ccwerrboundC * detsum + resulterrbound * Absolute(det);
  det += (acx * bcytail + bcy * acxtail) - (acy * bcxtail + bcx * acytail);
  if ((det >= errbound) || (-det >= errbound)) return det;

  Two_Product(acxtail, bcy, s1, s0);
  Two_Product(acytail, bcx, t1, t0);
  Two_Two_Diff(s1, s0, t1, t0, u3, u[2], u[1], u[0]);
  u[3] = u3;
  int const C1length = fast_expansion_sum_zeroelim(4, B, 4, u, C1);

  Two_Product(acx, bcytail, s1, s0);
  Two_Product(acy, bcxtail, t1, t0);
  Two_Two_Diff(s1, s0, t1, t0, u3, u[2], u[1], u[0]);
  u[3] = u3;
  int const C2length = fast_expansion_sum_zeroelim(C1length, C1, 4, u, C2);

  Two_Product(acxtail, bcytail, s1, s0);
  Two_Product(acytail, bcxtail, t1, t0);
  Two_Two_Diff(s1, s0, t1, t0, u3, u[2], u[1], u[0]);
  u[3] = u3;
  int const Dlength = fast_expansion_sum_zeroelim(C2length, C2, 4, u, D);

  return D[Dlength - 1];
}

double orient2d(double const* pa, double const* pb, double const* pc, int flatten) {
  exactinit();
  double const detleft = (pa[0] - pc[0]) * (pb[1] - pc[1]);
  double const detright = (pa[1] - pc[1]) * (pb[0] - pc[0]);
  double const det = detleft - detright;
  double detsum;

  // Nearly collinear triples count as collinear for the callers that ask.
  if (flatten && det > -0.5 && det < 0.5) return 0.0;

  if (detleft > 0.0) {
    if (detright <= 0.0) return det;
    detsum = detleft + detright;
  } else if (detleft < 0.0) {
    if (detright >= 0.0) return det;
    detsum = -detleft - detright;
  } else {
    return det;
  }

  double const errbound = ccwerrboundA * detsum;
  if ((det >= errbound) || (-det >= errbound)) return det;

  return orient2dadapt(pa, pb, pc, detsum);
}
