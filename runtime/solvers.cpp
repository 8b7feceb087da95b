// Functions that take functions: fzero, fminbnd, fminsearch, integral,
// quad, ode45 and ode23, which call a function handle many times, the
// trapezoid sums that take data instead, and optimset, odeset and deal.
//
// Everything a solver holds lives in the records of a frame of its own
// (the points it passes, the results it reads, its work arrays, the
// outputs it grows), never in C++ containers: a report raised by the
// function it calls, by a check here or by an allocation releases those
// records with the frames, whichever way the host's error channel leaves.
// The outputs are moved into the caller's records last, so that an output
// may be one of the arguments. The function's calls set vshLineNumber to
// their own lines; each call restores the caller's, so that the solver's
// own reports name the caller's line.
//
// The algorithms are the classical ones the language documents: a
// bracketing zero finder (bisection with secant and inverse quadratic
// steps), golden section search with parabolic interpolation, the
// Nelder-Mead simplex, adaptive Gauss-Kronrod (7, 15) and adaptive
// Simpson quadrature, and the Dormand-Prince 5(4) and Bogacki-Shampine
// 3(2) pairs with their continuous extensions.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

constexpr double kEps = 2.220446049250313e-16;

// The spacing of doubles at |x| (the language's eps(x)).
double spacing(double x) {
    x = std::fabs(x);
    if (!std::isfinite(x)) return NAN;
    return std::nextafter(x, INFINITY) - x;
}

[[noreturn]] void report(const char* who, const char* what) {
    vrt::Message msg;
    msg << who << ": " << what;
    fail(msg.text());
}

// Prints a warning line where warning() prints.
void warn(const char* who, const char* what) {
    char line[256];
    std::snprintf(line, sizeof line, "warning: %s: %s\n", who, what);
    vrtPuts(line);
}

// The records of one call of a solver, in a frame of its own. There is no
// destructor: a report leaves through the host's channel, and the frames'
// release gives the records back.
struct Work {
    VrtcFrame frame;
    Matrix* r;
    explicit Work(int count) : r(vrtcEnterFrame(&frame, count)) {}
    void leave() { vrtcLeaveFrame(&frame); }
};

// The function a solver calls and the record its value comes back in.
struct Callee {
    const char* who;
    Matrix* f;
    Matrix* result;
    int line;
    int calls;
};

Callee callee(const char* who, Matrix* f, Matrix* result) {
    if (vrtcKind(f) != VRTC_HANDLE) {
        vrt::Message msg;
        msg << who << ": the first argument must be a function handle, not a value of class "
            << (vrtcIsBoxed(f) ? vrtcKindName(f) : f->string_flag == 1 ? "char" : "double");
        fail(msg.text());
    }
    return Callee{who, f, result, vshLineNumber, 0};
}

// f(in...) into the callee's result, which must be real numbers.
void call(Callee& c, int nin, Matrix* in[]) {
    Matrix* out[] = {c.result};
    const int set = vrtcCallHandle(c.f, 1, out, nin, in);
    vshLineNumber = c.line;
    ++c.calls;
    if (!set || (c.result->flags & NEVER_SET)) report(c.who, "the function returned no value");
    (void)vrtcNumeric(c.result);
    if (vrtcIsComplex(c.result)) report(c.who, "the function returned a complex value");
}

// f(x) of a scalar x through the record arg, whose value must be a scalar.
double callScalar(Callee& c, Matrix* arg, double x) {
    vrtCreateRealScalar(arg, x);
    call(c, 1, &arg);
    if (countOf(c.result) != 1) report(c.who, "the function must return a scalar");
    return c.result->pr[0];
}

// A numeric argument the solver reads as real numbers.
Matrix* realArgument(const char* who, Matrix* a, const char* what) {
    (void)vrtcNumeric(a);
    if (vrtcIsComplex(a)) {
        vrt::Message msg;
        msg << who << ": " << what << " must be real";
        fail(msg.text());
    }
    return a;
}

double scalarArgument(const char* who, Matrix* a, const char* what) {
    realArgument(who, a, what);
    if (countOf(a) != 1) {
        vrt::Message msg;
        msg << who << ": " << what << " must be a scalar";
        fail(msg.text());
    }
    return a->pr[0];
}

// A record of n doubles (a column), its values left as they were.
double* column(Matrix* a, int n) {
    vrtAllocateMatrix(a, n, 1);
    return a->pr;
}

// dst = v, a real scalar, whatever dst held before.
void putScalar(Matrix* dst, double v) {
    if (dst->flags & VRTC_BOXED) vrtcFree(dst);
    vrtcPrepare(dst, 0);
    vrtCreateRealScalar(dst, v);
}

// ---- Options ---------------------------------------------------------------------

// The option names each kind of structure has, in the order optimset and
// odeset give them; a name matches whatever its case.
const char* const kOptimNames[] = {"Display", "MaxFunEvals", "MaxIter", "TolFun", "TolX"};
const char* const kOdeNames[] = {"AbsTol", "InitialStep", "MaxStep", "Refine", "RelTol"};
// Options the language has that no solver here reads yet: refused by
// name, so that a program that sets one learns it has no effect.
const char* const kOptimLater[] = {"FunValCheck", "OutputFcn", "PlotFcns", nullptr};
const char* const kOdeLater[] = {"BDF",      "Events",   "InitialSlope",     "Jacobian",  "JConstant",
                                 "JPattern", "Mass",     "MassSingular",     "MaxOrder",  "MStateDependence",
                                 "MvPattern", "NonNegative", "NormControl", "OutputFcn", "OutputSel",
                                 "Stats",    "Vectorized", nullptr};

// ASCII lower case (the C library's tolower would be one more name the
// compiled program's functions could not take).
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// The options structure of a solver's call: null for none (no argument or []).
const VrtcBox* optionsOf(const char* who, Matrix* opts) {
    if (opts == nullptr) return nullptr;
    if (vrtcKind(opts) == VRTC_STRUCT) return vrtcBoxOf(opts);
    if (!vrtcIsBoxed(opts) && countOf(opts) == 0) return nullptr;
    report(who, "the options must be a structure, as optimset and odeset make");
}

// An option's value, null when the structure lacks it or holds [].
Matrix* option(const VrtcBox* box, const char* name) {
    if (box == nullptr || box->m * box->n < 1) return nullptr;
    const int f = vrtcFieldIndex(box, name);
    if (f < 0) return nullptr;
    Matrix* v = &box->items[f];
    if (v->flags & NEVER_SET) return nullptr;
    if (!vrtcIsBoxed(v) && countOf(v) == 0) return nullptr;
    return v;
}

[[noreturn]] void badOption(const char* who, const char* name, const char* what) {
    vrt::Message msg;
    msg << who << ": the option " << name << " must be " << what;
    fail(msg.text());
}

// A positive scalar option, or fallback.
double positiveOption(const char* who, const VrtcBox* box, const char* name, double fallback) {
    Matrix* v = option(box, name);
    if (v == nullptr) return fallback;
    if (vrtcIsBoxed(v) || vrtcIsComplex(v) || v->string_flag == 1 || countOf(v) != 1 || !(v->pr[0] > 0.0))
        badOption(who, name, "a positive scalar");
    return v->pr[0];
}

