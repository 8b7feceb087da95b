// The traceback of compiled code: the function, file and line of every
// active call, kept as the calls run and handed to the host when a report
// leaves them.
//
// Each compiled function names its site (function and file) with
// vrtcTrace as it starts, at the call depth its entry just counted (depth 1
// is the host's call); the line of a frame that is not the innermost is
// the line its call stood on, vshLineNumber when the callee started, and
// the innermost frame's is vshLineNumber at the report. Depths are those
// of vrtcDepth, so a frame's slot is overwritten by the next call at its
// depth and nothing is popped. captureTrace reads the frames before a
// report abandons them (frames.cpp); sendTrace writes one line per frame,
// innermost first, "  in FUNCTION at FILE:LINE", through the host's
// function for report lines. A run of identical frames (a recursion that
// went too deep) shows as its first line and "  ... N more of the same".
#include <cstdio>

#include "crt.hpp"

namespace {

// Depths 1 .. VRTC_MAX_DEPTH + 1 (the call that is one too deep counts
// before it is refused): vrtcTraceSites and vrtcTraceLines, which a lean
// scalar version writes inline (vrtcTraceAt).
constexpr int kSlots = VRTC_MAX_DEPTH + 2;
const VrtcSite** const sites = vrtcTraceSites;
int* const lines = vrtcTraceLines;
// The frames of the report being raised: depths 1 .. captured.
int captured = 0;

}  // namespace

namespace vrtc {

void captureTrace() {
    if (captured > 0) return;  // already taken before the frames were abandoned
    int depth = vrtcDepth < kSlots ? vrtcDepth : kSlots - 1;
    if (depth < 1) return;
    lines[depth] = vshLineNumber;
    captured = depth;
}

void sendTrace(void (*addLine)(const char* line)) {
    char line[320];
    for (int d = captured; d >= 1; --d) {
        const VrtcSite* s = sites[d];
        if (s == nullptr) continue;
        std::snprintf(line, sizeof line, "  in %s at %s:%d", s->function, s->file, lines[d]);
        addLine(line);
        int same = 0;
        while (d - 1 >= 1 && sites[d - 1] == s && lines[d - 1] == lines[d]) --d, ++same;
        if (same > 0) {
            std::snprintf(line, sizeof line, "  ... %d more of the same", same);
            addLine(line);
        }
    }
    captured = 0;
}

}  // namespace vrtc

extern "C" {

const VrtcSite* vrtcTraceSites[VRTC_MAX_DEPTH + 2];
int vrtcTraceLines[VRTC_MAX_DEPTH + 2];

void vrtcTrace(const VrtcSite* site) {
    const int depth = vrtcDepth;
    if (depth < 1 || depth >= kSlots) return;
    // A new call from the host: what an earlier report took and no host
    // hook sent is stale.
    if (depth == 1) captured = 0;
    sites[depth] = site;
    if (depth > 1) lines[depth - 1] = vshLineNumber;
}

}  // extern "C"
