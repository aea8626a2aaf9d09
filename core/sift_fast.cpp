// The sifting passes, arranged for speed without changing a single bit.
//
// Every value is computed with exactly the operations, in exactly the order,
// of the plain steps (findExtrema, the spline systems of spline/, evalSpline,
// the mean update). What changes is when and where:
//
// - A pass runs over blocks of kBlock samples: both envelopes of the block,
//   the mean update of the block, and then either the extrema scan of the
//   block for the next pass or, in the last pass of a mode, the residue update
//   and the copy of the next signal, while the block is still in L1.
// - The scan compares 64 samples at a time into bit masks and then stores
//   only the extrema the masks mark, so noise costs one mispredicted branch
//   per 64 samples rather than one per extremum.
// - The knots the scan finds must not overwrite the knots the pass is still
//   drawing, so the knots alternate between two homes inside the workspace:
//   the two ExtremaSets, and the spline scratch (`super` holds the positions
//   of both envelopes as ints, `rhs` and `sub` the values).
// - The spline systems are built and eliminated in one sweep, both envelopes
//   in the same loop so that the division of one chain overlaps the other.
//   The eliminated super-diagonal is kept in the array of second derivatives
//   and overwritten by the back substitution; the eliminated right-hand side
//   goes to a scratch array that the next scan overwrites anyway.
// - The segment polynomials take 1.0 / h from a table for short segments; the
//   table holds the same correctly rounded quotients the division gives.
#include "sift_fast.h"

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VELSIFT_HAVE_SSE2 1
#else
#define VELSIFT_HAVE_SSE2 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VELSIFT_NOINLINE __attribute__((noinline))
#else
#define VELSIFT_NOINLINE
#endif

#include "core_internal.h"
#include "spline_math.h"
#include "velsift_spline.h"

namespace {

#if defined(__GNUC__) || defined(__clang__)
// Positions stored in a double array of the workspace: an int type that may
// alias it, so the optimiser never reorders the two views.
typedef int AliasInt __attribute__((may_alias));
#else
typedef int AliasInt;
#endif

// Samples per block: two envelope blocks and the work block stay in L1.
const int kBlock = 512;

// 1.0 / h for the short segments. Evaluated by the compiler, whose constant
// division is correctly rounded, the same as the division at run time.
const int kReciprocals = 256;
struct ReciprocalTable {
    double v[kReciprocals];
    constexpr ReciprocalTable() : v()
    {
        for (int h = 1; h < kReciprocals; ++h) {
            v[h] = 1.0 / (double)h;
        }
    }
};
constexpr ReciprocalTable kReciprocal{};

inline double reciprocalOf(long long h, double hk)
{
    return (h < kReciprocals) ? kReciprocal.v[h] : 1.0 / hk;
}

// ---------------------------------------------------------------- knot sets

struct KnotHome {
    AliasInt *maxX;
    double *maxY;
    AliasInt *minX;
    double *minY;
};

inline int lowestBit(uint64_t bits)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(bits);
#else
    int k = 0;
    while ((bits & 1u) == 0) {
        bits >>= 1;
        ++k;
    }
    return k;
#endif
}

// Marks, in bit k, whether sample from + k is a strict maximum (max) and a
// strict minimum (min), for k < count <= 64. Ordered comparisons: NaN and
// plateaus never mark anything.
inline void markExtrema(const double *w, int from, int count, uint64_t &max, uint64_t &min)
{
    uint64_t mx = 0;
    uint64_t mn = 0;
    int k = 0;
#if VELSIFT_HAVE_SSE2
    for (; k + 2 <= count; k += 2) {
        const double *p = w + from + k;
        const __m128d left = _mm_loadu_pd(p - 1);
        const __m128d x = _mm_loadu_pd(p);
        const __m128d right = _mm_loadu_pd(p + 1);
        const int gt = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x, left), _mm_cmpgt_pd(x, right)));
        const int lt = _mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(x, left), _mm_cmplt_pd(x, right)));
        mx |= (uint64_t)gt << k;
        mn |= (uint64_t)lt << k;
    }
#endif
    for (; k < count; ++k) {
        const double left = w[from + k - 1];
        const double x = w[from + k];
        const double right = w[from + k + 1];
        mx |= (uint64_t)((x > left) & (x > right)) << k;
        mn |= (uint64_t)((x < left) & (x < right)) << k;
    }
    max = mx;
    min = mn;
}

