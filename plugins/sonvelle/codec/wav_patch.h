// Rewrites the 44-byte header of a 16-bit PCM WAV file so that its sizes
// match the data actually present. Nothing past the header is read or written.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/sonvelle/codec/native_error.h"

namespace sonvelle::native {

inline constexpr int kWavHeaderBytes = 44;
// Largest data size whose RIFF size (data + 36) still fits in 32 bits.
inline constexpr int64_t kWavMaxDataBytes = 4294967259LL;

struct WavPatchResult {
    bool ok = false;
    NativeError error;       // meaningful when !ok
    int64_t data_bytes = 0;  // uncapped data size measured (0 when not measured)
};

// The 44 header bytes for `data_bytes` (already capped) of PCM.
void build_wav_header(uint32_t data_bytes, int sample_rate, int channels,
                      uint8_t out[kWavHeaderBytes]);

// Patches the header in place and syncs the file. Logs the cap warning and the
// success line through `log`. Errors: CAPTURE_MISSING / FINALIZE_FAILED
// "WAV not available: ..." when the file cannot be looked at, FINALIZE_FAILED
// "Failed to patch WAV header: ..." when opening, writing or syncing fails.
WavPatchResult patch_wav_header(const std::string& path, int sample_rate, int channels,
                                const LogCallback& log);

}  // namespace sonvelle::native
