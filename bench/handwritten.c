/* The hand-written C that the programs of bench/programs/ are measured
 * against: the same algorithms as a C programmer writes them, compiled with
 * the flags vrtc gives the C compiler (-std=c99 -O2 -ffp-contract=off, see
 * bench/CMakeLists.txt), so that only the generated code differs. Each
 * gives the same result as its program, bit for bit; the benchmark checks
 * that before it times anything. */
#include <math.h>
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
