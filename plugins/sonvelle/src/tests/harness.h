// A view with the plug-in registered through its registrar, as the runner
// does it (the registrant, which opens the implementation library on the
// first call), and the application's end of the channels.
#pragma once

#include "engine/embedding/fl_embedding.h"
#include "engine/embedding/method_channel.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "plugins/sonvelle/src/tests/tone.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonvelle_test {

using engine::Value;

inline Value captureArgs(const std::string& path, int rate = 16000, int channels = 1) {
    return Value::map({{"capturePath", path}, {"sampleRate", rate}, {"channels", channels}, {"bitRate", 64000}});
}

inline Value finalizeArgs(const std::string& capture, const std::string& output) {
    return Value::map({{"capturePath", capture},
                       {"outputPath", output},
                       {"sampleRate", 16000},
                       {"channels", 1},
                       {"bitRate", 64000}});
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline int64_t fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Splits an ADTS file into its frames (by their length fields); stops at the
// first byte that does not start a frame.
inline std::vector<std::vector<uint8_t>> adtsFrames(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at + 7 <= file.size() && file[at] == 0xFF && (file[at + 1] & 0xF6) == 0xF0) {
        size_t length = ((file[at + 3] & 0x03u) << 11) | (file[at + 4] << 3) | (file[at + 5] >> 5);
        if (length <= 7 || at + length > file.size()) break;
        frames.emplace_back(file.begin() + at, file.begin() + at + length);
        at += length;
    }
    return frames;
}

inline Value details(const Value& domain, const Value& code, const Value& path) {
    return Value::map({{"domain", domain}, {"code", code}, {"path", path}});
}

// A capture path that is a FIFO with a one-page buffer: the worker blocks in
// its first large append until the test reads the pipe.
class Blocker {
public:
    explicit Blocker(const std::string& path) : path_(path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader_, 0);
        fcntl(reader_, F_SETPIPE_SZ, 4096);
    }
    ~Blocker() {
        if (reader_ >= 0) close(reader_);
    }
    // Reads what is waiting; true once every writer has closed the pipe.
    bool drain() {
        char buffer[65536];
        for (;;) {
            ssize_t n = read(reader_, buffer, sizeof buffer);
            if (n > 0) continue;
            return n == 0;
        }
    }
    // Waits for data or the end of the pipe, up to 50 ms.
    void waitReadable() {
        pollfd p{reader_, POLLIN, 0};
        poll(&p, 1, 50);
    }

private:
    std::string path_;
    int reader_ = -1;
};

struct ErrorAnswer {
    std::string code;
    std::string message;
    Value details;
};

class PluginHarness : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        project_ = fl_engine_project_new();
        fl_engine_project_set_application_library_path(project_, STAND_IN_APP_LIBRARY);
        view_ = FL_VIEW(g_object_ref_sink(fl_view_new(project_)));
        FlPluginRegistrar* registrar =
            fl_plugin_registry_get_registrar_for_plugin(FL_PLUGIN_REGISTRY(view_), "SonvellePlugin");
        registerPlugin(registrar);
        g_object_unref(registrar);
        messenger_ = fl_view_get_application_messenger(view_);
        channel_.emplace(sonvelle::kMethodChannelName, messenger_);
        client_ = std::make_unique<sonvelle::MethodChannelSonvelle>(messenger_);

        char pattern[] = "/tmp/sonvelle-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }

    // Tests of the plug-in's internals register its code straight on the messenger.
    virtual void registerPlugin(FlPluginRegistrar* registrar) { sonvelle_plugin_register_with_registrar(registrar); }

    void TearDown() override {
        logSubscription_.cancel();
        disposePlugin();
        client_.reset();
        g_clear_object(&project_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Destroying the view drops the channel handlers and with them the plug-in.
    void disposePlugin() {
        if (view_ == nullptr) return;
        gtk_widget_destroy(GTK_WIDGET(view_));
        g_object_unref(view_);
        view_ = nullptr;
        testing_support::pumpUntilIdle();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    engine::Future<Value> send(const std::string& method, const Value& args = {}) {
        return channel_->invokeMethod(method, args);
    }

    Value call(const std::string& method, const Value& args = {}) {
        return testing_support::runUntilComplete(send(method, args));
    }

    static ErrorAnswer errorOf(const engine::Future<Value>& answer) {
        try {
            testing_support::runUntilComplete(answer);
        } catch (const engine::PlatformException& e) {
            return {e.code(), e.message().value_or(""), e.details()};
        }
        ADD_FAILURE() << "expected an error answer";
        return {};
    }

    ErrorAnswer callError(const std::string& method, const Value& args = {}) { return errorOf(send(method, args)); }

    // Collects the plug-in's log events from now on.
    void listenLogs() {
        logSubscription_ = client_->logs().listen([this](const sonvelle::NativeEncoderLog& log) {
            logs_.push_back(std::string(sonvelle::nativeEncoderLogLevelName(log.level)) + " " + log.message);
        });
    }

    // The log lines received so far; a call's lines come before its answer.
    const std::vector<std::string>& logs() {
        testing_support::pumpUntilIdle();
        return logs_;
    }

    bool logged(const std::string& line) {
        for (const auto& l : logs()) {
            if (l == line) return true;
        }
        return false;
    }

    void appendTone(double seconds, int64_t* position) {
        const int64_t total = static_cast<int64_t>(seconds * kRate);
        for (int64_t done = 0; done < total; done += kChunkBytes / 2) {
            auto pcm = tonePcm(*position + done, std::min<int64_t>(kChunkBytes / 2, total - done));
            testing_support::runUntilComplete(client_->appendPcm(pcm));
        }
        *position += total;
    }

    FlEngineProject* project_ = nullptr;
    FlView* view_ = nullptr;
    FlBinaryMessenger* messenger_ = nullptr;
    std::optional<engine::MethodChannel> channel_;
    std::unique_ptr<sonvelle::MethodChannelSonvelle> client_;
    std::string dir_;
    std::vector<std::string> logs_;
    engine::Subscription logSubscription_;
};

}  // namespace sonvelle_test
