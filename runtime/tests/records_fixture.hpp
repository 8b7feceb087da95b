// A fixture of eight records for the tests of libvrtcrt's functions:
// every record starts never set and is released at the end, the report
// line is 3, and the host's count of live blocks must come back to where
// it was (so a report in the middle of an operation that left something
// behind fails the test).
#pragma once

#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 3;
        baseline_ = qornuLiveBlocks();
        for (Matrix& r : r_) r = vrtInitialMatrix, r.flags = NEVER_SET;
    }
    void TearDown() override {
        for (Matrix& r : r_) vrtcFree(&r);
        EXPECT_EQ(qornuLiveBlocks(), baseline_);
        vshLineNumber = 0;
    }
    // Record k holding the m x n column-major re (and im when given);
    // an empty keeps its shape.
    Matrix* fill(int k, int m, int n, const std::vector<double>& re, const std::vector<double>& im = {}) {
        vrtcFree(&r_[k]);
        r_[k] = vrtInitialMatrix;
        if (m * n == 0) {
            r_[k].m = m;
            r_[k].n = n;
            return &r_[k];
        }
        if (!im.empty()) r_[k].flags = COMPLEX;
        vrtAllocateMatrix(&r_[k], m, n);
        for (std::size_t i = 0; i < re.size(); ++i) {
            r_[k].pr[i] = re[i];
            if (!im.empty()) r_[k].pi[i] = im[i];
        }
        return &r_[k];
    }
    Matrix* text(int k, const char* s) {
        vrtcFree(&r_[k]);
        vrtCreateString(&r_[k], s);
        return &r_[k];
    }
    Matrix* rec(int k) { return &r_[k]; }

private:
    Matrix r_[8];
    long baseline_ = 0;
};
