// The factorizations and the functions built on them (vrtcLinalg): lu,
// chol, qr, eig, svd, pinv, rank, cond, null, orth, expm, and the matrix
// norms (vrtcNormOf). Real operands only (complex ones are refused by
// name), except norm, rank and cond, which take complex ones (their
// singular values come from a real matrix of twice the size).
//
// Everything is hand-written in double, each loop in one fixed order, so
// that a result has the same bits on every target:
//   - lu: Gaussian elimination with partial pivoting (the largest
//     magnitude in the column, the first of equals);
//   - chol: the column-by-column Cholesky of the upper triangle;
//   - qr: Householder reflections, each chosen so that R's diagonal
//     element has the sign opposite to the column's leading element (a
//     column already zero below the diagonal is left as it is);
//   - svd: one-sided Jacobi rotations on the columns (of A' when A is
//     wide), values in descending order, bases completed by Gram-Schmidt;
//   - eig: cyclic Jacobi for symmetric matrices (values ascending);
//     otherwise reduction to Hessenberg form by stabilised elimination
//     and the shifted double-step QR iteration, vectors by inverse
//     iteration in complex arithmetic, each of unit 2-norm with its
//     largest component real;
//   - expm: scaling and squaring with the Pade approximant of degree 3,
//     5, 7, 9 or 13 that the 1-norm admits.
// The signs of singular and eigen vectors are this library's own (any
// sign gives a valid factorization).
//
// Working storage comes from the scratch records (at most three blocks
// per operation), so that a report in the middle leaves nothing behind.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = std::numeric_limits<double>::epsilon();

const char* const kNames[] = {"lu", "chol", "qr", "eig", "svd", "pinv", "rank", "cond", "null", "orth", "expm"};
static_assert(sizeof kNames / sizeof kNames[0] == VRTC_LA_COUNT, "a name per operation");

int rowsOf(Matrix* a) { return vrtcRows(a); }
int colsOf(Matrix* a) { return vrtcColumns(a); }

}  // namespace

double* vrtc::workBlock(std::size_t count) {
    Matrix* w = scratch(0);
    vrtAllocateMatrix(w, static_cast<int>(count) + 1, 1);
    return w->pr;
}

void vrtc::writeValues(Matrix* dst, int m, int n, const double* re, const double* im) {
    if (!dst) return;
    if (m == 0 || n == 0) {
        vrtcFree(dst);
        *dst = vrtInitialMatrix;
        dst->m = m;
        dst->n = n;
        return;
    }
    Result r(dst, false, false, m, n, im ? 1 : 0);
    const std::size_t count = static_cast<std::size_t>(m) * n;
    std::memcpy(r.get()->pr, re, count * sizeof(double));
    if (im) std::memcpy(r.get()->pi, im, count * sizeof(double));
    r.finish();
}

bool vrtc::optionIs(Matrix* a, const char* s) {
    if (!a || !a->string_flag) return false;
    const int count = vrtcRows(a) * vrtcColumns(a);
    if (count != static_cast<int>(std::strlen(s))) return false;
    for (int k = 0; k < count; ++k) {
        int c = static_cast<int>(a->pr[k]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != s[k]) return false;
    }
    return true;
}

namespace {

// The spacing of doubles at |x|: the language's eps(x).
double spacing(double x) {
    x = std::fabs(x);
    return std::nextafter(x, kInf) - x;
}

double hypot2(double x, double y) { return vshHypot(x, y); }

// ---- Dense column-major helpers ---------------------------------------------------

void identity(double* q, int m, int n) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) q[i + static_cast<std::size_t>(j) * m] = i == j ? 1.0 : 0.0;
}

// c (m x n) = a (m x k) * b (k x n), each element summed over k in order.
void multiply(double* c, const double* a, const double* b, int m, int k, int n) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            double s = 0.0;
            for (int p = 0; p < k; ++p) s += a[i + static_cast<std::size_t>(p) * m] * b[p + static_cast<std::size_t>(j) * k];
            c[i + static_cast<std::size_t>(j) * m] = s;
        }
}

double columnNorm(const double* x, int m) {
    double top = 0.0;
    for (int i = 0; i < m; ++i) top = std::fabs(x[i]) > top ? std::fabs(x[i]) : top;
    if (top == 0.0 || !std::isfinite(top)) return top;
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += (x[i] / top) * (x[i] / top);
    return top * std::sqrt(s);
}

// Fills the columns from..to-1 of the m-row q, whose first `from` columns
// are orthonormal, with an orthonormal completion: the unit vectors in
// order, each orthogonalised twice against the columns so far, kept when
// what remains is not negligible.
void complete(double* q, int m, int from, int to) {
    int e = 0;
    for (int j = from; j < to; ++j) {
        double* x = q + static_cast<std::size_t>(j) * m;
        for (;; ++e) {
            for (int i = 0; i < m; ++i) x[i] = i == e ? 1.0 : 0.0;
            for (int pass = 0; pass < 2; ++pass)
                for (int k = 0; k < j; ++k) {
                    const double* y = q + static_cast<std::size_t>(k) * m;
                    double d = 0.0;
                    for (int i = 0; i < m; ++i) d += y[i] * x[i];
                    for (int i = 0; i < m; ++i) x[i] -= d * y[i];
                }
            const double r = columnNorm(x, m);
            if (r > 0.5) {
                for (int i = 0; i < m; ++i) x[i] /= r;
                ++e;
                break;
            }
        }
    }
}

// ---- Reading operands and writing results -------------------------------------------

[[noreturn]] void report(int op, const char* what) {
    vrt::Message msg;
    msg << kNames[op] << ": " << what;
    fail(msg.text());
}

// A real operand's elements into w (complex and NaN-holding ones refused where noted).
void readReal(int op, Matrix* a, double* w) {
    if (vrtcIsComplex(a)) report(op, "complex arguments are not supported");
    const int count = rowsOf(a) * colsOf(a);
    for (int k = 0; k < count; ++k) w[k] = a->pr[k];
}

void checkFinite(const double* w, std::size_t count, const char* text) {
    for (std::size_t k = 0; k < count; ++k)
        if (!std::isfinite(w[k])) fail(text);
}

void writeScalar(Matrix* dst, double x) { writeValues(dst, 1, 1, &x, nullptr); }

// A square diagonal (or m x n with the values on its diagonal) of d.
void writeDiagonal(Matrix* dst, int m, int n, const double* d, double* w) {
    identity(w, m, n);
    for (int k = 0; k < m && k < n; ++k) w[k + static_cast<std::size_t>(k) * m] = d[k];
    writeValues(dst, m, n, w, nullptr);
}

// ---- svd -----------------------------------------------------------------------------

