// The functions that take functions, against closed-form answers at the
// tolerances the language documents: each calls a handle whose body is
// written as vrtc writes one (records in, records out), and a body that
// fails, or an allocation that fails, leaves no block behind.
#include <cmath>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

const double kPi = 3.14159265358979323846;

class Solvers : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 7;
        baseline_ = qornuLiveBlocks();
        for (Matrix& r : r_) r = vrtInitialMatrix, r.flags = NEVER_SET;
    }
    void TearDown() override {
        for (Matrix& r : r_) vrtcFree(&r);
        EXPECT_EQ(qornuLiveBlocks(), baseline_);
        EXPECT_EQ(vrtcDepth, 0);
        vshLineNumber = 0;
    }
    Matrix* rec(int k) { return &r_[k]; }
    // Each builder lets go of what the record held first (a box too).
    Matrix* row(int k, const std::vector<double>& v) {
        vrtcFree(&r_[k]);
        vrtAllocateMatrix(&r_[k], 1, static_cast<int>(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) r_[k].pr[i] = v[i];
        return &r_[k];
    }
    Matrix* scalar(int k, double v) {
        vrtcFree(&r_[k]);
        vrtCreateRealScalar(&r_[k], v);
        return &r_[k];
    }
    Matrix* text(int k, const char* s) {
        vrtcFree(&r_[k]);
        vrtCreateString(&r_[k], s);
        return &r_[k];
    }

private:
    // The test's own records, outside any frame, so that the reports the
    // tests raise (which release every frame) leave them to TearDown.
    Matrix r_[16];
    long baseline_ = 0;
};

std::vector<double> values(Matrix* a) {
    const int count = vrtcRows(a) * vrtcColumns(a);
    return std::vector<double>(a->pr, a->pr + count);
}

// ---- Bodies as vrtc writes them ---------------------------------------------------------

int cosBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcFunction(out[0], in[0], VRTC_COS);
    return 1;
}
int tanBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcFunction(out[0], in[0], VRTC_TAN);
    return 1;
}
// @(x) (x - 2).^2, with a frame of its own as a compiled body keeps.
int parabolaBody(int, Matrix* out[], int, Matrix* in[]) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    vrtCreateRealScalar(&r[0], 2.0);
    vrtcBinary(&r[1], in[0], &r[0], VRTC_SUB);
    vrtcBinary(&r[1], &r[1], &r[1], VRTC_MUL);
    vrtcMove(out[0], &r[1]);
    vrtcLeaveFrame(&frame);
    return 1;
}
// @(x) x.^2 - a, a captured: in[0] is a.
int squareMinusBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcBinary(out[0], in[1], in[1], VRTC_MUL);
    vrtcBinary(out[0], out[0], in[0], VRTC_SUB);
    return 1;
}
// @(x) x.^2 + 1, which has no real zero.
int noRootBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcBinary(out[0], in[0], in[0], VRTC_MUL);
    vrtcBinary(out[0], out[0], vrtTempMatrix(1.0, 0.0, 0), VRTC_ADD);
    return 1;
}
// @(x) exp(-x.^2)
int gaussBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcBinary(out[0], in[0], in[0], VRTC_MUL);
    vrtcUnary(out[0], out[0], VRTC_NEG);
    vrtcFunction(out[0], out[0], VRTC_EXP);
    return 1;
}
// @(x) 1 ./ sqrt(x)
int inverseRootBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcFunction(out[0], in[0], VRTC_SQRT);
    vrtcBinary(out[0], vrtTempMatrix(1.0, 0.0, 0), out[0], VRTC_DIV);
    return 1;
}
// @(x) x.^3
int cubeBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcBinary(out[0], in[0], in[0], VRTC_MUL);
    vrtcBinary(out[0], out[0], in[0], VRTC_MUL);
    return 1;
}
// @(x) 5: one value whatever the points, which integral refuses.
int constantBody(int, Matrix* out[], int, Matrix*[]) {
    vrtCreateRealScalar(out[0], 5.0);
    return 1;
}
// @(x) 100 * (x(2) - x(1)^2)^2 + (1 - x(1))^2
int rosenbrockBody(int, Matrix* out[], int, Matrix* in[]) {
    const double x1 = vrtGetRealVectorElement(in[0], 1), x2 = vrtGetRealVectorElement(in[0], 2);
    vrtCreateRealScalar(out[0], 100.0 * (x2 - x1 * x1) * (x2 - x1 * x1) + (1.0 - x1) * (1.0 - x1));
    return 1;
}
// @(t, y) -y
int decayBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcUnary(out[0], in[1], VRTC_NEG);
    return 1;
}
// @(t, y) [y(2); -y(1)]
int oscillatorBody(int, Matrix* out[], int, Matrix* in[]) {
    const double y1 = vrtGetRealVectorElement(in[1], 1), y2 = vrtGetRealVectorElement(in[1], 2);
    vrtZerosMN(out[0], 2, 1);
    out[0]->pr[0] = y2;
    out[0]->pr[1] = -y1;
    return 1;
}
// @(t, y) [y(2), -y(1)]: a row, which the integrators refuse.
int rowBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtZerosMN(out[0], 1, 2);
    out[0]->pr[0] = vrtGetRealVectorElement(in[1], 2);
    out[0]->pr[1] = -vrtGetRealVectorElement(in[1], 1);
    return 1;
}
// @(t, y) -1000 * (y - cos(t)): stiff enough that stability, not
// accuracy, sets an explicit method's step.
int stiffBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtCreateRealScalar(out[0], -1000.0 * (vrtcScalar(in[1]) - std::cos(vrtcScalar(in[0]))));
    return 1;
}

