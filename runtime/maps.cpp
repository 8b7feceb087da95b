// cellfun and arrayfun: a function called once per element of its data
// arguments (the elements of matrices, or the items of cell arrays), its
// outputs gathered into matrices of the data's shape (uniform output) or
// into cell arrays of it.
//
// The records of one element's call (its arguments and results) live in a
// frame of their own, so that a report from the function called releases
// them with every other frame; the outputs are the caller's records and
// are written only after every element's call (a function called may read
// a variable the results go to).
#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

constexpr int kMostArguments = 64;

// The shape the data share, checked element count and shape alike.
void sharedShape(int cells, int nin, Matrix* in[], int* m, int* n) {
    for (int k = 0; k < nin; ++k) {
        const bool cell = vrtcKind(in[k]) == VRTC_CELL;
        if (cells && !cell) fail("cellfun: every data argument must be a cell array");
        if (!cells && vrtcIsBoxed(in[k])) fail("arrayfun: a data argument must be a matrix");
        const int r = vrtcRows(in[k]), c = vrtcColumns(in[k]);
        if (k == 0) {
            *m = r, *n = c;
        } else if (r != *m || c != *n) {
            fail("All of the input arguments must be of the same size and shape");
        }
    }
}

// Element e of a data argument as a record of its own.
void element(Matrix* dst, Matrix* a, int e, int cells) {
    if (cells) {
        vrtcCopy(dst, &vrtcBoxOf(a)->items[e]);
        return;
    }
    const bool complex = vrtcIsComplex(a) != 0;
    vrtcPrepare(dst, complex);
    vrtCreateScalar(dst, a->pr[e], complex ? a->pi[e] : 0.0);
    dst->string_flag = a->string_flag;
    vrtcSettle(dst);
}

}  // namespace

extern "C" {

void vrtcMap(int cells, Matrix* f, int uniform, int nout, Matrix* out[], int nin, Matrix* in[]) {
    if (vrtcKind(f) != VRTC_HANDLE) fail("The first argument must be a function handle");
    if (nin < 1) fail("Not enough input arguments.");
    if (nin > kMostArguments || nout > kMostArguments) fail("Too many arguments");
    int m = 0, n = 0;
    sharedShape(cells, nin, in, &m, &n);
    const int count = m * n;
    const int results = nout > 0 ? nout : 1;
    // The gathered outputs, then one element's arguments and results.
    VrtcFrame frame;
    Matrix* const gathered = vrtcEnterFrame(&frame, results + nin + results);
    Matrix* const args = gathered + results;
    Matrix* const values = args + nin;
    Matrix* argList[kMostArguments];
    Matrix* valueList[kMostArguments];
    for (int k = 0; k < nin; ++k) argList[k] = &args[k];
    for (int j = 0; j < results; ++j) {
        valueList[j] = &values[j];
        if (uniform) {
            vrtcPrepare(&gathered[j], 1);
            vrtAllocateMatrix(&gathered[j], m, n);
        } else {
            vrtcNewBox(&gathered[j], VRTC_CELL, m, n, 0);
        }
    }
    for (int e = 0; e < count; ++e) {
        for (int k = 0; k < nin; ++k) element(&args[k], in[k], e, cells);
        vrtcCall(f, results, valueList, nin, argList);
        for (int j = 0; j < results; ++j) {
            Matrix* v = &values[j];
            if (!uniform) {
                vrtcMove(&vrtcBoxOf(&gathered[j])->items[e], v);
                continue;
            }
            if (vrtcIsBoxed(v) || vrtcRows(v) * vrtcColumns(v) != 1) {
                vrt::Message msg;
                msg << "Non-scalar in Uniform output, at index " << e + 1 << ", output " << j + 1
                    << ". Set 'UniformOutput' to false";
                fail(msg.text());
            }
            gathered[j].pr[e] = v->pr[0];
            gathered[j].pi[e] = vrtcIsComplex(v) ? v->pi[0] : 0.0;
        }
    }
    for (int j = 0; j < results; ++j) {
        if (uniform) vrtcSettle(&gathered[j]);
        vrtcMove(out[j], &gathered[j]);
    }
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
