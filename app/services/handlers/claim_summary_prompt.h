#pragma once

// The text a claim's summary is written from.

#include <string>
#include <vector>

namespace vondi {
class Event;
struct AgentMessage;
}  // namespace vondi

namespace quillory {

// The incident, the claim summary, the extracted details and the agent
// conversation, each section only with content, one empty line apart; empty
// when the claim has none of them.
std::string buildClaimSummaryPrompt(const vondi::Event& event, const std::vector<vondi::AgentMessage>& conversation);

}  // namespace quillory
