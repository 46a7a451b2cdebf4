/*
 * Tests the client against a fake plug-in joined to it by a messenger pair, and tests its parsers
 * directly on hand-made values. The fixture owns the platform end: it records the calls that
 * arrive and answers them, while the tests put a MethodChannelSonvelle on the app end. A test
 * starts an operation, pumps the loop until a future or a condition is done, and then looks at
 * what the fixture recorded. Malformed replies are made from one valid map by changing a single
 * key.
 */
#include "plugins/sonvelle/client/sonvelle.h"

#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using sonvelle::EncodedAudio;
using sonvelle::FormatException;
using sonvelle::NativeEncoderLog;
using sonvelle::NativeEncoderLogLevel;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// Serves both as the base for malformed replies and as the fixture's default finalizePath answer.
// droppedAppendBytes is 640, not 0, so a value that was not read would differ from the member's
// default.
Value goodReply() {
    return Value::map({{"path", "/c/recording_1.aac"},
                       {"durationMs", 1234},
                       {"bytes", 5678},
                       {"sourceDurationMs", 1234},
                       {"droppedAppendBytes", 640}});
}

// Builds a new map and leaves the argument as it was. Keys are read as strings, so the map must
// have string keys; a key that does not occur yields a plain copy.
Value without(const Value& map, std::string_view key) {
    Value copy = Value::map();
    for (size_t i = 0; i < map.size(); ++i) {
        if (map.keyAt(i).asString() != key) copy.set(map.keyAt(i), map.valueAt(i));
    }
    return copy;
}

// Drops the old entry first, so the key occurs once, with the new item. Passing Value() stores an
// explicit null, which is a different case from leaving the key out.
Value with(const Value& map, std::string_view key, const Value& item) {
    Value copy = without(map, key);
    copy.set(Value(key), item);
    return copy;
}

