// The range reader against arbitrary status, header and body sequences from a
// scripted transport: it opens or throws DocumentReadError, and reads stay in bounds.
#include "engine/ui/pdf/range_reader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class FuzzedTransport : public engine::ui::pdf::RangeTransport {
public:
    explicit FuzzedTransport(FuzzedDataProvider& data) : data_(data) {}
    engine::ui::pdf::TransportReply get(std::optional<std::pair<std::int64_t, std::int64_t>> range) override {
        engine::ui::pdf::TransportReply reply;
        if (++calls_ > 64 || data_.remaining_bytes() == 0) {
            reply.failed = true;
            reply.error = "no more replies";
            return reply;
        }
        static constexpr int kStatuses[] = {200, 206, 206, 206, 404, 416, 500, 0};
        reply.status = data_.ConsumeBool() ? data_.PickValueInArray(kStatuses) : data_.ConsumeIntegral<int>();
        reply.failed = data_.ConsumeProbability<float>() < 0.05f;
        const int headers = data_.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < headers; ++i) {
            if (data_.ConsumeBool() && range) {
                // Near the range asked for, so the checks past the parse are reached.
                const auto first = range->first + data_.ConsumeIntegralInRange<std::int64_t>(-1, 1);
                const auto last = range->second + data_.ConsumeIntegralInRange<std::int64_t>(-2, 1);
                const std::string total = data_.ConsumeBool() ? "*" : std::to_string(data_.ConsumeIntegralInRange<std::int64_t>(0, 1 << 22));
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total);
            } else {
                reply.headers.emplace_back(data_.ConsumeBool() ? "Content-Range" : "Content-Length",
                                           data_.ConsumeRandomLengthString(40));
            }
        }
        std::size_t length = data_.ConsumeIntegralInRange<std::size_t>(0, 1 << 20);
        if (range && data_.ConsumeBool()) length = static_cast<std::size_t>(std::max<std::int64_t>(0, range->second - range->first + 1));
        reply.body.assign(std::min<std::size_t>(length, 1 << 20), 'p');
        if (onBody) onBody(static_cast<std::int64_t>(reply.body.size()), std::nullopt);
        return reply;
    }

private:
    FuzzedDataProvider& data_;
    int calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const bool useRanges = data.ConsumeBool();
    engine::ui::pdf::RangeReader reader(std::make_unique<FuzzedTransport>(data), useRanges,
                                        [](std::int64_t received, std::optional<std::int64_t> total) {
                                            if (received < 0 || (total && *total < 0)) std::abort();
                                        });
    try {
        reader.open();
    } catch (const engine::ui::pdf::DocumentReadError&) {
        return 0;
    }
    if (reader.size() < 0) std::abort();
    char buffer[4096];
    for (int i = 0; i < 8 && data.remaining_bytes() > 0; ++i) {
        const auto offset = data.ConsumeIntegralInRange<std::int64_t>(-10, reader.size() + 10);
        const auto length = data.ConsumeIntegralInRange<std::size_t>(0, sizeof buffer);
        try {
            const std::size_t got = reader.read(offset, buffer, length);
            const std::int64_t left = offset >= 0 && offset < reader.size() ? reader.size() - offset : 0;
            if (got > length || static_cast<std::int64_t>(got) > left) std::abort();
        } catch (const engine::ui::pdf::DocumentReadError&) {
        }
    }
    return 0;
}
