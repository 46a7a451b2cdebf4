/*
 * Drives the registered plug-in through its real channels against a private sound server. The
 * fixture listens to the event channel from SetUp on and collects chunks and error codes, while
 * call and errorCode send method calls and pump the main loop until the reply is there.
 * PULSE_SERVER decides which server a "start" reaches, so each test sets it first and TearDown
 * clears it. Tests skip when there is no display or no server.
 */
#include "plugins/audio_recorder/audio_recorder_plugin.h"

#include "engine/embedding/event_channel.h"
#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;
using testing_support::SoundServer;

namespace {

// The plug-in registered on a view; every PCM chunk and stream error recorded.
class AudioRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here; the test body is then left out but TearDown still
        // runs, so it has to cope with empty optionals.
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display for the engine view";
        host_.emplace();
        host_->registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
        FlBinaryMessenger* messenger = host_->messenger();
        channel_.emplace("com.quillory/audio_recorder", messenger);
        events_.emplace("com.quillory/audio_recorder/events", messenger);
        subscription_ = events_->receiveBroadcastStream().listen(
            [this](const Value& chunk) {
                auto bytes = chunk.asUint8List();
                chunks_.emplace_back(bytes.begin(), bytes.end());
            },
            [this](std::exception_ptr e) {
                // An exception_ptr can only be inspected by rethrowing it. Anything but a
                // PlatformException is kept as "?", so a test that compares the codes still
                // notices it.
                try {
                    std::rethrow_exception(e);
                } catch (const engine::PlatformException& p) {
                    streamErrors_.push_back(p.code());
                } catch (...) {
                    streamErrors_.push_back("?");
                }
            });
        pumpUntilIdle();
    }

    void TearDown() override {
        // The callbacks capture this fixture, so listening ends first; the channels then go before
        // the host whose messenger they were built on.
        subscription_.cancel();
        events_.reset();
        channel_.reset();
        host_.reset();
        g_unsetenv("PULSE_SERVER");
    }

    // Points the client library at the private server, or skips.
    bool useServer() {
        auto& server = SoundServer::instance();
        if (!server.unavailable().empty()) return false;
        // The PulseAudio client library reads this variable to pick its server, so it has to be
        // set before "start" connects.
        g_setenv("PULSE_SERVER", server.address().c_str(), TRUE);
        return true;
    }

    Value call(const char* method, const Value& args = {}) { return runUntilComplete(channel_->invokeMethod(method, args)); }

    // Gives "(none)" when the call succeeds; lastMessage_ then still holds the text of an earlier
    // failure, if there was one.
    std::string errorCode(const char* method, const Value& args = {}) {
        try {
            call(method, args);
        } catch (const engine::PlatformException& e) {
            lastMessage_ = e.message().value_or("");
            return e.code();
        }
        return "(none)";
    }

    size_t byteCount() const {
        size_t n = 0;
        for (const auto& c : chunks_) n += c.size();
        return n;
    }

    // Decodes each chunk by itself: a sample split across two chunks would not be joined, and a
    // trailing odd byte is left out.
    std::vector<int16_t> samples() const {
        std::vector<int16_t> out;
        for (const auto& c : chunks_) {
            for (size_t i = 0; i + 1 < c.size(); i += 2) {
                // The low byte comes first: 34 12 gives 0x1234, and FF FF gives 0xFFFF, which the
                // signed cast turns into -1.
                out.push_back(static_cast<int16_t>(static_cast<uint16_t>(c[i] | (c[i + 1] << 8))));
            }
        }
        return out;
    }

    // Optional, because SetUp may skip before any of these exist and TearDown needs to choose the
    // order in which they go.
    std::optional<testing_support::PluginHost> host_;
    std::optional<engine::MethodChannel> channel_;
    std::optional<engine::EventChannel> events_;
    engine::Subscription subscription_;
    std::vector<std::vector<uint8_t>> chunks_;
    std::vector<std::string> streamErrors_;
    std::string lastMessage_;
};

