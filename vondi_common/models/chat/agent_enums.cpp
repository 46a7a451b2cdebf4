/*
 * Maps the chat enum wrappers to and from text through constant tables in which a word's position
 * equals the enumerator's numeric value. Writing indexes a table with the stored value; reading
 * finds the word with indexOf and casts its position back, falling back to a fixed enumerator when
 * nothing matches.
 */
#include "vondi_common/models/chat/agent_enums.h"

#include "vondi_common/utils/text.h"

#include <array>

namespace vondi {

namespace {

// Entries must stay in the order of AgentStatus::Value: position 7 holds "calling_ai" because
// callingAi is 7. An enumerator inserted without its entry at the same place here shifts the text
// of those after it.
constexpr std::array<std::string_view, 14> kAgentStatusWire = {
    "idle",      "thinking",  "sending",      "analyzing",   "continuing", "reasoning", "resuming",
    "calling_ai", "streaming", "tool_calling", "token_usage", "compacting", "retrying",  "saving"};
// Same order as the wire table; only positions 7, 9 and 10 are spelled differently.
constexpr std::array<std::string_view, 14> kAgentStatusNames = {
    "idle",     "thinking",  "sending",     "analyzing",  "continuing", "reasoning", "resuming",
    "callingAi", "streaming", "toolCalling", "tokenUsage", "compacting", "retrying",  "saving"};
constexpr std::array<std::string_view, 5> kAgentTypeWire = {"build", "plan", "orchestrator", "explore", "general"};
constexpr std::array<std::string_view, 6> kRuntimeStatusNames = {"idle",    "running",    "queued",
                                                                 "waiting", "unattached", "unknown"};
constexpr std::array<std::string_view, 4> kConnectionNames = {"disconnected", "connecting", "connected",
                                                              "reconnecting"};

// The search covers the first count entries, so a caller can hide trailing ones. count must not
// exceed N, since the index is not checked.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& table, std::string_view text,
                                   std::size_t count = N) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i] == text) return i;
    }
    return std::nullopt;
}

}  // namespace

std::string_view AgentStatus::wireValue() const { return kAgentStatusWire[v_]; }
std::string_view AgentStatus::name() const { return kAgentStatusNames[v_]; }
AgentStatus AgentStatus::fromString(std::optional<std::string_view> text) {
    if (!text) return idle;
    if (auto i = indexOf(kAgentStatusWire, *text)) return static_cast<Value>(*i);
    return idle;
}

std::string_view AgentType::wireValue() const { return kAgentTypeWire[v_]; }
AgentType AgentType::fromString(std::optional<std::string_view> text) {
    if (!text) return build;
    if (auto i = indexOf(kAgentTypeWire, *text)) return static_cast<Value>(*i);
    return build;
}

std::string_view SessionRuntimeStatus::name() const { return kRuntimeStatusNames[v_]; }
SessionRuntimeStatus SessionRuntimeStatus::fromString(std::optional<std::string_view> text) {
    if (!text) return unknown;
    // " Running " becomes "running", found at 1, which is the value of running.
    std::string word = lowerAscii(trimWhitespace(*text));
    // "unknown" itself is no match: it is what every other text gives anyway.
    if (auto i = indexOf(kRuntimeStatusNames, word, 5)) return static_cast<Value>(*i);
    return unknown;
}

std::string_view SseConnectionStatus::name() const { return kConnectionNames[v_]; }
std::string SseConnectionStatus::toString() const { return "SseConnectionStatus." + std::string(name()); }

}  // namespace vondi
