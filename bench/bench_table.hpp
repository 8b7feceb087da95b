// The registry behind bench::add and bench::compare, read by the report.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench.hpp"

namespace bench {

struct Work {
    double amount;
    std::string unit;
};

struct Table {
    std::map<std::string, Work> work;  // by benchmark name
    std::vector<Comparison> rows;
};

inline Table& table() {
    static Table t;
    return t;
}

}  // namespace bench
