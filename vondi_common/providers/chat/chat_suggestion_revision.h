#pragma once

// A digest of what the agent and the user last saw in a chat: it changes
// whenever a suggestion for the composer would change, so the opening
// suggestion and the panel's inline completion start over on a new value.

#include <string>

namespace vondi {

struct GoAgentSessionState;

// "<session id>:running" while the session is busy (the id "null" without a
// session); otherwise the SHA-256 (64 lower-case hex digits) of the compact
// JSON of the last messages, tool parts, goal, plan, to-dos and question.
std::string chatSuggestionRevision(const GoAgentSessionState& state);

}  // namespace vondi