// Interior extrema of w over i in [from, to), appended at slots a and b of
// the arrays (already offset past any reserved slot 0). The comparisons run
// 64 samples at a time into bit masks; only the samples found are stored.
VELSIFT_NOINLINE void scanRange(const double *w, int from, int to, AliasInt *maxX, double *maxY,
                                AliasInt *minX, double *minY, int &aRef, int &bRef)
{
    int a = aRef;
    int b = bRef;
    for (int i = from; i < to; i += 64) {
        const int count = (to - i < 64) ? to - i : 64;
        uint64_t mx;
        uint64_t mn;
        markExtrema(w, i, count, mx, mn);
        while (mx != 0) {
            const int k = i + lowestBit(mx);
            maxX[a] = k;
            maxY[a] = w[k];
            ++a;
            mx &= mx - 1;
        }
        while (mn != 0) {
            const int k = i + lowestBit(mn);
            minX[b] = k;
            minY[b] = w[k];
            ++b;
            mn &= mn - 1;
        }
    }
    aRef = a;
    bRef = b;
}

// Block-wise scan of one signal into one home, fed block after block once the
// block's samples are final. The sample after a block is needed to judge the
// block's last sample, so each block scans up to its second-to-last sample.
struct Scanner {
    const double *w;
    int n;
    int next;  // first sample not yet judged
    AliasInt *maxX;
    double *maxY;
    AliasInt *minX;
    double *minY;
    int a;
    int b;

    void begin(const double *signal, int length, const KnotHome &home, int firstSlot)
    {
        w = signal;
        n = length;
        next = 1;
        maxX = home.maxX + firstSlot;
        maxY = home.maxY + firstSlot;
        minX = home.minX + firstSlot;
        minY = home.minY + firstSlot;
        a = 0;
        b = 0;
    }

    // Samples 0 .. end-1 are final.
    void advance(int end)
    {
        int to = (end < n) ? end - 1 : n - 1;
        if (to > next) {
            scanRange(w, next, to, maxX, maxY, minX, minY, a, b);
            next = to;
        }
    }
};

// The end knots and the counts, as findExtrema finishes its scan.
void finishScan(int toModifyBC, int n, const double *work, const Scanner &s, const KnotHome &home,
                int capacity, int *maxCount, int *minCount)
{
    if (toModifyBC == 0) {
        *maxCount = s.a;
        *minCount = s.b;
        return;
    }
    ExtremaSet maxima = {capacity, (int *)home.maxX, home.maxY};
    ExtremaSet minima = {capacity, (int *)home.minX, home.minY};
    placeLeftEndKnots(toModifyBC, n, work, &maxima, &minima);
    placeEndKnots(toModifyBC, n, work, s.a, s.b, maxCount, minCount, &maxima, &minima);
}

// ---------------------------------------------------------------- systems

// Natural spline: the interior rows 1 .. n-2, built and eliminated together.
// m[i] holds the eliminated super-diagonal until the back substitution.
struct NaturalChain {
    const AliasInt *x;
    const double *y;
    double *m;
    double *t;
    int n;
    int hPrev;
    double sPrev;
    double sp;
    double rp;

    void start()
    {
        hPrev = x[1] - x[0];
        sPrev = (y[1] - y[0]) / (double)hPrev;
        int h = x[2] - x[1];
        double s = (y[2] - y[1]) / (double)h;
        double d = twiceSpacingSum(hPrev, h);
        sp = (double)h / d;
        rp = ((s - sPrev) * 6.0) / d;
        m[1] = sp;
        t[1] = rp;
        hPrev = h;
        sPrev = s;
    }

    void row(int i)
    {
        int h = x[i + 1] - x[i];
        double s = (y[i + 1] - y[i]) / (double)h;
        double sub = (double)hPrev;
        double r = 1.0 / (twiceSpacingSum(hPrev, h) - sub * sp);
        sp = (double)h * r;
        rp = ((s - sPrev) * 6.0 - sub * rp) * r;
        m[i] = sp;
        t[i] = rp;
        hPrev = h;
        sPrev = s;
    }

