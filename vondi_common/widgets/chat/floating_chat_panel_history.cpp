/*
 * Holds the composer's rules that need no widget: stepping through sent messages, wording delivery
 * errors and choosing the short texts around the input field. The two history functions share the
 * caller's MessageHistoryNavigation; the first Up stores the typed draft and a position there, and
 * Down past the newest entry hands the draft back and clears both. The remaining functions depend
 * on their arguments alone.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_history.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/services/chat/error_message_formatter.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cstdio>

namespace vondi::chat_composer {

namespace {

constexpr const char* kTriggerConflictText = "The trigger condition has already been reached or changed.";

}  // namespace

std::vector<std::string> messageHistoryItems(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> items;
    for (const ChatMessage& message : messages) {
        if (message.role != "user") continue;
        std::string text(trimWhitespace(message.content));
        // Only neighbours are compared, after trimming: "a", " a ", "b", "a" gives "a", "b", "a".
        if (text.empty() || (!items.empty() && items.back() == text)) continue;
        items.push_back(std::move(text));
    }
    return items;
}

HistoryStep previousHistoryEntry(MessageHistoryNavigation& nav, const std::vector<std::string>& items,
                                 const std::string& currentText) {
    // The key still counts as handled, but without a text the field keeps its content and
    // navigation does not start.
    if (items.empty()) return {true, std::nullopt};
    const std::size_t last = items.size() - 1;
    if (!nav.index) {
        nav.draft = currentText;
        nav.index = last;
    } else {
        // Clamping comes before the step: at index 5 with 3 items left, the position becomes 2,
        // then 1, so the entry shown is items[1].
        nav.index = std::min(*nav.index, last);
        if (*nav.index > 0) --*nav.index;
    }
    return {true, items[*nav.index]};
}

HistoryStep nextHistoryEntry(MessageHistoryNavigation& nav, const std::vector<std::string>& items) {
    if (!nav.index) return {false, std::nullopt};
    // Emptiness is tested first because size() - 1 would wrap around on an empty list.
    if (!items.empty() && *nav.index < items.size() - 1) {
        ++*nav.index;
        return {true, items[*nav.index]};
    }
    // The draft has to be taken out before reset() clears it.
    std::string draft = nav.draft.value_or("");
    nav.reset();
    return {true, std::move(draft)};
}

std::string deliveryErrorMessage(const std::exception_ptr& error) {
    // Rethrowing is how the concrete type behind an exception_ptr is recovered. The pointer must
    // not be null.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // Status 409, HTTP's conflict code, gets a fixed sentence in place of the exception's own
        // message.
        return e.status() == 409 ? kTriggerConflictText : e.message();
    } catch (const ApiError& e) {
        return e.code() == std::optional<std::string>("HTTP_409") ? kTriggerConflictText : e.message();
    } catch (...) {
        return ErrorMessageFormatter::format(errorText(error));
    }
}

std::string deliveryChipLabel(const ChatDeliverySelection& delivery) {
    if (const auto* delay = std::get_if<ChatDeliveryDelay>(&delivery)) {
        return "In " + std::to_string(delay->delay.value) + " " + std::string(delay->delay.unit.wireValue());
    }
    if (std::holds_alternative<ChatDeliveryFileIndex>(delivery)) return "After every file is indexed";
    return "";
}

bool isChosenTrigger(const std::optional<ChatDeliverySelection>& selection) {
    return selection && !std::holds_alternative<ChatDeliveryImmediate>(*selection);
}

std::string attachTooltip(bool questionPending, bool documentMode) {
    if (questionPending) return "Answer the question first";
    return documentMode ? "Attach images or files" : "Attach images";
}

std::string composerHint(const std::string& openingSuggestion, bool questionPending, bool processing,
                         bool documentMode) {
    if (!openingSuggestion.empty()) return openingSuggestion;
    if (questionPending) return "Please answer the question above...";
    if (processing) return "Type the next message...";
    if (documentMode) return "Ask about the documents...";
    return "Ask a question...";
}

bool shouldShowManualCompaction(bool metricsFlag, bool processing, bool compactingManually, bool questionPending) {
    return metricsFlag && (!processing || compactingManually) && !questionPending;
}

std::string triggerButtonTooltip(std::size_t n) {
    return n > 0 ? "Message triggers (" + std::to_string(n) + " active)" : "Message triggers";
}

std::string triggerButtonAccessibleName(std::size_t n) {
    return n > 0 ? "Message triggers, " + std::to_string(n) + " active" : "Message triggers";
}

std::string unsentDraftTitle(const UnsentDraft& draft) {
    if (!draft.text.empty()) return draft.text;
    std::string title;
    for (const ChatAttachment& a : draft.attachments) {
        if (!title.empty()) title += ", ";
        title += a.name;
    }
    return title;
}

std::string speechTimerLabel(long long elapsedSeconds) {
    // Negative times count as zero. Minutes are not split into hours: 3725 seconds gives "62:05".
    const long long s = std::max(0LL, elapsedSeconds);
    // The largest long long gives 18 digits of minutes, so 32 bytes hold every result.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", s / 60, s % 60);
    return buffer;
}

}  // namespace vondi::chat_composer
