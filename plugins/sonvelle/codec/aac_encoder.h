// The codec side of a capture: PCM in, ADTS-framed AAC LC appended to the
// capture file's descriptor as soon as libavcodec returns each packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/sonvelle/codec/adts.h"
#include "plugins/sonvelle/codec/native_error.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace sonvelle::native {

inline constexpr char kAacEncoderName[] = "aac";

// Codec restarts one append may make before it fails.
inline constexpr int kMaxCodecRestarts = 2;

enum class DrainResult {
    kDrained,      // everything the encoder returned is in the file
    kCodecFailed,  // the codec or the ADTS framing failed
    kWriteFailed,  // writing to the capture file failed
};

// One per open capture session; used by one thread at a time. The fields are
// open to the session code, which owns the carry and reads the counters.
class AdtsAacEncoder {
public:
    // `fd` must be open for appending; the encoder never closes it. The format
    // must already be valid for ADTS (rate with an index, 1 to 6 channels,
    // positive bit rate).
    AdtsAacEncoder(int fd, std::string path, int sample_rate, int channels, int64_t bit_rate,
                   LogCallback log);
    // Releases the codec without flushing it; call Finish first to keep its samples.
    ~AdtsAacEncoder();
    AdtsAacEncoder(const AdtsAacEncoder&) = delete;
    AdtsAacEncoder& operator=(const AdtsAacEncoder&) = delete;

    // Opens the libavcodec encoder and prepares `frame`. On failure fills
    // `error` and releases every codec object.
    bool Open(NativeError* error);

    // Sends `input` (the encoder's `frame`, or nullptr to flush) and writes
    // every packet returned. `error` is filled exactly when the result is not
    // kDrained.
    DrainResult SendAndDrain(AVFrame* input, NativeError* error);

    // Encodes the partly filled frame, flushes the codec, writes what it
    // returns and releases the codec. True also when no codec was open.
    bool Finish(NativeError* error);

    // The encoding half of an append: joins the carry, keeps the new partial
    // sample frame as carry, encodes the whole sample frames and restarts a
    // failing codec up to kMaxCodecRestarts times (logging a warning each
    // time). False with `error` filled on a write failure (the codec stays
    // open) or on the codec failure after the last restart (codec closed).
    bool AppendPcm(const uint8_t* data, size_t size, NativeError* error);

    // Converts `count` interleaved 16-bit sample frames into the planes of
    // `frame` from index `pending_samples` on, and advances `pending_samples`.
    // The codec must be open and the frame writable; count must fit the frame.
    void FillFrame(const uint8_t* pcm, int count);

    // Releases codec context, frame and packet; zeroes pending_samples and next_pts.
    void ReleaseCodec();

    bool IsOpen() const { return codec_context != nullptr; }

    int fd;
    std::string path;
    int sample_rate;
    int channels;
    int64_t bit_rate;
    int64_t bytes_per_sample_frame;
    LogCallback log;
    adts::StreamConfig config;
    std::vector<uint8_t> carry;
    int64_t carry_bytes = 0;
    AVCodecContext* codec_context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int frame_samples = 1024;
    bool small_last_frame = false;
    int pending_samples = 0;
    int64_t next_pts = 0;
    std::vector<uint8_t> adts_buffer;
    int64_t frames_written = 0;

private:
    void Log(const char* level, const std::string& message) const;
    DrainResult WriteFrame(NativeError* error);
};

}  // namespace sonvelle::native
