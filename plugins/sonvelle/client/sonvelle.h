#pragma once

// The application's side of the audio encoder plug-in: a facade with the fixed
// capture format, a replaceable platform interface, and its implementation
// over the "com.vondi.sonvelle" method and log channels.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/embedding/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sonvelle {

inline constexpr const char* kMethodChannelName = "com.vondi.sonvelle";
inline constexpr const char* kLogChannelName = "com.vondi.sonvelle/log";

// Capture file layouts.
enum class CaptureFormat { aacAdts, wav };

std::string_view captureFormatName(CaptureFormat format);
// Extension of the file the encoder writes while recording.
std::string_view captureExtension(CaptureFormat format);
// Extension of the file a finished capture is delivered as.
std::string_view outputExtension(CaptureFormat format);

// A reply or event that does not have the agreed shape.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text form of a channel value, for messages that quote what arrived.
std::string describeValue(const engine::Value& value);

// The plug-in's answer to finalizePath.
struct EncodedAudio {
    std::string path;
    int64_t durationMs = 0;
    int64_t bytes = 0;
    int64_t sourceDurationMs = 0;
    int64_t droppedAppendBytes = 0;

    // Throws FormatException when a field is missing or of the wrong type.
    static EncodedAudio fromMap(const engine::Value& reply);
    std::string toString() const;

    friend bool operator==(const EncodedAudio&, const EncodedAudio&) = default;
};

enum class NativeEncoderLogLevel { info, warning, error };

std::string_view nativeEncoderLogLevelName(NativeEncoderLogLevel level);

struct NativeEncoderLog {
    NativeEncoderLogLevel level = NativeEncoderLogLevel::info;
    std::string message;

    // Never fails: a malformed event becomes an error record quoting it.
    static NativeEncoderLog fromEvent(const engine::Value& event);

    friend bool operator==(const NativeEncoderLog&, const NativeEncoderLog&) = default;
};

// The platform interface. The current instance starts as a MethodChannelSonvelle
// on the default messenger, made on first use.
class SonvellePlatform {
public:
    virtual ~SonvellePlatform() = default;
    SonvellePlatform(const SonvellePlatform&) = delete;
    SonvellePlatform& operator=(const SonvellePlatform&) = delete;

    static std::shared_ptr<SonvellePlatform> instance();
    // Throws std::invalid_argument for a null instance.
    static void setInstance(std::shared_ptr<SonvellePlatform> platform);

    virtual CaptureFormat captureFormat() const = 0;
    virtual engine::Future<void> start(const std::string& capturePath, int sampleRate, int channels,
                                       int64_t bitRate) = 0;
    virtual engine::Future<void> appendPcm(std::span<const uint8_t> pcm) = 0;
    virtual engine::Future<void> pause() = 0;
    virtual engine::Future<void> resume() = 0;
    virtual engine::Future<void> flush() = 0;
    virtual engine::Future<void> cancel() = 0;
    virtual engine::Future<void> resumePath(const std::string& capturePath, int sampleRate, int channels,
                                            int64_t bitRate) = 0;
    virtual engine::Future<EncodedAudio> finalizePath(const std::string& capturePath, const std::string& outputPath,
                                                      int sampleRate, int channels, int64_t bitRate) = 0;
    virtual engine::Future<void> finalizeWavOnly(const std::string& wavPath, int sampleRate, int channels) = 0;
    // The plug-in's log lines while someone listens.
    virtual engine::Stream<NativeEncoderLog> logs() = 0;

protected:
    SonvellePlatform() = default;
};

class MethodChannelSonvelle : public SonvellePlatform {
public:
    // With no messenger, the default one (engine::setDefaultBinaryMessenger).
    explicit MethodChannelSonvelle(FlBinaryMessenger* messenger = nullptr);
    ~MethodChannelSonvelle() override;

    CaptureFormat captureFormat() const override { return CaptureFormat::aacAdts; }
    engine::Future<void> start(const std::string& capturePath, int sampleRate, int channels,
                               int64_t bitRate) override;
    engine::Future<void> appendPcm(std::span<const uint8_t> pcm) override;
    engine::Future<void> pause() override;
    engine::Future<void> resume() override;
    engine::Future<void> flush() override;
    engine::Future<void> cancel() override;
    engine::Future<void> resumePath(const std::string& capturePath, int sampleRate, int channels,
                                    int64_t bitRate) override;
    engine::Future<EncodedAudio> finalizePath(const std::string& capturePath, const std::string& outputPath,
                                              int sampleRate, int channels, int64_t bitRate) override;
    engine::Future<void> finalizeWavOnly(const std::string& wavPath, int sampleRate, int channels) override;
    engine::Stream<NativeEncoderLog> logs() override;

private:
    struct LogLink;

    engine::Future<void> call(const char* method, const engine::Value& arguments = {});

    engine::MethodChannel channel_;
    std::unique_ptr<engine::EventChannel> logChannel_;
    std::shared_ptr<LogLink> logLink_;
};

// What the application uses: the platform's operations with the capture
// format fixed at 16 kHz mono, 64 kbit/s.
class Sonvelle {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 1;
    static constexpr int64_t kBitRate = 64000;

    CaptureFormat captureFormat() const;
    engine::Future<void> start(const std::string& capturePath);
    engine::Future<void> appendPcm(std::span<const uint8_t> pcm);
    engine::Future<void> pause();
    engine::Future<void> resume();
    engine::Future<void> flush();
    engine::Future<void> cancel();
    engine::Future<void> resumePath(const std::string& capturePath);
    engine::Future<EncodedAudio> finalizePath(const std::string& capturePath, const std::string& outputPath);
    engine::Future<void> finalizeWavOnly(const std::string& wavPath);
    engine::Stream<NativeEncoderLog> logs();
};

}  // namespace sonvelle
