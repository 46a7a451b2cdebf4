// Argument parsing of the channel protocol and the lexical path comparison
// of finalizePath. Main thread only; nothing here touches a file.
#pragma once

#include "engine/embedding/fl_value.h"
#include "plugins/sonvelle/codec/native_error.h"

#include <cstdint>
#include <string>

namespace sonvelle::native {

inline constexpr int64_t kDefaultBitRate = 64000;

struct FormatArgs {
    int sample_rate = 0;
    int channels = 0;
    int64_t bit_rate = kDefaultBitRate;  // used by ADTS captures only
};

// True, with sample_rate and channels set, when `args` is a map whose
// "sampleRate" and "channels" are integers from 1 to 2^31-1.
bool lookup_wav_format(FlValue* args, FormatArgs* format);

// The WAV rules plus an optional positive "bitRate" and a rate and channel
// count that an ADTS header can carry. Fills `error` on refusal.
bool lookup_adts_format(FlValue* args, const std::string& label, FormatArgs* format, NativeError* error);

// The lexical absolute form of `path` (relative to the working directory),
// for comparing paths; symbolic links are not resolved.
std::string normalize_path(const std::string& path);

// The non-empty text under `key` of a map, or nullptr (also for a text
// holding a NUL byte, which no file name can).
const char* lookup_path_arg(FlValue* args, const char* key);

}  // namespace sonvelle::native
