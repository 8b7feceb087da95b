// The debug record check (core/check.hpp) against records broken in one
// way each: every invariant it asserts must be one it can see fail, and a
// valid record of every kind must pass.
#include <gtest/gtest.h>

#include <string>

#include "core/check.hpp"
#include "libvrt/record.h"

namespace {

double storage[16];

Matrix held(int m, int n, std::int32_t flags, std::int32_t capacity) {
    Matrix a = {};
    a.m = m;
    a.n = n;
    a.flags = flags;
    a.capacity = capacity;
    a.pr = storage;
    if (flags & COMPLEX) a.pi = storage + 8;
    return a;
}

TEST(RecordCheck, NamesEachBrokenInvariant) {
    struct Case {
        const char* what;
        Matrix record;
        const char* fault;
    };
    Matrix complexWithoutPi = held(2, 2, COMPLEX, 8);
    complexWithoutPi.pi = nullptr;
    Matrix realWithPi = held(2, 2, 0, 8);
    realWithPi.pi = storage + 8;
    Matrix noPr = held(1, 3, 0, 0);
    noPr.pr = nullptr;
    const Case cases[] = {
        {"never set", held(1, 1, NEVER_SET, 8), "NEVER_SET survives"},
        {"negative rows", held(-1, 2, 0, 8), "negative extent"},
        {"negative columns", held(0, -3, 0, 0), "negative extent"},
        {"COMPLEX without pi", complexWithoutPi, "pi disagrees with COMPLEX"},
        {"pi without COMPLEX", realWithPi, "pi disagrees with COMPLEX"},
        {"elements without pr", noPr, "elements without pr"},
        {"owning too little", held(3, 3, 0, 8), "capacity below m*n"},
    };
    for (const Case& c : cases) {
        const char* fault = vrt::recordFault(&c.record);
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_EQ(std::string(fault), c.fault) << c.what;
    }
}

TEST(RecordCheck, AcceptsEveryValidKind) {
    Matrix empty = {};
    Matrix emptyComplex = {};
    emptyComplex.flags = COMPLEX | STATIC | 0x100;  // compiled code's own bits are kept
    Matrix released = held(2, 2, COMPLEX, 8);       // freed arrays keep their capacity
    released.m = released.n = 0;
    released.pr = released.pi = nullptr;
    const Matrix valid[] = {empty, emptyComplex, released, held(2, 4, 0, 8), held(2, 4, COMPLEX, 8),
                            held(1, 1, 0, -1), held(3, 5, 0, 0)};
    for (const Matrix& a : valid) EXPECT_EQ(vrt::recordFault(&a), nullptr) << a.m << "x" << a.n;
}

}  // namespace