// Display: checked, never printed from (the solvers print no progress).
void checkDisplay(const char* who, const VrtcBox* box) {
    Matrix* v = option(box, "Display");
    if (v == nullptr) return;
    static const char* const kValues[] = {"off", "none", "iter", "final", "notify", "iter-detailed", "final-detailed",
                                          "notify-detailed"};
    for (const char* value : kValues)
        if (textIs(v, value)) return;
    badOption(who, "Display", "'off', 'iter', 'final' or 'notify'");
}

// The limits on iterations and function calls of an optimiser.
struct Limits {
    double tolX, tolFun;
    double maxIter, maxCalls;
};

Limits limitsOf(const char* who, const VrtcBox* box, Limits fallback) {
    checkDisplay(who, box);
    return Limits{positiveOption(who, box, "TolX", fallback.tolX), positiveOption(who, box, "TolFun", fallback.tolFun),
                  positiveOption(who, box, "MaxIter", fallback.maxIter),
                  positiveOption(who, box, "MaxFunEvals", fallback.maxCalls)};
}

// ---- fzero -------------------------------------------------------------------------

bool crosses(double fa, double fb) { return (fa > 0.0) != (fb > 0.0); }

struct Root {
    double x, fx;
    int flag;
    int iterations = 0;
    int searches = -1;  // fzero from a start point: the bracket's growth steps
};

Root counted(Root r, int iterations) {
    r.iterations = iterations;
    return r;
}

// A zero of f in [a, b], where f(a) and f(b) differ in sign: every step
// keeps a bracket [b, c] around the zero with |f(b)| <= |f(c)| and takes
// the interpolation step (secant from two points, inverse quadratic from
// three) only when it falls well inside the bracket and shrinks the step
// fast enough, else bisects; it ends when the bracket is within
// 2 TolX max(|b|, 1) or f(b) is 0. A TolX below eps counts as eps: the
// bracket cannot shrink below the spacing of doubles.
Root bracketed(Callee& f, Matrix* arg, double a, double fa, double b, double fb, const Limits& lim) {
    double c = a, fc = fa, d = b - a, e = d;
    int iterations = 0;
    const double bound = std::fmax(std::fabs(fa), std::fabs(fb));
    for (;;) {
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol = 2.0 * std::fmax(lim.tolX, kEps) * std::fmax(std::fabs(b), 1.0);
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) break;
        if (iterations >= lim.maxIter || f.calls >= lim.maxCalls) return counted(Root{b, fb, 0}, iterations);
        ++iterations;
        if (std::fabs(e) < tol || std::fabs(fa) <= std::fabs(fb)) {
            d = m, e = m;
        } else {
            double s = fb / fa, p, q;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * m * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            s = e;
            e = d;
            if (2.0 * p < 3.0 * m * q - std::fabs(tol * q) && p < std::fabs(0.5 * s * q)) {
                d = p / q;
            } else {
                d = m, e = m;
            }
        }
        a = b, fa = fb;
        b += std::fabs(d) > tol ? d : m > 0.0 ? tol : -tol;
        fb = callScalar(f, arg, b);
        if (!crosses(fb, fc)) {
            c = a, fc = fa;
            d = b - a, e = d;
        }
    }
    // A sign change across a pole narrows to the pole: the value there
    // is no smaller than at the ends of the first bracket.
    return counted(Root{b, fb, std::fabs(fb) > bound ? -5 : 1}, iterations);
}

// From a start point: a bracket grown about x0 by steps of x0/50 (1/50 at
// 0), each sqrt(2) times the last, until the signs at its ends differ.
Root fromStart(Callee& f, Matrix* arg, double x, const Limits& lim) {
    int steps = 0;
    const auto found = [&steps](Root r) {
        r.searches = steps;
        return r;
    };
    const double fx = callScalar(f, arg, x);
    if (fx == 0.0) return found(Root{x, fx, 1});
    if (!std::isfinite(fx)) report(f.who, "the function value at the start point must be finite");
    double dx = x != 0.0 ? std::fabs(x) / 50.0 : 1.0 / 50.0;
    double a = x, fa = fx, b = x, fb = fx;
    for (;; ++steps) {
        // No sign change before the bracket overflows: -6; a value that
        // is not finite on the way: -3.
        a = x - dx;
        if (!std::isfinite(a)) return found(Root{NAN, NAN, -6});
        fa = callScalar(f, arg, a);
        if (!std::isfinite(fa)) return found(Root{NAN, NAN, -3});
        if (fa == 0.0) return found(Root{a, fa, 1});
        if (crosses(fa, fb)) break;
        b = x + dx;
        if (!std::isfinite(b)) return found(Root{NAN, NAN, -6});
        fb = callScalar(f, arg, b);
        if (!std::isfinite(fb)) return found(Root{NAN, NAN, -3});
        if (fb == 0.0) return found(Root{b, fb, 1});
        if (crosses(fa, fb)) break;
        if (f.calls >= lim.maxCalls) return found(Root{NAN, NAN, 0});
        dx *= std::sqrt(2.0);
    }
    ++steps;
    return found(bracketed(f, arg, a, fa, b, fb, lim));
}

// The fourth output of fzero, fminbnd and fminsearch: the counts, the
// method and what the exit flag means. fzero's has the growth steps of
// its bracket first (0 from a bracket given).
void putReport(Matrix* dst, const char* algorithm, const Root& p, int calls) {
    static const struct {
        int flag;
        const char* text;
    } kMessages[] = {
        {1, "converged within the tolerances"},
        {0, "stopped: the most iterations or function values were reached"},
        {-2, "stopped: the lower end exceeds the upper end"},
        {-3, "stopped: a value that is not finite was met while the bracket grew"},
        {-5, "converged to a point where the function changes sign without a zero"},
        {-6, "stopped: no sign change was found before the bracket overflowed"},
    };
    Work w(1);
    const bool zero = p.searches >= 0;
    const int fields = zero ? 5 : 4, first = zero ? 1 : 0;
    VrtcBox* box = vrtcNewBox(&w.r[0], VRTC_STRUCT, 1, 1, fields);
    if (zero) {
        vrtcNameField(box, 0, "intervaliterations");
        vrtCreateRealScalar(&box->items[0], p.searches);
    }
    vrtcNameField(box, first, "iterations");
    vrtcNameField(box, first + 1, "funcCount");
    vrtcNameField(box, first + 2, "algorithm");
    vrtcNameField(box, first + 3, "message");
    vrtCreateRealScalar(&box->items[first], p.iterations);
    vrtCreateRealScalar(&box->items[first + 1], calls);
    vrtCreateString(&box->items[first + 2], algorithm);
    for (const auto& m : kMessages)
        if (m.flag == p.flag) vrtCreateString(&box->items[first + 3], m.text);
    vrtcMove(dst, &w.r[0]);
    w.leave();
}

// [x, fval, exitflag, output] of a zero or a minimum, once the solver's
// frame is gone; fminsearch has written its point x already (written 1).
int putPoint(int nout, Matrix* out[], const Root& p, const char* algorithm, int calls, int written = 0) {
    if (written < 1) putScalar(out[0], p.x);
    if (nout > 1) putScalar(out[1], p.fx);
    if (nout > 2) putScalar(out[2], p.flag);
    if (nout > 3) putReport(out[3], algorithm, p, calls);
    return 1;
}

// ---- fminbnd -----------------------------------------------------------------------

