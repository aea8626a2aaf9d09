/* A C program using the installed library: decomposes a short signal and
   checks that the written columns add up to it. */
#include <math.h>
#include <stdio.h>
#include <velsift.h>

int main(void)
{
    enum { N = 64, K = 4 };
    double signal[N], input[N], out[K][N] = {{0}};
    double *columns[K] = {out[0], out[1], out[2], out[3]};
    for (int i = 0; i < N; ++i) {
        input[i] = signal[i] = (double)((i * 37) % 11) - 0.25 * i;
    }
    int written = 0;
    EmdWorkspace *ws = NULL;
    if (createWorkspace(&ws, N, 1) != 1) return 1;
    int status = runEmd(VELSIFT_CALL_GUARD, 2, 2, K, 10, 0, N, signal, &written, columns, ws);
    freeWorkspace(ws);
    if (status != 1 || written < 1) return 2;
    for (int i = 0; i < N; ++i) {
        double sum = 0.0;
        for (int k = 0; k < written; ++k) sum += out[k][i];
        if (fabs(sum - input[i]) > 1e-9) return 3;
    }
    printf("consumer: %d columns from velsift %s\n", written, VELSIFT_VERSION);
    return 0;
}
