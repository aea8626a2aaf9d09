/* A C99 program using the installed library through the documented includes:
   decomposes a short signal with its own workspace, checks that the written
   columns add up to it, and that a workspace for another length is refused
   with nothing written; then decomposes it under the Cauchy rule with a
   report. Built both by CMake and by `cc $(pkg-config ...)`. */
#include <math.h>
#include <stdio.h>
#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>

#define N 64
#define K 4

/* The codes are the ABI: programs built with the bare numbers must keep working. */
#if VELSIFT_BC_NONE != 0 || VELSIFT_BC_EXTRAPOLATE != 1 || VELSIFT_BC_MIRROR != 2 || \
    VELSIFT_SPLINE_CLAMPED != 1 || VELSIFT_SPLINE_NOT_A_KNOT != 2 || VELSIFT_SPLINE_NATURAL != 3
#error "the end condition and spline codes of velsift.h changed"
#endif

int main(void)
{
    double signal[N], input[N], out[K][N];
    double *columns[K];
    int written = 0;
    int i, k, status;
    EmdWorkspace *ws = NULL;
    EmdWorkspace *other = NULL;

    for (k = 0; k < K; ++k) {
        columns[k] = out[k];
        for (i = 0; i < N; ++i) out[k][i] = -1.0;
    }
    for (i = 0; i < N; ++i) input[i] = signal[i] = (double)((i * 37) % 11) - 0.25 * i;

    if (createWorkspace(&other, N - 1, 1) != 1) return 1;
    written = -7;
    status = runEmd(VELSIFT_CALL_GUARD, 2, 2, K, 10, 0, N, signal, &written, columns, other);
    freeWorkspace(other);
    if (status != 0 || written != -7 || out[0][0] != -1.0 || signal[5] != input[5]) return 2;

    if (createWorkspace(&ws, N, 1) != 1) return 3;
    status = runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, K, 10, 0, N,
                    signal, &written, columns, ws);
    freeWorkspace(ws);
    if (status != 1 || written < 2) return 4;
    for (i = 0; i < N; ++i) {
        double sum = 0.0;
        for (k = 0; k < written; ++k) sum += out[k][i];
        if (fabs(sum - input[i]) > 1e-9) return 5;
    }
    {
        SiftSettings settings;
        SiftModeReport modes[K - 1];
        SiftReport report;
        initSiftSettings(&settings);
        settings.numIMF = K;
        report.capacity = K - 1;
        report.modes = modes;
        for (i = 0; i < N; ++i) signal[i] = input[i];
        status = runSift(VELSIFT_CALL_GUARD, &settings, N, signal, columns, &report, NULL);
        if (status != 1 || report.columnsWritten < 2 || modes[0].passes < 1) return 6;
        for (i = 0; i < N; ++i) {
            double sum = 0.0;
            for (k = 0; k < report.columnsWritten; ++k) sum += out[k][i];
            if (fabs(sum - input[i]) > 1e-9) return 7;
        }
    }
    printf("c_consumer: %d columns from velsift %s\n", written, VELSIFT_VERSION);
    return 0;
}