// The minimum of f on [a, b]: golden section steps, and a parabola
// through the three best points where its vertex falls inside the
// interval and the step shrinks; it ends when the interval about the best
// point is within 2 (sqrt(eps) |x| + TolX / 3).
Root boundedMinimum(Callee& f, Matrix* arg, double a, double b, const Limits& lim) {
    const double golden = 0.5 * (3.0 - std::sqrt(5.0)), seps = std::sqrt(kEps);
    double v = a + golden * (b - a), w = v, x = v, d = 0.0, e = 0.0;
    double fx = callScalar(f, arg, x), fv = fx, fw = fx;
    int iterations = 0;
    for (;;) {
        const double xm = 0.5 * (a + b), tol1 = seps * std::fabs(x) + lim.tolX / 3.0, tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) return counted(Root{x, fx, 1}, iterations);
        if (iterations >= lim.maxIter || f.calls >= lim.maxCalls) return counted(Root{x, fx, 0}, iterations);
        ++iterations;
        bool parabolic = false;
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            r = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5 * q * r) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                parabolic = true;
                const double u = x + d;
                // not too near the ends
                if (u - a < tol2 || b - u < tol2) d = xm >= x ? tol1 : -tol1;
            }
        }
        if (!parabolic) {
            e = x >= xm ? a - x : b - x;
            d = golden * e;
        }
        const double u = x + (std::fabs(d) >= tol1 ? d : d >= 0.0 ? tol1 : -tol1);
        const double fu = callScalar(f, arg, u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w, fv = fw;
            w = x, fw = fx;
            x = u, fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w, fv = fw;
                w = u, fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u, fv = fu;
            }
        }
    }
}

// ---- fminsearch ----------------------------------------------------------------------

// The Nelder-Mead simplex: n + 1 vertices in the columns of v (n x (n+1))
// with their values in fv, kept in order of value.
struct Simplex {
    Callee& f;
    Matrix* arg;  // shaped as x0, the point passed to f
    int n;
    double* v;
    double* fv;

    double at(const double* x) {
        std::memcpy(arg->pr, x, sizeof(double) * static_cast<std::size_t>(n));
        call(f, 1, &arg);
        if (countOf(f.result) != 1) report(f.who, "the function must return a scalar");
        return f.result->pr[0];
    }
    double* vertex(int j) { return v + static_cast<std::ptrdiff_t>(j) * n; }

    // Insertion sort by value, stable: of equal values the older vertex
    // stays first.
    void order(double* swap) {
        for (int j = 1; j <= n; ++j)
            for (int k = j; k > 0 && fv[k] < fv[k - 1]; --k) {
                std::memcpy(swap, vertex(k), sizeof(double) * static_cast<std::size_t>(n));
                std::memcpy(vertex(k), vertex(k - 1), sizeof(double) * static_cast<std::size_t>(n));
                std::memcpy(vertex(k - 1), swap, sizeof(double) * static_cast<std::size_t>(n));
                const double t = fv[k];
                fv[k] = fv[k - 1];
                fv[k - 1] = t;
            }
    }

    bool converged(const Limits& lim) {
        double df = 0.0, dx = 0.0, top = vertex(0)[0];
        for (int i = 1; i < n; ++i) top = std::fmax(top, vertex(0)[i]);
        for (int j = 1; j <= n; ++j) {
            df = std::fmax(df, std::fabs(fv[0] - fv[j]));
            for (int i = 0; i < n; ++i) dx = std::fmax(dx, std::fabs(vertex(j)[i] - vertex(0)[i]));
        }
        return df <= std::fmax(lim.tolFun, 10.0 * spacing(fv[0])) && dx <= std::fmax(lim.tolX, 10.0 * spacing(top));
    }

    // x = (1 + t) centroid - t worst, the points of reflection (t = 1),
    // expansion (2), outside (1/2) and inside (-1/2) contraction.
    void along(double* x, const double* centroid, double t) {
        const double* worst = vertex(n);
        for (int i = 0; i < n; ++i) x[i] = (1.0 + t) * centroid[i] - t * worst[i];
    }
    void replaceWorst(const double* x, double fx) {
        std::memcpy(vertex(n), x, sizeof(double) * static_cast<std::size_t>(n));
        fv[n] = fx;
    }
    // Every vertex but the best halfway towards the best.
    void shrink() {
        for (int j = 1; j <= n; ++j) {
            for (int i = 0; i < n; ++i) vertex(j)[i] = vertex(0)[i] + 0.5 * (vertex(j)[i] - vertex(0)[i]);
            fv[j] = at(vertex(j));
        }
    }
};

// ---- Quadrature ------------------------------------------------------------------------

// f at the points of pts (a row) into f.result, which must match them;
// the values are the solver's to change.
double* valuesAt(Callee& f, Matrix* pts) {
    call(f, 1, &pts);
    if (vrtcRows(f.result) != vrtcRows(pts) || vrtcColumns(f.result) != vrtcColumns(pts))
        report(f.who, "the function must return a value for each point, in the shape of its argument");
    return f.result->pr;
}

// A row of count points in the record pts.
double* pointRow(Matrix* pts, int count) {
    vrtAllocateMatrix(pts, 1, count);
    return pts->pr;
}

