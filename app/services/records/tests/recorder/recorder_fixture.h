#pragma once

// The voice recorder on the virtual clock: a scripted microphone, an encoder
// that writes what it is given into the capture file, preferences in memory,
// a private support folder, and the queue's uploader on in-memory transports.

#include "app/services/records/pending_recording_store.h"
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/queued_upload.h"
#include "app/services/records/recording_draft.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/async/clock.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/state.h"
#include "engine/ui/lifecycle.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/preferences.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory::recorder_test {

namespace fs = std::filesystem;

// Writes every appended chunk into the open capture file, as the plug-in's
// frames would land there; each call is recorded.
class FakeEncoder : public sonvelle::SonvellePlatform {
public:
    // Holds the method name followed by its paths, in call order. A call is entered before its
    // failure is thrown, so a failed start is listed too. appendPcm leaves no entry here and
    // raises appends instead.
    std::vector<std::string> calls;
    // Set by start and resumePath, cleared by cancel and finalizePath. While it is empty, appended
    // PCM is counted but written nowhere.
    std::optional<std::string> openPath;
    // One failure for the next call of that method ("append" fails every time while set).
    std::map<std::string, std::string> failWith;
    // Added to the reported durationMs of a finalize (the source duration stays).
    std::int64_t finalizeDurationSkewMs = 0;
    // Skips the copy in finalizePath, so an output path that differs from the capture stays
    // missing and is reported with 0 bytes.
    bool finalizeWritesNothing = false;
    // Counts the PCM of appends that did not fail, including what came while paused or with no
    // capture open. Like bytesInFile it is a running total that a new start does not reset.
    std::int64_t appendedBytes = 0;
    // PCM that reached an open, unpaused capture: what the file holds in all.
    std::int64_t bytesInFile = 0;

    // Captures are therefore AAC files, which is why captureOf builds names ending in .aac.
    sonvelle::CaptureFormat captureFormat() const override { return sonvelle::CaptureFormat::aacAdts; }

