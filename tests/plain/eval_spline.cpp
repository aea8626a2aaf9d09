#include "core/spline/spline_math.h"
#include "tests/plain/plain_steps.h"

namespace {

// One segment of the cubic, in powers of t = sample - x[k].
struct Segment {
    double p, q, r, y;
};

Segment segmentAt(const int *x, const double *y, const double *m, int k)
{
    double hk = positionDifference(x[k + 1], x[k]);
    double inv = 1.0 / hk;
    Segment s;
    s.p = (y[k + 1] - y[k]) * inv - ((m[k] * 2.0 + m[k + 1]) * hk) * kOneSixth;
    s.q = m[k] * 0.5;
    s.r = ((m[k + 1] - m[k]) * kOneSixth) * inv;
    s.y = y[k];
    return s;
}

// The same segment of the Hermite cubic with slopes d.
Segment hermiteSegmentAt(const int *x, const double *y, const double *d, int k)
{
    double inv = 1.0 / positionDifference(x[k + 1], x[k]);
    double c = (y[k + 1] - y[k]) * inv;
    Segment s;
    s.p = d[k];
    s.q = ((c * 3.0 - d[k] * 2.0) - d[k + 1]) * inv;
    s.r = (((d[k] + d[k + 1]) - c * 2.0) * inv) * inv;
    s.y = y[k];
    return s;
}

typedef Segment (*SegmentMaker)(const int *x, const double *y, const double *m, int k);

inline double valueAt(const Segment &s, double t)
{
    return ((s.r * t + s.q) * t + s.p) * t + s.y;
}

// Segment of sample a: segment 0 before the first knot, n - 2 at or after the
// last knot, else the j with x[j] <= a < x[j+1] (binary search; positions
// increase strictly).
int segmentOf(const int *x, int n, int a)
{
    if (a >= x[n - 1]) {
        return n - 2;
    }
    int lo = 0;
    int hi = n - 1;  // invariant: x[hi] > a, and x[lo] <= a unless lo is 0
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

// Writes S_k at samples from .. to (inclusive) into out, which holds sample j at j - first.
void writeSegment(const Segment &s, int xk, int from, int to, int first, double *out)
{
    for (long long j = from; j <= to; ++j) {
        out[j - first] = valueAt(s, (double)(j - xk));
    }
}

void evalLine(const int *x, const double *y, int first, int count, double *out)
{
    if (x[1] == x[0]) {
        // Two knots at one position (a one-sample signal with extrapolated
        // ends): they share one value, and the line through them is that value.
        for (int i = 0; i < count; ++i) {
            out[i] = y[0];
        }
        return;
    }
    double slope = (y[1] - y[0]) / positionDifference(x[1], x[0]);
    for (int i = 0; i < count; ++i) {
        double t = (double)((long long)first + i - x[0]);
        out[i] = t * slope + y[0];
    }
}

void evalParabola(const int *x, const double *y, int first, int count, double *out)
{
    double dx1 = positionDifference(x[1], x[0]);
    double dx2 = positionDifference(x[2], x[0]);
    double dy1 = y[1] - y[0];
    double dy2 = y[2] - y[0];
    double q2 = (dy2 / dx2 - dy1 / dx1) / (dx2 - dx1);
    double q1 = ((dx2 / dx1) * dy1 - (dx1 / dx2) * dy2) * (1.0 / (dx2 - dx1));
    for (int i = 0; i < count; ++i) {
        double t = (double)((long long)first + i - x[0]);
        out[i] = (t * q1 + y[0]) + (t * q2) * t;
    }
}

void evalCubic(SegmentMaker makeSegment, const int *x, const double *y, int n, int first,
               int last, const double *m, double *out)
{
    if (last < first) {
        return;
    }
    int kf = segmentOf(x, n, first);
    int kl = segmentOf(x, n, last);
    if (kf == kl) {
        writeSegment(makeSegment(x, y, m, kf), x[kf], first, last, first, out);
        return;
    }
    writeSegment(makeSegment(x, y, m, kf), x[kf], first, x[kf + 1] - 1, first, out);
    // Samples on an interior knot of the range take the knot value itself.
    for (int k = kf + 1; k < kl; ++k) {
        out[x[k] - first] = y[k];
        writeSegment(makeSegment(x, y, m, k), x[k], x[k] + 1, x[k + 1] - 1, first, out);
    }
    out[x[kl] - first] = y[kl];
    writeSegment(makeSegment(x, y, m, kl), x[kl], x[kl] + 1, last, first, out);
}

}  // namespace

int evalSpline(const int *positions, const double *values, int n, const int *sampleRange,
               int signalLength, const double *m, double *output)
{
    int first = sampleRange[0];
    if (n >= 4) {
        if (sampleRange[1] < first) {
            return 0;
        }
        evalCubic(segmentAt, positions, values, n, first, sampleRange[1], m, output);
        return 1;
    }
    if (n == 3) {
        evalParabola(positions, values, first, signalLength, output);
        return 1;
    }
    if (n == 2) {
        evalLine(positions, values, first, signalLength, output);
        return 1;
    }
    return 0;
}

int evalHermite(const int *positions, const double *values, int n, const int *sampleRange,
                const double *d, double *output)
{
    if (n < 3 || sampleRange[1] < sampleRange[0]) {
        return 0;
    }
    evalCubic(hermiteSegmentAt, positions, values, n, sampleRange[0], sampleRange[1], d, output);
    return 1;
}
