/* The Matrix record: the one structure that compiled code, libvrt and the
 * host library share.
 *
 * With 4-byte pointers (the 32-bit targets) the layout is exactly 64 bytes:
 *
 *   off width field          meaning
 *    0   20   name           NUL-terminated variable name (host printer label)
 *   20    4   storage_tag    0 full; 1 sparse (rejected on import)
 *   24    4   precision_tag  0 double
 *   28    4   string_flag    1: elements are character codes
 *   32    4   nonzero_tag    host tag word, 0 in records handed to the host
 *   36    4   m              rows     (never negative)
 *   40    4   n              columns  (never negative)
 *   44    4   pr             real parts, column-major
 *   48    4   pi             imaginary parts or null
 *   52    4   capacity       >0 owns room for that many elements,
 *                            0 owns nothing, <0 borrows (never released)
 *   56    4   flags          COMPLEX | STATIC | NEVER_SET, other bits kept
 *   60    4   reserved       0 in records handed to the host
 *
 * With 8-byte pointers the same fields keep their order with natural
 * alignment: pr 48, pi 56, capacity 64, flags 68, reserved 72, size 80.
 * The static asserts in src/core/record.cpp hold both layouts. */
#ifndef LIBVRT_RECORD_H
#define LIBVRT_RECORD_H

#include "export.h"

#ifdef __cplusplus
#  include <cstdint>
#else
#  include <stdint.h>
#endif

VRT_BEGIN_DECLS

typedef struct Matrix {
    char name[20];
    int32_t storage_tag;
    int32_t precision_tag;
    int32_t string_flag;
    int32_t nonzero_tag;
    int32_t m;
    int32_t n;
    double* pr;
    double* pi;
    int32_t capacity;
    int32_t flags;
    int32_t reserved;
} Matrix;

/* Bits of Matrix.flags. */
enum {
    COMPLEX = 0x02,   /* storage always comes with a pi array */
    STATIC = 0x04,    /* arrays live on the static allocation chain */
    NEVER_SET = 0x08  /* never assigned: every field but flags is garbage */
};

/* Bits of the scalar attribute word compiled code keeps beside a scalar. */
enum {
    ATTR_STRING = 0x01,
    ATTR_COMPLEX = 0x02,
    ATTR_SET = 0x10,
    ATTR_EMPTY = 0x20
};

VRT_END_DECLS

#endif