// The singular values of the m x n a (m >= n) by one-sided Jacobi: a
// becomes U's first n columns (scaled by the values until normalised), v
// (n x n) the right vectors, s the values, all sorted by descending value.
// order (n ints' room) holds the permutation on the way.
void jacobiSvd(double* a, int m, int n, double* v, double* s, double* swap) {
    identity(v, n, n);
    for (int sweep = 0; sweep < 80; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                double* x = a + static_cast<std::size_t>(p) * m;
                double* y = a + static_cast<std::size_t>(q) * m;
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 0; i < m; ++i) {
                    alpha += x[i] * x[i];
                    beta += y[i] * y[i];
                    gamma += x[i] * y[i];
                }
                if (gamma == 0.0 || std::fabs(gamma) <= kEps * std::sqrt(alpha) * std::sqrt(beta)) continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t), sn = c * t;
                for (int i = 0; i < m; ++i) {
                    const double xi = x[i], yi = y[i];
                    x[i] = c * xi - sn * yi;
                    y[i] = sn * xi + c * yi;
                }
                double* vx = v + static_cast<std::size_t>(p) * n;
                double* vy = v + static_cast<std::size_t>(q) * n;
                for (int i = 0; i < n; ++i) {
                    const double xi = vx[i], yi = vy[i];
                    vx[i] = c * xi - sn * yi;
                    vy[i] = sn * xi + c * yi;
                }
            }
        if (!rotated) break;
    }
    for (int j = 0; j < n; ++j) s[j] = columnNorm(a + static_cast<std::size_t>(j) * m, m);
    // Selection sort by descending value (the first of equals first): the
    // columns of a and v move with their values.
    for (int j = 0; j < n; ++j) {
        int best = j;
        for (int k = j + 1; k < n; ++k)
            if (s[k] > s[best]) best = k;
        if (best == j) continue;
        const double t = s[j];
        s[j] = s[best];
        s[best] = t;
        std::memcpy(swap, a + static_cast<std::size_t>(j) * m, m * sizeof(double));
        std::memcpy(a + static_cast<std::size_t>(j) * m, a + static_cast<std::size_t>(best) * m, m * sizeof(double));
        std::memcpy(a + static_cast<std::size_t>(best) * m, swap, m * sizeof(double));
        std::memcpy(swap, v + static_cast<std::size_t>(j) * n, n * sizeof(double));
        std::memcpy(v + static_cast<std::size_t>(j) * n, v + static_cast<std::size_t>(best) * n, n * sizeof(double));
        std::memcpy(v + static_cast<std::size_t>(best) * n, swap, n * sizeof(double));
    }
}

// The SVD of an m x n matrix w: k = min(m, n) values into s; with vectors,
// u (m x m) and v (n x n) full. a (m x n scratch) is destroyed.
struct Svd {
    int m, n, k;
    double *u, *s, *v;
};

// Needs: u m*m, v n*n, s k, tmp max(m, n)^2 + max(m, n). Vectors may be skipped.
void svdOf(const double* w, int m, int n, Svd& r, double* tmp, bool vectors) {
    const bool wide = m < n;
    const int rows = wide ? n : m, cols = wide ? m : n;
    double* a = tmp;
    double* swap = tmp + static_cast<std::size_t>(rows) * rows;
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i)
            a[i + static_cast<std::size_t>(j) * rows] = wide ? w[j + static_cast<std::size_t>(i) * m] : w[i + static_cast<std::size_t>(j) * m];
    // The left vectors of the tall problem are a's normalised columns; its
    // right ones go where the tall problem's v belongs.
    double* left = wide ? r.v : r.u;
    double* right = wide ? r.u : r.v;
    jacobiSvd(a, rows, cols, right, r.s, swap);
    if (!vectors) return;
    int rank = 0;
    for (int j = 0; j < cols; ++j) {
        double* x = left + static_cast<std::size_t>(j) * rows;
        const double* y = a + static_cast<std::size_t>(j) * rows;
        if (r.s[j] > 0.0 && r.s[j] > r.s[0] * kEps * rows) {
            for (int i = 0; i < rows; ++i) x[i] = y[i] / r.s[j];
            rank = j + 1;
        } else
            break;
    }
    complete(left, rows, rank, rows);
}

// ---- eig -----------------------------------------------------------------------------

// The symmetric n x n a's eigenvalues ascending into d, vectors into v
// (cyclic Jacobi; a is destroyed).
void jacobiEig(double* a, int n, double* d, double* v, double* swap) {
    identity(v, n, n);
    auto A = [&](int i, int j) -> double& { return a[i + static_cast<std::size_t>(j) * n]; };
    for (int sweep = 0; sweep < 80; ++sweep) {
        double off = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < j; ++i) off += std::fabs(A(i, j));
        if (off == 0.0) break;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                const double apq = A(p, q);
                if (apq == 0.0) continue;
                const double app = A(p, p), aqq = A(q, q);
                if (sweep > 3 && std::fabs(apq) <= kEps * 0.5 * (std::fabs(app) + std::fabs(aqq))) {
                    A(p, q) = A(q, p) = 0.0;
                    continue;
                }
                const double theta = (aqq - app) / (2.0 * apq);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c, tau = s / (1.0 + c);
                // The diagonal moves by t * apq (exact where the
                // rotation is); the rest rotates in the tau form.
                A(p, p) = app - t * apq;
                A(q, q) = aqq + t * apq;
                A(p, q) = A(q, p) = 0.0;
                for (int k = 0; k < n; ++k) {
                    if (k == p || k == q) continue;
                    const double g = A(k, p), h = A(k, q);
                    A(k, p) = A(p, k) = g - s * (h + g * tau);
                    A(k, q) = A(q, k) = h + s * (g - h * tau);
                }
                double* vp = v + static_cast<std::size_t>(p) * n;
                double* vq = v + static_cast<std::size_t>(q) * n;
                for (int k = 0; k < n; ++k) {
                    const double g = vp[k], h = vq[k];
                    vp[k] = g - s * (h + g * tau);
                    vq[k] = h + s * (g - h * tau);
                }
            }
    }
    for (int k = 0; k < n; ++k) d[k] = A(k, k);
    for (int j = 0; j < n; ++j) {
        int best = j;
        for (int k = j + 1; k < n; ++k)
            if (d[k] < d[best]) best = k;
        if (best == j) continue;
        const double t = d[j];
        d[j] = d[best];
        d[best] = t;
        std::memcpy(swap, v + static_cast<std::size_t>(j) * n, n * sizeof(double));
        std::memcpy(v + static_cast<std::size_t>(j) * n, v + static_cast<std::size_t>(best) * n, n * sizeof(double));
        std::memcpy(v + static_cast<std::size_t>(best) * n, swap, n * sizeof(double));
    }
    // Each vector's sign: its largest component (the first of equals) positive.
    for (int j = 0; j < n; ++j) {
        double* x = v + static_cast<std::size_t>(j) * n;
        int big = 0;
        for (int k = 1; k < n; ++k)
            if (std::fabs(x[k]) > std::fabs(x[big])) big = k;
        if (x[big] < 0.0)
            for (int k = 0; k < n; ++k) x[k] = -x[k];
    }
}

double signOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// The n x n a (destroyed) to upper Hessenberg form by elimination with
// pivoting (a similarity transform, eigenvalues unchanged).
void hessenberg(double* a, int n) {
    auto A = [&](int i, int j) -> double& { return a[i + static_cast<std::size_t>(j) * n]; };
    for (int m = 1; m < n - 1; ++m) {
        double x = 0.0;
        int i = m;
        for (int j = m; j < n; ++j)
            if (std::fabs(A(j, m - 1)) > std::fabs(x)) {
                x = A(j, m - 1);
                i = j;
            }
        if (i != m) {
            for (int j = m - 1; j < n; ++j) {
                const double t = A(i, j);
                A(i, j) = A(m, j);
                A(m, j) = t;
            }
            for (int j = 0; j < n; ++j) {
                const double t = A(j, i);
                A(j, i) = A(j, m);
                A(j, m) = t;
            }
        }
        if (x != 0.0)
            for (i = m + 1; i < n; ++i) {
                double y = A(i, m - 1);
                if (y != 0.0) {
                    y /= x;
                    A(i, m - 1) = y;
                    for (int j = m; j < n; ++j) A(i, j) -= y * A(m, j);
                    for (int j = 0; j < n; ++j) A(j, m) += y * A(j, i);
                }
            }
    }
    for (int j = 0; j < n; ++j)
        for (int i = j + 2; i < n; ++i) A(i, j) = 0.0;
}