// The Kronrod 15-point rule on [-1, 1], the nodes from the outside in to
// 0, and the 7-point Gauss rule on its odd nodes (1, 3, 5, 7).
constexpr double kKronrodNodes[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                     0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                     0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                     0.207784955007898467600689403773245, 0.0};
constexpr double kKronrodWeights[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                       0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                       0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                       0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kGaussWeights[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                     0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// The 15 points of [a, b]: the 7 node pairs, then the centre.
void kronrodPoints(double* x, double a, double b) {
    const double c = 0.5 * (a + b), h = 0.5 * (b - a);
    for (int k = 0; k < 7; ++k) {
        x[2 * k] = c - h * kKronrodNodes[k];
        x[2 * k + 1] = c + h * kKronrodNodes[k];
    }
    x[14] = c;
}

// The Kronrod estimate of [a, b] from its 15 values, and |Kronrod - Gauss|.
double kronrod(const double* y, double a, double b, double* error) {
    const double h = 0.5 * (b - a);
    double k = kKronrodWeights[7] * y[14], g = kGaussWeights[3] * y[14];
    for (int j = 0; j < 7; ++j) {
        const double pair = y[2 * j] + y[2 * j + 1];
        k += kKronrodWeights[j] * pair;
        if (j % 2 == 1) g += kGaussWeights[j / 2] * pair;
    }
    *error = std::fabs(h * (k - g));
    return h * k;
}

// The interval integral works on, [lo, hi] with lo < hi: the limits
// themselves when finite, else t in [0, 1] for x = lo + t / (1 - t)
// (to +Inf) or x = hi - t / (1 - t) (from -Inf), and t in [-1, 1] for
// x = t / (1 - t^2) (both), with the weight dx/dt. The Kronrod points are
// inside the intervals, so the ends of t are never evaluated.
struct Limit {
    enum Kind { kFinite, kToInf, kFromInf, kBoth } kind;
    double a, b;   // the limits
    double lo, hi; // the interval of t
    double point(double t) const {
        switch (kind) {
        case kToInf: return a + t / (1.0 - t);
        case kFromInf: return b - t / (1.0 - t);
        case kBoth: return t / (1.0 - t * t);
        default: return t;
        }
    }
    double weight(double t) const {
        if (kind == kBoth) return (1.0 + t * t) / ((1.0 - t * t) * (1.0 - t * t));
        return 1.0 / ((1.0 - t) * (1.0 - t));
    }
};

Limit limitOf(double a, double b) {
    if (std::isinf(a) && std::isinf(b)) return Limit{Limit::kBoth, a, b, -1.0, 1.0};
    if (std::isinf(b)) return Limit{Limit::kToInf, a, b, 0.0, 1.0};
    if (std::isinf(a)) return Limit{Limit::kFromInf, a, b, 0.0, 1.0};
    return Limit{Limit::kFinite, a, b, a, b};
}

// ---- Trapezoids ------------------------------------------------------------------------

// The trapezoid sums of count values of y (stride apart) with the spacing
// of x (null: 1; one value: that spacing; else the points); running
// sums into sums when cumulative, else the total into *sums.
void trapezoidSums(double* sums, const double* y, int count, const double* x, int xCount, bool cumulative) {
    double s = 0.0;
    if (cumulative && count > 0) sums[0] = 0.0;
    for (int k = 1; k < count; ++k) {
        const double dx = x == nullptr ? 1.0 : xCount == 1 ? x[0] : x[k] - x[k - 1];
        s += dx * (y[k - 1] + y[k]);
        if (cumulative) sums[k] = s / 2.0;
    }
    if (!cumulative) sums[0] = s / 2.0;
}

int trapezoids(const char* who, int nout, Matrix* out[], int nin, Matrix* in[], bool cumulative) {
    (void)nout;
    if (nin < 1 || nin > 2) report(who, "takes the values, or the points and the values");
    Matrix* y = in[nin - 1];
    (void)vrtcNumeric(y);
    Matrix* x = nin == 2 ? realArgument(who, in[0], "the points") : nullptr;
    int m, n;
    vrtGetMatrixSize(&m, &n, y);
    // Along the first dimension that is not 1: a row is one series.
    const int length = m == 1 ? n : m, series = m == 1 ? 1 : n;
    const int xCount = x != nullptr ? countOf(x) : 0;
    if (x != nullptr && xCount != 1 && xCount != length)
        report(who, "the points must be one spacing or one per value along the first dimension that is not 1");
    Work w(1);
    Matrix* z = &w.r[0];
    const bool complex = vrtcIsComplex(y);
    const int rows = cumulative ? m : 1;
    const int cols = cumulative ? n : m == 1 || m * n == 0 ? 1 : n;
    vrtcPrepare(z, complex);
    vrtAllocateMatrix(z, rows, cols);
    if (!cumulative && m * n == 0) {
        z->pr[0] = 0.0;
        if (complex) z->pi[0] = 0.0;
    }
    const std::size_t step = cumulative ? static_cast<std::size_t>(length) : 1;
    for (int j = 0; j < series && m * n > 0; ++j) {
        const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(length);
        trapezoidSums(z->pr + j * step, y->pr + at, length, x ? x->pr : nullptr, xCount, cumulative);
        if (complex) trapezoidSums(z->pi + j * step, y->pi + at, length, x ? x->pr : nullptr, xCount, cumulative);
    }
    vrtcSettle(z);
    vrtcMove(out[0], z);
    w.leave();
    return 1;
}

// ---- Integration of ordinary differential equations ---------------------------------------

// An explicit Runge-Kutta pair with the first-same-as-last property: its
// last stage is at t + h with the solution's weights (so it is f(tnew,
// ynew), the next step's first), the error weights are the difference of
// the two solutions' weights, and the continuous extension gives y(t + s h)
// = y + h * sum_j K_j * sum_p interp[j][p] s^(p+1).
struct Pair {
    const char* name;
    int stages;
    double c[7];
    double a[7][6];
    double e[7];
    double exponent;   // 1 / (the lower order + 1)
    double minShrink;  // the least factor of a first rejected step
    int terms;         // of the continuous extension
    double interp[7][4];
    int refine;
};

constexpr Pair kDormandPrince = {
    "ode45",
    7,
    {0.0, 1.0 / 5.0, 3.0 / 10.0, 4.0 / 5.0, 8.0 / 9.0, 1.0, 1.0},
    {{0},
     {1.0 / 5.0},
     {3.0 / 40.0, 9.0 / 40.0},
     {44.0 / 45.0, -56.0 / 15.0, 32.0 / 9.0},
     {19372.0 / 6561.0, -25360.0 / 2187.0, 64448.0 / 6561.0, -212.0 / 729.0},
     {9017.0 / 3168.0, -355.0 / 33.0, 46732.0 / 5247.0, 49.0 / 176.0, -5103.0 / 18656.0},
     {35.0 / 384.0, 0.0, 500.0 / 1113.0, 125.0 / 192.0, -2187.0 / 6784.0, 11.0 / 84.0}},
    {71.0 / 57600.0, 0.0, -71.0 / 16695.0, 71.0 / 1920.0, -17253.0 / 339200.0, 22.0 / 525.0, -1.0 / 40.0},
    1.0 / 5.0,
    0.1,
    4,
    {{1.0, -183.0 / 64.0, 37.0 / 12.0, -145.0 / 128.0},
     {0.0, 0.0, 0.0, 0.0},
     {0.0, 1500.0 / 371.0, -1000.0 / 159.0, 1000.0 / 371.0},
     {0.0, -125.0 / 32.0, 125.0 / 12.0, -375.0 / 64.0},
     {0.0, 9477.0 / 3392.0, -729.0 / 106.0, 25515.0 / 6784.0},
     {0.0, -11.0 / 7.0, 11.0 / 3.0, -55.0 / 28.0},
     {0.0, 3.0 / 2.0, -4.0, 5.0 / 2.0}},
    4,
};

constexpr Pair kBogackiShampine = {
    "ode23",
    4,
    {0.0, 1.0 / 2.0, 3.0 / 4.0, 1.0},
    {{0}, {1.0 / 2.0}, {0.0, 3.0 / 4.0}, {2.0 / 9.0, 1.0 / 3.0, 4.0 / 9.0}},
    {-5.0 / 72.0, 1.0 / 12.0, 1.0 / 9.0, -1.0 / 8.0},
    1.0 / 3.0,
    0.5,
    3,
    {{1.0, -4.0 / 3.0, 5.0 / 9.0}, {0.0, 1.0, -2.0 / 3.0}, {0.0, 4.0 / 3.0, -8.0 / 9.0}, {0.0, -1.0, 1.0}},
    1,
};

// The solution's points as they come: times in a 1 x room record, values
// in an n x room one, grown by doubling through a spare record.
struct Trajectory {
    Matrix* t;
    Matrix* y;
    Matrix* spare;
    int n, count, room;

    void grow() {
        const int room2 = room * 2;
        checkSize(n, room2);
        vrtAllocateMatrix(spare, n, room2);
        std::memcpy(spare->pr, y->pr, sizeof(double) * static_cast<std::size_t>(n) * static_cast<std::size_t>(count));
        vrtcMove(y, spare);
        vrtAllocateMatrix(spare, 1, room2);
        std::memcpy(spare->pr, t->pr, sizeof(double) * static_cast<std::size_t>(count));
        vrtcMove(t, spare);
        room = room2;
    }
    // Room for one more point at time tk: its values' column.
    double* add(double tk) {
        if (count == room) grow();
        t->pr[count] = tk;
        return y->pr + static_cast<std::ptrdiff_t>(count++) * n;
    }
};

struct OdeOptions {
    double rtol, maxStep, initialStep;
    int refine;
};

int integrate(const Pair& pair, int nout, Matrix* out[], int nin, Matrix* in[]) {
    const char* who = pair.name;
    if (nin < 3 || nin > 4) report(who, "takes a function, the times and the initial values, and options");
    enum { kT, kY, kResult, kStages, kState, kTimes, kValues, kSpare, kOut1, kOut2, kRecords };
    Work w(kRecords);
    Matrix* r = w.r;
    Callee f = callee(who, in[0], &r[kResult]);
    Matrix* tspan = realArgument(who, in[1], "the times");
    Matrix* y0 = realArgument(who, in[2], "the initial values");
    const VrtcBox* box = optionsOf(who, nin > 3 ? in[3] : nullptr);
    const int points = countOf(tspan), n = countOf(y0);
    if (points < 2) report(who, "the times must be at least a start and an end");
    if (n < 1) report(who, "the initial values must not be empty");
    const double* ts = tspan->pr;
    const double t0 = ts[0], tfinal = ts[points - 1];
    if (t0 == tfinal) report(who, "the last time must differ from the first");
    const double tdir = tfinal > t0 ? 1.0 : -1.0;
    for (int k = 1; k < points; ++k)
        if (!(tdir * (ts[k] - ts[k - 1]) > 0.0)) report(who, "the times must be strictly increasing or decreasing");

    // Tolerances: RelTol (at least 100 eps), AbsTol one value or one per component.
    double rtol = positiveOption(who, box, "RelTol", 1e-3);
    if (rtol < 100.0 * kEps) {
        rtol = 100.0 * kEps;
        warn(who, "RelTol has been increased to 100 eps");
    }
    Matrix* absTol = option(box, "AbsTol");
    double* threshold = column(&r[kState], 3 * n);  // thresholds, then y, then ynew
    if (absTol != nullptr) {
        const int count = vrtcIsBoxed(absTol) || vrtcIsComplex(absTol) || absTol->string_flag == 1 ? 0 : countOf(absTol);
        if (count != 1 && count != n) badOption(who, "AbsTol", "a positive scalar or one per component");
        for (int i = 0; i < n; ++i) {
            const double v = absTol->pr[count == 1 ? 0 : i];
            if (!(v > 0.0)) badOption(who, "AbsTol", "a positive scalar or one per component");
            threshold[i] = v / rtol;
        }
    } else {
        for (int i = 0; i < n; ++i) threshold[i] = 1e-6 / rtol;
    }
    const double span = std::fabs(tfinal - t0);
    const double hmax = std::fmin(span, positiveOption(who, box, "MaxStep", 0.1 * span));
    const double initial = positiveOption(who, box, "InitialStep", 0.0);
    const double refineOption = positiveOption(who, box, "Refine", static_cast<double>(pair.refine));
    if (refineOption != std::floor(refineOption) || refineOption > 1000.0) badOption(who, "Refine", "a positive whole number");
    const int refine = points > 2 ? 1 : static_cast<int>(refineOption);

    double* y = threshold + n;
    double* ynew = y + n;
    std::memcpy(y, y0->pr, sizeof(double) * static_cast<std::size_t>(n));
    vrtAllocateMatrix(&r[kStages], n, pair.stages);
    double* K = r[kStages].pr;  // K(:, j) at K + j n
    Matrix* targ = &r[kT];
    Matrix* yarg = &r[kY];
    Matrix* args[] = {targ, yarg};
    // f(t, x) into stage j; x is yarg's values.
    const auto stage = [&](int j, double t) {
        vrtCreateRealScalar(targ, t);
        call(f, 2, args);
        if (vrtcRows(f.result) != n || vrtcColumns(f.result) != 1) {
            vrt::Message msg;
            msg << "the function must return a column vector of " << n << " values";
            report(who, msg.text());
        }
        std::memcpy(K + static_cast<std::ptrdiff_t>(j) * n, f.result->pr, sizeof(double) * static_cast<std::size_t>(n));
    };
    double* x = column(yarg, n);
    std::memcpy(x, y, sizeof(double) * static_cast<std::size_t>(n));
    stage(0, t0);

    Trajectory out1{&r[kTimes], &r[kValues], &r[kSpare], n, 0, 64};
    vrtAllocateMatrix(out1.t, 1, out1.room);
    vrtAllocateMatrix(out1.y, n, out1.room);
    std::memcpy(out1.add(t0), y, sizeof(double) * static_cast<std::size_t>(n));

    // The first step: the span to the next output time, cut to hmax, and
    // to what keeps h |f'| / (0.8 rtol^exponent) at most 1 in the
    // weighted norm.
    double t = t0;
    double absh = std::fmin(hmax, std::fabs(ts[1] - t0));
    if (initial > 0.0) {
        absh = std::fmin(hmax, initial);
    } else {
        double rh = 0.0;
        for (int i = 0; i < n; ++i) rh = std::fmax(rh, std::fabs(K[i]) / std::fmax(std::fabs(y[i]), threshold[i]));
        rh /= 0.8 * std::pow(rtol, pair.exponent);
        if (absh * rh > 1.0) absh = 1.0 / rh;
        absh = std::fmax(absh, 16.0 * spacing(t));
    }
    int next = 1;  // the next output time when the times are more than two
    const int last = pair.stages - 1;
    bool done = false;
    while (!done) {
        const double hmin = 16.0 * spacing(t);
        absh = std::fmin(hmax, std::fmax(hmin, absh));
        double h = tdir * absh;
        if (1.1 * absh >= std::fabs(tfinal - t)) {
            h = tfinal - t;
            absh = std::fabs(h);
            done = true;
        }
        bool rejected = false;
        double err, tnew;
        for (;;) {
            tnew = done ? tfinal : t + h;
            h = tnew - t;
            for (int j = 1; j < pair.stages; ++j) {
                for (int i = 0; i < n; ++i) {
                    double s = 0.0;
                    for (int l = 0; l < j; ++l) s += pair.a[j][l] * K[l * n + i];
                    x[i] = y[i] + h * s;
                }
                stage(j, pair.c[j] == 1.0 ? tnew : t + pair.c[j] * h);
            }
            std::memcpy(ynew, x, sizeof(double) * static_cast<std::size_t>(n));
            err = 0.0;
            for (int i = 0; i < n; ++i) {
                double s = 0.0;
                for (int l = 0; l < pair.stages; ++l) s += pair.e[l] * K[l * n + i];
                const double scale = std::fmax(std::fmax(std::fabs(y[i]), std::fabs(ynew[i])), threshold[i]);
                err = std::fmax(err, std::fabs(s) / scale);
            }
            err *= absh;
            if (std::isfinite(err) && err <= rtol) break;
            if (absh <= hmin) {
                char what[200];
                std::snprintf(what, sizeof what,
                              "failure at t=%g: the tolerances cannot be met without a step below the least "
                              "allowed (%g)",
                              t, hmin);
                warn(who, what);
                done = true;
                break;
            }
            absh = std::fmax(hmin, rejected ? 0.5 * absh
                                            : absh * std::fmax(pair.minShrink,
                                                               0.8 * std::pow(rtol / err, pair.exponent)));
            rejected = true;
            h = tdir * absh;
            done = false;  // the first stage is f(t, y) still; the others are computed again
        }
        if (!(std::isfinite(err) && err <= rtol)) break;  // the failure above: no step taken
        // y(t + s h) by the continuous extension, into v.
        const auto interpolate = [&](double* v, double s) {
            double powers[4];
            double p = s;
            for (int q = 0; q < pair.terms; ++q, p *= s) powers[q] = p;
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int j = 0; j < pair.stages; ++j) {
                    double weight = 0.0;
                    for (int q = 0; q < pair.terms; ++q) weight += pair.interp[j][q] * powers[q];
                    sum += K[j * n + i] * weight;
                }
                v[i] = y[i] + h * sum;
            }
        };
        if (points == 2) {
            for (int k = 1; k < refine; ++k) {
                const double s = static_cast<double>(k) / refine;
                interpolate(out1.add(t + h * s), s);
            }
            std::memcpy(out1.add(tnew), ynew, sizeof(double) * static_cast<std::size_t>(n));
        } else {
            for (; next < points && tdir * (ts[next] - tnew) <= 0.0; ++next) {
                if (ts[next] == tnew)
                    std::memcpy(out1.add(tnew), ynew, sizeof(double) * static_cast<std::size_t>(n));
                else
                    interpolate(out1.add(ts[next]), (ts[next] - t) / h);
            }
        }
        if (!rejected) {
            const double grow = 1.25 * std::pow(err / rtol, pair.exponent);
            absh = grow > 0.2 ? absh / grow : 5.0 * absh;
        }
        t = tnew;
        std::memcpy(y, ynew, sizeof(double) * static_cast<std::size_t>(n));
        std::memcpy(K, K + static_cast<std::ptrdiff_t>(last) * n, sizeof(double) * static_cast<std::size_t>(n));
    }

    const int count = out1.count;
    if (nout <= 1) {
        // sol = ode45(...): the solver's name, the times as a row, the
        // values one column per time.
        VrtcBox* sol = vrtcNewBox(&r[kOut1], VRTC_STRUCT, 1, 1, 3);
        vrtcNameField(sol, 0, "solver");
        vrtcNameField(sol, 1, "x");
        vrtcNameField(sol, 2, "y");
        vrtCreateString(&sol->items[0], who);
        out1.t->n = count;
        out1.y->n = count;
        vrtcMove(&sol->items[1], out1.t);
        vrtcMove(&sol->items[2], out1.y);
        vrtcMove(out[0], &r[kOut1]);
    } else {
        // [t, y]: a column of times, one row of values per time.
        vrtAllocateMatrix(&r[kOut2], count, n);
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i) r[kOut2].pr[static_cast<std::ptrdiff_t>(i) * count + k] = out1.y->pr[static_cast<std::ptrdiff_t>(k) * n + i];
        out1.t->m = count;
        out1.t->n = 1;
        vrtcMove(out[0], out1.t);
        vrtcMove(out[1], &r[kOut2]);
    }
    w.leave();
    return 1;
}

