// Arbitrary bytes through the agent stream's reader, cut at the points the
// input names, then each event's data through the JSON reading and the event
// decoder as the stream client runs them. Chunking never changes the events;
// no event's data passes the cap; invalid UTF-8 fails only with
// FormatException; the decoder fails only with its documented failures.
#include "fuzz/fuzz_require.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/services/chat/sse_data_shape.h"
#include "vondi_common/services/chat/sse_event_reader.h"
#include "vondi_common/utils/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Collected final : vondi::SseEventSink {
    std::vector<std::string> events;  // name, data and sequence joined
    bool oversized = false;
    void onLine() override {}
    void onEvent(const std::string& name, std::string_view data, std::int64_t sequence) override {
        fuzzing::require(!name.empty() && !data.empty(), "an event without name or data", name);
        fuzzing::require(data.size() <= vondi::SseEventReader::maxEventDataBytes, "data passed the cap", name);
        events.push_back(name + '\x1f' + std::string(data) + '\x1f' + std::to_string(sequence));
    }
    void onOversized(std::size_t, const std::string&) override { oversized = true; }
};

struct Run {
    std::vector<std::string> events;
    bool failed = false;
    bool oversized = false;
};

Run read(std::string_view input, const std::vector<std::size_t>& cuts) {
    vondi::SseEventReader reader;
    Collected sink;
    Run run;
    try {
        std::size_t at = 0;
        for (std::size_t cut : cuts) {
            if (cut <= at || cut > input.size()) continue;
            reader.add(input.substr(at, cut - at), sink);
            at = cut;
        }
        reader.add(input.substr(at), sink);
        reader.end(sink);
    } catch (const vondi::FormatException&) {
        run.failed = true;
    }
    run.events = std::move(sink.events);
    run.oversized = sink.oversized;
    return run;
}

void decode(const std::string& joined) {
    const std::size_t first = joined.find('\x1f');
    const std::size_t second = joined.rfind('\x1f');
    const std::string name = joined.substr(0, first);
    const std::string data = joined.substr(first + 1, second - first - 1);
    vondi::JsonLimits limits;
    limits.maxDepth = vondi::GoAgentSseService::maxJsonDepth;
    try {
        vondi::Json object = vondi::Json::parse(data, limits);
        if (object.is_array() && name == "snapshot") object = vondi::Json::object({{"sessions", std::move(object)}});
        if (!object.is_object()) return;
        vondi::GoAgentEvent::fromSseData(name, object, 1);
        (void)vondi::sseDataShapeForLog(data);
    } catch (const vondi::Json::exception&) {
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte: how many cut points follow (each one byte, scaled).
    const std::size_t cutCount = std::min<std::size_t>(data[0] % 8, size - 1);
    std::vector<std::size_t> cuts;
    std::size_t position = 0;
    for (std::size_t i = 0; i < cutCount; ++i) {
        position += data[1 + i];
        cuts.push_back(position);
    }
    const std::string_view input(reinterpret_cast<const char*>(data + 1 + cutCount), size - 1 - cutCount);
    const Run chunked = read(input, cuts);
    const Run whole = read(input, {});
    if (!chunked.failed && !whole.failed) {
        fuzzing::require(chunked.events == whole.events, "chunking changed the events", std::string(input));
        fuzzing::require(chunked.oversized == whole.oversized, "chunking changed the cap", std::string(input));
    }
    for (const std::string& event : whole.events) decode(event);
    return 0;
}