    int firstRow() const { return 2; }
    int lastRow() const { return n - 2; }

    void finish()
    {
        m[n - 2] = t[n - 2];
        for (int i = n - 3; i >= 1; --i) {
            m[i] = t[i] - m[i] * m[i + 1];
        }
        m[n - 1] = 0.0;
        m[0] = 0.0;
    }
};

// Clamped spline with zero end slopes: all n rows.
struct ClampedChain {
    const AliasInt *x;
    const double *y;
    double *m;
    double *t;
    int n;
    int hPrev;
    double sPrev;
    double sp;
    double rp;

    void start()
    {
        const double startSlope = 0.0;
        int h0 = x[1] - x[0];
        double s0 = (y[1] - y[0]) / (double)h0;
        double d0 = (double)(2 * (long long)h0);
        sp = (double)h0 / d0;
        rp = ((s0 - startSlope) * 6.0) / d0;
        m[0] = sp;
        t[0] = rp;
        hPrev = h0;
        sPrev = s0;
    }

    void row(int i)
    {
        int h = x[i + 1] - x[i];
        double s = (y[i + 1] - y[i]) / (double)h;
        double sub = (double)hPrev;
        double r = 1.0 / (twiceSpacingSum(hPrev, h) - sub * sp);
        sp = (double)h * r;
        rp = ((s - sPrev) * 6.0 - sub * rp) * r;
        m[i] = sp;
        t[i] = rp;
        hPrev = h;
        sPrev = s;
    }

    int firstRow() const { return 1; }
    int lastRow() const { return n - 2; }

    void finish()
    {
        const double endSlope = 0.0;
        int hLast = x[n - 1] - x[n - 2];
        double sLast = (y[n - 1] - y[n - 2]) / (double)hLast;
        double sub = (double)hLast;
        double r = 1.0 / ((double)(2 * (long long)hLast) - sub * sp);
        t[n - 1] = ((endSlope - sLast) * 6.0 - sub * rp) * r;
        m[n - 1] = t[n - 1];
        for (int i = n - 2; i >= 0; --i) {
            m[i] = t[i] - m[i] * m[i + 1];
        }
    }
};

// Not-a-knot spline: the reduced system of rows 1 .. n-2 (knot index), with
// the end conditions folded into its first and last rows.
struct NotAKnotChain {
    const AliasInt *x;
    const double *y;
    double *m;
    double *t;
    int n;
    double H0;
    double H1;
    double sFirst;
    int hR;
    double LR;
    double sp;
    double rp;

    void start()
    {
        int h0 = x[1] - x[0];
        int h1 = x[2] - x[1];
        H0 = (double)h0;
        H1 = (double)h1;
        sFirst = spacingSum(h1, h0);
        double g = (H0 / H1) * sFirst + sFirst * 2.0;
        double super0 = H1 - (H0 * H0) / H1;
        double L0 = ((y[1] - y[0]) * 6.0) / H0;
        double L1 = ((y[2] - y[1]) * 6.0) / H1;
        double rhs0 = L1 - L0;
        sp = super0 / g;
        rp = rhs0 / g;
        m[1] = sp;
        t[1] = rp;
        hR = h1;
        LR = L1;
    }

    // Row of knot i, 2 <= i <= n-3.
    void row(int i)
    {
        int hNext = x[i + 1] - x[i];
        double HNext = (double)hNext;
        double LNext = ((y[i + 1] - y[i]) * 6.0) / HNext;
        double HR = (double)hR;
        double q = 1.0 / (spacingSum(hR, hNext) * 2.0 - HR * sp);
        sp = HNext * q;
        rp = ((LNext - LR) - HR * rp) * q;
        m[i] = sp;
        t[i] = rp;
        hR = hNext;
        LR = LNext;
    }

    int firstRow() const { return 2; }
    int lastRow() const { return n - 3; }

    void finish()
    {
        int hLast = x[n - 1] - x[n - 2];
        double HLast = (double)hLast;
        double HR = (double)hR;
        double LLast = ((y[n - 1] - y[n - 2]) * 6.0) / HLast;
        double w = HR - (HLast * HLast) / HR;
        double sLast = spacingSum(hLast, hR);
        double q = 1.0 / ((HLast / HR) * sLast + sLast * 2.0 - w * sp);
        m[n - 2] = ((LLast - LR) - w * rp) * q;
        for (int k = n - 3; k >= 1; --k) {
            m[k] = t[k] - m[k + 1] * m[k];
        }
        m[0] = (sFirst * m[1] - H0 * m[2]) * (1.0 / H1);
        m[n - 1] = (sLast * m[n - 2] - HLast * m[n - 3]) * (1.0 / HR);
    }
};

