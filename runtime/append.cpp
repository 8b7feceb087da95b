// [a, b] into a: appending in place. A row that gains a row's elements
// grows its own storage by libvrt's growth rule (vrtGrowVector: in place
// while the capacity lasts, else fresh storage with half as much again),
// so s = [s, x] in a loop costs amortised constant time per element
// instead of a copy of s each time. Everything else is vrtCatenateColumns.
#include "crt.hpp"

extern "C" {

void vrtcCatenateColumns(Matrix* dst, Matrix* a, Matrix* b) {
    // In place: the destination is the left operand only, both are real
    // non-empty rows (so no shape report, no imaginary parts to make).
    const bool inPlace = dst == a && b != a && !(a->flags & NEVER_SET) && !(b->flags & NEVER_SET) &&
                         !(a->flags & COMPLEX) && a->pi == nullptr && b->pi == nullptr && a->m == 1 &&
                         b->m == 1 && a->n > 0 && b->n > 0 && (b->pr < a->pr || b->pr >= a->pr + a->n);
    if (!inPlace) {
        vrtCatenateColumns(dst, a, b);
        return;
    }
    const int na = a->n, nb = b->n;
    vrtc::checkSize(1, static_cast<std::int64_t>(na) + nb);
    // b's elements are read after the growth, which moves only a's storage
    // (b's lies outside it).
    vrtGrowVector(a, na + nb);
    for (int k = 0; k < nb; ++k) a->pr[na + k] = b->pr[k];
    a->string_flag = a->string_flag == 1 || b->string_flag == 1 ? 1 : 0;
}

}  // extern "C"
