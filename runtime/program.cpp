// Program support: warning (its on/off state by identifier, and the
// "Warning: " line on standard error), assert, narginchk and nargoutchk,
// pause, clock, date and cputime.
//
// The warning state is the process's, as the language keeps it for a
// session: a table of identifiers switched on or off after the last
// warning('on'|'off', 'all'), which set the default for every other one.
#include <cstdio>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "crt.hpp"

using namespace vrtc;

namespace {

struct WarningState {
    char id[kIdentifierSize];
    bool on;
};

// Identifiers beyond the table's size are not remembered: their warning
// follows the default.
constexpr int kStates = 64;
WarningState states[kStates];
int stateCount = 0;
bool allOn = true;

bool shows(const char* id) {
    if (id != nullptr)
        for (int k = 0; k < stateCount; ++k)
            if (std::strcmp(states[k].id, id) == 0) return states[k].on;
    return allOn;
}

void setState(const char* id, bool on) {
    for (int k = 0; k < stateCount; ++k)
        if (std::strcmp(states[k].id, id) == 0) {
            states[k].on = on;
            return;
        }
    if (stateCount == kStates) return;
    std::snprintf(states[stateCount].id, kIdentifierSize, "%s", id);
    states[stateCount++].on = on;
}

void checkCount(double count, double lo, double hi, const char* few, const char* many) {
    if (count < lo) fail(few);
    if (count > hi) fail(many);
}

// The local time now, and the fraction of its second.
double localNow(std::tm* local) {
    std::time_t now;
    double fraction;
#ifdef _WIN32
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // 100-ns ticks since 1601
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    now = static_cast<std::time_t>(ticks / 10000000ull - 11644473600ull);
    fraction = static_cast<double>(ticks % 10000000ull) * 1e-7;
    localtime_s(local, &now);
#else
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
    fraction = static_cast<double>(ts.tv_nsec) * 1e-9;
    localtime_r(&now, local);
#endif
    return fraction;
}

}  // namespace

extern "C" {

void vrtcWarning(int count, Matrix* args[]) {
    Matrix* first = args[0];
    const bool on = textIs(first, "on", false), off = textIs(first, "off", false);
    if (on || off || textIs(first, "query", false)) {
        if (!on && !off) return;  // warning('query', ...) shows nothing in compiled code
        if (count < 2 || textIs(args[1], "all", false)) {
            allOn = on;
            stateCount = 0;
            return;
        }
        if (!isRowText(args[1])) fail("warning: the identifier must be a text");
        setState(vrtGetString(args[1]), on);
        return;
    }
    char id[kIdentifierSize];
    id[0] = '\0';
    if (count > 1 && identifierOf(first, id)) {
        first = args[1];
        ++args;
        --count;
    }
    if (!shows(id[0] != '\0' ? id : nullptr)) return;
    const char* text = formatMessage(first, count - 1, args + 1);
    std::fprintf(stderr, "Warning: %s\n", text);
    std::fflush(stderr);
}

void vrtcAssert(Matrix* condition, int count, Matrix* args[]) {
    if (vrtcIfCondition(condition)) return;
    if (count == 0) fail("Assertion failed.");
    // a message alone is written as it is, as error(message) writes it
    if (count == 1) vrtError(args[0]);
    vrtcErrorFormat(args[0], count - 1, args + 1);
    fail("Assertion failed.");  // an empty message
}

void vrtcNarginchk(double lo, double hi, double count) {
    checkCount(count, lo, hi, "Not enough input arguments.", "Too many input arguments.");
}

void vrtcNargoutchk(double lo, double hi, double count) {
    checkCount(count, lo, hi, "Not enough output arguments.", "Too many output arguments.");
}

void vrtcPause(int count, Matrix* args[]) {
    if (count == 0 || vrtIsString(args[0])) return;
    const double seconds = vrtcScalar(args[0]);
    if (!(seconds > 0.0) || seconds == HUGE_VAL) return;
#ifdef _WIN32
    Sleep(static_cast<DWORD>(seconds * 1000.0));
#else
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    while (nanosleep(&ts, &ts) != 0) {
    }
#endif
}

void vrtcClock(Matrix* dst) {
    std::tm local;
    const double fraction = localNow(&local);
    const double parts[] = {local.tm_year + 1900.0, local.tm_mon + 1.0, static_cast<double>(local.tm_mday),
                            static_cast<double>(local.tm_hour), static_cast<double>(local.tm_min),
                            local.tm_sec + fraction};
    Result r(dst, false, false, 1, 6, 0);
    for (int k = 0; k < 6; ++k) r.get()->pr[k] = parts[k];
    r.finish();
}

void vrtcDate(Matrix* dst) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local;
    (void)localNow(&local);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%02d-%s-%04d", local.tm_mday, months[local.tm_mon],
                                local.tm_year + 1900);
    double codes[32];
    for (int k = 0; k < n; ++k) codes[k] = static_cast<unsigned char>(text[k]);
    rowText(dst, codes, n);
}

double vrtcCputime(void) { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // extern "C"
