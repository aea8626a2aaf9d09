/*
 * velsift ensembles: EEMD and CEEMDAN on the velsift decomposition.
 *
 * A layer above the core (libvelsift_ensemble, target velsift::ensemble):
 * it calls runEmd, or runSift for a settings record of velsift_sift.h, with
 * workspaces of its own, on worker threads inside each call, and gives the
 * same bits for any number of threads, on every build.
 * Unlike the core it needs the C++ runtime and the system's threads, which
 * the CMake target and velsift-ensemble.pc bring along.
 *
 * Typical call:
 *
 *     EnsembleSettings s;
 *     initEnsembleSettings(&s);          // mirror ends, not-a-knot, 10 passes, E = 100, 0.2
 *     s.numIMF = 8;
 *     double *columns[8] = { ... };      // 8 x N doubles
 *     int status = runEemd(VELSIFT_CALL_GUARD, &s, n, signal, columns);
 *
 * Definitions, with D(y, K) the velsift decomposition of y into K columns
 * (runEmd with the settings' end condition, spline kind, passes and autoIMF;
 * with a `sift` record, runSift with that record and numIMF K), normalized:
 * when fewer than K columns were written (an early stop, or one of the
 * record's decomposition-level rules), the residue moves to column K - 1 and
 * the columns between it and the last IMF are +0.0, so that a member's
 * missing IMFs add +0.0 to the sums while its residue column takes what is
 * left.
 *   EEMD: a = noiseStrength * std(x); member i decomposes x + a * w_i; column
 *         k is the mean over members (in member order) of D(x + a w_i, K)
 *         column k.
 *   CEEMDAN (the improved form of Colominas, Schlotthauer and Torres 2014):
 *         modes d_1 .. d_m, then +0.0 columns, then the last local mean
 *         r_m in column K - 1; the written columns add up to the signal.
 * The sums, means and standard deviations are taken in a fixed order; see
 * docs/ensembles.md.
 */
#ifndef VELSIFT_ENSEMBLE_H
#define VELSIFT_ENSEMBLE_H

#include <stdint.h>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Progress of a call: `done` of `total` member decompositions (E for EEMD,
 * E (K - 1) for CEEMDAN, whose last call jumps to `total` when it stops
 * before K - 1 modes). Called on the calling thread, with `done` never
 * decreasing, about every 50 ms while the call runs (not once per member)
 * and once with done == total when it ran to the end, so that a callback
 * costs the call next to nothing. Returns 0 to go on, anything else to ask
 * the call to stop: it then stops as soon as the members in flight end and
 * returns VELSIFT_STATUS_CANCELLED, with the columns' contents unspecified.
 * The last call's answer (done == total) is not asked for anything.
 */
typedef int (*EnsembleProgress)(void *context, long long done, long long total);

/* The most worker threads a call uses; numThreads above it is capped. */
#define VELSIFT_MAX_THREADS 1024

typedef struct EnsembleSettings {
    int toModifyBC;        /* VELSIFT_BC_*: 0 none, 1 extrapolation, 2 mirror */
    int typeSpline;        /* VELSIFT_SPLINE_*: 1 clamped, 2 not-a-knot, 3 natural */
    int numIMF;            /* K, the output columns, at least 1 */
    int numIteration;      /* sifting passes per IMF, at least 1 */
    int autoIMF;           /* as for runEmd: 1 when K was chosen automatically because the user gave 0 */
    double noiseStrength;  /* times the signal's standard deviation; finite, at least 0 */
    int ensembleSize;      /* E, at least 1 */
    uint64_t seed;         /* generated noise: member i's vector is ensembleNoise(seed, i, ...) */
    const double *noise;   /* NULL, or supplied noise: member i's N samples at noise[i * N] */
    int pairs;             /* 1: complementary pairs of generated noise, member 2j + 1 uses -w_2j
                              (E even; refused with supplied noise); 0: none */
    int numThreads;        /* 0 (or below): all cores; never more than E, nor
                              VELSIFT_MAX_THREADS, are used */
    EnsembleProgress progress;  /* NULL: none */
    void *progressContext;
    const SiftSettings *sift;   /* NULL: the members are runEmd's, from the fields above;
                                   else the record of the members' decompositions (below) */
} EnsembleSettings;