// The eigenvalues of the upper Hessenberg n x n a (destroyed) by the
// shifted double-step QR iteration, into wr + i wi in the order of the
// diagonal of the quasi-triangular form, each complex pair with its
// positive imaginary part first. False when the iteration does not settle.
bool hessenbergValues(double* a, int n, double* wr, double* wi) {
    // 1-based access, as the iteration is written.
    auto A = [&](int i, int j) -> double& { return a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
    double anorm = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = (i - 1 > 1 ? i - 1 : 1); j <= n; ++j) anorm += std::fabs(A(i, j));
    int nn = n;
    double t = 0.0;
    while (nn >= 1) {
        int its = 0, l;
        do {
            for (l = nn; l >= 2; --l) {
                const double s0 = std::fabs(A(l - 1, l - 1)) + std::fabs(A(l, l));
                const double s = s0 == 0.0 ? anorm : s0;
                if (std::fabs(A(l, l - 1)) + s == s) {
                    A(l, l - 1) = 0.0;
                    break;
                }
            }
            const double x = A(nn, nn);
            if (l == nn) {
                wr[nn - 1] = x + t;
                wi[nn - 1] = 0.0;
                --nn;
            } else {
                const double y = A(nn - 1, nn - 1), w = A(nn, nn - 1) * A(nn - 1, nn);
                if (l == nn - 1) {
                    const double p = 0.5 * (y - x), q = p * p + w;
                    double z = std::sqrt(std::fabs(q));
                    const double xs = x + t;
                    if (q >= 0.0) {
                        z = p + signOf(z, p);
                        wr[nn - 2] = wr[nn - 1] = xs + z;
                        if (z != 0.0) wr[nn - 1] = xs - w / z;
                        wi[nn - 2] = wi[nn - 1] = 0.0;
                    } else {
                        wr[nn - 2] = wr[nn - 1] = xs + p;
                        wi[nn - 2] = z;
                        wi[nn - 1] = -z;
                    }
                    nn -= 2;
                } else {
                    if (its == 60) return false;
                    double xx = x, yy = y, ww = w;
                    if (its == 10 || its == 20) {
                        // An exceptional shift breaks a cycle.
                        t += xx;
                        for (int i = 1; i <= nn; ++i) A(i, i) -= xx;
                        const double s = std::fabs(A(nn, nn - 1)) + std::fabs(A(nn - 1, nn - 2));
                        yy = xx = 0.75 * s;
                        ww = -0.4375 * s * s;
                    }
                    ++its;
                    int m;
                    double p = 0.0, q = 0.0, r = 0.0, z;
                    for (m = nn - 2; m >= l; --m) {
                        z = A(m, m);
                        r = xx - z;
                        const double s1 = yy - z;
                        p = (r * s1 - ww) / A(m + 1, m) + A(m, m + 1);
                        q = A(m + 1, m + 1) - z - r - s1;
                        r = A(m + 2, m + 1);
                        const double s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                        p /= s;
                        q /= s;
                        r /= s;
                        if (m == l) break;
                        const double u = std::fabs(A(m, m - 1)) * (std::fabs(q) + std::fabs(r));
                        const double v = std::fabs(p) * (std::fabs(A(m - 1, m - 1)) + std::fabs(z) + std::fabs(A(m + 1, m + 1)));
                        if (u + v == v) break;
                    }
                    for (int i = m + 2; i <= nn; ++i) {
                        A(i, i - 2) = 0.0;
                        if (i != m + 2) A(i, i - 3) = 0.0;
                    }
                    for (int k = m; k <= nn - 1; ++k) {
                        if (k != m) {
                            p = A(k, k - 1);
                            q = A(k + 1, k - 1);
                            r = 0.0;
                            if (k != nn - 1) r = A(k + 2, k - 1);
                            xx = std::fabs(p) + std::fabs(q) + std::fabs(r);
                            if (xx != 0.0) {
                                p /= xx;
                                q /= xx;
                                r /= xx;
                            }
                        }
                        const double s = signOf(std::sqrt(p * p + q * q + r * r), p);
                        if (s != 0.0) {
                            if (k == m) {
                                if (l != m) A(k, k - 1) = -A(k, k - 1);
                            } else
                                A(k, k - 1) = -s * xx;
                            p += s;
                            xx = p / s;
                            yy = q / s;
                            z = r / s;
                            q /= p;
                            r /= p;
                            for (int j = k; j <= nn; ++j) {
                                p = A(k, j) + q * A(k + 1, j);
                                if (k != nn - 1) {
                                    p += r * A(k + 2, j);
                                    A(k + 2, j) -= p * z;
                                }
                                A(k + 1, j) -= p * yy;
                                A(k, j) -= p * xx;
                            }
                            const int mmin = nn < k + 3 ? nn : k + 3;
                            for (int i = l; i <= mmin; ++i) {
                                p = xx * A(i, k) + yy * A(i, k + 1);
                                if (k != nn - 1) {
                                    p += z * A(i, k + 2);
                                    A(i, k + 2) -= p * r;
                                }
                                A(i, k + 1) -= p * q;
                                A(i, k) -= p;
                            }
                        }
                    }
                }
            }
        } while (l < nn - 1);
    }
    return true;
}

double mag(Cx x) { return magnitude(x.re, x.im); }