    // The failure check comes before the file is truncated and openPath is set, so a start that
    // fails leaves an existing file and the open capture as they were.
    engine::Future<void> start(const std::string& path, int, int, int64_t) override {
        record("start " + path);
        failIfAsked("start");
        std::ofstream(path, std::ios::binary | std::ios::trunc);
        openPath = path;
        paused_ = false;
        co_return;
    }
    // A failing append still raises appends but adds to neither byte total. Its failWith entry is
    // not erased, so appends go on failing until the test removes it.
    engine::Future<void> appendPcm(std::span<const uint8_t> pcm) override {
        ++appends;
        auto failure = failWith.find("append");
        if (failure != failWith.end()) {
            throw engine::PlatformException(failure->second, "append failed", {});
        }
        if (openPath) {
            // Opening in append mode for each chunk keeps what a resumed capture already held, and
            // closing at the end of the block makes the new size visible to fs::file_size at once.
            std::ofstream out(*openPath, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
        }
        appendedBytes += static_cast<std::int64_t>(pcm.size());
        if (openPath && !paused_) bytesInFile += static_cast<std::int64_t>(pcm.size());
        co_return;
    }
    engine::Future<void> pause() override {
        record("pause");
        paused_ = true;
        co_return;
    }
    engine::Future<void> resume() override {
        record("resume");
        paused_ = false;
        co_return;
    }
    engine::Future<void> flush() override {
        record("flush");
        co_return;
    }
    engine::Future<void> cancel() override {
        record("cancel");
        openPath.reset();
        co_return;
    }
    // Unlike start, this does not truncate: a restored capture of 64,000 bytes that gets two
    // chunks of 32,000 ends at 128,000.
    engine::Future<void> resumePath(const std::string& path, int, int, int64_t) override {
        record("resumePath " + path);
        failIfAsked("resumePath");
        openPath = path;
        paused_ = false;
        co_return;
    }
    engine::Future<sonvelle::EncodedAudio> finalizePath(const std::string& capture, const std::string& output, int, int,
                                                        int64_t) override {
        // When capture and output are the same path the file is already in place and is only
        // measured. A file of 678,400 bytes gives 678400 / 32 = 21,200 ms, to which only the
        // reported duration adds the skew. If the output is missing, file_size sets error and
        // returns its maximum value, which becomes -1 in the cast; the result is then 0 bytes and
        // the minimum source duration of 1 ms.
        record("finalizePath " + capture + " " + output);
        failIfAsked("finalizePath");
        openPath.reset();
        std::error_code error;
        if (capture != output && !finalizeWritesNothing) fs::copy_file(capture, output, fs::copy_options::overwrite_existing, error);
        const auto bytes = static_cast<std::int64_t>(fs::file_size(output, error));
        // 32 bytes of PCM per millisecond.
        const std::int64_t sourceMs = std::max<std::int64_t>(bytes / 32, 1);
        co_return sonvelle::EncodedAudio{output, sourceMs + finalizeDurationSkewMs, error ? 0 : bytes, sourceMs, 0};
    }
    // Leaves the file as it is, so a WAV header with zero sizes still has them after this call.
    engine::Future<void> finalizeWavOnly(const std::string& path, int, int) override {
        record("finalizeWavOnly " + path);
        co_return;
    }
    engine::Stream<sonvelle::NativeEncoderLog> logs() override { return logs_.stream(); }

    void log(sonvelle::NativeEncoderLogLevel level, std::string message) { logs_.add({level, std::move(message)}); }
    // Matches by prefix, so count("resume") also counts resumePath calls. Pass the path as well to
    // pin one call, as in "resumePath " followed by the file.
    int count(const std::string& head) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(head, 0) == 0 ? 1 : 0;
        return n;
    }
    int appends = 0;

private:
    void record(std::string call) { calls.push_back(std::move(call)); }
    // Erases the entry before throwing, so a retry of the same method succeeds. Only start,
    // resumePath and finalizePath ask here; an entry for another method, such as "pause", has no
    // effect.
    void failIfAsked(const std::string& method) {
        auto it = failWith.find(method);
        if (it == failWith.end()) return;
        const std::string code = it->second;
        failWith.erase(it);
        throw engine::PlatformException(code, method + " failed", {});
    }
    engine::StreamController<sonvelle::NativeEncoderLog> logs_;
    bool paused_ = false;
};

// The microphone: chunks come when the test sends them.
class ScriptedRecorder : public MicrophoneRecorder {
public:
    bool permission = true;
    // A platform error code the next start fails with.
    std::optional<std::string> startFailure;
    int starts = 0;
    int stops = 0;
    // Chunk sizes the microphone still holds: handed over before a stop
    // completes, as the recorder plug-in sends what was still readable.
    std::vector<std::size_t> heldAtStop;

    engine::Future<bool> hasPermission() override { co_return permission; }
    engine::Future<engine::Subscription> startStream(std::function<void(std::vector<std::uint8_t>)> onChunk,
                                                     std::function<void(std::exception_ptr)> onError) override {
        // The exchange clears the failure, so the next attempt goes through. A failed start does
        // not raise starts.
        if (startFailure) {
            const std::string code = *std::exchange(startFailure, std::nullopt);
            throw engine::PlatformException(code, "a recording is already running", {});
        }
        ++starts;
        // The token ties a subscription to its own start. If a second start has replaced token_,
        // cancelling the first subscription finds a different token and leaves the new callbacks
        // in place; without the check, a late cancel would silence the running stream.
        auto token = std::make_shared<int>(0);
        token_ = token;
        onChunk_ = std::move(onChunk);
        onError_ = std::move(onError);
        co_return engine::Subscription([this, token] {
            if (token_ == token) {
                onChunk_ = nullptr;
                onError_ = nullptr;
            }
        });
    }
    engine::Future<void> stop() override {
        ++stops;
        // Held chunks go out while onChunk_ is still set; clearing the callbacks first would make
        // send drop them. The exchange empties the list, so a second stop does not deliver them
        // again.
        for (const std::size_t bytes : std::exchange(heldAtStop, {})) send(bytes);
        onChunk_ = nullptr;
        onError_ = nullptr;
        co_return;
    }