// ---- Options structures ------------------------------------------------------------------

// optimset and odeset: a structure with every option of the kind, []
// unless set, from an earlier structure's options and then name/value pairs.
int makeOptions(const char* who, const char* const* names, int count, const char* const* later, Matrix* out[],
                int nin, Matrix* in[]) {
    Work w(1);
    VrtcBox* box = vrtcNewBox(&w.r[0], VRTC_STRUCT, 1, 1, count);
    for (int f = 0; f < count; ++f) vrtcNameField(box, f, names[f]);
    int k = 0;
    // Earlier structures first: their options of the kind are taken over.
    for (; k < nin && vrtcKind(in[k]) == VRTC_STRUCT; ++k) {
        const VrtcBox* old = vrtcBoxOf(in[k]);
        if (old->m * old->n != 1) report(who, "an options structure must be a single structure");
        for (int g = 0; g < old->fields; ++g)
            for (int f = 0; f < count; ++f)
                if (old->names[g] != nullptr && sameName(old->names[g], names[f]) && !(old->items[g].flags & NEVER_SET))
                    vrtcCopy(&box->items[f], &old->items[g]);
    }
    if ((nin - k) % 2 != 0) report(who, "the options must come in name/value pairs");
    for (; k < nin; k += 2) {
        int found = -1;
        for (int f = 0; f < count && found < 0; ++f)
            if (textIs(in[k], names[f])) found = f;
        if (found < 0) {
            if (vrtcIsBoxed(in[k]) || in[k]->string_flag != 1) report(who, "an option's name must be a text");
            bool known = false;
            for (const char* const* name = later; *name != nullptr && !known; ++name) known = textIs(in[k], *name);
            vrt::Message msg;
            msg << who << (known ? ": the option '" : ": unrecognized option name '");
            const int length = countOf(in[k]);
            for (int c = 0; c < length && c < 60; ++c) msg << charOf(in[k]->pr[c]);
            msg << (known ? "' is not supported yet" : "'");
            fail(msg.text());
        }
        vrtcCopy(&box->items[found], in[k + 1]);
    }
    vrtcMove(out[0], &w.r[0]);
    w.leave();
    return 1;
}

}  // namespace

