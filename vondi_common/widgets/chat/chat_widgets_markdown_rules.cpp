#include "vondi_common/widgets/chat/chat_widgets_markdown_rules.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vondi {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

ChatLinkAction chatLinkAction(const std::string& href) {
    ChatLinkAction action;
    if (href.empty()) return action;
    GUri* uri = g_uri_parse(href.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return action;
    const char* scheme = g_uri_get_scheme(uri);
    action.scheme = lowered(scheme ? scheme : "");
    g_uri_unref(uri);
    if (action.scheme == "citation") {
        action.kind = ChatLinkKind::citation;
    } else if (action.scheme == "http" || action.scheme == "https" || action.scheme == "mailto") {
        action.kind = ChatLinkKind::external;
    }
    return action;
}

MarkdownSyntax chatMarkdownSyntax() {
    MarkdownSyntax syntax;
    syntax.strikethrough = true;
    syntax.tables = true;
    syntax.autolinks = true;
    syntax.taskLists = true;
    syntax.footnotes = true;
    // A hostile message must not build an unbounded widget tree.
    syntax.maxNesting = 16;
    return syntax;
}

}  // namespace vondi