template <class Chain>
void solveOne(Chain &c)
{
    c.start();
    const int last = c.lastRow();
    for (int i = c.firstRow(); i <= last; ++i) {
        c.row(i);
    }
    c.finish();
}

// Two independent chains in one loop: their divisions overlap.
template <class Chain>
void solveTwo(Chain &u, Chain &l)
{
    u.start();
    l.start();
    const int lastU = u.lastRow();
    const int lastL = l.lastRow();
    const int common = (lastU < lastL) ? lastU : lastL;
    int i = u.firstRow();
    for (; i <= common; ++i) {
        u.row(i);
        l.row(i);
    }
    for (int k = i; k <= lastU; ++k) {
        u.row(k);
    }
    for (int k = i; k <= lastL; ++k) {
        l.row(k);
    }
    u.finish();
    l.finish();
}

template <class Chain>
VELSIFT_NOINLINE void solveSets(int countU, int countL, const KnotHome &cur, double *mU, double *tU, double *mL,
               double *tL)
{
    Chain u{};
    u.x = cur.maxX;
    u.y = cur.maxY;
    u.m = mU;
    u.t = tU;
    u.n = countU;
    Chain l{};
    l.x = cur.minX;
    l.y = cur.minY;
    l.m = mL;
    l.t = tL;
    l.n = countL;
    if (countU > 3 && countL > 3) {
        solveTwo(u, l);
    } else if (countU > 3) {
        solveOne(u);
    } else if (countL > 3) {
        solveOne(l);
    }
}

// ---------------------------------------------------------------- evaluation

