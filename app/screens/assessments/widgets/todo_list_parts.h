#pragma once

// What the to-do views share: labels, tones, ranks and one-line summaries of a
// to-do and its task, and one grouping function. No GTK here.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/tender/widgets/pane_kit_format.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vondi {
class LineItem;
class Message;
}  // namespace vondi

namespace quillory {

// "medium" when absent; trimmed; first code point upper case, the rest lower.
std::string todoPriorityLabel(const std::optional<std::string>& priority);
// Tone and rank compare the lower-cased priority as stored, without trimming.
PaneTone todoPriorityTone(const std::optional<std::string>& priority);
// 0 blocker … 3 low; anything else, absent included, 4.
int todoPriorityRank(const std::optional<std::string>& priority);

std::string todoStatusLabel(const vondi::LineItem& task);
// Only the first assignee counts; empty when there is none.
std::string todoAssigneeLabel(const vondi::LineItem& task);
// The first agent question for a person that no message of the task answers.
const vondi::Message* openTodoQuestion(const vondi::LineItem& task);
bool hasHumanTodoQuestion(const vondi::LineItem& task);

std::string todoDetails(const AssessmentTodo& todo);
// "3 marks · 1 sheet · 2 left of 3"; empty when nothing is counted.
std::string todoScopeLine(const AssessmentTodo& todo);
// "Dismissed by a person · 2024-05-01".
std::string todoResolutionSummary(const AssessmentTodo& todo);

std::string_view todoTypeLabel(TodoType type);
std::string_view todoTypePluralLabel(TodoType type);
// The type's glyph in the pane icon font, the same wherever the type is named.
char32_t todoTypeIcon(TodoType type);

// Up to two initials: the first code point of the first two words, upper case.
std::string todoInitials(std::string_view name);

template <typename T>
struct TodoGroup {
    std::string key;
    std::vector<T> items;
};

// Groups in first-seen key order; items keep their order inside a group.
template <typename T>
std::vector<TodoGroup<T>> groupBy(const std::vector<T>& items, const std::function<std::string(const T&)>& keyOf) {
    std::vector<TodoGroup<T>> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const T& item : items) {
        std::string key = keyOf(item);
        auto [at, added] = index.try_emplace(key, groups.size());
        if (added) groups.push_back({std::move(key), {}});
        groups[at->second].items.push_back(item);
    }
    return groups;
}

}  // namespace quillory