// The eigenvector of the n x n a for the eigenvalue lambda by inverse
// iteration: (a - mu I) x = b solved by LU with partial pivoting, mu a
// little off lambda; x (n) of unit 2-norm, its largest component real
// and positive. lu is n*n Cx of room, perm n ints.
void inverseIteration(const double* a, int n, Cx lambda, double scale, Cx* lu, int* perm, Cx* x) {
    const double nudge = scale * kEps * 4.0 + (scale == 0.0 ? kEps : 0.0);
    const Cx mu{lambda.re + nudge, lambda.im};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            lu[i + static_cast<std::size_t>(j) * n] = Cx{a[i + static_cast<std::size_t>(j) * n] - (i == j ? mu.re : 0.0), i == j ? -mu.im : 0.0};
    auto L = [&](int i, int j) -> Cx& { return lu[i + static_cast<std::size_t>(j) * n]; };
    const double tiny = (scale == 0.0 ? 1.0 : scale) * kEps;
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (mag(L(i, k)) > mag(L(p, k))) p = i;
        perm[k] = p;
        if (p != k)
            for (int j = 0; j < n; ++j) {
                const Cx t = L(k, j);
                L(k, j) = L(p, j);
                L(p, j) = t;
            }
        if (mag(L(k, k)) == 0.0) L(k, k) = Cx{tiny, 0.0};
        for (int i = k + 1; i < n; ++i) {
            const Cx l = L(i, k) / L(k, k);
            L(i, k) = l;
            for (int j = k + 1; j < n; ++j) L(i, j) = L(i, j) - l * L(k, j);
        }
    }
    for (int i = 0; i < n; ++i) x[i] = Cx{1.0, 0.0};
    for (int it = 0; it < 3; ++it) {
        for (int k = 0; k < n; ++k)
            if (perm[k] != k) {
                const Cx t = x[k];
                x[k] = x[perm[k]];
                x[perm[k]] = t;
            }
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < i; ++k) x[i] = x[i] - L(i, k) * x[k];
        for (int i = n - 1; i >= 0; --i) {
            for (int k = i + 1; k < n; ++k) x[i] = x[i] - L(i, k) * x[k];
            x[i] = x[i] / L(i, i);
        }
        double top = 0.0;
        for (int i = 0; i < n; ++i) top = mag(x[i]) > top ? mag(x[i]) : top;
        for (int i = 0; i < n; ++i) x[i] = Cx{x[i].re / top, x[i].im / top};
    }
    int big = 0;
    for (int i = 1; i < n; ++i)
        if (mag(x[i]) > mag(x[big]) * (1.0 + 1e-12)) big = i;
    // Turned so that the largest component is real and positive, then of unit norm.
    const double r = mag(x[big]);
    const Cx turn{x[big].re / r, -x[big].im / r};
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        x[i] = x[i] * turn;
        s += x[i].re * x[i].re + x[i].im * x[i].im;
    }
    s = std::sqrt(s);
    for (int i = 0; i < n; ++i) x[i] = Cx{x[i].re / s, x[i].im / s};
    x[big].im = 0.0;
}

bool symmetric(const double* a, int n) {
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i)
            if (a[i + static_cast<std::size_t>(j) * n] != a[j + static_cast<std::size_t>(i) * n]) return false;
    return true;
}

// The upper R (n x n, zero below the diagonal) with R'*R = w from w's
// upper triangle, column by column; 0, or the column (from 1) whose pivot
// is not positive (R's leading columns before it are complete).
int cholesky(const double* w, int n, double* r) {
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    for (std::size_t k = 0; k < nn; ++k) r[k] = 0.0;
    auto W = [&](int i, int j) { return w[i + static_cast<std::size_t>(j) * n]; };
    auto R = [&](int i, int j) -> double& { return r[i + static_cast<std::size_t>(j) * n]; };
    for (int j = 0; j < n; ++j) {
        double s = W(j, j);
        for (int k = 0; k < j; ++k) s -= R(k, j) * R(k, j);
        if (!(s > 0.0)) return j + 1;
        R(j, j) = std::sqrt(s);
        for (int i = j + 1; i < n; ++i) {
            double t = W(j, i);
            for (int k = 0; k < j; ++k) t -= R(k, j) * R(k, i);
            R(j, i) = t / R(j, j);
        }
    }
    return 0;
}

// Solves p x = x for x (n x n) by LU with partial pivoting of the n x n p
// (destroyed); false when a pivot is zero (p singular).
bool solveSquare(double* p, double* x, int n);

// [V, D] = eig(A, B) of a symmetric A and a symmetric positive definite
// B with B = R'R: the symmetric C = R^-T A R^-1 (its upper triangle
// mirrored), its values ascending and V = R^-1 W, so that V'*B*V = I.
void definiteEig(double* a, const double* r, int n, double* d, double* v, double* swap, double* c) {
    auto A = [&](int i, int j) -> double& { return a[i + static_cast<std::size_t>(j) * n]; };
    auto R = [&](int i, int j) { return r[i + static_cast<std::size_t>(j) * n]; };
    auto C = [&](int i, int j) -> double& { return c[i + static_cast<std::size_t>(j) * n]; };
    // a = A R^-1, column by column.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double s = A(i, j);
            for (int k = 0; k < j; ++k) s -= A(i, k) * R(k, j);
            A(i, j) = s / R(j, j);
        }
    // c = R^-T a, row by row.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = A(i, j);
            for (int k = 0; k < i; ++k) s -= R(k, i) * C(k, j);
            C(i, j) = s / R(i, i);
        }
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) C(i, j) = C(j, i);
    double* w = a;
    jacobiEig(c, n, d, w, swap);
    // v = R^-1 w by back substitution.
    for (int j = 0; j < n; ++j)
        for (int i = n - 1; i >= 0; --i) {
            double s = w[i + static_cast<std::size_t>(j) * n];
            for (int k = i + 1; k < n; ++k) s -= R(i, k) * v[k + static_cast<std::size_t>(j) * n];
            v[i + static_cast<std::size_t>(j) * n] = s / R(i, i);
        }
}

// eig's results of real values d and vectors v (w is n * n of room), D
// as a diagonal or a column as `values` asks; the operation ends here.
void realSpectrum(int nout, Matrix* outs[], int n, const double* d, const double* v, double* w, int values) {
    const bool diagonal = values == 2 || (values == 0 && nout >= 2);
    Matrix* dst = outs[nout >= 2 ? 1 : 0];
    if (nout >= 2) writeValues(outs[0], n, n, v, nullptr);
    if (diagonal)
        writeDiagonal(dst, n, n, d, w);
    else
        writeValues(dst, n, n == 0 ? 0 : 1, d, nullptr);
    releaseScratch();
}

