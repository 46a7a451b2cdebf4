// Message and part lists built from arbitrary bytes through the live tool
// merge and the timeline assembly for both viewers: nothing may crash, every
// key is unique within one build, and each message's bubble shows at most once.
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_subagent.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vondi;
using namespace vondi::chat_assembly;

// Messages, parts, part owners and tool calls all draw from these eight ids, so duplicates, empty
// ids and a "tool_a" beside an "a" turn up even in short inputs.
const char* const kIds[] = {"", "a", "b", "tool_a", "tool_b", "tool_", "u1", "a_2"};
const char* const kTexts[] = {"", " ", "hi", "answer", "\n\t"};
const char* const kNames[] = {"bash", "ask_user", "read", "delegate_task"};
// Each entry but the empty one must be valid JSON: metadata() parses it without a catch, so a
// malformed one would end the run on any input that picks it. 1e300 and -9.3e18 both lie outside
// the signed 64-bit range, which ends near 9.22e18 on either side.
const char* const kMetadata[] = {
    "",
    R"({"started_at":"2026-12-19T10:00:00Z"})",
    R"({"started_at":1766138400})",
    R"({"timeline_anchor_message_id":"a"})",
    R"({"timeline_anchor_message_id":"u1","duration_ms":1e300})",
    R"({"source":"subagent"})",
    R"({"duration_ms":-9.3e18})",
    R"({"compaction":true})",
    R"({"source":"subagent","subagent_session_id":"s1","message_sequence":2})",
    R"({"subagent":true,"subagent_session_id":"s1","started_at":"2026-12-19T10:00:00Z"})",
};
const char* const kOutputs[] = {"", R"({"answer":"yes"})", "done", R"({"answers":["a",null]})"};

// N is deduced from the table, so a new entry is reachable at once, but it also changes what
// existing inputs pick. Once the input is used up, the first entry is chosen.
template <typename T, std::size_t N>
const T& pick(FuzzedDataProvider& in, const T (&items)[N]) {
    return items[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

SharedJson metadata(FuzzedDataProvider& in) {
    // The empty entry stands for no metadata at all, a null pointer rather than an empty object.
    const std::string text = pick(in, kMetadata);
    return text.empty() ? nullptr : makeSharedJson(Json::parse(text));
}

// Each optional field is preceded by a drawn bool, so the order of these lines is the input
// format. Exhausted input gives false and the lowest number, hence a part with an empty id, type 0
// and no optional field set.
Part part(FuzzedDataProvider& in) {
    Part p;
    p.id = pick(in, kIds);
    if (in.ConsumeBool()) p.messageId = pick(in, kIds);
    // The cast checks nothing; this range alone decides which types are produced, and a value
    // above 7 is never tried.
    p.type = static_cast<PartType::Value>(in.ConsumeIntegralInRange<int>(0, 7));
    if (in.ConsumeBool()) p.status = static_cast<ToolPartState::Value>(in.ConsumeIntegralInRange<int>(0, 4));
    if (in.ConsumeBool()) p.text = in.ConsumeBool() ? std::string(pick(in, kTexts)) : in.ConsumeRandomLengthString(16);
    // Tool data is drawn independently of the type, so a part of any type may come with or without
    // it.
    if (in.ConsumeBool()) {
        ToolPartData tool;
        tool.toolCallId = pick(in, kIds);
        tool.name = pick(in, kNames);
        if (in.ConsumeBool()) tool.arguments = makeSharedJson(Json::parse(R"({"question":"Which?"})"));
        if (in.ConsumeBool()) tool.output = pick(in, kOutputs);
        if (in.ConsumeBool()) tool.error = in.ConsumeRandomLengthString(8);
        p.tool = std::move(tool);
    }
    p.metadata = metadata(in);
    if (in.ConsumeBool()) p.createdAt = DateTime::fromMillisecondsSinceEpoch(in.ConsumeIntegralInRange<std::int64_t>(0, 4102444800000));
    return p;
}

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG.
void require(bool condition, const char* what, const std::string& detail) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// Walks nested entries with the same two sets, so a key inside a group also clashes with one at
// the top level. Bubbles are told apart by message index, not id, because two messages may share
// an id. The caller passes fresh sets for each build.
void collect(const std::vector<TimelineItem>& items, std::set<std::string>& keys, std::set<std::size_t>& bubbles) {
    for (const TimelineItem& item : items) {
        require(keys.insert(item.key).second, "repeated key", item.key);
        if (item.kind == TimelineItemKind::bubble) {
            require(bubbles.insert(item.messageIndex).second, "second bubble", item.key);
        }
        collect(item.entries, keys, bubbles);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<ChatMessage> messages;
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        m.id = pick(in, kIds);
        m.role = in.ConsumeBool() ? "user" : "assistant";
        m.content = pick(in, kTexts);
        m.metadata = metadata(in);
        if (in.ConsumeBool()) m.timestamp = DateTime::fromMillisecondsSinceEpoch(in.ConsumeIntegralInRange<std::int64_t>(0, 4102444800000));
        std::vector<Part> parts;
        const int partCount = in.ConsumeIntegralInRange<int>(0, 6);
        for (int k = 0; k < partCount; ++k) parts.push_back(part(in));
        // With no parts drawn the field keeps its default, so an empty list is never handed over.
        if (!parts.empty()) m.parts = makeSharedList(std::move(parts));
        messages.push_back(std::move(m));
    }
    std::vector<Part> live;
    const int liveCount = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < liveCount; ++i) live.push_back(part(in));
    const bool occupied = in.ConsumeBool();
    const auto runtime = static_cast<SessionRuntimeStatus::Value>(in.ConsumeIntegralInRange<int>(0, 5));

    const std::vector<ChatMessage> merged =
        mergeLiveToolMessages(messages, keptLiveToolParts(messages, live), occupied);
    // Merging may add messages but must not shorten the list. Only the count is compared, not
    // which messages remain.
    require(merged.size() >= messages.size(), "messages lost", std::to_string(merged.size()));
    for (bool admin : {false, true}) {
        // Both builds cover the same messages and may reuse keys, so sets shared between viewers
        // would report false repeats.
        std::set<std::string> keys;
        std::set<std::size_t> bubbles;
        collect(buildHistoricalTimeline(merged, runtime, admin), keys, bubbles);
    }
    SubagentRuntimeState sub;
    // Matches the subagent_session_id in two of the kMetadata entries, so drawn parts and messages
    // can belong to this subagent.
    sub.subagentSessionId = "s1";
    sub.runtimeStatus = runtime;
    if (in.ConsumeBool()) sub.error = pick(in, kTexts);
    // Takes the live parts as drawn, not the list filtered by keptLiveToolParts, along with the
    // merged messages.
    const std::vector<Part> subParts = chat_subagent::subagentTimelinePartsFor("s1", live, merged, live);
    const std::optional<AgentStatus> recorded =
        in.ConsumeBool() ? std::optional<AgentStatus>(AgentStatus::compacting) : std::nullopt;
    for (bool admin : {false, true}) {
        std::set<std::string> keys;
        std::set<std::size_t> bubbles;
        collect(chat_subagent::buildSelectedSubagentTranscript(sub, subParts, recorded, admin), keys, bubbles);
    }
    return 0;
}
