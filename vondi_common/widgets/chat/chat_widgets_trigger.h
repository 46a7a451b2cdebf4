#pragma once

// A message the agent will receive later, shown as a dimmed user bubble whose
// footer says when it runs, counting down for a delay.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/agent_session_trigger.h"

#include <gtkmm/box.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vondi {

class ChatDeferredBubble;

// "42s", "5 min", "1h 5m", "2h", "1d 1h", "2d".
std::string formatTriggerRemaining(std::chrono::microseconds remaining);
// The countdown part of a delay trigger's footer, as of now on the engine clock.
std::string describeTriggerDelay(const std::optional<DateTime>& runAt, bool isProcessing);
std::string describeTrigger(const AgentSessionTrigger& trigger, bool isProcessing);

struct ChatPendingTriggerInputs {
    AgentSessionTrigger trigger;
    bool isProcessing = false;
    std::function<void()> onCancel;
    std::function<void()> onSendNow;
};

class ChatPendingTriggerBubble : public engine::ui::View<Gtk::Box> {
public:
    ChatPendingTriggerBubble(engine::Ref ref, ChatPendingTriggerInputs inputs);
    void setInputs(ChatPendingTriggerInputs inputs);

    const std::string& footer() const { return footer_; }
    bool ticking() const { return ticker_.active(); }
    // How often the footer was drawn anew.
    int redraws() const { return redraws_; }

private:
    void onMount() override;
    void syncTicker();
    void tick();
    void redraw();

    ChatPendingTriggerInputs inputs_;
    std::string footer_;
    engine::Subscription ticker_;
    bool mounted_ = false;
    int redraws_ = 0;
    ChatDeferredBubble* bubble_ = nullptr;
};

}  // namespace vondi
