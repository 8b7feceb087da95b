// containers.Map (containers.cpp): keys kept in order, reads and writes by
// key through the subscripts of boxed values, one map shared by every
// copy, the language's errors, and nothing leaked.
#include <string>

#include "reports.hpp"
#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;
using vrtcrt_test::failure;
using vrtcrt_test::runtimeError;

namespace {

// Fixture that gives each test a frame of eight value slots. The helpers overwrite r_[6] and
// r_[7], so a test keeps its own values in r_[0] to r_[5].
class Containers : public vrtcrt_test::SupportTest {
protected:
    void SetUp() override {
        SupportTest::SetUp();
        r_ = vrtcEnterFrame(&frame_, 8);
    }
    void TearDown() override {
        // Leaves the frame before the base class tears down, the reverse of the order in SetUp.
        vrtcLeaveFrame(&frame_);
        SupportTest::TearDown();
    }
    // The keys of the map in r_[0], as "a|b" (texts) or "1|2" (numbers).
    std::string keysOf(Matrix* map) {
        vrtcMapKeys(&r_[7], map);
        std::string s;
        const VrtcBox* box = vrtcBoxOf(&r_[7]);
        for (int k = 0; k < box->n; ++k) {
            const Matrix& key = box->items[k];
            // The separator goes before every key but the first, so an empty text key in front
            // shows up as a leading "|".
            s += k ? "|" : "";
            if (key.string_flag == 1)
                for (int j = 0; j < key.m * key.n; ++j) s += static_cast<char>(key.pr[j]);
            else
                s += std::to_string(static_cast<int>(key.pr[0]));
        }
        return s;
    }
    // Performs map(key) = v. The key must not sit in r_[6], which is filled with v before the
    // assignment reads the key.
    void put(Matrix* map, Matrix* key, double v) {
        vrtCreateRealScalar(&r_[6], v);
        Matrix* subs[] = {key};
        vrtcParenAssign(map, 1, subs, &r_[6]);
    }
    // Reads map(key) into r_[6], which the next get or put overwrites, and returns only the first
    // element.
    double get(Matrix* map, Matrix* key) {
        Matrix* subs[] = {key};
        vrtcParen(&r_[6], map, 1, subs);
        return r_[6].pr[0];
    }

    VrtcFrame frame_;
    Matrix* r_ = nullptr;

private:
};


TEST_F(Containers, TextKeysInOrderSharedByEveryCopy) {
    vrtcMapNew(&r_[0], 0, nullptr);
    vrtcCopy(&r_[1], &r_[0]);  // b = a
    // Out of order on purpose: sorting must put the empty text first, the capital before the small
    // letters, and "apple" before the longer "apples".
    const char* words[] = {"pear", "Fig", "apple", "", "apples"};
    for (int k = 0; k < 5; ++k) {
        vrtCreateString(&r_[2], words[k]);
        // Writes go through the copy and are read back through r_[0]. The values run from 1 to 5,
        // so "apple", the third word, gets 3.
        put(&r_[1], &r_[2], k + 1.0);
    }
    EXPECT_EQ(keysOf(&r_[0]), "|Fig|apple|apples|pear");
    vrtCreateString(&r_[2], "apple");
    EXPECT_EQ(get(&r_[0], &r_[2]), 3.0);
    put(&r_[0], &r_[2], 30.0);  // replaced, seen through the copy
    EXPECT_EQ(get(&r_[1], &r_[2]), 30.0);
    vrtcField(&r_[3], &r_[1], "Count");
    EXPECT_EQ(r_[3].pr[0], 5.0);
    EXPECT_EQ(vrtcLength(&r_[0]), 5);
    vrtcMapRemove(nullptr, &r_[1], &r_[2]);
    EXPECT_EQ(keysOf(&r_[0]), "|Fig|apples|pear");
    vrtcMapIsKey(&r_[3], &r_[0], &r_[2]);
    EXPECT_EQ(r_[3].pr[0], 0.0);
    vrtcClass(&r_[3], &r_[0]);
    // Checks the class name by its length only.
    EXPECT_EQ(r_[3].n, 14);  // containers.Map
}

TEST_F(Containers, NumberKeysFromTheConstructor) {
    // containers.Map([3 1 2], {'c', 'a', 'b'})
    vrtZerosMN(&r_[1], 1, 3);
    // Keys pair with values by position: 3 with c, 1 with a, 2 with b. Once sorted, the values run
    // a, b, c, so items[2] below is 'c'.
    r_[1].pr[0] = 3, r_[1].pr[1] = 1, r_[1].pr[2] = 2;
    VrtcBox* v = vrtcNewBox(&r_[2], VRTC_CELL, 1, 3, 0);
    vrtCreateString(&v->items[0], "c");
    vrtCreateString(&v->items[1], "a");
    vrtCreateString(&v->items[2], "b");
    Matrix* args[] = {&r_[1], &r_[2]};
    vrtcMapNew(&r_[0], 2, args);
    EXPECT_EQ(keysOf(&r_[0]), "1|2|3");
    vrtcMapValues(&r_[3], &r_[0], nullptr);
    EXPECT_EQ(vrtcBoxOf(&r_[3])->items[2].pr[0], 'c');
    vrtcField(&r_[3], &r_[0], "KeyType");
    EXPECT_EQ(r_[3].n, 6);  // double
}

// Outside the fixture's frame, which a report releases with every other.
TEST(ContainersErrors, TheLanguagesErrors) {
    vshLineNumber = 7;
    // Counted before the first failing case, so the check at the end also covers the maps and
    // strings that the interrupted bodies never release themselves.
    const long baseline = qornuLiveBlocks();
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtcMapNew(&r[0], 0, nullptr);
                  vrtCreateString(&r[1], "x");
                  Matrix* subs[] = {&r[1]};
                  vrtcParen(&r[2], &r[0], 1, subs);
              }),
              runtimeError("The specified key is not present in this container."));
    // A map built without arguments expects text keys, so the number 1 is refused as a key.
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtcMapNew(&r[0], 0, nullptr);
                  vrtCreateRealScalar(&r[1], 1.0);
                  Matrix* subs[] = {&r[1]};
                  vrtcParenAssign(&r[0], 1, subs, &r[1]);
              }),
              runtimeError("Specified key type does not match the type expected for this container."));
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateString(&r[1], "ValueType");
                  vrtCreateString(&r[2], "double");
                  Matrix* args[] = {&r[1], &r[2]};
                  vrtcMapNew(&r[0], 2, args);
                  vrtCreateString(&r[3], "k");
                  Matrix* subs[] = {&r[3]};
                  // The text "k" serves as both key and value. It is a fitting key, so only the
                  // value breaks the declared double type.
                  vrtcParenAssign(&r[0], 1, subs, &r[3]);
              }),
              runtimeError("Specified value type does not match the type expected for this container."));
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    EXPECT_EQ(vrtcDepth, 0);
    vshLineNumber = 0;
}

}  // namespace
