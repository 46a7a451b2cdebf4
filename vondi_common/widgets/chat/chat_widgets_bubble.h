#pragma once

// One chat message drawn: the user or assistant bubble with its attachments,
// reasoning, side-answer marks, delivery state, time and copy button, or the
// notice forms of system messages, turn errors and compactions. The views
// hold no session state: the caller passes the record and callbacks.

#include "engine/ui/view.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;

namespace Gtk {
class Image;
}

namespace vondi {

class ChatBubbleFrame;

using ChatNotify = std::function<void(ChatNotifyLevel level, const std::string& message)>;

enum class ChatMessageForm { compactionNotice, turnError, system, user, assistant };
ChatMessageForm chatMessageForm(const ChatMessage& message);

// "5 Mar 2026, 14:07" in local time, with English month names whatever the locale.
std::string formatChatTimestamp(const DateTime& time);
// "14:07" in local time.
std::string formatChatClockTime(const DateTime& time);

// The size, weight and colour a text style sets, as CSS declarations.
std::string chatTextStyleCss(const TextStyle& style);


// "Accepted", "Failed to send" or "Sending…".
std::string chatDeliveryLabel(const std::string& state);

// Decodes run by attachment tiles so far (for checks that rebuilds reuse them).
std::size_t chatAttachmentDecodeCount();

// The copy mark over a bubble's corner, named "chat_copy_button"; it starts faded out.
class ChatCopyButton : public Gtk::Button {
public:
    ChatCopyButton(std::function<void()> onTap, bool isUser);
};

// A 28 px circle with the user's or the assistant's mark, named "chat_avatar_user" or "chat_avatar_assistant".
Gtk::Widget* makeChatAvatar(bool isUser);

// Centred in the height it gets (scrolling when too small): the mascot
// (managed, may be null), the title and the subtitle.
Gtk::Widget* makeChatEmptyState(const std::string& title, const std::string& subtitle, Gtk::Widget* mascot);

// The collapsible "Thinking" block; a tap anywhere on it flips it.
class ChatReasoningBlock : public Gtk::EventBox {
public:
    explicit ChatReasoningBlock(std::string text);
    void setText(std::string text);
    bool expanded() const { return expanded_; }
    void toggle();

private:
    void refresh();
    std::string text_;
    bool expanded_ = false;
    Gtk::Box column_;
    Gtk::Image* chevron_ = nullptr;
    Gtk::Label body_;
};

// The image of an attachment decoded once (and again when its full data URL changes).
class ChatInlineImageTile : public engine::ui::View<Gtk::Box> {
public:
    ChatInlineImageTile(engine::Ref ref, ChatAttachment attachment, bool isUser, std::string key);
    ~ChatInlineImageTile() override;
    void setAttachment(ChatAttachment attachment);
    bool hasImage() const { return pixbuf_ != nullptr; }

private:
    void onMount() override;
    void decode();
    void refresh();

    ChatAttachment attachment_;
    std::string key_;
    GdkPixbuf* pixbuf_ = nullptr;
    int generation_ = 0;
    bool mounted_ = false;
    Gtk::Button button_;
    Gtk::Box plain_;
    Gtk::Label name_;
};

struct ChatMessageBubbleInputs {
    ChatMessage message;
    bool renderMarkdown = true;
    // Made for assistant bubbles in place of the default avatar (managed).
    std::function<Gtk::Widget*()> assistantAvatar;
    ChatNotify onNotify;
    ChatCitationHandler onCitationTap;
    // A small spinner after the text: it is still arriving.
    bool streaming = false;
};

class ChatMessageBubble : public engine::ui::View<Gtk::Box> {
public:
    ChatMessageBubble(engine::Ref ref, ChatMessageBubbleInputs inputs);
    ~ChatMessageBubble() override;
    // A message with another id collapses an open compaction summary.
    void setInputs(ChatMessageBubbleInputs inputs);

    ChatMessageForm form() const { return chatMessageForm(inputs_.message); }
    bool hovered() const { return hovered_; }
    bool summaryExpanded() const { return summaryExpanded_; }
    void setHovered(bool hovered);
    void copy();
    // The painted chrome of a user or assistant bubble (its time, delivery state, avatar and
    // copy mark); null for the notice forms.
    ChatBubbleFrame* frame() const { return frame_; }

private:
    void rebuild();
    Gtk::Widget* buildCompactionNotice();
    Gtk::Widget* buildSystemMessage();
    Gtk::Widget* buildBubble(bool user);
    Gtk::Widget* buildAttachments(bool user);
    engine::Future<void> copyText(std::string text);

    ChatMessageBubbleInputs inputs_;
    bool hovered_ = false;
    bool summaryExpanded_ = false;
    Gtk::Widget* content_ = nullptr;
    ChatBubbleFrame* frame_ = nullptr;
    Gtk::Label* plainText_ = nullptr;
    // While streaming, finished paragraphs sit in labels of their own above
    // plainText_, which holds only the open tail: a token reshapes the tail.
    Gtk::Box* streamColumn_ = nullptr;
    std::size_t settledLength_ = 0;
    std::function<Gtk::Label*(const std::string&)> makeSettledLabel_;
    void placeStreamingText();
    // Kept across rebuilds so their images are decoded once.
    std::map<std::string, std::unique_ptr<ChatInlineImageTile>> tiles_;
    std::unique_ptr<ChatReasoningBlock> reasoning_;
};

struct ChatDeferredBubbleInputs {
    std::string id;
    std::string text;
    std::optional<DateTime> timestamp;
    // A themed icon name.
    std::string icon;
    std::string footer;
    std::string cancelTooltip = "Cancel scheduled trigger";
    std::function<void()> onCancel;
    std::function<void()> onSendNow;
    std::string sendNowTooltip = "Send now";
};

// A dimmed user message that has not been sent yet, with a footer saying when
// it will be and the controls its caller allows.
class ChatDeferredBubble : public engine::ui::View<Gtk::Box> {
public:
    ChatDeferredBubble(engine::Ref ref, ChatDeferredBubbleInputs inputs);
    void setInputs(ChatDeferredBubbleInputs inputs);

private:
    void rebuild();
    ChatDeferredBubbleInputs inputs_;
    ChatMessageBubble* bubble_ = nullptr;
    Gtk::Widget* footerRow_ = nullptr;
};

}  // namespace vondi
