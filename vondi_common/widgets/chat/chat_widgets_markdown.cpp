#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include "engine/async/future.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vondi {

namespace {

std::string orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

MarkdownStyleSheet chatMarkdownStyleSheet(const AppThemeData& theme, ChatSide side,
                                          const std::optional<TextStyle>& paragraphStyle) {
    const ColorScheme& scheme = theme.colorScheme;
    const bool user = side == ChatSide::user;
    const Argb base = user ? scheme.onPrimary : scheme.onSurface;
    const TextStyle p = paragraphStyle ? *paragraphStyle : theme.textTheme.bodyMedium.withColor(base);
    const AppAgentUiColors agent = agentUiColors(theme);

    MarkdownStyleSheet sheet;
    sheet.p = p;
    const Argb link = user ? scheme.onPrimary : scheme.primary;
    sheet.a = p.withColor(link);
    sheet.linkUnderline = link;
    sheet.listBullet = p.withColor(base);
    sheet.headings = {theme.textTheme.titleLarge.withColor(base), theme.textTheme.titleMedium.withColor(base),
                      theme.textTheme.titleSmall.withColor(base)};
    sheet.strong = p.withWeight(700);
    sheet.em = p;
    TextStyle code = paragraphStyle ? *paragraphStyle : theme.textTheme.bodySmall;
    code.fontFamily = "monospace";
    code = code.withWeight(600);
    if (user) {
        sheet.code = code.withColor(base);
        sheet.codeBackground = withOpacity(scheme.onPrimary, 0.18);
    } else {
        sheet.code = code.withColor(agent.inlineCodeText);
        sheet.codeBackground = agent.inlineCodeBackground;
    }
    return sheet;
}

void activateChatLink(const MarkdownLink& link, const ChatCitationHandler& onCitationTap,
                      const std::function<void(std::string url)>& openExternal) {
    const ChatLinkAction action = chatLinkAction(link.href);
    switch (action.kind) {
        case ChatLinkKind::citation: {
            if (!onCitationTap) return;
            GUri* uri = g_uri_parse(link.href.c_str(), G_URI_FLAGS_NONE, nullptr);
            if (!uri) return;
            ChatCitation citation{link.href, action.scheme, orEmpty(g_uri_get_host(uri)), orEmpty(g_uri_get_path(uri)),
                                  orEmpty(g_uri_get_query(uri)), link.text};
            g_uri_unref(uri);
            onCitationTap(citation);
            return;
        }
        case ChatLinkKind::external:
            if (openExternal) openExternal(link.href);
            return;
        case ChatLinkKind::ignored:
            // The scheme only: the address may carry anything.
            logInfo("Chat link not opened", Json::object({{"scheme", action.scheme}}));
            return;
    }
}

Gtk::Widget* buildChatMarkdownBody(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                                   ChatCitationHandler onCitationTap, std::function<void(std::string url)> openExternal,
                                   const std::optional<TextStyle>& paragraphStyle) {
    MarkdownViewOptions options;
    options.syntax = chatMarkdownSyntax();
    options.styleSheet = chatMarkdownStyleSheet(appThemeOf(themeSource), side, paragraphStyle);
    options.namePrefix = "chat_markdown";
    options.selectable = true;
    options.onTapLink = [onCitationTap = std::move(onCitationTap),
                         openExternal = std::move(openExternal)](const MarkdownLink& link) {
        activateChatLink(link, onCitationTap, openExternal);
    };
    Gtk::Widget* body = makeMarkdownView(text, options);
    body->set_vexpand(false);
    return body;
}

ChatMarkdownContent::ChatMarkdownContent(engine::Ref ref, std::string markdown, std::optional<TextStyle> paragraphStyle,
                                         ChatCitationHandler onCitationTap)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      markdown_(std::move(markdown)),
      paragraphStyle_(std::move(paragraphStyle)),
      onCitationTap_(std::move(onCitationTap)) {
    set_name("chat_markdown_content");
    rebuild();
}

void ChatMarkdownContent::setMarkdown(std::string markdown) {
    if (markdown == markdown_) return;
    markdown_ = std::move(markdown);
    rebuild();
}

engine::Future<void> launchChatLink(std::string url) {
    try {
        co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        logInfo("Chat link could not be opened");
    }
}

void ChatMarkdownContent::openExternal(std::string url) { spawn(launchChatLink(std::move(url))); }

void ChatMarkdownContent::rebuild() {
    if (body_) {
        remove(*body_);
        body_ = nullptr;
    }
    body_ = buildChatMarkdownBody(*this, markdown_, ChatSide::assistant, onCitationTap_,
                                  [this](std::string url) { openExternal(std::move(url)); }, paragraphStyle_);
    pack_start(*body_, Gtk::PACK_SHRINK);
}

}  // namespace vondi
