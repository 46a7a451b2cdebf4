// Streamed tool parts chosen by the input, folded twice: into a plain
// timeline by the walking upsert, and into the persistent timeline through
// its index as the session controller does. Both must hold the same parts in
// the same places, the index must find and flag what the walks find, and
// every earlier persistent timeline must read as it did when it was made.

#include "fuzz/fuzz_require.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/providers/chat/tool_part_index.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vondi;

std::string describe(const Part& part) {
    std::string text = part.id + "/";
    if (part.tool) text += part.tool->toolCallId;
    text += "/" + (part.status ? std::string(part.status->wireValue()) : std::string("-"));
    if (part.tool && part.tool->output) text += "/" + *part.tool->output;
    return text;
}

std::string describe(const std::vector<Part>& parts) {
    std::string text;
    for (const Part& part : parts) text += describe(part) + " ";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kIds[] = {"", "a", "b", "c", "d", "e", "f", "g"};
    static const char* const kCalls[] = {"", "x", "y", "z"};
    std::vector<Part> plain;
    PartList timeline = makePersistentVector<Part>({});
    ToolPartIndex index;
    std::vector<std::pair<PartList, std::string>> versions;
    std::size_t step = 0;
    for (std::size_t at = 0; at + 1 < size; at += 2, ++step) {
        const std::uint8_t a = data[at];
        const std::uint8_t b = data[at + 1];
        if (a == 0xFF) {  // a snapshot replaces the timeline
            timeline = makePersistentVector(plain);
            continue;
        }
        Part part{.id = kIds[a % 8], .type = PartType::tool};
        part.status = ToolPartState(static_cast<ToolPartState::Value>((a / 8) % 5));
        if (b % 4) part.tool = ToolPartData{.toolCallId = kCalls[(b / 4) % 4]};
        if (part.tool && b & 0x40) part.tool->output = std::to_string(step);
        const std::string_view call = part.tool ? std::string_view(part.tool->toolCallId) : std::string_view();

        index.follow(timeline);
        const std::optional<std::size_t> found = index.find(part.id, call);
        fuzzing::require(found == findToolPart(timeline, part.id, call), "index finds another place",
                         describe(plain) + "<- " + describe(part));
        bool finished = false;
        for (const Part& p : plain) {
            finished = finished || (p.status && p.status->isFinished() &&
                                    ((!part.id.empty() && p.id == part.id) ||
                                     (!call.empty() && p.tool && p.tool->toolCallId == call)));
        }
        fuzzing::require(index.hasFinished(part.id, call) == finished, "index flags another finish",
                         describe(plain) + "<- " + describe(part));

        upsertToolPart(plain, part);
        const std::size_t place = found.value_or(timeline.size());
        PartList next = found ? timeline.set(place, mergeToolPart(timeline[place], part)) : timeline.pushBack(part);
        index.noteUpsert(next, place, next[place]);
        timeline = next;
        fuzzing::require(timeline.size() == plain.size() && describe(timeline[place]) == describe(plain[place]),
                         "timelines differ", describe(timeline.toVector()) + "vs " + describe(plain));
        if (versions.size() < 16 && step % 8 == 0) versions.emplace_back(timeline, describe(plain));
    }
    fuzzing::require(describe(timeline.toVector()) == describe(plain), "timelines differ",
                     describe(timeline.toVector()) + "vs " + describe(plain));
    for (const auto& [earlier, text] : versions) {
        fuzzing::require(describe(earlier.toVector()) == text, "an earlier timeline changed", text);
    }
    return 0;
}
