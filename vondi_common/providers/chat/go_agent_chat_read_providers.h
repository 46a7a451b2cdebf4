#pragma once

// The read-side pieces the chat panel watches beside the session state: the
// agent's board tasks, whether manual compaction is worth offering, the
// opening suggestion for an idle composer, and pages of message history.
// Every family is dropped when nothing watches it.

#include "engine/state/providers.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/go_agent_board_task.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct GoAgentSessionState;

struct GoAgentCompactionMetrics {
    bool offerManualCompaction = false;

    // True when a threshold is known and the last input is above half of it.
    static GoAgentCompactionMetrics of(const GoAgentSessionState& state);
    // By value, so watchers hear of a change of the flag only.
    bool operator==(const GoAgentCompactionMetrics&) const = default;
};

// One opening suggestion per chat and composer context.
struct GoAgentOpeningSuggestionKey {
    std::string sessionKey;
    std::string composerContext;

    using OwnsItsData = void;  // a family key
    bool operator==(const GoAgentOpeningSuggestionKey&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

// One page of a session's history; every distinct request is a member of its own.
struct GoAgentMessageHistoryRequest {
    std::optional<std::string> anchorMessageId;
    std::optional<std::int64_t> page;
    std::int64_t pageSize = 0;
    AgentMessageHistoryRole role = AgentMessageHistoryRole::dialogue;
    std::string sessionId;

    using OwnsItsData = void;  // a family key
    bool operator==(const GoAgentMessageHistoryRequest& other) const;
    std::size_t hash() const;
    std::string toString() const;
};

// Keyed by the chat session key. Reloads when the server session id changes
// and whenever the session controller invalidates the family (on
// "connected", "board.snapshot" and "todos_updated").
extern const engine::FutureProviderFamily<std::vector<GoAgentBoardTask>, std::string> goAgentBoardTasksProvider;

// Keyed by the chat session key.
extern const engine::ProviderFamily<GoAgentCompactionMetrics, std::string> goAgentCompactionMetricsProvider;

// The server's suggested prompt while the session is idle, "" otherwise or on
// any failure. A new revision, a change of idleness or of the session id, or
// the last watcher leaving aborts the request in flight.
extern const engine::FutureProviderFamily<std::string, GoAgentOpeningSuggestionKey> goAgentOpeningSuggestionProvider;

extern const engine::FutureProviderFamily<AgentMessageHistoryPage, GoAgentMessageHistoryRequest>
    goAgentMessageHistoryProvider;

}  // namespace vondi
