// AAC encoding speed of a capture: 16 kHz mono at 64 kbit/s, speech-like PCM
// appended in 100 ms chunks to a file, then finished. The "x_realtime" counter
// is seconds of audio encoded per second of wall time on one thread.
#include "plugins/sonvelle/codec/aac_encoder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kRate = 16000;
constexpr double kSeconds = 5.0;
constexpr size_t kChunkBytes = kRate / 10 * 2;  // 100 ms of mono 16-bit

// Voiced syllables (a gliding pitch with a few harmonics and formant-like
// weighting) alternating with noisy consonants and short pauses.
std::vector<uint8_t> speechLike() {
    const int total = static_cast<int>(kSeconds * kRate);
    std::vector<uint8_t> pcm(static_cast<size_t>(total) * 2);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    double phase = 0.0;
    for (int i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double syllable = std::fmod(t, 0.25) / 0.25;  // 4 syllables a second
        const double pitch = 110.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t) + 20.0 * syllable;
        phase += 2 * M_PI * pitch / kRate;
        double v = 0.0;
        if (syllable < 0.65) {
            const double envelope = std::sin(M_PI * syllable / 0.65);
            const double weights[] = {1.0, 0.8, 0.6, 0.5, 0.3, 0.2, 0.15, 0.1};
            for (int h = 0; h < 8; ++h) v += weights[h] * std::sin((h + 1) * phase);
            v *= 0.12 * envelope;
        } else if (syllable < 0.85) {
            v = 0.08 * noise(random);  // fricative
        } else {
            v = 0.002 * noise(random);  // pause with room noise
        }
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        pcm[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(s & 0xFF);
        pcm[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
    }
    return pcm;
}

void BM_EncodeCapture(benchmark::State& state) {
    av_log_set_level(AV_LOG_ERROR);
    const std::vector<uint8_t> pcm = speechLike();
    std::string dir = (std::filesystem::temp_directory_path() / "sonvelle-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = dir + "/capture.aac";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the capture file");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (::ftruncate(fd, 0) != 0) state.SkipWithError("ftruncate failed");
        state.ResumeTiming();

        sonvelle::native::AdtsAacEncoder encoder(fd, path, kRate, 1, 64000, nullptr);
        sonvelle::native::NativeError error;
        for (size_t at = 0; at < pcm.size(); at += kChunkBytes) {
            if (!encoder.AppendPcm(pcm.data() + at, std::min(kChunkBytes, pcm.size() - at), &error)) {
                state.SkipWithError(error.message.c_str());
                break;
            }
        }
        if (!encoder.Finish(&error)) state.SkipWithError(error.message.c_str());
        bytes = ::lseek(fd, 0, SEEK_END);
    }
    ::close(fd);
    std::filesystem::remove_all(dir);
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