/*
 * The members' stop rules. A pointer rather than a record inside, so that
 * a caller that does not set it (initEnsembleSettings leaves NULL) keeps
 * every bit and byte of runEmd's members. With `sift` set, the record alone
 * decides the members' decompositions: its end condition, spline kind
 * (pchip too), numIMF (K, the columns), autoIMF and rules; the settings'
 * toModifyBC, typeSpline, numIMF, numIteration and autoIMF are not read. The
 * record is read during the call only; its measureModes does not matter
 * (the members are not measured). A record runSift refuses is refused.
 *   EEMD:    member i is D(x + a w_i, K) above, each member's own
 *            decomposition-level rules deciding its IMF count.
 *   CEEMDAN: E_k(w) is column k - 1 of D(w, K) and M(y) the last column of
 *            D(y, 2) with autoIMF 0, both under the record's rules. Before
 *            stage k it stops, as runSift does before an IMF, when r_{k-1}
 *            has at most maxNumExtrema extrema (maxNumExtrema >= 0), when
 *            S(x) > S(r_{k-1}) * tenToThe(maxEnergyRatio / 10.0)
 *            (maxEnergyRatio > 0; S and tenToThe as velsift_sift.h defines
 *            them), or when the first pass of D(r_{k-1}, 2) finds too few
 *            knots.
 * The fixed rule with both decomposition-level rules off gives the bits of
 * the same settings without the record.
 */

/* The defaults: mirror ends, not-a-knot splines, numIMF 1, 10 passes,
 * autoIMF 0, strength 0.2, E = 100, seed 0, generated noise, no pairs, all
 * cores, no progress, no sift record. */
void initEnsembleSettings(EnsembleSettings *settings);

/*
 * EEMD and CEEMDAN of `signal` (N = signalLength doubles, not changed) into
 * the settings' K columns: imfColumns holds K pointers, each to N doubles,
 * all K written. N = 0 reads no pointer but the settings, writes nothing and
 * returns 1.
 * Returns VELSIFT_STATUS_OK (1) when it ran; VELSIFT_STATUS_REFUSED (0) when
 * refused (nothing written): a NULL settings, signal, imfColumns or entry of
 * imfColumns, a signal with a sample that is not finite, a wrong call guard,
 * anything runEmd refuses (runSift, with a sift record), E below 1, pairs
 * with an odd E or with supplied noise, a strength that is negative or not
 * finite, supplied noise that is not finite; VELSIFT_STATUS_OUT_OF_MEMORY
 * (-1) when memory ran out (nothing written; but when a member's runSift
 * runs out of its own scratch, the columns' contents are unspecified);
 * VELSIFT_STATUS_CANCELLED (-2) when the progress callback asked to stop;
 * VELSIFT_STATUS_NOT_FINITE (-3) when the input was finite but a member's
 * decomposition, a standard deviation or the result overflowed (the columns
 * then hold no result). Never 1 with a column that is not finite.
 * The buffers must not overlap.
 *
 * Safe range. The standard deviations (of x, of CEEMDAN's residues r_k and
 * of E_1(w_i)) are the plain two-pass sums where those are finite, and
 * otherwise the same sums on the samples scaled by a power of two, so they
 * overflow only where the deviation itself is beyond the double range. What
 * is left is runEmd's range, every |sample| below 1e200 (see
 * docs/matlab-octave.md, Magnitude),
 * for what each member decomposes:
 *   EEMD:    x + a w_i, with a = strength std(x) <= 1.5 strength max|x|
 *            (N >= 2): safe while max|x| (1 + 1.5 strength max|w|) < 1e200;
 *            generated noise has |w| < 9, so max|x| < 1e200 / (1 + 14 strength).
 *   CEEMDAN: the noise w_i itself (max|w| < 1e200), and each stage's
 *            r_{k-1} + beta E_k(w_i): at stage 1 |beta E_1| <= a sqrt(N), so
 *            max|x| (1 + 1.5 strength sqrt(N)) < 1e200; later stages add
 *            strength std(r_{k-1}) E_k(w_i), of the scale of the noise
 *            itself, so max|x| (1 + 1.5 strength max|w|) < 1e200 as well.
 */
