#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vondi {

// The failure kinds that record readers and helpers raise.

// A text that does not have the expected form (a malformed date-time, for one).
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

// A value of the wrong type where a record reader casts it.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const std::string& message) : std::runtime_error(message) {}
};

// An argument that is not acceptable (a null record map, a missing id).
// It may name the argument and the value it was given, for diagnostics; what()
// stays the message, which is what screens show.
class ArgumentError : public std::invalid_argument {
public:
    explicit ArgumentError(const std::string& message) : std::invalid_argument(message) {}
    ArgumentError(const std::string& message, std::string name, std::string value)
        : std::invalid_argument(message), name_(std::move(name)), value_(std::move(value)) {}
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& value() const { return value_; }

private:
    std::optional<std::string> name_;
    std::optional<std::string> value_;
};

// An operation called in a state that does not allow it.
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string& message) : std::logic_error(message) {}
};

// An operation that this implementation of an interface does not offer.
class UnsupportedError : public std::logic_error {
public:
    explicit UnsupportedError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace vondi
