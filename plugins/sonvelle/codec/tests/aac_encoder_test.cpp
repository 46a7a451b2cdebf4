// The AAC encoder against the real libavcodec, writing real files.
#include "plugins/sonvelle/codec/aac_encoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "plugins/sonvelle/codec/tests/codec_test_support.h"

namespace sonvelle::native {
namespace {

using Bytes = std::vector<uint8_t>;
using sonvelle_codec_test::readFile;
using sonvelle_codec_test::TempDir;

// Interleaved 16-bit PCM of a sine per channel (channel c at freq * (c + 1)).
Bytes tone(int sample_rate, int channels, double seconds, double freq = 440.0) {
    // Rounded rather than truncated, so that a product just under a whole number does not lose a
    // sample frame. The test that needs exactly 10 codec frames relies on this.
    const auto frames = static_cast<size_t>(std::llround(seconds * sample_rate));
    Bytes pcm(frames * channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double v = 0.5 * std::sin(2 * M_PI * freq * (c + 1) * static_cast<double>(i) / sample_rate);
            auto s = static_cast<int16_t>(std::lround(v * 32767));
            size_t at = (i * channels + c) * 2;
            // Low byte first. The cast to unsigned keeps the shift below free of sign bits;
            // -32768, for instance, becomes 0x00 0x80.
            pcm[at] = static_cast<uint8_t>(s & 0xFF);
            pcm[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF);
        }
    }
    return pcm;
}

struct LogLine {
    std::string level, message;
};

// Gives each test a temporary directory, encoders on real files and a record of their log lines.
// path_ and fd_ describe the file of the latest make() call, so a test with two encoders must save
// the first path itself. log_ collects the lines of all encoders made in one test.
class EncoderTest : public ::testing::Test {
protected:
    // Silences libavcodec's own output, which the failure tests would provoke. The setting is
    // process-wide; the encoder's LogCallback lines still reach log_.
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

    // Opens (creating) a capture file for appending and an encoder on it.
    std::unique_ptr<AdtsAacEncoder> make(const std::string& name, int rate = 16000, int channels = 1,
                                         int64_t bit_rate = 64000) {
        path_ = dir_.file(name);
        // Opened for reading as well, because scan() reads back through the same descriptor the
        // encoder appends to.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        EXPECT_GE(fd_, 0);
        fds_.push_back(fd_);
        return std::make_unique<AdtsAacEncoder>(
            fd_, path_, rate, channels, bit_rate,
            [this](const std::string& level, const std::string& message) { log_.push_back({level, message}); });
    }

    // The encoder leaves its descriptor open, so the fixture closes them all. By now the encoders,
    // locals of the test body, are gone.
    void TearDown() override {
        for (int fd : fds_) ::close(fd);
    }

    // Scans the file of the latest make(), at any time: ScanFile reads by position and does not
    // disturb the appending.
    adts::Scan scan() const {
        adts::Scan s;
        EXPECT_EQ(adts::ScanFile(fd_, &s), 0);
        return s;
    }

    int countLog(const std::string& level, const std::string& prefix) const {
        int n = 0;
        for (const auto& line : log_) {
            // rfind with position 0 can match only at the start of the message. An empty prefix
            // therefore counts every line of the level.
            if (line.level == level && line.message.rfind(prefix, 0) == 0) ++n;
        }
        return n;
    }

