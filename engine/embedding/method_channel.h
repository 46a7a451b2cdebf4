#pragma once

// Application side of the channels: calls to plug-ins are awaitable.

#include "engine/async/future.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/value.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

// The plug-in answered with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(std::string code, std::optional<std::string> message, Value details);

    const std::string& code() const { return code_; }
    const std::optional<std::string>& message() const { return message_; }
    const Value& details() const { return details_; }

private:
    std::string code_;
    std::optional<std::string> message_;
    Value details_;
};

// Nobody on the other side handles the channel or the method.
class MissingPluginException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messenger channels use when they are given none: the application's end
// of the view's messenger, which the application entry installs.
void setDefaultBinaryMessenger(FlBinaryMessenger* messenger);
FlBinaryMessenger* defaultBinaryMessenger();

class MethodChannel {
public:
    // With no messenger, the default one; throws std::logic_error if none is set.
    explicit MethodChannel(std::string name, FlBinaryMessenger* messenger = nullptr);

    const std::string& name() const { return name_; }

    // Completes with the result, or fails with PlatformException or
    // MissingPluginException (or std::runtime_error for an undecodable reply).
    Future<Value> invokeMethod(const std::string& method, const Value& arguments = {}) const;

private:
    std::string name_;
    std::shared_ptr<FlBinaryMessenger> messenger_;
    std::shared_ptr<FlMethodCodec> codec_;
};

namespace detail {
std::shared_ptr<FlBinaryMessenger> resolveMessenger(FlBinaryMessenger* messenger);
std::shared_ptr<FlMethodCodec> standardMethodCodec();
// Throws what an error or not-implemented response stands for.
Value unwrapResponse(FlMethodResponse* response, const std::string& channel, const std::string& method);
}  // namespace detail

}  // namespace engine
