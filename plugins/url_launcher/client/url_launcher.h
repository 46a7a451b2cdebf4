#pragma once

// The application's side of the URL launcher plug-in: a replaceable platform
// interface, its implementation over the "com.quillory/url_launcher" method
// channel, and the two calls screens use.

#include "engine/async/future.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace url_launcher {

inline constexpr const char* kChannelName = "com.quillory/url_launcher";

// The plug-in answered with something other than the agreed boolean.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform interface. The current instance starts as a
// MethodChannelUrlLauncher on the default messenger, made on first use.
class UrlLauncherPlatform {
public:
    virtual ~UrlLauncherPlatform() = default;
    UrlLauncherPlatform(const UrlLauncherPlatform&) = delete;
    UrlLauncherPlatform& operator=(const UrlLauncherPlatform&) = delete;

    static std::shared_ptr<UrlLauncherPlatform> instance();
    // Throws std::invalid_argument for a null instance.
    static void setInstance(std::shared_ptr<UrlLauncherPlatform> platform);

    // True once the desktop's handler has been started; false when no
    // handler could open the address ("launch_failed"). A refused address
    // (anything but http, https and mailto) fails with engine::PlatformException
    // "refused_url".
    virtual engine::Future<bool> launch(std::string url) = 0;
    // Whether the address is allowed and the desktop has a handler for it.
    virtual engine::Future<bool> canLaunch(std::string url) = 0;

protected:
    UrlLauncherPlatform() = default;
};

class MethodChannelUrlLauncher : public UrlLauncherPlatform {
public:
    // With no messenger, the default one (engine::setDefaultBinaryMessenger).
    explicit MethodChannelUrlLauncher(FlBinaryMessenger* messenger = nullptr);

    engine::Future<bool> launch(std::string url) override;
    engine::Future<bool> canLaunch(std::string url) override;

private:
    engine::MethodChannel channel_;
};

// The current platform's launch and canLaunch.
engine::Future<bool> launchUrl(std::string url);
engine::Future<bool> canLaunchUrl(std::string url);

}  // namespace url_launcher
