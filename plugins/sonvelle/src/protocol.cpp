/*
 * Turns loosely typed channel arguments into checked C++ values and reduces paths to a form that
 * can be compared as text. A format is written to the caller only after every check has passed, so
 * a refusal leaves it as it was. The ADTS lookup runs the WAV lookup first and then adds its own
 * limits on bit rate, sample rate and channel count.
 */
#include "plugins/sonvelle/src/protocol.h"

#include "plugins/sonvelle/codec/adts.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace sonvelle::native {

namespace {

bool positive_int32(FlValue* value, int* out) {
    if (value == nullptr || fl_value_get_type(value) != FL_VALUE_TYPE_INT) return false;
    int64_t number = fl_value_get_int(value);
    // Checked while still 64 bits wide, so a larger number is refused and not cut down to a wrong
    // int.
    if (number < 1 || number > INT32_MAX) return false;
    *out = static_cast<int>(number);
    return true;
}

NativeError plain_error(const char* code, std::string message) {
    NativeError error;
    error.code = code;
    error.message = std::move(message);
    return error;
}

std::string working_directory() {
    std::vector<char> buffer(256);
    for (;;) {
        // ERANGE means the buffer was too small, so it doubles from 256 bytes up to a last try at
        // 2 MiB. Any other error gives an empty string.
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool lookup_wav_format(FlValue* args, FormatArgs* format) {
    if (args == nullptr || fl_value_get_type(args) != FL_VALUE_TYPE_MAP) return false;
    int rate = 0;
    int channels = 0;
    if (!positive_int32(fl_value_lookup_string(args, "sampleRate"), &rate) ||
        !positive_int32(fl_value_lookup_string(args, "channels"), &channels)) {
        return false;
    }
    format->sample_rate = rate;
    format->channels = channels;
    return true;
}

bool lookup_adts_format(FlValue* args, const std::string& label, FormatArgs* format, NativeError* error) {
    // Starts from the defaults, so a call without bitRate gets kDefaultBitRate.
    FormatArgs parsed;
    if (!lookup_wav_format(args, &parsed)) {
        *error = plain_error(kErrInvalidArgs, label + " requires positive int sampleRate and channels");
        return false;
    }
    if (FlValue* bit_rate = fl_value_lookup_string(args, "bitRate"); bit_rate != nullptr) {
        // A bitRate that is present but null, of another type, zero or negative is refused and
        // does not fall back to the default.
        if (fl_value_get_type(bit_rate) != FL_VALUE_TYPE_INT || fl_value_get_int(bit_rate) <= 0) {
            *error = plain_error(kErrInvalidArgs, label + " bitRate must be a positive int");
            return false;
        }
        parsed.bit_rate = fl_value_get_int(bit_rate);
    }
    // ADTS stores the rate as an index into a fixed table, so 44100 passes while 44101 is refused
    // even though the WAV rules accept it.
    if (adts::FrequencyIndexOf(parsed.sample_rate) < 0) {
        *error = plain_error(kErrUnsupportedFormat,
                             "ADTS has no index for " + std::to_string(parsed.sample_rate) + " Hz");
        return false;
    }
    if (!adts::IsChannelConfig(parsed.channels)) {
        *error = plain_error(kErrUnsupportedFormat,
                             "ADTS cannot express " + std::to_string(parsed.channels) + " channels");
        return false;
    }
    *format = parsed;
    return true;
}

std::string normalize_path(const std::string& path) {
    std::string full = path;
    if (path.empty() || path[0] != '/') full = working_directory() + "/" + path;
    std::vector<std::string> kept;
    size_t start = 0;
    // Walks the segments between slashes: "/a/./b//../c" keeps a, skips ".", keeps b, skips the
    // empty one, removes b at ".." and keeps c, giving "/a/c". The bound is inclusive so that a
    // start equal to the length, as after a trailing slash, yields one last empty segment.
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string segment = full.substr(start, end - start);
        if (segment == "..") {
            // At the root ".." has nothing to remove, so "/../a" becomes "/a".
            if (!kept.empty()) kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(std::move(segment));
        }
        start = end + 1;
    }
    if (kept.empty()) return "/";
    std::string result;
    for (const auto& segment : kept) result += "/" + segment;
    return result;
}

const char* lookup_path_arg(FlValue* args, const char* key) {
    if (args == nullptr || fl_value_get_type(args) != FL_VALUE_TYPE_MAP) return nullptr;
    FlValue* value = fl_value_lookup_string(args, key);
    if (value == nullptr || fl_value_get_type(value) != FL_VALUE_TYPE_STRING) return nullptr;
    const char* text = fl_value_get_string(value);
    // An embedded NUL would make the system open a different file than the one named.
    if (fl_value_get_length(value) == 0 || std::strlen(text) != fl_value_get_length(value)) return nullptr;
    // The pointer belongs to args; a caller that needs the text in a queued task has to copy it.
    return text;
}

}  // namespace sonvelle::native
