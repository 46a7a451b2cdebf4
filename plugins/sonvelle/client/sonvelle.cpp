/*
 * Sends the application's encoder requests to the plug-in as method channel calls and turns what
 * comes back into typed results. A facade call looks up the current platform object and adds the
 * fixed rate, channel count and bit rate where the operation takes them; the channel
 * implementation packs these into a map and sends it. Replies pass through small coroutines that
 * drop the value or parse it strictly, so a bad reply fails the returned future. Log events come
 * the other way through one shared controller and are parsed leniently, so a bad event still
 * reaches the listener as a record.
 */
#include "plugins/sonvelle/client/sonvelle.h"

#include <fmt/format.h>

#include <utility>

namespace sonvelle {

namespace {

// Takes the reply by value so the coroutine owns the future while it is suspended. The value is
// dropped, but an error still comes out of co_await and fails the returned future.
engine::Future<void> discardResult(engine::Future<engine::Value> reply) { co_await reply; }

// fromMap runs after the co_await, inside the coroutine, so its FormatException is delivered
// through the returned future and not thrown at the caller of finalizePath().
engine::Future<EncodedAudio> readEncodedAudio(engine::Future<engine::Value> reply) {
    engine::Value value = co_await reply;
    co_return EncodedAudio::fromMap(value);
}

// Path entries go in first, then the audio format. Without a bit rate the key is left out
// altogether, not sent as null; finalizeWavOnly() relies on this.
engine::Value formatArguments(std::initializer_list<std::pair<engine::Value, engine::Value>> paths, int sampleRate,
                              int channels, std::optional<int64_t> bitRate) {
    engine::Value map = engine::Value::map(paths);
    map.set("sampleRate", sampleRate);
    map.set("channels", channels);
    if (bitRate) map.set("bitRate", *bitRate);
    return map;
}

// Keeps a float recognisable as one in error texts: 1234.0 may format as "1234" and then gets ".0"
// appended, while 0.5, 1e+20, nan and inf already hold one of the characters searched for and stay
// as they are.
std::string describeFloat(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eninf") == std::string::npos) text += ".0";
    return text;
}

// Items of a float32 list widen to double before formatting, so 0.1f reads 0.10000000149011612. An
// empty list gives "[]".
template <typename T>
std::string describeNumbers(std::span<const T> items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        if constexpr (std::is_floating_point_v<T>) {
            text += describeFloat(items[i]);
        } else {
            text += std::to_string(items[i]);
        }
    }
    return text + "]";
}

// Absent and wrongly typed entries look the same to the caller. No conversion is tried: the float
// 1234.0 and the string "1234" both give nullopt.
std::optional<int64_t> intEntry(const engine::Value& map, std::string_view key) {
    auto entry = map.lookup(key);
    if (!entry || entry->type() != FL_VALUE_TYPE_INT) return std::nullopt;
    return entry->asInt();
}

}  // namespace

std::string_view captureFormatName(CaptureFormat format) {
    return format == CaptureFormat::aacAdts ? "aacAdts" : "wav";
}

// For ADTS this equals outputExtension(), so a capture and its output can share one path; a WAV
// capture ends in .tmp.wav and its output in .m4a, so the names differ.
std::string_view captureExtension(CaptureFormat format) {
    return format == CaptureFormat::aacAdts ? ".aac" : ".tmp.wav";
}

std::string_view outputExtension(CaptureFormat format) { return format == CaptureFormat::aacAdts ? ".aac" : ".m4a"; }

