#include "hht/envelope.h"

#include <stdlib.h>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "core/passes/end_conditions.h"
#include "core/passes/segment_math.h"
#include "core/spline/chain.h"
#include "core/spline/clamped_chain.h"
#include "core/spline/natural_chain.h"
#include "core/spline/not_a_knot_chain.h"
#include "core/spline/pchip_slopes.h"
#include "core/spline/spline_math.h"

namespace velsift {

namespace {

template <class Chain>
void solveChain(const int *x, const double *y, int count, double *m, double *t)
{
    Chain c{};
    c.x = x;
    c.y = y;
    c.m = m;
    c.t = t;
    c.out = m;
    c.n = count;
    c.start();
    finishOne(c, c.firstRow());
}

// Second derivatives (slopes for pchip) of count >= 4 knots (3 for pchip).
void solveKnots(int typeSpline, const int *x, const double *y, int count, double *m, double *t)
{
    switch (typeSpline) {
    case VELSIFT_SPLINE_CLAMPED:
        solveChain<ClampedChain<1>>(x, y, count, m, t);
        break;
    case VELSIFT_SPLINE_NATURAL:
        solveChain<NaturalChain<1>>(x, y, count, m, t);
        break;
    case VELSIFT_SPLINE_PCHIP:
        pchipSlopes(x, y, count, m);
        break;
    default:
        solveChain<NotAKnotChain<1>>(x, y, count, m, t);
        break;
    }
}

// The cubic pieces over samples 0 .. n-1, each sample on a knot taking the
// knot's value, the samples outside the knots the end pieces', as the
// passes draw them.
void drawPieces(const int *x, const double *y, const double *m, int count, bool hermite, int n,
                double *out)
{
    int k = 0;
    double p = 0.0, q = 0.0, r = 0.0;
    segmentPolynomial(x, y, m, k, hermite, p, q, r);
    for (int j = 0; j < n; ++j) {
        while (k < count - 2 && j >= x[k + 1]) {
            ++k;
            segmentPolynomial(x, y, m, k, hermite, p, q, r);
        }
        if (j == x[k]) {
            out[j] = y[k];
        } else if (j == x[k + 1]) {
            out[j] = y[k + 1];
        } else {
            out[j] = cubicAt<ScalarLanes>(r, q, p, y[k], positionDifference(j, x[k]));
        }
    }
}

void drawLowOrder(const int *x, const double *y, int count, int n, double *out)
{
    if (count == 2) {
        if (x[1] == x[0]) {
            for (int j = 0; j < n; ++j) out[j] = y[0];
            return;
        }
        const double c1 = (y[1] - y[0]) / positionDifference(x[1], x[0]);
        for (int j = 0; j < n; ++j) out[j] = positionDifference(j, x[0]) * c1 + y[0];
        return;
    }
    const double dx1 = positionDifference(x[1], x[0]);
    const double dx2 = positionDifference(x[2], x[0]);
    const double dy1 = y[1] - y[0];
    const double dy2 = y[2] - y[0];
    const double c2 = (dy2 / dx2 - dy1 / dx1) / (dx2 - dx1);
    const double c1 = ((dx2 / dx1) * dy1 - (dx1 / dx2) * dy2) * (1.0 / (dx2 - dx1));
    for (int j = 0; j < n; ++j) {
        const double t = positionDifference(j, x[0]);
        out[j] = (t * c1 + y[0]) + (t * c2) * t;
    }
}

// |peak| of the parabola through the extremum b and its neighbours a, d:
// a peak that falls between samples is higher than the sample, and an
// envelope through the sample would leave |F| short of 1 there, which
// DQ's arccos turns into a phase error of up to half a sample.
double peakBetweenSamples(double a, double b, double d)
{
    const double curvature = (a - b * 2.0) + d;
    const double v = b - ((a - d) * (a - d)) / (curvature * 8.0);
    return v < 0.0 ? -v : v;
}

}  // namespace

int createEnvelopeScratch(EnvelopeScratch *scratch, int capacity)
{
    const size_t slots = (size_t)capacity + 2;
    scratch->capacity = capacity;
    scratch->positions = (int *)malloc(slots * sizeof(int));
    scratch->spareX = (int *)malloc(slots * sizeof(int));
    scratch->values = (double *)malloc(slots * sizeof(double));
    scratch->spareY = (double *)malloc(slots * sizeof(double));
    scratch->m = (double *)malloc(slots * sizeof(double));
    scratch->t = (double *)malloc(slots * sizeof(double));
    scratch->magnitude = (double *)malloc((size_t)capacity * sizeof(double));
    if (!scratch->positions || !scratch->spareX || !scratch->values || !scratch->spareY ||
        !scratch->m || !scratch->t || !scratch->magnitude) {
        freeEnvelopeScratch(scratch);
        return -1;
    }
    return 1;
}

void freeEnvelopeScratch(EnvelopeScratch *scratch)
{
    free(scratch->positions);
    free(scratch->spareX);
    free(scratch->values);
    free(scratch->spareY);
    free(scratch->m);
    free(scratch->t);
    free(scratch->magnitude);
    scratch->positions = scratch->spareX = nullptr;
    scratch->values = scratch->spareY = scratch->m = scratch->t = scratch->magnitude = nullptr;
}

void drawAmplitudeEnvelope(EnvelopeScratch *s, int toModifyBC, int typeSpline, int n,
                           const double *f, double *out)
{
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
        const double v = f[j] < 0.0 ? -f[j] : f[j];
        s->magnitude[j] = v;
        if (v > largest) largest = v;
    }
    // The interior knots from slot 1 with end knots, as the passes' scan.
    const int first = (toModifyBC == VELSIFT_BC_NONE) ? 0 : 1;
    int interior = 0;
    for (int j = 1; j + 1 < n; ++j) {
        if ((f[j] > f[j - 1] && f[j] > f[j + 1]) || (f[j] < f[j - 1] && f[j] < f[j + 1])) {
            const double v = peakBetweenSamples(f[j - 1], f[j], f[j + 1]);
            s->positions[first + interior] = j;
            s->values[first + interior] = v;
            s->spareX[first + interior] = j;
            s->spareY[first + interior] = v;
            ++interior;
        }
    }
    int count = interior;
    if (toModifyBC != VELSIFT_BC_NONE) {
        ExtremaSet knots = {s->capacity + 2, s->positions, s->values};
        ExtremaSet spare = {s->capacity + 2, s->spareX, s->spareY};
        int spareCount = 0;
        placeLeftEndKnots(toModifyBC, n, s->magnitude, &knots, &spare);
        placeEndKnots(toModifyBC, n, s->magnitude, interior, interior, &count, &spareCount,
                      &knots, &spare);
        if (toModifyBC == VELSIFT_BC_MIRROR && interior < 1) {
            count = 0;  // the reserved slot holds no knot
        }
    }
    const bool hermite = typeSpline == VELSIFT_SPLINE_PCHIP;
    if (count >= 4 || (hermite && count == 3)) {
        solveKnots(typeSpline, s->positions, s->values, count, s->m, s->t);
        drawPieces(s->positions, s->values, s->m, count, hermite, n, out);
    } else if (count >= 2) {
        drawLowOrder(s->positions, s->values, count, n, out);
    } else {
        for (int j = 0; j < n; ++j) out[j] = largest;
    }
}

}  // namespace velsift
