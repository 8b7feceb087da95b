// Cells and structures across the host boundary. The stand-in host offers
// values of its own for them (QORNU_CELL and QORNU_STRUCT, qornu.h): an
// entry point copies such an argument into a box, and a cell or structure
// it returns into a host value. A host without them (its functions are
// looked up at run time as the report hook's table is) gets the error that
// names the class.
#include "crt.hpp"
#include "diag/message.hpp"
#include "qornu.h"

namespace {

bool hostTakesBoxes() { return vrtc::hostValues().createCell != nullptr && vrtc::hostValues().createStruct != nullptr; }

int hostFields(const Matrix* h) {
    int f = 0;
    while (qornuNames(h)[f] != nullptr) ++f;
    return f;
}

// dst (never set) takes a copy of the host value h.
void importValue(Matrix* dst, Matrix* h) {
    if (!(h->flags & (QORNU_CELL | QORNU_STRUCT))) {
        if (vrtIsImag(h)) dst->flags |= COMPLEX;
        vrtImportCopy(dst, h, 0, 0);
        vrtcSettle(dst);
        return;
    }
    const bool cell = (h->flags & QORNU_CELL) != 0;
    const int fields = cell ? 0 : hostFields(h);
    VrtcBox* box = vrtcNewBox(dst, cell ? VRTC_CELL : VRTC_STRUCT, h->m, h->n, fields);
    for (int f = 0; f < fields; ++f) vrtcNameField(box, f, qornuNames(h)[f]);
    const int count = h->m * h->n * (cell ? 1 : fields);
    for (int k = 0; k < count; ++k)
        if (qornuItems(h)[k] != nullptr) importValue(&box->items[k], qornuItems(h)[k]);
}

// The host value of a record (which is left empty or shared).
Matrix* exportValue(Matrix* a) {
    Matrix* h = nullptr;
    if (!vrtcIsBoxed(a)) {
        vrtReturnValue(&h, a);
        return h;
    }
    VrtcBox* box = vrtcBoxOf(a);
    const bool cell = box->kind == VRTC_CELL;
    const int fields = cell ? 1 : box->fields;
    h = cell ? vrtc::hostValues().createCell(box->m, box->n)
             : vrtc::hostValues().createStruct(box->m, box->n, box->fields, box->names);
    for (int k = 0; k < box->m * box->n * fields; ++k)
        if (!(box->items[k].flags & NEVER_SET)) qornuItems(h)[k] = exportValue(&box->items[k]);
    return h;
}

}  // namespace

using namespace vrtc;

extern "C" {

int vrtcImportBox(Matrix* dst, Matrix* host) {
    if (!(host->flags & (QORNU_CELL | QORNU_STRUCT))) return 0;
    importValue(dst, host);
    return 1;
}

void vrtcCheckReturn(Matrix* a) {
    if (!(a->flags & VRTC_BOXED)) return;
    if (vrtcKind(a) == VRTC_HANDLE ? hostKeepsHandles() : hostTakesBoxes()) return;
    vrt::Message msg;
    msg << "A value of class " << vrtcKindName(a) << " cannot be returned to the host";
    fail(msg.text());
}

int vrtcReturnBox(Matrix** out, Matrix* a) {
    if (!(a->flags & VRTC_BOXED)) return 0;
    vrtcCheckReturn(a);
    *out = exportValue(a);
    return 1;
}

// One copy of what every entry point does, so that a library of many
// functions does not repeat it in C per function. The imported arguments
// and the results live in a frame, so that a report unwinding the call
// finds them; the count of compiled calls is 0 inside it, as the host's
// call is not one.
void vrtcHostEntry(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[], VrtcCode body, int nin, Matrix* in[], int nout,
                   Matrix* out[], int line, const VrtcNamed* names, int count) {
    const int ins = nin > 0 ? nin : 1, outs = nout > 0 ? nout : 1;
    VrtcFrame frame;
    vrtcDepth = -1;
    Matrix* a = vrtcEnterFrame(&frame, ins + outs);
    Matrix* r = a + ins;
    for (int k = 0; k < ins; ++k) in[k] = &a[k];
    for (int k = 0; k < outs; ++k) out[k] = &r[k];
    vshLineNumber = line;
    if (nrhs > nin) vshError("Too many input arguments.");
    if (nlhs > outs) vshError("Too many output arguments.");
    for (int k = 0; k < nrhs; ++k) {
        if (prhs[k] == nullptr) continue;
        if (vrtcImportHandle(&a[k], prhs[k], names, count)) continue;
        if (vrtcImportBox(&a[k], prhs[k])) continue;
        if (vrtIsImag(prhs[k])) a[k].flags |= COMPLEX;
        vrtImport(&a[k], prhs[k], 0, 0);
    }
    body(nlhs, out, nrhs, in);
    for (int k = 0; k < outs; ++k) vrtcCheckReturn(&r[k]);
    // A handle goes back as the host's own (vrtcCheckReturn let it pass),
    // a cell or a structure as the host's cell or structure.
    for (int k = 0; k < (nlhs > 1 ? nlhs : 1); ++k) {
        if (vrtcKind(&r[k]) == VRTC_HANDLE)
            vrtcReturnHandle(&plhs[k], &r[k]);
        else if (!vrtcReturnBox(&plhs[k], &r[k]))
            k == 0 ? vrtReturnFirstValue(&plhs[0], &r[0]) : vrtReturnValue(&plhs[k], &r[k]);
    }
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
