// Reply texts of slash commands.

#include "vondi_common/widgets/chat/floating_chat_panel_slash_format.h"

#include "vondi_common/utils/json.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vondi::chat_slash {

namespace {

// A text member, "" when absent or null; any other type fails the formatting.
std::string textField(const Json& object, std::string_view key) {
    // Null and absent are treated alike, so callers only have to test for an empty string.
    const Json* value = object.findMember(key);
    if (!value || value->is_null()) return "";
    if (!value->is_string()) throw std::runtime_error("\"" + std::string(key) + "\" is not text");
    return value->get<std::string>();
}

// Like textField, but keeps "absent" apart from an empty text. formatSlashCommandResult relies on
// this: a given empty message is used as it is, and only a missing one is replaced.
std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const Json* value = object.findMember(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw std::runtime_error("\"" + std::string(key) + "\" is not text");
    return value->get<std::string>();
}

// An integer, or a finite float truncated; anything else (NaN, infinities,
// values beyond 64 bits, non-numbers) is absent.
std::optional<std::int64_t> count(const Json& object, std::string_view key) {
    const Json* value = object.findMember(key);
    if (!value) return std::nullopt;
    // Handled before the signed case, because an unsigned value above INT64_MAX would turn
    // negative when read as a signed one.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Truncation goes towards zero: 12.9 counts as 12 and -12.9 as -12.
        const double d = std::trunc(value->get<double>());
        // 2^63 is the first double outside the range; -2^63 is inside.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Accepts integers as well as floats; a non-finite value counts as absent and so does not reach
// the output.
std::optional<double> real(const Json& object, std::string_view key) {
    const Json* value = object.findMember(key);
    if (!value || !value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Strict: only a JSON true passes, while 1 and "true" count as false.
bool isTrue(const Json& object, std::string_view key) {
    const Json* value = object.findMember(key);
    return value && value->is_boolean() && value->get<bool>();
}

// Puts the separator between parts only; an empty list gives "".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string fixed(double value, int decimals) {
    // snprintf is bounded by the buffer, so a number too long for it is cut at 63 characters
    // instead of overrunning it.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Marks a missing count with "?", so that it cannot be mistaken for a real zero.
std::string groupedOrUnknown(const std::optional<std::int64_t>& value) {
    return value ? formatThousands(*value) : "?";
}

// Builds up to four lines: message, objective, facts and blocker, leaving out those without
// content. With status "active", completed 2 and total 5, the facts line reads "active · 2/5". If
// the data does not say that a goal exists, the message stands alone.
std::string goalSummary(const std::string& message, const Json& data) {
    if (!isTrue(data, "exists")) return message;
    const std::string objective = textField(data, "objective");
    const std::string status = textField(data, "status");
    const std::optional<std::string> blocker = optionalText(data, "blocker");
    std::vector<std::string> facts;
    if (!status.empty()) facts.push_back(status);
    const Json* completed = data.findMember("completed");
    const Json* total = data.findMember("total");
    // Progress is shown only when both numbers are there, as one half alone would say little.
    if (completed && !completed->is_null() && total && !total->is_null()) {
        // Strings are taken as they are, since dump would put quotes around them; other types are
        // shown as their JSON text.
        auto shown = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
        facts.push_back(shown(*completed) + "/" + shown(*total));
    }
    std::vector<std::string> lines{message};
    if (!objective.empty()) lines.push_back(objective);
    if (!facts.empty()) lines.push_back(joined(facts, " · "));
    if (blocker && !blocker->empty()) lines.push_back("blocked: " + *blocker);
    return joined(lines, "\n");
}

}  // namespace

std::string formatThousands(std::int64_t value) {
    // Unsigned magnitude: the most negative value has no positive counterpart.
    const bool negative = value < 0;
    // Negating in unsigned arithmetic is well defined for the whole range: the most negative value
    // yields 2^63, which fits in 64 unsigned bits.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    if (negative) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the number of digits left is a multiple of three. For 1234567 that
        // is before the digits at index 1 (6 left) and 4 (3 left), giving 1,234,567; the test on i
        // prevents a leading comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Describes one job as its non-empty fields in fixed order. Both id and cron expression have a
// second key that is tried when the first is absent, null or empty. A field of the wrong type
// throws, which fails the whole reply and not just this line.
std::string formatCronJobLine(const Json& job) {
    std::string id = textField(job, "id");
    if (id.empty()) id = textField(job, "uid");
    std::string cron = textField(job, "cron_expr");
    if (cron.empty()) cron = textField(job, "cronExpr");
    std::vector<std::string> parts;
    // Elements of an initializer list are const, so the loop takes copies and moves from those.
    for (std::string part : {id, textField(job, "status"), cron, textField(job, "timezone"), textField(job, "prompt")}) {
        if (!part.empty()) parts.push_back(std::move(part));
    }
    return joined(parts, " · ");
}

// Formats the usage report for "context" and the status report for any other command. Counts that
// are absent or unusable drop their line or show as "?", while a text field of the wrong type
// throws.
std::string formatSessionInfo(const std::string& command, const std::string& fallback, const Json& data) {
    std::vector<std::string> lines;
    const std::string modelName = textField(data, "model_name");
    const std::optional<std::int64_t> messages = count(data, "message_count");
    const std::optional<std::int64_t> total = count(data, "total_tokens");
    if (command == "context") {
        if (!modelName.empty()) {
            const std::optional<std::string> override = optionalText(data, "model_override");
            lines.push_back("Model: " + modelName + (override && !override->empty() ? " (override)" : ""));
        }
        if (messages) lines.push_back("Messages: " + std::to_string(*messages));
        const std::optional<std::int64_t> limit = count(data, "context_limit");
        const std::optional<std::int64_t> last = count(data, "last_input_tokens");
        // The limit must be positive, as it is the divisor. With 50000 of 200000 the line is
        // "Context: 50,000 / 200,000 (25.0%)"; without a last input count the used part shows as
        // "?" and the percentage is left out.
        if (limit && *limit > 0) {
            if (last) {
                const double percent = static_cast<double>(*last) / static_cast<double>(*limit) * 100.0;
                lines.push_back("Context: " + formatThousands(*last) + " / " + formatThousands(*limit) + " (" +
                                fixed(percent, 1) + "%)");
            } else {
                lines.push_back("Context: ? / " + formatThousands(*limit));
            }
        }
        // This branch adds at least one line either way, so the fallback at the end can apply only
        // to the status report.
        if (!total || *total <= 0) {
            lines.push_back("Tokens: no usage data yet");
        } else {
            lines.push_back("Input: " + groupedOrUnknown(count(data, "input_tokens")) + " tokens (cumulative)");
            lines.push_back("Output: " + groupedOrUnknown(count(data, "output_tokens")) + " tokens (cumulative)");
            lines.push_back("Total: " + formatThousands(*total) + " tokens (cumulative)");
        }
        if (const auto threshold = count(data, "compaction_threshold"); threshold && *threshold > 0) {
            lines.push_back("Compact at: " + formatThousands(*threshold) + " tokens");
        }
        if (const auto compactions = count(data, "compaction_count"); compactions && *compactions > 0) {
            lines.push_back("Compactions: " + std::to_string(*compactions));
        }
    } else {
        if (const std::string status = textField(data, "status"); !status.empty()) lines.push_back("Status: " + status);
        if (const std::string agent = textField(data, "agent_type"); !agent.empty()) lines.push_back("Agent: " + agent);
        if (!modelName.empty()) lines.push_back("Model: " + modelName);
        if (messages) lines.push_back("Messages: " + std::to_string(*messages));
        // The line depends on the key being present, not on its value: null or any other non-true
        // value reads as "disconnected".
        if (data.contains("worker_connected")) {
            lines.push_back(std::string("Worker: ") + (isTrue(data, "worker_connected") ? "connected" : "disconnected"));
        }
        if (total && *total > 0) lines.push_back("Total tokens: " + formatThousands(*total));
    }
    // Shared by both reports. Four decimals keep small amounts visible: 0.01234 shows as $0.0123.
    if (const auto cost = real(data, "cost_usd"); cost && *cost > 0) lines.push_back("Cost: $" + fixed(*cost, 4));
    if (lines.empty()) return fallback;
    return std::string(command == "context" ? "Context usage" : "Session status") + "\n" + joined(lines, "\n");
}

// Turns a command's reply into the text added to the conversation. It throws on a reply that is
// not an object or has fields of the wrong type, and the caller has to catch that. Commands
// without a layout of their own get the plain message.
std::string formatSlashCommandResult(const Json& reply) {
    if (!reply.is_object()) throw std::runtime_error("the reply is not an object");
    const bool success = isTrue(reply, "success");
    const Json* commandValue = reply.findMember("command");
    if (commandValue && !commandValue->is_null() && !commandValue->is_string()) {
        throw std::runtime_error("\"command\" is not text");
    }
    // An absent or null name becomes "command", so the default message still reads as a sentence.
    const std::string command = commandValue && commandValue->is_string() ? commandValue->get<std::string>() : "command";
    const std::optional<std::string> given = optionalText(reply, "message");
    // The default is built from the name and the outcome: "stop" with success true gives "/stop
    // complete.", and without it "/stop failed."
    const std::string message = given ? *given : "/" + command + (success ? " complete." : " failed.");
    const Json* data = reply.findMember("data");
    // The layouts below all read from the data object, so without one the message is the whole
    // answer.
    if (!data || !data->is_object()) return message;
    if (command == "loop") {
        const Json* jobs = data->findMember("jobs");
        if (!jobs || !jobs->is_array()) return message;
        std::vector<std::string> lines;
        for (const Json& job : *jobs) {
            // Entries that are not objects are skipped; if nothing remains, the text says that
            // there are no tasks, the same as for an empty array.
            if (job.is_object()) lines.push_back(formatCronJobLine(job));
        }
        if (lines.empty()) return message + "\n\nNo cron tasks.";
        return message + "\n\n" + joined(lines, "\n");
    }
    if (command == "goal") return goalSummary(message, *data);
    if (command == "context" || command == "status") return formatSessionInfo(command, message, *data);
    return message;
}

}  // namespace vondi::chat_slash
