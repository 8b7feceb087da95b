/* libvrt: run-time support library for compiled matrix-language code.
 * Version text: "LIBVRT 1.1". */
#ifndef LIBVRT_H
#define LIBVRT_H

#include "libvrt/record.h"
#include "libvrt/core.h"
#include "libvrt/diag.h"
#include "libvrt/index.h"
#include "libvrt/elementwise.h"
#include "libvrt/reduce.h"

#endif
