/* The hand-written C that the programs of bench/programs/ are measured
 * against: the same algorithms as a C programmer writes them, compiled with
 * the flags vrtc gives the C compiler (-std=c99 -O2 -ffp-contract=off, see
 * bench/CMakeLists.txt), so that only the generated code differs. Each
 * gives the same result as its program, bit for bit; the benchmark checks
 * that before it times anything. */
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "libvrt.h"

/* collatz_total.qm in doubles, with fmod for the parity test. */
double handCollatzTotal(double N) {
    double total = 0.0, k;
    for (k = 1.0; k <= N; k += 1.0) {
        double n = k;
        while (n != 1.0) {
            if (fmod(n, 2.0) == 0.0)
                n = n / 2.0;
            else
                n = 3.0 * n + 1.0;
            total += 1.0;
        }
    }
    return total;
}

/* The same in 64-bit integers (the largest value reached from n <= 10^6
 * is below 2^36), for the cost of doubles and fmod. */
int64_t handCollatzTotalInt(int64_t N) {
    int64_t total = 0, k;
    for (k = 1; k <= N; ++k) {
        int64_t n = k;
        while (n != 1) {
            n = n % 2 == 0 ? n / 2 : 3 * n + 1;
            ++total;
        }
    }
    return total;
}

/* power_steps.qm for real A and B: C = B, then per step C = A * C (by
 * vrtMultiply) and C = C / norm(C(:)) + 0.5 * B as one loop over the
 * elements. The 2-norm is the square root of the plain sum of squares in
 * element order, as the compiled norm computes it for magnitudes between
 * 1e-140 and 1e140. */
void handPowerSteps(Matrix* C, Matrix* A, Matrix* B, int steps) {
    Matrix T = vrtInitialMatrix;
    int step, k, count;
    vrtCopy(C, B);
    count = B->m * B->n;
    for (step = 0; step < steps; ++step) {
        double sum = 0.0, norm;
        vrtMultiply(&T, A, C);
        for (k = 0; k < count; ++k) sum += T.pr[k] * T.pr[k];
        norm = sqrt(sum);
        for (k = 0; k < count; ++k) C->pr[k] = T.pr[k] / norm + 0.5 * B->pr[k];
    }
    vrtFreeMatrix(&T);
}

/* sum_loop.qm: the elements added in order. */
double handSumLoop(const double* a, int count) {
    double s = 0.0;
    int k;
    for (k = 0; k < count; ++k) s = s + a[k];
    return s;
}

/* gauss_seidel.qm: U is n x n, column-major, zeros with the first row 1. */
void handGaussSeidel(double* U, int n, int sweeps) {
    int t, i, j, k;
    for (k = 0; k < n * n; ++k) U[k] = 0.0;
    for (j = 0; j < n; ++j) U[(size_t)j * n] = 1.0;
    for (t = 0; t < sweeps; ++t)
        for (j = 1; j < n - 1; ++j)
            for (i = 1; i < n - 1; ++i) {
                double* c = U + (size_t)j * n + i;
                *c = (c[-1] + c[-n] + c[1] + c[n]) / 4.0;
            }
}

/* fib_sum.qm: the recursion on doubles. */
static double handFibr(double n) { return n < 2.0 ? n : handFibr(n - 1.0) + handFibr(n - 2.0); }

double handFibSum(double reps) {
    double s = 0.0, r;
    for (r = 1.0; r <= reps; r += 1.0) s += handFibr(27.0);
    return s;
}

/* text_build.qm: the character codes into an array of count doubles. */
void handTextBuild(double* s, int count) {
    int k;
    for (k = 1; k <= count; ++k) s[k - 1] = 97.0 + (double)(k % 26);
}

/* heat_steps.qm: the update into a second array, then copied back (the
 * slices overlap, so it cannot be written in place). */
void handHeatSteps(double* u, double* next, int n, int steps) {
    const double r = 0.25;
    int t, k;
    for (k = 0; k < n; ++k) u[k] = 0.0;
    u[(int)floor(n / 2.0 + 0.5) - 1] = 1.0;
    for (t = 0; t < steps; ++t) {
        for (k = 1; k < n - 1; ++k) next[k] = u[k] + r * ((u[k - 1] - 2.0 * u[k]) + u[k + 1]);
        for (k = 1; k < n - 1; ++k) u[k] = next[k];
    }
}
