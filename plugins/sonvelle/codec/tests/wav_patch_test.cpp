// The WAV header patch on real files.
#include "plugins/sonvelle/codec/wav_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "plugins/sonvelle/codec/tests/codec_test_support.h"

namespace sonvelle::native {
namespace {

using Bytes = std::vector<uint8_t>;
using sonvelle_codec_test::readFile;
using sonvelle_codec_test::TempDir;
using sonvelle_codec_test::writeFile;

uint32_t le32(const Bytes& b, size_t at) {
    // The top byte is cast before the shift because a value of 0x80 or more, promoted to int,
    // would not fit after << 24. The caller must make sure that at + 3 is inside the vector.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Keeps log lines in the order they arrive. The callback holds a pointer to this object, so the
// object must outlive it and must not be moved or copied while the callback is in use.
struct Logged {
    std::vector<std::pair<std::string, std::string>> lines;
    LogCallback callback() {
        return [this](const std::string& level, const std::string& message) { lines.emplace_back(level, message); };
    }
};

TEST(WavPatch, WritesTheCanonicalHeaderByteForByte) {
    TempDir dir;
    const std::string path = dir.file("rec.wav");
    // 44 header bytes plus 32000 of data. The pattern put in the header area is no valid header,
    // so the patch has to take the data size from the file length.
    Bytes file(32044);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 5);
    writeFile(path, file);
    Logged log;
    WavPatchResult result = patch_wav_header(path, 16000, 1, log.callback());
    ASSERT_TRUE(result.ok) << result.error.message;
    EXPECT_EQ(result.data_bytes, 32000);

    // The sizes are little-endian: 0x7D00 is 32000 data bytes, and the RIFF size 0x7D24 is 32000 +
    // 36, the 44-byte header less its first 8 bytes. The rate 0x3E80 is 16000, and 16000 x 1
    // channel x 2 bytes gives the byte rate 0x7D00.
    const Bytes expected = {'R', 'I', 'F', 'F', 0x24, 0x7D, 0x00, 0x00, 'W', 'A', 'V', 'E',
                            'f', 'm', 't', ' ', 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                            0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00,
                            'd', 'a', 't', 'a', 0x00, 0x7D, 0x00, 0x00};
    const Bytes after = readFile(path);
    // Checked with ASSERT because the comparisons below step through both vectors on the strength
    // of equal sizes.
    ASSERT_EQ(after.size(), file.size());
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 44), expected);
    EXPECT_TRUE(std::equal(after.begin() + 44, after.end(), file.begin() + 44)) << "data untouched";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, "info");
    EXPECT_EQ(log.lines[0].second, "finalizeWavOnly patched " + path + " dataBytes=32000");
}

TEST(WavPatch, SizesAndFormatFields) {
    struct Case {
        const char* name;
        size_t file_size;
        int rate, channels;
        uint32_t data, byte_rate;
        uint16_t block_align;
    };
    // Data is the file size less 44, never below 0: 43 bytes give 0 and 32045 give 32001, with the
    // odd byte kept. Block align is channels x 2, and byte rate is that times the rate: 48000 x 4
    // = 192000. A rate of 44000 passes here although FrequencyIndexOf has no index for it.
    const Case cases[] = {
        {"empty file grows to a bare header", 0, 16000, 1, 0, 32000, 2},
        {"43 bytes count as no data", 43, 16000, 1, 0, 32000, 2},
        {"odd trailing byte is counted", 32045, 16000, 1, 32001, 32000, 2},
        {"stereo 48 kHz", 1044, 48000, 2, 1000, 192000, 4},
        {"WAV has no ADTS rate rule", 44, 44000, 1, 0, 88000, 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("case.wav");
        // The 0xAB fill makes a header field that was left unwritten stand out. Each case reuses
        // the same path, and writeFile truncates it first.
        writeFile(path, Bytes(c.file_size, 0xAB));
        Logged log;
        WavPatchResult result = patch_wav_header(path, c.rate, c.channels, log.callback());
        ASSERT_TRUE(result.ok) << c.name;
        const Bytes after = readFile(path);
        // A file shorter than the header grows to 44 bytes; a longer one keeps its size.
        ASSERT_EQ(after.size(), std::max<size_t>(c.file_size, 44)) << c.name;
        EXPECT_EQ(le32(after, 4), c.data + 36) << c.name;
        EXPECT_EQ(le32(after, 40), c.data) << c.name;
        EXPECT_EQ(le16(after, 22), c.channels) << c.name;
        EXPECT_EQ(le32(after, 24), static_cast<uint32_t>(c.rate)) << c.name;
        EXPECT_EQ(le32(after, 28), c.byte_rate) << c.name;
        EXPECT_EQ(le16(after, 32), c.block_align) << c.name;
        EXPECT_EQ(le16(after, 34), 16) << c.name;
        EXPECT_EQ(log.lines.back().second, "finalizeWavOnly patched " + path + " dataBytes=" + std::to_string(c.data));
    }
}

TEST(WavPatch, OversizedFormatValuesKeepTheirLowBits) {
    uint8_t header[kWavHeaderBytes];
    build_wav_header(0, 2147483647, 70000, header);
    const Bytes b(header, header + kWavHeaderBytes);
    // 70000 - 65536 = 4464 is what remains in the 16-bit field.
    EXPECT_EQ(le16(b, 22), 70000 & 0xFFFF);
    EXPECT_EQ(le32(b, 24), 2147483647u);
    // The product needs 64 bits before it is cut: 140000 x (2^31 - 1) leaves 2^32 - 140000 =
    // 4294827296 in the low 32 bits. In plain int the multiplication would overflow.
    EXPECT_EQ(le32(b, 28), static_cast<uint32_t>(70000ull * 2 * 2147483647ull));
    EXPECT_EQ(le16(b, 32), (70000 * 2) & 0xFFFF);
}

TEST(WavPatch, CapsDataSizeAt32BitRiffLimit) {
    TempDir dir;
    const std::string path = dir.file("huge.wav");
    // Ten bytes over the cap. The largest data size is 4294967259, because the RIFF field adds 36
    // and then stands at 4294967295, the highest 32-bit value.
    const int64_t size = 44 + kWavMaxDataBytes + 10;
    {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);  // sparse: no real 4 GiB written
        ::close(fd);
    }
    Logged log;
    WavPatchResult result = patch_wav_header(path, 16000, 1, log.callback());
    ASSERT_TRUE(result.ok) << result.error.message;
    // The result, like the final log line, carries the real data size; the cap applies to the
    // header fields alone.
    EXPECT_EQ(result.data_bytes, kWavMaxDataBytes + 10);

    // Only the header is read back, since readFile would load the whole 4 GiB into memory.
    Bytes header(44);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::pread(fd, header.data(), header.size(), 0), 44);
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(le32(header, 40), 4294967259u);
    EXPECT_EQ(le32(header, 4), 4294967295u);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (std::pair<std::string, std::string>{
                                "warning", "WAV " + path + " holds 4294967269 data bytes; header capped at 4294967259"}));
    EXPECT_EQ(log.lines[1].second, "finalizeWavOnly patched " + path + " dataBytes=4294967269");
}

