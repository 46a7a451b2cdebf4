#pragma once

// The chat's use of the program's markdown renderer: its style sheet for the
// user and assistant sides, its syntax and its link policy. A rendered link
// never opens anything; only the user's activation of it does.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown_rules.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct AppThemeData;
struct MarkdownViewOptions;

enum class ChatSide { user, assistant };

// The parsed "citation" link and the link's text.
struct ChatCitation {
    std::string uri;
    std::string scheme, host, path, query;
    std::string text;
};
using ChatCitationHandler = std::function<void(const ChatCitation& citation)>;

MarkdownStyleSheet chatMarkdownStyleSheet(const AppThemeData& theme, ChatSide side,
                                          const std::optional<TextStyle>& paragraphStyle = std::nullopt);

// Activates a link as the chat does: the citation handler, the launcher (its
// future is the caller's to keep), or nothing (logging the scheme only).
void activateChatLink(const MarkdownLink& link, const ChatCitationHandler& onCitationTap,
                      const std::function<void(std::string url)>& openExternal);

// Opens an http, https or mailto address through the URL launcher; a failure is logged without the address.
engine::Future<void> launchChatLink(std::string url);

// The configured markdown body (managed, shown), named "chat_markdown_body" (a text alone is
// the body itself, found by that name as a test key).
// The theme is read from parent's place, or the new-widget theme.
Gtk::Widget* buildChatMarkdownBody(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                                   ChatCitationHandler onCitationTap, std::function<void(std::string url)> openExternal,
                                   const std::optional<TextStyle>& paragraphStyle = std::nullopt);

// A body whose blocks are all drawn texts (prose, code, tables), for a host that draws them
// itself: the blocks, the gap between them, what a tap on a link does, the selection's fill.
struct ChatDrawnBody {
    std::vector<MarkdownBlock> blocks;
    int gap = 0;
    std::function<void(const MarkdownLink&)> onTapLink;
    std::optional<GdkRGBA> selectionFill;
};

// As buildChatMarkdownBody, but a body that would be drawn texts alone is given in drawn, and
// null returned.
Gtk::Widget* buildChatMarkdownBodyOrTexts(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                                          ChatCitationHandler onCitationTap,
                                          std::function<void(std::string url)> openExternal, ChatDrawnBody& drawn);

// Markdown in the assistant style; opens web links through the URL launcher.
class ChatMarkdownContent : public engine::ui::View<Gtk::Box> {
public:
    ChatMarkdownContent(engine::Ref ref, std::string markdown, std::optional<TextStyle> paragraphStyle = std::nullopt,
                        ChatCitationHandler onCitationTap = {});
    void setMarkdown(std::string markdown);
    const std::string& markdown() const { return markdown_; }

private:
    void rebuild();
    void openExternal(std::string url);

    std::string markdown_;
    std::optional<TextStyle> paragraphStyle_;
    ChatCitationHandler onCitationTap_;
    Gtk::Widget* body_ = nullptr;
};

}  // namespace vondi
