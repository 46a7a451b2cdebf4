#pragma once

// Short progress labels for the agent tool that is running ("Reading file"),
// shown by the chat's thinking indicator and the guided agent card.

#include <optional>
#include <string_view>

namespace vondi {

// The label of toolId (exact, case-sensitive); none for none, an empty id or
// an id without a label, where the caller shows its own fallback.
std::optional<std::string_view> agentToolLabel(std::optional<std::string_view> toolId);

}  // namespace vondi
