// Arbitrary bytes, cut into arbitrary chunks, through the notification
// stream's line handling: the capped UTF-8 line splitter and the event
// buffer. Invalid UTF-8 may fail a line only with FormatException; no line
// and no event's data may pass its cap; a capped splitter gives the same
// lines as an uncapped one, less the overlong ones.
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/system_notifications/sse_event_buffer.h"
#include "vondi_common/utils/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct Run {
    std::vector<std::string> lines;
    std::size_t dropped = 0;
    bool failed = false;
};

Run split(std::string_view input, std::size_t chunk, std::optional<std::size_t> cap) {
    Run run;
    vondi::Utf8LineSplitter splitter(cap);
    try {
        for (std::size_t at = 0; at < input.size(); at += chunk) {
            for (auto& line : splitter.add(input.substr(at, chunk))) run.lines.push_back(std::move(line));
        }
        for (auto& line : splitter.close()) run.lines.push_back(std::move(line));
    } catch (const vondi::FormatException&) {
        run.failed = true;
    }
    run.dropped = splitter.droppedLines();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::size_t chunk = 1 + data[0] % 16;
    const std::size_t cap = 1 + data[1] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    const Run capped = split(input, chunk, cap);
    const Run whole = split(input, input.empty() ? 1 : input.size(), cap);
    const Run uncapped = split(input, chunk, std::nullopt);
    if (!capped.failed && !whole.failed && capped.lines != whole.lines) fail("chunking changed the lines");
    for (const auto& line : capped.lines) {
        if (line.size() > cap) fail("a line passed the cap");
    }
    if (!capped.failed && !uncapped.failed) {
        std::vector<std::string> kept;
        for (const auto& line : uncapped.lines) {
            if (line.size() <= cap) kept.push_back(line);
        }
        if (kept != capped.lines) fail("the cap changed lines within it");
        if (uncapped.lines.size() - kept.size() != capped.dropped) fail("dropped lines miscounted");
    }

    vondi::SseEventBuffer buffer(cap);
    for (const auto& line : capped.lines) {
        if (auto name = buffer.addLine(line)) {
            if (name->empty()) fail("an unnamed event ended");
            if (line.size() != 0) fail("an event ended on a non-empty line");
        }
        if (buffer.data().size() > cap) fail("event data passed the cap");
    }
    return 0;
}
