/*
 * Reads to-do items and workspace changes out of stream payloads. A workspace change is read from
 * the outside in: the event data walks its list, each object goes to the path event reader, and
 * that reader turns the kind word into an enumerator. Unknown or incomplete path events vanish
 * from the list, whereas members of a wrong JSON type raise an error.
 */
#include "vondi_common/models/chat/agent_payloads.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <array>

namespace vondi {

namespace {
// Indexed by WorkspacePathEventKind::Value and searched to get it back, so the order must match
// the enumerators.
constexpr std::array<std::string_view, 3> kPathEventKinds = {"created", "changed", "removed"};
}  // namespace

GoAgentTodoItem GoAgentTodoItem::fromJson(const Json& json) {
    requireObject(json);
    GoAgentTodoItem item;
    item.id = optionalText(json, "id").value_or("");
    item.content = optionalText(json, "content").value_or("");
    item.status = optionalText(json, "status").value_or("pending");
    // These three calls are made for the type error they can raise; their results are dropped on
    // purpose.
    optionalText(json, "priority");
    optionalText(json, "assignee");
    optionalBool(json, "humanOwned");
    return item;
}

std::string_view WorkspacePathEventKind::name() const { return kPathEventKinds[v_]; }
std::string WorkspacePathEventKind::toString() const { return "WorkspacePathEventKind." + std::string(name()); }
std::optional<WorkspacePathEventKind> WorkspacePathEventKind::fromString(std::string_view text) {
    for (std::size_t i = 0; i < kPathEventKinds.size(); ++i) {
        if (kPathEventKinds[i] == text) return static_cast<Value>(i);
    }
    return std::nullopt;
}

std::optional<WorkspacePathEvent> WorkspacePathEvent::fromJson(const Json& json) {
    requireObject(json);
    std::string path(trimWhitespace(optionalText(json, "path").value_or("")));
    // Read before the blank-path test, so a kind of the wrong JSON type raises even when the path
    // is blank.
    auto kindText = optionalText(json, "kind");
    if (path.empty() || !kindText) return std::nullopt;
    auto kind = WorkspacePathEventKind::fromString(*kindText);
    if (!kind) return std::nullopt;
    return WorkspacePathEvent{std::move(path), *kind};
}

WorkspaceChangedEventData WorkspaceChangedEventData::fromJson(const Json& json) {
    requireObject(json);
    WorkspaceChangedEventData data;
    if (const Json* changes = presentMember(json, "changes")) {
        if (!changes->is_array()) throwWrongType(*changes, "List<dynamic>?", "changes");
        for (const Json& element : *changes) {
            if (!element.is_object()) continue;
            // A none result skips just this element, but a TypeError from inside it, as for a
            // numeric path, ends the whole read.
            if (auto event = WorkspacePathEvent::fromJson(element)) data.changes.push_back(std::move(*event));
        }
    }
    const Json* rescan = json.findMember("rescan");
    // The text "true" leaves rescan false instead of raising.
    data.rescan = rescan && rescan->is_boolean() && rescan->get<bool>();
    return data;
}

}  // namespace vondi
