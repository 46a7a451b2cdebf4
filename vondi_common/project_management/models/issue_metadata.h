#pragma once

// The structured fields of bugs, stories, sprints and epics, carried as a
// hidden block at the end of a task's description:
//
//   <!-- ovrin-meta
//   {"severity":"HIGH"}
//   ovrin-meta -->
//
// and the done/total count of a container task's subtree.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class LineItem;

struct AcceptanceCriterion {
    std::string text{};
    bool done = false;

    // "text" defaults to "", "done" to false; another type raises TypeError.
    static AcceptanceCriterion fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AcceptanceCriterion&) const = default;
};

class IssueMetadata {
public:
    std::optional<std::string> severity;
    std::vector<std::string> reproSteps;
    std::optional<std::string> expectedBehavior;
    std::optional<std::string> actualBehavior;
    std::optional<std::string> environment;
    std::optional<std::string> userStoryAs;
    std::optional<std::string> userStoryIWant;
    std::optional<std::string> userStorySoThat;
    std::vector<AcceptanceCriterion> acceptanceCriteria;
    std::optional<std::string> sprintGoal;
    std::optional<std::string> epicGoal;
    // A 32-bit ARGB colour as the JSON integer was; views take its low 32 bits.
    std::optional<std::int64_t> epicColorArgb;

    // The first block's fields. No description or no block gives empty
    // metadata; so does a damaged block, with the warning
    // "IssueMetadata.parse failed: <error>". Never throws.
    static IssueMetadata parse(std::optional<std::string_view> description);
    // The description without any block, trimmed; "" for none.
    static std::string stripMeta(std::optional<std::string_view> description);

    // The description to store: visible, a line feed and the block of the set
    // fields (written even when none is set), or the block alone for "".
    // visible should hold no block: pass stripMeta's text.
    std::string embed(std::string_view visible) const;

    // The fields as embed writes them, in its order.
    Json toJson() const;

    IssueMetadata copyWith(std::optional<std::optional<std::string>> severity = std::nullopt,
                           std::optional<std::vector<std::string>> reproSteps = std::nullopt,
                           std::optional<std::optional<std::string>> expectedBehavior = std::nullopt,
                           std::optional<std::optional<std::string>> actualBehavior = std::nullopt,
                           std::optional<std::optional<std::string>> environment = std::nullopt,
                           std::optional<std::optional<std::string>> userStoryAs = std::nullopt,
                           std::optional<std::optional<std::string>> userStoryIWant = std::nullopt,
                           std::optional<std::optional<std::string>> userStorySoThat = std::nullopt,
                           std::optional<std::vector<AcceptanceCriterion>> acceptanceCriteria = std::nullopt,
                           std::optional<std::optional<std::string>> sprintGoal = std::nullopt,
                           std::optional<std::optional<std::string>> epicGoal = std::nullopt,
                           std::optional<std::optional<std::int64_t>> epicColorArgb = std::nullopt) const;

    bool operator==(const IssueMetadata&) const = default;
};

// How much of a container task's subtree is done: its leaf tasks and bugs.
struct IssueRollup {
    int total = 0;
    int completed = 0;

    // Depth first from task, each id once: a task with children counts
    // through them; a childless TASK or BUG counts, as completed when it
    // succeeded or was approved.
    static IssueRollup of(const LineItem& task);

    bool operator==(const IssueRollup&) const = default;
};

}  // namespace vondi
