// The boundary of every entry point of the stand-in host (and of the
// runner's main): no C++ exception of the host's own code leaves it.
//
// The host's containers throw when memory runs out (std::bad_alloc, or
// std::length_error for a size beyond what any container holds); callers
// are C, so the failure is raised as "Out of memory" through the error
// channel instead. The report is made after the catch has ended: an error
// handler that leaves by longjmp must not leave a caught exception behind.
// Exceptions of the error handler itself (the test suite throws its own
// type) pass through untouched. An entry point made only of field access
// and calls of other entry points (hstCreateFull, hstFreeMatrix, the
// getters) needs no guard of its own.
#pragma once

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "qornu.h"

namespace qornu {

template <class F>
auto entry(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    hstErrMsgTxt("Out of memory");
    std::abort();  // the error channel never returns
}

}  // namespace qornu
