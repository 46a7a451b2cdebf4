/*
 * Turns markdown text into the chat's GTK widgets. Text is parsed with the chat's syntax and style
 * sheet, neighbouring prose blocks are merged into single paragraphs, and the result is either
 * handed back as blocks for a host to draw or built into a box that mixes drawn widgets with the
 * markdown view's own. The merge comes before that choice because it decides which blocks are left
 * to draw. A tapped link goes through one callback to the citation handler, the launcher or the
 * log. ChatMarkdownContent wraps this for the assistant's side and builds a new body when its text
 * changes.
 */
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include "engine/async/future.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown_table.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace vondi {

namespace {

// GLib returns null for a URI part that is absent, and a std::string must not be built from null.
std::string orEmpty(const char* text) { return text ? text : ""; }

// Prose a reader takes in one run: a paragraph or heading of text alone (no
// formula or image, which take widgets of their own).
bool plainProse(const MarkdownBlock& block) {
    return (block.kind == MarkdownBlockKind::paragraph || block.kind == MarkdownBlockKind::heading) &&
           block.maths.empty() && block.images.empty();
}

// A list whose items hold only plain paragraphs and such lists.
bool proseList(const MarkdownBlock& block, int depth = 0) {
    // The depth limit bounds the recursion. The outer list is depth 0, so nine nested levels pass;
    // a tenth fails, and that failure travels up and rejects the outer list as a whole.
    if (block.kind != MarkdownBlockKind::list || depth > 8) return false;
    for (const MarkdownBlock& item : block.children) {
        if (item.kind != MarkdownBlockKind::item) return false;
        for (const MarkdownBlock& child : item.children) {
            // A heading counts as plain prose on its own but not inside an item: there it fails
            // both tests, as a code block does, and the whole list is left to the markdown view.
            const bool paragraph = child.kind == MarkdownBlockKind::paragraph && plainProse(child);
            if (!paragraph && !proseList(child, depth + 1)) return false;
        }
    }
    return true;
}

// Consecutive prose blocks as one text: one label lays them out in place of a
// widget per paragraph, list item and bullet. The blocks keep their gaps as
// lines of the block spacing's height, and the links their order.
class ProseRun {
public:
    explicit ProseRun(const MarkdownStyleSheet& sheet) : sheet_(sheet) {
        // A spacing of 7.6 rounds to a gap of 8, written as 8 * 1024 = 8192 in Pango's units. The
        // first newline ends the block before; the second, in tiny type so that the font does not
        // set its height, makes the empty line.
        const int gap = std::max(1, static_cast<int>(sheet.blockSpacing + 0.5));
        gap_ = "\n<span size=\"1024\" line_height=\"" + std::to_string(gap * PANGO_SCALE) + "\">\n</span>";
    }

    void add(const MarkdownBlock& block) {
        if (block.kind == MarkdownBlockKind::list) list(block, 0);
        else line(block, "", "");
    }
    std::size_t blocks() const { return lines_; }

    // Moves the collected text out, so call it once, after the last add. Whatever the blocks were,
    // the result is a paragraph: a heading keeps its look only through the markup it brought
    // along.
    MarkdownBlock take() {
        MarkdownBlock merged;
        merged.kind = MarkdownBlockKind::paragraph;
        merged.markup = std::move(markup_);
        merged.text = std::move(text_);
        merged.links = std::move(links_);
        return merged;
    }

private:
    void list(const MarkdownBlock& block, int depth) {
        // An en space sets the marker in from the edge, near where a bullet column would centre it.
        std::string indent = "\u2002";
        // Each nesting level adds two em spaces, so a list at depth 2 starts after one en space
        // and four em spaces.
        for (int i = 0; i < depth; ++i) indent += "\u2003\u2003";
        for (const MarkdownBlock& item : block.children) {
            bool first = true;
            for (const MarkdownBlock& child : item.children) {
                if (child.kind == MarkdownBlockKind::list) {
                    list(child, depth + 1);
                    continue;
                }
                // A later paragraph of the item lines up past its marker.
                line(child, first ? indent : indent + "\u2003 ", first ? item.marker : std::string());
                first = false;
            }
            // An item with no children still gets a line, so its bullet or number stays visible.
            if (first) line(MarkdownBlock{}, indent, item.marker);
        }
    }

