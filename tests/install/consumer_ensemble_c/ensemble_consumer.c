/* A C99 program using the installed ensembles: EEMD and CEEMDAN of a short
   signal on two threads (so that the threads and the C++ runtime really are
   linked); CEEMDAN's columns add up to the signal, and a refused call writes
   nothing. Built by CMake and by `cc $(pkg-config ...)`. */
#include <math.h>
#include <stdio.h>
#include <velsift/velsift_ensemble.h>

#define N 128
#define K 4

int main(void)
{
    double signal[N], out[K][N];
    double *columns[K];
    EnsembleSettings s;
    int i, k;

    for (k = 0; k < K; ++k) {
        columns[k] = out[k];
        for (i = 0; i < N; ++i) out[k][i] = -1.0;
    }
    for (i = 0; i < N; ++i) signal[i] = sin(0.4 * i) + 0.3 * sin(0.05 * i);
    initEnsembleSettings(&s);
    s.numIMF = K;
    s.ensembleSize = 8;
    s.numThreads = 2;
    s.pairs = 1;

    s.ensembleSize = 7;
    if (runEemd(VELSIFT_CALL_GUARD, &s, N, signal, columns) != 0 || out[0][0] != -1.0) return 1;
    s.ensembleSize = 8;
    if (runEemd(VELSIFT_CALL_GUARD, &s, N, signal, columns) != 1) return 2;
    if (runCeemdan(VELSIFT_CALL_GUARD, &s, N, signal, columns) != 1) return 3;
    for (i = 0; i < N; ++i) {
        double sum = 0.0;
        for (k = 0; k < K; ++k) sum += out[k][i];
        if (fabs(sum - signal[i]) > 1e-9) return 4;
    }
    printf("ensemble_consumer: EEMD and CEEMDAN from velsift %s\n", VELSIFT_VERSION);
    return 0;
}
