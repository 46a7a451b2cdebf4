#pragma once

// The real encoder with a count of what it is handed, and the ADTS scans the
// sound tests check delivered files with.

#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/codec/adts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quillory::recorder_test {

inline std::int64_t adtsDurationMs(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    sonvelle::native::adts::Scan scan;
    const int error = sonvelle::native::adts::ScanFile(fd, &scan);
    ::close(fd);
    return error == 0 ? scan.DurationMs() : -1;
}

// Where the last whole frame of an ADTS file ends.
inline std::int64_t adtsValidEnd(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    sonvelle::native::adts::Scan scan;
    const int error = sonvelle::native::adts::ScanFile(fd, &scan);
    ::close(fd);
    return error == 0 ? scan.valid_end : -1;
}

// The real encoder, with a count of the PCM it is handed. With a limit set,
// PCM beyond it is left out, so a test records a measured amount of audio
// however late or in what bursts the microphone's chunks arrive.
class CountingSonvelle : public sonvelle::SonvellePlatform {
public:
    explicit CountingSonvelle(std::shared_ptr<sonvelle::SonvellePlatform> inner) : inner_(std::move(inner)) {}

    std::int64_t appendedBytes() const { return appended_; }
    // All the PCM the controller handed over, limited or not.
    std::int64_t offeredBytes() const { return offered_; }
    void limitTo(std::int64_t bytes) { limit_ = bytes; }
    // Bytes appended while the capture was paused; a paused capture takes none.
    std::int64_t appendedWhilePaused() const { return appendedWhilePaused_; }
    static constexpr std::int64_t kBytesPerSecond = 32000;  // 16 kHz mono, 16-bit

    sonvelle::CaptureFormat captureFormat() const override { return inner_->captureFormat(); }
    engine::Future<void> start(const std::string& path, int rate, int channels, int64_t bitRate) override {
        paused_ = false;
        return inner_->start(path, rate, channels, bitRate);
    }
    engine::Future<void> appendPcm(std::span<const uint8_t> pcm) override {
        offered_ += static_cast<std::int64_t>(pcm.size());
        if (paused_) appendedWhilePaused_ += static_cast<std::int64_t>(pcm.size());
        if (limit_) {
            const std::int64_t room = std::max<std::int64_t>(*limit_ - appended_, 0) & ~std::int64_t{1};
            if (room == 0) return engine::makeReadyFuture();
            pcm = pcm.first(static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(pcm.size()))));
        }
        appended_ += static_cast<std::int64_t>(pcm.size());
        return inner_->appendPcm(pcm);
    }
    engine::Future<void> pause() override {
        paused_ = true;
        return inner_->pause();
    }
    engine::Future<void> resume() override {
        paused_ = false;
        return inner_->resume();
    }
    engine::Future<void> flush() override { return inner_->flush(); }
    engine::Future<void> cancel() override { return inner_->cancel(); }
    engine::Future<void> resumePath(const std::string& path, int rate, int channels, int64_t bitRate) override {
        paused_ = false;
        return inner_->resumePath(path, rate, channels, bitRate);
    }
    engine::Future<sonvelle::EncodedAudio> finalizePath(const std::string& capturePath, const std::string& outputPath,
                                                        int rate, int channels, int64_t bitRate) override {
        return inner_->finalizePath(capturePath, outputPath, rate, channels, bitRate);
    }
    engine::Future<void> finalizeWavOnly(const std::string& path, int rate, int channels) override {
        return inner_->finalizeWavOnly(path, rate, channels);
    }
    engine::Stream<sonvelle::NativeEncoderLog> logs() override { return inner_->logs(); }

private:
    std::shared_ptr<sonvelle::SonvellePlatform> inner_;
    std::int64_t appended_ = 0;
    std::int64_t offered_ = 0;
    std::int64_t appendedWhilePaused_ = 0;
    std::optional<std::int64_t> limit_;
    bool paused_ = false;
};

}  // namespace quillory::recorder_test
