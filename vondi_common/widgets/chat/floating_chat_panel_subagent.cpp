/*
 * Gathers one subagent's parts from a fetched state, the transcript's messages and live events,
 * and turns them into timeline items for display. Parts from a state or an event are first stamped
 * with the subagent's session id, which subagentTimelinePartsFor later filters on. That function
 * merges the sources by part key and returns the parts oldest first, the order the status lookups
 * and the transcript builder rely on when they scan from the back for the newest part. The
 * functions keep no state between calls; recorded statuses and stored parts are passed in by the
 * caller.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_subagent.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vondi::chat_subagent {

namespace {

bool hasBlankText(const Part& part) { return !part.text || trimWhitespace(*part.text).empty(); }

// Reasoning passes even with blank text, so an open reasoning step can show before its first
// words. A tool part needs its tool record, a text part some visible text.
bool isShownPart(const Part& part) {
    return (part.type == PartType::tool && part.tool) || part.type == PartType::reasoning ||
           (part.type == PartType::text && !hasBlankText(part));
}

// A part that carries no status counts as open.
bool isOpenStatus(const Part& part) { return !part.status || !part.status->isFinished(); }

// Works on a copy, so metadata shared with other holders of the part stays as it was. The extra
// keys win: own {"role":"user","n":1} with extra {"role":"assistant"} gives
// {"role":"assistant","n":1}. Metadata that is null or not an object is replaced by an empty
// object first.
Json withSubagentMetadata(const SharedJson& own, const Json& extra) {
    Json merged = own && own->is_object() ? *own : Json::object({});
    for (const auto& [key, value] : extra.items()) merged[key] = value;
    return merged;
}

// An ordered map by part key: later parts replace earlier ones in place.
class PartsByKey {
public:
    void put(const Part& part) {
        const std::string key = subagentTimelinePartKey(part);
        // The size before the push is the index the new part will get. For keys a, b, a the index
        // holds a=0 and b=1; the third put finds a and overwrites place 0, so the order stays a,
        // b.
        auto [it, inserted] = index_.try_emplace(key, parts_.size());
        if (inserted) parts_.push_back(part);
        else parts_[it->second] = part;
    }
    // Call this last: index_ still holds positions into the vector that was moved out.
    std::vector<Part> take() { return std::move(parts_); }

private:
    std::vector<Part> parts_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Gives nothing for a missing or non-integer value, and one such part is enough to turn off
// sequence ordering for the whole list.
std::optional<std::int64_t> messageSequence(const Part& part) {
    const Json* value = sharedMember(part.metadata, "message_sequence");
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

std::optional<DateTime> partTime(const Part& part) {
    if (part.createdAt) return part.createdAt;
    const Json* started = sharedMember(part.metadata, "started_at");
    if (!started || started->is_null()) return std::nullopt;
    return parseChatTimestamp(*started);
}

}  // namespace

std::string subagentTimelinePartKey(const Part& part) {
    // The call id comes before the part id, so reports of one call under different part ids merge
    // into one entry.
    if (part.type == PartType::tool && part.tool && !part.tool->toolCallId.empty()) {
        return "tool:" + part.tool->toolCallId;
    }
    const std::string type(part.type.wireValue());
    if (!part.id.empty()) return type + ":" + part.id;
    // Without an id, two parts are the same one only if type, message id and text all match.
    return type + ":" + part.messageId.value_or("") + ":" + part.text.value_or("");
}

std::string subagentGenerationKey(const SubagentRuntimeState& runtime) {
    return runtime.subagentSessionId + ":" + runtime.backgroundTaskId;
}

std::string subagentMemoKey(const std::string& mainSessionId, const std::string& generationKey) {
    return mainSessionId + "|" + generationKey;
}

std::vector<Part> subagentTimelinePartsFromState(const std::vector<ClientMessage>& messages,
                                                 const std::string& subagentSessionId) {
    std::vector<Part> out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ClientMessage& message = messages[i];
        const Json extra = Json::object({{"source", "subagent"},
                                         {"subagent_session_id", subagentSessionId},
                                         {"role", message.role},
                                         {"message_sequence", message.sequence}});
        // A named empty vector gives the reference below something to bind to that lives as long
        // as the loop body.
        const std::vector<Part> noParts;
        const std::vector<Part>& parts = message.parts ? *message.parts : noParts;
        const std::string_view content = trimWhitespace(message.content);
        const bool hasTextPart = std::any_of(parts.begin(), parts.end(), [](const Part& p) {
            return p.type == PartType::text && !hasBlankText(p);
        });
        // The message's content becomes a part only when no text part carries visible text;
        // otherwise the answer could appear twice.
        if (!content.empty() && !hasTextPart) {
            Part text;
            // The id is built from the message's index, so fetching the same list again yields the
            // same key and replaces the part. For session s1 and the third message it is
            // "subagent_state_message_s1_2".
            text.id = "subagent_state_message_" + subagentSessionId + "_" + std::to_string(i);
            text.messageId = "subagent_state_message_" + std::to_string(i);
            // Left empty when the message has no order, which makes subagentTimelinePartsFor fall
            // back to another ordering for the whole list.
            if (!message.timelineOrder.empty()) text.timelineOrder = message.timelineOrder + "/000000:content";
            text.type = PartType::text;
            text.text = std::string(content);
            text.createdAt = message.createdAt;
            text.updatedAt = message.createdAt;
            text.metadata = makeSharedJson(extra);
            out.push_back(std::move(text));
        }
        for (const Part& part : parts) {
            if (!isShownPart(part)) continue;
            Part copy = part;
            // The message's role and sequence override what the part's own metadata says.
            copy.metadata = makeSharedJson(withSubagentMetadata(part.metadata, extra));
            if (!copy.createdAt) copy.createdAt = message.createdAt;
            if (!copy.updatedAt) copy.updatedAt = message.createdAt;
            out.push_back(std::move(copy));
        }
    }
    return out;
}

std::vector<Part> appendSubagentParts(const std::vector<Part>& current, const std::vector<Part>& incoming) {
    // Returned as it is, without merging parts in current that share a key.
    if (incoming.empty()) return current;
    PartsByKey merged;
    for (const Part& part : current) merged.put(part);
    for (const Part& part : incoming) merged.put(part);
    return merged.take();
}

std::vector<Part> subagentTimelinePartsFor(const std::string& subagentSessionId, const std::vector<Part>& stored,
                                           const std::vector<ChatMessage>& messages,
                                           const std::vector<Part>& liveParts) {
    PartsByKey merged;
    // Transcript messages can hold parts of the main session and of other subagents, so a part
    // must both be a subagent part and name this session id. Parts without an owner are dropped.
    auto take = [&](const Part& part) {
        if (!part.isSubagentPart()) return;
        const std::string* owner = sharedText(part.metadata, "subagent_session_id");
        if (owner && *owner == subagentSessionId) merged.put(part);
    };
    for (const Part& part : stored) take(part);
    for (const ChatMessage& message : messages) {
        if (!message.parts) continue;
        for (const Part& part : *message.parts) take(part);
    }
    for (const Part& part : liveParts) take(part);
    std::vector<Part> parts = merged.take();

    std::vector<std::pair<std::string, Part>> keyed;
    keyed.reserve(parts.size());
    // The key is computed before emplace_back moves the part, and is kept so the sorts need not
    // build it for each comparison.
    for (Part& part : parts) keyed.emplace_back(subagentTimelinePartKey(part), std::move(part));
    using Entry = std::pair<std::string, Part>;
    // One ordering is chosen for the whole list. Choosing per pair could give a contradictory
    // order, which std::stable_sort does not allow. With five parts of which one lacks a timeline
    // order, all five go by sequence or time.
    const bool allOrdered =
        std::all_of(keyed.begin(), keyed.end(), [](const Entry& e) { return !e.second.timelineOrder.empty(); });
    const bool allSequenced =
        std::all_of(keyed.begin(), keyed.end(), [](const Entry& e) { return messageSequence(e.second).has_value(); });
    if (allOrdered) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Entry& a, const Entry& b) {
            // Compared as text, not as numbers: "10" comes before "9", so numbers in the order
            // need equal width.
            if (a.second.timelineOrder != b.second.timelineOrder) return a.second.timelineOrder < b.second.timelineOrder;
            // Keys are unique after the merge, so this tie-break gives the same order whichever
            // source a part came from.
            return a.first < b.first;
        });
    } else if (allSequenced) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Entry& a, const Entry& b) {
            // The dereference relies on allSequenced: each part here has a sequence.
            const std::int64_t sa = *messageSequence(a.second);
            const std::int64_t sb = *messageSequence(b.second);
            if (sa != sb) return sa < sb;
            return a.first < b.first;
        });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Entry& a, const Entry& b) {
            const std::optional<DateTime> ta = partTime(a.second);
            const std::optional<DateTime> tb = partTime(b.second);
            if (ta && tb && *ta != *tb) return *ta < *tb;
            // Parts with a time come before those without; equal or missing times on both sides
            // fall through to the key.
            if (ta.has_value() != tb.has_value()) return ta.has_value();
            return a.first < b.first;
        });
    }
    std::vector<Part> out;
    out.reserve(keyed.size());
    for (Entry& entry : keyed) out.push_back(std::move(entry.second));
    return out;
}

std::optional<Part> subagentPartFromEvent(const Part& part, const DateTime& eventTime,
                                          const std::string& subagentSessionId) {
    if (!isShownPart(part)) return std::nullopt;
    Part copy = part;
    if (!copy.createdAt) copy.createdAt = eventTime;
    if (!copy.updatedAt) copy.updatedAt = eventTime;
    // Unlike parts from a fetched state, no role or sequence is added here; the part keeps those
    // it brought, if any.
    copy.metadata = makeSharedJson(withSubagentMetadata(
        part.metadata, Json::object({{"source", "subagent"}, {"subagent_session_id", subagentSessionId}})));
    return copy;
}

std::optional<AgentStatus> subagentStatusFromDiff(const Json& diff, const std::optional<AgentStatus>& recorded) {
    if (!diff.is_object()) return std::nullopt;
    const bool hasStatus = diff.contains("status");
    const bool hasAgentStatus = diff.contains("agent_status");
    if (!hasStatus && !hasAgentStatus) return std::nullopt;
    if (hasStatus) {
        // On a const Json, operator[] requires the key to exist, which hasStatus has established.
        const Json& status = diff["status"];
        const std::optional<std::string_view> text =
            status.is_string() ? std::optional<std::string_view>(status.get_ref<const std::string&>()) : std::nullopt;
        // A session that is no longer occupied is idle whatever "agent_status" says in the same
        // diff.
        if (!chat_assembly::isOccupied(SessionRuntimeStatus::fromString(text))) return AgentStatus::idle;
    }
    if (hasAgentStatus) {
        const Json& agent = diff["agent_status"];
        if (agent.is_string()) return AgentStatus::fromString(agent.get_ref<const std::string&>());
        // A null or other non-string value clears the status to idle instead of keeping the
        // recorded one.
        return AgentStatus::idle;
    }
    // Only "status" came and the session is occupied, so the finer status stays: a recorded
    // compacting remains compacting, and with nothing recorded the result is idle.
    return recorded.value_or(AgentStatus::idle);
}

bool isRunningSubagentTextPart(const Part& part, bool occupied) {
    return occupied && part.type == PartType::text && !hasBlankText(part) && isOpenStatus(part);
}

bool isRunningSubagentTimelinePart(const Part& part, bool occupied) {
    if (!occupied) return false;
    if (part.type == PartType::text && !hasBlankText(part)) return isRunningSubagentTextPart(part, occupied);
    // A tool is judged by whether its state is terminal, not by isOpenStatus.
    if (part.type == PartType::tool && part.tool) return !chat_assembly::isTerminalToolTimelinePart(part);
    // Reached by reasoning and also by blank text, so an open text part without words counts as
    // running here but not in isRunningSubagentTextPart.
    return isOpenStatus(part);
}

std::optional<std::string> selectedSubagentStatus(const std::vector<Part>& parts, bool occupied) {
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!isRunningSubagentTimelinePart(*it, occupied)) continue;
        if (it->type == PartType::tool && it->tool) return std::string("tool_calling");
        if (it->type == PartType::reasoning) return std::string("reasoning");
        if (it->type == PartType::text) return std::string("streaming");
    }
    return std::nullopt;
}

// Does not check whether the session is occupied; the caller here asks only while it is.
std::optional<std::string> selectedSubagentCurrentTool(const std::vector<Part>& parts) {
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->type == PartType::tool && it->tool && !chat_assembly::isTerminalToolTimelinePart(*it)) {
            return it->tool->name;
        }
    }
    return std::nullopt;
}

std::string childPartRole(const Part& part) {
    if (const std::string* role = sharedText(part.metadata, "role")) {
        const std::string_view trimmed = trimWhitespace(*role);
        // The match is case-sensitive after trimming: " user " gives "user", while "User" gives
        // "assistant".
        if (trimmed == "user" || trimmed == "system" || trimmed == "assistant") return std::string(trimmed);
    }
    return "assistant";
}

std::optional<SubagentFallbackReport> subagentFallbackReport(const SubagentRuntimeState& runtime) {
    // An error outranks a result preview, but a blank error is passed over and the preview is
    // still tried.
    if (runtime.error) {
        const std::string_view error = trimWhitespace(*runtime.error);
        if (!error.empty()) return SubagentFallbackReport{std::string(error), true};
    }
    if (runtime.resultPreview) {
        const std::string_view preview = trimWhitespace(*runtime.resultPreview);
        if (!preview.empty()) return SubagentFallbackReport{std::string(preview), false};
    }
    return std::nullopt;
}

std::string subagentFallbackText(const SubagentFallbackReport& report) {
    return report.isFailure ? "Subagent failed: " + report.text : report.text;
}

std::vector<chat_assembly::TimelineItem> buildSelectedSubagentTranscript(const SubagentRuntimeState& runtime,
                                                                         const std::vector<Part>& parts,
                                                                         const std::optional<AgentStatus>& recorded,
                                                                         bool showToolTimeline) {
    using chat_assembly::TimelineItem;
    using Kind = chat_assembly::TimelineItemKind;
    const std::string& sid = runtime.subagentSessionId;
    const bool occupied = chat_assembly::isOccupied(runtime.runtimeStatus);
    // A compacting status recorded earlier has no effect once the session is no longer occupied.
    const bool compacting = occupied && recorded == AgentStatus::compacting;
    const bool hasRunningText =
        std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return isRunningSubagentTextPart(p, occupied); });

    chat_assembly::ProcessTimelineAccumulator acc("subagent_fold_" + sid);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        TimelineItem item;
        // The index into parts, not into the items: skipped tools leave gaps, so it must not be
        // counted separately.
        item.partIndex = i;
        item.time = part.createdAt;
        auto keyed = [&](std::string_view prefix) { return std::string(prefix) + sid + "_" + part.id; };
        if (part.type == PartType::tool && part.tool) {
            if (!showToolTimeline) continue;
            item.kind = Kind::toolEntry;
            item.key = keyed("active_subagent_tool_");
            // A blocked call stays visible even if it counts as terminal; other finished calls go
            // into the fold.
            if (!chat_assembly::isTerminalToolTimelinePart(part) || part.status == ToolPartState::blocked) {
                acc.addVisible(std::move(item));
            } else {
                const std::optional<DateTime> time = part.createdAt;
                acc.addProcess(std::move(item), time, chat_assembly::toolDurationMs(part), false, true);
            }
        } else if (part.type == PartType::text && !hasBlankText(part)) {
            const bool running = isRunningSubagentTextPart(part, occupied);
            // Kind and key change together when the text finishes: for session s1 and part p1,
            // "active_subagent_streaming_s1_p1" becomes "active_subagent_text_s1_p1".
            item.kind = running ? Kind::subagentStreaming : Kind::subagentText;
            item.key = keyed(running ? "active_subagent_streaming_" : "active_subagent_text_");
            item.text = std::string(trimWhitespace(*part.text));
            // While compacting, the text keeps its streaming kind but is not marked as streaming.
            item.isStreaming = running && !compacting;
            acc.addVisible(std::move(item));
        } else if (part.type == PartType::reasoning && !hasBlankText(part)) {
            item.kind = Kind::reasoning;
            item.key = keyed("active_subagent_reasoning_");
            item.text = std::string(trimWhitespace(*part.text));
            const std::optional<DateTime> time = part.createdAt;
            acc.addProcess(std::move(item), time, 0, true, false);
        } else {
            // Takes what the branches above leave over, such as reasoning that has no text yet.
            item.kind = Kind::subagentPart;
            item.key = keyed("active_subagent_part_");
            acc.addVisible(std::move(item));
        }
    }
    std::vector<TimelineItem> items = acc.buildReversed();
    // Tests the parts, not the items: a transcript whose tools are all hidden gets no fallback
    // report.
    if (parts.empty()) {
        if (const std::optional<SubagentFallbackReport> report = subagentFallbackReport(runtime)) {
            TimelineItem fallback;
            fallback.kind = Kind::subagentFallback;
            fallback.key = "active_subagent_fallback_" + sid;
            fallback.text = subagentFallbackText(*report);
            items.push_back(std::move(fallback));
        }
    }
    // Running text already shows that work goes on, so the indicator is left out then, except
    // during compaction.
    if (compacting || (occupied && !hasRunningText)) {
        TimelineItem thinking;
        thinking.kind = Kind::subagentThinking;
        thinking.key = "active_subagent_thinking_" + sid;
        if (compacting) thinking.text = "compacting";
        thinking.subagentTool = selectedSubagentCurrentTool(parts);
        // A tool still open in the parts is preferred to the one the runtime record names.
        if (!thinking.subagentTool) thinking.subagentTool = runtime.currentTool;
        thinking.subagentStatus = selectedSubagentStatus(parts, occupied);
        // Other occupied states without a running part leave the status empty.
        if (!thinking.subagentStatus && runtime.runtimeStatus == SessionRuntimeStatus::running) {
            thinking.subagentStatus = "streaming";
        }
        items.insert(items.begin(), std::move(thinking));
    }
    // Parts without an id share a key, such as "active_subagent_text_s1_" twice. This runs last so
    // that the fallback and the indicator are covered too.
    chat_assembly::makeItemKeysUnique(items);
    return items;
}

}  // namespace vondi::chat_subagent