// Segment of sample a, as evalSpline chooses it.
int segmentOf(const AliasInt *x, int n, int a)
{
    if (a >= x[n - 1]) {
        return n - 2;
    }
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (x[mid] <= a) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The segment polynomial at t = 1, 2, 3, 4 into o[0 .. 3].
inline void writeFour(double *o, double r, double q, double p, double y)
{
#if VELSIFT_HAVE_SSE2
    const __m128d vr = _mm_set1_pd(r);
    const __m128d vq = _mm_set1_pd(q);
    const __m128d vp = _mm_set1_pd(p);
    const __m128d vy = _mm_set1_pd(y);
    const __m128d t12 = _mm_set_pd(2.0, 1.0);
    const __m128d t34 = _mm_set_pd(4.0, 3.0);
    __m128d a = _mm_add_pd(_mm_mul_pd(vr, t12), vq);
    __m128d b = _mm_add_pd(_mm_mul_pd(vr, t34), vq);
    a = _mm_add_pd(_mm_mul_pd(a, t12), vp);
    b = _mm_add_pd(_mm_mul_pd(b, t34), vp);
    a = _mm_add_pd(_mm_mul_pd(a, t12), vy);
    b = _mm_add_pd(_mm_mul_pd(b, t34), vy);
    _mm_storeu_pd(o, a);
    _mm_storeu_pd(o + 2, b);
#else
    for (int i = 0; i < 4; ++i) {
        const double t = (double)(i + 1);
        o[i] = ((r * t + q) * t + p) * t + y;
    }
#endif
}

// The segment polynomial at t = t0, t0 + 1, ... into o[0 .. count-1]. The
// sample offsets are integers far below 2^53, so t0 + i is exact, whether
// formed once per sample or by adding 2.0 to a pair.
inline void drawRun(double *o, double t0, int count, double r, double q, double p, double y)
{
    int i = 0;
#if VELSIFT_HAVE_SSE2
    if (count >= 4) {
        const __m128d vr = _mm_set1_pd(r);
        const __m128d vq = _mm_set1_pd(q);
        const __m128d vp = _mm_set1_pd(p);
        const __m128d vy = _mm_set1_pd(y);
        const __m128d four = _mm_set1_pd(4.0);
        __m128d ta = _mm_set_pd(t0 + 1.0, t0);
        __m128d tb = _mm_set_pd(t0 + 3.0, t0 + 2.0);
        for (; i + 4 <= count; i += 4) {
            __m128d a = _mm_add_pd(_mm_mul_pd(vr, ta), vq);
            __m128d b = _mm_add_pd(_mm_mul_pd(vr, tb), vq);
            a = _mm_add_pd(_mm_mul_pd(a, ta), vp);
            b = _mm_add_pd(_mm_mul_pd(b, tb), vp);
            a = _mm_add_pd(_mm_mul_pd(a, ta), vy);
            b = _mm_add_pd(_mm_mul_pd(b, tb), vy);
            _mm_storeu_pd(o + i, a);
            _mm_storeu_pd(o + i + 2, b);
            ta = _mm_add_pd(ta, four);
            tb = _mm_add_pd(tb, four);
        }
    }
#endif
    for (; i < count; ++i) {
        const double t = t0 + (double)i;
        o[i] = ((r * t + q) * t + p) * t + y;
    }
}

// Draws one envelope block by block over samples 0 .. length-1, the way
// evalSpline draws it in one go.
struct EnvelopeCursor {
    int kind;  // 0 none (fewer than two knots), 2 line, 3 parabola, 4 cubic
    const AliasInt *x;
    const double *y;
    const double *m;
    int n;
    int length;
    // line and parabola
    double x0;
    double y0;
    double c1;
    double c2;
    bool flat;
    // cubic: current segment k and its polynomial
    int kl;
    int k;
    bool knotPending;  // the next sample is knot k and takes its value
    long long xk;
    long long segEnd;
    double p, q, r, yk;

    void loadSegment()
    {
        long long x1 = x[k + 1];
        xk = x[k];
        long long h = x1 - xk;
        double hk = (double)h;
        double inv = reciprocalOf(h, hk);
        p = (y[k + 1] - y[k]) * inv - ((m[k] * 2.0 + m[k + 1]) * hk) * kOneSixth;
        q = m[k] * 0.5;
        r = ((m[k + 1] - m[k]) * kOneSixth) * inv;
        yk = y[k];
        segEnd = (k == kl) ? (long long)length : x1;
    }

    void begin(int count, const AliasInt *px, const double *py, const double *pm, int len)
    {
        n = count;
        x = px;
        y = py;
        m = pm;
        length = len;
        if (count >= 4) {
            kind = 4;
            int kf = segmentOf(px, count, 0);
            kl = segmentOf(px, count, len - 1);
            k = kf;
            knotPending = false;
            loadSegment();
        } else if (count == 3) {
            kind = 3;
            double dx1 = positionDifference(px[1], px[0]);
            double dx2 = positionDifference(px[2], px[0]);
            double dy1 = py[1] - py[0];
            double dy2 = py[2] - py[0];
            c2 = (dy2 / dx2 - dy1 / dx1) / (dx2 - dx1);
            c1 = ((dx2 / dx1) * dy1 - (dx1 / dx2) * dy2) * (1.0 / (dx2 - dx1));
            x0 = (double)px[0];
            y0 = py[0];
        } else if (count == 2) {
            kind = 2;
            flat = (px[1] == px[0]);
            y0 = py[0];
            if (!flat) {
                c1 = (py[1] - py[0]) / positionDifference(px[1], px[0]);
            }
        } else {
            kind = 0;
        }
    }

    // Writes samples from .. to-1 into out (indexed by sample).
    VELSIFT_NOINLINE void draw(int from, int to, double *out)
    {
        switch (kind) {
        case 4:
            drawCubic(from, to, out);
            break;
        case 3:
            for (int i = from; i < to; ++i) {
                double t = (double)((long long)i - (long long)x[0]);
                out[i] = (t * c1 + y0) + (t * c2) * t;
            }
            break;
        case 2:
            if (flat) {
                for (int i = from; i < to; ++i) {
                    out[i] = y0;
                }
            } else {
                for (int i = from; i < to; ++i) {
                    double t = (double)((long long)i - (long long)x[0]);
                    out[i] = t * c1 + y0;
                }
            }
            break;
        default:
            break;
        }
    }

    // The cursor's state lives in locals here: `out` is a double array and
    // could alias the record, which would reload every coefficient after
    // every store.
    void drawCubic(int from, int to, double *out)
    {
        const AliasInt *px = x;
        const double *py = y;
        const double *pm = m;
        const int last = kl;
        const long long len = length;
        int seg = k;
        bool pending = knotPending;
        long long x0 = xk;
        long long x1 = segEnd;
        double cp = p, cq = q, cr = r, cy = yk;

        auto load = [&]() {
            long long next = px[seg + 1];
            x0 = px[seg];
            long long h = next - x0;
            double hk = (double)h;
            double inv = reciprocalOf(h, hk);
            cp = (py[seg + 1] - py[seg]) * inv - ((pm[seg] * 2.0 + pm[seg + 1]) * hk) * kOneSixth;
            cq = pm[seg] * 0.5;
            cr = ((pm[seg + 1] - pm[seg]) * kOneSixth) * inv;
            cy = py[seg];
            x1 = (seg == last) ? len : next;
        };

        long long j = from;
        for (;;) {
            if (pending) {
                // Whole short segments inside the block: the knot value and
                // four polynomial samples written blindly; samples past the
                // segment are rewritten by the segments after it, all before
                // the end of the block.
                while (seg < last && x1 <= to && x0 + 5 <= to) {
                    double *o = out + x0;
                    o[0] = cy;
                    writeFour(o + 1, cr, cq, cp, cy);
                    const long long count = x1 - x0;
                    if (count > 5) {
                        drawRun(o + 5, 5.0, (int)(count - 5), cr, cq, cp, cy);
                    }
                    ++seg;
                    load();
                }
                j = x0;
                if (j >= to) {
                    break;
                }
                out[j] = cy;
                ++j;
                pending = false;
            }
            const long long stop = (x1 < to) ? x1 : (long long)to;
            if (stop > j) {
                drawRun(out + j, (double)(j - x0), (int)(stop - j), cr, cq, cp, cy);
                j = stop;
            }
            if (j == x1 && seg < last) {
                ++seg;
                load();
                pending = true;
                continue;
            }
            break;
        }
        k = seg;
        knotPending = pending;
        xk = x0;
        segEnd = x1;
        p = cp;
        q = cq;
        r = cr;
        yk = cy;
    }
};

// ---------------------------------------------------------------- passes

struct Buffers {
    double *work;
    double *upper;
    double *lower;
};

// One pass over blocks: both envelopes, the mean update, then the scan of
// the updated work into `next` (when scan is set).
void siftPass(const Buffers &b, int n, EnvelopeCursor &eu, EnvelopeCursor &el, Scanner *scan)
{
    double *work = b.work;
    double *upper = b.upper;
    double *lower = b.lower;
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        eu.draw(s, e, upper);
        el.draw(s, e, lower);
        for (int j = s; j < e; ++j) {
            work[j] = work[j] - (lower[j] + upper[j]) * 0.5;
        }
        if (scan != NULL) {
            scan->advance(e);
        }
    }
}

