/*
 * Measures a WAV file with stat, derives the header's size fields from its length, and overwrites
 * the first 44 bytes in place. The header is built completely in memory by small little-endian
 * writers before the file is opened. A failure comes back in the result with the errno of the step
 * that failed.
 */
#include "plugins/sonvelle/codec/wav_patch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sonvelle::native {

namespace {

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

void putTag(uint8_t* at, const char tag[5]) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

void build_wav_header(uint32_t data_bytes, int sample_rate, int channels,
                      uint8_t out[kWavHeaderBytes]) {
    // Oversized format values keep their low bits, as the fields are fixed width.
    const auto rate = static_cast<uint32_t>(sample_rate);
    const auto count = static_cast<uint32_t>(channels);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, so 1000 data
    // bytes give 1036.
    put32(out + 4, data_bytes + 36);
    putTag(out + 8, "WAVE");
    putTag(out + 12, "fmt ");
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, count & 0xFFFF);
    put32(out + 24, rate);
    // Bytes per second at two bytes per sample: 2 channels at 48000 Hz give 192000.
    put32(out + 28, count * 2 * rate);
    put16(out + 32, (count * 2) & 0xFFFF);
    put16(out + 34, 16);
    putTag(out + 36, "data");
    put32(out + 40, data_bytes);
}

WavPatchResult patch_wav_header(const std::string& path, int sample_rate, int channels,
                                const LogCallback& log) {
    WavPatchResult result;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Copied at once, since building the message may change errno.
        const int errnum = errno;
        result.error = errno_error(errnum == ENOENT ? kErrCaptureMissing : kErrFinalizeFailed,
                                   "WAV not available", path, errnum);
        return result;
    }

    const int64_t size = st.st_size;
    // A file of 44 bytes or less counts as holding no audio; one of 1044 bytes holds 1000.
    const int64_t data_bytes = size > kWavHeaderBytes ? size - kWavHeaderBytes : 0;
    result.data_bytes = data_bytes;
    int64_t capped = data_bytes;
    if (data_bytes > kWavMaxDataBytes) {
        capped = kWavMaxDataBytes;
        if (log) {
            log(kLevelWarning, "WAV " + path + " holds " + std::to_string(data_bytes) +
                                   " data bytes; header capped at " +
                                   std::to_string(kWavMaxDataBytes));
        }
    }

    uint8_t header[kWavHeaderBytes];
    build_wav_header(static_cast<uint32_t>(capped), sample_rate, channels, header);

    int failure = 0;
    // "r+" needs an existing file and does not truncate it, so the audio behind the header stays.
    FILE* file = std::fopen(path.c_str(), "r+be");
    if (file == nullptr) {
        failure = errno;
    } else {
        // Cleared so that a short write that sets no errno is reported as EIO, not as some older
        // error.
        errno = 0;
        if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
            failure = errno != 0 ? errno : EIO;
        }
        // Each step is tried even after a failure; the first error is the one reported.
        if (std::fflush(file) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
        // Must follow fflush: fsync covers only bytes that have already left the stdio buffer.
        if (::fsync(fileno(file)) != 0 && failure == 0) failure = errno;
        if (std::fclose(file) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
    }
    if (failure != 0) {
        result.error = errno_error(kErrFinalizeFailed, "Failed to patch WAV header", path, failure);
        return result;
    }

    if (log) {
        log(kLevelInfo, "finalizeWavOnly patched " + path + " dataBytes=" + std::to_string(data_bytes));
    }
    result.ok = true;
    return result;
}

}  // namespace sonvelle::native