// Calls counted for bodies that fail on a given call and for the shape
// of the first argument integrands receive.
int calls = 0, failOnCall = 0, firstRows = 0, firstColumns = 0;

// Any of the bodies above (their last argument is the point), raising an
// error on call failOnCall after it has made a matrix of its own.
VrtcCode inner = nullptr;
int failingBody(int nout, Matrix* out[], int nin, Matrix* in[]) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    vrtZerosMN(&r[0], 10, 10);
    if (++calls == 1) firstRows = vrtcRows(in[nin - 1]), firstColumns = vrtcColumns(in[nin - 1]);
    if (calls == failOnCall) vshError("the integrand gave up");
    const int set = inner(nout, out, nin, in);
    vrtcLeaveFrame(&frame);
    return set;
}

Matrix* handle(Matrix* dst, VrtcCode code) {
    vrtcNewHandle(dst, code, "@(x) ...", 0);
    return dst;
}

int callSolver(VrtcCode solver, int nout, std::vector<Matrix*> out, std::vector<Matrix*> in) {
    return solver(nout, out.data(), static_cast<int>(in.size()), in.data());
}

// ---- Zeros and minima -----------------------------------------------------------------------

TEST_F(Solvers, FzeroFindsZerosFromAStartPointOrABracket) {
    // [x, fval, exitflag] = fzero(@cos, 1) and fzero(@cos, [1 2])
    callSolver(vrtcFzero, 3, {rec(0), rec(1), rec(2)}, {handle(rec(3), cosBody), scalar(4, 1.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), kPi / 2, 4e-16);
    EXPECT_LE(std::fabs(vrtcScalar(rec(1))), 1e-15);
    EXPECT_EQ(vrtcScalar(rec(2)), 1.0);
    callSolver(vrtcFzero, 1, {rec(0)}, {rec(3), row(4, {1.0, 2.0})});
    EXPECT_NEAR(vrtcScalar(rec(0)), kPi / 2, 4e-16);
    // The fourth output counts the bracket's growth, the iterations and
    // the calls, names the method and says what the flag means.
    inner = cosBody;
    calls = 0, failOnCall = 0;
    callSolver(vrtcFzero, 4, {rec(0), rec(1), rec(2), rec(9)}, {handle(rec(10), failingBody), scalar(4, 1.0)});
    ASSERT_EQ(vrtcKind(rec(9)), VRTC_STRUCT);
    VrtcBox* report = vrtcBoxOf(rec(9));
    ASSERT_EQ(report->fields, 5);
    const char* const names[] = {"intervaliterations", "iterations", "funcCount", "algorithm", "message"};
    for (int f = 0; f < 5; ++f) EXPECT_STREQ(report->names[f], names[f]);
    EXPECT_GE(vrtcScalar(&report->items[0]), 1.0);
    EXPECT_GE(vrtcScalar(&report->items[1]), 1.0);
    EXPECT_EQ(vrtcScalar(&report->items[2]), static_cast<double>(calls));
    EXPECT_STREQ(vrtGetString(&report->items[3]), "bisection, interpolation");
    EXPECT_STREQ(vrtGetString(&report->items[4]), "converged within the tolerances");
    // A captured value: fzero(@(x) x.^2 - a, 1) with a = 2.
    VrtcBox* h = vrtcNewHandle(rec(5), squareMinusBody, "@(x) x .^ 2 - a", 1);
    vrtCreateRealScalar(&h->items[0], 2.0);
    callSolver(vrtcFzero, 1, {rec(0)}, {rec(5), scalar(4, 1.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), std::sqrt(2.0), 8e-16);
    // A coarser TolX stops sooner, still within it.
    Matrix* opts = rec(6);
    callSolver(vrtcOptimset, 1, {opts}, {text(7, "TolX"), scalar(8, 1e-3)});
    callSolver(vrtcFzero, 1, {rec(0)}, {rec(5), row(4, {0.0, 2.0}), opts});
    EXPECT_NEAR(vrtcScalar(rec(0)), std::sqrt(2.0), 4e-3);
    EXPECT_GT(std::fabs(vrtcScalar(rec(0)) - std::sqrt(2.0)), 1e-12);
    // A TolX below the spacing of doubles still ends, at the nearest double.
    callSolver(vrtcOptimset, 1, {opts}, {text(7, "TolX"), scalar(8, 1e-300)});
    callSolver(vrtcFzero, 3, {rec(0), rec(1), rec(2)}, {handle(rec(3), cosBody), scalar(4, 1.0), opts});
    EXPECT_NEAR(vrtcScalar(rec(0)), kPi / 2, 4e-16);
    EXPECT_EQ(vrtcScalar(rec(2)), 1.0);
    // A sign change across a pole converges to the pole, flagged -5;
    // no sign change at all gives NaN, flagged -3 once f overflows.
    callSolver(vrtcFzero, 3, {rec(0), rec(1), rec(2)}, {handle(rec(3), tanBody), row(4, {1.0, 2.0})});
    EXPECT_NEAR(vrtcScalar(rec(0)), kPi / 2, 1e-15);
    EXPECT_EQ(vrtcScalar(rec(2)), -5.0);
    callSolver(vrtcFzero, 3, {rec(0), rec(1), rec(2)}, {handle(rec(3), noRootBody), scalar(4, 0.0)});
    EXPECT_TRUE(std::isnan(vrtcScalar(rec(0))));
    EXPECT_EQ(vrtcScalar(rec(2)), -3.0);
}

TEST_F(Solvers, FzeroRefusesWhatHasNoBracket) {
    handle(rec(3), cosBody);
    EXPECT_RAISES(callSolver(vrtcFzero, 1, {rec(0)}, {rec(3), row(4, {0.0, 1.0})}),
                  "Runtime Error: fzero: the function values at the ends of the bracket must differ in sign, line 7");
    EXPECT_RAISES(callSolver(vrtcFzero, 1, {rec(0)}, {rec(3), row(4, {0.0, 1.0, 2.0})}),
                  "Runtime Error: fzero: the second argument must be a start point or a bracket of two values, line 7");
    EXPECT_RAISES(callSolver(vrtcFzero, 1, {rec(0)}, {scalar(5, 1.0), scalar(4, 1.0)}),
                  "Runtime Error: fzero: the first argument must be a function handle, not a value of class double, "
                  "line 7");
    callSolver(vrtcOptimset, 1, {rec(6)}, {text(7, "Display"), text(8, "loud")});
    EXPECT_RAISES(callSolver(vrtcFzero, 1, {rec(0)}, {rec(3), scalar(4, 1.0), rec(6)}),
                  "Runtime Error: fzero: the option Display must be 'off', 'iter', 'final' or 'notify', line 7");
}

TEST_F(Solvers, FminbndAndFminsearchFindMinima) {
    // fminbnd(@(x) (x - 2).^2, 0, 5) and fminbnd(@cos, 3, 4): within TolX 1e-4.
    callSolver(vrtcFminbnd, 3, {rec(0), rec(1), rec(2)},
               {handle(rec(3), parabolaBody), scalar(4, 0.0), scalar(5, 5.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), 2.0, 1e-4);
    EXPECT_LE(vrtcScalar(rec(1)), 1e-8);
    EXPECT_EQ(vrtcScalar(rec(2)), 1.0);
    callSolver(vrtcFminbnd, 2, {rec(0), rec(1)}, {handle(rec(3), cosBody), scalar(4, 3.0), scalar(5, 4.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), kPi, 1e-4);
    EXPECT_NEAR(vrtcScalar(rec(1)), -1.0, 1e-8);
    // Ends in the wrong order: NaN, flagged -2; MaxIter 3 stops early, flagged 0.
    callSolver(vrtcFminbnd, 3, {rec(0), rec(1), rec(2)}, {rec(3), scalar(4, 4.0), scalar(5, 3.0)});
    EXPECT_TRUE(std::isnan(vrtcScalar(rec(0))));
    EXPECT_EQ(vrtcScalar(rec(2)), -2.0);
    callSolver(vrtcOptimset, 1, {rec(6)}, {text(7, "maxiter"), scalar(8, 3.0)});
    callSolver(vrtcFminbnd, 3, {rec(0), rec(1), rec(2)}, {rec(3), scalar(4, 3.0), scalar(5, 4.0), rec(6)});
    EXPECT_EQ(vrtcScalar(rec(2)), 0.0);

    // fminsearch on Rosenbrock's valley from [-1.2 1]: the minimum [1 1],
    // in the start point's shape (a row, then a column).
    handle(rec(3), rosenbrockBody);
    callSolver(vrtcFminsearch, 3, {rec(0), rec(1), rec(2)}, {rec(3), row(4, {-1.2, 1.0})});
    EXPECT_EQ(vrtcRows(rec(0)), 1);
    EXPECT_EQ(vrtcColumns(rec(0)), 2);
    EXPECT_NEAR(values(rec(0))[0], 1.0, 1e-3);
    EXPECT_NEAR(values(rec(0))[1], 1.0, 1e-3);
    EXPECT_LE(vrtcScalar(rec(1)), 1e-7);
    EXPECT_EQ(vrtcScalar(rec(2)), 1.0);
    callSolver(vrtcFminsearch, 4, {rec(0), rec(1), rec(2), rec(11)}, {rec(3), rec(4)});
    VrtcBox* report = vrtcBoxOf(rec(11));
    ASSERT_EQ(report->fields, 4);
    EXPECT_STREQ(report->names[0], "iterations");
    EXPECT_GT(vrtcScalar(&report->items[1]), vrtcScalar(&report->items[0]));  // more calls than iterations
    EXPECT_STREQ(vrtGetString(&report->items[2]), "Nelder-Mead simplex direct search");
    vrtcIndex1(rec(9), rec(4), nullptr);  // x0(:)
    callSolver(vrtcFminsearch, 1, {rec(0)}, {rec(3), rec(9)});
    EXPECT_EQ(vrtcRows(rec(0)), 2);
    EXPECT_NEAR(values(rec(0))[1], 1.0, 1e-3);
    // MaxFunEvals 20 stops early, flagged 0; a scalar start works too.
    callSolver(vrtcOptimset, 1, {rec(6)}, {text(7, "MaxFunEvals"), scalar(8, 20.0)});
    callSolver(vrtcFminsearch, 3, {rec(0), rec(1), rec(2)}, {rec(3), rec(4), rec(6)});
    EXPECT_EQ(vrtcScalar(rec(2)), 0.0);
    callSolver(vrtcFminsearch, 1, {rec(0)}, {handle(rec(3), parabolaBody), scalar(4, 0.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), 2.0, 1e-4);
}

// ---- Quadrature --------------------------------------------------------------------------

TEST_F(Solvers, IntegralAndQuadMeetTheirTolerances) {
    const double gauss = 0.746824132812427025;  // sqrt(pi)/2 erf(1)
    inner = gaussBody;
    calls = 0, failOnCall = 0;
    handle(rec(3), failingBody);
    callSolver(vrtcIntegral, 1, {rec(0)}, {rec(3), scalar(4, 0.0), scalar(5, 1.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), gauss, 1e-12);
    // The integrand receives a row of points: 15 in each of 10 intervals.
    EXPECT_EQ(firstRows, 1);
    EXPECT_EQ(firstColumns, 150);
    // Reversed limits change the sign; a singular end converges with
    // tighter tolerances too.
    callSolver(vrtcIntegral, 1, {rec(0)}, {rec(3), scalar(4, 1.0), scalar(5, 0.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), -gauss, 1e-12);
    callSolver(vrtcIntegral, 1, {rec(0)},
               {handle(rec(6), inverseRootBody), scalar(4, 0.0), scalar(5, 1.0), text(7, "RelTol"), scalar(8, 1e-9),
                text(9, "abstol"), scalar(10, 1e-12)});
    EXPECT_NEAR(vrtcScalar(rec(0)), 2.0, 2e-9);
    // Infinite limits, through a change of variable: e^(-x^2) over the
    // line, over a half line each way, and from Inf down to 0.
    const double inf = INFINITY;
    const struct {
        double a, b, expected;
    } infinite[] = {{-inf, inf, std::sqrt(kPi)}, {0.0, inf, std::sqrt(kPi) / 2}, {-inf, 1.0, std::sqrt(kPi) / 2 + gauss},
                    {inf, 0.0, -std::sqrt(kPi) / 2}};
    for (const auto& c : infinite) {
        callSolver(vrtcIntegral, 1, {rec(0)}, {rec(3), scalar(4, c.a), scalar(5, c.b)});
        EXPECT_NEAR(vrtcScalar(rec(0)), c.expected, 1e-6 * std::fabs(c.expected)) << c.a << " to " << c.b;
    }
    EXPECT_RAISES(callSolver(vrtcIntegral, 1, {rec(0)}, {handle(rec(6), constantBody), scalar(4, 0.0), scalar(5, 1.0)}),
                  "Runtime Error: integral: the function must return a value for each point, in the shape of its "
                  "argument, line 7");
    EXPECT_RAISES(callSolver(vrtcIntegral, 1, {rec(0)}, {rec(3), scalar(4, 0.0), scalar(5, 1.0), text(7, "Tol"), scalar(8, 1.0)}),
                  "Runtime Error: integral: the options are 'AbsTol' and 'RelTol', line 7");

    // quad: adaptive Simpson to 1e-6 (exact for cubics), with the count of values.
    callSolver(vrtcQuad, 2, {rec(0), rec(1)}, {rec(3), scalar(4, 0.0), scalar(5, 1.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), gauss, 1e-6);
    EXPECT_GE(vrtcScalar(rec(1)), 5.0);
    callSolver(vrtcQuad, 2, {rec(0), rec(1)}, {handle(rec(6), cubeBody), scalar(4, 0.0), scalar(5, 2.0)});
    EXPECT_NEAR(vrtcScalar(rec(0)), 4.0, 1e-14);
    EXPECT_EQ(vrtcScalar(rec(1)), 5.0);
    callSolver(vrtcQuad, 1, {rec(0)}, {rec(3), scalar(4, 0.0), scalar(5, 1.0), scalar(6, 1e-10)});
    EXPECT_NEAR(vrtcScalar(rec(0)), gauss, 1e-10);
}

TEST_F(Solvers, TrapezoidSumsFollowTheFirstDimensionThatIsNotOne) {
    const struct {
        const char* name;
        int m, n;
        std::vector<double> y, x;  // x empty: unit spacing
        bool cumulative;
        int rows, cols;
        std::vector<double> expected;
    } cases[] = {
        {"trapz of a row", 1, 3, {1, 2, 3}, {}, false, 1, 1, {4}},
        {"trapz with points", 1, 3, {1, 2, 3}, {0, 1, 3}, false, 1, 1, {6.5}},
        {"trapz with a spacing", 1, 3, {1, 2, 3}, {0.5}, false, 1, 1, {2}},
        {"trapz of a matrix's columns", 3, 2, {1, 3, 5, 2, 4, 6}, {}, false, 1, 2, {6, 8}},
        {"trapz of one value", 1, 1, {5}, {}, false, 1, 1, {0}},
        {"cumtrapz of a row", 1, 3, {1, 2, 3}, {}, true, 1, 3, {0, 1.5, 4}},
        {"cumtrapz of a column with points", 3, 1, {1, 2, 3}, {0, 1, 3}, true, 3, 1, {0, 1.5, 6.5}},
        {"cumtrapz of a matrix's columns", 3, 2, {1, 3, 5, 2, 4, 6}, {}, true, 3, 2, {0, 2, 6, 0, 3, 8}},
    };
    for (const auto& c : cases) {
        vrtAllocateMatrix(rec(1), c.m, c.n);
        for (std::size_t k = 0; k < c.y.size(); ++k) rec(1)->pr[k] = c.y[k];
        std::vector<Matrix*> in;
        if (!c.x.empty()) in.push_back(row(2, c.x));
        in.push_back(rec(1));
        callSolver(c.cumulative ? vrtcCumtrapz : vrtcTrapz, 1, {rec(0)}, in);
        EXPECT_EQ(vrtcRows(rec(0)), c.rows) << c.name;
        EXPECT_EQ(vrtcColumns(rec(0)), c.cols) << c.name;
        EXPECT_EQ(values(rec(0)), c.expected) << c.name;
    }
    // Complex values sum both parts; the result is written last, so it may be y.
    vrtcPrepare(rec(1), 1);
    vrtAllocateMatrix(rec(1), 1, 3);
    const double re[] = {1, 2, 3}, im[] = {1, 0, 0};
    for (int k = 0; k < 3; ++k) rec(1)->pr[k] = re[k], rec(1)->pi[k] = im[k];
    callSolver(vrtcTrapz, 1, {rec(1)}, {rec(1)});
    EXPECT_EQ(values(rec(1)), std::vector<double>{4});
    EXPECT_EQ(rec(1)->pi[0], 0.5);
    EXPECT_RAISES(callSolver(vrtcTrapz, 1, {rec(0)}, {row(2, {0, 1}), row(1, {1, 2, 3})}),
                  "Runtime Error: trapz: the points must be one spacing or one per value along the first dimension "
                  "that is not 1, line 7");
}

// ---- Differential equations ----------------------------------------------------------------

TEST_F(Solvers, Ode45AndOde23FollowTheSolutionsWithinTheirTolerances) {
    // y' = -y on [0 1]: MaxStep 0.1 makes 10 steps, refined 4 times by ode45.
    handle(rec(3), decayBody);
    for (VrtcCode solver : {vrtcOde45, vrtcOde23}) {
        callSolver(solver, 2, {rec(0), rec(1)}, {rec(3), row(4, {0.0, 1.0}), scalar(5, 1.0)});
        const std::vector<double> t = values(rec(0)), y = values(rec(1));
        ASSERT_EQ(vrtcColumns(rec(0)), 1);
        ASSERT_EQ(vrtcRows(rec(1)), static_cast<int>(t.size()));
        if (solver == vrtcOde45) {
            EXPECT_EQ(t.size(), 41u);
        }
        EXPECT_EQ(t.front(), 0.0);
        EXPECT_EQ(t.back(), 1.0);
        for (std::size_t k = 0; k < t.size(); ++k) {
            EXPECT_NEAR(y[k], std::exp(-t[k]), 1e-3 * std::exp(-t[k])) << t[k];
            if (k > 0) {
                EXPECT_GT(t[k], t[k - 1]);
            }
        }
    }
    // Backwards in time, from y(1) = e^-1 to y(0) = 1.
    callSolver(vrtcOde45, 2, {rec(0), rec(1)}, {rec(3), row(4, {1.0, 0.0}), scalar(5, std::exp(-1.0))});
    EXPECT_EQ(values(rec(0)).back(), 0.0);
    EXPECT_NEAR(values(rec(1)).back(), 1.0, 1e-4);

    // The harmonic oscillator at 9 times over a period (dense output), at
    // the default tolerances and at RelTol 1e-8, AbsTol 1e-10.
    handle(rec(3), oscillatorBody);
    std::vector<double> times;
    for (int k = 0; k <= 8; ++k) times.push_back(2.0 * kPi * k / 8.0);
    vrtZerosMN(rec(5), 2, 1);
    rec(5)->pr[0] = 1.0;
    callSolver(vrtcOdeset, 1, {rec(6)}, {text(7, "RelTol"), scalar(8, 1e-8), text(9, "AbsTol"), scalar(10, 1e-10)});
    for (VrtcCode solver : {vrtcOde45, vrtcOde23})
        for (int tight = 0; tight < 2; ++tight) {
            std::vector<Matrix*> in = {rec(3), row(4, times), rec(5)};
            if (tight) in.push_back(rec(6));
            callSolver(solver, 2, {rec(0), rec(1)}, in);
            const std::vector<double> t = values(rec(0)), y = values(rec(1));
            ASSERT_EQ(t, times);
            ASSERT_EQ(vrtcColumns(rec(1)), 2);
            const double bound = tight ? 1e-6 : solver == vrtcOde45 ? 1e-3 : 1e-2;
            for (std::size_t k = 0; k < t.size(); ++k) {
                EXPECT_NEAR(y[k], std::cos(t[k]), bound) << t[k];
                EXPECT_NEAR(y[9 + k], -std::sin(t[k]), bound) << t[k];
            }
        }

    // Stiff: many small steps, but it finishes near the slow solution
    // (1000^2 cos t + 1000 sin t) / (1000^2 + 1) - 1000^2 / (1000^2 + 1) e^(-1000 t).
    handle(rec(3), stiffBody);
    callSolver(vrtcOde45, 2, {rec(0), rec(1)}, {rec(3), row(4, {0.0, 1.0}), scalar(5, 0.0)});
    EXPECT_GT(vrtcRows(rec(0)), 300);
    EXPECT_NEAR(values(rec(1)).back(), (1e6 * std::cos(1.0) + 1e3 * std::sin(1.0)) / (1e6 + 1.0), 1e-3);

    // One output: a structure of the solver's name, the times in a row
    // and the values one column per time.
    handle(rec(3), decayBody);
    callSolver(vrtcOde23, 1, {rec(0)}, {rec(3), row(4, {0.0, 1.0}), scalar(5, 1.0)});
    ASSERT_EQ(vrtcKind(rec(0)), VRTC_STRUCT);
    VrtcBox* sol = vrtcBoxOf(rec(0));
    EXPECT_EQ(vrtcFieldIndex(sol, "solver"), 0);
    EXPECT_EQ(vrtcRows(&sol->items[vrtcFieldIndex(sol, "x")]), 1);
    EXPECT_EQ(vrtcColumns(&sol->items[vrtcFieldIndex(sol, "y")]), vrtcColumns(&sol->items[vrtcFieldIndex(sol, "x")]));
}

TEST_F(Solvers, TheIntegratorsRefuseBadTimesAndShapes) {
    handle(rec(3), rowBody);
    vrtZerosMN(rec(5), 2, 1);
    EXPECT_RAISES(callSolver(vrtcOde45, 2, {rec(0), rec(1)}, {rec(3), row(4, {0.0, 1.0}), rec(5)}),
                  "Runtime Error: ode45: the function must return a column vector of 2 values, line 7");
    EXPECT_RAISES(callSolver(vrtcOde23, 2, {rec(0), rec(1)}, {rec(3), row(4, {1.0, 1.0}), rec(5)}),
                  "Runtime Error: ode23: the last time must differ from the first, line 7");
    EXPECT_RAISES(callSolver(vrtcOde45, 2, {rec(0), rec(1)}, {rec(3), row(4, {0.0, 2.0, 1.0}), rec(5)}),
                  "Runtime Error: ode45: the times must be strictly increasing or decreasing, line 7");
    EXPECT_RAISES(callSolver(vrtcOdeset, 1, {rec(0)}, {text(7, "Reltol"), scalar(8, 1e-3), text(9, "Mass")}),
                  "Runtime Error: odeset: the options must come in name/value pairs, line 7");
    EXPECT_RAISES(callSolver(vrtcOdeset, 1, {rec(0)}, {text(9, "Mass"), scalar(8, 1.0)}),
                  "Runtime Error: odeset: the option 'Mass' is not supported yet, line 7");
    EXPECT_RAISES(callSolver(vrtcOdeset, 1, {rec(0)}, {text(9, "Mess"), scalar(8, 1.0)}),
                  "Runtime Error: odeset: unrecognized option name 'Mess', line 7");
}

// ---- Options and deal -----------------------------------------------------------------------

TEST_F(Solvers, OptionsStructuresHoldEveryOptionOfTheirKind) {
    // optimset('tolx', 1e-8): the option's own spelling, the others [].
    callSolver(vrtcOptimset, 1, {rec(0)}, {text(1, "tolx"), scalar(2, 1e-8)});
    VrtcBox* box = vrtcBoxOf(rec(0));
    ASSERT_EQ(box->kind, VRTC_STRUCT);
    EXPECT_EQ(box->fields, 5);
    EXPECT_EQ(vrtcScalar(&box->items[vrtcFieldIndex(box, "TolX")]), 1e-8);
    EXPECT_TRUE(box->items[vrtcFieldIndex(box, "MaxIter")].flags & NEVER_SET);
    // optimset(old, 'MaxIter', 5) keeps what old set.
    callSolver(vrtcOptimset, 1, {rec(3)}, {rec(0), text(1, "MaxIter"), scalar(2, 5.0)});
    box = vrtcBoxOf(rec(3));
    EXPECT_EQ(vrtcScalar(&box->items[vrtcFieldIndex(box, "TolX")]), 1e-8);
    EXPECT_EQ(vrtcScalar(&box->items[vrtcFieldIndex(box, "MaxIter")]), 5.0);
    // optimset() has every field and none set.
    callSolver(vrtcOptimset, 1, {rec(4)}, {});
    for (int f = 0; f < 5; ++f) EXPECT_TRUE(vrtcBoxOf(rec(4))->items[f].flags & NEVER_SET);
    EXPECT_RAISES(callSolver(vrtcOptimset, 1, {rec(4)}, {text(1, "Tolerance"), scalar(2, 1.0)}),
                  "Runtime Error: optimset: unrecognized option name 'Tolerance', line 7");
}

TEST_F(Solvers, DealCopiesToEveryOutputAndSwaps) {
    // [a, b] = deal(b, a): the outputs are the inputs' records.
    scalar(0, 1.0);
    handle(rec(1), cosBody);
    callSolver(vrtcDeal, 2, {rec(0), rec(1)}, {rec(1), rec(0)});
    EXPECT_EQ(vrtcKind(rec(0)), VRTC_HANDLE);
    EXPECT_EQ(vrtcScalar(rec(1)), 1.0);
    // [c, d, e] = deal(a): every output shares the handle's box.
    callSolver(vrtcDeal, 3, {rec(2), rec(3), rec(4)}, {rec(0)});
    EXPECT_EQ(vrtcBoxOf(rec(4)), vrtcBoxOf(rec(0)));
    EXPECT_EQ(vrtcBoxOf(rec(0))->refs, 4);
    EXPECT_RAISES(callSolver(vrtcDeal, 3, {rec(2), rec(3), rec(4)}, {rec(0), rec(1)}),
                  "Runtime Error: deal: the number of outputs must match the number of inputs, line 7");
}

// ---- What a failure leaves --------------------------------------------------------------------

struct SolverCall {
    const char* name;
    VrtcCode solver;
    VrtcCode body;
    std::vector<std::vector<double>> args;  // after the handle
};

const SolverCall kSolverCalls[] = {
    {"fzero", vrtcFzero, cosBody, {{1.0}}},
    {"fminbnd", vrtcFminbnd, parabolaBody, {{0.0}, {5.0}}},
    {"fminsearch", vrtcFminsearch, rosenbrockBody, {{-1.2, 1.0}}},
    {"integral", vrtcIntegral, inverseRootBody, {{0.0}, {1.0}}},
    {"quad", vrtcQuad, gaussBody, {{0.0}, {1.0}}},
    {"ode45", vrtcOde45, decayBody, {{0.0, 1.0}, {1.0}}},
    {"ode23", vrtcOde23, decayBody, {{0.0, 1.0}, {1.0}}},
};

const SolverCall* current = nullptr;

// The solver on its arguments, in a frame as compiled code makes the call.
// Nothing here needs a destructor: a longjmp leaves it.
void runCurrent() {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 8);
    vrtcNewHandle(&r[0], failingBody, "@(x) ...", 0);
    Matrix* in[4] = {&r[0]};
    int nin = 1;
    for (const auto& v : current->args) {
        Matrix* a = &r[nin];
        in[nin++] = a;
        vrtAllocateMatrix(a, 1, static_cast<int>(v.size()));
        for (std::size_t k = 0; k < v.size(); ++k) a->pr[k] = v[k];
    }
    Matrix* out[] = {&r[5], &r[6]};
    current->solver(2, out, nin, in);
    vrtcLeaveFrame(&frame);
}

// An error raised by the function on its first, a middle or a late call
// leaves nothing behind, under either error channel.
TEST_F(Solvers, AnErrorInsideTheFunctionLeavesNothingBehind) {
    for (const SolverCall& c : kSolverCalls) {
        current = &c;
        inner = c.body;
        calls = 0, failOnCall = 0;
        runCurrent();
        const int made = calls;
        ASSERT_GT(made, 1) << c.name;
        for (int at : {1, made / 2 + 1, made}) {
            for (int viaLongjmp = 0; viaLongjmp < 2; ++viaLongjmp) {
                const long baseline = qornuLiveBlocks();
                calls = 0, failOnCall = at;
                const std::string text = viaLongjmp ? raisedThroughLongjmp(runCurrent) : raised(runCurrent);
                EXPECT_EQ(text, "Runtime Error: the integrand gave up, line 7") << c.name << " on call " << at;
                EXPECT_EQ(qornuLiveBlocks(), baseline) << c.name << " on call " << at;
                EXPECT_EQ(vrtcDepth, 0) << c.name;
            }
        }
    }
}

// Every allocation a solver makes may fail: "Out of memory", and nothing left.
TEST_F(Solvers, EveryAllocationMayFail) {
    for (const SolverCall& c : kSolverCalls) {
        current = &c;
        inner = c.body;
        failOnCall = 0;
        bool succeeded = false;
        for (int k = 0; k < 5000 && !succeeded; ++k) {
            const long baseline = qornuLiveBlocks();
            calls = 0;
            qornuFailCallocAfter(k);
            const std::string text = raised(runCurrent);
            qornuFailCallocAfter(-1);
            succeeded = text == "<nothing raised>";
            if (!succeeded) {
                ASSERT_NE(text.find("Out of memory"), std::string::npos) << c.name << ", allocation " << k;
            }
            ASSERT_EQ(qornuLiveBlocks(), baseline) << c.name << ", allocation " << k;
        }
        EXPECT_TRUE(succeeded) << c.name;
    }
}

}  // namespace
