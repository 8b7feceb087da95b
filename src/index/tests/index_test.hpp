// Shared pieces of the indexing tests (each test file uses the whole
// namespace): the full texts reports reach the host with, a fixture that
// fixes the line number, and small record builders.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "vrt_test.hpp"

namespace index_test {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::im;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;

constexpr int kLine = 42;

inline std::string runtimeError(const std::string& text) {
    return "Runtime Error: " + text + ", line " + std::to_string(kLine);
}

inline std::string internalError(const std::string& text) {
    return "Internal Compiler Runtime Error: " + text;
}

// Every test runs with a known line number in its reports.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override { vshLineNumber = kLine; }
    void TearDown() override { vshLineNumber = 0; }
};

// A 1 x n record holding v.
inline Rec row(const std::vector<double>& v) { return real(1, static_cast<int>(v.size()), v); }

// A record of the given extents without storage (0x3, 3x0 and the like).
inline Rec shaped(int m, int n) {
    Rec r;
    r->m = m;
    r->n = n;
    return r;
}

inline Matrix neverSet(std::int32_t otherFlags = 0) {
    Matrix a;
    std::memset(&a, 0xA5, sizeof a);
    a.flags = NEVER_SET | otherFlags;
    return a;
}

}  // namespace index_test
