/* Embedding interface of the stand-in host library.
 *
 * A program that embeds the host (the test suite, the runner) uses these to
 * catch raised errors and to watch the allocator. They are not part of the
 * host interface libvrt imports. */
#ifndef QORNU_H
#define QORNU_H

#include "qornu/host/host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called by hstErrMsgTxt with the error text. It must not return (throw,
 * longjmp or exit); if it does, the process aborts. NULL restores the
 * standalone behaviour: the text and a line feed go to standard error and
 * the process exits with status 1. Returns the previous handler. */
typedef void (*QornuErrorHandler)(const char* text);
HST_API QornuErrorHandler qornuSetErrorHandler(QornuErrorHandler handler);

/* Report hooks, for libraries that keep state of their own across calls
 * (libvrtcrt's frames of compiled functions): every report calls each
 * hook with its text, in the order they were added, before the error
 * handler (or the standalone exit) runs. A hook gives back what its
 * library holds and returns; a report raised while a hook runs calls the
 * hooks again, so a hook empties its state before it releases anything.
 * Adding a hook twice adds it once. Returns 1 when the hook is in the
 * table, 0 when the table (16 hooks) is full or hook is NULL. */
typedef void (*QornuReportHook)(const char* text);
HST_API int qornuAddReportHook(QornuReportHook hook);
/* Takes a hook out of the table (a library that is unloaded takes its
 * own out); a hook not in the table is ignored. */
HST_API void qornuRemoveReportHook(QornuReportHook hook);

/* A line a report hook adds to the report being raised (libvrtcrt's
 * traceback of compiled calls): the standalone channel writes the hooks'
 * lines after the text, one a line, in the order they were added. Each
 * report starts without lines; lines beyond 32 KB in all are dropped. */
HST_API void qornuAddReportLine(const char* line);

/* Function handles as the stand-in host keeps them: a text row of the
 * handle's text as the language shows it ("@cos", "@(x)x.^2") whose
 * storage_tag is QORNU_HANDLE_TAG, released as any host matrix. The host
 * remembers, per text, the compiled body a library gave it (the C form
 * of vrtcrt.h's VrtcCode; null: none, as for a handle whose captured values
 * cannot cross), so that a handle a compiled function returned can be
 * passed to another; the body must stay loaded while the host keeps it.
 * qornuHandleCode gives the body remembered for h's text, or null. */
#define QORNU_HANDLE_TAG 2
HST_API Matrix* qornuCreateHandle(const char* text, void* code);
HST_API void* qornuHandleCode(Matrix* h);

/* Blocks handed out by hstCalloc and not yet released. */
HST_API long qornuLiveBlocks(void);

/* Makes the next hstCalloc raise "Out of memory" instead of allocating;
 * qornuFailCallocAfter(k) lets k more allocations succeed first. */
HST_API void qornuFailNextCalloc(void);
HST_API void qornuFailCallocAfter(int k);

/* Cells and structures of the stand-in host. A host cell is a matrix
 * record whose flags hold QORNU_CELL: m x n elements, pr pointing at m*n
 * host values (Matrix*, column-major; a null one stands for []), pi null.
 * A host structure holds QORNU_STRUCT: pr at m*n*fields host values
 * (element k's field f at k * fields + f), pi at its field names, a list
 * ended by a null name. Every array, name and value comes from hstCalloc,
 * and hstFreeMatrix releases all of it; hqoPrintMatrix shows each element
 * under its own name (c{2}, s.a, s(2).a). */
enum { QORNU_CELL = 0x200, QORNU_STRUCT = 0x400 };
HST_API Matrix* qornuCreateCell(int m, int n);
/* names: `fields` field names, copied. */
HST_API Matrix* qornuCreateStruct(int m, int n, int fields, const char* const names[]);
HST_API int qornuFieldCount(const Matrix* a);
static inline Matrix** qornuItems(const Matrix* a) { return (Matrix**)(void*)a->pr; }
static inline char** qornuNames(const Matrix* a) { return (char**)(void*)a->pi; }

#ifdef __cplusplus
}
#endif

#endif
