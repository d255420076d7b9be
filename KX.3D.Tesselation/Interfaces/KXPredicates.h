#pragma once
// The exact-sign 2D orientation test: Shewchuk's adaptive-precision orient2d
// (public domain), with its initialisation exactinit and the two routines of
// his set that it calls. A fast floating-point filter decides most triples;
// only when it cannot, exact sums of floating-point expansions give the sign.
//
// It relies on IEEE double arithmetic without extended precision and without
// fused multiply-add contraction (the build sets -ffp-contract=off
// -fno-fast-math for every target; the source checks FLT_EVAL_METHOD).

/// Computes the machine epsilon, the splitter and the error bounds. Runs once
/// per process (later calls return at once); orient2d calls it itself.
void exactinit();

/// The orientation of the triple (pa, pb, pc), each a pointer to x and y:
/// positive when they turn counter-clockwise, negative when clockwise, zero
/// when collinear, with an exact sign. With flatten non-zero, a triple whose
/// plain determinant (pa.x − pc.x)(pb.y − pc.y) − (pa.y − pc.y)(pb.x − pc.x)
/// lies strictly between −0.5 and 0.5 (absolute, in the caller's units) gives
/// exactly 0.
double orient2d(double const* pa, double const* pb, double const* pc, int flatten);

/// The adaptive stages of orient2d, for a determinant the filter left open;
/// detsum is the sum of the magnitudes of the two products.
double orient2dadapt(double const* pa, double const* pb, double const* pc, double detsum);

/// Sums the expansions e (elen components) and f (flen components) into h,
/// dropping zero components: the number of components of h (at least 1).
/// h must hold elen + flen components.
int fast_expansion_sum_zeroelim(int elen, double const* e, int flen, double const* f, double* h);
