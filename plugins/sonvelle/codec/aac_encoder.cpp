/*
 * Encodes interleaved 16-bit PCM with libavcodec and appends the result to a file descriptor as
 * ADTS frames. Chunks are cut into whole sample frames and collected in one planar float frame of
 * 1024 samples; a full frame goes to the codec, and the packets that come out are framed and
 * written at once. The codec is opened by the first append that needs it and reopened after a
 * codec failure, while a failed write ends the append. Finish() must run to get out the samples
 * and packets still held, since the destructor frees the codec without flushing it.
 */
#include "plugins/sonvelle/codec/aac_encoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace sonvelle::native {

namespace {

// Meant for failures with no errno or libavcodec code behind them; it fills in the code, message
// and path alone.
NativeError plainError(const char* code, std::string message, const std::string& path) {
    NativeError error;
    error.code = code;
    error.message = std::move(message);
    error.path = path;
    return error;
}

}  // namespace

// Opens nothing. A sample frame is one 16-bit sample per channel, so mono takes 2 bytes and stereo
// 4. config starts from the requested parameters and Open() may replace it.
AdtsAacEncoder::AdtsAacEncoder(int fd, std::string path, int sample_rate, int channels,
                               int64_t bit_rate, LogCallback log)
    : fd(fd),
      path(std::move(path)),
      sample_rate(sample_rate),
      channels(channels),
      bit_rate(bit_rate),
      bytes_per_sample_frame(static_cast<int64_t>(channels) * 2),
      log(std::move(log)),
      config{2, adts::FrequencyIndexOf(sample_rate), channels} {}

// Drops samples that were not flushed and leaves fd open.
AdtsAacEncoder::~AdtsAacEncoder() { ReleaseCodec(); }

void AdtsAacEncoder::Log(const char* level, const std::string& message) const {
    if (log) log(level, message);
}