    // True from a successful start until stop or the cancelling of the current subscription.
    bool streaming() const { return static_cast<bool>(onChunk_); }
    // A chunk of a sine of the given peak (0 gives silence).
    void send(std::size_t bytes, int peak = 8000) {
        // Audio sent while nothing listens is dropped silently, so a test that sends before the
        // start or after the stop adds nothing to a capture.
        if (!onChunk_) return;
        std::vector<std::uint8_t> chunk(bytes);
        // Writes 16-bit samples, low byte first. With the default peak, i = 16 gives 8000 *
        // sin(1.6), cut to 7996 or 0x1f3c, so byte 16 is 0x3c and byte 17 is 0x1f. The last byte
        // of an odd-sized chunk stays 0. The peak must fit in 16 bits.
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            const auto sample = static_cast<std::int16_t>(peak * std::sin(static_cast<double>(i) / 10.0));
            chunk[i] = static_cast<std::uint8_t>(sample & 0xff);
            chunk[i + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
        }
        onChunk_(std::move(chunk));
    }
    // Reports the error but keeps both callbacks, so streaming() stays true until the recorder
    // under test stops the stream or cancels its subscription.
    void failStream(const std::string& code) {
        if (onError_) onError_(std::make_exception_ptr(engine::PlatformException(code, "the stream failed", {})));
    }

private:
    std::function<void(std::vector<std::uint8_t>)> onChunk_;
    std::function<void(std::exception_ptr)> onError_;
    std::shared_ptr<int> token_;
};

// held follows the last call and does not nest: two enables and one release leave it false.
// Compare enables and releases to check that calls are paired.
class CountingWakeLock : public RecordingWakeLock {
public:
    int enables = 0;
    int releases = 0;
    bool held = false;
    void enable() override {
        ++enables;
        held = true;
    }
    void release() override {
        ++releases;
        held = false;
    }
};

// The storage bucket and the summarize endpoint in memory.
struct FakeDelivery {
    // While false, upload and summarize both throw before recording anything, so queued recordings
    // stay on disk for a test to inspect.
    bool online = true;
    // With a value other than 200, summarize replies with body and does not use up a number from
    // nextFile. The request is still added to summarizeBodies.
    int status = 200;
    std::string body;
    std::vector<std::string> uploadedKeys;
    std::vector<std::string> summarizeBodies;
    int nextFile = 1;

    // The closures keep a pointer to this object, so it must outlive the uploaders it is installed
    // in, and changes to online, status or body take effect on the next call.
    void install(PendingRecordingUploaderDeps& deps) {
        deps.upload = [this](std::string path, std::string key, engine::AbortSignal) -> engine::Future<void> {
            if (!online) throw std::runtime_error("Network is unreachable");
            // A key is recorded only if the audio file still exists at the time of upload, so
            // uploadedKeys also shows that the file was not deleted too early.
            if (!fs::exists(path)) throw std::runtime_error("no file " + path);
            uploadedKeys.push_back(key);
            co_return;
        };
        deps.summarize = [this](std::string, std::string, std::string request,
                                engine::AbortSignal) -> engine::Future<SummarizeReply> {
            if (!online) throw std::runtime_error("Network is unreachable");
            summarizeBodies.push_back(request);
            if (status != 200) co_return SummarizeReply{status, body};
            co_return SummarizeReply{200, "{\"assessment_file_uid\":\"afu-" + std::to_string(nextFile++) + "\"}"};
        };
        deps.bucket = [] { return std::string("test-bucket"); };
        deps.environment = "dev";
    }
};