    // Appends one block to the markup, the plain text and the links together. The three describe
    // the same content, so a change to what one receives needs its match in the others.
    void line(const MarkdownBlock& block, const std::string& indent, const std::string& marker) {
        // The count is tested before it is raised, so the first line gets no gap. The two newlines
        // in the plain text match the two inside the gap's markup.
        if (lines_++) {
            markup_ += gap_;
            text_ += "\n\n";
        }
        std::string lead = indent;
        // The marker is raw text and must be escaped before it enters markup; the indent is made
        // of fixed spaces and needs none.
        if (!marker.empty()) {
            lead += "<span" + markdownSpanAttributes(sheet_.listBullet) + ">" + escaped(marker) + "</span> ";
        }
        // The indent takes the paragraph style, so its spaces have that font's width. The marker's
        // own span is nested inside and overrides it.
        if (!lead.empty()) markup_ += "<span" + markdownSpanAttributes(sheet_.p) + ">" + lead + "</span>";
        text_ += indent + (marker.empty() ? "" : marker + " ") + block.text;
        // Must run before the block's links are appended, as the offset is the number of links
        // already in the run. With three there, the block's link 1 becomes 4, the place where it
        // lands in the merged list.
        appendRenumbered(block.markup, links_.size());
        links_.insert(links_.end(), block.links.begin(), block.links.end());
    }

    // The block's own link indices follow those before it in the run.
    void appendRenumbered(const std::string& markup, std::size_t offset) {
        // Copies the markup through and replaces only the digits after this prefix, so the prefix
        // must match what the markdown markup writes for its links. Markup without a link is
        // copied whole by the final append.
        static constexpr std::string_view kHref = "href=\"markdown-link:";
        std::size_t from = 0;
        for (std::size_t at = markup.find(kHref); at != std::string::npos; at = markup.find(kHref, from)) {
            at += kHref.size();
            markup_.append(markup, from, at - from);
            std::size_t end = at, index = 0;
            while (end < markup.size() && markup[end] >= '0' && markup[end] <= '9')
                index = index * 10 + static_cast<std::size_t>(markup[end++] - '0');
            markup_ += std::to_string(index + offset);
            from = end;
        }
        markup_.append(markup, from, std::string::npos);
    }

    static std::string escaped(const std::string& text) {
        gchar* escapedText = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
        std::string out = escapedText;
        g_free(escapedText);
        return out;
    }

    // Held by reference: the style sheet must outlive the run.
    const MarkdownStyleSheet& sheet_;
    std::string gap_;
    std::string markup_, text_;
    std::vector<MarkdownLink> links_;
    std::size_t lines_ = 0;
};

// The document with each run of prose blocks (two or more, or a list) made one paragraph.
MarkdownDocument mergedProse(MarkdownDocument document, const MarkdownStyleSheet& sheet) {
    MarkdownDocument out;
    std::size_t i = 0;
    // Refers to the same vector that blocks are moved out of below; this holds because the index
    // has passed a moved block and never returns to it.
    const auto& blocks = document.blocks;
    while (i < blocks.size()) {
        const bool prose = plainProse(blocks[i]) || proseList(blocks[i]);
        if (!prose) {
            out.blocks.push_back(std::move(document.blocks[i++]));
            continue;
        }
        std::size_t end = i;
        while (end < blocks.size() && (plainProse(blocks[end]) || proseList(blocks[end]))) ++end;
        // A lone paragraph or heading passes through unchanged and keeps its kind. A lone list
        // goes on to be merged, since its items are what would cost widgets. Paragraph, list,
        // heading, table, paragraph thus become three blocks: merged text, table, paragraph.
        if (end - i == 1 && plainProse(blocks[i])) {
            out.blocks.push_back(std::move(document.blocks[i++]));
            continue;
        }
        ProseRun run(sheet);
        for (; i < end; ++i) run.add(blocks[i]);
        out.blocks.push_back(run.take());
    }
    return out;
}

// Most messages are one text (or one table): that alone in place of a box around it, found by the body's name too.
Gtk::Widget* withoutLoneBox(Gtk::Widget* body) {
    auto* box = dynamic_cast<Gtk::Box*>(body);
    if (!box) return body;
    const std::vector<Gtk::Widget*> children = box->get_children();
    Gtk::Widget* only = children.size() == 1 ? children.front() : nullptr;
    // Casting null gives null, so this also returns the box when it has no child or several.
    if (!dynamic_cast<Gtk::Label*>(only) && !dynamic_cast<ChatMarkdownTable*>(only)) return body;
    // Removing the child drops the box's reference, which could be its last; this one keeps it
    // alive until it is made floating below, for the next container to take over.
    only->reference();
    box->remove(*only);
    delete box;
    // Managed again: the parent it goes into owns it, as it owned it in the box.
    g_object_force_floating(G_OBJECT(only->gobj()));
    engine::ui::addTestKey(*only, "chat_markdown_body");
    // The caller cleared this on the box, which is gone now; the child stands in its place.
    only->set_vexpand(false);
    return only;
}

// The drawn widget of a block, or null for the markdown view's widgets.
Gtk::Widget* drawnBlock(const MarkdownBlock& block, const MarkdownViewOptions& options,
                        const std::optional<GdkRGBA>& selectionFill) {
    // Tables are tried first, so a block that both drawn widgets would accept becomes a table.
    if (ChatMarkdownTable::drawable(block)) {
        auto* table = Gtk::manage(new ChatMarkdownTable(block, options.onTapLink));
        table->setSelectionFill(selectionFill);
        return table;
    }
    if (!ChatMarkdownText::drawable(block)) return nullptr;
    auto* text = Gtk::manage(new ChatMarkdownText(block, options.onTapLink));
    text->setSelectionFill(selectionFill);
    // Hosts that frame code blocks find them by this class.
    if (block.kind == MarkdownBlockKind::code) text->get_style_context()->add_class("markdown-code-block");
    return text;
}

// The body with each table, run of prose and code block drawn in one widget; the
// other blocks are built by the markdown view as before.
Gtk::Widget* bodyWithDrawnBlocks(const MarkdownDocument& document, const MarkdownViewOptions& options,
                                 const std::optional<GdkRGBA>& selectionFill) {
    const auto& blocks = document.blocks;
    // An empty document yields just the container with the view's own set-up, to be filled here in
    // document order.
    Gtk::Widget* body = makeMarkdownView(MarkdownDocument{}, options);
    auto* box = dynamic_cast<Gtk::Box*>(body);
    if (!box) return body;
    for (std::size_t i = 0; i < blocks.size();) {
        if (Gtk::Widget* drawn = drawnBlock(blocks[i], options, selectionFill)) {
            drawn->show();
            box->pack_start(*drawn, Gtk::PACK_SHRINK);
            ++i;
            continue;
        }
        // Gathers the blocks up to the next drawable one. If only blocks 0 and 3 of five are
        // drawable, the markdown view builds 1 to 2 in one call and 4 in another.
        std::size_t end = i + 1;
        while (end < blocks.size() && !ChatMarkdownTable::drawable(blocks[end]) && !ChatMarkdownText::drawable(blocks[end]))
            ++end;
        // Built apart and moved in: a slice box of their own would cost a widget per run.
        Gtk::Box scratch(Gtk::ORIENTATION_VERTICAL);
        appendMarkdownBlocks(scratch, document, i, end, options);
        for (Gtk::Widget* child : scratch.get_children()) {
            // Keeps the child alive between leaving the scratch box and entering the body. The
            // loop walks a copy of the child list, so removing while iterating is sound.
            child->reference();
            scratch.remove(*child);
            box->pack_start(*child, Gtk::PACK_SHRINK);
            child->unreference();
        }
        i = end;
    }
    return body;
}

}  // namespace

