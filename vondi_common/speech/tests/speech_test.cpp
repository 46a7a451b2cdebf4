// Speech input against a scripted native side (recorder and recogniser on a
// messenger pair) and the transcription endpoint on FakeBackend.
#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/value.h"
#include "plugins/audio_recorder/client/audio_recorder_client.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/speech/apple_speech_backend.h"
#include "vondi_common/speech/speech_audio.h"
#include "vondi_common/speech/speech_recognition_notifier.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/speech/transcript_segment.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using engine::Value;
using namespace vondi;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// Each byte goes through uint8_t first, since a plain char of 0x80 or more may be negative and
// would spoil the upper bits.
std::int16_t sampleAt(const std::string& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                     (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}
// Little-endian: starts from the highest byte at offset + 3 and shifts down to the first.
std::uint32_t u32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return v;
}

// The platform end of a messenger pair: a microphone that sends a scripted
// number of 40 ms chunks after "start", and, when present, a recogniser.
class NativeSide {
protected:
    NativeSide() {
        // What is sent on one end arrives at the other; the tests give app_ to the service and
        // script platform_.
        fl_binary_messenger_new_pair(&platform_, &app_);
        recorder_ = fl_method_channel_new(platform_, audio_recorder::kMethodChannelName, codec_);
        fl_method_channel_set_method_call_handler(recorder_, onRecorderCall, this, nullptr);
        pcm_ = fl_event_channel_new(platform_, audio_recorder::kEventChannelName, codec_);
        // Listening and cancelling share one handler, since both only have to be accepted.
        fl_event_channel_set_stream_handlers(pcm_, acceptStream, acceptStream, this, nullptr);
        speech_ = fl_method_channel_new(platform_, AppleSpeechBackend::kMethodChannelName, codec_);
        fl_method_channel_set_method_call_handler(speech_, onSpeechCall, this, nullptr);
        speechEvents_ = fl_event_channel_new(platform_, AppleSpeechBackend::kEventChannelName, codec_);
        fl_event_channel_set_stream_handlers(speechEvents_, acceptStream, acceptStream, this, nullptr);
    }
    ~NativeSide() {
        // The platform end is shut down first and the loop pumped until idle, so that pending
        // replies and events are dealt with while the channels and this object still exist. Only
        // then are the references dropped.
        fl_binary_messenger_shutdown(platform_);
        testing_support::pumpUntilIdle();
        for (GObject* o : {G_OBJECT(recorder_), G_OBJECT(pcm_), G_OBJECT(speech_), G_OBJECT(speechEvents_),
                           G_OBJECT(platform_), G_OBJECT(app_), G_OBJECT(codec_)}) {
            g_object_unref(o);
        }
    }

    // A null response means success to the event channel.
    static FlMethodErrorResponse* acceptStream(FlEventChannel*, FlValue*, gpointer) { return nullptr; }

