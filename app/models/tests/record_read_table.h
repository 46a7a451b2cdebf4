#pragma once

// Reader tables: each row a JSON text and the record it must read as, or the
// failure it must raise.

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace quillory::model_testing {

enum class ReadFailure { typeError, formatError };
inline constexpr ReadFailure typeError = ReadFailure::typeError;
inline constexpr ReadFailure formatError = ReadFailure::formatError;

template <typename R>
using Reading = std::variant<R, ReadFailure>;

template <typename R>
struct ReadRow {
    std::string json;
    Reading<R> expected;
};

template <typename R, typename Read>
Reading<R> readingOf(Read read, const vondi::Json& json) {
    try {
        return read(json);
    } catch (const vondi::TypeError&) {
        return ReadFailure::typeError;
    } catch (const vondi::FormatException&) {
        return ReadFailure::formatError;
    }
}

// Every row through R::fromJson.
template <typename R>
void expectReadings(const std::vector<ReadRow<R>>& rows) {
    for (const ReadRow<R>& row : rows) {
        const Reading<R> got = readingOf<R>(R::fromJson, vondi::Json::parse(row.json));
        if (const auto* failure = std::get_if<ReadFailure>(&row.expected)) {
            const auto* gotFailure = std::get_if<ReadFailure>(&got);
            EXPECT_TRUE(gotFailure && *gotFailure == *failure)
                << row.json << (gotFailure ? " failed the other way" : " was read");
        } else {
            EXPECT_TRUE(got == row.expected) << row.json
                                             << (std::holds_alternative<ReadFailure>(got) ? " failed" : " read otherwise");
        }
    }
}

}  // namespace quillory::model_testing
