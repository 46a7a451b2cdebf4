#include "plugins/url_launcher/url_launcher_plugin.h"

#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using engine::MethodChannel;
using engine::PlatformException;
using engine::Value;
using testing_support::PluginHost;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

namespace {

// Set in the child process that runs against a private desktop.
constexpr const char* kDesktopEnv = "QUILLORY_TEST_PRIVATE_DESKTOP";

bool haveDisplay() { return gdk_display_get_default() != nullptr; }

Value call(PluginHost& host, const char* method, const Value& args) {
    MethodChannel channel("com.quillory/url_launcher", host.messenger());
    return runUntilComplete(channel.invokeMethod(method, args));
}

std::string errorCode(PluginHost& host, const char* method, const Value& args) {
    try {
        call(host, method, args);
    } catch (const PlatformException& e) {
        return e.code();
    }
    return "<answered>";
}

const std::vector<std::string> kRefused = {
    "file:///etc/hostname",
    "javascript:alert(1)",
    "custom-app://open?x=1",
    "x-quillory:thing",
    "/relative/path",
    "//example.test/no-scheme",
    "example.test",
    "https://",
    "http:/no-host",
    "https://exa mple.test/",
    "https://example.test/\tx",
    "https://example.test/\nLocation: x",
    "http://[::1",
    "",
};

TEST(UrlLauncher, RefusesAnythingButWebAndMailAddresses) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    PluginHost host;
    host.registerPlugin("UrlLauncherPlugin", url_launcher_plugin_register_with_registrar);
    for (const std::string& url : kRefused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(errorCode(host, "launch", Value::map({{"url", url}})), "refused_url");
        EXPECT_FALSE(call(host, "canLaunch", Value::map({{"url", url}})).asBool());
    }
    // A NUL would hide the rest of the address from the check.
    std::string hidden("https://example.test/\0javascript:x", 34);
    EXPECT_EQ(errorCode(host, "launch", Value::map({{"url", hidden}})), "refused_url");

    EXPECT_EQ(errorCode(host, "launch", Value()), "invalid_arguments");
    EXPECT_EQ(errorCode(host, "launch", Value::map({{"url", 5}})), "invalid_arguments");
    EXPECT_EQ(errorCode(host, "canLaunch", Value::map({})), "invalid_arguments");
    EXPECT_THROW(call(host, "open", Value::map({{"url", "https://example.test/"}})), engine::MissingPluginException);
}

// A desktop whose one application, for every scheme and for text files,
// appends the address it is given to launched.log.
std::string makePrivateDesktop(const std::string& dir) {
    const std::string handler = dir + "/handler.sh";
    const std::string log = dir + "/launched.log";
    g_mkdir_with_parents((dir + "/data/applications").c_str(), 0700);
    g_mkdir_with_parents((dir + "/config").c_str(), 0700);
    g_mkdir_with_parents((dir + "/empty").c_str(), 0700);
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n";
    g_file_set_contents(handler.c_str(), script.c_str(), -1, nullptr);
    g_chmod(handler.c_str(), 0700);
    const char* types[] = {"x-scheme-handler/http",       "x-scheme-handler/https", "x-scheme-handler/mailto",
                           "x-scheme-handler/file",       "x-scheme-handler/javascript",
                           "x-scheme-handler/custom-app", "x-scheme-handler/x-quillory", "text/plain"};
    std::string desktop = "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" + handler +
                          " %u\nMimeType=";
    std::string defaults = "[Default Applications]\n";
    for (const char* type : types) {
        desktop += std::string(type) + ";";
        defaults += std::string(type) + "=recorder.desktop\n";
    }
    desktop += "\n";
    g_file_set_contents((dir + "/data/applications/recorder.desktop").c_str(), desktop.c_str(), -1, nullptr);
    g_file_set_contents((dir + "/config/mimeapps.list").c_str(), defaults.c_str(), -1, nullptr);
    return log;
}

TEST(UrlLauncher, OpensWebAndMailAddressesInTheDesktopsHandler) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    // GLib reads the desktop's folders once per process: run the check in a child.
    g_autofree gchar* dir = g_dir_make_tmp("url-launcher-XXXXXX", nullptr);
    makePrivateDesktop(dir);
    g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    gchar* argv[] = {self, const_cast<gchar*>("--gtest_filter=UrlLauncherOnPrivateDesktop.*"),
                     const_cast<gchar*>("--gtest_also_run_disabled_tests"), nullptr};
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kDesktopEnv, dir, TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", (std::string(dir) + "/data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_DIRS", (std::string(dir) + "/empty").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_DIRS", (std::string(dir) + "/empty").c_str(), TRUE);
    g_autofree gchar* out = nullptr;
    int wait = 0;
    bool spawned = g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr,
                                &wait, nullptr);
    g_strfreev(env);
    ASSERT_TRUE(spawned);
    EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << out;
    EXPECT_NE(std::string(out).find("[  PASSED  ] 1 test"), std::string::npos) << out;
    for (const char* name : {"handler.sh", "launched.log", "data/applications/recorder.desktop",
                             "config/mimeapps.list", "data/applications", "data", "config", "empty", ""}) {
        g_remove((std::string(dir) + "/" + name).c_str());
    }
}

// Runs only as the child of the test above (disabled otherwise).
TEST(UrlLauncherOnPrivateDesktop, DISABLED_LaunchesOnlyAllowedAddresses) {
    const char* dir = g_getenv(kDesktopEnv);
    ASSERT_NE(dir, nullptr) << "part of UrlLauncher.OpensWebAndMailAddressesInTheDesktopsHandler";
    ASSERT_TRUE(haveDisplay());
    const std::string log = std::string(dir) + "/launched.log";
    PluginHost host;
    host.registerPlugin("UrlLauncherPlugin", url_launcher_plugin_register_with_registrar);

    // Refused first: had one slipped through, it would be in the log below.
    for (const std::string& url : kRefused) {
        EXPECT_EQ(errorCode(host, "launch", Value::map({{"url", url}})), "refused_url") << url;
    }
    EXPECT_TRUE(call(host, "canLaunch", Value::map({{"url", "https://example.test/"}})).asBool());
    EXPECT_FALSE(call(host, "canLaunch", Value::map({{"url", "file:///etc/hostname"}})).asBool());

    std::vector<std::string> allowed = {"https://example.test/a?b=c#d", "HTTP://Example.test/upper",
                                        "mailto:someone@example.test?subject=Hi"};
    for (const std::string& url : allowed) {
        EXPECT_TRUE(call(host, "launch", Value::map({{"url", url}})).asBool()) << url;
    }
    std::vector<std::string> launched;
    pumpUntil([&] {
        g_autofree gchar* text = nullptr;
        if (!g_file_get_contents(log.c_str(), &text, nullptr, nullptr)) return false;
        g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
        launched.assign(lines, lines + g_strv_length(lines));
        launched.pop_back();  // after the last newline
        return launched.size() >= allowed.size();
        // Spawning the handlers is slow on a loaded machine; the limit only ends a hung run.
    }, std::chrono::seconds(60));
    std::sort(allowed.begin(), allowed.end());
    std::sort(launched.begin(), launched.end());
    EXPECT_EQ(launched, allowed);
}

}  // namespace
