#pragma once

// The server's slash-command catalogue, shared by every session; the
// composer matches against it (and against nothing while it loads or failed).

#include "engine/state/state.h"
#include "vondi_common/models/chat/agent_slash_command_entry.h"

#include <vector>

namespace vondi {

// Disposed when nothing watches it; a failed load is its error.
extern const engine::FutureProvider<std::vector<AgentSlashCommandEntry>> goAgentSlashCommandsProvider;

}  // namespace vondi