    TempDir dir_;
    std::string path_;
    int fd_ = -1;
    std::vector<int> fds_;
    std::vector<LogLine> log_;
};

TEST_F(EncoderTest, CarriesPartialSampleFramesAcrossAppends) {
    // One append and the state expected right after it. `pending` counts sample frames waiting in
    // the codec frame; `next_pts` counts those already handed over in full frames.
    struct Step {
        size_t bytes;
        int64_t carry, pending, next_pts;
    };
    struct Case {
        int channels;
        std::vector<Step> steps;
    };
    // In the mono case the third step adds 2045 bytes to 2 pending samples: 1022 more samples make
    // 1024, the full frame is sent, pending returns to 0, next_pts becomes 1024 and one byte is
    // carried.
    const Case cases[] = {
        // mono: 3 bytes -> one sample frame and one byte carried; 1 more byte completes the next
        {1, {{3, 1, 1, 0}, {1, 0, 2, 0}, {2045, 1, 0, 1024}, {1, 0, 1, 1024}}},
        // stereo: 4097 bytes fill exactly one frame and carry one byte
        {2, {{4097, 1, 0, 1024}, {2, 3, 0, 1024}, {1, 0, 1, 1024}}},
        // 6 channels: 11 bytes carry; 1 byte more makes one sample frame
        {6, {{11, 11, 0, 0}, {1, 0, 1, 0}}},
    };
    for (const Case& c : cases) {
        auto encoder = make("carry" + std::to_string(c.channels) + ".aac", 16000, c.channels);
        size_t total = 0;
        for (const Step& step : c.steps) {
            Bytes chunk(step.bytes, 0x10);
            NativeError error;
            ASSERT_TRUE(encoder->AppendPcm(chunk.data(), chunk.size(), &error)) << error.message;
            total += step.bytes;
            EXPECT_EQ(encoder->carry_bytes, step.carry) << c.channels << "ch after " << total;
            // carry_bytes and the vector are separate public fields, so a change to one must be
            // matched in the other.
            EXPECT_EQ(static_cast<int64_t>(encoder->carry.size()), step.carry);
            EXPECT_EQ(encoder->pending_samples, step.pending) << c.channels << "ch after " << total;
            EXPECT_EQ(encoder->next_pts, step.next_pts) << c.channels << "ch after " << total;
        }
    }
}

TEST_F(EncoderTest, OddChunkingEncodesTheSameStreamAsOneChunk) {
    // Carry bugs (a lost or doubled byte) shift every later sample; the
    // deterministic encoder then writes different bytes.
    const Bytes pcm = tone(16000, 2, 0.7);
    auto whole = make("whole.aac", 16000, 2);
    NativeError error;
    ASSERT_TRUE(whole->AppendPcm(pcm.data(), pcm.size(), &error));
    ASSERT_TRUE(whole->Finish(&error));
    // Saved now, because the next make() replaces path_.
    const std::string wholePath = path_;

    auto pieces = make("pieces.aac", 16000, 2);
    size_t at = 0;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 1093, 1281 and so on, staying within 1 to 1999. Most
    // are no multiple of the 4-byte stereo sample frame, so the cuts fall at changing places
    // inside it.
    for (size_t size = 1; at < pcm.size(); size = size * 3 % 1999 + 1) {
        size_t n = std::min(size, pcm.size() - at);
        ASSERT_TRUE(pieces->AppendPcm(pcm.data() + at, n, &error)) << error.message;
        at += n;
    }
    ASSERT_TRUE(pieces->Finish(&error));
    EXPECT_EQ(pieces->frames_written, whole->frames_written);
    EXPECT_EQ(readFile(path_), readFile(wholePath));
}

TEST_F(EncoderTest, ConvertsSamplesIntoPlanarFloat) {
    auto encoder = make("convert.aac", 16000, 2);
    // stereo sample frames: (-32768, 0), (32767, 16384)
    const Bytes pcm = {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x40};
    NativeError error;
    // Two sample frames are far fewer than the 1024 of a full frame, so they stay in `frame`,
    // where the planes can be inspected before anything is sent.
    ASSERT_TRUE(encoder->AppendPcm(pcm.data(), pcm.size(), &error));
    ASSERT_TRUE(encoder->IsOpen());
    ASSERT_EQ(encoder->pending_samples, 2);
    auto* left = reinterpret_cast<float*>(encoder->frame->extended_data[0]);
    auto* right = reinterpret_cast<float*>(encoder->frame->extended_data[1]);
    // Samples are divided by 32768, a power of two, so these results are exact in a float and may
    // be compared for equality. 0x4000 is 16384 and gives 0.5.
    EXPECT_EQ(left[0], -1.0f);
    EXPECT_EQ(left[1], 32767.0f / 32768.0f);
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(right[1], 0.5f);
}

TEST_F(EncoderTest, CountsFramesAndFinishFlushesTheDelayedOnes) {
    auto encoder = make("count.aac");
    const Bytes pcm = tone(16000, 1, 10 * 1024 / 16000.0);  // exactly 10 codec frames
    NativeError error;
    ASSERT_TRUE(encoder->AppendPcm(pcm.data(), pcm.size(), &error));
    const int64_t beforeFinish = encoder->frames_written;
    EXPECT_LT(beforeFinish, 10) << "the codec holds frames back until flushed";
    EXPECT_EQ(encoder->next_pts, 10 * 1024);

    ASSERT_TRUE(encoder->Finish(&error)) << error.message;
    EXPECT_GT(encoder->frames_written, beforeFinish);
    // At least 10, not exactly 10: the encoder's delay can make the flush return an additional
    // frame.
    EXPECT_GE(encoder->frames_written, 10);
    EXPECT_FALSE(encoder->IsOpen());
    EXPECT_EQ(encoder->pending_samples, 0);
    EXPECT_EQ(encoder->next_pts, 0);

    adts::Scan s = scan();
    struct stat st {};
    ASSERT_EQ(::fstat(fd_, &st), 0);
    // Together with skipped_bytes being 0 this shows an unbroken run of frames from the first byte
    // to the last.
    EXPECT_EQ(s.valid_end, st.st_size) << "the file ends on a whole frame";
    EXPECT_EQ(s.skipped_bytes, 0);
    EXPECT_EQ(s.samples, encoder->frames_written * 1024);
    EXPECT_EQ(s.sample_rate, 16000);
    // Exactly one start line also shows that the codec was not restarted on the way.
    EXPECT_EQ(countLog(kLevelInfo, "AAC encoder aac started rate=16000 channels=1 bitRate=64000"), 1);
    EXPECT_EQ(countLog(kLevelWarning, ""), 0) << "the encoder's parameters match the configured ones";
}

TEST_F(EncoderTest, FinishSendsAPartialFrameWithOrWithoutSmallLastFrames) {
    for (bool small : {true, false}) {
        auto encoder = make(small ? "small.aac" : "padded.aac");
        const Bytes one = {0x34, 0x12};
        NativeError error;
        ASSERT_TRUE(encoder->AppendPcm(one.data(), one.size(), &error));
        ASSERT_EQ(encoder->pending_samples, 1);
        // Set by hand between the append and Finish, so that both ways of sending a short frame
        // run on the same codec.
        encoder->small_last_frame = small;
        ASSERT_TRUE(encoder->Finish(&error)) << error.message;
        EXPECT_GE(encoder->frames_written, 1) << small;
        adts::Scan s = scan();
        // Even one input sample counts as 1024 per written frame, since an ADTS header gives its
        // length in blocks of 1024 samples.
        EXPECT_EQ(s.samples, encoder->frames_written * 1024) << small;
        EXPECT_EQ(static_cast<int64_t>(readFile(path_).size()), s.valid_end) << small;
    }
}

TEST_F(EncoderTest, FinishWithoutSentSamplesWritesNothing) {
    auto encoder = make("idle.aac");
    NativeError error;
    EXPECT_TRUE(encoder->Finish(&error)) << "never opened";
    // Opened directly, without an append, to reach the state of an open codec that was sent no
    // frame. Flushing it must not add bytes to the file.
    ASSERT_TRUE(encoder->Open(&error));
    EXPECT_TRUE(encoder->Finish(&error)) << "opened, nothing sent";
    EXPECT_FALSE(encoder->IsOpen());
    EXPECT_EQ(encoder->frames_written, 0);
    EXPECT_TRUE(readFile(path_).empty());
}

TEST_F(EncoderTest, ReopensTheCodecAfterFinish) {
    auto encoder = make("reopen.aac");
    const Bytes pcm = tone(16000, 1, 0.5);
    NativeError error;
    ASSERT_TRUE(encoder->AppendPcm(pcm.data(), pcm.size(), &error));
    ASSERT_TRUE(encoder->Finish(&error));
    const int64_t first = encoder->frames_written;
    ASSERT_GT(first, 0);

    const Bytes more(1024 * 2 + 3, 0x01);  // one frame and a half sample frame
    // The 2051 bytes are 1025 mono samples and one byte: 1024 samples go to the codec, one stays
    // pending and the last byte is carried.
    ASSERT_TRUE(encoder->AppendPcm(more.data(), more.size(), &error));
    EXPECT_TRUE(encoder->IsOpen());
    EXPECT_EQ(encoder->next_pts, 1024) << "a new codec counts from 0";
    EXPECT_EQ(encoder->carry_bytes, 1);
    ASSERT_TRUE(encoder->Finish(&error));
    EXPECT_GT(encoder->frames_written, first) << "the count goes on across codecs";
    EXPECT_EQ(countLog(kLevelInfo, "AAC encoder aac started"), 2);
    adts::Scan s = scan();
    // Both codecs wrote to this one file, so the scan must cross the seam between them and still
    // match the running count.
    EXPECT_EQ(s.samples, encoder->frames_written * 1024);
    EXPECT_EQ(static_cast<int64_t>(readFile(path_).size()), s.valid_end);
}

TEST_F(EncoderTest, WriteFailureIsWriteFailedWithTheSystemText) {
    TempDir dir;
    const std::string ro = dir.file("ro.aac");
    sonvelle_codec_test::writeFile(ro, {});
    struct Case {
        const char* name;
        int fd;
        int errnum;
    };
    int closedFd = ::open(ro.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(closedFd);
    int readOnlyFd = ::open(ro.c_str(), O_RDONLY | O_CLOEXEC);
    int fullFd = ::open("/dev/full", O_WRONLY | O_APPEND | O_CLOEXEC);
    const Case cases[] = {
        {"closed descriptor", closedFd, EBADF},
        {"read-only descriptor", readOnlyFd, EBADF},
        {"full device", fullFd, ENOSPC},
    };
    // Half a second is 8000 samples, or 7 full frames, enough for the codec to return a packet and
    // reach the write within the append, despite its delay.
    const Bytes pcm = tone(16000, 1, 0.5);
    for (const Case& c : cases) {
        // Only the full-device case may be skipped, on systems that lack the device.
        if (c.fd < 0 && c.errnum == ENOSPC) continue;  // no /dev/full here
        // The null callback becomes an empty LogCallback, which the encoder has to accept.
        AdtsAacEncoder encoder(c.fd, "/captures/x.aac", 16000, 1, 64000, nullptr);
        NativeError error;
        ASSERT_FALSE(encoder.AppendPcm(pcm.data(), pcm.size(), &error)) << c.name;
        EXPECT_EQ(error.code, kErrWriteFailed) << c.name;
        EXPECT_EQ(error.message, std::string("Failed to append AAC frame: ") + std::strerror(c.errnum)) << c.name;
        EXPECT_EQ(error.domain, kDomainErrno) << c.name;
        EXPECT_TRUE(error.has_native_code);
        EXPECT_EQ(error.native_code, c.errnum) << c.name;
        EXPECT_EQ(error.path, "/captures/x.aac");
        EXPECT_TRUE(encoder.IsOpen()) << "a write failure leaves the codec open";
        // The counter covers frames that reached the file, so a failed write must not raise it.
        EXPECT_EQ(encoder.frames_written, 0);
    }
    if (readOnlyFd >= 0) ::close(readOnlyFd);
    if (fullFd >= 0) ::close(fullFd);
}

TEST_F(EncoderTest, WriteCutShortLeavesNoPartialFrameBehind) {
    // A file size limit makes the kernel write part of a frame, then refuse the rest.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit fails with EFBIG instead.
    void (*savedSignal)(int) = ::signal(SIGXFSZ, SIG_IGN);
    auto encoder = make("limited.aac");
    const Bytes pcm = tone(16000, 1, 2.0);
    NativeError error;
    struct rlimit limited = saved;
    // Only the soft limit is lowered; with the hard limit kept, the old value can be put back
    // without privileges.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before an assertion can leave the test.
    const bool appended = encoder->AppendPcm(pcm.data(), pcm.size(), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);
    ASSERT_FALSE(appended);
    EXPECT_EQ(error.code, kErrWriteFailed);
    EXPECT_EQ(error.native_code, EFBIG);
    adts::Scan s = scan();
    // A frame cut off at the end would put valid_end below the file size, so equality means the
    // part already written was removed again.
    EXPECT_EQ(static_cast<int64_t>(readFile(path_).size()), s.valid_end) << "the file ends on a whole frame";

    // The capture goes on: every frame written afterwards follows a whole frame.
    ASSERT_TRUE(encoder->AppendPcm(pcm.data(), pcm.size(), &error)) << error.message;
    ASSERT_TRUE(encoder->Finish(&error)) << error.message;
    s = scan();
    // A leftover fragment between the two appends would show up here as skipped bytes.
    EXPECT_EQ(s.skipped_bytes, 0);
    EXPECT_EQ(s.valid_end, static_cast<int64_t>(readFile(path_).size()));
    // Agreement here means the frame whose write failed was not counted.
    EXPECT_EQ(s.samples, encoder->frames_written * 1024);
}

TEST_F(EncoderTest, FailingCodecIsRestartedTwiceThenTheAppendFails) {
    // libavcodec refuses a rate outside the AAC table when it opens.
    auto encoder = make("bad-rate.aac", 44000);
    const Bytes pcm(64, 0);
    // The second call shows that the restart budget belongs to one append and not to the encoder:
    // the warnings grow from 2 to 4.
    for (int call = 0; call < 2; ++call) {
        NativeError error;
        ASSERT_FALSE(encoder->AppendPcm(pcm.data(), pcm.size(), &error));
        EXPECT_EQ(error.code, kErrEncodeFailed);
        EXPECT_EQ(error.domain, kDomainFfmpeg);
        EXPECT_EQ(error.message.rfind("avcodec_open2: ", 0), 0u) << error.message;
        // libav error codes are negative, unlike the positive errno values of write failures.
        EXPECT_LT(error.native_code, 0);
        EXPECT_EQ(error.path, path_);
        EXPECT_FALSE(encoder->IsOpen());
        // Each append opens the codec three times: the first attempt and two restarts. Each
        // restart logs a warning; the third failure is returned as the error.
        EXPECT_EQ(countLog(kLevelWarning, "AAC codec failed mid-capture (avcodec_open2: "), 2 * (call + 1))
            << "each append has a budget of two restarts";
    }
    EXPECT_TRUE(readFile(path_).empty());
}

TEST(NativeErrorBuilders, FillEveryField) {
    NativeError e = errno_error(kErrFinalizeFailed, "sealing capture failed", "/a.aac", ENOENT);
    EXPECT_EQ(e.code, "FINALIZE_FAILED");
    EXPECT_EQ(e.message, "sealing capture failed: No such file or directory");
    EXPECT_EQ(e.domain, "errno");
    EXPECT_TRUE(e.has_native_code);
    EXPECT_EQ(e.native_code, 2);
    EXPECT_EQ(e.path, "/a.aac");
    EXPECT_FALSE(e.quiet);

    NativeError f = ffmpeg_error("codec allocation", "/b.aac", AVERROR(ENOMEM));
    EXPECT_EQ(f.code, "ENCODE_FAILED");
    EXPECT_EQ(f.message, "codec allocation: Cannot allocate memory");
    EXPECT_EQ(f.domain, "ffmpeg");
    // AVERROR negates the errno value, so ENOMEM (12) is stored as -12, while errno_error above
    // keeps ENOENT as a positive 2.
    EXPECT_EQ(f.native_code, -12);
    EXPECT_EQ(f.path, "/b.aac");
}

#if defined(SONVELLE_FFPROBE) && defined(SONVELLE_FFMPEG_CLI)

// Returns what the command prints to standard output; a command that must also show its errors has
// to redirect them. If the pipe cannot be opened the result is empty.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
    return out;
}

TEST_F(EncoderTest, EncodedToneDecodes) {
    auto encoder = make("tone.aac");
    const Bytes pcm = tone(16000, 1, 10.0);
    const size_t chunk = 3200;  // 100 ms
    NativeError error;
    int priming = -1;
    for (size_t at = 0; at < pcm.size(); at += chunk) {
        ASSERT_TRUE(encoder->AppendPcm(pcm.data() + at, std::min(chunk, pcm.size() - at), &error));
        // Read while the codec is open, because Finish releases the context that holds the value.
        if (priming < 0 && encoder->IsOpen()) priming = encoder->codec_context->initial_padding;
    }
    ASSERT_TRUE(encoder->Finish(&error));

    const std::string probe = run(std::string(SONVELLE_FFPROBE) +
                                  " -v error -select_streams a:0 -show_entries "
                                  "stream=codec_name,profile,sample_rate,channels -of default=nw=1 '" +
                                  path_ + "'");
    EXPECT_NE(probe.find("codec_name=aac\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("profile=LC\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=16000\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=1\n"), std::string::npos) << probe;

    // Length as decoded. ADTS cannot signal the encoder's priming samples, so
    // they are decoded too; take them off and allow one frame of end padding.
    const std::string counts = run(std::string(SONVELLE_FFPROBE) +
                                   " -v error -select_streams a:0 -show_entries frame=nb_samples"
                                   " -of csv=p=0 '" + path_ + "'");
    long decoded = 0;
    for (size_t at = 0; at < counts.size();) {
        size_t eol = counts.find('\n', at);
        // ffprobe prints one count per line and strtol stops at the first non-digit, so
        // "1024\n1024\n" adds up to 2048.
        decoded += std::strtol(counts.c_str() + at, nullptr, 10);
        at = eol == std::string::npos ? counts.size() : eol + 1;
    }
    ASSERT_GE(priming, 0);
    const double seconds = static_cast<double>(decoded - priming) / 16000.0;
    // The 160000 input samples need 157 frames, which hold 160768 samples or 10.048 s. The
    // tolerance of 0.064 s is one frame of 1024 samples at 16000 Hz.
    EXPECT_NEAR(seconds, 10.0, 0.064) << "decoded " << decoded << " samples, priming " << priming;
    EXPECT_EQ(decoded, encoder->frames_written * 1024);

    // Decodes the whole file and discards the audio. At this log level only errors are printed,
    // and the redirect brings them into the returned text, so an empty string means none were
    // reported.
    const std::string decodeErrors =
        run(std::string(SONVELLE_FFMPEG_CLI) + " -nostdin -v error -i '" + path_ + "' -f null - 2>&1");
    EXPECT_EQ(decodeErrors, "");
}

#endif

}  // namespace
}  // namespace sonvelle::native