// The last pass of a mode: its mean update, then the residue update and the
// mode's column; `next` (when set) receives the new residue, scanned for the
// first pass of the next mode; `residueColumn` (when set) receives the
// residue as the last column.
void lastPass(const Buffers &b, int n, EnvelopeCursor &eu, EnvelopeCursor &el, double *signal,
              double *column, Scanner *scan, double *residueColumn)
{
    double *work = b.work;
    double *upper = b.upper;
    double *lower = b.lower;
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        eu.draw(s, e, upper);
        el.draw(s, e, lower);
        if (scan != NULL) {
            for (int j = s; j < e; ++j) {
                const double w = work[j] - (lower[j] + upper[j]) * 0.5;
                const double rest = signal[j] - w;
                column[j] = w;
                signal[j] = rest;
                work[j] = rest;
            }
            scan->advance(e);
        } else if (residueColumn != NULL) {
            for (int j = s; j < e; ++j) {
                const double w = work[j] - (lower[j] + upper[j]) * 0.5;
                const double rest = signal[j] - w;
                column[j] = w;
                signal[j] = rest;
                residueColumn[j] = rest;
            }
        } else {
            for (int j = s; j < e; ++j) {
                const double w = work[j] - (lower[j] + upper[j]) * 0.5;
                column[j] = w;
                signal[j] = signal[j] - w;
            }
        }
    }
}

