// The plain second implementation of the decomposition; see reference_emd.h.
//
// Conventions kept throughout: positions and spacings are ints and become
// doubles only where they enter floating-point arithmetic; every expression is
// written with its operations in the order they are meant to happen, one
// binary operation at a time where the grouping could be misread.
#include "tests/reference/reference_emd.h"

#include <algorithm>
#include <cstddef>

namespace reference {

namespace {

// The double nearest to one sixth; always applied as a multiplication.
const double kOneSixth = 0x1.5555555555555p-3;

double toDouble(int v) { return static_cast<double>(v); }

} // namespace

// Capacity counts knot slots: one per sample, plus two when end knots are added. For length 1 with
// end knots, findExtrema fills slots 0 and 1, which length alone would not hold. The spline arrays
// share this capacity because a system has at most one row per knot.
Workspace makeWorkspace(int length, int endKnots)
{
    Workspace ws;
    ws.length = length;
    ws.capacity = length + (endKnots != 0 ? 2 : 0);
    // A negative length is clamped to 0 before the cast, since as size_t it would become a huge
    // allocation.
    const size_t n = static_cast<size_t>(length < 0 ? 0 : length);
    const size_t cap = static_cast<size_t>(ws.capacity < 0 ? 0 : ws.capacity);
    ws.work.assign(n, 0.0);
    ws.upper.assign(n, 0.0);
    ws.lower.assign(n, 0.0);
    ws.maxima.positions.assign(cap, 0);
    ws.maxima.values.assign(cap, 0.0);
    ws.minima.positions.assign(cap, 0);
    ws.minima.values.assign(cap, 0.0);
    ws.spline.rhs.assign(cap, 0.0);
    ws.spline.sub.assign(cap, 0.0);
    ws.spline.diag.assign(cap, 0.0);
    ws.spline.super.assign(cap, 0.0);
    ws.spline.m.assign(cap, 0.0);
    return ws;
}

// ---------------------------------------------------------------------------
// Extrema and end knots

namespace {

// Straight line through the knots in slots `from` and `other`, evaluated at the
// position of slot `at`: ((v[from] - v[other]) / (p[from] - p[other])) * (p[at] - p[from]) + v[from].
double lineThrough(const Knots &set, int from, int other, int at)
{
    // Only the position of slot `at` is read, so its value may still be the one about to be
    // replaced. `from` and `other` must lie at different positions. Knots (3, 5.0) and (7, 3.0)
    // give slope -0.5, so position 0 gets -0.5 * -3 + 5.0 = 6.5.
    const double rise = set.values[from] - set.values[other];
    const int run = set.positions[from] - set.positions[other];
    const double slope = rise / toDouble(run);
    const int reach = set.positions[at] - set.positions[from];
    const double moved = slope * toDouble(reach);
    return moved + set.values[from];
}

// Needs at least two interior knots in slots 1 .. interior, and both end slots already holding the
// signal's first and last samples with their positions.
void extrapolateEnds(Knots &set, int interior, bool upperSide)
{
    const int last = interior + 1;
    // Left end: the line through slots 1 and 2, at slot 0's position.
    const double u = lineThrough(set, 1, 2, 0);
    // Right end: the line through slots last-1 and last-2, at the right end position.
    const double w = lineThrough(set, last - 1, last - 2, last);
    // An end knot moves outwards only: up for maxima, down for minima. With a line value of 6.5,
    // an end sample of 4.0 is raised and one of 8.0 stays. A NaN line value fails the comparison
    // and leaves the sample in place.
    if (upperSide) {
        if (u > set.values[0]) set.values[0] = u;
        if (w > set.values[last]) set.values[last] = w;
    } else {
        if (u < set.values[0]) set.values[0] = u;
        if (w < set.values[last]) set.values[last] = w;
    }
}

// Reflects the first interior knot about sample 0, so a knot at 3 gets a twin at -3. Interior
// positions start at 1, which keeps the new position below 0 and the knots strictly increasing.
void mirrorLeft(Knots &set)
{
    set.positions[0] = -set.positions[1];
    set.values[0] = set.values[1];
}

// Reflects the last interior knot about sample length-1. With length 10 a knot at 7 goes to 18 - 7
// = 11, both two samples away from 9, so the new knot lies past the end of the signal.
void mirrorRight(Knots &set, int interior, int length)
{
    set.positions[interior + 1] = 2 * length - 2 - set.positions[interior];
    set.values[interior + 1] = set.values[interior];
}

} // namespace

int findExtrema(int toModifyBC, int length, const double *x, int &maxCount, int &minCount,
                Knots &maxima, Knots &minima)
{
    const int firstSlot = (toModifyBC == 0) ? 0 : 1;

    // These end samples are stored even if no extremum follows. With length 1 the right end knot
    // later lands at position 0 as well, which is the zero-run case evalSpline handles.
    if (toModifyBC == 1) {
        maxima.positions[0] = 0;
        maxima.values[0] = x[0];
        minima.positions[0] = 0;
        minima.values[0] = x[0];
    }

    int a = 0;
    int b = 0;
    // Both comparisons are strict, so a plateau such as 1, 2, 2, 1 yields no knot, and neither
    // does a comparison with NaN. Signals shorter than three samples skip the loop.
    for (int i = 1; i <= length - 2; ++i) {
        if (x[i] > x[i - 1] && x[i] > x[i + 1]) {
            maxima.positions[firstSlot + a] = i;
            maxima.values[firstSlot + a] = x[i];
            ++a;
        }
        if (x[i] < x[i - 1] && x[i] < x[i + 1]) {
            minima.positions[firstSlot + b] = i;
            minima.values[firstSlot + b] = x[i];
            ++b;
        }
    }

    if (toModifyBC == 0) {
        maxCount = a;
        minCount = b;
        return 1;
    }

    if (toModifyBC == 1) {
        maxima.positions[a + 1] = length - 1;
        maxima.values[a + 1] = x[length - 1];
        minima.positions[b + 1] = length - 1;
        minima.values[b + 1] = x[length - 1];
        maxCount = a + 2;
        minCount = b + 2;
        // A count of 4 means two interior knots, the fewest that define a line. Each set is judged
        // separately: one may be extrapolated while the other keeps its raw end samples, and the
        // counts are set even when 0 is returned.
        if (maxCount >= 4) extrapolateEnds(maxima, a, true);
        if (minCount >= 4) extrapolateEnds(minima, b, false);
        return (maxCount >= 4 && minCount >= 4) ? 1 : 0;
    }

    // Mirror.
    if (a >= 1 && b >= 1) {
        mirrorLeft(maxima);
        mirrorLeft(minima);
        mirrorRight(maxima, a, length);
        mirrorRight(minima, b, length);
        maxCount = a + 2;
        minCount = b + 2;
        return 1;
    }
    // One set (or both) without interior knots: no right end knot anywhere;
    // a set that has interior knots still gets its mirrored left knot so that
    // its slot 0 lies before them, a set without any keeps slot 0 as it was.
    if (a >= 1) mirrorLeft(maxima);
    if (b >= 1) mirrorLeft(minima);
    // Slot 0 is counted even in a set without interior knots. The samples 0, 1, 0, 0, 1, 0 give
    // counts 3 and 1, and evalSpline writes nothing for the set of 1.
    maxCount = a + 1;
    minCount = b + 1;
    return 1;
}

// ---------------------------------------------------------------------------
// Spline systems

void solveTridiagonal(int count, const double *sub, const double *diag, double *super,
                      double *rhs, double *solution)
{
    super[0] = super[0] / diag[0];
    rhs[0] = rhs[0] / diag[0];
    // Rows must run upwards, because each uses the already scaled super and rhs of the row before.
    // Afterwards row i reads M[i] + super[i]*M[i+1] = rhs[i]. The last super is scaled too but
    // back substitution does not read it, so splineClamped can leave it unset.
    for (int i = 1; i < count; ++i) {
        const double pivot = diag[i] - sub[i] * super[i - 1];
        const double r = 1.0 / pivot;
        super[i] = super[i] * r;
        const double reduced = rhs[i] - sub[i] * rhs[i - 1];
        rhs[i] = reduced * r;
    }
    solution[count - 1] = rhs[count - 1];
    for (int i = count - 2; i >= 0; --i) {
        solution[i] = rhs[i] - super[i] * solution[i + 1];
    }
}

void splineNatural(SplineScratch &sp, int n, const int *x, const double *y)
{
    sp.diag[0] = 1.0;
    sp.diag[n - 1] = 1.0;
    sp.rhs[0] = 0.0;
    sp.rhs[n - 1] = 0.0;

    int hPrev = x[1] - x[0];
    double sPrev = (y[1] - y[0]) / toDouble(hPrev);
    // Row i uses the spacings and slopes on both sides of knot i. Positions 0, 2, 5 with values 0,
    // 4, 1 give slopes 2 and -1, hence sub 2, diag 10, super 3 and rhs -18.
    for (int i = 1; i <= n - 2; ++i) {
        const int h = x[i + 1] - x[i];
        const double s = (y[i + 1] - y[i]) / toDouble(h);
        sp.sub[i] = toDouble(hPrev);
        sp.diag[i] = toDouble(2 * (hPrev + h));
        sp.super[i] = toDouble(h);
        sp.rhs[i] = (s - sPrev) * 6.0;
        hPrev = h;
        sPrev = s;
    }
    // The shift by one slot leaves out knot 0, and the count n - 2 leaves out knot n-1. The terms
    // dropped this way are multiples of M[0] and M[n-1], which are zero.
    solveTridiagonal(n - 2, sp.sub.data() + 1, sp.diag.data() + 1, sp.super.data() + 1,
                     sp.rhs.data() + 1, sp.m.data() + 1);
    // The solver filled only m[1 .. n-2]; the ends could still hold values from an earlier build
    // with another knot count.
    sp.m[n - 1] = 0.0;
    sp.m[0] = 0.0;
}

void splineClamped(SplineScratch &sp, int n, const int *x, const double *y, double startSlope,
                   double endSlope)
{
    // Row 0.
    const int h0 = x[1] - x[0];
    const double s0 = (y[1] - y[0]) / toDouble(h0);
    sp.diag[0] = toDouble(2 * h0);
    sp.super[0] = toDouble(h0);
    sp.rhs[0] = (s0 - startSlope) * 6.0;

    // Row n-1, its slope computed afresh.
    const int hEnd = x[n - 1] - x[n - 2];
    const double sEnd = (y[n - 1] - y[n - 2]) / toDouble(hEnd);
    sp.sub[n - 1] = toDouble(hEnd);
    sp.diag[n - 1] = toDouble(2 * hEnd);
    // The sign is reversed against row 0 because the segment lies to the left of this knot. A last
    // slope of -1 with endSlope 0 gives 6.
    sp.rhs[n - 1] = (endSlope - sEnd) * 6.0;

    // Interior rows, carrying spacing and slope from row to row.
    int hPrev = h0;
    double sPrev = s0;
    for (int i = 1; i <= n - 2; ++i) {
        const int h = x[i + 1] - x[i];
        const double s = (y[i + 1] - y[i]) / toDouble(h);
        sp.rhs[i] = (s - sPrev) * 6.0;
        sp.sub[i] = toDouble(hPrev);
        sp.diag[i] = toDouble(2 * (hPrev + h));
        sp.super[i] = toDouble(h);
        hPrev = h;
        sPrev = s;
    }
    solveTridiagonal(n, sp.sub.data(), sp.diag.data(), sp.super.data(), sp.rhs.data(),
                     sp.m.data());
}

namespace {

// (y[i+1] - y[i]) * 6.0 / h: the difference, then the product, then the division.
double scaledSlope(const int *x, const double *y, int i)
{
    // Multiplying before dividing can round differently from the (s - sPrev) * 6.0 of the other
    // two systems, so the forms are not interchangeable in a bitwise comparison.
    const double diff = y[i + 1] - y[i];
    const double times6 = diff * 6.0;
    return times6 / toDouble(x[i + 1] - x[i]);
}

} // namespace

void splineNotAKnot(SplineScratch &sp, int n, const int *x, const double *y)
{
    double *super = sp.super.data();
    double *rhs = sp.rhs.data();
    double *m = sp.m.data();

    // First row (knot 1), the left end condition folded in.
    const int h0 = x[1] - x[0];
    const int h1 = x[2] - x[1];
    const double H0 = toDouble(h0);
    const double H1 = toDouble(h1);
    {
        const double S = toDouble(h1 + h0);
        const double ratio = H0 / H1;
        // Putting M[0] = (S*M[1] - H0*M[2]) / H1 into the equation of knot 1 gives this diagonal
        // and the super below. For h0 = 1 and h1 = 2: S = 3, g = 7.5, super = 1.5, which scales to
        // 0.2.
        const double g = ratio * S + S * 2.0;
        const double sq = H0 * H0;
        super[0] = H1 - sq / H1;
        const double L0 = scaledSlope(x, y, 0);
        const double L1 = scaledSlope(x, y, 1);
        rhs[0] = L1 - L0;
        super[0] = super[0] / g;
        rhs[0] = rhs[0] / g;
    }

    // Middle rows, eliminated as they are built.
    int hr = h1;
    double Lr = scaledSlope(x, y, 1);
    // With n = 4 this loop is empty and the last row follows directly on row 0. With n = 6 it
    // builds rows 1 and 2, for knots 2 and 3.
    for (int r = 1; r <= n - 4; ++r) {
        const int hNext = x[r + 2] - x[r + 1];
        const double LNext = scaledSlope(x, y, r + 1);
        const double S = toDouble(hr + hNext);
        const double Hr = toDouble(hr);
        const double denom = S * 2.0 - Hr * super[r - 1];
        const double q = 1.0 / denom;
        super[r] = toDouble(hNext) * q;
        const double diffL = LNext - Lr;
        const double reduced = diffL - Hr * rhs[r - 1];
        rhs[r] = reduced * q;
        hr = hNext;
        Lr = LNext;
    }

    // Last row (knot n-2), the right end condition folded in.
    {
        const int hLast = x[n - 1] - x[n - 2];
        const double LLast = scaledSlope(x, y, n - 2);
        const double Hprev = toDouble(hr);     // h[n-3]
        const double Hlast = toDouble(hLast);  // h[n-2]
        const double sq = Hlast * Hlast;
        // The coefficient of M[n-3] after M[n-1] is eliminated. It is 0 for equal spacings and
        // negative when the last one is larger: 2 and 3 give 2 - 4.5 = -2.5.
        const double w = Hprev - sq / Hprev;
        const double S = toDouble(hLast + hr);
        const double ratio = Hlast / Hprev;
        const double first = ratio * S;
        const double second = S * 2.0;
        const double sum = first + second;
        const double denom = sum - w * super[n - 4];
        const double q = 1.0 / denom;
        const double diffL = LLast - Lr;
        const double reduced = diffL - w * rhs[n - 4];
        rhs[n - 3] = reduced * q;
    }

    // Back substitution; row r belongs to knot r + 1.
    m[n - 2] = rhs[n - 3];
    for (int k = n - 3; k >= 1; --k) {
        m[k] = rhs[k - 1] - m[k + 1] * super[k - 1];
    }

    // End values from the not-a-knot conditions.
    {
        // Needs m[1] and m[2], so it follows back substitution. The result makes M change at one
        // rate over both segments: h0 = 1, h1 = 2, m[1] = 4, m[2] = 6 give m[0] = 3, a rate of 1
        // in each.
        const double S = toDouble(h1 + h0);
        const double a = S * m[1];
        const double b = H0 * m[2];
        const double inv = 1.0 / H1;
        m[0] = (a - b) * inv;
    }
    {
        const int hLast = x[n - 1] - x[n - 2];
        const int hPrev = x[n - 2] - x[n - 3];
        const double S = toDouble(hLast + hPrev);
        const double a = S * m[n - 2];
        const double b = toDouble(hLast) * m[n - 3];
        const double inv = 1.0 / toDouble(hPrev);
        m[n - 1] = (a - b) * inv;
    }
}

// ---------------------------------------------------------------------------
// Evaluation

namespace {

// Coefficients of R*t^3 + Q*t^2 + P*t + y, with t counted in samples from the segment's left knot.
struct Cubic {
    double P, Q, R, y;
};

Cubic cubicOfSegment(const int *x, const double *y, const double *M, int k)
{
    const double hk = toDouble(x[k + 1] - x[k]);
    const double inv = 1.0 / hk;
    Cubic c;
    const double chord = (y[k + 1] - y[k]) * inv;
    // This term makes the cubic meet the right knot. With hk = 2, y going from 0 to 4 and M from 3
    // to 0, chord and bend are both 2, so P = 0, Q = 1.5, R = -0.25, and t = 2 gives 4 up to
    // rounding.
    const double bend = ((M[k] * 2.0 + M[k + 1]) * hk) * kOneSixth;
    c.P = chord - bend;
    c.Q = M[k] * 0.5;
    c.R = ((M[k + 1] - M[k]) * kOneSixth) * inv;
    c.y = y[k];
    return c;
}

double evalCubic(const Cubic &c, int offset)
{
    const double t = toDouble(offset);
    return ((c.R * t + c.Q) * t + c.P) * t + c.y;
}

// Segments are half-open, so a sample on a knot belongs to the segment on its right, except at the
// last knot. For positions 0, 4, 9, sample 4 gives 1, sample 9 gives 1 and sample -2 gives 0.
int segmentOf(const int *x, int n, int a)
{
    int seg = 0;
    for (int j = 0; j <= n - 2; ++j) {
        if (x[j] <= a && a < x[j + 1]) seg = j;
    }
    if (a < x[0]) seg = 0;
    if (a >= x[n - 1]) seg = n - 2;
    return seg;
}

void evalSpline(const int *x, const double *y, int n, int first, int last, int length,
                const double *M, double *out)
{
    if (n >= 4) {
        if (last < first) return;
        const int kf = segmentOf(x, n, first);
        const int kl = segmentOf(x, n, last);
        // This case must be separate: the code further down writes at x[kl] - first, which would
        // be negative if the only segment began before `first`.
        if (kf == kl) {
            const Cubic c = cubicOfSegment(x, y, M, kf);
            for (int j = first; j <= last; ++j) out[j - first] = evalCubic(c, j - x[kf]);
            return;
        }
        {
            const Cubic c = cubicOfSegment(x, y, M, kf);
            for (int j = first; j <= x[kf + 1] - 1; ++j) out[j - first] = evalCubic(c, j - x[kf]);
        }
        for (int k = kf + 1; k <= kl - 1; ++k) {
            // Knot samples after the first segment are copied rather than evaluated, so they equal
            // the knot value even if a coefficient is not finite.
            out[x[k] - first] = y[k];
            const Cubic c = cubicOfSegment(x, y, M, k);
            for (int j = x[k] + 1; j <= x[k + 1] - 1; ++j) out[j - first] = evalCubic(c, j - x[k]);
        }
        out[x[kl] - first] = y[kl];
        const Cubic c = cubicOfSegment(x, y, M, kl);
        for (int j = x[kl] + 1; j <= last; ++j) out[j - first] = evalCubic(c, j - x[kl]);
        return;
    }
    if (n == 3) {
        const double dx1 = toDouble(x[1] - x[0]);
        const double dx2 = toDouble(x[2] - x[0]);
        const double dy1 = y[1] - y[0];
        const double dy2 = y[2] - y[0];
        const double gap = dx2 - dx1;
        // Quadratic coefficient from the two chords out of knot 0. Points (0,0), (1,1), (3,9) give
        // q2 = (3 - 1) / 2 = 1 and q1 = (3 - 3) / 2 = 0, which is t squared.
        const double q2 = (dy2 / dx2 - dy1 / dx1) / gap;
        const double left = (dx2 / dx1) * dy1;
        const double right = (dx1 / dx2) * dy2;
        const double q1 = (left - right) * (1.0 / gap);
        for (int i = 0; i < length; ++i) {
            const double t = toDouble(first + i - x[0]);
            out[i] = (t * q1 + y[0]) + (t * q2) * t;
        }
        return;
    }
    if (n == 2) {
        const int run = x[1] - x[0];
        if (run == 0) {
            // Two knots at one position (a single sample with extrapolated
            // ends): the line degenerates to the constant through them.
            for (int i = 0; i < length; ++i) out[i] = y[0];
            return;
        }
        const double slope = (y[1] - y[0]) / toDouble(run);
        for (int i = 0; i < length; ++i) {
            const double t = toDouble(first + i - x[0]);
            out[i] = t * slope + y[0];
        }
    }
    // n <= 1: the output keeps what it held.
}

} // namespace

int buildEnvelope(SplineScratch &spline, int typeSpline, int n, const int *positions,
                  const double *values, int length, int first, int last, double *output)
{
    if (n > 3) {
        if (typeSpline == 1) splineClamped(spline, n, positions, values, 0.0, 0.0);
        else if (typeSpline == 2) splineNotAKnot(spline, n, positions, values);
        else if (typeSpline == 3) splineNatural(spline, n, positions, values);
    }
    evalSpline(positions, values, n, first, last, length, spline.m.data(), output);
    return 1;
}

// ---------------------------------------------------------------------------
// The driver

int referenceEmd(int toModifyBC, int typeSpline, int numIMF, int numIteration, int autoIMF,
                 const std::vector<double> &signal, std::vector<std::vector<double>> &columns,
                 int &columnsWritten, std::vector<double> *residue, Workspace *workspace)
{
    const int N = static_cast<int>(signal.size());
    if (toModifyBC < 0 || toModifyBC > 2) return 0;
    if (typeSpline < 1 || typeSpline > 3) return 0;
    if (numIMF < 1) return 0;
    if (N < 1) return 0;

    int threshold = 2;
    if (toModifyBC == 1) threshold = 5;
    if (toModifyBC == 2) threshold = 3;

    Workspace own;
    if (workspace == nullptr) {
        own = makeWorkspace(N, toModifyBC != 0 ? 1 : 0);
        workspace = &own;
    }
    Workspace &ws = *workspace;

    const int first = 0;
    const int last = N - 1;
    std::vector<double> sig = signal;
    double *work = ws.work.data();
    double *upper = ws.upper.data();
    double *lower = ws.lower.data();
    // 0.5 as a value the optimiser cannot fold (see subtractMean of the plain
    // loop): with the literal, Clang may turn work[k] - mean into an addition
    // whose first operand is the mean, whose NaN then wins over work's.
    static const volatile double halfAtRunTime = 0.5;
    const double half = halfAtRunTime;

    int i = 0;
    for (i = 0; i < numIMF - 1; ++i) {
        for (int k = 0; k < N; ++k) work[k] = sig[static_cast<size_t>(k)];
        bool stop = false;
        for (int pass = 1; pass <= numIteration; ++pass) {
            int maxCount = 0;
            int minCount = 0;
            findExtrema(toModifyBC, N, work, maxCount, minCount, ws.maxima, ws.minima);
            if (pass == 1 && !(toModifyBC == 1 && autoIMF == 0) &&
                maxCount + minCount <= threshold) {
                stop = true;
                break;
            }
            // What a call's first pass reads of an envelope of fewer than
            // two knots is a fresh workspace's zeros, whatever the workspace held.
            if (i == 0 && pass == 1) {
                if (maxCount < 2) std::fill(upper, upper + N, 0.0);
                if (minCount < 2) std::fill(lower, lower + N, 0.0);
            }
            buildEnvelope(ws.spline, typeSpline, maxCount, ws.maxima.positions.data(),
                          ws.maxima.values.data(), N, first, last, upper);
            buildEnvelope(ws.spline, typeSpline, minCount, ws.minima.positions.data(),
                          ws.minima.values.data(), N, first, last, lower);
            for (int k = 0; k < N; ++k) {
                const double mean = (lower[k] + upper[k]) * half;
                work[k] = work[k] - mean;
            }
        }
        if (stop) break;
        for (int k = 0; k < N; ++k) sig[static_cast<size_t>(k)] = sig[static_cast<size_t>(k)] - work[k];
        std::copy(work, work + N, columns[static_cast<size_t>(i)].begin());
    }
    std::copy(sig.begin(), sig.end(), columns[static_cast<size_t>(i)].begin());
    columnsWritten = i + 1;
    if (residue != nullptr) *residue = sig;
    return 1;
}

} // namespace reference
