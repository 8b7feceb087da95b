// The boundary of every entry point of the stand-in host (and of the
// runner's main): no C++ exception of the host's own code leaves it.
//
// The host's containers throw when memory runs out (std::bad_alloc, or
// std::length_error for a size beyond what any container holds), and the
// host's operators throw a Failure for an error of their own (qornu::raise)
// or a std::bad_alloc when the host allocator refuses a result; callers are
// C, so the failure is raised through the error channel instead, as "Out of
// memory" or as the Failure's text. The unwinding releases every working
// copy first, and the report is made after the catch has ended: an error
// handler that leaves by longjmp runs no destructor and must not leave a
// caught exception behind. Exceptions of the error handler itself (the
// test suite throws its own type) pass through untouched. An entry point
// made only of field access and calls of other entry points
// (hstCreateFull, hstFreeMatrix, the getters) needs no guard of its own.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "qornu.h"

namespace qornu {

inline constexpr std::size_t kFailureTextSize = 256;

// An error of the host's own code, reported by the entry point's guard.
struct Failure {
    char text[kFailureTextSize];
};

// Runs body; false when it failed, with the text to report in `text`. The
// exception is gone by the time this returns.
template <class F>
bool completes(F&& body, char (&text)[kFailureTextSize]) {
    try {
        body();
        return true;
    } catch (const Failure& f) {
        std::memcpy(text, f.text, kFailureTextSize);
    } catch (const std::bad_alloc&) {
        std::strcpy(text, "Out of memory");
    } catch (const std::length_error&) {
        std::strcpy(text, "Out of memory");
    }
    return false;
}

template <class F>
auto entry(F&& body) -> decltype(body()) {
    using Result = decltype(body());
    char text[kFailureTextSize];
    if constexpr (std::is_void_v<Result>) {
        if (completes(body, text)) return;
    } else {
        Result result{};
        if (completes([&] { result = body(); }, text)) return result;
    }
    hstErrMsgTxt(text);
    std::abort();  // the error channel never returns
}

}  // namespace qornu
