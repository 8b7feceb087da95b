// Matrix products against single-threaded BLAS and the literal loop.
#include <complex>
#include <cstdlib>
#include <string>

#include "bench.hpp"

extern "C" {
// Fortran entry points: each argument goes by address, matrices are column-major, and each ld
// argument is the distance in elements between the starts of neighbouring columns. The dimensions
// are declared as int, so the linked BLAS must use 32-bit integers.
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
void zgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc);
void dgemv_(const char* t, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* beta, double* c, const int* ldc);
// OpenBLAS's own extension, not part of standard BLAS; the setting holds for the whole process.
void openblas_set_num_threads(int n);
}

namespace bench {

// Sets the count for both libraries while the object lives, so that ours and the reference run
// with as many threads. A count of 0 or less leaves both settings as they are.
ThreadCount::ThreadCount(int p) : p_(p) {
    if (p_ <= 0) return;
    setenv("VRT_NUM_THREADS", std::to_string(p).c_str(), 1);
    openblas_set_num_threads(p);
}

// Goes back to one thread, not to the count found on entry, so an inner object would leave an
// outer one's scope at one thread.
ThreadCount::~ThreadCount() {
    if (p_ <= 0) return;
    setenv("VRT_NUM_THREADS", "1", 1);
    openblas_set_num_threads(1);
}

namespace {

std::string shape(int r, int k, int c) {
    return std::to_string(r) + "×" + std::to_string(k) + " · " + std::to_string(k) + "×" +
           std::to_string(c);
}

}  // namespace

void addOurs(const std::string& name, void (*op)(Matrix*, Matrix*, Matrix*), bool complex, int r,
             int k, int c, int threads) {
    // A complex term takes 4 multiplies and 2 adds for the product and 2 adds to accumulate it, 8
    // in all; a real term takes 2. The leading double keeps the whole product out of int
    // arithmetic: for n = 1024, 2 * n^3 is 2^31, one more than a 32-bit int holds.
    const double flop = (complex ? 8.0 : 2.0) * r * k * c;
    // The captures are copies because the body runs only after registration has returned, when the
    // caller's strings and sizes are gone.
    add(name, flop, "flop", [=](benchmark::State& state) {
        // Has to be a named object: a temporary would reset the count at the end of this
        // statement, before anything is timed.
        ThreadCount count(threads);
        const std::int32_t flags = complex ? COMPLEX : 0;
        Record a(flags), b(flags), dst(flags);
        fillRandom(a, r, k, 1);
        fillRandom(b, k, c, 2);
        // One product before the loop, so that what only a first call into dst costs stays out of
        // the timing.
        op(dst, a, b);
        for (auto _ : state) {
            op(dst, a, b);
            keep(dst->pr);
        }
    });
}

// The counterpart of addOurs for real operands: the same shapes, fill arguments and flop count, so
// the ratio of the two rates is the inverse ratio of their times.
void addDgemm(const std::string& name, int r, int k, int c, int threads) {
    add(name, 2.0 * r * k * c, "flop", [=](benchmark::State& state) {
        ThreadCount count(threads);
        Record a, b;
        fillRandom(a, r, k, 1);
        fillRandom(b, k, c, 2);
        // The cast comes before the multiplication, so that r * c is computed in size_t and not in
        // int.
        std::vector<double> out = touched(static_cast<std::size_t>(r) * c);
        // BLAS takes its scalars by address, hence the named variables. With beta zero the old
        // contents of out are not read, so iterations do not build on each other.
        const double one = 1.0, zero = 0.0;
        for (auto _ : state) {
            // BLAS orders the sizes as rows, columns, inner dimension, hence r, c, k. The operands
            // are stored without gaps, so the leading dimensions are their row counts: r for a, k
            // for b, r for out.
            dgemm_("N", "N", &r, &c, &k, &one, a->pr, &r, b->pr, &k, &zero, out.data(), &r);
            keep(out.data());
        }
    });
}

void addDgemv(const std::string& name, int r, int k, int threads) {
    // The count addOurs gives for c = 1, so the two rates compare directly.
    add(name, 2.0 * r * k, "flop", [=](benchmark::State& state) {
        ThreadCount count(threads);
        Record a, x;
        fillRandom(a, r, k, 1);
        fillRandom(x, k, 1, 2);
        std::vector<double> out = touched(static_cast<std::size_t>(r));
        const double one = 1.0, zero = 0.0;
        const int inc = 1;
        for (auto _ : state) {
            dgemv_("N", &r, &k, &one, a->pr, &r, x->pr, &inc, &zero, out.data(), &inc);
            keep(out.data());
        }
    });
}

// A * A' of an n x k A: ours through vrtRealMatrixMultiply of A and its
// transpose (formed once, outside the timing); OpenBLAS's dsyrk, which sums
// one triangle of the result and leaves the other unwritten.
void addSymmetric(const std::string& name, int n, int k, int threads) {
    add(name, 2.0 * n * k * n, "flop", [=](benchmark::State& state) {
        ThreadCount count(threads);
        Record a, at, dst;
        fillRandom(a, n, k, 1);
        vrtTrans(at, a);
        vrtRealMatrixMultiply(dst, a, at);
        for (auto _ : state) {
            vrtRealMatrixMultiply(dst, a, at);
            keep(dst->pr);
        }
    });
}

void addDsyrk(const std::string& name, int n, int k, int threads) {
    // Counts the full product although one triangle is computed: for n = k = 1000 that is 2e9 flop
    // against about 1e9 done. addSymmetric counts the same way, which keeps the ratio one of
    // times.
    add(name, 2.0 * n * k * n, "flop", [=](benchmark::State& state) {
        ThreadCount count(threads);
        Record a;
        fillRandom(a, n, k, 1);
        std::vector<double> out = touched(static_cast<std::size_t>(n) * n);
        const double one = 1.0, zero = 0.0;
        for (auto _ : state) {
            // "U" with "N" asks for the upper triangle of A * A'; the order is n, and k is the
            // number of columns of a.
            dsyrk_("U", "N", &n, &k, &one, a->pr, &n, &zero, out.data(), &n);
            keep(out.data());
        }
    });
}

// BLAS takes complex values interleaved; the operands are converted once,
// outside the timing.
void addZgemm(const std::string& name, int r, int k, int c, int threads) {
    add(name, 8.0 * r * k * c, "flop", [=](benchmark::State& state) {
        ThreadCount count(threads);
        Record a(COMPLEX), b(COMPLEX);
        fillRandom(a, r, k, 1);
        fillRandom(b, k, c, 2);
        // Reads both pr and pi, so x must be a record made with COMPLEX. Elements keep their
        // column-major order.
        auto interleave = [](Matrix* x) {
            std::vector<std::complex<double>> v(static_cast<std::size_t>(x->m) * x->n);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = {x->pr[i], x->pi[i]};
            return v;
        };
        const auto za = interleave(a), zb = interleave(b);
        std::vector<std::complex<double>> out(static_cast<std::size_t>(r) * c);
        const std::complex<double> one = 1.0, zero = 0.0;
        for (auto _ : state) {
            zgemm_("N", "N", &r, &c, &k, &one, za.data(), &r, zb.data(), &k, &zero, out.data(), &r);
            keep(out.data());
        }
    });
}

namespace {

void addLiteral(const std::string& name, int r, int k, int c) {
    add(name, 2.0 * r * k * c, "flop", [=](benchmark::State& state) {
        Record a, b;
        fillRandom(a, r, k, 1);
        fillRandom(b, k, c, 2);
        std::vector<double> out = touched(static_cast<std::size_t>(r) * c);
        for (auto _ : state) {
            literalProduct(out.data(), a->pr, b->pr, r, k, c);
            keep(out.data());
        }
    });
}

}  // namespace

void registerProducts() {
    // Needed by the benchmarks registered with a thread count of 0, which take the setting as they
    // find it.
    openblas_set_num_threads(1);
    // Where multiplies and adds share the fused units, unfused code reaches at most half the fused
    // peak, so both targets are halved.
    const double realTarget = separateMulAddPipes() ? 0.9 : 0.45;
    const double complexTarget = separateMulAddPipes() ? 0.8 : 0.4;
    auto text = [](double t) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "≥ %.2g×", t);
        return std::string(buf);
    };

    // The scaling series of the square real product.
    for (int n = 64; n <= 2048; n *= 2) {
        const std::string size = std::to_string(n) + "×" + std::to_string(n);
        // registerLimits() refers to the 1024 and 2048 entries by this name without registering
        // them, so the name and those sizes must stay in step with it.
        const std::string ours = "product/real/ours/" + std::to_string(n);
        const std::string blas = "product/real/dgemm/" + std::to_string(n);
        addOurs(ours, vrtRealMatrixMultiply, false, n, n, n);
        addDgemm(blas, n, n, n);
        // A target of 0.0 makes the table print a dash and judge nothing, whatever the text says;
        // only n = 1024 is judged here.
        compare({"vrtRealMatrixMultiply", size, ours, blas, "OpenBLAS dgemm",
                 n == 1024 ? realTarget : 0.0, text(realTarget)});
        if (n == 1024) {
            addOurs("product/real/vrtMultiply/1024", vrtMultiply, false, n, n, n);
            compare({"vrtMultiply (real)", size, "product/real/vrtMultiply/1024", blas,
                     "OpenBLAS dgemm", realTarget, text(realTarget)});
            addLiteral("product/real/literal/1024", n, n, n);
            compare({"vrtRealMatrixMultiply", size, ours, "product/real/literal/1024", "literal loop",
                     100.0, "≥ 100×"});
        }
    }

    for (int n = 64; n <= 1024; n *= 2) {
        const std::string size = std::to_string(n) + "×" + std::to_string(n);
        const std::string ours = "product/complex/ours/" + std::to_string(n);
        const std::string blas = "product/complex/zgemm/" + std::to_string(n);
        // Goes through vrtMultiply, with all three records flagged complex; the judged size in
        // this series is 512.
        addOurs(ours, vrtMultiply, true, n, n, n);
        addZgemm(blas, n, n, n);
        compare({"vrtMultiply (complex)", size, ours, blas, "OpenBLAS zgemm",
                 n == 512 ? complexTarget : 0.0, text(complexTarget)});
    }

    // A matrix times a column streams the matrix once: bound by memory.
    addOurs("product/vector/ours/1000", vrtRealMatrixMultiply, false, 1000, 1000, 1);
    addDgemv("product/vector/dgemv/1000", 1000, 1000);
    compare({"vrtRealMatrixMultiply", shape(1000, 1000, 1), "product/vector/ours/1000",
             "product/vector/dgemv/1000", "OpenBLAS dgemv", 0.67, "≥ 0.67×"});

    // A * A' sums only half of its elements (the others are their mirrors);
    // the best BLAS kernel for it is dsyrk. The rate counts the whole
    // product's terms, as for dgemm.
    addSymmetric("product/symmetric/ours/1000", 1000, 1000, 0);
    addDsyrk("product/symmetric/dsyrk/1000", 1000, 1000, 0);
    compare({"vrtRealMatrixMultiply, A * A'", "1000×1000", "product/symmetric/ours/1000",
             "product/symmetric/dsyrk/1000", "OpenBLAS dsyrk", 0.67, "≥ 0.67×"});
    // The sizes differ, 1000 against 1024, which works because rates are compared, not times. The
    // dgemm entry comes from the loop above.
    compare({"vrtRealMatrixMultiply, A * A'", "1000×1000", "product/symmetric/ours/1000",
             "product/real/dgemm/1024", "OpenBLAS dgemm (1024²)", 0.0, "—"});

    // Thin shapes: an outer-product-like one with a large result, and a
    // long inner dimension with a small result.
    const int thin[2][3] = {{1000, 10, 1000}, {10, 1000, 10}};
    // The two shapes differ a hundredfold in work: 2 * 1000 * 10 * 1000 = 2e7 flop against 2 * 10
    // * 1000 * 10 = 2e5, so fixed costs per call weigh far more in the second.
    for (const auto& s : thin) {
        const std::string id = std::to_string(s[0]) + "x" + std::to_string(s[1]) + "x" + std::to_string(s[2]);
        addOurs("product/thin/ours/" + id, vrtRealMatrixMultiply, false, s[0], s[1], s[2]);
        addDgemm("product/thin/dgemm/" + id, s[0], s[1], s[2]);
        compare({"vrtRealMatrixMultiply", shape(s[0], s[1], s[2]), "product/thin/ours/" + id,
                 "product/thin/dgemm/" + id, "OpenBLAS dgemm", 0.5, "≥ 0.5×"});
    }
}

}  // namespace bench