// work = signal, scanned for the first pass.
void copyAndScan(double *work, const double *signal, int n, Scanner &scan)
{
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        memcpy(work + s, signal + s, (size_t)(e - s) * sizeof(double));
        scan.advance(e);
    }
}

}  // namespace

int siftColumns(int toModifyBC, int typeSpline, int numIMF, int numIteration, int mayStopEarly,
                int threshold, int signalLength, double *signal, double **imfColumns,
                EmdWorkspace *ws)
{
    const int n = signalLength;
    const size_t bytes = (size_t)n * sizeof(double);

    if (numIteration < 1) {
        // No pass: every mode is the residue itself, and the residue what is left.
        int imf = 0;
        for (; imf < numIMF - 1; ++imf) {
            double *column = imfColumns[imf];
            for (int k = 0; k < n; ++k) {
                const double w = signal[k];
                column[k] = w;
                signal[k] = signal[k] - w;
            }
        }
        memcpy(imfColumns[imf], signal, bytes);
        return numIMF;
    }
    if (numIMF == 1) {
        memcpy(imfColumns[0], signal, bytes);
        return 1;
    }

    const int capacity = ws->maxima->count;
    const int firstSlot = (toModifyBC == 0) ? 0 : 1;
    SplineWork *spline = ws->spline;
    KnotHome homes[2];
    homes[0].maxX = ws->maxima->positions;
    homes[0].maxY = ws->maxima->values;
    homes[0].minX = ws->minima->positions;
    homes[0].minY = ws->minima->values;
    homes[1].maxX = (AliasInt *)(void *)spline->super;
    homes[1].maxY = spline->rhs;
    homes[1].minX = (AliasInt *)(void *)spline->super + capacity;
    homes[1].minY = spline->sub;
    double *mU = spline->m;
    double *mL = spline->diag;

    Buffers buf = {ws->work, ws->upper, ws->lower};
    Scanner scan;
    int cur = 0;
    int maxCount = 0;
    int minCount = 0;

    scan.begin(buf.work, n, homes[cur], firstSlot);
    copyAndScan(buf.work, signal, n, scan);
    finishScan(toModifyBC, n, buf.work, scan, homes[cur], capacity, &maxCount, &minCount);

    for (int imf = 0; imf < numIMF - 1; ++imf) {
        for (int pass = 1; pass <= numIteration; ++pass) {
            if (pass == 1 && mayStopEarly && maxCount + minCount <= threshold) {
                memcpy(imfColumns[imf], signal, bytes);
                return imf + 1;
            }
            const KnotHome &home = homes[cur];
            const KnotHome &other = homes[1 - cur];
            // The scratch of the eliminated right-hand sides: the other home's
            // values, rewritten by the scan only after the systems are solved.
            switch (typeSpline) {
            case 1:
                solveSets<ClampedChain>(maxCount, minCount, home, mU, other.maxY, mL, other.minY);
                break;
            case 2:
                solveSets<NotAKnotChain>(maxCount, minCount, home, mU, other.maxY, mL, other.minY);
                break;
            default:
                solveSets<NaturalChain>(maxCount, minCount, home, mU, other.maxY, mL, other.minY);
                break;
            }
            EnvelopeCursor eu;
            EnvelopeCursor el;
            eu.begin(maxCount, home.maxX, home.maxY, mU, n);
            el.begin(minCount, home.minX, home.minY, mL, n);

            if (pass < numIteration) {
                scan.begin(buf.work, n, other, firstSlot);
                siftPass(buf, n, eu, el, &scan);
                cur = 1 - cur;
                finishScan(toModifyBC, n, buf.work, scan, homes[cur], capacity, &maxCount,
                           &minCount);
            } else if (imf + 1 < numIMF - 1) {
                scan.begin(buf.work, n, other, firstSlot);
                lastPass(buf, n, eu, el, signal, imfColumns[imf], &scan, NULL);
                cur = 1 - cur;
                finishScan(toModifyBC, n, buf.work, scan, homes[cur], capacity, &maxCount,
                           &minCount);
            } else {
                lastPass(buf, n, eu, el, signal, imfColumns[imf], NULL, imfColumns[imf + 1]);
            }
        }
    }
    return numIMF;
}
