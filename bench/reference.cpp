// The literal loops the operations are defined by, and plain element
// accessors. Kept in a file of their own so that none of them is inlined
// into a benchmark loop.
#include <cstring>

#include "bench.hpp"

namespace bench {

void literalProduct(double* c, const double* a, const double* b, int r, int k, int cols) {
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < r; ++i) {
            double s = 0.0;
            for (int l = 0; l < k; ++l)
                s += a[i + static_cast<std::size_t>(l) * r] * b[l + static_cast<std::size_t>(j) * k];
            c[i + static_cast<std::size_t>(j) * r] = s;
        }
}

namespace {

template <class Step>
void fold(double* out, const double* x, int m, int n, Step step) {
    for (int j = 0; j < n; ++j) {
        const double* col = x + static_cast<std::size_t>(j) * m;
        double v = col[0];
        for (int l = 1; l < m; ++l) v = step(v, col[l]);
        out[j] = v;
    }
}

}  // namespace

void literalColumnSums(double* out, const double* x, int m, int n) {
    fold(out, x, m, n, [](double s, double y) { return s + y; });
}

void literalColumnMax(double* out, const double* x, int m, int n) {
    fold(out, x, m, n, [](double v, double y) { return y > v ? y : v; });
}

void literalColumnMin(double* out, const double* x, int m, int n) {
    fold(out, x, m, n, [](double v, double y) { return y < v ? y : v; });
}

double plainGet(const Matrix* a, int i, int j) {
    return a->pr[static_cast<std::size_t>(j - 1) * a->m + (i - 1)];
}

void plainSet(Matrix* a, int i, int j, double v) {
    a->pr[static_cast<std::size_t>(j - 1) * a->m + (i - 1)] = v;
}

double plainGetVector(const Matrix* a, int k) { return a->pr[k - 1]; }

void plainSetVector(Matrix* a, int k, double v) { a->pr[k - 1] = v; }

}  // namespace bench
