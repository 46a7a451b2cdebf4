// ADTS framing, stream parameters and the file scan.
#include "plugins/sonvelle/codec/adts.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "plugins/sonvelle/codec/tests/codec_test_support.h"

namespace sonvelle::native::adts {
namespace {

using Bytes = std::vector<uint8_t>;

// Object type 2 (AAC LC), frequency index 8 (16000 Hz) and one channel; frames() falls back to
// this when a test passes no config.
const StreamConfig kLc16kMono{2, 8, 1};

// `count` frames of the given payload size; payload bytes avoid 0xFF so they
// never look like a header.
Bytes frames(int count, size_t payload = 100, const StreamConfig& config = kLc16kMono) {
    Bytes file;
    Bytes body(payload, 0x11);
    // One buffer serves every frame: Frame replaces its contents, so each insert copies a single
    // frame of payload + 7 bytes.
    Bytes frame;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(Frame(config, body.data(), body.size(), &frame));
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

// A raw 7-byte header with every scanned field under control.
Bytes header(int length, bool protection_absent = true, int frequency_index = 8, int blocks = 0,
             bool mpeg2 = false) {
    // The 13-bit length counts the header too and is spread over bytes 3 to 5. For 500: 500 >> 11
    // is 0, 500 >> 3 is 62 (0x3E) and 500 & 7 is 4, so byte 5 is 4 << 5 | 0x1F = 0x9F. The fixed
    // bits say AAC LC and mono. The blocks argument is the number of raw data blocks minus one, 0
    // to 3.
    return {0xFF,
            static_cast<uint8_t>(0xF0 | (mpeg2 ? 0x08 : 0) | (protection_absent ? 1 : 0)),
            static_cast<uint8_t>(0x40 | (frequency_index << 2)),
            static_cast<uint8_t>(0x40 | ((length >> 11) & 3)),
            static_cast<uint8_t>((length >> 3) & 0xFF),
            static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
            static_cast<uint8_t>(0xFC | blocks)};
}

// The left operand is taken by value, so neither argument changes and one run of frames can be
// reused in several layouts. Chains append from left to right.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// n must not exceed b.size(), since the end iterator is formed without a check.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

Bytes filler(size_t n, uint8_t value = 0x00) { return Bytes(n, value); }

// strlen leaves out the terminating zero, so the offsets expected below count only the visible
// characters.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Scans the bytes through a memory-backed descriptor.
Scan scanBytes(const Bytes& bytes) {
    // The memory file has no path and vanishes when its descriptor is closed, so there is nothing
    // to clean up.
    int fd = ::memfd_create("adts-scan", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    // An empty vector may have a null data(), so the write is skipped and the file keeps its
    // initial length of 0.
    if (!bytes.empty()) {
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    Scan scan;
    scan.valid_end = -99;  // shows whether the scan wrote its result
    EXPECT_EQ(ScanFile(fd, &scan), 0);
    ::close(fd);
    return scan;
}

TEST(AdtsFrame, WritesHeaderBitsExactly) {
    struct Case {
        StreamConfig config;
        size_t payload;
        Bytes header;
    };
    // The top two bits of byte 2 hold the object type minus one, followed by the frequency index;
    // the lowest bit is the top bit of the channel count. {4, 12, 5} gives 0xC0 | 0x30 | 0x01 =
    // 0xF1, and the remaining channel bits open byte 3 as 1 << 6 = 0x40.
    const Case cases[] = {
        // AAC LC, 16 kHz, mono, empty payload
        {{2, 8, 1}, 0, {0xFF, 0xF1, 0x60, 0x40, 0x00, 0xFF, 0xFC}},
        // AAC LC, 44.1 kHz, stereo, 107-byte frame
        {{2, 4, 2}, 100, {0xFF, 0xF1, 0x50, 0x80, 0x0D, 0x7F, 0xFC}},
        // Main, 96 kHz, 6 channels (top channel bit in byte 2), longest frame
        {{1, 0, 6}, 8184, {0xFF, 0xF1, 0x01, 0x83, 0xFF, 0xFF, 0xFC}},
        // object type 4 (profile 3), 7350 Hz, 5 channels, 8-byte frame
        {{4, 12, 5}, 1, {0xFF, 0xF1, 0xF1, 0x40, 0x01, 0x1F, 0xFC}},
    };
    for (const Case& c : cases) {
        Bytes payload(c.payload);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
        // The stale bytes show that Frame replaces the contents: appending would give 3 + 7 +
        // payload bytes and fail the size check.
        Bytes out = {1, 2, 3};
        ASSERT_TRUE(Frame(c.config, payload.data(), payload.size(), &out));
        // A mismatch has to stop the test here, because the comparisons below read 7 + payload
        // bytes through iterators.
        ASSERT_EQ(out.size(), c.payload + 7);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), c.header) << "payload " << c.payload;
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out.begin() + 7));
    }
}

TEST(AdtsFrame, RefusesFrameLongerThan8191AndLeavesOutputAlone) {
    // 8185 + 7 = 8192 needs a 14th bit, one more than the length field has; the 8184-byte payload
    // tested above is the largest that fits.
    Bytes payload(8185);
    Bytes out = {9, 9};
    EXPECT_FALSE(Frame(kLc16kMono, payload.data(), payload.size(), &out));
    EXPECT_EQ(out, (Bytes{9, 9}));
}

TEST(AdtsParameters, FrequencyIndexAndChannelConfig) {
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(FrequencyIndexOf(kSamplingFrequencies[i]), i);
        EXPECT_EQ((StreamConfig{2, i, 1}.SampleRate()), kSamplingFrequencies[i]);
    }
    EXPECT_EQ(FrequencyIndexOf(96000), 0);
    EXPECT_EQ(FrequencyIndexOf(16000), 8);
    EXPECT_EQ(FrequencyIndexOf(7350), 12);
    // Only exact rates match: 44000 is not rounded to 44100, nor 16001 to 16000.
    for (int rate : {44000, 0, -16000, 16001, 192000}) EXPECT_EQ(FrequencyIndexOf(rate), -1) << rate;