// Turns the outcome into text so that a table can compare it. The marker for an accepted reply
// matches none of the expected prefixes and makes such a case fail; exceptions of other types pass
// through to the test.
std::string formatError(const Value& reply) {
    try {
        EncodedAudio::fromMap(reply);
    } catch (const FormatException& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(EncodedAudio, ReadsACompleteReply) {
    EncodedAudio audio = EncodedAudio::fromMap(goodReply());
    // The positional values follow the member order: path, durationMs, bytes, sourceDurationMs,
    // droppedAppendBytes.
    EXPECT_EQ(audio, (EncodedAudio{"/c/recording_1.aac", 1234, 5678, 1234, 640}));
    EXPECT_EQ(audio.toString(),
              "EncodedAudio(path: /c/recording_1.aac, durationMs: 1234, bytes: 5678, sourceDurationMs: 1234, "
              "droppedAppendBytes: 640)");
}

TEST(EncodedAudio, RefusesMalformedRepliesNamingTheKey) {
    struct Case {
        Value reply;
        std::string prefix;
    };
    const Case cases[] = {
        {Value("done"), "finalize result is not a map: done"},
        {Value(), "finalize result is not a map: null"},
        {without(goodReply(), "path"), "finalize result \"path\" missing or empty: {"},
        {with(goodReply(), "path", ""), "finalize result \"path\" missing or empty: {"},
        {with(goodReply(), "path", 7), "finalize result \"path\" missing or empty: {"},
        {without(goodReply(), "droppedAppendBytes"), "finalize result \"droppedAppendBytes\" missing or not int: {"},
        {with(goodReply(), "durationMs", 1234.0), "finalize result \"durationMs\" missing or not int: {"},
        {with(goodReply(), "bytes", Value()), "finalize result \"bytes\" missing or not int: {"},
        {with(goodReply(), "sourceDurationMs", "1234"), "finalize result \"sourceDurationMs\" missing or not int: {"},
    };
    for (const auto& c : cases) {
        std::string error = formatError(c.reply);
        // rfind with position 0 can match at the start alone, so this is a starts-with test; most
        // prefixes stop at the brace because the quoted map follows.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
    }
    // The reply itself is quoted, so a real number shows as one.
    EXPECT_NE(formatError(with(goodReply(), "durationMs", 1234.0)).find("durationMs: 1234.0"), std::string::npos);
}

// An unknown or absent level falls back to info, but a message that is not a string turns the
// event into an error even when its level says info.
TEST(NativeEncoderLog, ReadsEventsAndKeepsMalformedOnesAsErrors) {
    struct Case {
        Value event;
        NativeEncoderLog expected;
    };
    const Case cases[] = {
        {Value::map({{"level", "debug"}, {"message", "x"}}), {NativeEncoderLogLevel::info, "x"}},
        {Value::map({{"level", "warning"}, {"message", "w"}}), {NativeEncoderLogLevel::warning, "w"}},
        {Value::map({{"level", "error"}, {"message", "e"}}), {NativeEncoderLogLevel::error, "e"}},
        {Value::map({{"message", "no level"}}), {NativeEncoderLogLevel::info, "no level"}},
        {Value("plain text"), {NativeEncoderLogLevel::error, "unrecognised native encoder log event: plain text"}},
        {Value::map({{"level", "info"}, {"message", 3}}),
         {NativeEncoderLogLevel::error, "unrecognised native encoder log event: {level: info, message: 3}"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeEncoderLog::fromEvent(c.event), c.expected) << sonvelle::describeValue(c.event);
    }
}

// A stand-in plug-in on the platform end of a messenger pair: records every
// call and answers it from a script; serves the log channel.
class FakePlugin : public ::testing::Test {
protected:
    // The two messengers are the ends of one link: what the client sends on app_ arrives at
    // platform_. The handlers get this as user data with no destroy function, so the fixture has
    // to outlive their use.
    FakePlugin() {
        fl_binary_messenger_new_pair(&platform_, &app_);
        methods_ = fl_method_channel_new(platform_, sonvelle::kMethodChannelName, codec_);
        fl_method_channel_set_method_call_handler(methods_, onCall, this, nullptr);
        logs_ = fl_event_channel_new(platform_, sonvelle::kLogChannelName, codec_);
        // Returning nullptr reports no error, so both listen and cancel are accepted.
        fl_event_channel_set_stream_handlers(
            logs_,
            [](FlEventChannel*, FlValue*, gpointer self) -> FlMethodErrorResponse* {
                static_cast<FakePlugin*>(self)->subscriptions_.push_back("listen");
                return nullptr;
            },
            [](FlEventChannel*, FlValue*, gpointer self) -> FlMethodErrorResponse* {
                static_cast<FakePlugin*>(self)->subscriptions_.push_back("cancel");
                return nullptr;
            },
            this, nullptr);
    }
    // Shuts the link down and drains the loop first, because work still queued could call the
    // handlers with this. The references are dropped after that.
    ~FakePlugin() override {
        fl_binary_messenger_shutdown(platform_);
        pumpUntilIdle();
        g_object_unref(methods_);
        g_object_unref(logs_);
        g_object_unref(platform_);
        g_object_unref(app_);
        g_object_unref(codec_);
    }

    // Records the call before answering, so calls_ holds the arrival order, refused calls
    // included. The answer is given at once, within the handler.
    static void onCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
        auto* self = static_cast<FakePlugin*>(data);
        std::string name = fl_method_call_get_name(call);
        self->calls_.push_back({name, Value::borrow(fl_method_call_get_args(call))});
        if (name == "finalizePath") {
            // finalizeReply_ is read when the call arrives, so a test can put a malformed map
            // there beforehand.
            fl_method_call_respond_success(call, self->finalizeReply_.get(), nullptr);
        } else if (name == "flush") {
            // Plays a full disk: code 28 is ENOSPC on Linux, which agrees with the message text.
            Value details = Value::map({{"domain", "errno"}, {"code", 28}, {"path", "/c/a.aac"}});
            fl_method_call_respond_error(call, "WRITE_FAILED", "flush failed: No space left on device",
                                         details.get(), nullptr);
        } else {
            // A null result is enough for operations whose client side drops the reply.
            fl_method_call_respond_success(call, nullptr, nullptr);
        }
    }

    struct Call {
        std::string name;
        Value args;
    };

    FlBinaryMessenger* platform_ = nullptr;
    FlBinaryMessenger* app_ = nullptr;
    // Initialised before the constructor body runs, which needs it for both channels.
    FlMethodCodec* codec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlMethodChannel* methods_ = nullptr;
    FlEventChannel* logs_ = nullptr;
    Value finalizeReply_ = goodReply();
    std::vector<Call> calls_;
    // Holds "listen" and "cancel" in the order in which the log channel received them.
    std::vector<std::string> subscriptions_;
};

TEST_F(FakePlugin, CaptureFormatIsAdtsWithoutChannelTraffic) {
    sonvelle::SonvellePlatform::setInstance(std::make_shared<sonvelle::MethodChannelSonvelle>(app_));
    sonvelle::Sonvelle encoder;
    EXPECT_EQ(encoder.captureFormat(), sonvelle::CaptureFormat::aacAdts);
    EXPECT_EQ(sonvelle::captureExtension(encoder.captureFormat()), ".aac");
    EXPECT_EQ(sonvelle::outputExtension(sonvelle::CaptureFormat::wav), ".m4a");
    // Gives a stray message the chance to arrive; without pumping, the empty lists would prove
    // nothing.
    pumpUntilIdle();
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(subscriptions_.empty());
}

TEST_F(FakePlugin, FacadeSendsEachOperationWithTheFixedFormat) {
    sonvelle::SonvellePlatform::setInstance(std::make_shared<sonvelle::MethodChannelSonvelle>(app_));
    sonvelle::Sonvelle encoder;
    const uint8_t pcm[] = {1, 2, 3};
    // Sent without waiting, as the recorder does; answers come back in order.
    std::vector<engine::Future<void>> plain = {
        encoder.start("/c/a.aac"), encoder.appendPcm(pcm),          encoder.pause(),
        encoder.resume(),          encoder.cancel(),                encoder.resumePath("/c/a.aac"),
        encoder.finalizeWavOnly("/c/b.tmp.wav"),
    };
    // Capture and output are the same path, as the shared .aac extension allows.
    auto finalized = encoder.finalizePath("/c/a.aac", "/c/a.aac");
    // This is the operation the fake refuses, so it is kept out of the plain list, where its
    // failure would throw from the loop below.
    auto flushed = encoder.flush();
    for (auto& f : plain) runUntilComplete(f);
    EXPECT_EQ(runUntilComplete(finalized), EncodedAudio::fromMap(goodReply()));

    // An error answer reaches the caller unchanged.
    try {
        runUntilComplete(flushed);
        FAIL() << "flush should fail";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "WRITE_FAILED");
        EXPECT_EQ(e.message(), "flush failed: No space left on device");
        EXPECT_EQ(e.details().lookup("code")->asInt(), 28);
    }

    // The part common to start, resumePath and finalizePath; withPaths puts the path entries in
    // front of it, as formatArguments does.
    Value format = Value::map({{"sampleRate", 16000}, {"channels", 1}, {"bitRate", 64000}});
    auto withPaths = [&](std::initializer_list<std::pair<Value, Value>> paths) {
        Value map = Value::map(paths);
        for (size_t i = 0; i < format.size(); ++i) map.set(format.keyAt(i), format.valueAt(i));
        return map;
    };
    // Lists the calls in sending order. It pins the channel name append, null arguments for the
    // plain commands, and the absence of bitRate for finalizeWavOnly.
    std::vector<std::pair<std::string, Value>> expected = {
        {"start", withPaths({{"capturePath", "/c/a.aac"}})},
        {"append", Value::uint8List(pcm)},
        {"pause", Value()},
        {"resume", Value()},
        {"cancel", Value()},
        {"resumePath", withPaths({{"capturePath", "/c/a.aac"}})},
        {"finalizeWavOnly", Value::map({{"wavPath", "/c/b.tmp.wav"}, {"sampleRate", 16000}, {"channels", 1}})},
        {"finalizePath", withPaths({{"capturePath", "/c/a.aac"}, {"outputPath", "/c/a.aac"}})},
        {"flush", Value()},
    };
    // Has to stop the test on a mismatch, since the loop below indexes calls_ by the expected
    // count.
    ASSERT_EQ(calls_.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls_[i].name, expected[i].first);
        EXPECT_EQ(calls_[i].args, expected[i].second) << calls_[i].name << ": "
                                                      << sonvelle::describeValue(calls_[i].args);
    }
}

