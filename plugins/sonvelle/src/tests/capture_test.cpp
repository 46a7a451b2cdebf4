// Captures end to end: decoded by FFmpeg's command-line tools, cut by a
// SIGKILL mid-append and resumed, and damaged files scanned and sealed.
#include "plugins/sonvelle/src/tests/harness.h"

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <sstream>

namespace sonvelle_test {
namespace {

using testing_support::runUntilComplete;

struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

Output run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = -1;
    GError* error = nullptr;
    Output result;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                      &error)) {
        result.err = error->message;
        g_error_free(error);
        return result;
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = out ? out : "";
    result.err = err ? err : "";
    g_free(out);
    g_free(err);
    return result;
}

// Decoded mono 16-bit samples of a file, through a temporary file (stdout
// would lose the bytes after the first NUL).
std::vector<int16_t> decode(const std::string& file, const std::string& scratch) {
    Output out = run({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "s16le", "-ac", "1", scratch});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, "");
    auto bytes = readFile(scratch);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

// Every frame decodes: FFmpeg reports nothing at the error level.
void expectCleanDecode(const std::string& file) {
    Output out = run({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.err, "") << file;
}

TEST_F(PluginHarness, TenSecondsOfToneDecodeAsAacLcOfTheRightLength) {
    sonvelle::SonvellePlatform::setInstance(std::make_shared<sonvelle::MethodChannelSonvelle>(messenger_));
    sonvelle::Sonvelle encoder;
    const std::string p = path("recording_tone.aac");
    runUntilComplete(encoder.start(p));
    // Sent as the recorder sends them: without waiting for earlier answers.
    std::vector<engine::Future<void>> appends;
    for (int chunk = 0; chunk < 100; ++chunk) {
        appends.push_back(encoder.appendPcm(tonePcm(int64_t{chunk} * kChunkBytes / 2, kChunkBytes / 2)));
    }
    sonvelle::EncodedAudio audio = runUntilComplete(encoder.finalizePath(p, p));
    for (auto& a : appends) EXPECT_TRUE(a.isDone() && !a.hasError());

    Output probe = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,profile,sample_rate,channels",
                        "-of", "default=noprint_wrappers=1", p});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.out, "codec_name=aac\nprofile=LC\nsample_rate=16000\nchannels=1\n");
    expectCleanDecode(p);

    const int64_t frames = static_cast<int64_t>(adtsFrames(readFile(p)).size());
    EXPECT_EQ(audio.path, p);
    EXPECT_EQ(audio.bytes, fileSize(p));
    EXPECT_EQ(audio.durationMs, frames * 64);
    EXPECT_EQ(audio.sourceDurationMs, audio.durationMs);
    EXPECT_EQ(audio.droppedAppendBytes, 0);

    auto samples = decode(p, path("decoded.raw"));
    EXPECT_EQ(static_cast<int64_t>(samples.size()), frames * 1024);
    // 10 s within one frame, once the encoder's delay of one frame is taken off.
    EXPECT_NEAR(static_cast<double>(samples.size()) - 1024, 160000, 1024);
    // Still a 440 Hz tone: count zero crossings over 8 s in the middle.
    int crossings = 0;
    for (size_t i = 16000; i < 16000 + 8 * 16000 && i + 1 < samples.size(); ++i) {
        if ((samples[i] < 0) != (samples[i + 1] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 2 * kToneHz * 8, 2 * kToneHz * 8 / 50);
}

TEST_F(PluginHarness, CaptureKilledMidAppendResumesIntoOneCleanFile) {
    const std::string p = path("recording_crash.aac");
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const std::string child = CRASH_CHILD;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(fds[1], 3);
        execl(child.c_str(), child.c_str(), p.c_str(), "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int64_t taken = 0;
    auto readProgress = [&] {
        int64_t value = 0;
        ssize_t n = read(fds[0], &value, sizeof value);
        if (n == sizeof value) taken = value;
        return n == sizeof value;
    };
    // Kill it in the middle of its stream of appends once 3 s have been taken.
    while (taken < 3 * kRate * 2 && readProgress()) {
    }
    ASSERT_GE(taken, 3 * kRate * 2) << "the child stopped early";
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    while (readProgress()) {
    }
    close(fds[0]);

    // Everything the worker took is in the file, but for the samples inside the
    // encoder's delay: the pending frame, its look-ahead and its priming.
    const int64_t takenSamples = taken / 2;
    const int64_t framesAtKill = static_cast<int64_t>(adtsFrames(readFile(p)).size());
    EXPECT_GE(framesAtKill * 1024, takenSamples - 3 * 1024);
    EXPECT_LE(framesAtKill * 1024, takenSamples + kChunkBytes / 2 + 2 * 1024);

    listenLogs();
    EXPECT_TRUE(call("resumePath", captureArgs(p)).isNull());
    int64_t position = takenSamples;
    appendTone(2.0, &position);
    sonvelle::EncodedAudio audio = runUntilComplete(client_->finalizePath(p, p, 16000, 1, 64000));
    const int64_t frames = static_cast<int64_t>(adtsFrames(readFile(p)).size());
    EXPECT_EQ(audio.bytes, fileSize(p));
    EXPECT_EQ(audio.durationMs, frames * 64);
    EXPECT_GE(frames * 1024, takenSamples + 2 * kRate - 3 * 1024);
    // The resumed frames follow the old ones directly: nothing foreign between them.
    EXPECT_TRUE(logged("info finalizePath end capture=" + p + " bytes=" + std::to_string(audio.bytes) +
                       " durationMs=" + std::to_string(audio.durationMs) +
                       " skippedBytes=0 droppedAppendBytes=0"));
    expectCleanDecode(p);
}

TEST_F(PluginHarness, ResumesAndSealsAFileWithForeignBytesAndATornTail) {
    // Real frames to build the damaged file from.
    const std::string source = path("source.aac");
    call("start", captureArgs(source));
    int64_t position = 0;
    appendTone(1.0, &position);
    call("stop");
    auto frames = adtsFrames(readFile(source));
    ASSERT_GE(frames.size(), 13u);

    std::vector<uint8_t> damaged;
    for (size_t i = 0; i < 5; ++i) damaged.insert(damaged.end(), frames[i].begin(), frames[i].end());
    const std::string foreign = "0123456789";
    damaged.insert(damaged.end(), foreign.begin(), foreign.end());
    for (size_t i = 5; i < 12; ++i) damaged.insert(damaged.end(), frames[i].begin(), frames[i].end());
    const int64_t validEnd = static_cast<int64_t>(damaged.size());
    damaged.insert(damaged.end(), frames[12].begin(), frames[12].begin() + 40);
    const std::string p = path("damaged.aac");
    writeFile(p, damaged);

    listenLogs();
    EXPECT_TRUE(call("resumePath", captureArgs(p)).isNull());
    EXPECT_TRUE(logged("warning dropping 40 torn trailing bytes from " + p));
    EXPECT_TRUE(logged("warning " + p + " has 10 non-ADTS bytes between frames; left in place"));
    EXPECT_TRUE(logged("info resumePath capture=" + p + " bytes=" + std::to_string(validEnd) +
                       " durationMs=" + std::to_string(12 * 64)));
    EXPECT_EQ(fileSize(p), validEnd);

    appendTone(0.5, &position);
    Value sealed = call("finalizePath", finalizeArgs(p, p));
    auto after = readFile(p);
    // New frames follow the last complete one; the foreign bytes stay where they were.
    ASSERT_GT(static_cast<int64_t>(after.size()), validEnd);
    EXPECT_TRUE(std::equal(damaged.begin(), damaged.begin() + validEnd, after.begin()));
    std::vector<uint8_t> tail(after.begin() + validEnd, after.end());
    const int64_t added = static_cast<int64_t>(adtsFrames(tail).size());
    EXPECT_GT(added, 0);
    EXPECT_EQ(sealed.lookup("bytes")->asInt(), static_cast<int64_t>(after.size()));
    EXPECT_EQ(sealed.lookup("durationMs")->asInt(), (12 + added) * 64);
    EXPECT_TRUE(logged("warning " + p + " has 10 non-ADTS bytes between frames; left in place"));
    EXPECT_TRUE(logged("info finalizePath end capture=" + p + " bytes=" + std::to_string(after.size()) +
                       " durationMs=" + std::to_string((12 + added) * 64) +
                       " skippedBytes=10 droppedAppendBytes=0"));
}

}  // namespace
}  // namespace sonvelle_test
