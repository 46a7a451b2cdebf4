#pragma once

// What the chat shows while the agent works: the streamed answer, the
// thinking card with its status line and rotating verb, and the activity mark.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace vondi {

struct ChatThinkingInputs {
    // "compacting", "waiting_for_subagents" or an agent status's wire name.
    std::optional<std::string> status;
    std::optional<std::string> currentTool;
    std::optional<std::string> toolContext;
    std::optional<std::string> reasoning;
    // "iteration" and "parallel_count" are read.
    SharedJson stateMetadata;
    bool isSubagentActive = false;
    std::optional<std::string> subagentTool;
    std::optional<std::string> subagentStatus;
    std::string agentName = "Oxa";
};

// Whether the rotating verb stands for what the agent does now.
bool chatUsesSpinnerVerb(const ChatThinkingInputs& inputs);
std::string chatThinkingStatusLine(const ChatThinkingInputs& inputs, const std::string& verb);

// A disc that swells and fades and a mark that turns once per 1.4 s, drawn on
// the frame clock; at rest while animations are off or it is not shown.
class ChatActivityMark : public engine::ui::View<Gtk::DrawingArea> {
public:
    ChatActivityMark(engine::Ref ref, int size, std::string semanticLabel);
    ~ChatActivityMark() override;

    // The cycle's position, 0 to 1.
    double value() const { return value_; }
    double discOpacity() const;
    double discScale() const;
    bool running() const { return tick_ != 0; }
    // Frame callbacks run so far.
    std::size_t frames() const { return frames_; }
    // Drawn in this colour in place of the theme's primary one.
    void setColour(std::optional<Argb> colour) {
        colour_ = colour;
        queue_draw();
    }
    std::optional<Argb> colour() const { return colour_; }

private:
    void onMount() override;
    void sync();
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

    int size_;
    double value_ = 0;
    guint tick_ = 0;
    gint64 start_ = 0;
    std::size_t frames_ = 0;
    std::optional<Argb> colour_;
    engine::Subscription activeChanged_;
    sigc::connection animationsChanged_;
};

// Gives a verb other than previous; the indicator's default draws from the shared list.
using ChatVerbSource = std::function<std::string(const std::optional<std::string>& previous)>;

class ChatThinkingIndicator : public engine::ui::View<Gtk::Box> {
public:
    ChatThinkingIndicator(engine::Ref ref, ChatThinkingInputs inputs, ChatVerbSource verbs = {},
                          std::function<Gtk::Widget*()> avatar = {});
    // Keeps the verb and its timer.
    void setInputs(ChatThinkingInputs inputs);
    const std::string& verb() const { return verb_; }
    std::string statusLine() const { return status_.get_text(); }

private:
    void onMount() override;
    void refresh();

    ChatThinkingInputs inputs_;
    ChatVerbSource verbs_;
    std::string verb_;
    engine::Subscription verbTimer_;
    Gtk::Label title_, status_;
    Gtk::Box reasoningArea_;
    ChatMarkdownContent* reasoning_ = nullptr;
};

struct ChatStreamingInputs {
    std::string text;
    bool isStreaming = false;
    std::function<Gtk::Widget*()> assistantAvatar;
    ChatNotify onNotify;
    ChatCitationHandler onCitationTap;
};

// The assistant's answer as it arrives: plain text and a spinner while it
// streams, markdown once it is complete.
class ChatStreamingMessage : public engine::ui::View<Gtk::Box> {
public:
    ChatStreamingMessage(engine::Ref ref, ChatStreamingInputs inputs);
    void setInputs(ChatStreamingInputs inputs);

private:
    ChatMessageBubbleInputs bubbleInputs() const;
    ChatStreamingInputs inputs_;
    ChatMessageBubble* bubble_ = nullptr;
};

}  // namespace vondi
