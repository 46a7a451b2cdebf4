#include "plugins/url_launcher/client/url_launcher.h"

#include "engine/embedding/value.h"

#include <utility>

namespace url_launcher {

namespace {

std::shared_ptr<UrlLauncherPlatform>& currentPlatform() {
    static std::shared_ptr<UrlLauncherPlatform> platform;
    return platform;
}

bool booleanReply(const engine::Value& reply, const char* method) {
    if (reply.type() != FL_VALUE_TYPE_BOOL) {
        throw FormatException(std::string(method) + " answered with a value that is not a boolean");
    }
    return reply.asBool();
}

engine::Future<bool> readLaunch(engine::Future<engine::Value> reply) {
    try {
        co_return booleanReply(co_await reply, "launch");
    } catch (const engine::PlatformException& e) {
        // No handler is an answer, not a fault; a refused address is the caller's fault and passes on.
        if (e.code() == "launch_failed") co_return false;
        throw;
    }
}

engine::Future<bool> readCanLaunch(engine::Future<engine::Value> reply) {
    co_return booleanReply(co_await reply, "canLaunch");
}

engine::Value urlArgument(std::string url) { return engine::Value::map({{"url", std::move(url)}}); }

}  // namespace

std::shared_ptr<UrlLauncherPlatform> UrlLauncherPlatform::instance() {
    auto& platform = currentPlatform();
    // Made on first use: the application installs the default messenger at its entry.
    if (!platform) platform = std::make_shared<MethodChannelUrlLauncher>();
    return platform;
}

void UrlLauncherPlatform::setInstance(std::shared_ptr<UrlLauncherPlatform> platform) {
    if (!platform) throw std::invalid_argument("UrlLauncherPlatform instance must not be null");
    currentPlatform() = std::move(platform);
}

MethodChannelUrlLauncher::MethodChannelUrlLauncher(FlBinaryMessenger* messenger) : channel_(kChannelName, messenger) {}

engine::Future<bool> MethodChannelUrlLauncher::launch(std::string url) {
    return readLaunch(channel_.invokeMethod("launch", urlArgument(std::move(url))));
}

engine::Future<bool> MethodChannelUrlLauncher::canLaunch(std::string url) {
    return readCanLaunch(channel_.invokeMethod("canLaunch", urlArgument(std::move(url))));
}

engine::Future<bool> launchUrl(std::string url) { return UrlLauncherPlatform::instance()->launch(std::move(url)); }

engine::Future<bool> canLaunchUrl(std::string url) {
    return UrlLauncherPlatform::instance()->canLaunch(std::move(url));
}

}  // namespace url_launcher