    EXPECT_FALSE(IsChannelConfig(0));
    EXPECT_TRUE(IsChannelConfig(1));
    EXPECT_TRUE(IsChannelConfig(6));
    EXPECT_FALSE(IsChannelConfig(7));
    EXPECT_FALSE(IsChannelConfig(-1));
}

TEST(AdtsParameters, ReadsAudioSpecificConfig) {
    StreamConfig out{9, 9, 9};
    // The config packs 5 bits of object type, 4 of frequency index and 4 of channels: 0x14 0x08
    // reads 00010 1000 0001, so 2, 8 and 1.
    const uint8_t lc16kMono[] = {0x14, 0x08, 0x56, 0xE5};  // extra bytes are not read
    ASSERT_TRUE(StreamConfigFromAudioSpecificConfig(lc16kMono, sizeof lc16kMono, &out));
    EXPECT_EQ(out, (StreamConfig{2, 8, 1}));

    const uint8_t stereo48k[] = {0x11, 0x90};  // LC, index 3, 2 channels
    ASSERT_TRUE(StreamConfigFromAudioSpecificConfig(stereo48k, 2, &out));
    EXPECT_EQ(out, (StreamConfig{2, 3, 2}));

    struct Refused {
        Bytes data;
        const char* why;
    };
    // 0x2C 0x08 reads 00101 1000 0001: type 5 is too large for the two-bit ADTS profile, which
    // stores the type minus one. 0x17 0x88 reads 00010 1111 0001, and index 15 marks an explicit
    // rate rather than a table entry.
    const Refused refused[] = {
        {{0x14}, "single byte"},
        {{0x2C, 0x08}, "object type 5"},
        {{0x17, 0x88}, "frequency index 15"},
        {{0x14, 0x00}, "channel configuration 0"},
        {{0x14, 0x38}, "channel configuration 7"},
        {{0x04, 0x08}, "object type 0"},
    };
    for (const Refused& r : refused) {
        StreamConfig kept{7, 7, 7};
        EXPECT_FALSE(StreamConfigFromAudioSpecificConfig(r.data.data(), r.data.size(), &kept)) << r.why;
        EXPECT_EQ(kept, (StreamConfig{7, 7, 7})) << r.why;
    }
    EXPECT_FALSE(StreamConfigFromAudioSpecificConfig(nullptr, 2, &out));
}

