#include "app/models/assessment_todo.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <array>

namespace quillory {

using vondi::Json;

namespace {

constexpr std::array<std::string_view, 3> kTodoTypes = {"task", "assumption", "check"};
constexpr std::array<std::string_view, 3> kResolvers = {"person", "agent", "system"};
constexpr std::array<std::string_view, 9> kResolutions = {"done",     "confirmed", "corrected",
                                                          "withdrawn", "accepted", "fixed",
                                                          "dismissed", "cleared",  "merged"};
constexpr std::array<std::string_view, 6> kItemKinds = {"finding",     "lineItem",   "component",
                                                        "measurement", "annotation", "sheet"};

// The position of a JSON text among names, matched exactly.
template <std::size_t N>
std::optional<std::size_t> namePosition(const std::array<std::string_view, N>& names, const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == value->stringRef()) return i;
    }
    return std::nullopt;
}

std::string trimmed(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }

std::optional<std::string> personName(const Json& person) {
    const std::string first = vondi::optionalText(person, "firstName").value_or("");
    const std::string last = vondi::optionalText(person, "lastName").value_or("");
    std::optional<std::string> email = vondi::optionalText(person, "email");
    std::string name = trimmed(first + " " + last);
    if (!name.empty()) return name;
    return email;
}

std::int64_t countOr0(const Json& json, std::string_view key) {
    return vondi::optionalTruncatedInt(json, key).value_or(0);
}

}  // namespace

std::string_view TodoType::name() const { return kTodoTypes[v_]; }
TodoType TodoType::parse(const Json* value) {
    if (auto i = namePosition(kTodoTypes, value)) return TodoType(static_cast<Value>(*i));
    return task;
}

std::string_view TodoResolver::name() const { return kResolvers[v_]; }
std::optional<TodoResolver> TodoResolver::parse(const Json* value) {
    if (auto i = namePosition(kResolvers, value)) return TodoResolver(static_cast<Value>(*i));
    return std::nullopt;
}

std::string_view TodoResolution::name() const { return kResolutions[v_]; }
std::optional<TodoResolution> TodoResolution::parse(const Json* value) {
    if (auto i = namePosition(kResolutions, value)) return TodoResolution(static_cast<Value>(*i));
    return std::nullopt;
}

std::string_view TodoItemKind::name() const { return kItemKinds[v_]; }
TodoItemKind TodoItemKind::parse(const Json* value) {
    if (auto i = namePosition(kItemKinds, value)) return TodoItemKind(static_cast<Value>(*i));
    return finding;
}

AssessmentTodo AssessmentTodo::fromJson(const Json& json) {
    vondi::requireObject(json);
    AssessmentTodo out;
    out.task = vondi::LineItem::fromJson(json);
    out.todoType = TodoType::parse(json.findMember("todoType"));
    out.status = vondi::upperCaseForMatching(textOrEmpty(json, "status"));
    if (const Json* details = json.findMember("details"); details && details->is_string()) {
        std::string text = trimmed(details->stringRef());
        if (text.empty() || text.front() != '{') out.details = std::move(text);
    }
    out.resolution = TodoResolution::parse(json.findMember("resolution"));
    out.resolvedBy = TodoResolver::parse(json.findMember("resolvedBy"));
    if (const Json* user = json.findMember("resolvedByUser"); user && user->is_object()) {
        out.resolvedByUser = personName(*user);
    }
    if (std::optional<std::string> at = vondi::optionalText(json, "resolvedAt")) {
        try {
            out.resolvedAt = vondi::SkeletonModel::parseDateTimeText(*at);
        } catch (const vondi::FormatException&) {
            // An unreadable time is left out rather than failing the to-do.
        }
    }
    out.resolutionNote = vondi::optionalText(json, "resolutionNote");
    out.lineItemCount = countOr0(json, "lineItemCount");
    if (const Json* targets = vondi::presentMember(json, "targetLineItems")) {
        if (!targets->is_array()) vondi::throwWrongType(*targets, "List<dynamic>?", "targetLineItems");
        for (const Json& target : *targets) {
            const Json* id = target.findMember("id");
            if (id && id->is_string()) out.targetLineItems.push_back(id->stringRef());
        }
    }
    out.componentCount = countOr0(json, "componentCount");
    out.measurementCount = countOr0(json, "measurementCount");
    out.annotationCount = countOr0(json, "annotationCount");
    out.sheetCount = countOr0(json, "sheetCount");
    out.coveredRefCount = countOr0(json, "coveredRefCount");
    checkTexts(json, {"todoKey"});
    return out;
}

std::string AssessmentTodo::name() const {
    if (task && task->name) return *task->name;
    return "Untitled to-do";
}

bool AssessmentTodo::isDone() const {
    if (resolution) return true;
    return status == "SUCCEEDED" || status == "CANCELLED" || status == "APPROVED";
}

std::optional<std::int64_t> AssessmentTodo::itemsLeft() const {
    if (coveredRefCount != 0 && coveredRefCount < annotationCount) return annotationCount - coveredRefCount;
    return std::nullopt;
}

std::string AssessmentTodo::resolverLabel() const {
    if (!resolvedBy) return "unknown";
    switch (*resolvedBy) {
        case TodoResolver::person:
            return resolvedByUser.value_or("a person");
        case TodoResolver::agent:
            return "Oxa";
        case TodoResolver::system:
            return "the system";
    }
    return "unknown";
}

TodoTypeCount TodoTypeCount::fromJson(const Json& json) {
    vondi::requireObject(json);
    return TodoTypeCount{countOr0(json, "open"), countOr0(json, "done")};
}

TodoItem TodoItem::fromJson(const Json& json) {
    vondi::requireObject(json);
    TodoItem out;
    out.kind = TodoItemKind::parse(json.findMember("kind"));
    out.label = textOrEmpty(json, "label");
    out.id = vondi::optionalText(json, "id");
    out.reference = vondi::optionalText(json, "ref");
    out.fileUid = vondi::optionalText(json, "fileUid");
    out.page = vondi::optionalTruncatedInt(json, "page");
    out.layer = vondi::optionalText(json, "layer");
    out.decided = vondi::optionalBool(json, "decided").value_or(false);
    out.value = vondi::optionalDouble(json, "value");
    out.unit = vondi::optionalText(json, "unit");
    out.cost = vondi::optionalDouble(json, "cost");
    out.fixHint = vondi::optionalText(json, "fixHint");
    out.markIds = vondi::optionalTextList(json, "markIds").value_or(std::vector<std::string>{});
    checkLists(json, {"lineItemIds", "measurementIds", "componentIds"});
    return out;
}

bool TodoItem::fixedByProperties() const {
    if (kind != TodoItemKind::finding || markIds.empty()) return false;
    const std::string_view key = id ? std::string_view(*id) : std::string_view();
    const std::size_t tilde = key.find('~');
    if (tilde == std::string_view::npos) return false;
    const std::string_view check = key.substr(0, tilde);
    if (check == "build_up_thickness" || check == "height_disputed") return true;
    if (check != "model_gap") return false;
    const std::string_view rest = key.substr(tilde + 1);
    const std::size_t slash = rest.find('/');
    const std::string_view property = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return property == "wall_thickness_m" || property == "slab_thickness_m" || property.starts_with("z.") ||
           property.starts_with("section.");
}

}  // namespace quillory