    static void onRecorderCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
        auto* self = static_cast<NativeSide*>(data);
        const std::string name = fl_method_call_get_name(call);
        self->recorderCalls_.push_back(name);
        if (name == "hasPermission") {
            fl_method_call_respond_success(call, Value(self->permission_).get(), nullptr);
            return;
        }
        // Only the stop can be made to fail, to show that captured audio survives it.
        if (name == "stop" && self->failStop_) {
            fl_method_call_respond_error(call, "stop_failed", "device gone", nullptr, nullptr);
            return;
        }
        // The start is answered before any chunk is sent, so the chunks follow the reply as they
        // would from a running microphone.
        fl_method_call_respond_success(call, nullptr, nullptr);
        if (name == "start") {
            self->startArgs_ = Value::borrow(fl_method_call_get_args(call));
            // 1280 bytes are 640 samples, or 40 ms at 16 kHz. Setting every low byte to 0x10 makes
            // each sample 16, a value the WAV check can look for.
            std::vector<std::uint8_t> chunk(1280, 0x00);
            for (std::size_t i = 0; i < chunk.size(); i += 2) chunk[i] = 0x10;
            for (int i = 0; i < self->chunks_; ++i) {
                fl_event_channel_send(self->pcm_, Value::uint8List(chunk).get(), nullptr, nullptr);
            }
        }
    }

    static void onSpeechCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
        auto* self = static_cast<NativeSide*>(data);
        const std::string name = fl_method_call_get_name(call);
        self->speechCalls_.push_back({name, Value::borrow(fl_method_call_get_args(call))});
        // Answering "not implemented" to every method, isAvailable included, plays a platform
        // without a recogniser.
        if (!self->recogniser_) {
            fl_method_call_respond_not_implemented(call, nullptr);
        } else if (name == "isAvailable") {
            fl_method_call_respond_success(call, Value(true).get(), nullptr);
        } else {
            fl_method_call_respond_success(call, nullptr, nullptr);
        }
    }

    // Only queues the event; it reaches the service when the loop next runs.
    void sendTranscript(const Value& event) { fl_event_channel_send(speechEvents_, event.get(), nullptr, nullptr); }

    std::size_t speechCallsNamed(const std::string& name) const {
        std::size_t n = 0;
        // The comparison adds 0 or 1.
        for (const auto& call : speechCalls_) n += call.first == name;
        return n;
    }

    FlBinaryMessenger* platform_ = nullptr;
    FlBinaryMessenger* app_ = nullptr;
    // Made by its initialiser, before the constructor body creates the four channels that share
    // it.
    FlMethodCodec* codec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlMethodChannel* recorder_ = nullptr;
    FlEventChannel* pcm_ = nullptr;
    FlMethodChannel* speech_ = nullptr;
    FlEventChannel* speechEvents_ = nullptr;
    // This and the next three are the script: a test sets them before the call they should affect.
    bool permission_ = true;
    bool failStop_ = false;
    bool recogniser_ = false;
    int chunks_ = 0;
    Value startArgs_;
    std::vector<std::string> recorderCalls_;
    std::vector<std::pair<std::string, Value>> speechCalls_;
};

// Points the REST base at a local fake server, so that transcribe() runs its real HTTP path. The
// configuration is shared by the process and is therefore reset both before and after each test.
class ScriptedNativeSide : public ::testing::Test, protected NativeSide {
protected:
    ScriptedNativeSide() {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend_.baseUrl();
        Config::setDeploymentSettings(settings);
    }
    ~ScriptedNativeSide() override { Config::resetForTesting(); }

    // A service that records seconds of audio, then stops and gives its segments.
    SpeechStopResult dictate(SpeechRecognitionService& service, double seconds) {
        // Rounded, because the division may land just under a whole number: 0.2 s gives 5 chunks
        // (3200 samples), 1 s gives 25 (16000 samples).
        chunks_ = static_cast<int>(std::lround(seconds / 0.04));
        runUntilComplete(service.startSimpleListening());
        // Delivers the chunks still on their way; stopListening() cancels the subscription and
        // would miss them.
        testing_support::pumpUntilIdle();
        return runUntilComplete(service.stopListening());
    }

    FakeBackend backend_;
};

// The composer's notifier in a signed-in run, over a service on the scripted native side.
class SpeechNotifierTest : public session_testing::SessionTest, protected NativeSide {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        service = std::make_unique<SpeechRecognitionService>(app_);
        endRun();
        // The override has to be in the options a container is built from, so a new container is
        // made here and installed as the global one.
        auto options = sessionContainerOptions();
        options.overrides.push_back(speechRecognitionProvider.overrideWith(
            [this] { return std::make_shared<SpeechRecognitionNotifier>(service.get()); }));
        container = std::make_shared<engine::ProviderContainer>(options);
        engine::initializeGlobalProviderContainer(container);
    }

    const SpeechRecognitionState& state() { return container->read(speechRecognitionProvider); }

    std::unique_ptr<SpeechRecognitionService> service;
};

// Already complete, so the token adds no waiting of its own.
const AudioTranscriptionApi::TokenSupplier kToken = [] {
    return engine::makeReadyFuture<std::optional<std::string>>(std::string("tok-1"));
};

}  // namespace

