/*
 * Routes the free setText and getText through one replaceable, process-wide platform object, which
 * by default talks to the method channel. The channel implementation starts the call and passes
 * the pending reply to a small coroutine that checks its type. A reply of the wrong type surfaces
 * as FormatException.
 */
#include "plugins/clipboard/client/clipboard.h"

#include "engine/embedding/value.h"

#include <utility>

namespace clipboard {

namespace {

std::shared_ptr<ClipboardPlatform>& currentPlatform() {
    static std::shared_ptr<ClipboardPlatform> platform;
    return platform;
}

// Takes the future by value, so the coroutine frame keeps it alive while suspended.
engine::Future<void> readSetText(engine::Future<engine::Value> reply) {
    const engine::Value answer = co_await reply;
    if (answer.type() != FL_VALUE_TYPE_NULL) throw FormatException("setText answered with a value");
}

engine::Future<std::optional<std::string>> readGetText(engine::Future<engine::Value> reply) {
    const engine::Value answer = co_await reply;
    // Null means no text and is not an error; an empty string still comes back as a string.
    if (answer.type() == FL_VALUE_TYPE_NULL) co_return std::nullopt;
    if (answer.type() != FL_VALUE_TYPE_STRING) throw FormatException("getText answered with a value that is not text");
    co_return std::string(answer.asString());
}

}  // namespace

std::shared_ptr<ClipboardPlatform> ClipboardPlatform::instance() {
    auto& platform = currentPlatform();
    // Made on first use: the application installs the default messenger at its entry.
    if (!platform) platform = std::make_shared<MethodChannelClipboard>();
    // Returned by value, so a caller's copy keeps the platform alive if setInstance replaces it
    // meanwhile.
    return platform;
}

void ClipboardPlatform::setInstance(std::shared_ptr<ClipboardPlatform> platform) {
    if (!platform) throw std::invalid_argument("ClipboardPlatform instance must not be null");
    currentPlatform() = std::move(platform);
}

MethodChannelClipboard::MethodChannelClipboard(FlBinaryMessenger* messenger) : channel_(kChannelName, messenger) {}

engine::Future<void> MethodChannelClipboard::setText(std::string text) {
    return readSetText(channel_.invokeMethod("setText", engine::Value::map({{"text", std::move(text)}})));
}

engine::Future<std::optional<std::string>> MethodChannelClipboard::getText() {
    return readGetText(channel_.invokeMethod("getText"));
}

engine::Future<void> setText(std::string text) { return ClipboardPlatform::instance()->setText(std::move(text)); }

engine::Future<std::optional<std::string>> getText() { return ClipboardPlatform::instance()->getText(); }

}  // namespace clipboard
