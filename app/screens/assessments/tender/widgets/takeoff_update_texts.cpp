/*
 * Turns the outcome of a take-off update into display text, with no widget or state involved.
 * Success is worded from the change and result structs, failure from the exception that was
 * caught.
 */
#include "app/screens/assessments/tender/widgets/takeoff_update_texts.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/drawing_file_clients.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

namespace {

constexpr const char* kUpdateFailed = "Failed to update the take-off";

// Strips spaces, tabs and line breaks at both ends: "  a b " has its first kept character at 2 and
// its last at 4, so 4 - 2 + 1 = 3 characters remain, "a b". Blank text gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string takeoffChangeText(const TakeoffLineItemChange& change) {
    return change.name + " " + formatQuantity(change.before) + " → " + formatQuantity(change.after) + " " + change.unit;
}

std::string takeoffSentToOxaText(const TakeoffUpdateResult& result) {
    // No hand-over and one without mark ids both count as 0.
    const std::size_t sent = result.sentToOxa ? result.sentToOxa->markIds.size() : 0;
    if (sent == 0) return "No agent session needed";
    return std::to_string(sent) + " new mark" + (sent == 1 ? "" : "s") + " sent to Oxa";
}

std::string takeoffUpdateFailureText(const std::exception_ptr& error) {
    try {
        // A null pointer skips the throw and reaches the general message at the end, as does an
        // exception of another type.
        if (error) std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        std::string message = trimmed(api.message());
        if (message.empty()) message = kUpdateFailed;
        if (const auto* body = std::get_if<std::string>(&api.cause()); body && !trimmed(*body).empty()) {
            // The body comes from the server: bounded, and anything but an object is ignored.
            const std::optional<vondi::Json> json = vondi::parseBoundedJson(*body, 32, 100'000);
            if (json && json->is_object()) {
                const auto nothing = json->find("nothingChanged");
                // The type is checked first, because get<bool> throws on a value that is not
                // boolean.
                if (nothing != json->end() && nothing->is_boolean() && nothing->get<bool>())
                    return message + ". Nothing was changed.";
            }
        }
        return message;
    } catch (...) {
    }
    return kUpdateFailed;
}

}  // namespace quillory