TEST(WavPatch, Failures) {
    TempDir dir;
    const std::string plain = dir.file("plain.wav");
    writeFile(plain, Bytes(100, 1));
    struct Case {
        const char* name;
        std::string path;
        const char* code;
        const char* context;
        int errnum;
    };
    // Only ENOENT maps to the missing-capture code. A path that runs through a plain file fails
    // the status check with ENOTDIR and gets the finalize code. A directory passes the status
    // check and fails when opened for writing, hence the other context text.
    const Case cases[] = {
        {"missing file", dir.file("missing.wav"), kErrCaptureMissing, "WAV not available", ENOENT},
        {"status unreadable", plain + "/inner.wav", kErrFinalizeFailed, "WAV not available", ENOTDIR},
        {"cannot be opened for writing", dir.path().string(), kErrFinalizeFailed, "Failed to patch WAV header", EISDIR},
    };
    for (const Case& c : cases) {
        Logged log;
        WavPatchResult result = patch_wav_header(c.path, 16000, 1, log.callback());
        ASSERT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error.code, c.code) << c.name;
        EXPECT_EQ(result.error.message, std::string(c.context) + ": " + std::strerror(c.errnum)) << c.name;
        EXPECT_EQ(result.error.domain, "errno") << c.name;
        EXPECT_EQ(result.error.native_code, c.errnum) << c.name;
        EXPECT_EQ(result.error.path, c.path) << c.name;
        // A failed patch logs nothing; the error in the result is the only report.
        EXPECT_TRUE(log.lines.empty()) << c.name;
    }
}

// Root may write any file: as root, the patch is tried by a child that has become nobody.
TEST(WavPatch, FileWithoutWritePermission) {
    TempDir dir;
    const std::string path = dir.file("locked.wav");
    writeFile(path, Bytes(100, 1));
    ::chmod(path.c_str(), 0444);
    // Returns an empty string when the patch fails as expected, otherwise the reason. A string can
    // cross the pipe from a forked child, whereas a failed EXPECT there would stay in the child's
    // memory.
    auto check = [&path]() -> std::string {
        const WavPatchResult result = patch_wav_header(path, 16000, 1, nullptr);
        if (result.ok) return "patched";
        if (result.error.code != kErrFinalizeFailed) return "code " + result.error.code;
        if (result.error.native_code != EACCES) return "errno " + std::to_string(result.error.native_code);
        if (result.error.message != std::string("Failed to patch WAV header: ") + std::strerror(EACCES)) {
            return "message " + result.error.message;
        }
        return "";
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    ::chmod(dir.path().c_str(), 0755);
    // mkdtemp creates the directory with mode 0700, so it had to be widened to 0755: otherwise the
    // child could not reach the file, and the error would not come from opening it for writing.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit. Returning would run TempDir's destructor and the rest
    // of the test program a second time.
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group goes first, because once the user id is given up the process may no longer
        // change its group. Setting the real, effective and saved ids together leaves no root id
        // to return to.
        const std::string why = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0
                                    ? check()
                                    : std::string("could not become nobody");
        const ssize_t ignored = ::write(pipeEnds[1], why.data(), why.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string why;
    char buffer[256];
    // Reads until end of file, which arrives only when no write end is open; that is why the
    // parent closes its own copy first. An expected failure sends no bytes and leaves why empty.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) why.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed would also send nothing, so an empty reason counts only together with a
    // normal exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace sonvelle::native