// Recurses into lists and maps, keys included. Strings are written without quotes, so the text "7"
// and the integer 7 read alike, and the result cannot be parsed back.
std::string describeValue(const engine::Value& value) {
    switch (value.type()) {
    case FL_VALUE_TYPE_NULL: return "null";
    case FL_VALUE_TYPE_BOOL: return value.asBool() ? "true" : "false";
    case FL_VALUE_TYPE_INT: return std::to_string(value.asInt());
    case FL_VALUE_TYPE_FLOAT: return describeFloat(value.asFloat());
    case FL_VALUE_TYPE_STRING: return std::string(value.asString());
    case FL_VALUE_TYPE_UINT8_LIST: return describeNumbers(value.asUint8List());
    case FL_VALUE_TYPE_INT32_LIST: return describeNumbers(value.asInt32List());
    case FL_VALUE_TYPE_INT64_LIST: return describeNumbers(value.asInt64List());
    case FL_VALUE_TYPE_FLOAT_LIST: return describeNumbers(value.asFloatList());
    case FL_VALUE_TYPE_FLOAT32_LIST: return describeNumbers(value.asFloat32List());
    case FL_VALUE_TYPE_LIST: {
        std::string text = "[";
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) text += ", ";
            text += describeValue(value.at(i));
        }
        return text + "]";
    }
    case FL_VALUE_TYPE_MAP: {
        std::string text = "{";
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) text += ", ";
            text += describeValue(value.keyAt(i)) + ": " + describeValue(value.valueAt(i));
        }
        return text + "}";
    }
    }
    // Reached for a type that none of the cases names; the switch has no default.
    return "?";
}

// Checks run in a fixed order, path first and then the numbers in table order, and the first
// failure is the one reported. Extra keys are ignored. Numbers are checked for type, not for
// range.
EncodedAudio EncodedAudio::fromMap(const engine::Value& reply) {
    if (reply.type() != FL_VALUE_TYPE_MAP) {
        throw FormatException("finalize result is not a map: " + describeValue(reply));
    }
    EncodedAudio audio;
    auto path = reply.lookup("path");
    if (!path || path->type() != FL_VALUE_TYPE_STRING || path->asString().empty()) {
        throw FormatException("finalize result \"path\" missing or empty: " + describeValue(reply));
    }
    audio.path = std::string(path->asString());
    // Pairs a key with the member that receives it, so one loop does the lookup, the type check
    // and the store. A new integer field needs a row here as well as a member.
    const std::pair<const char*, int64_t EncodedAudio::*> numbers[] = {
        {"durationMs", &EncodedAudio::durationMs},
        {"bytes", &EncodedAudio::bytes},
        {"sourceDurationMs", &EncodedAudio::sourceDurationMs},
        {"droppedAppendBytes", &EncodedAudio::droppedAppendBytes},
    };
    for (const auto& [key, field] : numbers) {
        auto number = intEntry(reply, key);
        if (!number) {
            throw FormatException(std::string("finalize result \"") + key +
                                  "\" missing or not int: " + describeValue(reply));
        }
        audio.*field = *number;
    }
    return audio;
}

std::string EncodedAudio::toString() const {
    return fmt::format("EncodedAudio(path: {}, durationMs: {}, bytes: {}, sourceDurationMs: {}, droppedAppendBytes: {})",
                       path, durationMs, bytes, sourceDurationMs, droppedAppendBytes);
}

std::string_view nativeEncoderLogLevelName(NativeEncoderLogLevel level) {
    switch (level) {
    case NativeEncoderLogLevel::info: return "info";
    case NativeEncoderLogLevel::warning: return "warning";
    case NativeEncoderLogLevel::error: return "error";
    }
    // Covers a value outside the enumerators, for instance one made by a cast.
    return "info";
}

// The message decides whether the event is accepted; the level is optional. {level: debug,
// message: x} becomes an info record, since no known name matches, while {level: info, message: 3}
// becomes an error record quoting the map.
NativeEncoderLog NativeEncoderLog::fromEvent(const engine::Value& event) {
    if (event.type() == FL_VALUE_TYPE_MAP) {
        auto message = event.lookup("message");
        if (message && message->type() == FL_VALUE_TYPE_STRING) {
            NativeEncoderLog log{NativeEncoderLogLevel::info, std::string(message->asString())};
            auto level = event.lookup("level");
            if (level && level->type() == FL_VALUE_TYPE_STRING) {
                for (auto candidate : {NativeEncoderLogLevel::info, NativeEncoderLogLevel::warning,
                                       NativeEncoderLogLevel::error}) {
                    if (level->asString() == nativeEncoderLogLevelName(candidate)) log.level = candidate;
                }
            }
            return log;
        }
    }
    return {NativeEncoderLogLevel::error, "unrecognised native encoder log event: " + describeValue(event)};
}