// Whether the text record t spells name (whatever the case).
bool textIs(Matrix* t, const char* name) {
    if (vrtcIsBoxed(t) || t->string_flag != 1) return false;
    const int count = countOf(t);
    if (count != static_cast<int>(std::strlen(name))) return false;
    for (int k = 0; k < count; ++k)
        if (lower(charOf(t->pr[k])) != lower(name[k])) return false;
    return true;
}

}  // namespace vrtc

using namespace vrtc;

extern "C" {

int vrtcFzero(int nout, Matrix* out[], int nin, Matrix* in[]) {
    const char* who = "fzero";
    if (nin < 2 || nin > 3) report(who, "takes a function, a start point or a bracket, and options");
    Work w(2);
    Callee f = callee(who, in[0], &w.r[1]);
    Matrix* x0 = realArgument(who, in[1], "the start point");
    const Limits lim = limitsOf(who, optionsOf(who, nin > 2 ? in[2] : nullptr), Limits{kEps, kEps, INFINITY, INFINITY});
    Root root{};
    const int count = countOf(x0);
    if (count == 1) {
        root = fromStart(f, &w.r[0], x0->pr[0], lim);
    } else if (count == 2) {
        const double a = x0->pr[0], b = x0->pr[1];
        const double fa = callScalar(f, &w.r[0], a), fb = callScalar(f, &w.r[0], b);
        if (!std::isfinite(fa) || !std::isfinite(fb)) report(who, "the function values at the ends of the bracket must be finite");
        if (fa == 0.0)
            root = Root{a, fa, 1};
        else if (fb == 0.0)
            root = Root{b, fb, 1};
        else if (!crosses(fa, fb))
            report(who, "the function values at the ends of the bracket must differ in sign");
        else
            root = bracketed(f, &w.r[0], a, fa, b, fb, lim);
    } else {
        report(who, "the second argument must be a start point or a bracket of two values");
    }
    w.leave();
    if (count == 2) root.searches = 0;
    return putPoint(nout, out, root, "bisection, interpolation", f.calls);
}

int vrtcFminbnd(int nout, Matrix* out[], int nin, Matrix* in[]) {
    const char* who = "fminbnd";
    if (nin < 3 || nin > 4) report(who, "takes a function, the two ends of the interval, and options");
    Work w(2);
    Callee f = callee(who, in[0], &w.r[1]);
    const double a = scalarArgument(who, in[1], "the lower end"), b = scalarArgument(who, in[2], "the upper end");
    const Limits lim = limitsOf(who, optionsOf(who, nin > 3 ? in[3] : nullptr), Limits{1e-4, 1e-4, 500.0, 500.0});
    if (!std::isfinite(a) || !std::isfinite(b)) report(who, "the ends of the interval must be finite");
    // Ends in the wrong order have no point to search: the language's
    // answer is NaN with exit flag -2.
    const Root best = a > b ? Root{NAN, NAN, -2} : boundedMinimum(f, &w.r[0], a, b, lim);
    w.leave();
    return putPoint(nout, out, best, "golden section search, parabolic interpolation", f.calls);
}

int vrtcFminsearch(int nout, Matrix* out[], int nin, Matrix* in[]) {
    const char* who = "fminsearch";
    if (nin < 2 || nin > 3) report(who, "takes a function, a start point and options");
    enum { kArg, kResult, kVertices, kValues, kWork, kRecords };
    Work w(kRecords);
    Matrix* r = w.r;
    Callee f = callee(who, in[0], &r[kResult]);
    Matrix* x0 = realArgument(who, in[1], "the start point");
    const int n = countOf(x0);
    if (n < 1) report(who, "the start point must not be empty");
    const double dims = static_cast<double>(n);
    const Limits lim =
        limitsOf(who, optionsOf(who, nin > 2 ? in[2] : nullptr), Limits{1e-4, 1e-4, 200.0 * dims, 200.0 * dims});
    checkSize(n, n + 6);
    vrtcCopy(&r[kArg], x0);  // the shape of x0, for every point passed
    r[kArg].string_flag = 0;
    vrtAllocateMatrix(&r[kVertices], n, n + 1);
    vrtAllocateMatrix(&r[kValues], n + 1, 1);
    vrtAllocateMatrix(&r[kWork], n, 5);
    Simplex s{f, &r[kArg], n, r[kVertices].pr, r[kValues].pr};
    double* centroid = r[kWork].pr;
    double* xr = centroid + n;
    double* xe = xr + n;
    double* xc = xe + n;
    double* swap = xc + n;
    // x0 and, for each component, x0 with that component 5% larger (0.00025 where it is 0).
    std::memcpy(s.vertex(0), x0->pr, sizeof(double) * static_cast<std::size_t>(n));
    s.fv[0] = s.at(s.vertex(0));
    for (int j = 1; j <= n; ++j) {
        double* v = s.vertex(j);
        std::memcpy(v, x0->pr, sizeof(double) * static_cast<std::size_t>(n));
        v[j - 1] = v[j - 1] != 0.0 ? 1.05 * v[j - 1] : 0.00025;
        s.fv[j] = s.at(v);
    }
    s.order(swap);
    int iterations = 1, flag = 1;
    while (!s.converged(lim)) {
        if (iterations >= lim.maxIter || f.calls >= lim.maxCalls) {
            flag = 0;
            break;
        }
        ++iterations;
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += s.vertex(j)[i];
            centroid[i] = sum / dims;
        }
        s.along(xr, centroid, 1.0);
        const double fr = s.at(xr);
        if (fr < s.fv[0]) {
            s.along(xe, centroid, 2.0);
            const double fe = s.at(xe);
            if (fe < fr)
                s.replaceWorst(xe, fe);
            else
                s.replaceWorst(xr, fr);
        } else if (fr < s.fv[n - 1]) {
            s.replaceWorst(xr, fr);
        } else if (fr < s.fv[n]) {
            s.along(xc, centroid, 0.5);
            const double fc = s.at(xc);
            if (fc <= fr)
                s.replaceWorst(xc, fc);
            else
                s.shrink();
        } else {
            s.along(xc, centroid, -0.5);
            const double fc = s.at(xc);
            if (fc < s.fv[n])
                s.replaceWorst(xc, fc);
            else
                s.shrink();
        }
        s.order(swap);
    }
    std::memcpy(r[kArg].pr, s.vertex(0), sizeof(double) * static_cast<std::size_t>(n));
    const Root best = counted(Root{0.0, s.fv[0], flag}, iterations);
    vrtcMove(out[0], &r[kArg]);  // the point, in x0's shape
    w.leave();
    return putPoint(nout, out, best, "Nelder-Mead simplex direct search", f.calls, 1);
}

