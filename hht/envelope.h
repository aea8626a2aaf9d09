// The amplitude envelope of the AM-FM split: a curve through |F| at the
// strict extrema of F, drawn by the core's splines and end conditions.
#ifndef VELSIFT_HHT_ENVELOPE_H
#define VELSIFT_HHT_ENVELOPE_H

namespace velsift {

// Scratch of one envelope for signals of up to `capacity` samples: two knot
// sets of capacity + 2 slots (end knots) and the spline's two rows.
struct EnvelopeScratch {
    int capacity;
    int *positions;      // the knots, end knots included
    double *values;
    int *spareX;         // the second set placeEndKnots fills, not read
    double *spareY;
    double *m;           // second derivatives, or pchip's slopes
    double *t;
    double *magnitude;   // |F|, the samples the end conditions read
};

// Allocates the scratch; 1, or -1 (nothing held) when memory ran out.
int createEnvelopeScratch(EnvelopeScratch *scratch, int capacity);
void freeEnvelopeScratch(EnvelopeScratch *scratch);

// The envelope of |f| (n samples, n <= capacity) into out: knots at the
// strict extrema of f (f[k] above or below both neighbours), end knots by
// toModifyBC, the spline kind typeSpline (1 .. 4); two knots make a line,
// three a parabola (pchip: its cubic), fewer the constant max |f|.
void drawAmplitudeEnvelope(EnvelopeScratch *scratch, int toModifyBC, int typeSpline, int n,
                           const double *f, double *out);

}  // namespace velsift

#endif  // VELSIFT_HHT_ENVELOPE_H