namespace {

// A function-local static is built on the first call, so instance() and setInstance() do not
// depend on the order in which source files initialise their statics.
std::shared_ptr<SonvellePlatform>& currentPlatform() {
    static std::shared_ptr<SonvellePlatform> platform;
    return platform;
}

}  // namespace

std::shared_ptr<SonvellePlatform> SonvellePlatform::instance() {
    auto& platform = currentPlatform();
    // Made on first use: the application installs the default messenger at its entry.
    if (!platform) platform = std::make_shared<MethodChannelSonvelle>();
    return platform;
}

// Holders of the previous instance keep it alive through their own shared_ptr; later facade calls
// go to the new one. A stored null would read as "not set yet" in instance(), which would then
// make a default.
void SonvellePlatform::setInstance(std::shared_ptr<SonvellePlatform> platform) {
    if (!platform) throw std::invalid_argument("SonvellePlatform instance must not be null");
    currentPlatform() = std::move(platform);
}

// The mapped log stream: subscribes to the event channel while it has listeners.
struct MethodChannelSonvelle::LogLink {
    // Feeds the stream handed out by logs(); its callbacks are installed once, when the link is
    // made.
    engine::StreamController<NativeEncoderLog> controller;
    // Assigned when onListen runs, cancelled by onCancel or by the destructor of the owning
    // object.
    engine::Subscription upstream;
};

// Both channels use the same messenger. logLink_ stays null until the first logs() call.
MethodChannelSonvelle::MethodChannelSonvelle(FlBinaryMessenger* messenger)
    : channel_(kMethodChannelName, messenger),
      logChannel_(std::make_unique<engine::EventChannel>(kLogChannelName, messenger)) {}

MethodChannelSonvelle::~MethodChannelSonvelle() {
    // Cancels the channel subscription before the event channel goes.
    if (logLink_) logLink_->upstream.cancel();
}

// invokeMethod runs here, before the coroutine is entered, so requests leave in the order of the
// calls even when the caller does not await them. The default argument is a null value, which
// pause() and flush() send.
engine::Future<void> MethodChannelSonvelle::call(const char* method, const engine::Value& arguments) {
    return discardResult(channel_.invokeMethod(method, arguments));
}

engine::Future<void> MethodChannelSonvelle::start(const std::string& capturePath, int sampleRate, int channels,
                                                  int64_t bitRate) {
    return call("start", formatArguments({{"capturePath", capturePath}}, sampleRate, channels, bitRate));
}

// The bytes travel as the whole argument, not inside a map, and the channel method is named
// append.
engine::Future<void> MethodChannelSonvelle::appendPcm(std::span<const uint8_t> pcm) {
    return call("append", engine::Value::uint8List(pcm));
}

engine::Future<void> MethodChannelSonvelle::pause() { return call("pause"); }
engine::Future<void> MethodChannelSonvelle::resume() { return call("resume"); }
engine::Future<void> MethodChannelSonvelle::flush() { return call("flush"); }
engine::Future<void> MethodChannelSonvelle::cancel() { return call("cancel"); }

engine::Future<void> MethodChannelSonvelle::resumePath(const std::string& capturePath, int sampleRate, int channels,
                                                       int64_t bitRate) {
    return call("resumePath", formatArguments({{"capturePath", capturePath}}, sampleRate, channels, bitRate));
}