int vrtcIntegral(int nout, Matrix* out[], int nin, Matrix* in[]) {
    (void)nout;
    const char* who = "integral";
    if (nin < 3) report(who, "takes a function, the limits, and options as name/value pairs");
    enum { kPoints, kNodes, kResult, kPending, kNext, kRecords };
    Work w(kRecords);
    Matrix* r = w.r;
    Callee f = callee(who, in[0], &r[kResult]);
    const double a = scalarArgument(who, in[1], "the lower limit"), b = scalarArgument(who, in[2], "the upper limit");
    double absTol = 1e-10, relTol = 1e-6;
    if ((nin - 3) % 2 != 0) report(who, "the options must come in name/value pairs");
    for (int k = 3; k < nin; k += 2) {
        const bool abs = textIs(in[k], "AbsTol"), rel = textIs(in[k], "RelTol");
        if (textIs(in[k], "ArrayValued") || textIs(in[k], "Waypoints")) report(who, "this option is not supported yet");
        if (!abs && !rel) report(who, "the options are 'AbsTol' and 'RelTol'");
        const double v = scalarArgument(who, in[k + 1], abs ? "AbsTol" : "RelTol");
        if (!(v >= 0.0)) report(who, "a tolerance must not be negative");
        (abs ? absTol : relTol) = v;
    }
    double q = 0.0;
    if (a != b && !std::isnan(a) && !std::isnan(b)) {
        const Limit map = limitOf(std::fmin(a, b), std::fmax(a, b));
        const double sign = a > b ? -1.0 : 1.0, span = map.hi - map.lo;
        // Intervals still in use in pending (2 x count: their ends); an
        // interval whose error is within its share of the tolerance
        // (tol |b_i - a_i| / |b - a|) leaves it, the others are halved.
        constexpr int kMostIntervals = 650, kFirst = 10;
        double* ends = pointRow(&r[kPending], 2 * kMostIntervals);
        vrtAllocateMatrix(&r[kNext], 1, 6 * kMostIntervals);  // estimates, then halves
        for (int k = 0; k < kFirst; ++k) {
            ends[2 * k] = map.lo + span * k / kFirst;
            ends[2 * k + 1] = k + 1 == kFirst ? map.hi : map.lo + span * (k + 1) / kFirst;
        }
        int count = kFirst;
        double doneQ = 0.0, doneE = 0.0;
        for (;;) {
            double* t = pointRow(&r[kNodes], 15 * count);
            for (int k = 0; k < count; ++k) kronrodPoints(t + 15 * k, ends[2 * k], ends[2 * k + 1]);
            double* x = pointRow(&r[kPoints], 15 * count);
            for (int k = 0; k < 15 * count; ++k) x[k] = map.point(t[k]);
            double* y = valuesAt(f, &r[kPoints]);
            if (map.kind != Limit::kFinite)
                for (int k = 0; k < 15 * count; ++k) y[k] *= map.weight(t[k]);
            double* est = r[kNext].pr;  // estimate and error per interval
            double sumQ = doneQ, sumE = doneE;
            for (int k = 0; k < count; ++k) {
                est[2 * k] = kronrod(y + 15 * k, ends[2 * k], ends[2 * k + 1], &est[2 * k + 1]);
                sumQ += est[2 * k];
                sumE += est[2 * k + 1];
            }
            q = sign * sumQ;
            if (!std::isfinite(q)) {
                warn(who, "infinite or NaN function value encountered");
                break;
            }
            const double tol = std::fmax(absTol, relTol * std::fabs(q));
            if (sumE <= tol) break;
            // The halves of the intervals that stay, in place over their ends.
            int kept = 0;
            bool tooNarrow = false;
            double* halves = est + 2 * count;
            for (int k = 0; k < count; ++k) {
                const double lo = ends[2 * k], hi = ends[2 * k + 1];
                if (est[2 * k + 1] <= tol * (hi - lo) / span) {
                    doneQ += est[2 * k];
                    doneE += est[2 * k + 1];
                    continue;
                }
                const double mid = 0.5 * (lo + hi);
                if (mid == lo || mid == hi) tooNarrow = true;
                halves[4 * kept] = lo;
                halves[4 * kept + 1] = mid;
                halves[4 * kept + 2] = mid;
                halves[4 * kept + 3] = hi;
                ++kept;
            }
            if (tooNarrow) {
                warn(who, "the least interval width was reached: a singularity is likely");
                break;
            }
            if (2 * kept > kMostIntervals) {
                warn(who, "the most intervals in use (650) were reached: the error may exceed the tolerance");
                break;
            }
            std::memcpy(ends, halves, sizeof(double) * 4 * static_cast<std::size_t>(kept));
            count = 2 * kept;
            if (count == 0) break;  // every interval within its share
        }
    } else if (std::isnan(a) || std::isnan(b)) {
        q = NAN;
    }
    w.leave();
    putScalar(out[0], q);
    return 1;
}

