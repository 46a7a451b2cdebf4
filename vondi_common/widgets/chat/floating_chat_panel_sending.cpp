// The chat panel's sending: a message now, a trigger that sends it later, or
// a slash command; a failed send comes back as the composer or a draft. And
// the Up and Down steps through the user's earlier messages.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <utility>

namespace vondi {

// Checks the input, empties the composer, then sends; on failure the content is brought back from
// a draft. An empty session key, or neither text nor attachments, ends it silently.
engine::Future<void> FloatingChatPanel::sendMessage() {
    // The key and generation are copied because both members may change while the send is awaited;
    // they are compared again after a failure.
    const std::string key = args_.sessionKey;
    if (key.empty()) co_return;
    const std::int64_t generation = composerGeneration_;
    const std::string untrimmed = composerText_;
    const std::string text(trimWhitespace(untrimmed));
    if (text.empty() && attachments_.empty()) co_return;
    const bool slash = !text.empty() && text.front() == '/';
    // Refused before anything is cleared, so the text and attachments stay in the composer.
    if (slash && !attachments_.empty()) {
        notify(ChatNotifyLevel::warning, "Slash commands cannot include attachments.");
        co_return;
    }
    discardGhostText();
    resetMessageHistoryNavigation();
    if (slash) {
        if (hasChosenTrigger()) {
            notify(ChatNotifyLevel::warning, "Slash commands cannot use message triggers.");
            co_return;
        }
        clearChatInput();
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
        co_await executeSlashCommand(text);
        co_return;
    }

    const ChatDeliverySelection delivery = effectiveDelivery();
    // Taken before the lines below clear the composer, the delivery choice and the attachments. It
    // keeps the untrimmed text, so a restored draft reads exactly as typed, while the trimmed text
    // is what gets sent.
    chat_composer::UnsentDraft draft{attachments_, delivery, untrimmed};
    setChatInputText("");
    read(chatDeliverySelectionControllerProvider(key).notifier())->clear();
    attachments_ = {};
    refreshComposerNow();

    OutgoingMessageOptions options;
    options.attachments = draft.attachments;
    for (const ChatAttachment& a : draft.attachments) {
        if (a.imageDataUrl) options.imageUrls.push_back(*a.imageDataUrl);
    }
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<GoAgentSessionController> controller = sessionController();
    // The text has already left the composer: a second waiter keeps the send
    // running to its end (the message or its failure in the transcript) even
    // when the panel goes, whose scope would otherwise cut it short.
    auto outlivingThePanel = []<typename T>(engine::Future<T> work) {
        work.onComplete([] {});
        return work;
    };
    std::exception_ptr failure;
    try {
        // A delay or a file index choice creates a trigger holding the built message; any other
        // choice sends at once. Building the message is inside the try as well, so an error there
        // also brings the draft back.
        if (const auto* delay = std::get_if<ChatDeliveryDelay>(&delivery)) {
            AgentTriggerMessage message = controller->buildOutgoingMessage(text, options);
            co_await outlivingThePanel(read(goAgentTriggersControllerProvider(key).notifier())
                                           ->create(AgentTriggerCreateRequest::delayed(delay->delay, std::move(message))));
        } else if (std::holds_alternative<ChatDeliveryFileIndex>(delivery)) {
            AgentTriggerMessage message = controller->buildOutgoingMessage(text, options);
            co_await outlivingThePanel(read(goAgentTriggersControllerProvider(key).notifier())
                                           ->create(AgentTriggerCreateRequest::assessmentFileIndexFinished(std::move(message))));
        } else {
            co_await outlivingThePanel(controller->sendMessage(text, options));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A late failure belongs to the session it was sent in, and nowhere else.
    if (!alive.lock() || composerGeneration_ != generation || args_.sessionKey != key) co_return;
    // The draft goes straight back only into an untouched composer. If the user has already typed,
    // attached or chosen a trigger, it waits in unsentDrafts_ and the new input is kept.
    if (composerText_.empty() && attachments_.empty() && !hasChosenTrigger()) {
        unsentDrafts_.push_back(std::move(draft));
        restoreUnsentDraft(unsentDrafts_.size() - 1);
    } else {
        unsentDrafts_.push_back(std::move(draft));
        refreshComposerNow();
    }
    handleSendError("Failed to send message: " + errorText(failure));
    notify(ChatNotifyLevel::error, chat_composer::deliveryErrorMessage(failure));
}

void FloatingChatPanel::handleSendError(const std::string& message) { logError("Chat send error: " + message); }

// Moves one draft back into the composer, replacing the text, delivery choice and attachments
// there. An index out of range or an empty session key does nothing.
void FloatingChatPanel::restoreUnsentDraft(std::size_t index) {
    if (index >= unsentDrafts_.size() || args_.sessionKey.empty()) return;
    chat_composer::UnsentDraft draft = std::move(unsentDrafts_[index]);
    // Later drafts move down by one: after restoring index 1 of three, the former index 2 is 1, so
    // indexes taken earlier no longer fit.
    unsentDrafts_.erase(unsentDrafts_.begin() + static_cast<std::ptrdiff_t>(index));
    setChatInputText(draft.text);
    read(chatDeliverySelectionControllerProvider(args_.sessionKey).notifier())->select(draft.delivery);
    attachments_ = std::move(draft.attachments);
    refreshComposerNow();
}

std::vector<std::string> FloatingChatPanel::messageHistoryItems() const {
    if (args_.sessionKey.empty()) return {};
    const SharedList<ChatMessage>& messages = sessionState().messages;
    // The message list may be null, which counts as no history.
    return messages ? chat_composer::messageHistoryItems(*messages) : std::vector<std::string>{};
}

// The result tells the caller whether the step was handled, which is separate from there being
// text to show; without text the composer is left as it is.
bool FloatingChatPanel::showPreviousMessageHistory() {
    const chat_composer::HistoryStep step =
        chat_composer::previousHistoryEntry(composerUi_.history, messageHistoryItems(), composerText_);
    if (step.text) {
        discardGhostText();
        setChatInputText(*step.text);
        composerUi_.textView->grab_focus();
    }
    return step.handled;
}

bool FloatingChatPanel::showNextMessageHistory() {
    const chat_composer::HistoryStep step = chat_composer::nextHistoryEntry(composerUi_.history, messageHistoryItems());
    // An unhandled step returns before the ghost text, input or focus is touched. A handled step
    // without text still drops the ghost text and takes the focus.
    if (!step.handled) return false;
    discardGhostText();
    if (step.text) setChatInputText(*step.text);
    composerUi_.textView->grab_focus();
    return true;
}

}  // namespace vondi
