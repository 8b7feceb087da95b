// The optimised BLAS's working memory under an address-space limit.
//
// On Linux the host's LAPACK and BLAS are a serial build of an optimised
// BLAS, linked into libqornu with their symbols hidden (CMakeLists.txt).
// It maps its packing buffers itself, one large mapping at a time, and
// keeps each for the rest of the process; when a mapping is refused it
// tries again forever, so a solve under a tight limit would never end.
// The link routes the library's own calls of mmap here (--wrap=mmap; no
// other code of the process is affected): a refused mapping leaves the
// solver as a std::bad_alloc, which the entry point's guard reports as
// "Out of memory" after the working copies are released. The library
// holds no lock while it maps, and its frames carry unwind tables; the
// buffer slot it had claimed stays marked as used, so each such report
// costs one of its slots (it has well over a hundred).
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/types.h>

#include <new>

extern "C" void* __real_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                             off_t offset);

extern "C" void* __wrap_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                             off_t offset) {
    void* mapped = __real_mmap(address, length, protection, flags, fd, offset);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return mapped;
}
#endif
