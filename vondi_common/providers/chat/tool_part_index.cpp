/*
 * Maps part ids and tool call ids to their first positions and keeps sets of the finished ones. A
 * full walk in follow fills the tables through add; noteUpsert then carries them to the next
 * timeline, rebuilding when an entry could become stale. The lookups read the tables as they
 * stand, so follow or noteUpsert must have run for the timeline in question.
 */
#include "vondi_common/providers/chat/tool_part_index.h"

#include <algorithm>

namespace vondi {

namespace {

// The call id a part is found by: none without tool data or with an empty id.
std::optional<std::string_view> callKey(const Part& part) {
    if (!part.tool || part.tool->toolCallId.empty()) return std::nullopt;
    return std::string_view(part.tool->toolCallId);
}

bool isFinished(const Part& part) { return part.status && part.status->isFinished(); }

template <typename Map>
std::optional<std::size_t> lookUp(const Map& map, std::string_view key) {
    if (key.empty()) return std::nullopt;
    auto found = map.find(std::string(key));
    if (found == map.end()) return std::nullopt;
    return found->second;
}

}  // namespace

void ToolPartIndex::add(const Part& part, std::size_t at) {
    const std::optional<std::string_view> call = callKey(part);
    // emplace leaves an existing key alone: an id seen at 2 and again at 5 stays at 2.
    if (!part.id.empty()) firstById_.emplace(part.id, at);
    if (call) firstByCall_.emplace(*call, at);
    if (!isFinished(part)) return;
    if (!part.id.empty()) finishedIds_.emplace(part.id);
    if (call) finishedCalls_.emplace(*call);
}

void ToolPartIndex::follow(const PartList& timeline) {
    // The null test lets noteUpsert force a rebuild by clearing indexed_.
    if (indexed_ && indexed_ == timeline) return;
    firstById_.clear();
    firstByCall_.clear();
    finishedIds_.clear();
    finishedCalls_.clear();
    std::size_t at = 0;
    for (const Part& part : timeline) add(part, at++);
    indexed_ = timeline;
}

std::optional<std::size_t> ToolPartIndex::find(std::string_view partId, std::string_view toolCallId) const {
    const std::optional<std::size_t> byCall = lookUp(firstByCall_, toolCallId);
    const std::optional<std::size_t> byId = lookUp(firstById_, partId);
    // With the call at 7 and the id at 3 the answer is 3, the part a walk from the front meets
    // first.
    if (byCall && byId) return std::min(*byCall, *byId);
    return byCall ? byCall : byId;
}

bool ToolPartIndex::hasFinished(std::string_view partId, std::string_view toolCallId) const {
    return (!partId.empty() && finishedIds_.contains(std::string(partId))) ||
           (!toolCallId.empty() && finishedCalls_.contains(std::string(toolCallId)));
}

void ToolPartIndex::noteUpsert(const PartList& next, std::size_t at, const Part& part) {
    if (!indexed_ || at > indexed_->size()) {
        indexed_ = nullptr;
        follow(next);
        return;
    }
    if (at == indexed_->size()) {
        add(part, at);
        indexed_ = next;
        return;
    }
    // A replacement under the same keys that stays finished once finished
    // moves no first place and finishes nothing that was not; anything else
    // is indexed afresh.
    const Part& before = (*indexed_)[at];
    const bool sameKeys = before.id == part.id && callKey(before) == callKey(part);
    if (!sameKeys || (isFinished(before) && !isFinished(part))) {
        indexed_ = nullptr;
        follow(next);
        return;
    }
    // Known keys keep their places, so this can only add a newly finished part to the sets.
    add(part, at);
    indexed_ = next;
}

}  // namespace vondi
