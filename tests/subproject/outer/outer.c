/* Decomposes a short signal through velsift built as part of this project
   and prints the version of the header it was compiled with. */
#include <stdio.h>
#include <velsift/velsift.h>

#define N 32
#define K 3

int main(void)
{
    double signal[N], out[K][N];
    double *columns[K];
    int written = 0;
    int i;

    for (i = 0; i < K; ++i) columns[i] = out[i];
    for (i = 0; i < N; ++i) signal[i] = (double)((i * 7) % 5) + 0.5 * i;
    if (runEmd(VELSIFT_CALL_GUARD, 2, 2, K, 10, 0, N, signal, &written, columns, NULL) != 1
        || written < 2) {
        return 1;
    }
    printf("outer: velsift %s\n", VELSIFT_VERSION);
    return 0;
}