// Follows one dictation from the microphone chunks to the bytes the server receives, after a
// shorter one that must not be sent.
TEST_F(ScriptedNativeSide, DictationSendsOneWavAfterASecondAndNothingAfterAFifth) {
    backend_.on("POST", AudioTranscriptionApi::kPath, Reply::text(200, R"({"text":"  hello there \n","segments":[]})",
                                                                    "application/json"));
    SpeechRecognitionService service(app_);
    EXPECT_FALSE(service.hasTranscriptionClient());
    // The blanks around the id are there to be trimmed; the header below must read "user-7".
    service.configure(kToken, [] { return std::optional<std::string>(" user-7 "); });
    ASSERT_TRUE(service.hasTranscriptionClient());

    // 3200 samples are under the 4000 limit, so the endpoint isn't even contacted.
    EXPECT_TRUE(dictate(service, 0.2).segments.empty());
    EXPECT_TRUE(backend_.requests().empty());

    const SpeechStopResult result = dictate(service, 1.0);
    EXPECT_EQ(result.audioFilePath, std::nullopt);
    EXPECT_EQ(result.segments, (std::vector<TranscriptSegment>{{"hello there", "Speaker 1", 0, false}}));
    EXPECT_EQ(startArgs_, Value::map({{"sampleRate", 16000}, {"channels", 1}}));

    ASSERT_EQ(backend_.requests().size(), 1u);
    const auto& request = backend_.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("X-Quillory-User-UID"), "user-7");
    EXPECT_EQ(request.header("X-Quillory-Task-Type"), "AUDIO_TRANSCRIPTION");
    EXPECT_FALSE(request.header("Cookie"));
    // Three text fields in the order they were given, then the file.
    ASSERT_EQ(request.parts.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> fields{
        {"model", "audio_transcription_scope"}, {"response_format", "verbose_json"}, {"language", "en"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(request.parts[i].name, fields[i].first);
        EXPECT_EQ(request.parts[i].bytes, fields[i].second);
    }
    const auto& file = request.parts[3];
    EXPECT_EQ(file.name, "file");
    EXPECT_EQ(file.filename, "segment.wav");
    EXPECT_EQ(file.contentType, "application/octet-stream");
    // One second is 16000 samples of 2 bytes. Had the 0.2 s recording not been cleared by the
    // second start, there would be 6400 bytes more.
    ASSERT_EQ(file.bytes.size(), 44u + 32000u);
    EXPECT_EQ(file.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32At(file.bytes, 4), 36u + 32000u);
    EXPECT_EQ(u32At(file.bytes, 24), 16000u);
    EXPECT_EQ(u32At(file.bytes, 40), 32000u);
    // 0x0010 read back through float: 16 / 32768 × 32767, rounded.
    EXPECT_EQ(sampleAt(file.bytes, 44), 16);

    // A second start while listening records once.
    chunks_ = 25;
    runUntilComplete(service.startSimpleListening());
    runUntilComplete(service.startSimpleListening());
    runUntilComplete(service.stopListening());
    std::size_t starts = 0;
    for (const auto& call : recorderCalls_) starts += call == "start";
    // One start for each dictate() and one for the pair above; the repeated call returned before
    // reaching the recorder.
    EXPECT_EQ(starts, 3u);
}

// The recorder's error on stop is only logged, and the audio gathered before it still goes to the
// endpoint.
TEST_F(ScriptedNativeSide, ARecorderThatFailsToStopStillHasItsAudioTranscribed) {
    backend_.on("POST", AudioTranscriptionApi::kPath, Reply::text(200, R"({"text":"kept"})", "application/json"));
    SpeechRecognitionService service(app_);
    service.configure(kToken, [] { return std::optional<std::string>("user-7"); });
    failStop_ = true;
    EXPECT_EQ(dictate(service, 1.0).segments, (std::vector<TranscriptSegment>{{"kept", "Speaker 1", 0, false}}));
    EXPECT_EQ(backend_.requests().size(), 1u);
    EXPECT_FALSE(service.isListening());
}

// Separates the two kinds of failure: a bad exchange ends in an empty result after one request,
// while a missing user makes stopListening() throw before anything is sent.
TEST_F(ScriptedNativeSide, TranscriptionFailuresGiveNoSegment) {
    struct Case {
        const char* name;
        // None where no request is expected, so no route is set up either.
        std::optional<Reply> reply;
        std::optional<std::string> userId;
        std::size_t requests;
        std::string error;  // what stopListening throws
    };
    // The 500 carries a text and the redirect leads to a route that would answer "followed", so a
    // wrong turn would show up as a segment.
    const std::vector<Case> cases{
        {"server error", Reply::text(500, R"({"text":"should not show"})", "application/json"), "u", 1, ""},
        {"redirect", Reply::empty(307).withHeader("Location", "/elsewhere"), "u", 1, ""},
        {"not JSON", Reply::text(200, "hello"), "u", 1, ""},
        {"null text", Reply::text(200, R"({"text":null})", "application/json"), "u", 1, ""},
        {"no user", std::nullopt, std::nullopt, 0, "User UID is required for audio transcription usage attribution"},
        {"blank user", std::nullopt, "  ", 0, "User UID is required for audio transcription usage attribution"},
    };
    for (const auto& c : cases) {
        // A new server for each case starts its request count at zero.
        FakeBackend backend;
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        if (c.reply) backend.on("POST", AudioTranscriptionApi::kPath, *c.reply);
        backend.on("POST", "/elsewhere", Reply::text(200, R"({"text":"followed"})", "application/json"));
        SpeechRecognitionService service(app_);
        service.configure(kToken, [&] { return c.userId; });
        // 25 chunks are one second, well over the length limit, so the outcome depends on the
        // reply or the user alone.
        chunks_ = 25;
        runUntilComplete(service.startSimpleListening());
        testing_support::pumpUntilIdle();
        // Kept as a future because the case decides whether its value or its failure is examined.
        const auto stopping = service.stopListening();
        if (c.error.empty()) {
            EXPECT_TRUE(runUntilComplete(stopping).segments.empty()) << c.name;
        } else {
            EXPECT_EQ(testing_support::failureText(stopping), c.error) << c.name;
        }
        // One request for the redirect case shows that it wasn't followed.
        EXPECT_EQ(backend.requests().size(), c.requests) << c.name;
        EXPECT_FALSE(service.isListening()) << c.name;
    }
}

// The permission question is answered with no, and the start fails without the recorder being told
// to record.
TEST_F(ScriptedNativeSide, RefusedMicrophoneFailsTheStart) {
    permission_ = false;
    SpeechRecognitionService service(app_);
    EXPECT_EQ(testing_support::failureText(service.startSimpleListening()), "Microphone permission not granted");
    EXPECT_FALSE(service.isListening());
    EXPECT_EQ(std::count(recorderCalls_.begin(), recorderCalls_.end(), "start"), 0);
}

// The first answer, false, is remembered and serves both status checks and the session, though
// each check still publishes its two statuses.
TEST_F(ScriptedNativeSide, WithoutANativeRecogniserAvailabilityIsAskedOnce) {
    SpeechRecognitionService service(app_);
    std::vector<ModelStatus> statuses;
    // Holding the subscription in a local keeps the listener for the length of the test.
    auto listening = service.modelStatusStream().listen([&](const ModelStatus& s) { statuses.push_back(s); });
    runUntilComplete(service.checkModelStatus());
    runUntilComplete(service.checkModelStatus());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(statuses, (std::vector<ModelStatus>{ModelStatus::initializing, ModelStatus::notReady,
                                                 ModelStatus::initializing, ModelStatus::notReady}));

    runUntilComplete(service.beginExternalStreamingSession(false));
    const std::vector<std::uint8_t> chunk{1, 0, 2, 0};
    // With no recogniser the chunk is buffered in the service and not sent to the native side.
    service.pushPcm(chunk);
    const ExternalSessionResult ended = runUntilComplete(service.endExternalStreamingSession());
    EXPECT_TRUE(ended.segments.empty());
    EXPECT_TRUE(ended.speakerMergeMap.empty());
    EXPECT_EQ(speechCallsNamed("isAvailable"), 1u);
    EXPECT_EQ(speechCalls_.size(), 1u);  // no start, pushPcm or stop
}

// Both calls are made before the loop can deliver an answer, so the second finds the question
// still open and must wait for it rather than ask again.
TEST_F(ScriptedNativeSide, CallersWhileTheQuestionIsOutShareItsAnswer) {
    SpeechRecognitionService service(app_);
    auto status = service.checkModelStatus();
    auto session = service.beginExternalStreamingSession(false);
    runUntilComplete(status);
    runUntilComplete(session);
    EXPECT_EQ(speechCallsNamed("isAvailable"), 1u);
}

// Sends a mixed run of events through the recogniser's channel and checks the merged list, the
// calls that reached the native side, and what later sessions keep.
TEST_F(ScriptedNativeSide, NativeTranscriptEventsMergePartials) {
    recogniser_ = true;
    SpeechRecognitionService service(app_);
    runUntilComplete(service.checkModelStatus());
    runUntilComplete(service.beginExternalStreamingSession(false));
    const std::vector<std::uint8_t> chunk{1, 0, 2, 0};
    service.pushPcm(chunk);

    // Given no flag, the event has no "isPartial" key at all, which differs from sending false.
    const auto transcript = [](const char* text, std::optional<bool> partial) {
        Value event = Value::map({{"type", "transcript"}, {"text", text}, {"startTime", 1.5}});
        if (partial) event.set(Value("isPartial"), Value(*partial));
        return event;
    };
    sendTranscript(transcript("hel", true));
    sendTranscript(transcript("hello", std::nullopt));  // no flag: still partial
    sendTranscript(transcript("", false));              // empty: changes nothing
    // Neither this nor the error event below yields a segment, and the open partial "hello"
    // survives both.
    sendTranscript(Value("not a map"));
    sendTranscript(Value::map({{"type", "error"}, {"message", "mic busy"}}));
    // Final, so it replaces "hello" in place and closes the entry; the "and" after it starts a new
    // one.
    sendTranscript(transcript("hello world", false));
    sendTranscript(transcript("and", true));
    // The loop hasn't been run since the events were sent, so the end of the session itself has to
    // take them in before it cancels its subscription.
    const ExternalSessionResult ended = runUntilComplete(service.endExternalStreamingSession());

    // The unfinished "and" is kept and still marked partial.
    EXPECT_EQ(ended.segments, (std::vector<TranscriptSegment>{{"hello world", "Speaker 1", 1.5, false},
                                                              {"and", "Speaker 1", 1.5, true}}));
    ASSERT_GE(speechCalls_.size(), 4u);
    EXPECT_EQ(speechCalls_[0].first, "isAvailable");
    EXPECT_EQ(speechCalls_[1].first, "start");
    EXPECT_EQ(speechCalls_[1].second, Value::map({{"continueSession", false}}));
    EXPECT_EQ(speechCalls_[2].first, "pushPcm");
    EXPECT_EQ(speechCalls_[2].second, Value::uint8List(chunk));
    // Looked up from the back, so the check holds however many calls came between.
    EXPECT_EQ(speechCalls_.back().first, "stop");
    // The status check and the session shared one question here too.
    EXPECT_EQ(speechCallsNamed("isAvailable"), 1u);

    // A continued session keeps what was collected; clearing drops it.
    runUntilComplete(service.beginExternalStreamingSession(true));
    // No new events were sent, so both segments are left over from the first session.
    EXPECT_EQ(runUntilComplete(service.endExternalStreamingSession()).segments.size(), 2u);
    service.clearExternalSession();
    // Continued on purpose: the beginning clears nothing, so an empty result can only come from
    // clearExternalSession().
    runUntilComplete(service.beginExternalStreamingSession(true));
    EXPECT_TRUE(runUntilComplete(service.endExternalStreamingSession()).segments.empty());
}

TEST(SpeechAudio, PcmAndWavConversions) {
    // A 5-byte chunk gives 2 samples; values are v / 32768.
    const auto samples = pcmChunksToFloat32({{0x00, 0x40, 0x00, 0x80, 0x7F}, {0xFF, 0x7F}});
    // 0x4000 is 16384, giving 0.5, and 0x8000 is -32768, giving -1. The odd 0x7F is dropped, not
    // joined to the next chunk, whose 0x7FFF is read on its own.
    EXPECT_EQ(samples, (std::vector<float>{0.5f, -1.0f, 32767.0f / 32768.0f}));

    // Two values beyond the range, one that falls halfway between two integers, its negative, and
    // a not-a-number.
    const auto wav = buildWavBytes({1.5f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -0.5f});
    const std::string bytes(wav.begin(), wav.end());
    ASSERT_EQ(bytes.size(), 44u + 10u);
    // 0x2e is 46: 36 plus 10 bytes for five samples. The length 4 is given because the text would
    // otherwise end at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 16), std::string("RIFF") + std::string("\x2e\0\0\0", 4) + "WAVEfmt ");
    EXPECT_EQ(u32At(bytes, 16), 16u);
    EXPECT_EQ(sampleAt(bytes, 20), 1);   // PCM
    EXPECT_EQ(sampleAt(bytes, 22), 1);   // mono
    EXPECT_EQ(u32At(bytes, 24), 16000u);
    EXPECT_EQ(u32At(bytes, 28), 32000u);
    // Bytes per sample frame, then bits per sample.
    EXPECT_EQ(sampleAt(bytes, 32), 2);
    EXPECT_EQ(sampleAt(bytes, 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32At(bytes, 40), 10u);
    // 0.5 × 32767 is 16383.5, which rounds away from zero to 16384, and likewise to -16384 below
    // it.
    const std::vector<std::int16_t> written{32767, -32767, 16384, 32767, -16384};
    for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(sampleAt(bytes, 44 + 2 * i), written[i]) << i;
}

TEST(TranscriptSegmentMap, ReadsAndWrites) {
    const TranscriptSegment segment{"hi", "Speaker 2", 3.25, true};
    // Compared as text, so the order of the keys is fixed as well.
    EXPECT_EQ(segment.toMap().dump(), R"({"text":"hi","speaker":"Speaker 2","startTime":3.25,"isPartial":true})");
    EXPECT_EQ(TranscriptSegment::fromMap(segment.toMap()), segment);
    // A whole number is accepted as the start time, and a missing "isPartial" reads as false.
    EXPECT_EQ(TranscriptSegment::fromMap(Json::parse(R"({"text":"a","speaker":"b","startTime":2})")),
              (TranscriptSegment{"a", "b", 2, false}));
    EXPECT_EQ(segment.copyWith(std::nullopt, std::nullopt, std::nullopt, false).isPartial, false);
    // In turn: no text, a number as text, a null speaker, a string as start time, a string as
    // flag, and an array in place of an object.
    for (const char* bad : {R"({"speaker":"b","startTime":0})", R"({"text":1,"speaker":"b","startTime":0})",
                            R"({"text":"a","speaker":null,"startTime":0})", R"({"text":"a","speaker":"b","startTime":"0"})",
                            R"({"text":"a","speaker":"b","startTime":0,"isPartial":"yes"})", "[]"}) {
        EXPECT_THROW(TranscriptSegment::fromMap(Json::parse(bad)), std::invalid_argument) << bad;
    }
}

// Runs the notifier with a real session behind it: a good dictation, one the server fails, and one
// the microphone refuses.
TEST_F(SpeechNotifierTest, DictationForTheSignedInUser) {
    // The two ids differ on purpose: the known user's id must end up in the user header, and the
    // account's in the token.
    knowUser("user-7", "ann@example.test");
    signIn(account("cognito-1", "ann@example.test"));
    // Answers in order: the first dictation succeeds, the second meets a 500.
    backend.onSequence("POST", AudioTranscriptionApi::kPath,
                       {Reply::text(200, R"({"text":" hi "})", "application/json"), Reply::text(500, "down")});
    auto notifier = container->read(speechRecognitionProvider.notifier());
    // Lets the availability check begun in build() finish; recogniser_ is false, so the status
    // stays notReady.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state().modelStatus, ModelStatus::notReady);

    chunks_ = 25;
    settle(notifier->startSimpleListening());
    EXPECT_TRUE(state().isListening);
    const std::vector<TranscriptSegment> heard{{"hi", "Speaker 1", 0, false}};
    EXPECT_EQ(settle(notifier->stopListening()), heard);
    // The result comes straight from the service, while the state follows through the streams and
    // may need another turn of the loop.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state().segments, heard);
    EXPECT_FALSE(state().isListening);
    const auto sent = requests("POST", AudioTranscriptionApi::kPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("X-Quillory-User-UID"), "user-7");
    EXPECT_EQ(subjectOf(sent[0].header("Authorization")), "cognito-1");

    // A failing endpoint: no segment and no error.
    settle(notifier->startSimpleListening());
    // The "hi" of the first dictation is cleared by the start, before any new result.
    EXPECT_TRUE(state().segments.empty());
    EXPECT_TRUE(settle(notifier->stopListening()).empty());
    // transcribe() turns the 500 into an empty text, so nothing is thrown and no message is set.
    EXPECT_EQ(state().errorMessage, "");

    permission_ = false;
    // Completes normally although the service throws: the notifier keeps the failure and shows it
    // only in the state.
    settle(notifier->startSimpleListening());
    EXPECT_FALSE(state().isListening);
    EXPECT_EQ(state().errorMessage, "Microphone permission not granted");
}
