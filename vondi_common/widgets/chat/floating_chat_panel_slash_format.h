#pragma once

// The texts the chat panel adds for a slash command's reply: cron-job lists,
// goal summaries, context usage and session status. No widgets here, so the
// formatting is tested and fuzzed without a display.

#include <cstdint>
#include <string>

namespace vondi {

class Json;

namespace chat_slash {

// The system message for a reply object {"success", "command", "message",
// "data"}. A reply that is not an object, or a text field holding something
// else, throws std::runtime_error: the caller shows it as a failure.
std::string formatSlashCommandResult(const Json& reply);
// "context" or "status": the lines present in data, or fallback when none is.
std::string formatSessionInfo(const std::string& command, const std::string& fallback, const Json& data);
// Digits grouped by "," from the right; "-" before a negative number.
std::string formatThousands(std::int64_t value);
// The non-empty ones of id, status, cron expression, time zone and prompt, joined by " · ".
std::string formatCronJobLine(const Json& job);

}  // namespace chat_slash
}  // namespace vondi
