#pragma once

// The outcome of a check: valid when it found no error; warnings do not
// make it invalid.

#include <string>
#include <utility>
#include <vector>

namespace quillory {

struct ValidationResult {
    bool isValid = true;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    static ValidationResult invalid(std::vector<std::string> errors) { return {false, std::move(errors), {}}; }
};

}  // namespace quillory
