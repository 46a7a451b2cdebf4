#pragma once

// Where each part id and tool call id first stands on one tool timeline, and
// which of them are finished, so a streamed part finds its place without a
// walk of the whole timeline. Kept beside the timeline it was built for and
// rebuilt when handed another.

#include "vondi_common/models/chat/chat_message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vondi {

class ToolPartIndex {
public:
    // Indexes the timeline unless it is the one indexed last.
    void follow(const PartList& timeline);
    // What findToolPart gives on the followed timeline.
    std::optional<std::size_t> find(std::string_view partId, std::string_view toolCallId) const;
    // A finished part of the followed timeline has the part id or the call id.
    bool hasFinished(std::string_view partId, std::string_view toolCallId) const;
    // Follows next, made from the followed timeline by replacing the part at
    // `at` (or adding one when `at` is its size) with `part`.
    void noteUpsert(const PartList& next, std::size_t at, const Part& part);

private:
    void add(const Part& part, std::size_t at);

    PartList indexed_;
    std::unordered_map<std::string, std::size_t> firstById_;
    std::unordered_map<std::string, std::size_t> firstByCall_;
    std::unordered_set<std::string> finishedIds_;
    std::unordered_set<std::string> finishedCalls_;
};

}  // namespace vondi