int vrtcQuad(int nout, Matrix* out[], int nin, Matrix* in[]) {
    const char* who = "quad";
    if (nin < 3 || nin > 4) report(who, "takes a function, the limits and a tolerance");
    enum { kPoints, kResult, kPanels, kNext, kRecords };
    Work w(kRecords);
    Matrix* r = w.r;
    Callee f = callee(who, in[0], &r[kResult]);
    const double a = scalarArgument(who, in[1], "the lower limit"), b = scalarArgument(who, in[2], "the upper limit");
    double tol = 1e-6;
    if (nin > 3 && countOf(realArgument(who, in[3], "the tolerance")) > 0) tol = scalarArgument(who, in[3], "the tolerance");
    constexpr int kMostCalls = 10000;
    // A panel [a, b] with its ends' and midpoint's values and its share of
    // the tolerance: 6 values. Each pass evaluates the quarter points of
    // every panel still open, in one call; a panel whose two halves'
    // Simpson sums agree with its own within 15 tol is done (with the
    // extrapolated sum), the others pass their halves on with tol / 2.
    double* x = pointRow(&r[kPoints], 3);
    x[0] = a, x[1] = 0.5 * (a + b), x[2] = b;
    const double* y = valuesAt(f, &r[kPoints]);
    int evaluations = 3;
    vrtAllocateMatrix(&r[kPanels], 6, 1);
    double* panels = r[kPanels].pr;
    panels[0] = a, panels[1] = b, panels[2] = y[0], panels[3] = y[1], panels[4] = y[2], panels[5] = tol;
    int count = 1;
    double q = 0.0;
    bool warned = false;
    const auto simpson = [](double lo, double hi, double flo, double fmid, double fhi) {
        return (hi - lo) / 6.0 * (flo + 4.0 * fmid + fhi);
    };
    if (!std::isfinite(y[0]) || !std::isfinite(y[1]) || !std::isfinite(y[2])) {
        warn(who, "infinite or NaN function value encountered");
        warned = true;
    }
    while (count > 0) {
        if (evaluations + 2 * count > kMostCalls) {
            if (!warned) warn(who, "the most function values (10000) were computed: a singularity is likely");
            for (int k = 0; k < count; ++k) {
                const double* p = panels + 6 * k;
                q += simpson(p[0], p[1], p[2], p[3], p[4]);
            }
            break;
        }
        x = pointRow(&r[kPoints], 2 * count);
        for (int k = 0; k < count; ++k) {
            const double* p = panels + 6 * k;
            const double mid = 0.5 * (p[0] + p[1]);
            x[2 * k] = 0.5 * (p[0] + mid);
            x[2 * k + 1] = 0.5 * (mid + p[1]);
        }
        y = valuesAt(f, &r[kPoints]);
        evaluations += 2 * count;
        checkSize(6, 2 * count);
        vrtAllocateMatrix(&r[kNext], 6, 2 * count);
        double* next = r[kNext].pr;
        panels = r[kPanels].pr;
        int open = 0;
        for (int k = 0; k < count; ++k) {
            const double* p = panels + 6 * k;
            const double lo = p[0], hi = p[1], mid = 0.5 * (lo + hi), fd = y[2 * k], fe = y[2 * k + 1];
            const double whole = simpson(lo, hi, p[2], p[3], p[4]);
            const double halves = simpson(lo, mid, p[2], fd, p[3]) + simpson(mid, hi, p[3], fe, p[4]);
            if (!std::isfinite(fd) || !std::isfinite(fe)) {
                if (!warned) warn(who, "infinite or NaN function value encountered");
                warned = true;
                q += halves;
                continue;
            }
            if (std::fabs(halves - whole) <= 15.0 * p[5]) {
                q += halves + (halves - whole) / 15.0;
                continue;
            }
            if (x[2 * k] == lo || x[2 * k] == mid || x[2 * k + 1] == hi) {
                if (!warned) warn(who, "the least step size was reached: a singularity is possible");
                warned = true;
                q += halves;
                continue;
            }
            double* left = next + 6 * open;
            left[0] = lo, left[1] = mid, left[2] = p[2], left[3] = fd, left[4] = p[3], left[5] = p[5] / 2.0;
            double* right = left + 6;
            right[0] = mid, right[1] = hi, right[2] = p[3], right[3] = fe, right[4] = p[4], right[5] = p[5] / 2.0;
            open += 2;
        }
        vrtcMove(&r[kPanels], &r[kNext]);
        panels = r[kPanels].pr;
        count = open;
    }
    w.leave();
    putScalar(out[0], q);
    if (nout > 1) putScalar(out[1], evaluations);
    return 1;
}

int vrtcTrapz(int nout, Matrix* out[], int nin, Matrix* in[]) { return trapezoids("trapz", nout, out, nin, in, false); }

int vrtcCumtrapz(int nout, Matrix* out[], int nin, Matrix* in[]) {
    return trapezoids("cumtrapz", nout, out, nin, in, true);
}

int vrtcOde45(int nout, Matrix* out[], int nin, Matrix* in[]) { return integrate(kDormandPrince, nout, out, nin, in); }

int vrtcOde23(int nout, Matrix* out[], int nin, Matrix* in[]) { return integrate(kBogackiShampine, nout, out, nin, in); }

int vrtcOptimset(int nout, Matrix* out[], int nin, Matrix* in[]) {
    (void)nout;
    return makeOptions("optimset", kOptimNames, 5, kOptimLater, out, nin, in);
}

int vrtcOdeset(int nout, Matrix* out[], int nin, Matrix* in[]) {
    (void)nout;
    return makeOptions("odeset", kOdeNames, 5, kOdeLater, out, nin, in);
}

int vrtcDeal(int nout, Matrix* out[], int nin, Matrix* in[]) {
    const int outs = nout > 0 ? nout : 1;
    if (nin != 1 && nin != outs) fail("deal: the number of outputs must match the number of inputs");
    // Copies first: an output may be one of the inputs ([a, b] = deal(b, a)).
    Work w(nin);
    for (int k = 0; k < nin; ++k) vrtcCopy(&w.r[k], in[k]);
    for (int k = 0; k < outs; ++k) {
        if (nin == 1 && k + 1 < outs)
            vrtcCopy(out[k], &w.r[0]);
        else
            vrtcMove(out[k], &w.r[nin == 1 ? 0 : k]);
    }
    w.leave();
    return 1;
}

}  // extern "C"
