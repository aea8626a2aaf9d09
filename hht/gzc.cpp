#include "hht/hht_internal.h"

namespace velsift {

namespace {

// The zero crossings and strict extrema of c in increasing order into
// points; returns their number (at most 2 n).
int criticalPoints(int n, const double *c, double *points)
{
    int count = 0;
    int lastSigned = -1;  // the last sample < 0 or > 0
    for (int j = 0; j < n; ++j) {
        if (j > 0 && j + 1 < n) {
            const double a = c[j - 1], b = c[j], d = c[j + 1];
            if ((b > a && b > d) || (b < a && b < d)) {
                // The vertex of the parabola through the three samples,
                // within half a sample of j.
                const double offset = ((a - d) * 0.5) / ((a - b * 2.0) + d);
                const double at = (double)j + offset;
                // An extremum placed before a crossing found just before it
                // keeps the order.
                points[count] = (count > 0 && at < points[count - 1]) ? points[count - 1] : at;
                ++count;
            }
        }
        if (c[j] < 0.0 || c[j] > 0.0) {
            if (lastSigned >= 0 && ((c[j] > 0.0) != (c[lastSigned] > 0.0))) {
                double at;
                if (lastSigned + 1 == j) {
                    at = (double)lastSigned + c[lastSigned] / (c[lastSigned] - c[j]);
                } else {
                    at = ((double)lastSigned + (double)j) * 0.5;  // the middle of the zeros
                }
                // The crossing lies before sample j, so before the extremum
                // that sample j - 1 may have added: insert it in order.
                int slot = count;
                while (slot > 0 && points[slot - 1] > at) {
                    points[slot] = points[slot - 1];
                    --slot;
                }
                points[slot] = at;
                ++count;
            }
            lastSigned = j;
        }
    }
    return count;
}

double inverseOrZero(double span) { return span > 0.0 ? 1.0 / span : 0.0; }

// GZC's frequency of quarter j (points j, j + 1) of count points.
double quarterFrequency(const double *p, int count, int j)
{
    double sum = 0.0;
    double weight = 0.0;
    const double q = p[j + 1] - p[j];
    if (q > 0.0) {
        sum = sum + 4.0 * inverseOrZero(q * 4.0);
        weight = weight + 4.0;
    }
    if (j >= 1 && p[j + 1] - p[j - 1] > 0.0) {
        sum = sum + 2.0 * inverseOrZero((p[j + 1] - p[j - 1]) * 2.0);
        weight = weight + 2.0;
    }
    if (j + 2 < count && p[j + 2] - p[j] > 0.0) {
        sum = sum + 2.0 * inverseOrZero((p[j + 2] - p[j]) * 2.0);
        weight = weight + 2.0;
    }
    for (int i = 0; i < 4; ++i) {
        const int from = j - 3 + i;
        const int to = j + 1 + i;
        if (from >= 0 && to < count && p[to] - p[from] > 0.0) {
            sum = sum + inverseOrZero(p[to] - p[from]);
            weight = weight + 1.0;
        }
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

}  // namespace

int gzcFrequency(int n, const double *c, double fs, double *frequency, double *phase,
                 double *points)
{
    const int count = criticalPoints(n, c, points);
    int j = 0;
    double g = 0.0;
    double before = 0.0;
    double running = 0.0;
    bool fresh = true;
    for (int k = 0; k < n; ++k) {
        // The quarter of sample k: the last j with p[j] <= k, at most count - 2.
        bool moved = fresh;
        while (j + 2 < count && points[j + 1] <= (double)k) {
            ++j;
            moved = true;
        }
        if (moved && count >= 2) g = quarterFrequency(points, count, j);
        fresh = false;
        if (k > 0) running = running + (before + g) * kPi;
        if (phase) phase[k] = running;
        frequency[k] = g * fs;
        before = g;
    }
    return count;
}

}  // namespace velsift