engine::Future<EncodedAudio> MethodChannelSonvelle::finalizePath(const std::string& capturePath,
                                                                 const std::string& outputPath, int sampleRate,
                                                                 int channels, int64_t bitRate) {
    auto arguments =
        formatArguments({{"capturePath", capturePath}, {"outputPath", outputPath}}, sampleRate, channels, bitRate);
    // The reply's contents matter here, so this bypasses call(), which would drop them.
    return readEncodedAudio(channel_.invokeMethod("finalizePath", arguments));
}

engine::Future<void> MethodChannelSonvelle::finalizeWavOnly(const std::string& wavPath, int sampleRate,
                                                            int channels) {
    return call("finalizeWavOnly", formatArguments({{"wavPath", wavPath}}, sampleRate, channels, std::nullopt));
}

// The link is built once and reused, so repeated calls share one controller. Asking for the stream
// does not subscribe; listening to it does.
engine::Stream<NativeEncoderLog> MethodChannelSonvelle::logs() {
    if (!logLink_) {
        logLink_ = std::make_shared<LogLink>();
        // The callbacks are kept by objects that the link itself owns. A strong pointer in them
        // would form a cycle and keep the link alive after this object; with a weak one, late
        // events fall through once the link is gone.
        std::weak_ptr<LogLink> weak = logLink_;
        // Dereferenced after the lock succeeds. logLink_ is declared after logChannel_, so it is
        // released before the channel this points to.
        engine::EventChannel* events = logChannel_.get();
        logLink_->controller.setOnListen([weak, events] {
            auto link = weak.lock();
            if (!link) return;
            link->upstream = events->receiveBroadcastStream().listen(
                [weak](const engine::Value& event) {
                    if (auto l = weak.lock()) l->controller.add(NativeEncoderLog::fromEvent(event));
                },
                [weak](std::exception_ptr error) {
                    if (auto l = weak.lock()) l->controller.addError(error);
                });
        });
        logLink_->controller.setOnCancel([weak] {
            if (auto link = weak.lock()) link->upstream.cancel();
        });
    }
    return logLink_->controller.stream();
}

CaptureFormat Sonvelle::captureFormat() const { return SonvellePlatform::instance()->captureFormat(); }

// The facade keeps no state and looks up the instance on each call, so setInstance() also affects
// Sonvelle objects that already exist. start, resumePath and finalizePath pass the same constants,
// which keeps them in agreement about one capture.
engine::Future<void> Sonvelle::start(const std::string& capturePath) {
    return SonvellePlatform::instance()->start(capturePath, kSampleRate, kChannels, kBitRate);
}

engine::Future<void> Sonvelle::appendPcm(std::span<const uint8_t> pcm) {
    return SonvellePlatform::instance()->appendPcm(pcm);
}

engine::Future<void> Sonvelle::pause() { return SonvellePlatform::instance()->pause(); }
engine::Future<void> Sonvelle::resume() { return SonvellePlatform::instance()->resume(); }
engine::Future<void> Sonvelle::flush() { return SonvellePlatform::instance()->flush(); }
engine::Future<void> Sonvelle::cancel() { return SonvellePlatform::instance()->cancel(); }

engine::Future<void> Sonvelle::resumePath(const std::string& capturePath) {
    return SonvellePlatform::instance()->resumePath(capturePath, kSampleRate, kChannels, kBitRate);
}

engine::Future<EncodedAudio> Sonvelle::finalizePath(const std::string& capturePath, const std::string& outputPath) {
    return SonvellePlatform::instance()->finalizePath(capturePath, outputPath, kSampleRate, kChannels, kBitRate);
}

// No bit rate goes along, so the map sent by the channel implementation holds wavPath, sampleRate
// 16000 and channels 1.
engine::Future<void> Sonvelle::finalizeWavOnly(const std::string& wavPath) {
    return SonvellePlatform::instance()->finalizeWavOnly(wavPath, kSampleRate, kChannels);
}

engine::Stream<NativeEncoderLog> Sonvelle::logs() { return SonvellePlatform::instance()->logs(); }

}  // namespace sonvelle
