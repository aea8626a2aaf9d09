// The lane layer of the passes, in its width-1 form.
//
// A lane form is a struct of static functions over a vector of kWidth
// doubles, V, and a mask of as many lanes, Mask. Every lane does exactly the
// operation the scalar code does on one double, so a formula written once
// over a lane form gives the same bits in every form. Each form provides:
//
//   kWidth                      doubles a vector holds
//   kPackedScan                 whether it packs the scan's extrema (packMarked)
//   set1(v)                     v in every lane
//   counting(t)                 t, t + 1, ..., t + kWidth - 1
//   load(p), store(p, v)        kWidth doubles from p on, unaligned
//   add, sub, mul, div          lane by lane, one rounding each
//   greater(a, b), less(a, b)   a > b, a < b, ordered (false where either is NaN)
//   both(m, n)                  m and n
//   bits(m)                     lane k's mask as bit k of an int
//   below(count)                lanes 0 .. count-1 set (none for count <= 0)
//   select(keep, a, b)          a where keep is set, b elsewhere
//   withFirst(a, y)             lane 0 of y, the others of a
//   spacings(x)                 (double)(x[k + 1] - x[k]) for k < kWidth
//   Positions, positionsFrom(i), nextPositions(pos), packMarked(...)
//                               the packed scan's sample positions and its
//                               append of the marked lanes (see lanes_avx2.h)
//
// The loops of the passes go over whole vectors of their unit's form and do
// what is left one lane at a time with this form: one tail convention.
#ifndef VELSIFT_LANES_SCALAR_H
#define VELSIFT_LANES_SCALAR_H

#include <stddef.h>

#include "core/platform/portability.h"

namespace velsift {
namespace {

struct ScalarLanes {
    typedef double V;
    typedef bool Mask;
    static const int kWidth = 1;
    static const bool kPackedScan = false;

    static V set1(double v) { return v; }
    static V counting(double t) { return t; }
    static V load(const double *p) { return *p; }
    static void store(double *p, V v) { *p = v; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    static Mask greater(V a, V b) { return a > b; }
    static Mask less(V a, V b) { return a < b; }
    static Mask both(Mask a, Mask b) { return a & b; }
    static int bits(Mask m) { return m ? 1 : 0; }
    static Mask below(int count) { return count > 0; }
    static V select(Mask keep, V a, V b) { return keep ? a : b; }
    static V withFirst(V, V y) { return y; }
    static V spacings(const AliasInt *x) { return (double)(x[1] - x[0]); }

    typedef int Positions;
    static Positions positionsFrom(int i) { return i; }
    static Positions nextPositions(Positions pos) { return pos + 1; }
    // Writes the slot whatever the mask; returns whether it was taken.
    static int packMarked(int mask, Positions pos, V x, AliasInt *px, double *py, ptrdiff_t at)
    {
        px[at] = pos;
        py[at] = x;
        return mask;
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_LANES_SCALAR_H
