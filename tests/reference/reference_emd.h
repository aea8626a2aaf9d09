// A second, deliberately plain implementation of the whole decomposition:
// extrema with their end knots, the three spline systems, the envelope
// evaluation and the sifting driver. It shares no code with the library and
// keeps every buffer in std::vector, so that the randomized comparison tests
// can check the library against it bit for bit.
//
// Everything is written in the most literal way: straightforward loops, the
// linear segment search, each floating-point expression evaluated in the order
// the algorithm states. Buffers that the library keeps alive between passes
// (and, for a supplied workspace, between calls) are kept alive here too; as
// in the library, no result depends on what they held before the call.
#ifndef VELSIFT_REFERENCE_EMD_H
#define VELSIFT_REFERENCE_EMD_H

#include <vector>

namespace reference {

// The knots of one envelope. The vectors are sized to the capacity; the number
// of knots in use travels beside the set, as in the library.
struct Knots {
    std::vector<int> positions;
    std::vector<double> values;
};

// Scratch of the second-derivative systems; entries persist between builds.
struct SplineScratch {
    std::vector<double> rhs, sub, diag, super, m;
};

// Everything one decomposition keeps between passes. A Workspace made once and
// handed to many calls behaves like a supplied library workspace; a fresh one
// per call behaves like the workspace the library makes for itself.
struct Workspace {
    int length = 0;
    int capacity = 0;
    std::vector<double> work, upper, lower;
    Knots maxima, minima;
    SplineScratch spline;
};

// Zero-filled workspace for `length` samples; endKnots != 0 adds two slots.
Workspace makeWorkspace(int length, int endKnots);

// Strict interior extrema plus the end knots of toModifyBC 1 and 2, written
// into the persistent sets. Returns the same status the library defines.
int findExtrema(int toModifyBC, int length, const double *x, int &maxCount, int &minCount,
                Knots &maxima, Knots &minima);

// Envelope through n knots into output (sample j at entry j - first).
int buildEnvelope(SplineScratch &spline, int typeSpline, int n, const int *positions,
                  const double *values, int length, int first, int last, double *output);

// The three second-derivative systems and the solver, exposed for direct checks.
void solveTridiagonal(int count, const double *sub, const double *diag, double *super,
                      double *rhs, double *solution);
void splineNatural(SplineScratch &spline, int n, const int *positions, const double *values);
void splineClamped(SplineScratch &spline, int n, const int *positions, const double *values,
                   double startSlope, double endSlope);
void splineNotAKnot(SplineScratch &spline, int n, const int *positions, const double *values);

// The decomposition. `signal` is the input (left alone); `columns` holds numIMF
// columns of N doubles that the caller pre-filled; `residue` receives the final
// residue (what the library leaves in its signal buffer). `workspace` may be
// null (a fresh one is used) or one made by makeWorkspace for the same N with
// endKnots 1 when toModifyBC is 1 or 2. Returns 1 when it ran, 0 when the
// call is refused (toModifyBC outside 0..2, typeSpline outside 1..3,
// numIMF < 1, N < 1), and then writes nothing.
int referenceEmd(int toModifyBC, int typeSpline, int numIMF, int numIteration, int autoIMF,
                 const std::vector<double> &signal, std::vector<std::vector<double>> &columns,
                 int &columnsWritten, std::vector<double> *residue = nullptr,
                 Workspace *workspace = nullptr);

} // namespace reference

#endif // VELSIFT_REFERENCE_EMD_H
