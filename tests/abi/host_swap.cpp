// This program defines every host operation itself and is linked with
// -rdynamic: libvrt must call these definitions, not the stand-in host's.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qornu/host/host.h"
#include "libvrt.h"

namespace {
int callocCalls = 0;
int freeCalls = 0;
std::string lastError;
struct Raised {};
}  // namespace

extern "C" {
// Counts each request, so main can tell that the library reached this definition. A zero count or
// size becomes 1, so an empty request still gets a real block.
void* hstCalloc(size_t count, size_t size) {
    ++callocCalls;
    return std::calloc(count ? count : 1, size ? size : 1);
}
// Null is not counted, so releasing a record without imaginary storage adds just one for pr.
void hstFree(void* p) {
    if (p) ++freeCalls;
    std::free(p);
}
void hstFreeMatrix(Matrix* a) {
    if (!a) return;
    hstFree(a->pr);
    hstFree(a->pi);
    hstFree(a);
}
// The extents are ignored: callers get a zeroed header with null arrays, and scalar() fills in m,
// n and pr itself.
Matrix* hstCreateFull(int, int, int) { return static_cast<Matrix*>(hstCalloc(1, sizeof(Matrix))); }
int hstGetM(const Matrix* a) { return a->m; }
int hstGetN(const Matrix* a) { return a->n; }
double* hstGetPi(const Matrix* a) { return a->pi; }
void hstSetPi(Matrix* a, double* pi) { a->pi = pi; }
// Copies the text before throwing, then leaves by exception, so control never returns to the code
// that reported the error.
void hstErrMsgTxt(const char* text) {
    lastError = text;
    throw Raised{};
}
// Builds a 1x1 real matrix from two counted allocations, the header and one element; pi stays null
// from the zeroed header.
static Matrix* scalar(double v) {
    Matrix* a = hstCreateFull(1, 1, 0);
    a->m = a->n = 1;
    a->pr = static_cast<double*>(hstCalloc(1, sizeof(double)));
    a->pr[0] = v;
    return a;
}
Matrix* hqoEps(void) { return scalar(0.25); }  // recognisably not the stand-in's
// The product exceeds the double range and overflows to infinity.
Matrix* hqoInf(void) { return scalar(1e300 * 1e300); }
Matrix* hqoNan(void) { return scalar(0.0 / 0.0 * 0.0); }
Matrix* hqoRealmax(void) { return scalar(1.0); }
Matrix* hqoRealmin(void) { return scalar(1.0); }
Matrix* hqoFinite(Matrix*) { return scalar(1.0); }
Matrix* hqoIsnan(Matrix*) { return scalar(0.0); }
Matrix* hqoIsinf(Matrix*) { return scalar(0.0); }
void hqoPrintMatrix(Matrix*) {}
int ioPrintf(const char*, ...) { return 0; }
Matrix* hqoPower(Matrix*, Matrix*) { return scalar(0.0); }
Matrix* hqoMpower(Matrix*, Matrix*) { return scalar(0.0); }
Matrix* hqoRdivide(Matrix*, Matrix*) { return scalar(0.0); }
Matrix* hqoMrdivide(Matrix*, Matrix*) { return scalar(0.0); }
Matrix* hqoLdivide(Matrix*, Matrix*) { return scalar(0.0); }
Matrix* hqoMldivide(Matrix*, Matrix*) { return scalar(0.0); }
}

int main() {
    int failures = 0;
    Matrix a = vrtInitialMatrix;
    vrtAllocateMatrix(&a, 3, 3);
    // The record is a local variable, so the one expected allocation is its element storage.
    if (callocCalls != 1) ++failures;
    vrtFreeMatrix(&a);
    if (freeCalls != 1) ++failures;
    try {
        vshLineNumber = 7;
        vshError("swapped");
    } catch (const Raised&) {
    }
    // Also catches a report that never reached hstErrMsgTxt here, since lastError would still be
    // empty. The suffix comes from vshLineNumber, set to 7 above.
    if (lastError != "Runtime Error: swapped, line 7") ++failures;
    if (failures) std::printf("%d failures; last error '%s'\n", failures, lastError.c_str());
    return failures != 0;
}
