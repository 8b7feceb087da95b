/* Times the stand-in host's a \ b (hqoMldivide) for an n x n system, the
 * best of `reps` runs, with the matrix solve_vs_numpy.py builds. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "qornu.h"

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

int main(int argc, char** argv) {
    const int n = argc > 1 ? atoi(argv[1]) : 1000, reps = argc > 2 ? atoi(argv[2]) : 10;
    Matrix* a = hstCreateFull(n, n, 0);
    Matrix* b = hstCreateFull(n, 1, 0);
    /* A fixed, well-conditioned matrix: a hash in [0, 1) plus n on the diagonal. */
    for (long j = 0; j < n; ++j) {
        for (long i = 0; i < n; ++i)
            a->pr[j * n + i] = (double)((i * 7919 + j * 104729) % 1000) / 1000 + (i == j ? n : 0);
        b->pr[j] = 1;
    }
    double best = 1e30;
    for (int r = 0; r < reps; ++r) {
        const double t0 = now();
        Matrix* x = hqoMldivide(a, b);
        const double t = now() - t0;
        if (t < best) best = t;
        hstFreeMatrix(x);
    }
    printf("%.6f\n", best);
    return 0;
}