// Records bytes of the default source on a stream of the test's own; it
// returns once the server has produced that much audio.
bool hearDefaultSourceFor(size_t bytes) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 48000, 1};
    int error = 0;
    // The null server and device select the server PULSE_SERVER names and its default source.
    pa_simple* stream =
        pa_simple_new(nullptr, "test", PA_STREAM_RECORD, nullptr, "listener", &sampleFormat, nullptr, nullptr, &error);
    if (stream == nullptr) return false;
    std::vector<uint8_t> buffer(bytes);
    const bool read = pa_simple_read(stream, buffer.data(), bytes, &error) == 0;
    pa_simple_free(stream);
    return read;
}

// A macro, because GTEST_SKIP returns from the function it stands in, and that has to be the test
// body.
#define REQUIRE_SERVER()                                                                 \
    if (!useServer()) GTEST_SKIP() << "no sound server: " << SoundServer::instance().unavailable()

TEST_F(AudioRecorder, StreamsSixteenBitPcmAtTheRequestedRate) {
    REQUIRE_SERVER();
    EXPECT_FALSE(call("isRecording").asBool());
    EXPECT_TRUE(call("start", Value::map({{"sampleRate", 16000}, {"channels", 1}, {"device", "sine"}})).isNull());
    EXPECT_TRUE(call("isRecording").asBool());
    // Half a second of audio.
    ASSERT_TRUE(pumpUntil([&] { return byteCount() >= 16000; }));
    // The 16000 bytes waited for are 8000 two-byte samples, half a second at 16 kHz mono.
    call("stop");
    EXPECT_FALSE(call("isRecording").asBool());

    for (const auto& c : chunks_) EXPECT_EQ(c.size() % 2, 0u);
    auto pcm = samples();
    int peak = 0;
    size_t crossings = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
        // Zero counts as positive, so -5, 0, 7 is one crossing and not two.
        if (i > 0 && (pcm[i - 1] < 0) != (pcm[i] < 0)) ++crossings;
    }
    // The source's sine is loud; read as the wrong format or rate it would not be 440 Hz.
    EXPECT_GT(peak, 1000);
    const double seconds = static_cast<double>(pcm.size()) / 16000.0;
    // A sine changes sign twice per period: 440 crossings in 0.5 s make 440 / 2 / 0.5 = 440 Hz.
    // Samples taken at 48 kHz but counted as 16 kHz would come out near 147 Hz.
    const double hertz = static_cast<double>(crossings) / 2.0 / seconds;
    EXPECT_NEAR(hertz, 440.0, 30.0) << pcm.size() << " samples";
}

TEST_F(AudioRecorder, InterleavesChannelsAndPausesAndResumes) {
    REQUIRE_SERVER();
    call("start", Value::map({{"sampleRate", 48000}, {"channels", 2}}));
    ASSERT_TRUE(pumpUntil([&] { return byteCount() >= 19200; }));
    // A stereo frame is two samples of two bytes, so a size that four does not divide would mean a
    // chunk that cuts a frame.
    for (const auto& c : chunks_) EXPECT_EQ(c.size() % 4, 0u);
    // The mono source is copied to both channels: each frame holds one sample twice.
    auto pcm = samples();
    size_t same = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) same += pcm[i] == pcm[i + 1];
    EXPECT_EQ(same, pcm.size() / 2);

    EXPECT_TRUE(call("pause").isNull());
    EXPECT_TRUE(call("isPaused").asBool());
    EXPECT_TRUE(call("isRecording").asBool());
    // Delivers whatever is still queued, so that the count taken next is a fair baseline.
    pumpUntilIdle();
    const size_t atPause = chunks_.size();
    // The source goes on meanwhile: a fifth of a second of it reaches nobody but the other listener.
    ASSERT_TRUE(hearDefaultSourceFor(48000 * 2 / 5));
    // The listener read 19200 bytes, 9600 mono samples or 0.2 s at 48 kHz, in a blocking call that
    // does not run the main loop. A chunk wrongly sent in that time would be delivered only here.
    pumpUntilIdle();
    EXPECT_EQ(chunks_.size(), atPause);
    EXPECT_TRUE(call("resume").isNull());
    EXPECT_FALSE(call("isPaused").asBool());
    // At least three new chunks, so the stream is flowing again and not merely handing over one
    // leftover.
    ASSERT_TRUE(pumpUntil([&] { return chunks_.size() > atPause + 2; }));

    call("stop");
    pumpUntilIdle();
    const size_t atStop = chunks_.size();
    EXPECT_FALSE(call("isRecording").asBool());
    pumpUntilIdle();
    EXPECT_EQ(chunks_.size(), atStop);
    EXPECT_TRUE(streamErrors_.empty());
}

