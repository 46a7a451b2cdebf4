#include "vondi_common/widgets/chat/chat_widgets_trigger.h"

#include "engine/async/clock.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"

#include <cctype>

namespace vondi {

namespace {

std::string trimmed(const std::string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    return text.substr(from, to - from);
}

bool isMutable(AgentTriggerState state) {
    return state == AgentTriggerState::active || state == AgentTriggerState::paused ||
           state == AgentTriggerState::blocked || state == AgentTriggerState::error;
}

}  // namespace

std::string formatTriggerRemaining(std::chrono::microseconds remaining) {
    using namespace std::chrono;
    const auto s = duration_cast<seconds>(remaining).count();
    const auto m = s / 60, h = m / 60, d = h / 24;
    if (m < 1) return std::to_string(s) + "s";
    if (h < 1) return std::to_string(m) + " min";
    if (d >= 1) return h % 24 == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(h % 24) + "h";
    if (m % 60 == 0) return std::to_string(h) + "h";
    return std::to_string(h) + "h " + std::to_string(m % 60) + "m";
}

std::string describeTriggerDelay(const std::optional<DateTime>& runAt, bool isProcessing) {
    if (!runAt) return "Scheduled";
    const std::chrono::microseconds remaining(runAt->microsecondsSinceEpoch() - engine::Clock::current().wallNowMicros());
    if (remaining > std::chrono::seconds(5)) return "Runs in " + formatTriggerRemaining(remaining);
    return isProcessing ? "After current turn" : "Waiting to start";
}

std::string describeTrigger(const AgentSessionTrigger& trigger, bool isProcessing) {
    if (trigger.state == AgentTriggerState::firing) return "Starting now";
    std::string text = trigger.type == AgentTriggerType::assessmentFileIndexFinished
                           ? "When every file finishes indexing"
                           : describeTriggerDelay(trigger.runAt, isProcessing);
    const char* separator = " \u00B7 ";
    if (trigger.state == AgentTriggerState::paused) text += separator + std::string("paused");
    if (trigger.state == AgentTriggerState::blocked) text += separator + std::string("blocked");
    if (trigger.state == AgentTriggerState::error) {
        const std::string error = trigger.lastError ? trimmed(*trigger.lastError) : std::string();
        text += separator + (error.empty() ? std::string("failed") : "failed: " + error);
    }
    return text;
}

ChatPendingTriggerBubble::ChatPendingTriggerBubble(engine::Ref ref, ChatPendingTriggerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("pending_trigger_" + inputs_.trigger.id);
    footer_ = describeTrigger(inputs_.trigger, inputs_.isProcessing);
    redraw();
}

void ChatPendingTriggerBubble::onMount() {
    mounted_ = true;
    syncTicker();
}

void ChatPendingTriggerBubble::setInputs(ChatPendingTriggerInputs inputs) {
    inputs_ = std::move(inputs);
    footer_ = describeTrigger(inputs_.trigger, inputs_.isProcessing);
    redraw();
    syncTicker();
}

void ChatPendingTriggerBubble::syncTicker() {
    if (!mounted_) return;
    const AgentSessionTrigger& t = inputs_.trigger;
    const bool wanted = t.type == AgentTriggerType::delay && t.runAt && t.state == AgentTriggerState::active;
    if (wanted && !ticker_.active()) {
        ticker_ = every(std::chrono::seconds(1), [this] { tick(); });
    } else if (!wanted && ticker_.active()) {
        ticker_.cancel();
    }
}

void ChatPendingTriggerBubble::tick() {
    std::string next = describeTrigger(inputs_.trigger, inputs_.isProcessing);
    if (next == footer_) return;
    footer_ = std::move(next);
    redraw();
}

void ChatPendingTriggerBubble::redraw() {
    ++redraws_;
    const AgentSessionTrigger& t = inputs_.trigger;
    const bool canChange = isMutable(t.state);
    ChatDeferredBubbleInputs bubble;
    bubble.id = "trigger_" + t.id;
    bubble.text = t.message.displayTitle();
    bubble.timestamp = t.createdAt;
    bubble.icon = t.type == AgentTriggerType::delay ? "alarm-symbolic" : "folder-documents-symbolic";
    bubble.footer = footer_;
    if (canChange) {
        bubble.onCancel = [this] {
            if (inputs_.onCancel) inputs_.onCancel();
        };
        if (inputs_.onSendNow)
            bubble.onSendNow = [this] {
                if (inputs_.onSendNow) inputs_.onSendNow();
            };
        if (!inputs_.onCancel) bubble.onCancel = nullptr;
    }
    if (bubble_) {
        bubble_->setInputs(std::move(bubble));
    } else {
        bubble_ = Gtk::manage(new ChatDeferredBubble(ref(), std::move(bubble)));
        pack_start(*bubble_, Gtk::PACK_SHRINK);
        bubble_->show_all();
    }
}

}  // namespace vondi