// values: 0 the default forms, 1 the values as a column, 2 as a diagonal.
void eig(int nout, Matrix* outs[], Matrix* a, Matrix* b, int values) {
    const int n = rowsOf(a);
    if (n != colsOf(a)) report(VRTC_LA_EIG, "Matrix must be square.");
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    beginScratch();
    double* w = workBlock(4 * nn + 4 * n + 4);
    readReal(VRTC_LA_EIG, a, w);
    checkFinite(w, nn, "Input to EIG must not contain NaN or Inf.");
    double* v = w + nn;
    double* d = v + nn;
    double* di = d + n;
    double* swap = di + n;
    if (b) {
        // The generalized problem A x = lambda B x.
        if (rowsOf(b) != n || colsOf(b) != n) report(VRTC_LA_EIG, "Inputs must be the same size.");
        double* bw = swap + n;
        double* r = bw + nn;
        readReal(VRTC_LA_EIG, b, bw);
        checkFinite(bw, nn, "Input to EIG must not contain NaN or Inf.");
        if (symmetric(w, n) && symmetric(bw, n) && cholesky(bw, n, r) == 0) {
            definiteEig(w, r, n, d, v, swap, bw);
            return realSpectrum(nout, outs, n, d, v, w, values);
        }
        // Otherwise the values of B \ A, which needs B nonsingular.
        if (!solveSquare(bw, w, n))
            report(VRTC_LA_EIG, "a singular B is not supported unless A and B are symmetric and B positive definite");
    }
    if (symmetric(w, n)) {
        jacobiEig(w, n, d, v, swap);
        return realSpectrum(nout, outs, n, d, v, w, values);
    }
    double* h = v;
    std::memcpy(h, w, nn * sizeof(double));
    hessenberg(h, n);
    if (!hessenbergValues(h, n, d, di)) report(VRTC_LA_EIG, "the QR iteration did not converge");
    bool complex = false;
    for (int k = 0; k < n; ++k) complex = complex || di[k] != 0.0;
    if (nout < 2 && values != 2) {
        writeValues(outs[0], n, 1, d, complex ? di : nullptr);
        releaseScratch();
        return;
    }
    double scale = 0.0;
    for (std::size_t k = 0; k < nn; ++k) scale = std::fabs(w[k]) > scale ? std::fabs(w[k]) : scale;
    Cx* lu = reinterpret_cast<Cx*>(workBlock(2 * nn + n + 1));
    int* perm = reinterpret_cast<int*>(lu + nn);
    double* vre = workBlock(4 * nn + 2 * n + 2);
    double* vim = vre + nn;
    Cx* x = reinterpret_cast<Cx*>(vim + nn);
    for (int j = 0; j < n && nout >= 2; ++j) {
        double* re = vre + static_cast<std::size_t>(j) * n;
        double* im = vim + static_cast<std::size_t>(j) * n;
        if (j > 0 && di[j] != 0.0 && di[j] == -di[j - 1] && d[j] == d[j - 1]) {
            // The conjugate pair's vector is the conjugate.
            for (int i = 0; i < n; ++i) re[i] = re[i - n], im[i] = 0.0 - im[i - n];
            continue;
        }
        inverseIteration(w, n, Cx{d[j], di[j]}, scale, lu, perm, x);
        for (int i = 0; i < n; ++i) re[i] = x[i].re, im[i] = di[j] != 0.0 ? x[i].im : 0.0;
    }
    if (nout >= 2) writeValues(outs[0], n, n, vre, complex ? vim : nullptr);
    Matrix* dst = outs[nout >= 2 ? 1 : 0];
    if (values == 1) {
        writeValues(dst, n, 1, d, complex ? di : nullptr);
    } else {
        double* dd = vre;
        double* ddi = vim;
        for (std::size_t k = 0; k < nn; ++k) dd[k] = ddi[k] = 0.0;
        for (int k = 0; k < n; ++k) dd[k + static_cast<std::size_t>(k) * n] = d[k], ddi[k + static_cast<std::size_t>(k) * n] = di[k];
        writeValues(dst, n, n, dd, complex ? ddi : nullptr);
    }
    releaseScratch();
}

// ---- lu, chol, qr ------------------------------------------------------------------------

void lu(int nout, Matrix* outs[], Matrix* a, Matrix* form) {
    const bool vector = form && optionIs(form, "vector");
    if (form && !vector && !optionIs(form, "matrix")) report(VRTC_LA_LU, "the option must be 'vector' or 'matrix'");
    const int m = rowsOf(a), n = colsOf(a), k = m < n ? m : n;
    const std::size_t mn = static_cast<std::size_t>(m) * n, mm = static_cast<std::size_t>(m) * m;
    beginScratch();
    double* w = workBlock(2 * mn + 2 * mm + m + 2);
    readReal(VRTC_LA_LU, a, w);
    double* l = w + mn;
    double* u = l + mm;
    double* p = u + mn;
    double* perm = p + mm;
    for (int i = 0; i < m; ++i) perm[i] = i;
    auto W = [&](int i, int j) -> double& { return w[i + static_cast<std::size_t>(j) * m]; };
    for (int c = 0; c < k; ++c) {
        int piv = c;
        for (int i = c + 1; i < m; ++i)
            if (std::fabs(W(i, c)) > std::fabs(W(piv, c))) piv = i;
        if (piv != c) {
            for (int j = 0; j < n; ++j) {
                const double t = W(c, j);
                W(c, j) = W(piv, j);
                W(piv, j) = t;
            }
            const double t = perm[c];
            perm[c] = perm[piv];
            perm[piv] = t;
        }
        if (W(c, c) == 0.0) continue;
        for (int i = c + 1; i < m; ++i) {
            const double f = W(i, c) / W(c, c);
            W(i, c) = f;
            for (int j = c + 1; j < n; ++j) W(i, j) -= f * W(c, j);
        }
    }
    if (nout < 2) {
        // The factors in one matrix: L below the diagonal, U on and above.
        writeValues(outs[0], m, n, w, nullptr);
        releaseScratch();
        return;
    }
    // L (m x k) unit lower; row i of the pivoted L is row perm[i] of P'L.
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < m; ++i) {
            const double x = i > j ? W(i, j) : i == j ? 1.0 : 0.0;
            if (nout >= 3)
                l[i + static_cast<std::size_t>(j) * m] = x;
            else
                l[static_cast<int>(perm[i]) + static_cast<std::size_t>(j) * m] = x;
        }
    writeValues(outs[0], m, k, l, nullptr);
    // U (k x n) upper.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < k; ++i) u[i + static_cast<std::size_t>(j) * k] = i <= j ? W(i, j) : 0.0;
    writeValues(outs[1], k, n, u, nullptr);
    if (nout >= 3 && vector) {
        // P as the row order: P*A is A(p, :).
        for (int i = 0; i < m; ++i) p[i] = perm[i] + 1.0;
        writeValues(outs[2], 1, m, p, nullptr);
    } else if (nout >= 3) {
        for (std::size_t q = 0; q < mm; ++q) p[q] = 0.0;
        for (int i = 0; i < m; ++i) p[i + static_cast<std::size_t>(perm[i]) * m] = 1.0;
        writeValues(outs[2], m, m, p, nullptr);
    }
    releaseScratch();
}

void chol(int nout, Matrix* outs[], Matrix* a, Matrix* form) {
    const bool lower = form && optionIs(form, "lower");
    if (form && !lower && !optionIs(form, "upper")) report(VRTC_LA_CHOL, "the option must be 'upper' or 'lower'");
    const int n = rowsOf(a);
    if (n != colsOf(a)) report(VRTC_LA_CHOL, "Matrix must be square.");
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    beginScratch();
    double* w = workBlock(2 * nn + 1);
    readReal(VRTC_LA_CHOL, a, w);
    double* r = w + nn;
    const int failed = cholesky(w, n, r);
    auto R = [&](int i, int j) { return r[i + static_cast<std::size_t>(j) * n]; };
    if (failed && nout < 2) fail("Matrix must be positive definite.");
    const int q = failed ? failed - 1 : n;
    // The leading q x q block, packed (transposed for 'lower': L = R', from
    // the same arithmetic, so A's upper triangle is read either way).
    for (int j = 0; j < q; ++j)
        for (int i = 0; i < q; ++i) w[i + static_cast<std::size_t>(j) * q] = lower ? R(j, i) : R(i, j);
    writeValues(outs[0], q, q, w, nullptr);
    if (nout >= 2) writeScalar(outs[1], failed);
    releaseScratch();
}

// Householder QR of the m x n w in place, as the language's R has it:
// column c's reflection I - tau v v' (v(c) = 1, v below the diagonal
// kept in w) makes R(c, c) = -sign(w(c, c)) * norm (a column already zero
// below the diagonal is left, tau 0).
void householder(double* w, int m, int n, double* tau) {
    const int k = m < n ? m : n;
    auto W = [&](int i, int j) -> double& { return w[i + static_cast<std::size_t>(j) * m]; };
    for (int c = 0; c < k; ++c) {
        const double alpha = W(c, c);
        double xnorm = 0.0;
        if (c + 1 < m) xnorm = columnNorm(&W(c + 1, c), m - c - 1);
        if (xnorm == 0.0) {
            tau[c] = 0.0;
            continue;
        }
        const double beta = -signOf(hypot2(alpha, xnorm), alpha);
        tau[c] = (beta - alpha) / beta;
        const double scale = 1.0 / (alpha - beta);
        for (int i = c + 1; i < m; ++i) W(i, c) *= scale;
        W(c, c) = beta;
        for (int j = c + 1; j < n; ++j) {
            double s = W(c, j);
            for (int i = c + 1; i < m; ++i) s += W(i, c) * W(i, j);
            s *= tau[c];
            W(c, j) -= s;
            for (int i = c + 1; i < m; ++i) W(i, j) -= s * W(i, c);
        }
    }
}

