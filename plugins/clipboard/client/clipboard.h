#pragma once

// The application's side of the clipboard plug-in: a replaceable platform
// interface, its implementation over the "com.quillory/clipboard" method
// channel, and the two text calls screens use.

#include "engine/async/future.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace clipboard {

inline constexpr const char* kChannelName = "com.quillory/clipboard";

// The plug-in answered with something other than the agreed value.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform interface. The current instance starts as a
// MethodChannelClipboard on the default messenger, made on first use.
class ClipboardPlatform {
public:
    virtual ~ClipboardPlatform() = default;
    ClipboardPlatform(const ClipboardPlatform&) = delete;
    ClipboardPlatform& operator=(const ClipboardPlatform&) = delete;

    static std::shared_ptr<ClipboardPlatform> instance();
    // Throws std::invalid_argument for a null instance.
    static void setInstance(std::shared_ptr<ClipboardPlatform> platform);

    // Completes once the clipboard holds the text as plain text; fails with
    // engine::PlatformException ("unavailable") when there is no display.
    virtual engine::Future<void> setText(std::string text) = 0;
    // The clipboard's text, or none when it holds no text.
    virtual engine::Future<std::optional<std::string>> getText() = 0;

protected:
    ClipboardPlatform() = default;
};

class MethodChannelClipboard : public ClipboardPlatform {
public:
    // With no messenger, the default one (engine::setDefaultBinaryMessenger).
    explicit MethodChannelClipboard(FlBinaryMessenger* messenger = nullptr);

    engine::Future<void> setText(std::string text) override;
    engine::Future<std::optional<std::string>> getText() override;

private:
    engine::MethodChannel channel_;
};

// The current platform's setText and getText.
engine::Future<void> setText(std::string text);
engine::Future<std::optional<std::string>> getText();

}  // namespace clipboard