// The fake answers with success here. The failure arises on the client while it parses the reply,
// and it comes out of the awaited future, not out of finalizePath itself.
TEST_F(FakePlugin, MalformedFinalizeReplyFailsTheCall) {
    finalizeReply_ = without(goodReply(), "droppedAppendBytes");
    sonvelle::MethodChannelSonvelle platform(app_);
    auto finalized = platform.finalizePath("/c/a.aac", "/c/a.aac", 16000, 1, 64000);
    EXPECT_THROW(runUntilComplete(finalized), FormatException);
}

TEST_F(FakePlugin, LogStreamSubscribesWhileListenedAndMapsEvents) {
    sonvelle::MethodChannelSonvelle platform(app_);
    // Holding the stream is not listening: after pumping, the plug-in has still seen no request.
    auto stream = platform.logs();
    pumpUntilIdle();
    EXPECT_TRUE(subscriptions_.empty());

    std::vector<NativeEncoderLog> received;
    auto subscription = stream.listen([&](const NativeEncoderLog& log) { received.push_back(log); });
    // The events are sent once the plug-in has seen the subscription, so they cannot run ahead of
    // it.
    ASSERT_TRUE(pumpUntil([&] { return subscriptions_.size() == 1; }));
    Value event = Value::map({{"level", "warning"}, {"message", "dropping 3 torn trailing bytes from /c/a.aac"}});
    fl_event_channel_send(logs_, event.get(), nullptr, nullptr);
    // A bare string is not a map, so it takes the error path of fromEvent and still arrives,
    // second in order.
    Value junk("junk");
    fl_event_channel_send(logs_, junk.get(), nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], (NativeEncoderLog{NativeEncoderLogLevel::warning,
                                             "dropping 3 torn trailing bytes from /c/a.aac"}));
    EXPECT_EQ(received[1],
              (NativeEncoderLog{NativeEncoderLogLevel::error, "unrecognised native encoder log event: junk"}));

    // Removing the one listener has to travel through the controller's onCancel to the plug-in,
    // where it shows up as "cancel".
    subscription.cancel();
    ASSERT_TRUE(pumpUntil([&] { return subscriptions_.size() == 2; }));
    EXPECT_EQ(subscriptions_[1], "cancel");
}

}  // namespace