int runEemd(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
            const double *signal, double **imfColumns);
int runCeemdan(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
               const double *signal, double **imfColumns);

/*
 * The peak bytes runEemd and runCeemdan allocate themselves for these
 * settings and length, all of their blocks (workspaces, the workers' pools
 * and buffers, CEEMDAN's ring of results, the bookkeeping) at the most
 * they hold at once, counting as made the buffers some calls make only when
 * first needed. Not counted: the caller's signal, supplied noise and columns, and the threads'
 * stacks and records that the system and the C++ runtime keep for each
 * worker. 0 for N = 0; -1 when the call would be refused for its settings or
 * length (the samples are not read), or its size cannot be addressed.
 *
 * With T = min(E, numThreads or the cores, VELSIFT_MAX_THREADS) workers,
 * W = 152 + 24 N + 64 c the bytes of a worker's workspace, whose knot arrays
 * hold c = min(N + e, floor(N / 2) + e + 16) slots, the most a
 * decomposition can fill (e = 2, or 0 for VELSIFT_BC_NONE; about 7 doubles
 * a sample, where workspaceBytes's N + e slots make 11), and p, r, t, q the
 * sizes of a pointer, of a worker's record of buffers, of a std::thread and
 * of a parked column's entry (8, 48, 8 and 24 on 64-bit systems):
 *   eemdBytes    = T (W + 8 N (1 + P)) + r T + p T (1 + 2 P) + 4 K + 4 T
 *                  + 2 q T P + t T,
 *                  each worker a pool of P columns of N doubles: 9, and 3
 *                  for N >= 2^20 (one mode a kernel call there); K with a
 *                  record whose rule is not the fixed one without
 *                  decomposition-level rules, whose members are one runSift
 *                  call of K columns, p T K more then for their pointers:
 *                  beyond the output, independent of E and, but for 4 bytes
 *                  a column, of K;
 *   ceemdanBytes = 0 for K = 1; otherwise, with a ring of S = min(E,
 *                  2T + 2) slots, C = min(4T, max(1, floor(N / 16384)))
 *                  chunks of samples, A = min(E, 3T) for K >= 3 (else 0)
 *                  noise modes made ahead and B = 5 (S + 1) + 4 S + 5 C
 *                  + 2 A + t T,
 *                  8 S N + T (W + 24 N) + 16 N + r T + p (6 + S + K) + B
 *                  and, for K >= 3, 8 E N (the noise residues)
 *                  + 8 ceil(E / 64) + A (8 N + p): beyond E N independent
 *                  of E and K but for p K bytes of pointers and a bit a
 *                  member. With a record whose members are one runSift
 *                  call each, also, for K >= 3, 8 K N + T (8 K N + p K)
 *                  (buffers to redo a noise decomposition in).
 * With a sift record both add T (siftBytes(record, N) + m (K - 1)), each
 * worker's runSift scratch and report (m = sizeof(SiftModeReport), 32), and
 * ceemdanBytes, for K >= 3 with maxEnergyRatio > 0, 8 E + p (each member's
 * noise energy S(w_i)).
 */
long long eemdBytes(const EnsembleSettings *settings, int signalLength);
long long ceemdanBytes(const EnsembleSettings *settings, int signalLength);

/*
 * Member `member`'s generated noise: n standard Gaussian samples, a function
 * of (seed, member) alone, made with integer arithmetic and the double
 * operations +, -, *, / and sqrt only, so that every build gives the same
 * bits. Without pairs, member i's noise is ensembleNoise(seed, i); with
 * pairs, member 2j + 1's is the negation of member 2j's.
 */
void ensembleNoise(uint64_t seed, long long member, int n, double *out);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_ENSEMBLE_H */
