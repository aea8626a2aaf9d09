/*
 * velsift Hilbert-Huang analysis: the instantaneous amplitude, phase and
 * frequency of intrinsic mode functions, and the Hilbert spectrum.
 *
 * A layer above the core (libvelsift_hht, target velsift::hht). Plain C
 * records and functions, no global state but FFTW's planner, which the
 * library guards: calls that share no buffer may run on different threads.
 *
 * Typical call:
 *
 *     HhtSettings s;
 *     initHhtSettings(&s);              // hilbert, fs = 1, mirror ends, not-a-knot, 10 rounds
 *     s.method = VELSIFT_HHT_DQ;
 *     s.sampleRate = 100.0;
 *     const double *imfs[3] = { ... };  // 3 x N doubles
 *     double *amp[3] = { ... }, *freq[3] = { ... };
 *     int status = runHht(VELSIFT_CALL_GUARD, &s, 3, n, imfs, amp, NULL, freq);
 *
 * Methods (Huang et al. 2009, "On instantaneous frequency"), for one
 * column c[0 .. N-1]; f is in cycles per sample times sampleRate:
 *   HILBERT  z = c + i H{c} by the DFT of length N: bins 1 .. ceil(N/2) - 1
 *            doubled, bin N/2 kept for even N, the others zeroed. a = |z|,
 *            phase = the unwrapped angle of z. Where the phase runs
 *            backwards the frequency is negative and is reported as such.
 *            Needs FFTW (velsiftHhtHasFft()) or settings->analytic.
 *   NHT      the AM-FM split below, then HILBERT of the FM part F; a = the
 *            AM part. A frequency below zero (the analytic phase of F running
 *            backwards) is reported as 0. Needs what HILBERT needs.
 *   DQ       the AM-FM split, then the phase atan2(q, F), q = sqrt((1 - F)
 *            (1 + F)) where F falls and -q where it rises (the slope's sign
 *            from F[k+1] - F[k-1], one-sided at the ends; a zero slope keeps
 *            the sign before it, falling at the start): the arccos of F in
 *            the quadrant of the slope, sound at |F| = 1. Where |F| > 0.999
 *            (within 0.045 rad of a crest, where an error e of F would
 *            become sqrt(2 e) of phase) the phase of each such run of
 *            samples is the line between the samples on either side of it
 *            (a run at an end keeps its own). Frequency: the central
 *            difference of the phase (one-sided at the ends) over 2 pi,
 *            below zero reported as 0.
 *   GZC      generalized zero-crossing: the critical points (zero crossings,
 *            placed by linear interpolation, and strict extrema, placed at
 *            the vertex of the parabola through the sample and its
 *            neighbours) split the column into quarter waves; a sample in
 *            the quarter [p_j, p_j+1) has f = (4 f4 + 2 (f2a + f2b) + (f1a +
 *            .. + f1d)) / 12 with f4 = 1 / (4 (p_j+1 - p_j)), the two half
 *            periods 2 (p_j+1 - p_j-1), 2 (p_j+2 - p_j) and the four whole
 *            periods p_j+1+i - p_j-3+i (i = 0 .. 3); those reaching past
 *            the column's critical points are left out and the weights
 *            renormalized. Before the first and after the last critical
 *            point the nearest quarter's value holds. a = the AM part,
 *            phase = the running sum of 2 pi f / sampleRate (trapezoid).
 * Frequency of HILBERT and NHT: with d[k] the angle of z[k+1]
 * against z[k] wrapped into (-pi, pi], f[k] = (d[k-1] + d[k]) / 2 / (2 pi)
 * (d[0] and d[N-2] at the ends); the phase is phase[0] = angle(z[0]),
 * phase[k+1] = phase[k] + d[k]; DQ's phase starts so, from F + i q.
 *
 * The AM-FM split (NHT, DQ, GZC): F = c; then up to maxRounds times, while
 * some |F| > 1 (the first round always runs): e = the envelope of |F|
 * through its knots at the strict extrema k of F, of the values |p| with p
 * = F[k] - ((a - b) (a - b)) / (((a - F[k] 2) + b) 8), a = F[k-1], b =
 * F[k+1]: the peak of the parabola through the three samples, which a peak
 * between samples leaves above the sample. e is drawn by the core's
 * envelope code with the settings' end condition and spline kind; where e
 * <= 0 or F / e overflows (a spline that dips) e takes |F|, or 1 where F is
 * 0; a round that would take some a * e beyond the double range (a column
 * far from an IMF, whose rounds diverge) is not taken and ends the split;
 * else F = F / e and
 * a = a * e (a = 1 before the first round). F is clamped to [-1, 1] after
 * the last round. With fewer than two knots the envelope is max |F|.
 *
 * Bits: DQ, GZC and the split of NHT use +, -, *, /, sqrt and comparisons
 * only (atan2 and arccos are the library's own, velsiftAtan2 and
 * velsiftAcos), in a fixed order, and give the same bits on every build.
 * HILBERT and NHT's transform depend on FFTW's plan (FFTW_ESTIMATE, so
 * the same on every run of one build); their amplitude agrees with the
 * analytic signal's definition to about 1e-13 relative to max |c|.
 */
