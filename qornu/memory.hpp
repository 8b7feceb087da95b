// The host's allocation that reports nothing, for the host's own code: it
// must give back what it holds before anything is raised, since an error
// handler that leaves by longjmp runs no destructor.
#pragma once

#include <cstddef>

#include "qornu.h"

namespace qornu {

// hstCalloc that returns null where hstCalloc raises "Out of memory".
void* tryCalloc(std::size_t count, std::size_t size);

// hstCreateFull for m, n >= 0 that returns null, holding nothing, where
// hstCreateFull raises "Out of memory".
Matrix* tryCreateFull(int m, int n, int complexity);

}  // namespace qornu
