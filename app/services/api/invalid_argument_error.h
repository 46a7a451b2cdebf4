#pragma once

// An argument refused before anything is sent: its name, why, and the value
// the caller gave (kept for the caller, never put into the message).

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <string>

namespace quillory {

class InvalidArgumentError : public vondi::ArgumentError {
public:
    InvalidArgumentError(std::string name, std::string message, vondi::Json value = {})
        : vondi::ArgumentError("Invalid argument (" + name + "): " + message),
          name_(std::move(name)),
          message_(std::move(message)),
          value_(std::move(value)) {}

    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }
    const vondi::Json& value() const { return value_; }

private:
    std::string name_;
    std::string message_;
    vondi::Json value_;
};

// The argument trimmed of white space; a blank one is refused, naming it.
inline std::string nonBlankArgument(std::string name, const std::string& value) {
    std::string trimmed(vondi::trimWhitespace(value));
    if (trimmed.empty()) throw InvalidArgumentError(std::move(name), "must not be empty", value);
    return trimmed;
}

}  // namespace quillory
