#pragma once

// An invariant of a fuzz target: when it does not hold, the input that broke
// it is printed and the run aborts, so the fuzzer keeps it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline void require(bool holds, const char* what, const std::string& text) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    std::abort();
}

}  // namespace fuzzing
