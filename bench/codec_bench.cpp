// Standard message codec speed: a 1 MiB byte list and a 10,000-entry map.
#include "engine/embedding/fl_message_codec.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kBytes = 1 << 20;
constexpr int kEntries = 10000;

// The codec is made on the first call and kept for the life of the process, so encoding and
// decoding share one and no caller unrefs it.
FlMessageCodec* codec() {
    static FlMessageCodec* c = FL_MESSAGE_CODEC(fl_standard_message_codec_new());
    return c;
}

FlValue* byteList() {
    std::vector<uint8_t> data(kBytes);
    // The cast keeps the low 8 bits: i = 9 gives 279, stored as 23. As 31 is odd, all 256 byte
    // values occur before the pattern repeats.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
    return fl_value_new_uint8_list(data.data(), data.size());
}

FlValue* bigMap() {
    FlValue* map = fl_value_new_map();
    for (int i = 0; i < kEntries; ++i) {
        std::string key = "key-" + std::to_string(i);
        // The take form owns the key and value handed to it, so neither is unreffed here. LL makes
        // the product 64-bit: at i = 2148 it is 2,148,006,444, past the 32-bit signed limit.
        fl_value_set_take(map, fl_value_new_string(key.c_str()), fl_value_new_int(i * 1000003LL));
    }
    return map;
}

GBytes* encode(FlValue* v) {
    GBytes* bytes = fl_message_codec_encode_message(codec(), v, nullptr);
    if (bytes == nullptr) abort();
    return bytes;
}

FlValue* decode(GBytes* bytes) {
    FlValue* v = fl_message_codec_decode_message(codec(), bytes, nullptr);
    if (v == nullptr) abort();
    return v;
}

void encodeBench(benchmark::State& state, FlValue* value) {
    for (auto _ : state) {
        GBytes* bytes = encode(value);
        benchmark::DoNotOptimize(bytes);
        // SetBytesProcessed replaces the total, so each pass adds its size to the total read back,
        // and does so before the buffer is released.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(g_bytes_get_size(bytes)));
        g_bytes_unref(bytes);
    }
    fl_value_unref(value);
}

// Takes over the caller's reference: the value is encoded once, untimed, and dropped before the
// loop, which needs just the bytes.
void decodeBench(benchmark::State& state, FlValue* value) {
    GBytes* bytes = encode(value);
    fl_value_unref(value);
    for (auto _ : state) {
        FlValue* v = decode(bytes);
        benchmark::DoNotOptimize(v);
        fl_value_unref(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes_get_size(bytes)));
    g_bytes_unref(bytes);
}

void BM_EncodeByteList1MiB(benchmark::State& state) { encodeBench(state, byteList()); }
void BM_DecodeByteList1MiB(benchmark::State& state) { decodeBench(state, byteList()); }

void BM_RoundTripByteList1MiB(benchmark::State& state) {
    FlValue* value = byteList();
    for (auto _ : state) {
        GBytes* bytes = encode(value);
        FlValue* back = decode(bytes);
        benchmark::DoNotOptimize(back);
        fl_value_unref(back);
        g_bytes_unref(bytes);
    }
    // Counts the payload once a pass, though it is both encoded and decoded.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    fl_value_unref(value);
}

void BM_EncodeMap10k(benchmark::State& state) { encodeBench(state, bigMap()); }
void BM_DecodeMap10k(benchmark::State& state) { decodeBench(state, bigMap()); }

}  // namespace

BENCHMARK(BM_EncodeByteList1MiB);
BENCHMARK(BM_DecodeByteList1MiB);
BENCHMARK(BM_RoundTripByteList1MiB);
BENCHMARK(BM_EncodeMap10k);
BENCHMARK(BM_DecodeMap10k);

BENCHMARK_MAIN();
