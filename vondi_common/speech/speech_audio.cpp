/*
 * Reads raw microphone bytes into float samples and writes float samples out as a WAV file.
 * Reading divides by 32768 and writing multiplies by 32767, so a full-scale 32767 comes back as
 * 32766.
 */
#include "vondi_common/speech/speech_audio.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vondi {

std::vector<float> pcmChunksToFloat32(const std::vector<std::vector<std::uint8_t>>& chunks) {
    std::size_t count = 0;
    for (const auto& chunk : chunks) count += chunk.size() / 2;
    std::vector<float> samples;
    samples.reserve(count);
    for (const auto& chunk : chunks) {
        for (std::size_t i = 0; i + 1 < chunk.size(); i += 2) {
            // The low byte comes first: 0x00, 0x80 join to 0x8000, which the signed cast turns
            // into -32768, thus -1.0.
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(chunk[i] | (chunk[i + 1] << 8)));
            samples.push_back(static_cast<float>(value) / 32768.0f);
        }
    }
    return samples;
}

std::vector<std::uint8_t> buildWavBytes(const std::vector<float>& samples) {
    std::vector<std::uint8_t> out;
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    out.reserve(44 + dataSize);
    const auto text = [&](std::string_view four) { out.insert(out.end(), four.begin(), four.end()); };
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 + dataSize - 8.
    u32(36 + dataSize);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSpeechSampleRate);
    // Bytes per second: 16000 samples of 2 bytes.
    u32(kSpeechSampleRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataSize);
    for (float sample : samples) {
        // Not-a-number is caught first because std::clamp would pass it through to lround.
        const float clamped = std::isnan(sample) ? 1.0f : std::clamp(sample, -1.0f, 1.0f);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(static_cast<double>(clamped) * 32767.0))));
    }
    return out;
}

}  // namespace vondi