#ifndef VELSIFT_HHT_H
#define VELSIFT_HHT_H

#include <stdint.h>

#include <velsift/velsift.h>

#ifdef __cplusplus
extern "C" {
#endif

/* HhtSettings.method */
#define VELSIFT_HHT_HILBERT 1
#define VELSIFT_HHT_NHT 2
#define VELSIFT_HHT_DQ 3
#define VELSIFT_HHT_GZC 4

/* The most rounds of the AM-FM split a call takes. */
#define VELSIFT_HHT_MAX_ROUNDS 100

/* The most frequency bins a spectrum may have. */
#define VELSIFT_HHT_MAX_BINS 100000

/*
 * A transform of the caller's for HILBERT and NHT, in place of FFTW's (a
 * MEX module calls its host's fft): writes the analytic signal re + i im of
 * x[0 .. n-1] as HILBERT defines it (hhtOneSided applies the weights to a
 * DFT). Returns VELSIFT_STATUS_OK; anything else stops runHht, which then
 * returns it (VELSIFT_STATUS_OUT_OF_MEMORY, or VELSIFT_STATUS_REFUSED for
 * any other value) with the outputs' contents unspecified.
 */
typedef int (*HhtAnalyticSignal)(void *context, int n, const double *x, double *re, double *im);

typedef struct HhtSettings {
    int method;         /* VELSIFT_HHT_* */
    double sampleRate;  /* fs > 0 and finite; 1 gives cycles per sample */
    int toModifyBC;     /* the split's end condition, VELSIFT_BC_* */
    int typeSpline;     /* the split's envelope: VELSIFT_SPLINE_* 1 .. 3, or 4 (pchip) */
    int maxRounds;      /* rounds of the split, 1 .. VELSIFT_HHT_MAX_ROUNDS */
    HhtAnalyticSignal analytic;  /* NULL: FFTW's transform */
    void *analyticContext;
} HhtSettings;

/* The one-sided weights of HILBERT on a DFT X[0 .. n-1] of n real samples
 * (re + i im), in place: bins 1 .. ceil(n / 2) - 1 doubled, bin 0 and (n
 * even) bin n / 2 kept, the others zeroed; its inverse DFT (with the 1 / n)
 * is the analytic signal. */
void hhtOneSided(int n, double *re, double *im);

/* The defaults: HILBERT, fs = 1, mirror ends, not-a-knot, 10 rounds, FFTW. */
void initHhtSettings(HhtSettings *settings);

/* 1 when the library was built with FFTW (HILBERT and NHT without a
 * transform of the caller's), else 0. */
int velsiftHhtHasFft(void);

/*
 * The instantaneous amplitude, phase (radians) and frequency of K =
 * numColumns columns of N = signalLength samples: columns holds K pointers
 * to N doubles (not changed); amplitude, phase and frequency are each NULL
 * (not wanted) or K pointers to N doubles, all written.
 * Returns VELSIFT_STATUS_OK (1); VELSIFT_STATUS_REFUSED (0), nothing
 * written, for: a wrong call guard, a NULL settings, columns or entry of it
 * or of a wanted output, K < 1, N < 3, an unknown method, HILBERT or NHT in
 * a build without FFTW and without settings->analytic, fs <= 0 or not
 * finite, an unknown end condition or spline kind, maxRounds out of range,
 * a sample that is not finite, a column whose samples are all equal, N
 * above maxSignalLength(toModifyBC); VELSIFT_STATUS_OUT_OF_MEMORY (-1),
 * nothing written; what settings->analytic returned when it failed;
 * VELSIFT_STATUS_NOT_FINITE (-3) when the samples were finite but an
 * amplitude, phase or frequency is not (samples near the end of the double
 * range, or fs that large): the outputs then hold no result. Never 1 with
 * an output that is not finite.
 * Buffers must not overlap.
 * Range: every finite sample. Each column is first scaled by the power of
 * two that brings its largest |sample| into [1, 2), which changes no bit of
 * a quotient or product of the methods but keeps their squares and spline
 * sums in range, and its amplitude scaled back: c times 2^j gives a times
 * 2^j and the same phase and frequency.
 */
int runHht(int32_t callGuard, const HhtSettings *settings, int numColumns, int signalLength,
           const double *const *columns, double **amplitude, double **phase,
           double **frequency);

/* The message of runHht's refusal for these arguments (the samples read),
 * a static string; NULL when runHht would not refuse. */
const char *hhtRefusal(int32_t callGuard, const HhtSettings *settings, int numColumns,
                       int signalLength, const double *const *columns);

/*
 * The Hilbert spectrum, as MATLAB's hht defines it: M bins of centres
 * fmin + m * resolution, m = 0 .. M-1, M = floor((fmax - fmin) /
 * resolution + 1e-9) + 1; a sample of frequency f with fmin <= f <= fmax
 * falls into bin m = floor((f - fmin) / resolution + 0.5) (at most M - 1),
 * the others into none. Cell (m, n) holds the sum, over the columns in
 * order, of a[n] * a[n] of those whose sample n falls into bin m; a cell
 * with 10 log10(value) < minThresholdDb is then 0.
 */
typedef struct HhtSpectrumSettings {
    double fmin;            /* finite, >= 0 */
    double fmax;            /* finite, > fmin */
    double resolution;      /* finite, > 0 */
    double minThresholdDb;  /* -inf (nothing cleared) or finite */
} HhtSpectrumSettings;

/* MATLAB's defaults for a sample rate fs: [0, fs / 2], (fmax - fmin) / 100,
 * -inf: 101 bins. */
void initHhtSpectrumSettings(HhtSpectrumSettings *spectrum, double sampleRate);

/* M for these settings; 0 when they are refused: a NULL, limits not
 * finite, negative or out of order, a resolution not > 0 or not finite, a
 * threshold that is NaN or +inf, or more than VELSIFT_HHT_MAX_BINS bins. */
int hhtBinCount(const HhtSpectrumSettings *spectrum);

/*
 * The spectrum into hs, M x N doubles, bin m of sample n at hs[m + M n]
 * (column-major, MATLAB's layout); marginal: M doubles, bin m the sum over
 * n of cell (m, n) in order of n. frequency and amplitude hold K pointers
 * to N doubles, as runHht writes them. Returns 1; 0 (nothing written) for
 * refused settings, K < 1, N < 1, a NULL pointer or a frequency or
 * amplitude that is not finite; hhtMarginal -1 (nothing written) when
 * memory ran out. A cell overflows to +inf where a^2 does (a above 1e154).
 */
int hhtSpectrum(const HhtSpectrumSettings *spectrum, int numColumns, int signalLength,
                const double *const *frequency, const double *const *amplitude, double *hs);
int hhtMarginal(const HhtSpectrumSettings *spectrum, int numColumns, int signalLength,
                const double *const *frequency, const double *const *amplitude,
                double *marginal);

/* The instantaneous energy of each column, energy[k][n] = a[k][n] *
 * a[k][n] (MATLAB's imfinse). Returns 1; 0 for K < 1, N < 1 or a NULL. */
int hhtEnergy(int numColumns, int signalLength, const double *const *amplitude,
              double **energy);

/* The library's own arctangent of y / x in the quadrant of (x, y) and
 * arccos, from +, -, *, / and sqrt: within 2 ulp of a correctly rounded
 * result, the same bits on every build. velsiftAtan2(0, 0) is 0; NaN in,
 * NaN out; velsiftAcos of |x| > 1 is NaN. */
double velsiftAtan2(double y, double x);
double velsiftAcos(double x);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_HHT_H */
