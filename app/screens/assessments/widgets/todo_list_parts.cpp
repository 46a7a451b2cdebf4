#include "app/screens/assessments/widgets/todo_list_parts.h"

#include "app/services/api/assessment_todos_api.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <set>

namespace quillory {

namespace {

std::string lowerCase(std::string_view text) {
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lowered);
    g_free(lowered);
    return out;
}

// The first code point of valid UTF-8 text in upper case, and where the rest starts.
std::pair<std::string, std::string_view> upperFirst(std::string_view text) {
    const gunichar first = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    if (first == static_cast<gunichar>(-1) || first == static_cast<gunichar>(-2)) return {std::string(text.substr(0, 1)), text.substr(1)};
    const auto rest = static_cast<std::size_t>(g_utf8_next_char(text.data()) - text.data());
    char buffer[6];
    const int length = g_unichar_to_utf8(g_unichar_toupper(first), buffer);
    return {std::string(buffer, static_cast<std::size_t>(length)), text.substr(rest)};
}

bool isHumanQuestion(const vondi::Message& message) {
    return message.messageType == "AGENT_QUESTION" && message.audience == "human";
}

}  // namespace

std::string todoPriorityLabel(const std::optional<std::string>& priority) {
    const std::string_view trimmed = vondi::trimWhitespace(priority ? std::string_view(*priority) : "medium");
    if (trimmed.empty()) return "Medium";
    auto [head, rest] = upperFirst(trimmed);
    return head + lowerCase(rest);
}

PaneTone todoPriorityTone(const std::optional<std::string>& priority) {
    const std::string lowered = priority ? lowerCase(*priority) : std::string();
    if (lowered == "blocker") return PaneTone::danger;
    if (lowered == "high") return PaneTone::warning;
    if (lowered == "low") return PaneTone::neutral;
    return PaneTone::primary;
}

int todoPriorityRank(const std::optional<std::string>& priority) {
    const std::string lowered = priority ? lowerCase(*priority) : std::string();
    if (lowered == "blocker") return 0;
    if (lowered == "high") return 1;
    if (lowered == "medium") return 2;
    if (lowered == "low") return 3;
    return 4;
}

std::string todoStatusLabel(const vondi::LineItem& task) {
    using S = vondi::ProcessingStatus;
    if (!task.status) return "Not started";
    switch (*task.status) {
    case S::queued: return "Pending";
    case S::notStarted: return "Not Started";
    case S::itemExisted: return "Already Exists";
    case S::inPreProcessing: return "Pre-Processing";
    case S::inProgress: return "Processing";
    case S::indexing: return "Indexing";
    case S::preprocessed: return "Pre-Processed";
    case S::succeeded: return "Completed";
    case S::errored: return "Failed";
    case S::cancelled: return "Cancelled";
    case S::expired: return "Expired";
    case S::draft: return "Draft";
    case S::archived: return "Archived";
    case S::published: return "Published";
    case S::submitted: return "Submitted";
    case S::approved: return "Approved";
    case S::underReview: return "Under Review";
    case S::rejected: return "Rejected";
    case S::todayActive: return "Today";
    case S::backlog: return "Backlog";
    case S::blocked: return "Blocked";
    }
    return "Not started";
}

std::string todoAssigneeLabel(const vondi::LineItem& task) {
    if (task.assignedUser.empty()) return {};
    const vondi::UserPtr& user = task.assignedUser.front();
    if (!user) return "Assigned";
    const std::string joined = user->firstName.value_or("") + " " + user->lastName.value_or("");
    const std::string_view name = vondi::trimWhitespace(joined);
    if (!name.empty()) return std::string(name);
    return user->email.value_or("Assigned");
}

const vondi::Message* openTodoQuestion(const vondi::LineItem& task) {
    std::set<std::string> answered;
    for (const auto& message : task.messages)
        if (message && message->answersQuestionId) answered.insert(*message->answersQuestionId);
    for (const auto& message : task.messages)
        if (message && isHumanQuestion(*message) && !answered.contains(message->id)) return message.get();
    return nullptr;
}

bool hasHumanTodoQuestion(const vondi::LineItem& task) {
    for (const auto& message : task.messages)
        if (message && isHumanQuestion(*message)) return true;
    return false;
}

std::string todoDetails(const AssessmentTodo& todo) {
    if (todo.details && !todo.details->empty()) return *todo.details;
    if (!todo.task) return {};
    AssessmentTodoGuidance guidance = AssessmentTodoGuidance::fromTask(*todo.task);
    return guidance.recommendedAction.empty() ? guidance.why : guidance.recommendedAction;
}

namespace {

std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

}  // namespace

std::string todoScopeLine(const AssessmentTodo& todo) {
    struct Count {
        std::int64_t count;
        const char* singular;
        const char* plural;
    };
    const Count counts[] = {{todo.annotationCount, "mark", "marks"},
                            {todo.sheetCount, "sheet", "sheets"},
                            {todo.lineItemCount, "row", "rows"},
                            {todo.componentCount, "component", "components"},
                            {todo.measurementCount, "measurement", "measurements"}};
    std::vector<std::string> parts;
    for (const Count& c : counts)
        if (c.count != 0) parts.push_back(std::to_string(c.count) + " " + (c.count == 1 ? c.singular : c.plural));
    if (auto left = todo.itemsLeft())
        parts.push_back(std::to_string(*left) + " left of " + std::to_string(todo.annotationCount));
    return joinParts(parts);
}

std::string todoResolutionSummary(const AssessmentTodo& todo) {
    std::string label = "Done";
    if (todo.resolution) {
        switch (*todo.resolution) {
        case TodoResolution::done: label = "Done"; break;
        case TodoResolution::confirmed:
        case TodoResolution::accepted: label = "Accepted"; break;
        case TodoResolution::corrected: label = "Corrected"; break;
        case TodoResolution::withdrawn: label = "Withdrawn"; break;
        case TodoResolution::fixed: label = "Fixed"; break;
        case TodoResolution::dismissed: label = "Dismissed"; break;
        case TodoResolution::cleared: label = "Cleared"; break;
        case TodoResolution::merged: label = "Merged"; break;
        }
    }
    std::vector<std::string> parts{label + " by " + todo.resolverLabel()};
    if (todo.resolvedAt) parts.push_back(todo.resolvedAt->toIso8601String().substr(0, 10));
    return joinParts(parts);
}

std::string_view todoTypeLabel(TodoType type) {
    switch (type) {
    case TodoType::assumption: return "Assumption";
    case TodoType::check: return "Check";
    case TodoType::task: break;
    }
    return "Task";
}

std::string_view todoTypePluralLabel(TodoType type) {
    switch (type) {
    case TodoType::assumption: return "Assumptions";
    case TodoType::check: return "Checks";
    case TodoType::task: break;
    }
    return "Tasks";
}

char32_t todoTypeIcon(TodoType type) {
    switch (type) {
    case TodoType::assumption: return 0xE1C2;  // lightbulb
    case TodoType::check: return 0xE219;       // clipboard-check
    case TodoType::task: break;
    }
    return 0xE16A;  // square-check-big
}

std::string todoInitials(std::string_view name) {
    std::string out;
    int words = 0;
    std::size_t at = 0;
    while (at < name.size() && words < 2) {
        while (at < name.size() && g_ascii_isspace(name[at])) ++at;
        if (at >= name.size()) break;
        std::size_t end = at;
        while (end < name.size() && !g_ascii_isspace(name[end])) ++end;
        out += upperFirst(name.substr(at, end - at)).first;
        ++words;
        at = end;
    }
    return out;
}

}  // namespace quillory