// The libav free functions accept null and reset the pointer, so this can run at any stage of
// Open() and twice in a row. A null codec_context is how the other methods see that no codec is
// open. Resetting the counters drops a partly filled frame; carry, config and frames_written are
// kept for the next codec.
void AdtsAacEncoder::ReleaseCodec() {
    avcodec_free_context(&codec_context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    pending_samples = 0;
    next_pts = 0;
}

// On failure nothing stays allocated and codec_context is null again, so AppendPcm() can simply
// try once more.
bool AdtsAacEncoder::Open(NativeError* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(kAacEncoderName);
    if (codec == nullptr) {
        *error = plainError(kErrEncodeFailed, "libavcodec has no AAC encoder", path);
        return false;
    }
    auto fail = [&](NativeError e) {
        *error = std::move(e);
        ReleaseCodec();
        return false;
    };

    codec_context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (codec_context == nullptr || frame == nullptr || packet == nullptr) {
        return fail(ffmpeg_error("codec allocation", path, AVERROR(ENOMEM)));
    }

    codec_context->sample_rate = sample_rate;
    codec_context->bit_rate = bit_rate;
    // Planar float is the layout FillFrame() writes: one array per channel, with values from -1 to
    // just under 1.
    codec_context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_context->profile = FF_PROFILE_AAC_LOW;
    // One tick is one sample, so next_pts counts samples.
    codec_context->time_base = AVRational{1, sample_rate};
    av_channel_layout_default(&codec_context->ch_layout, channels);

    int result = avcodec_open2(codec_context, codec, nullptr);
    if (result < 0) return fail(ffmpeg_error("avcodec_open2", path, result));

    // An encoder with another frame size is refused before anything is written. At 16 kHz, 1024
    // samples last 64 ms, which at 64 kbit/s comes to about 512 bytes per frame.
    if (codec_context->frame_size != 1024) {
        return fail(plainError(kErrEncodeFailed,
                               "AAC encoder frame size " +
                                   std::to_string(codec_context->frame_size) + " is not 1024",
                               path));
    }
    frame_samples = 1024;
    // Tells Finish() whether a short last frame may be sent as it is or must be padded.
    small_last_frame = (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

    // av_frame_get_buffer sizes the planes from the format, sample count and channel layout, so
    // these are set first.
    frame->nb_samples = frame_samples;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sample_rate;
    result = av_channel_layout_copy(&frame->ch_layout, &codec_context->ch_layout);
    if (result >= 0) result = av_frame_get_buffer(frame, 0);
    if (result < 0) return fail(ffmpeg_error("av_frame_get_buffer", path, result));

    pending_samples = 0;
    next_pts = 0;

    // The encoder's own AudioSpecificConfig is the authority on what it writes.
    const int extradata_size = codec_context->extradata_size;
    // An unreadable configuration is not fatal. When the encoder reports other values, config
    // takes them over and keeps them across a restart, so a reopened codec that reports the same
    // gives no second warning.
    adts::StreamConfig reported;
    if (!adts::StreamConfigFromAudioSpecificConfig(
            codec_context->extradata, extradata_size > 0 ? static_cast<size_t>(extradata_size) : 0,
            &reported)) {
        Log(kLevelWarning, "unusable AAC extradata (" + std::to_string(extradata_size) +
                               " bytes); keeping the configured stream parameters");
    } else if (!(reported == config)) {
        Log(kLevelWarning, "AAC encoder reports objectType=" +
                               std::to_string(reported.object_type) +
                               " rate=" + std::to_string(reported.SampleRate()) +
                               " channels=" + std::to_string(reported.channel_config) +
                               ", configured rate=" + std::to_string(sample_rate) +
                               " channels=" + std::to_string(channels) + "; headers follow the encoder");
        config = reported;
    }

    Log(kLevelInfo, std::string("AAC encoder ") + codec->name +
                        " started rate=" + std::to_string(sample_rate) +
                        " channels=" + std::to_string(channels) +
                        " bitRate=" + std::to_string(bit_rate));
    return true;
}

// Goes round the loop after a short write until adts_buffer is written in full. If 100 bytes of a
// 300-byte frame are written before the disk fills up, the file is cut back by those 100.
DrainResult AdtsAacEncoder::WriteFrame(NativeError* error) {
    const uint8_t* data = adts_buffer.data();
    size_t left = adts_buffer.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Saved at once, because fstat and ftruncate below can change errno. A write of 0
            // bytes sets no errno and is reported as EIO.
            int errnum = written == 0 ? EIO : errno;
            // Later appends would bury the partial frame mid-file, where no scan
            // can cut it: take it back so the file still ends on a whole frame.
            if (const size_t partial = adts_buffer.size() - left; partial > 0) {
                struct stat info {};
                if (::fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(partial)) {
                    // A failed cut is ignored so that the caller still gets the original write
                    // error.
                    [[maybe_unused]] int ignored = ::ftruncate(fd, info.st_size - static_cast<off_t>(partial));
                }
            }
            *error = errno_error(kErrWriteFailed, "Failed to append AAC frame", path, errnum);
            return DrainResult::kWriteFailed;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    ++frames_written;
    return DrainResult::kDrained;
}

// One input may yield no packet, one or several. Reading until the codec wants more input also
// keeps the next avcodec_send_frame from being refused with EAGAIN. A null input starts the flush,
// which ends with AVERROR_EOF.
DrainResult AdtsAacEncoder::SendAndDrain(AVFrame* input, NativeError* error) {
    int result = avcodec_send_frame(codec_context, input);
    if (result < 0) {
        *error = ffmpeg_error("avcodec_send_frame", path, result);
        return DrainResult::kCodecFailed;
    }
    for (;;) {
        result = avcodec_receive_packet(codec_context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return DrainResult::kDrained;
        if (result < 0) {
            *error = ffmpeg_error("avcodec_receive_packet", path, result);
            return DrainResult::kCodecFailed;
        }
        // The size is kept for the message and the framed bytes are in adts_buffer, so the packet
        // can be released before the result is checked. Framing has a limit because the 13-bit
        // ADTS length allows 8191 bytes for header and payload together.
        const int size = packet->size;
        const bool framed = adts::Frame(config, packet->data, static_cast<size_t>(size), &adts_buffer);
        av_packet_unref(packet);
        if (!framed) {
            *error = plainError(kErrEncodeFailed,
                                "AAC frame of " + std::to_string(size) +
                                    " bytes does not fit an ADTS frame",
                                path);
            return DrainResult::kCodecFailed;
        }
        DrainResult written = WriteFrame(error);
        // A write failure keeps its own result, so that AppendPcm() does not answer it with a
        // codec restart.
        if (written != DrainResult::kDrained) return written;
    }
}

// Succeeds at once when no codec is open. Otherwise the codec is released whatever the outcome, so
// a later AppendPcm() opens a new one with timestamps from 0.
bool AdtsAacEncoder::Finish(NativeError* error) {
    if (codec_context == nullptr) return true;
    if (pending_samples == 0 && next_pts == 0) {
        // Nothing was ever sent to this codec: there is nothing to flush.
        ReleaseCodec();
        return true;
    }
    bool ok = true;
    if (pending_samples > 0) {
        int samples = pending_samples;
        // With 300 samples pending, a codec that takes short last frames gets nb_samples 300; for
        // another one, samples 300 to 1023 are zeroed and 1024 are sent.
        if (pending_samples < frame_samples && !small_last_frame) {
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                std::fill(plane + pending_samples, plane + frame_samples, 0.0f);
            }
            samples = frame_samples;
        }
        frame->nb_samples = samples;
        frame->pts = next_pts;
        next_pts += samples;
        pending_samples = 0;
        ok = SendAndDrain(frame, error) == DrainResult::kDrained;
    }
    // Gets out the packets the codec still holds back. Skipped when the last frame failed, so the
    // first error is kept.
    if (ok) ok = SendAndDrain(nullptr, error) == DrainResult::kDrained;
    ReleaseCodec();
    return ok;
}

// Appends count sample frames after the pending ones; the caller keeps pending_samples + count
// within frame_samples. A pass of the outer loop picks one channel from the interleaved input: in
// stereo, channel 1 starts at byte 2 and steps by 4.
void AdtsAacEncoder::FillFrame(const uint8_t* pcm, int count) {
    constexpr float kScale = 1.0f / 32768.0f;
    const int64_t stride = bytes_per_sample_frame;
    for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(frame->extended_data[c]) + pending_samples;
        const uint8_t* in = pcm + 2 * c;
        for (int i = 0; i < count; ++i, in += stride) {
            // Low byte first; the cast to int16_t restores the sign. Bytes 00 80 give 0x8000, so
            // -32768 and then -1.0, while FF 7F gives 32767 and about 0.99997.
            auto value = static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
            plane[i] = static_cast<float>(value) * kScale;
        }
    }
    pending_samples += count;
}

// Fails on a write error or when the codec restarts are used up. In stereo, 10 bytes give 2 sample
// frames and carry 2 bytes; a next chunk of 6 joins them to make 8 and leaves no carry.
bool AdtsAacEncoder::AppendPcm(const uint8_t* data, size_t size, NativeError* error) {
    // Carry and chunk are joined only when a partial sample frame is waiting.
    std::vector<uint8_t> joined;
    const uint8_t* input = data;
    size_t length = size;
    if (carry_bytes > 0) {
        joined.reserve(carry.size() + size);
        joined.assign(carry.begin(), carry.end());
        joined.insert(joined.end(), data, data + size);
        input = joined.data();
        length = joined.size();
    }
    const size_t remainder = length % static_cast<size_t>(bytes_per_sample_frame);
    // input points at data or at the joined copy, not into carry, so carry can be overwritten
    // here. It is stored before encoding begins, so the next chunk stays aligned even if this call
    // fails.
    carry.assign(input + (length - remainder), input + length);
    carry_bytes = static_cast<int64_t>(remainder);

    const int64_t total = static_cast<int64_t>((length - remainder) / bytes_per_sample_frame);
    int64_t done = 0;
    // Starts from 0 in each call, so the limit applies to one chunk and not to the whole capture.
    int restarts = 0;
    while (done < total) {
        NativeError failure;
        bool codec_failed = false;
        if (codec_context == nullptr && !Open(&failure)) codec_failed = true;
        // The codec may still hold a reference to the buffer of the last frame, and writing into
        // it would change audio already sent. This is needed at the start of a frame, before the
        // first samples go in.
        if (!codec_failed && pending_samples == 0) {
            int result = av_frame_make_writable(frame);
            if (result < 0) {
                failure = ffmpeg_error("av_frame_make_writable", path, result);
                codec_failed = true;
            }
        }
        if (!codec_failed) {
            // Takes what fits: with 1000 samples pending and 100 to come, the first pass takes 24
            // and sends the frame, and the second leaves 76 pending.
            const int count = static_cast<int>(
                std::min<int64_t>(total - done, frame_samples - pending_samples));
            FillFrame(input + done * bytes_per_sample_frame, count);
            // Advanced before sending, so after a codec failure the loop goes on with the samples
            // that follow and does not send the failed frame again.
            done += count;
            if (pending_samples == frame_samples) {
                frame->nb_samples = frame_samples;
                frame->pts = next_pts;
                next_pts += frame_samples;
                pending_samples = 0;
                DrainResult sent = SendAndDrain(frame, &failure);
                // A new codec would not help the file, so there is no restart, and the codec stays
                // open.
                if (sent == DrainResult::kWriteFailed) {
                    *error = std::move(failure);
                    return false;
                }
                codec_failed = sent == DrainResult::kCodecFailed;
            }
        }
        if (codec_failed) {
            if (restarts == kMaxCodecRestarts) {
                // Releasing it here lets the next call begin with a fresh codec.
                ReleaseCodec();
                *error = std::move(failure);
                return false;
            }
            Log(kLevelWarning, "AAC codec failed mid-capture (" + failure.message + "); restarting it");
            ReleaseCodec();
            ++restarts;
        }
    }
    return true;
}

}  // namespace sonvelle::native