void qr(int nout, Matrix* outs[], Matrix* a, bool economy) {
    const int m = rowsOf(a), n = colsOf(a), k = m < n ? m : n;
    const std::size_t mn = static_cast<std::size_t>(m) * n, mm = static_cast<std::size_t>(m) * m;
    beginScratch();
    double* w = workBlock(mn + mm + k + m + 1);
    readReal(VRTC_LA_QR, a, w);
    double* q = w + mn;
    double* tau = q + mm;
    double* vtmp = tau + k;
    householder(w, m, n, tau);
    auto W = [&](int i, int j) -> double& { return w[i + static_cast<std::size_t>(j) * m]; };
    const int qcols = economy && m > n ? n : m, rrows = economy && m > n ? n : m;
    if (nout >= 2) {
        // Q = H1 ... Hk applied to the first qcols columns of I, last reflection first.
        identity(q, m, qcols);
        for (int c = k - 1; c >= 0; --c) {
            if (tau[c] == 0.0) continue;
            vtmp[c] = 1.0;
            for (int i = c + 1; i < m; ++i) vtmp[i] = W(i, c);
            for (int j = 0; j < qcols; ++j) {
                double* col = q + static_cast<std::size_t>(j) * m;
                double s = 0.0;
                for (int i = c; i < m; ++i) s += vtmp[i] * col[i];
                s *= tau[c];
                for (int i = c; i < m; ++i) col[i] -= s * vtmp[i];
            }
        }
        writeValues(outs[0], m, qcols, q, nullptr);
    }
    // R: rrows x n, upper (packed into q's room once Q is written).
    double* r = q;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < rrows; ++i) r[i + static_cast<std::size_t>(j) * rrows] = i <= j ? W(i, j) : 0.0;
    writeValues(outs[nout >= 2 ? 1 : 0], rrows, n, r, nullptr);
    releaseScratch();
}

// ---- svd and its uses ---------------------------------------------------------------------

// The SVD of a into scratch: values always, vectors when asked. The
// singular values of a complex A are those of the real [Re -Im; Im Re],
// each twice: its values (no vectors) come from that matrix.
Svd decompose(int op, Matrix* a, bool vectors, double** w) {
    const int m = rowsOf(a), n = colsOf(a), k = m < n ? m : n;
    const bool complex = vrtcIsComplex(a) && !vectors;
    const int rm = complex ? 2 * m : m, rn = complex ? 2 * n : n, big = rm > rn ? rm : rn;
    const std::size_t mn = static_cast<std::size_t>(rm) * rn;
    beginScratch();
    *w = workBlock(mn + static_cast<std::size_t>(big) * big + big + 1);
    if (complex) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                const std::size_t at = i + static_cast<std::size_t>(j) * m;
                const double re = a->pr[at], im = a->pi[at];
                (*w)[i + static_cast<std::size_t>(j) * rm] = re;
                (*w)[i + m + static_cast<std::size_t>(j + n) * rm] = re;
                (*w)[i + m + static_cast<std::size_t>(j) * rm] = im;
                (*w)[i + static_cast<std::size_t>(j + n) * rm] = -im;
            }
    } else
        readReal(op, a, *w);
    checkFinite(*w, mn, "Input to SVD must not contain NaN or Inf.");
    Svd r{rm, rn, rm < rn ? rm : rn, nullptr, nullptr, nullptr};
    double* out = workBlock(static_cast<std::size_t>(rm) * rm + static_cast<std::size_t>(rn) * rn + r.k + 1);
    r.u = out;
    r.v = out + static_cast<std::size_t>(rm) * rm;
    r.s = r.v + static_cast<std::size_t>(rn) * rn;
    svdOf(*w, rm, rn, r, *w + mn, vectors);
    if (complex) {
        for (int j = 0; j < k; ++j) r.s[j] = r.s[2 * j];
        r.m = m, r.n = n, r.k = k;
    }
    return r;
}

// The count of values above the tolerance (given, or max(m, n) eps(s1)).
int rankOf(const Svd& r, Matrix* tol) {
    double t = 0.0;
    if (tol)
        t = vrtcScalar(tol);
    else if (r.k > 0)
        t = (r.m > r.n ? r.m : r.n) * spacing(r.s[0]);
    int count = 0;
    for (int j = 0; j < r.k; ++j) count += r.s[j] > t;
    return count;
}

void svd(int nout, Matrix* outs[], Matrix* a, Matrix* flag) {
    if (flag && flag->string_flag && !optionIs(flag, "econ")) report(VRTC_LA_SVD, "the option must be 0 or 'econ'");
    double* w;
    const bool econ = flag != nullptr;
    Svd r = decompose(VRTC_LA_SVD, a, nout >= 2, &w);
    const int m = r.m, n = r.n, k = r.k;
    if (nout < 2) {
        writeValues(outs[0], k, k == 0 ? 0 : 1, r.s, nullptr);
        releaseScratch();
        return;
    }
    // svd(A, 0) economises only a tall A; 'econ' both ways.
    const bool zero = econ && !flag->string_flag;
    const int ucols = econ && (!zero || m > n) ? k : m;
    const int vcols = econ && !zero ? k : n;
    writeValues(outs[0], m, ucols, r.u, nullptr);
    writeDiagonal(outs[1], ucols, vcols, r.s, w);
    writeValues(outs[2], n, vcols, r.v, nullptr);
    releaseScratch();
}

void pinv(Matrix* dst, Matrix* a, Matrix* tol) {
    double* w;
    Svd r = decompose(VRTC_LA_PINV, a, true, &w);
    const int m = r.m, n = r.n, rank = rankOf(r, tol);
    // X (n x m) = V(:, 1:r) diag(1 / s) U(:, 1:r)', summed over the values in order.
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int p = 0; p < rank; ++p)
                s += r.v[i + static_cast<std::size_t>(p) * n] / r.s[p] * r.u[j + static_cast<std::size_t>(p) * m];
            w[i + static_cast<std::size_t>(j) * n] = s;
        }
    writeValues(dst, n, m, w, nullptr);
    releaseScratch();
}

void rank(Matrix* dst, Matrix* a, Matrix* tol) {
    double* w;
    Svd r = decompose(VRTC_LA_RANK, a, false, &w);
    const int count = rankOf(r, tol);
    releaseScratch();
    writeScalar(dst, count);
}

