#pragma once

// The composer's display-free rules: the message history and its stepping,
// the user text of a failed delivery, and the texts the composer shows.

#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/models/chat/chat_message.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi::chat_composer {

// The user's earlier messages, oldest first: trimmed, blanks skipped,
// consecutive repeats collapsed to one.
std::vector<std::string> messageHistoryItems(const std::vector<ChatMessage>& messages);

// Stepping through the history with Up and Down.
struct MessageHistoryNavigation {
    std::optional<std::size_t> index;
    std::optional<std::string> draft;

    bool navigating() const { return index.has_value(); }
    void reset() {
        index.reset();
        draft.reset();
    }
};

struct HistoryStep {
    bool handled = false;
    // The composer's new text; none leaves it alone.
    std::optional<std::string> text;
};

// Up: enters from the newest entry, then walks back and stays at the oldest.
// A position beyond a history that shrank meanwhile is clamped first.
HistoryStep previousHistoryEntry(MessageHistoryNavigation& nav, const std::vector<std::string>& items,
                                 const std::string& currentText);
// Down: unhandled outside navigation; past the newest entry, the text typed
// before the first Up comes back.
HistoryStep nextHistoryEntry(MessageHistoryNavigation& nav, const std::vector<std::string>& items);

// The user text of a failed send or trigger creation.
std::string deliveryErrorMessage(const std::exception_ptr& error);

// "In 15 minutes", "After every file is indexed"; "" for an immediate delivery.
std::string deliveryChipLabel(const ChatDeliverySelection& delivery);
// A delay or after-indexing choice (not immediate, not none).
bool isChosenTrigger(const std::optional<ChatDeliverySelection>& selection);

std::string attachTooltip(bool questionPending, bool documentMode);

// The field's hint: the opening suggestion when there is one, else by situation.
std::string composerHint(const std::string& openingSuggestion, bool questionPending, bool processing,
                         bool documentMode);

bool shouldShowManualCompaction(bool metricsFlag, bool processing, bool compactingManually, bool questionPending);

std::string triggerButtonTooltip(std::size_t activeTriggers);
std::string triggerButtonAccessibleName(std::size_t activeTriggers);

// A message whose sending failed, kept for the user to restore.
struct UnsentDraft {
    std::vector<ChatAttachment> attachments;
    ChatDeliverySelection delivery;
    std::string text;
};
// The draft's text, else its attachments' names joined by ", ".
std::string unsentDraftTitle(const UnsentDraft& draft);

// Whole minutes (two digits at least), ":", seconds in two digits.
std::string speechTimerLabel(long long elapsedSeconds);

}  // namespace vondi::chat_composer
