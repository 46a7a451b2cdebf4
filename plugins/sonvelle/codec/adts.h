// The capture file format: a bare run of AAC frames, each behind its own
// 7-byte ADTS header, and the scan that finds where the complete frames of a
// file end after a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvelle::native::adts {

// Sampling frequency index table: index 0 is 96000 Hz, index 12 is 7350 Hz.
inline constexpr int kSamplingFrequencies[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                 22050, 16000, 12000, 11025, 8000,  7350};

inline constexpr int kHeaderBytes = 7;
inline constexpr int kMaxFrameBytes = 8191;  // largest 13-bit frame_length
inline constexpr int kSamplesPerBlock = 1024;

// Parameters every header of one stream repeats.
struct StreamConfig {
    int32_t object_type = 0;      // MPEG-4 audio object type (2 = AAC LC)
    int32_t frequency_index = 0;  // 0..12
    int32_t channel_config = 0;   // 1..6

    // Table rate of frequency_index; the caller keeps the index within 0..12.
    int SampleRate() const;

    bool operator==(const StreamConfig&) const = default;
};

// One decoded header.
struct Header {
    int32_t frame_length = 0;  // whole frame, header included
    int32_t samples = 0;       // per channel
    int32_t sample_rate = 0;
};

// Result of scanning a file. The bytes from scan_end to the file size are the
// torn tail.
struct Scan {
    int64_t valid_end = 0;  // just past the last complete frame accepted
    int64_t scan_end = 0;   // where the scan stopped
    int64_t samples = 0;    // per channel, over all complete frames
    int32_t sample_rate = 0;  // of the last complete frame; 0 when none
    int64_t skipped_bytes = 0;  // passed over while resynchronising

    // Milliseconds, truncated once on the total; 0 without a rate.
    int64_t DurationMs() const;
};

// Index whose table rate equals `rate` exactly, else -1.
int FrequencyIndexOf(int rate);

// True for the channel configurations a header can carry, 1 to 6.
bool IsChannelConfig(int channels);

// Reads object type, frequency index and channel configuration from the first
// two bytes of an MPEG-4 AudioSpecificConfig. `out` is written only on true.
bool StreamConfigFromAudioSpecificConfig(const uint8_t* data, size_t size, StreamConfig* out);

// Makes `out` hold exactly one frame: header then payload. False, with `out`
// untouched, when the frame would exceed kMaxFrameBytes.
bool Frame(const StreamConfig& config, const uint8_t* payload, size_t size,
           std::vector<uint8_t>* out);

// Scans the whole file behind `fd` with positional reads only (the file offset
// does not move). Returns 0 with `scan` filled, or an errno value with `scan`
// untouched.
int ScanFile(int fd, Scan* scan);

}  // namespace sonvelle::native::adts