TEST(AdtsScan, Layouts) {
    const Bytes three = frames(3);  // 3 x 107 bytes
    const int64_t end3 = 321;
    struct Case {
        const char* name;
        // A frame must carry payload: a length of 7 without a CRC, or 9 with one, is only a header
        // and is refused.
        Bytes file;
        // valid_end is where the last accepted frame ends. scan_end equals it while the tail may
        // still be the start of an unfinished frame, and is the file size once the tail is ruled
        // out as one. samples grows by 1024 per raw data block.
        int64_t valid_end, scan_end, samples;
        int32_t rate;
        // Foreign bytes count only when an accepted frame follows them, so a foreign tail leaves
        // this at 0.
        int64_t skipped;
    };
    // After foreign bytes a header is believed only if its frame ends at another header or exactly
    // at the end of the file. The fake one sits at 321 + 3 = 324 and claims 30 bytes, so it points
    // to 354, inside the real frame that starts at 333; the scan passes over 3 + 7 + 2 = 12 bytes.
    // Directly after an accepted frame, a header whose frame runs past the end is kept as a torn
    // frame instead.
    const Case cases[] = {
        {"empty file", {}, 0, 0, 0, 0, 0},
        {"single 0xFF byte is a torn header", {0xFF}, 0, 0, 0, 0, 0},
        {"clean file", three, end3, end3, 3072, 16000, 0},
        {"partial last frame", three + prefix(frames(1), 50), end3, end3, 3072, 16000, 0},
        {"header whose frame runs past the end", three + header(500) + filler(20), end3, end3, 3072, 16000, 0},
        {"five zero bytes after the frames", three + filler(5), end3, end3 + 5, 3072, 16000, 0},
        {"twenty bytes of text after the frames", three + text("not an aac frame...."), end3, end3 + 20, 3072, 16000, 0},
        {"ten foreign bytes between two runs", three + filler(10, 0x42) + frames(2), 545, 545, 5120, 16000, 10},
        {"foreign bytes at the start", text("garbage here!") + frames(2), 227, 227, 2048, 16000, 13},
        {"0xFF before a non-sync byte is no torn header", three + Bytes{0xFF, 0x00}, end3, end3 + 2, 3072, 16000, 0},
        // The fake frame would end inside the first real one: not followed by a header, so passed over.
        {"foreign header not followed by another is passed over",
         three + filler(3) + header(30) + filler(2) + frames(2), 547, 547, 5120, 16000, 12},
        {"after foreign bytes a last frame ending exactly at the end", three + filler(10) + frames(1), 438, 438, 4096, 16000, 10},
        {"after foreign bytes a last frame running past the end", three + filler(10) + header(500) + filler(100), end3, end3 + 117, 3072, 16000, 0},
        {"7-byte empty-payload frame is not a frame", frames(1, 0), 0, 7, 0, 0, 0},
        {"length 9 with a CRC is not a frame", header(9, false) + filler(2), 0, 9, 0, 0, 0},
        {"protected frame and MPEG-2 ID are accepted", header(12, false) + filler(5) + header(10, true, 3, 0, true) + filler(3), 22, 22, 2048, 48000, 0},
        {"four raw data blocks decode to 4096 samples", header(20, true, 8, 3) + filler(13), 20, 20, 4096, 16000, 0},
        {"frequency index 13 is not a header", header(20, true, 13) + filler(13), 0, 20, 0, 0, 0},
        {"rate of the last complete frame is reported", frames(1) + frames(1, 100, {2, 3, 2}), 214, 214, 2048, 48000, 0},
        {"file of text", text("The quick brown fox jumps over the lazy dog, twice over."), 0, 56, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Scan scan = scanBytes(c.file);
        EXPECT_EQ(scan.valid_end, c.valid_end) << c.name;
        EXPECT_EQ(scan.scan_end, c.scan_end) << c.name;
        EXPECT_EQ(scan.samples, c.samples) << c.name;
        EXPECT_EQ(scan.sample_rate, c.rate) << c.name;
        EXPECT_EQ(scan.skipped_bytes, c.skipped) << c.name;
    }
}

TEST(AdtsScan, TornHeaderOfOneToSixBytes) {
    const Bytes three = frames(3);
    const Bytes next = frames(1);
    // Even a lone 0xFF may begin a header, so with 1 to 6 of its 7 bytes present scan_end stays at
    // 321 instead of moving to the file end.
    for (size_t cut = 1; cut <= 6; ++cut) {
        Scan scan = scanBytes(three + prefix(next, cut));
        EXPECT_EQ(scan.valid_end, 321) << cut;
        EXPECT_EQ(scan.scan_end, 321) << cut;
    }
}

TEST(AdtsScan, WalksFilesLargerThanItsWindow) {
    // ~300 KiB of frames with foreign bytes across a window boundary and a torn tail.
    const Bytes run = frames(700, 200);  // 700 x 207 bytes
    Bytes file = run + filler(33, 0x5A) + run;
    // 2 x 144900 + 33 = 289833, taken before the torn tail (150 bytes of a 207-byte frame) is
    // added, so it is the end of the last complete frame.
    const int64_t valid = static_cast<int64_t>(file.size());
    file = file + prefix(run, 150);
    Scan scan = scanBytes(file);
    EXPECT_EQ(scan.valid_end, valid);
    EXPECT_EQ(scan.scan_end, valid);
    EXPECT_EQ(scan.samples, 1400 * 1024);
    EXPECT_EQ(scan.skipped_bytes, 33);
}

TEST(AdtsScan, ReadsWithoutMovingTheOffsetAndReportsErrors) {
    sonvelle_codec_test::TempDir dir;
    const std::string path = dir.file("capture.aac");
    sonvelle_codec_test::writeFile(path, frames(4));
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The offset lies inside the first header: the scan must still start at byte 0, cover all 4 x
    // 107 = 428 bytes and leave the offset at 5.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    Scan scan;
    ASSERT_EQ(ScanFile(fd, &scan), 0);
    EXPECT_EQ(scan.valid_end, 428);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    ::close(fd);

    // A failed fstat and a failed read both leave the scan untouched.
    Scan untouched;
    untouched.valid_end = 77;
    // fd is closed and nothing has been opened since, so its number is still invalid. The errno
    // value comes back as the return value.
    EXPECT_EQ(ScanFile(fd, &untouched), EBADF);
    // A directory opens read-only and passes fstat, so the failure is met only at the read.
    int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(dirFd, &st), 0);
    // Some filesystems report size 0 for a directory; there is then nothing to read and no EISDIR
    // to expect.
    if (st.st_size > 0) {
        EXPECT_EQ(ScanFile(dirFd, &untouched), EISDIR);
    }
    ::close(dirFd);
    EXPECT_EQ(untouched.valid_end, 77);
}

TEST(AdtsScan, DurationTruncatesOnceOnTheTotal) {
    Scan scan;
    scan.samples = 250 * 1024;
    scan.sample_rate = 16000;
    EXPECT_EQ(scan.DurationMs(), 16000);
    // A scan without frames reports rate 0, so the duration must be 0 rather than a division by
    // zero, even with samples set.
    scan.sample_rate = 0;
    EXPECT_EQ(scan.DurationMs(), 0);
    scan.samples = 3 * 1024;
    scan.sample_rate = 44100;  // 69.66 ms, not 3 x 23
    EXPECT_EQ(scan.DurationMs(), 69);
    EXPECT_EQ(scanBytes({}).DurationMs(), 0);
    EXPECT_EQ(scanBytes(frames(250)).DurationMs(), 16000);
}

}  // namespace
}  // namespace sonvelle::native::adts