// The matrix norms read from the entries' magnitudes, of the m x n re (+
// i im when im is given): the largest column sum (order 1), row sum
// (Inf), or the Frobenius norm (0), scaled by the largest magnitude. NaN
// wins.
double entryNorm(const double* re, const double* im, int m, int n, double order) {
    auto at = [&](int i, int j) {
        const std::size_t k = i + static_cast<std::size_t>(j) * m;
        return magnitude(re[k], im ? im[k] : 0.0);
    };
    if (order == 0.0) {
        double top = 0.0;
        for (int k = 0; k < m * n; ++k) {
            const double x = magnitude(re[k], im ? im[k] : 0.0);
            if (x != x) return x;
            top = x > top ? x : top;
        }
        if (top == 0.0 || top == kInf) return top;
        double s = 0.0;
        for (int k = 0; k < m * n; ++k) {
            const double x = re[k] / top, y = im ? im[k] / top : 0.0;
            s += x * x + y * y;
        }
        return top * std::sqrt(s);
    }
    const int outer = order == 1.0 ? n : m, inner = order == 1.0 ? m : n;
    double top = 0.0;
    for (int o = 0; o < outer; ++o) {
        double s = 0.0;
        for (int k = 0; k < inner; ++k) s += order == 1.0 ? at(k, o) : at(o, k);
        if (s != s) return s;
        top = s > top ? s : top;
    }
    return top;
}

// cond(A) by the singular values; cond(A, p) for p 1, Inf or 'fro' as
// norm(A, p) * norm(inv(A), p) of a square A (Inf when A is singular).
void cond(Matrix* dst, Matrix* a, Matrix* p) {
    const int m = rowsOf(a), n = colsOf(a);
    double order = 2.0;
    if (p) order = optionIs(p, "fro") ? 0.0 : optionIs(p, "inf") ? kInf : p->string_flag ? -1.0 : vrtcScalar(p);
    if (order != 0.0 && order != 1.0 && order != 2.0 && order != kInf)
        report(VRTC_LA_COND, "the norm must be 1, 2, Inf or 'fro'");
    if (order != 2.0) {
        if (m != n) report(VRTC_LA_COND, "A must be a square matrix to use a norm other than 2.");
        if (n == 0) return writeScalar(dst, 0.0);
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        beginScratch();
        double* w = workBlock(3 * nn + 1);
        readReal(VRTC_LA_COND, a, w);
        double* lu = w + nn;
        double* x = lu + nn;
        std::memcpy(lu, w, nn * sizeof(double));
        identity(x, n, n);
        const double c = solveSquare(lu, x, n) ? entryNorm(w, nullptr, n, n, order) * entryNorm(x, nullptr, n, n, order) : kInf;
        releaseScratch();
        return writeScalar(dst, c);
    }
    if (m == 0 || n == 0) return writeScalar(dst, 0.0);
    double* w;
    Svd r = decompose(VRTC_LA_COND, a, false, &w);
    const double c = r.s[r.k - 1] == 0.0 ? kInf : r.s[0] / r.s[r.k - 1];
    releaseScratch();
    writeScalar(dst, c);
}

// null: V's columns past the rank; orth: U's columns up to it.
void basis(Matrix* dst, Matrix* a, bool kernel) {
    double* w;
    Svd r = decompose(kernel ? VRTC_LA_NULL : VRTC_LA_ORTH, a, true, &w);
    const int rank = rankOf(r, nullptr);
    if (kernel)
        writeValues(dst, r.n, r.n - rank, r.v + static_cast<std::size_t>(rank) * r.n, nullptr);
    else
        writeValues(dst, r.m, rank, r.u, nullptr);
    releaseScratch();
}

// ---- expm ---------------------------------------------------------------------------------

double norm1(const double* a, int n) {
    double top = 0.0;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::fabs(a[i + static_cast<std::size_t>(j) * n]);
        top = s > top ? s : top;
    }
    return top;
}

bool solveSquare(double* p, double* x, int n) {
    auto P = [&](int i, int j) -> double& { return p[i + static_cast<std::size_t>(j) * n]; };
    auto X = [&](int i, int j) -> double& { return x[i + static_cast<std::size_t>(j) * n]; };
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(P(i, c)) > std::fabs(P(piv, c))) piv = i;
        if (piv != c) {
            for (int j = 0; j < n; ++j) {
                double t = P(c, j);
                P(c, j) = P(piv, j);
                P(piv, j) = t;
                t = X(c, j);
                X(c, j) = X(piv, j);
                X(piv, j) = t;
            }
        }
        if (P(c, c) == 0.0) return false;
        for (int i = c + 1; i < n; ++i) {
            const double f = P(i, c) / P(c, c);
            for (int j = c + 1; j < n; ++j) P(i, j) -= f * P(c, j);
            for (int j = 0; j < n; ++j) X(i, j) -= f * X(c, j);
        }
    }
    for (int j = 0; j < n; ++j)
        for (int i = n - 1; i >= 0; --i) {
            double s = X(i, j);
            for (int q = i + 1; q < n; ++q) s -= P(i, q) * X(q, j);
            X(i, j) = s / P(i, i);
        }
    return true;
}

