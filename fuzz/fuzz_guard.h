#pragma once

// What the record fuzz targets share: a reader may reject its input only with
// the failure kinds of the records (TypeError, FormatException,
// ArgumentError, StateError); any other exception aborts, so the fuzzer
// reports it. Writers must not fail at all.
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace fuzzing {

using vondi::Json;

template <typename F>
void guarded(const char* what, F&& run) {
    try {
        run();
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    } catch (const vondi::ArgumentError&) {
    } catch (const vondi::StateError&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: unexpected %s: %s\n", what, typeid(e).name(), e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected non-standard exception\n", what);
        std::abort();
    }
}

// Code that must not fail at all: any exception aborts, naming what ran.
template <typename F>
void mustNotThrow(const char* what, F&& run) {
    try {
        run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s threw: %s\n", what, e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "%s threw a non-standard exception\n", what);
        std::abort();
    }
}

// Writers must not fail at all, and what they write must serialise (the map
// form too, for records that have one).
template <typename Record>
Json written(const char* what, const Record& record) {
    try {
        Json json = record.toJson();
        (void)json.dump();
        if constexpr (requires { record.toMap(); }) (void)record.toMap().toJson().dump();
        return json;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: writer failed with %s: %s\n", what, typeid(e).name(), e.what());
        std::abort();
    }
}

}  // namespace fuzzing
