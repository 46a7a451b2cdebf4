#pragma once

// Microphone PCM (signed 16-bit little-endian, mono, 16 kHz) as float
// samples, and float samples as a WAV file.

#include <cstdint>
#include <vector>

namespace vondi {

inline constexpr int kSpeechSampleRate = 16000;

// Each chunk read as 16-bit values from its first byte; a trailing odd byte is skipped.
std::vector<float> pcmChunksToFloat32(const std::vector<std::vector<std::uint8_t>>& chunks);
// A 44-byte PCM header, then each sample clamped to -1..1 (not a number: 1) times 32767, rounded.
std::vector<std::uint8_t> buildWavBytes(const std::vector<float>& samples);

}  // namespace vondi
