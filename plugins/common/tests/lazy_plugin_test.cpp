// The three plug-ins with heavy libraries, registered from their registrant
// libraries as the runner does: nothing heavy is mapped until the first call,
// and without a usable implementation library every call and listen gets a
// clear error.
#include "engine/embedding/event_channel.h"
#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <dlfcn.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using engine::Value;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

struct Plugin {
    const char* name;           // the registry's name
    const char* registrant;     // the library the runner links
    const char* registerEntry;  // its register function
    const char* implementation;
    const char* heavy;  // a library that only the implementation maps
    const char* methodChannel;
    const char* eventChannel;
};

const Plugin kWebView{"WebViewPlugin",       WEB_VIEW_REGISTRANT,           "web_view_plugin_register_with_registrar",
                      "libweb_view_plugin_impl.so", "libwebkit2gtk-4.1.so", "com.quillory/web_view",
                      "com.quillory/web_view/events"};
const Plugin kSonvelle{"SonvellePlugin",       SONVELLE_REGISTRANT,       "sonvelle_plugin_register_with_registrar",
                       "libsonvelle_plugin_impl.so", "libavcodec.so", "com.vondi.sonvelle",
                       "com.vondi.sonvelle/log"};
const Plugin kAudioRecorder{"AudioRecorderPlugin",       AUDIO_RECORDER_REGISTRANT,
                            "audio_recorder_plugin_register_with_registrar", "libaudio_recorder_plugin_impl.so",
                            "libpulse.so",               "com.quillory/audio_recorder",
                            "com.quillory/audio_recorder/events"};
const Plugin* const kPlugins[] = {&kWebView, &kSonvelle, &kAudioRecorder};

using RegisterFunction = void (*)(FlPluginRegistrar*);

// Opened privately, as a second copy when the file is a copy: it then looks
// for its implementation beside the copy.
RegisterFunction openRegistrant(const std::string& path, const char* entry) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle ? reinterpret_cast<RegisterFunction>(dlsym(handle, entry)) : nullptr;
}

bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("/" + library) != std::string::npos;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

struct Failure {
    std::string code;
    std::string message;
};

// The error a method call gets, or none when it is answered otherwise.
std::optional<Failure> callFailure(FlBinaryMessenger* messenger, const char* channel, const char* method) {
    engine::MethodChannel methods(channel, messenger);
    try {
        runUntilComplete(methods.invokeMethod(method, Value()));
    } catch (const engine::MissingPluginException&) {
        return std::nullopt;
    } catch (const engine::PlatformException& e) {
        return Failure{e.code(), e.message().value_or("")};
    }
    return std::nullopt;
}

std::optional<Failure> listenFailure(FlBinaryMessenger* messenger, const char* channel) {
    engine::EventChannel events(channel, messenger);
    std::optional<Failure> failure;
    auto subscription = events.receiveBroadcastStream().listen([](const Value&) {},
                                                               [&](std::exception_ptr error) {
                                                                   try {
                                                                       std::rethrow_exception(error);
                                                                   } catch (const engine::PlatformException& e) {
                                                                       failure = Failure{e.code(), e.message().value_or("")};
                                                                   } catch (...) {
                                                                       failure = Failure{"other", ""};
                                                                   }
                                                               });
    pumpUntilIdle();
    subscription.cancel();
    pumpUntilIdle();
    return failure;
}

class LazyPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        g_autofree gchar* dir = g_dir_make_tmp("lazy-plugin-XXXXXX", nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        host_.reset();
        if (dir_.empty()) return;
        if (GDir* dir = g_dir_open(dir_.c_str(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir)) g_remove((dir_ + "/" + name).c_str());
            g_dir_close(dir);
        }
        g_rmdir(dir_.c_str());
    }

    void copy(const std::string& from, const std::string& to) {
        g_autofree gchar* bytes = nullptr;
        gsize length = 0;
        ASSERT_TRUE(g_file_get_contents(from.c_str(), &bytes, &length, nullptr)) << from;
        ASSERT_TRUE(g_file_set_contents(to.c_str(), bytes, static_cast<gssize>(length), nullptr)) << to;
    }

    std::optional<testing_support::PluginHost> host_;
    std::string dir_;
};

TEST_F(LazyPlugin, RegisteringMapsNoImplementationAndTheFirstCallOpensIt) {
    host_.emplace();
    for (const Plugin* plugin : kPlugins) {
        RegisterFunction registerPlugin = openRegistrant(plugin->registrant, plugin->registerEntry);
        ASSERT_NE(registerPlugin, nullptr);
        host_->registerPlugin(plugin->name, registerPlugin);
    }
    for (const Plugin* plugin : kPlugins) {
        SCOPED_TRACE(plugin->name);
        EXPECT_FALSE(mapped(plugin->implementation));
        EXPECT_FALSE(mapped(plugin->heavy));
    }
    for (const Plugin* plugin : kPlugins) {
        SCOPED_TRACE(plugin->name);
        // An unknown method: the implementation answers it as not implemented.
        EXPECT_FALSE(callFailure(host_->messenger(), plugin->methodChannel, "noSuchMethod"));
        EXPECT_TRUE(mapped(plugin->implementation));
        EXPECT_TRUE(mapped(plugin->heavy));
    }
}

TEST_F(LazyPlugin, WithoutAUsableImplementationEveryCallAndListenGetsAClearError) {
    struct Case {
        const char* what;
        const Plugin* plugin;
        const char* implementation;  // copied in under the implementation's name; none: left out
        std::string message;         // how the error message begins
    };
    const Case cases[] = {
        {"no library", &kWebView, nullptr, "cannot load libweb_view_plugin_impl.so: " + dir_ + "/"},
        {"no library", &kSonvelle, nullptr, "cannot load libsonvelle_plugin_impl.so: " + dir_ + "/"},
        {"no library", &kAudioRecorder, nullptr, "cannot load libaudio_recorder_plugin_impl.so: " + dir_ + "/"},
        {"no entry", &kWebView, WEB_VIEW_REGISTRANT,
         "libweb_view_plugin_impl.so has no entry web_view_plugin_implementation"},
        {"another layout", &kWebView, WRONG_INTERFACE,
         "libweb_view_plugin_impl.so does not match its registrant (interface 2, expected 1)"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin->name) + ": " + c.what);
        // Each case in a folder of its own: a copy of the registrant, and what stands for its implementation.
        const std::string folder = dir_ + "/" + std::to_string(++round);
        ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
        const std::string registrant = folder + "/" + baseName(c.plugin->registrant);
        copy(c.plugin->registrant, registrant);
        if (c.implementation) copy(c.implementation, folder + "/" + c.plugin->implementation);

        host_.emplace();
        RegisterFunction registerPlugin = openRegistrant(registrant, c.plugin->registerEntry);
        ASSERT_NE(registerPlugin, nullptr);
        host_->registerPlugin(c.plugin->name, registerPlugin);
        FlBinaryMessenger* messenger = host_->messenger();
        // The first call, a later one and a listen all get the same answer.
        for (int i = 0; i < 2; ++i) {
            auto failure = callFailure(messenger, c.plugin->methodChannel, "noSuchMethod");
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code, "plugin_unavailable");
            EXPECT_EQ(failure->message.rfind(c.message, 0), 0u) << failure->message;
        }
        auto refused = listenFailure(messenger, c.plugin->eventChannel);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, "plugin_unavailable");
        EXPECT_EQ(refused->message.rfind(c.message, 0), 0u) << refused->message;
        host_.reset();
    }
}

}  // namespace