TEST_F(AudioRecorder, RefusesWhatCannotRecord) {
    REQUIRE_SERVER();
    EXPECT_EQ(errorCode("start", Value::map({{"device", "no_such_source"}})), "no_source");
    EXPECT_NE(lastMessage_.find("no_such_source"), std::string::npos) << lastMessage_;
    EXPECT_FALSE(call("isRecording").asBool());

    const std::vector<Value> badArguments = {
        Value::map({{"channels", 0}}),
        Value::map({{"sampleRate", "16000"}}),
        Value::map({{"sampleRate", 10000000}}),
        Value::map({{"device", 3}}),
        Value("16000"),
    };
    for (const auto& args : badArguments) EXPECT_EQ(errorCode("start", args), "invalid_arguments");
    // A rejected start must leave no recording behind: pause finds nothing to hold, while stop
    // succeeds on an idle recorder.
    EXPECT_EQ(errorCode("pause"), "not_recording");
    EXPECT_TRUE(call("stop").isNull());

    call("start");
    EXPECT_EQ(errorCode("start"), "already_recording");
    call("stop");
    // Stopped, it can start again.
    EXPECT_TRUE(call("start").isNull());
    call("stop");
}

TEST_F(AudioRecorder, AServerThatGoesAwayEndsTheRecordingWithAStreamError) {
    REQUIRE_SERVER();
    // A separate server, because this test stops it, and the shared instance is needed again for
    // the restart below.
    SoundServer own;
    if (!own.unavailable().empty()) GTEST_SKIP() << own.unavailable();
    g_setenv("PULSE_SERVER", own.address().c_str(), TRUE);
    EXPECT_EQ(errorCode("start"), "(none)") << lastMessage_ << "\n" << own.log();
    // Waits for audio first, so the server ends during a running recording and not during its
    // start.
    ASSERT_TRUE(pumpUntil([&] { return !chunks_.empty(); }));
    own.stop();
    ASSERT_TRUE(pumpUntil([&] { return !streamErrors_.empty(); }));
    // Comparing the whole list also checks that the failure is reported exactly once.
    EXPECT_EQ(streamErrors_, std::vector<std::string>{"stream_failed"});
    EXPECT_FALSE(call("isRecording").asBool());
    // The next recording starts afresh.
    g_setenv("PULSE_SERVER", SoundServer::instance().address().c_str(), TRUE);
    EXPECT_TRUE(call("start").isNull());
    call("stop");
}

TEST_F(AudioRecorder, WithoutAServerStartFailsClearlyAndPromptly) {
    g_autofree gchar* dir = g_dir_make_tmp("recorder-none-XXXXXX", nullptr);
    // The directory was just created, so nothing exists at this path to connect to.
    const std::string missing = std::string(dir) + "/nothing";
    g_setenv("PULSE_SERVER", ("unix:" + missing).c_str(), TRUE);
    EXPECT_EQ(errorCode("start"), "no_server");
    EXPECT_NE(lastMessage_.find("sound server"), std::string::npos) << lastMessage_;
    EXPECT_FALSE(call("isRecording").asBool());

    // A socket that takes the connection but never answers: the time-out ends the wait.
    const std::string silent = std::string(dir) + "/silent";
    g_autoptr(GSocket) listener = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(silent.c_str());
    ASSERT_TRUE(g_socket_bind(listener, address, TRUE, nullptr));
    // Nobody accepts on this socket; the kernel completes the connection from the listen backlog,
    // and the client then waits for an answer.
    ASSERT_TRUE(g_socket_listen(listener, nullptr));
    g_setenv("PULSE_SERVER", ("unix:" + silent).c_str(), TRUE);
    // A limit of zero spares the test the default wait of 5000 ms.
    EXPECT_EQ(errorCode("start", Value::map({{"connectTimeoutMs", 0}})), "timeout");
    EXPECT_FALSE(call("isRecording").asBool());
    g_socket_close(listener, nullptr);
    // Closing the socket leaves its file in place, and g_rmdir removes only an empty directory.
    g_remove(silent.c_str());
    g_rmdir(dir);
}

}  // namespace
