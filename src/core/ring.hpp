// A ring of library-owned slots handed out in turn: the 1x1 temporaries of
// import and return and the text records of diag/ each keep one. A slot
// is reused after `kSize` further takes, so a caller may hold at most that
// many at once; the ring starts zeroed at load, before any call.
#pragma once

#include "libvrt/core.h"

namespace vrt {

// A slot's record borrows its slot's own buffer; one that compiled code
// grew (or that was given a long text) owns storage instead, and gives it
// back before the slot is reused. A record still on the borrowed buffer
// owns nothing, whatever its capacity field says.
inline void releaseGrownStorage(Matrix* r, const double* borrowed) {
    if (r->pr != borrowed && r->capacity > 0) vrtFreeStorage(r, 3);
}

template <class Slot, int kSize>
class Ring {
public:
    // The next slot, as its previous user left it.
    Slot& take() {
        Slot& slot = slots_[position_];
        position_ = (position_ + 1) % kSize;
        return slot;
    }

private:
    Slot slots_[kSize];
    int position_;
};

}  // namespace vrt
