#pragma once

// The texts of a take-off update, apart from any widget: a change's line,
// the agent's line and the message of a failed update.

#include <exception>
#include <string>

namespace quillory {

struct TakeoffLineItemChange;
struct TakeoffUpdateResult;

// "Wall framing 12 → 12.50 m".
std::string takeoffChangeText(const TakeoffLineItemChange& change);
// "No agent session needed", "1 new mark sent to Oxa", "2 new marks sent to Oxa".
std::string takeoffSentToOxaText(const TakeoffUpdateResult& result);
// The server's message (with ". Nothing was changed." when its body says so),
// or "Failed to update the take-off" when there is none to show.
std::string takeoffUpdateFailureText(const std::exception_ptr& error);

}  // namespace quillory
