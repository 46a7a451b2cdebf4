// Test audio: a sine tone as 16-bit little-endian mono PCM.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace sonvelle_test {

inline constexpr int kRate = 16000;
inline constexpr int kToneHz = 440;
// 100 ms of 16 kHz mono, the recorder's chunk.
inline constexpr int kChunkBytes = 3200;

// `count` samples of the tone starting at sample `first`, so consecutive
// chunks join without a click.
inline std::vector<uint8_t> tonePcm(int64_t first, int64_t count) {
    std::vector<uint8_t> pcm(static_cast<size_t>(count) * 2);
    for (int64_t i = 0; i < count; ++i) {
        double t = static_cast<double>(first + i) / kRate;
        auto sample = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * kToneHz * t)));
        auto bits = static_cast<uint16_t>(sample);
        pcm[2 * i] = static_cast<uint8_t>(bits & 0xFF);
        pcm[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
    }
    return pcm;
}

}  // namespace sonvelle_test