MarkdownStyleSheet chatMarkdownStyleSheet(const AppThemeData& theme, ChatSide side,
                                          const std::optional<TextStyle>& paragraphStyle) {
    const ColorScheme& scheme = theme.colorScheme;
    const bool user = side == ChatSide::user;
    const Argb base = user ? scheme.onPrimary : scheme.onSurface;
    // A given paragraph style keeps its own colour for body text and bold; links, bullets,
    // headings and code are still coloured by side.
    const TextStyle p = paragraphStyle ? *paragraphStyle : theme.textTheme.bodyMedium.withColor(base);
    const AppAgentUiColors agent = agentUiColors(theme);

    MarkdownStyleSheet sheet;
    sheet.p = p;
    // On the user's side a link has the text's colour, so the underline is what marks it.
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
        // A faint layer of the text colour, so the code's background follows the theme's primary
        // fill.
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
            // Without a handler the tap ends here; a citation is never passed to the launcher.
            if (!onCitationTap) return;
            // With no flags GLib decodes percent escapes in the parts, so %20 in the path arrives
            // as a space, while the citation's uri keeps the link as written. An address that does
            // not parse is dropped silently.
            GUri* uri = g_uri_parse(link.href.c_str(), G_URI_FLAGS_NONE, nullptr);
            if (!uri) return;
            ChatCitation citation{link.href, action.scheme, orEmpty(g_uri_get_host(uri)), orEmpty(g_uri_get_path(uri)),
                                  orEmpty(g_uri_get_query(uri)), link.text};
            // The citation holds copies of the parts, so the parsed URI can be released before the
            // handler runs.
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

namespace {

// Shared by both public builders. With drawn null it builds a widget in every case; otherwise null
// is returned exactly when drawn has been filled.
Gtk::Widget* chatMarkdownBody(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                              ChatCitationHandler onCitationTap, std::function<void(std::string url)> openExternal,
                              const std::optional<TextStyle>& paragraphStyle, ChatDrawnBody* drawn) {
    MarkdownViewOptions options;
    options.syntax = chatMarkdownSyntax();
    options.styleSheet = chatMarkdownStyleSheet(appThemeOf(themeSource), side, paragraphStyle);
    options.namePrefix = "chat_markdown";
    options.selectable = true;
    // Captured by value because taps come long after this call has returned.
    options.onTapLink = [onCitationTap = std::move(onCitationTap),
                         openExternal = std::move(openExternal)](const MarkdownLink& link) {
        activateChatLink(link, onCitationTap, openExternal);
    };
    const AppThemeData& theme = appThemeOf(themeSource);
    // On the user's fill (the theme's selection colour) a selection shows in the text's colour, faint.
    std::optional<GdkRGBA> selectionFill;
    if (side == ChatSide::user) {
        const Argb ink = withOpacity(theme.colorScheme.onPrimary, 0.4);
        selectionFill = GdkRGBA{redOf(ink) / 255.0, greenOf(ink) / 255.0, blueOf(ink) / 255.0, alphaOf(ink) / 255.0};
    }
    MarkdownDocument document =
        mergedProse(parseMarkdown(text, options.syntax, options.styleSheet), options.styleSheet);
    // The test for an empty list matters because all_of is true of nothing: a message without
    // blocks gets a widget, not a null with nothing to draw.
    const bool allDrawn =
        !document.blocks.empty() && std::all_of(document.blocks.begin(), document.blocks.end(), [](const MarkdownBlock& b) {
            return ChatMarkdownTable::drawable(b) || ChatMarkdownText::drawable(b);
        });
    if (drawn && allDrawn) {
        drawn->blocks = std::move(document.blocks);
        // As the body's box spaces its blocks.
        drawn->gap = std::max(0, static_cast<int>(options.styleSheet.blockSpacing + 0.5));
        drawn->onTapLink = std::move(options.onTapLink);
        drawn->selectionFill = selectionFill;
        return nullptr;
    }
    Gtk::Widget* body = bodyWithDrawnBlocks(document, options, selectionFill);
    body->set_vexpand(false);
    return withoutLoneBox(body);
}

}  // namespace

Gtk::Widget* buildChatMarkdownBody(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                                   ChatCitationHandler onCitationTap, std::function<void(std::string url)> openExternal,
                                   const std::optional<TextStyle>& paragraphStyle) {
    return chatMarkdownBody(themeSource, text, side, std::move(onCitationTap), std::move(openExternal),
                            paragraphStyle, nullptr);
}

// The caller must check the result: when a widget is returned, drawn is left untouched.
Gtk::Widget* buildChatMarkdownBodyOrTexts(const Gtk::Widget& themeSource, const std::string& text, ChatSide side,
                                          ChatCitationHandler onCitationTap,
                                          std::function<void(std::string url)> openExternal, ChatDrawnBody& drawn) {
    return chatMarkdownBody(themeSource, text, side, std::move(onCitationTap), std::move(openExternal), std::nullopt,
                            &drawn);
}

ChatMarkdownContent::ChatMarkdownContent(engine::Ref ref, std::string markdown, std::optional<TextStyle> paragraphStyle,
                                         ChatCitationHandler onCitationTap)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      markdown_(std::move(markdown)),
      paragraphStyle_(std::move(paragraphStyle)),
      onCitationTap_(std::move(onCitationTap)) {
    set_name("chat_markdown_content");
    // Builds before the view has a parent, so the theme is the one found at that moment. Only a
    // change of text builds again.
    rebuild();
}

void ChatMarkdownContent::setMarkdown(std::string markdown) {
    // Equal text keeps the present widgets, and with them any selection the reader has made.
    if (markdown == markdown_) return;
    markdown_ = std::move(markdown);
    rebuild();
}

// Takes the address by value, so the coroutine owns it across the suspension.
engine::Future<void> launchChatLink(std::string url) {
    try {
        co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        logInfo("Chat link could not be opened");
    }
}

void ChatMarkdownContent::openExternal(std::string url) { spawn(launchChatLink(std::move(url))); }

void ChatMarkdownContent::rebuild() {
    // Removing the managed body lets go of it, so the pointer is cleared before the new one is
    // built.
    if (body_) {
        remove(*body_);
        body_ = nullptr;
    }
    // The handler is copied, not moved, because the next rebuild needs it again. This builder does
    // not take the drawn path, so the body can be packed without a null check.
    body_ = buildChatMarkdownBody(*this, markdown_, ChatSide::assistant, onCitationTap_,
                                  [this](std::string url) { openExternal(std::move(url)); }, paragraphStyle_);
    pack_start(*body_, Gtk::PACK_SHRINK);
}

}  // namespace vondi