void expm(Matrix* dst, Matrix* a) {
    const int n = rowsOf(a);
    if (n != colsOf(a)) report(VRTC_LA_EXPM, "Matrix must be square.");
    if (n == 0) return writeValues(dst, 0, 0, nullptr, nullptr);
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    beginScratch();
    double* w = workBlock(9 * nn + 1);
    readReal(VRTC_LA_EXPM, a, w);
    double* a2 = w + nn;
    double* a4 = a2 + nn;
    double* a6 = a4 + nn;
    double* u = a6 + nn;
    double* v = u + nn;
    double* t = v + nn;
    double* x = t + nn;
    double* y = x + nn;
    static const double b3[] = {120.0, 60.0, 12.0, 1.0};
    static const double b5[] = {30240.0, 15120.0, 3360.0, 420.0, 30.0, 1.0};
    static const double b7[] = {17297280.0, 8648640.0, 1995840.0, 277200.0, 25200.0, 1512.0, 56.0, 1.0};
    static const double b9[] = {17643225600.0, 8821612800.0, 2075673600.0, 302702400.0, 30270240.0,
                                2162160.0,     110880.0,     3960.0,       90.0,        1.0};
    static const double b13[] = {64764752532480000.0, 32382376266240000.0, 7771770303897600.0, 1187353796428800.0,
                                 129060195264000.0,   10559470521600.0,    670442572800.0,     33522128640.0,
                                 1323241920.0,        40840800.0,          960960.0,           16380.0,
                                 182.0,               1.0};
    static const double theta[] = {1.495585217958292e-2, 2.539398330063230e-1, 9.504178996162932e-1,
                                   2.097847961257068e0, 5.371920351148152e0};
    static const double* const coeffs[] = {b3, b5, b7, b9};
    const double nrm = norm1(w, n);
    if (!std::isfinite(nrm)) {
        for (std::size_t k = 0; k < nn; ++k) x[k] = kNaN;
        writeValues(dst, n, n, x, nullptr);
        releaseScratch();
        return;
    }
    int squarings = 0;
    int degree = -1;
    for (int d = 0; d < 4; ++d)
        if (nrm <= theta[d]) {
            degree = d;
            break;
        }
    if (degree < 0) {
        if (nrm > theta[4]) {
            squarings = static_cast<int>(std::ceil(std::log2(nrm / theta[4])));
            const double f = std::ldexp(1.0, -squarings);
            for (std::size_t k = 0; k < nn; ++k) w[k] *= f;
        }
    }
    multiply(a2, w, w, n, n, n);
    auto combine = [&](double* r, const double* const* terms, const double* c, int count, bool withI) {
        for (std::size_t k = 0; k < nn; ++k) {
            double s = 0.0;
            for (int q = 0; q < count; ++q) s += c[q] * terms[q][k];
            r[k] = s;
        }
        if (withI)
            for (int i = 0; i < n; ++i) r[i + static_cast<std::size_t>(i) * n] += c[count];
    };
    if (degree >= 0) {
        // U = A (b_m A^(m-1) + ... + b_1 I), V = b_(m-1) A^(m-1) + ... + b_0 I,
        // with the even powers A^2, A^4, ...
        const double* b = coeffs[degree];
        const int half = degree + 1;  // powers A^2 ... A^(2 half) needed
        double* powers[5] = {a2, a4, a6, t, y};
        for (int q = 1; q < half; ++q) multiply(powers[q], powers[q - 1], a2, n, n, n);
        // Terms from the highest power down, the identity last.
        const double* terms[5];
        double cu[6], cv[6];
        for (int q = 0; q < half; ++q) {
            terms[q] = powers[half - 1 - q];
            cu[q] = b[2 * (half - q) + 1];
            cv[q] = b[2 * (half - q)];
        }
        cu[half] = b[1];
        cv[half] = b[0];
        combine(x, terms, cu, half, true);
        multiply(u, w, x, n, n, n);
        combine(v, terms, cv, half, true);
    } else {
        const double* b = b13;
        multiply(a4, a2, a2, n, n, n);
        multiply(a6, a4, a2, n, n, n);
        const double* hi[3] = {a6, a4, a2};
        const double ch[3] = {b[13], b[11], b[9]};
        combine(t, hi, ch, 3, false);
        multiply(x, a6, t, n, n, n);
        const double cl[4] = {b[7], b[5], b[3], b[1]};
        combine(t, hi, cl, 3, true);
        for (std::size_t k = 0; k < nn; ++k) t[k] += x[k];
        multiply(u, w, t, n, n, n);
        const double ch2[3] = {b[12], b[10], b[8]};
        combine(t, hi, ch2, 3, false);
        multiply(x, a6, t, n, n, n);
        const double cl2[4] = {b[6], b[4], b[2], b[0]};
        combine(v, hi, cl2, 3, true);
        for (std::size_t k = 0; k < nn; ++k) v[k] += x[k];
    }
    for (std::size_t k = 0; k < nn; ++k) {
        t[k] = v[k] - u[k];
        x[k] = v[k] + u[k];
    }
    // (V - U) is never singular for the degrees the norm admits.
    solveSquare(t, x, n);
    for (int q = 0; q < squarings; ++q) {
        multiply(y, x, x, n, n, n);
        std::memcpy(x, y, nn * sizeof(double));
    }
    writeValues(dst, n, n, x, nullptr);
    releaseScratch();
}

}  // namespace

bool vrtc::realEigenvalues(double* a, int n, double* wr, double* wi, double* work) {
    if (symmetric(a, n)) {
        jacobiEig(a, n, wr, work, work + static_cast<std::size_t>(n) * n);
        for (int k = 0; k < n; ++k) wi[k] = 0.0;
        return true;
    }
    hessenberg(a, n);
    return hessenbergValues(a, n, wr, wi);
}

// The Householder factors of a with b as one more column: R x = Q' b.
void vrtc::leastSquares(double* a, int m, int n, double* b, double* tau) {
    householder(a, m, n, tau);
    auto A = [&](int i, int j) { return a[i + static_cast<std::size_t>(j) * m]; };
    for (int c = 0; c < n && c < m; ++c) {
        if (tau[c] == 0.0) continue;
        double s = b[c];
        for (int i = c + 1; i < m; ++i) s += A(i, c) * b[i];
        s *= tau[c];
        b[c] -= s;
        for (int i = c + 1; i < m; ++i) b[i] -= s * A(i, c);
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < n; ++j) s -= A(i, j) * b[j];
        b[i] = s / A(i, i);
    }
}

namespace {
}  // namespace

extern "C" {

void vrtcLinalg(int op, int nout, Matrix* outs[], int count, Matrix* args[]) {
    Matrix* b = count > 1 ? args[1] : nullptr;
    if (nout < 1) nout = 1;
    switch (op) {
    case VRTC_LA_LU: return lu(nout, outs, args[0], b);
    case VRTC_LA_CHOL: return chol(nout, outs, args[0], b);
    case VRTC_LA_QR:
        if (b && (b->string_flag ? !optionIs(b, "econ") : vrtcScalar(b) != 0.0))
            report(VRTC_LA_QR, "the option must be 0 or 'econ'");
        return qr(nout, outs, args[0], b != nullptr);
    case VRTC_LA_EIG: {
        // eig(A[, B][, 'vector' | 'matrix']): D as a column of values or a diagonal.
        Matrix* form = count > 1 && args[count - 1]->string_flag ? args[count - 1] : nullptr;
        if (form && !optionIs(form, "vector") && !optionIs(form, "matrix"))
            report(VRTC_LA_EIG, "the option must be 'vector' or 'matrix'");
        const int values = form && optionIs(form, "vector") ? 1 : form ? 2 : 0;
        return eig(nout, outs, args[0], count - (form ? 1 : 0) > 1 ? b : nullptr, values);
    }
    case VRTC_LA_SVD: return svd(nout, outs, args[0], b);
    case VRTC_LA_PINV: return pinv(outs[0], args[0], b);
    case VRTC_LA_RANK: return rank(outs[0], args[0], b);
    case VRTC_LA_COND: return cond(outs[0], args[0], b);
    case VRTC_LA_NULL: return basis(outs[0], args[0], true);
    case VRTC_LA_ORTH: return basis(outs[0], args[0], false);
    case VRTC_LA_EXPM: return expm(outs[0], args[0]);
    default: fail("vrtcLinalg: unknown operation");
    }
}

double vrtcNormOf(Matrix* a, Matrix* p) {
    const int m = rowsOf(a), n = colsOf(a);
    const bool fro = optionIs(p, "fro");
    double order = 2.0;
    if (p && !fro) {
        if (optionIs(p, "inf"))
            order = kInf;
        else if (p->string_flag)
            fail("The only matrix norms available are 1, 2, inf, and 'fro'.");
        else
            order = vrtcScalar(p);
    }
    if (m == 1 || n == 1 || m == 0 || n == 0) return vrtcNorm(a, fro ? 2.0 : order);
    const double* re = a->pr;
    const double* im = vrtcIsComplex(a) ? a->pi : nullptr;
    if (fro) return entryNorm(re, im, m, n, 0.0);
    if (order == 1.0 || order == kInf) return entryNorm(re, im, m, n, order);
    if (order != 2.0) fail("The only matrix norms available are 1, 2, inf, and 'fro'.");
    // NaN wins; an infinite element gives Inf.
    bool infinite = false;
    for (int k = 0; k < m * n; ++k) {
        const double x = magnitude(re[k], im ? im[k] : 0.0);
        if (x != x) return x;
        infinite = infinite || x == kInf;
    }
    if (infinite) return kInf;
    double* w;
    Svd r = decompose(VRTC_LA_SVD, a, false, &w);
    const double top = r.s[0];
    releaseScratch();
    return top;
}

}  // extern "C"
