/*
 * Checks the url_launcher client from its Dart-like calls down to the method channel, against two
 * plug-ins. The real one shows which addresses are refused, and a scripted one gives chosen
 * answers to show how the client turns each into a bool, an error code or a format error. The
 * scripted handler shares two globals with its test: the test sets the answer and clears the
 * record before each call, and reads the record afterwards. Tests that host a plug-in are skipped
 * without a display.
 */
#include "plugins/url_launcher/client/url_launcher.h"

#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/fl_plugin_registrar.h"
#include "engine/embedding/value.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::PlatformException;
using engine::Value;
using testing_support::PluginHost;
using testing_support::runUntilComplete;
using url_launcher::MethodChannelUrlLauncher;

namespace {

bool haveDisplay() { return gdk_display_get_default() != nullptr; }

// Runs the call to its end and turns a PlatformException into its code, so that a test can compare
// strings. Other exceptions pass through and fail the test.
std::string refusal(const std::function<engine::Future<bool>()>& call) {
    try {
        runUntilComplete(call());
    } catch (const PlatformException& e) {
        return e.code();
    }
    // Not an error code, so a launch that is answered, with true or false, cannot be mistaken for
    // a refusal.
    return "<answered>";
}

TEST(UrlLauncherClient, TheRealPlugInRefusesAScriptAddress) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    PluginHost host;
    host.registerPlugin("UrlLauncherPlugin", url_launcher_plugin_register_with_registrar);
    MethodChannelUrlLauncher launcher(host.messenger());
    // A script scheme, a local file and an address with no scheme at all. For the same address
    // launch fails with an error, while canLaunch simply answers false.
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "example.test"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(refusal([&] { return launcher.launch(url); }), "refused_url");
        EXPECT_FALSE(runUntilComplete(launcher.canLaunch(url)));
    }
}

// A stand-in plug-in on the same channel that answers as scripted and keeps what it was sent.
struct Script {
    enum class Kind { success, error };
    Kind kind = Kind::success;
    Value result;
    std::string code;
};
// Globals because the channel's handler is a plain function pointer and its lambda can capture
// nothing. The handler reads `script` when a call arrives, so it must be set before the call is
// made.
Script script;
std::vector<std::string> received;

void scriptedRegister(FlPluginRegistrar* registrar) {
    g_autoptr(FlStandardMethodCodec) codec = fl_standard_method_codec_new();
    FlMethodChannel* channel = fl_method_channel_new(fl_plugin_registrar_get_messenger(registrar),
                                                     url_launcher::kChannelName, FL_METHOD_CODEC(codec));
    // The channel is passed as its own user data with g_object_unref as the destroy function, so
    // the reference made above is held as long as the handler is set.
    fl_method_channel_set_method_call_handler(
        channel,
        [](FlMethodChannel*, FlMethodCall* call, gpointer) {
            FlValue* args = fl_method_call_get_args(call);
            // The type is checked first because a lookup by string is valid only on a map.
            // Anything without a string "url" is recorded as "<no url>".
            FlValue* url = fl_value_get_type(args) == FL_VALUE_TYPE_MAP ? fl_value_lookup_string(args, "url") : nullptr;
            received.push_back(std::string(fl_method_call_get_name(call)) + " " +
                               (url && fl_value_get_type(url) == FL_VALUE_TYPE_STRING ? fl_value_get_string(url)
                                                                                      : "<no url>"));
            if (script.kind == Script::Kind::success) {
                fl_method_call_respond_success(call, fl_value_ref(script.result.get()), nullptr);
            } else {
                fl_method_call_respond_error(call, script.code.c_str(), "scripted", nullptr, nullptr);
            }
        },
        channel, g_object_unref);
}

TEST(UrlLauncherClient, MapsEveryAnswerOfBothMethods) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    PluginHost host;
    host.registerPlugin("ScriptedUrlLauncher", scriptedRegister);
    // launchUrl and canLaunchUrl go through the shared platform instance, so it has to be bound to
    // this host's messenger first.
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<MethodChannelUrlLauncher>(host.messenger()));
    using K = Script::Kind;
    // For launch, "launch_failed" becomes false, while other codes reach the caller as exceptions.
    // A success must carry a real bool: "yes", 1 and null all end as a format error.
    const struct {
        const char* method;
        Script answer;
        std::string expected;  // "true", "false", an error code, or "format"
    } cases[] = {
        {"launch", {K::success, Value(true), ""}, "true"},
        {"launch", {K::error, Value(), "launch_failed"}, "false"},
        {"launch", {K::error, Value(), "refused_url"}, "refused_url"},
        {"launch", {K::error, Value(), "invalid_arguments"}, "invalid_arguments"},
        {"launch", {K::success, Value("yes"), ""}, "format"},
        {"launch", {K::success, Value(), ""}, "format"},
        {"canLaunch", {K::success, Value(true), ""}, "true"},
        {"canLaunch", {K::success, Value(false), ""}, "false"},
        {"canLaunch", {K::success, Value(1), ""}, "format"},
        // Only launch reads "launch_failed" as an answer.
        {"canLaunch", {K::error, Value(), "launch_failed"}, "launch_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " -> " + c.expected);
        script = c.answer;
        received.clear();
        const std::string url = "https://example.test/privacy?a=1&b=%20";
        std::string outcome;
        try {
            const bool answer = runUntilComplete(std::string(c.method) == "launch" ? url_launcher::launchUrl(url)
                                                                                    : url_launcher::canLaunchUrl(url));
            outcome = answer ? "true" : "false";
        } catch (const PlatformException& e) {
            outcome = e.code();
        } catch (const url_launcher::FormatException&) {
            outcome = "format";
        }
        EXPECT_EQ(outcome, c.expected);
        // One call for each request, with the query and the %20 unchanged: the address is neither
        // decoded nor escaped again on the way.
        EXPECT_EQ(received, std::vector<std::string>{std::string(c.method) + " " + url});
    }
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<MethodChannelUrlLauncher>(host.messenger()));
}

TEST(UrlLauncherClient, RefusesANullPlatform) {
    EXPECT_THROW(url_launcher::UrlLauncherPlatform::setInstance(nullptr), std::invalid_argument);
}

}  // namespace
