#pragma once

// Stream payloads that the session state keeps: the agent's to-do items and
// the last change of the session's workspace.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class Json;

struct GoAgentTodoItem {
    std::string id;
    std::string content;
    // "pending" when not given.
    std::string status = "pending";

    // "priority", "assignee" (texts) and "humanOwned" (a flag) must hold their
    // kind though they are not kept; a wrong JSON type raises TypeError.
    static GoAgentTodoItem fromJson(const Json& json);
};

class WorkspacePathEventKind {
public:
    enum Value : std::uint8_t { created, changed, removed };
    constexpr WorkspacePathEventKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // "WorkspacePathEventKind.created"
    std::string toString() const;
    // The exact name; anything else gives none.
    static std::optional<WorkspacePathEventKind> fromString(std::string_view text);

private:
    Value v_;
};

struct WorkspacePathEvent {
    std::string path;
    WorkspacePathEventKind kind = WorkspacePathEventKind::changed;

    // None for a blank path or an unknown kind.
    static std::optional<WorkspacePathEvent> fromJson(const Json& json);
};

struct WorkspaceChangedEventData {
    std::vector<WorkspacePathEvent> changes;
    // Only the JSON value true counts.
    bool rescan = false;

    // Elements of "changes" that are no object or give no event are left out.
    static WorkspaceChangedEventData fromJson(const Json& json);
};

}  // namespace vondi