// Member order matters here: the clock is declared first, so it is built before and destroyed
// after the rest, and others_ comes after providers_, so those containers go before the providers
// they read.
class RecorderTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<FakeEncoder> encoder = std::make_shared<FakeEncoder>();
    std::shared_ptr<ScriptedRecorder> microphone = std::make_shared<ScriptedRecorder>();
    std::shared_ptr<CountingWakeLock> wakeLock = std::make_shared<CountingWakeLock>();
    std::shared_ptr<vondi::Preferences> prefs = vondi::Preferences::inMemory();
    // Read anew through currentOwner at each call. Assigning it changes the signed-in user, and
    // nullopt means nobody is signed in; the notifier still has to be told with
    // onSignedInUserChanged.
    std::optional<RecordingOwnerId> owner = RecordingOwnerId{"user-a", "dev"};
    FakeDelivery delivery;
    fs::path support;
    FlBinaryMessenger* platformEnd = nullptr;
    FlBinaryMessenger* appEnd = nullptr;
    std::unique_ptr<vondi::SpeechRecognitionService> speech;
    int uuidCounter = 0;
    std::shared_ptr<engine::ProviderContainer> container;
    std::shared_ptr<VoiceRecordingPlatform> platform;

    void SetUp() override {
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        sonvelle::SonvellePlatform::setInstance(encoder);
        gchar* dir = g_dir_make_tmp("recorder-XXXXXX", nullptr);
        support = dir;
        g_free(dir);
        fl_binary_messenger_new_pair(&platformEnd, &appEnd);
        speech = std::make_unique<vondi::SpeechRecognitionService>(appEnd);
        platform = makePlatform();
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
        }
        // The recorder goes first because its platform holds a raw pointer to speech. The loop is
        // then run so that work left from the disposal can finish before speech, the messenger and
        // the folder go.
        container.reset();
        testing_support::pumpUntilIdle();
        speech.reset();
        if (platformEnd) fl_binary_messenger_shutdown(platformEnd);

        std::error_code error;
        fs::remove_all(support, error);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    std::shared_ptr<VoiceRecordingPlatform> makePlatform() {
        auto p = std::make_shared<VoiceRecordingPlatform>();
        p->makeRecorder = [this] { return std::static_pointer_cast<MicrophoneRecorder>(microphone); };
        p->wakeLock = wakeLock;
        p->preferences = prefs;
        // Reads support when called, so a test can point it at another folder before making its
        // next recorder.
        p->supportDirectory = [this] { return support; };
        p->speech = speech.get();
        // Gives u1, u2 and so on across the whole test, which lets tests name the expected files.
        // Platforms made by the same fixture share the counter.
        p->newUuid = [this] { return "u" + std::to_string(++uuidCounter); };
        p->currentOwner = [this] { return owner; };
        p->accessToken = []() -> engine::Future<std::string> { co_return "token"; };
        p->configureUploader = [this](PendingRecordingUploaderDeps& deps) { delivery.install(deps); };
        return p;
    }

    // A recorder in a container of its own, with its start-up recovery done.
    std::shared_ptr<VoiceRecordingNotifier> makeRecorder(std::shared_ptr<VoiceRecordingPlatform> with = nullptr) {
        // Each recorder gets its own container and provider, so a second one is a separate
        // instance over the same folder and preferences. The first container goes into container,
        // where a test can reset it to end that recorder; later ones stay in others_ until the
        // fixture is destroyed. After a reset the next recorder takes the free slot again.
        auto used = with ? with : platform;
        auto holder = std::make_shared<engine::ProviderContainer>();
        providers_.push_back(std::make_unique<engine::NotifierProvider<VoiceRecordingNotifier>>(
            engine::notifierProvider<VoiceRecordingNotifier>(
                "voiceRecordingTest", [used] { return std::make_shared<VoiceRecordingNotifier>(used); })));
        const auto& provider = *providers_.back();
        auto recorder = holder->read(provider.notifier());
        holder->read(provider);
        if (!container) container = holder;
        else others_.push_back(holder);
        settle(recorder->recovered());
        return recorder;
    }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // Runs the loop (store work finishes on a worker thread) and moves virtual
    // time on to the next timer until pred holds; whether it did.
    bool settleUntil(const std::function<bool()>& pred) {
        // Gives up after 400 rounds of up to 20 ms of pumping, about 8 seconds. The last check is
        // needed because the final round moves the clock after pred was tested.
        for (int i = 0; i < 400; ++i) {
            if (testing_support::pumpUntil(pred, std::chrono::milliseconds(20))) return true;
            clock->advanceToNextTimer();
        }
        return pred();
    }
    void idle() {
        for (int i = 0; i < 5; ++i) testing_support::pumpUntilIdle();
    }

    fs::path voiceRecords() const { return support / "voice_records"; }
    fs::path pending() const { return voiceRecords() / "pending"; }
    fs::path captureOf(const std::string& uuid) const { return voiceRecords() / ("recording_" + uuid + ".aac"); }

    // Records seconds of audio: a chunk of 1 s (32,000 bytes) then a tick.
    void recordSeconds(int seconds) {
        // At 32 bytes per millisecond, 32,000 bytes are exactly 1,000 ms, so the audio sent and
        // the clock advance together. The chunk is handled before the tick, and the tick's own
        // work before the next chunk.
        for (int i = 0; i < seconds; ++i) {
            microphone->send(32000);
            idle();
            clock->advance(engine::seconds(1));
            idle();
        }
    }

    // Starts on the real loop alone: settling on the virtual clock would move
    // time past a duration tick whenever the start's draft write is slow.
    void startWithoutTicks(VoiceRecordingNotifier& recorder) {
        testing_support::runUntilComplete(recorder.startRecording());
        // A failed ASSERT returns only from this helper; the calling test carries on.
        ASSERT_EQ(recorder.state().durationSec, 0);
    }

    std::optional<std::string> draftText() {
        return testing_support::runUntilComplete(prefs->getString(VoiceRecordingNotifier::kDraftKey));
    }
    std::optional<vondi::Json> draft() {
        auto text = draftText();
        if (!text) return std::nullopt;
        return vondi::Json::parse(*text);
    }
    void putDraft(const std::string& key, const std::string& text) {
        testing_support::runUntilComplete(prefs->setString(key, text));
    }

    // Opens its own store on the pending folder, so it lists what is on disk for any owner, while
    // the notifier's queuedUploads() leaves out other users' recordings.
    std::vector<PendingRecording> queued() {
        PendingRecordingStore store(pending().string());
        return testing_support::runUntilComplete(store.list());
    }

    // An empty level takes every buffered record, otherwise only those whose level is equal to it.
    std::vector<std::string> lines(const std::string& level = "") const {
        std::vector<std::string> out;
        for (const vondi::Json& record : logs->bufferedRecords()) {
            if (level.empty() || record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
    int linesContaining(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    static void writeBytes(const fs::path& path, std::size_t bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string data(bytes, 'a');
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    // Sets a file's modification time to the virtual wall clock plus an offset.
    void setMtime(const fs::path& path, std::int64_t offsetMs) {
        // The result is split into seconds and nanoseconds: 1,700,000,001,234 ms becomes
        // 1,700,000,001 s and 234,000,000 ns. Access time is set to the same value.
        const std::int64_t ms = engine::Clock::current().wallNowMicros() / 1000 + offsetMs;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ms / 1000;
        times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

private:
    std::vector<std::unique_ptr<engine::NotifierProvider<VoiceRecordingNotifier>>> providers_;
    std::vector<std::shared_ptr<engine::ProviderContainer>> others_;
};

}  // namespace quillory::recorder_test
