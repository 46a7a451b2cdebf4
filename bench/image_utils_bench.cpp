// The photo summary of a 6 MiB 4000 x 3000 JPEG and the compression of a
// 3000 x 2000 PNG, end to end on the real clock and worker threads. Besides
// the wall time, "main_loop_ms" is the CPU time of the main thread: what the
// work keeps the UI thread busy (waiting for workers and pauses costs none).
#include "engine/async/future.h"
#include "vondi_common/kit_utils/image_compression.h"
#include "vondi_common/kit_utils/image_metadata.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A photo-like image: gradients with noise, so the encoders have work to do.
Bytes makeImage(int width, int height, int noise, const char* type, const char* quality) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int base = (x / 7 + y / 5 + c * 80 + ((x * y) >> 12)) % 256;
                pixels[y * stride + x * 3 + c] =
                    static_cast<guchar>(std::clamp(base + static_cast<int>(seed >> 24) % noise - noise / 2, 0, 255));
            }
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    if (quality) {
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, nullptr, "quality", quality, nullptr);
    } else {
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, nullptr, nullptr);
    }
    g_object_unref(pixbuf);
    Bytes out(buffer, buffer + length);
    g_free(buffer);
    return out;
}

// A 4000 x 3000 JPEG of 6 MiB: mostly image data, topped up with a comment.
const Bytes& sixMiBJpeg() {
    static const Bytes jpeg = [] {
        Bytes image = makeImage(4000, 3000, 40, "jpeg", "88");
        const std::size_t target = 6 * 1024 * 1024;
        while (image.size() < target) {
            const std::size_t data = std::min<std::size_t>(65533, target - image.size() - 4);
            Bytes segment{0xFF, 0xFE, static_cast<std::uint8_t>((data + 2) >> 8), static_cast<std::uint8_t>((data + 2) & 0xFF)};
            segment.resize(4 + data, ' ');
            image.insert(image.begin() + 2, segment.begin(), segment.end());
        }
        std::fprintf(stderr, "JPEG: %zu bytes\n", image.size());
        return image;
    }();
    return jpeg;
}

const Bytes& largePng() {
    static const Bytes png = [] {
        Bytes image = makeImage(3000, 2000, 24, "png", nullptr);
        std::fprintf(stderr, "PNG: %zu bytes\n", image.size());
        return image;
    }();
    return png;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename T>
void runToCompletion(const engine::Future<T>& future) {
    while (!future.isDone()) g_main_context_iteration(nullptr, TRUE);
}

template <typename Start>
void measure(benchmark::State& state, Start start) {
    double mainLoopMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The caller hands its bytes over; making them is not the work measured.
        Bytes input = start.input();
        state.ResumeTiming();
        const double before = threadCpuMs();
        auto future = start(std::move(input));
        runToCompletion(future);
        mainLoopMs += threadCpuMs() - before;
        benchmark::DoNotOptimize(future.value());
    }
    state.counters["main_loop_ms"] = mainLoopMs / static_cast<double>(state.iterations());
}

void BM_SummaryOf6MiBJpeg(benchmark::State& state) {
    struct {
        Bytes input() const { return sixMiBJpeg(); }
        auto operator()(Bytes bytes) const { return vondi::ExifMetadataExtractor::extractImageMetadata(std::move(bytes)); }
    } start;
    measure(state, start);
}
BENCHMARK(BM_SummaryOf6MiBJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_CompressPng3000x2000(benchmark::State& state) {
    struct {
        Bytes input() const { return largePng(); }
        auto operator()(Bytes bytes) const { return vondi::ImageCompressionUtils::compressImage(std::move(bytes)); }
    } start;
    measure(state, start);
}
BENCHMARK(BM_CompressPng3000x2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Worker results must queue to this loop, as in the application.
    g_main_context_acquire(g_main_context_default());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
