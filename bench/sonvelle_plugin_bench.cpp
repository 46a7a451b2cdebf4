// Time the main thread spends on one "append" of 100 ms of 16 kHz mono PCM
// (3,200 bytes): from the method-call handler's entry until the task is
// queued. Encoding and writing run on the worker, outside the measured time.
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "plugins/sonvelle/src/sonvelle_plugin_object.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Timing {
    SonvellePlugin* plugin = nullptr;
    int handled = 0;
    int answered = 0;
    double seconds = 0;
};

// Stands in for the plug-in's channel so the handler can be timed on its own.
void timed_handler(FlMethodChannel* channel, FlMethodCall* call, gpointer data) {
    auto* timing = static_cast<Timing*>(data);
    auto start = std::chrono::steady_clock::now();
    sonvelle::native::method_call_cb(channel, call, timing->plugin);
    timing->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++timing->handled;
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    [[maybe_unused]] g_autoptr(FlMethodResponse) response =
        fl_method_channel_invoke_method_finish(FL_METHOD_CHANNEL(source), result, nullptr);
    ++static_cast<Timing*>(data)->answered;
}

void BM_AppendMainThread(benchmark::State& state) {
    g_main_context_acquire(g_main_context_default());
    char pattern[] = "/tmp/sonvelle-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    const std::string capture = std::string(pattern) + "/bench.aac";

    FlBinaryMessenger* platform = nullptr;
    FlBinaryMessenger* app = nullptr;
    fl_binary_messenger_new_pair(&platform, &app);
    Timing timing;
    timing.plugin = sonvelle::native::register_on_messenger(platform);
    g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());
    g_autoptr(FlMethodChannel) plugin_side = fl_method_channel_new(platform, "bench.sonvelle", codec);
    fl_method_channel_set_method_call_handler(plugin_side, timed_handler, &timing, nullptr);
    g_autoptr(FlMethodChannel) app_side = fl_method_channel_new(app, "bench.sonvelle", codec);

    int sent = 0;
    auto call = [&](const char* method, FlValue* args) {
        ++sent;
        fl_method_channel_invoke_method(app_side, method, args, nullptr, on_answer, &timing);
    };
    auto pump_until = [](const auto& done) {
        while (!done()) g_main_context_iteration(nullptr, TRUE);
    };

    g_autoptr(FlValue) start = fl_value_new_map();
    fl_value_set_string_take(start, "capturePath", fl_value_new_string(capture.c_str()));
    fl_value_set_string_take(start, "sampleRate", fl_value_new_int(16000));
    fl_value_set_string_take(start, "channels", fl_value_new_int(1));
    call("start", start);
    pump_until([&] { return timing.answered == sent; });

    std::vector<uint8_t> pcm(3200);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        auto sample = static_cast<int16_t>(8000 * std::sin(i * 0.17));
        pcm[2 * i] = static_cast<uint8_t>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
    g_autoptr(FlValue) chunk = fl_value_new_uint8_list(pcm.data(), pcm.size());
    for (auto _ : state) {
        const int before = timing.handled;
        const double spent = timing.seconds;
        call("append", chunk);
        pump_until([&] { return timing.handled > before; });
        state.SetIterationTime(timing.seconds - spent);
        // As in a recording, the worker has finished the previous chunk when the next arrives.
        pump_until([&] { return timing.answered == sent; });
    }
    call("cancel", nullptr);
    pump_until([&] { return timing.answered == sent; });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pcm.size()));

    fl_binary_messenger_shutdown(platform);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_object_unref(platform);
    g_object_unref(app);
    std::filesystem::remove_all(pattern);
}
// A fixed count: each call also encodes 100 ms of audio on the worker.
BENCHMARK(BM_AppendMainThread)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
