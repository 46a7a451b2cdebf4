#include "app/widgets/markdown/app_markdown_body.h"

#include <cmark-gfm.h>
#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>
#include <glibmm/markup.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {
namespace {

// Links are handed to GTK as an index into this list, so the label never sees
// an address it could open by itself and a tap always names the right link.
struct MarkdownLink {
    std::string text, href, title;
};
using MarkdownLinks = std::vector<MarkdownLink>;
using TapLink = std::function<void(const std::string&, const std::string&, const std::string&)>;

constexpr std::string_view kLinkPrefix = "markdown-link:";

constexpr int kMinimumLabelChars = 10;

// Quotes and lists deeper than this show their text flat: GTK recurses through
// every level, and a message thousands of levels deep would overflow the stack.
constexpr int kMaxNesting = 16;

std::string escaped(std::string_view text) {
    return Glib::Markup::escape_text(Glib::ustring(std::string(text)));
}

// Characters that draw nothing or reorder what follows: controls, zero-width
// marks and the bidirectional overrides and isolates.
bool hidesText(gunichar c) {
    if (c == '\n' || c == '\t') return false;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    if (c == 0x061C || c == 0x180E || c == 0x2060 || c == 0xFEFF) return true;
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text with each hiding character written as "<U+XXXX>".
std::string withHiddenShown(std::string_view text) {
    const Glib::ustring in{std::string(text)};
    std::string out;
    out.reserve(text.size());
    for (auto it = in.begin(); it != in.end(); ++it) {
        if (hidesText(*it)) {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(*it));
            out += code;
        } else {
            out += Glib::ustring(1, *it).raw();
        }
    }
    return out;
}

// Lines that Markdown would take for link reference definitions (and drop
// from the text) get their bracket escaped; fenced code is left alone.
std::string keepReferenceDefinitions(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool fenced = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view body = line.substr(indent);
        if (indent <= 3 && (body.starts_with("```") || body.starts_with("~~~"))) fenced = !fenced;
        if (!fenced && indent <= 3 && body.starts_with('[')) {
            out.append(line.substr(0, indent));
            out += '\\';
            out.append(body);
        } else {
            out.append(line);
        }
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

std::string literalOf(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal ? literal : "";
}

// Pango span attributes for a style; sizes are logical pixels given as points
// at 96 dpi, as the stylesheet's px sizes come out.
std::string spanAttributes(const vondi::TextStyle& style) {
    std::string out;
    char buffer[64];
    if (style.color) {
        const vondi::Argb color = *style.color;
        std::snprintf(buffer, sizeof buffer, " foreground=\"#%02x%02x%02x\"", vondi::redOf(color),
                      vondi::greenOf(color), vondi::blueOf(color));
        out += buffer;
        // Always given: an opaque span inside a translucent paragraph would otherwise take its alpha.
        out += " fgalpha=\"" + std::to_string(std::max(1, vondi::alphaOf(color) * 65535 / 255)) + "\"";
    }
    if (style.fontSize && *style.fontSize > 0) {
        out += " size=\"" + std::to_string(static_cast<int>(*style.fontSize * 0.75 * 1024)) + "\"";
    }
    if (style.fontWeight) out += " weight=\"" + std::to_string(*style.fontWeight) + "\"";
    if (style.letterSpacing) {
        out += " letter_spacing=\"" + std::to_string(static_cast<int>(*style.letterSpacing * 0.75 * 1024)) + "\"";
    }
    if (style.fontFamily) {
        std::string families = *style.fontFamily;
        for (const std::string& fallback : style.fontFamilyFallback) families += "," + fallback;
        out += " font_family=\"" + escaped(families) + "\"";
    }
    if (!style.fontFeatures.empty()) {
        std::string features;
        for (const auto& [tag, value] : style.fontFeatures) {
            if (!features.empty()) features += ",";
            features += tag + "=" + std::to_string(value);
        }
        out += " font_features=\"" + escaped(features) + "\"";
    }
    return out;
}

std::string openSpan(const vondi::TextStyle& style, std::string extra = {}) {
    return "<span" + spanAttributes(style) + extra + ">";
}

// The text a reader sees of inline content (a link's text, an image's alt text).
void appendPlainText(cmark_node* parent, std::string& out) {
    for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_HTML_INLINE: out += literalOf(node); break;
            case CMARK_NODE_SOFTBREAK: out += ' '; break;
            case CMARK_NODE_LINEBREAK: out += '\n'; break;
            default: appendPlainText(node, out); break;
        }
    }
}

class Renderer {
public:
    explicit Renderer(const AppMarkdownBodyArgs& args) : args_(args), sheet_(args.styleSheet) {}

    // The blocks under parent, stacked with the sheet's block spacing.
    Gtk::Box* blocks(cmark_node* parent) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            if (Gtk::Widget* child = block(node)) box->pack_start(*child, Gtk::PACK_SHRINK);
        }
        return box;
    }

private:
    int spacing() const { return std::max(0, static_cast<int>(sheet_.blockSpacing + 0.5)); }
    int indent() const { return std::max(0, static_cast<int>(sheet_.listIndent + 0.5)); }

    Gtk::Widget* block(cmark_node* node) {
        const cmark_node_type type = cmark_node_get_type(node);
        if ((type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST) && nesting_ >= kMaxNesting) {
            return plainBlock(node);
        }
        switch (type) {
            case CMARK_NODE_PARAGRAPH: return textLabel(openSpan(sheet_.p) + inlines(node) + "</span>");
            case CMARK_NODE_HEADING:
                return textLabel(openSpan(sheet_.p) + strongSpan() + inlines(node) + "</span></span>");
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK: {
                // Raw HTML and code are shown as the text they are.
                std::string text = literalOf(node);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                const bool code = cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK;
                return textLabel(openSpan(sheet_.p) + (code ? codeSpan() : "<span>") + shown(text) +
                                 "</span></span>");
            }
            case CMARK_NODE_BLOCK_QUOTE: {
                ++nesting_;
                Gtk::Box* quote = blocks(node);
                --nesting_;
                quote->set_margin_start(indent());
                return quote;
            }
            case CMARK_NODE_LIST: {
                ++nesting_;
                Gtk::Widget* items = list(node);
                --nesting_;
                return items;
            }
            case CMARK_NODE_THEMATIC_BREAK:
                return Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
            default: return plainBlock(node);
        }
    }

    // Anything else (an extension's block) keeps its text.
    Gtk::Widget* plainBlock(cmark_node* node) {
        std::string text;
        appendPlainText(node, text);
        if (text.empty()) return nullptr;
        return textLabel(openSpan(sheet_.p) + shown(text) + "</span>");
    }

    Gtk::Widget* list(cmark_node* node) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing()));
        box->set_name("app_markdown_list");
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        const char delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.';
        long number = cmark_node_get_list_start(node);
        for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item), ++number) {
            // A grid, not a horizontal box: a box sizes its children by their width for
            // its height, which lays wrapping text out again at its narrowest.
            auto* row = Gtk::manage(new Gtk::Grid());
            const std::string marker = ordered ? std::to_string(number) + delimiter : std::string("\u2022");
            auto* bullet = Gtk::manage(new Gtk::Label());
            bullet->set_name("app_markdown_bullet");
            bullet->set_markup(openSpan(sheet_.p) + openSpan(sheet_.listBullet) + escaped(marker) +
                               "</span></span>");
            bullet->set_size_request(indent(), -1);
            bullet->set_xalign(0.5f);
            bullet->set_yalign(0.0f);
            bullet->set_valign(Gtk::ALIGN_START);
            row->attach(*bullet, 0, 0);
            Gtk::Box* content = blocks(item);
            content->set_hexpand(true);
            row->attach(*content, 1, 0);
            box->pack_start(*row, Gtk::PACK_SHRINK);
        }
        return box;
    }

    std::string strongSpan() const {
        return openSpan(sheet_.strong, sheet_.strong.fontWeight ? "" : " weight=\"700\"");
    }
    std::string codeSpan() const {
        return openSpan(sheet_.code, sheet_.code.fontFamily ? "" : " font_family=\"monospace\"");
    }

    std::string inlines(cmark_node* parent) {
        std::string out;
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            switch (cmark_node_get_type(node)) {
                case CMARK_NODE_TEXT:
                case CMARK_NODE_HTML_INLINE: out += shown(literalOf(node)); break;
                case CMARK_NODE_SOFTBREAK: out += ' '; break;
                case CMARK_NODE_LINEBREAK: out += '\n'; break;
                case CMARK_NODE_CODE: out += codeSpan() + shown(literalOf(node)) + "</span>"; break;
                case CMARK_NODE_EMPH:
                    out += openSpan(sheet_.em, " style=\"italic\"") + inlines(node) + "</span>";
                    break;
                case CMARK_NODE_STRONG: out += strongSpan() + inlines(node) + "</span>"; break;
                case CMARK_NODE_LINK: {
                    MarkdownLink link;
                    appendPlainText(node, link.text);
                    if (const char* url = cmark_node_get_url(node)) link.href = url;
                    if (const char* title = cmark_node_get_title(node)) link.title = title;
                    const std::size_t index = links_->size();
                    links_->push_back(std::move(link));
                    out += "<a href=\"" + std::string(kLinkPrefix) + std::to_string(index) + "\">" +
                           openSpan(sheet_.a) + inlines(node) + "</span></a>";
                    out += destination(node);
                    break;
                }
                case CMARK_NODE_IMAGE: {
                    // Never loaded: the alt text stands in.
                    std::string alt;
                    appendPlainText(node, alt);
                    out += shown(alt) + destination(node);
                    break;
                }
                default: out += inlines(node); break;
            }
        }
        return out;
    }

    // Literal text as label markup, hiding characters spelled out when revealing.
    std::string shown(std::string_view text) const {
        return escaped(args_.revealHidden ? withHiddenShown(text) : std::string(text));
    }

    // " (address "title")" after a link or image when revealing; nothing otherwise.
    std::string destination(cmark_node* node) const {
        if (!args_.revealHidden) return {};
        const char* url = cmark_node_get_url(node);
        const char* title = cmark_node_get_title(node);
        std::string text = std::string(" (") + (url ? url : "");
        if (title && *title) text += std::string(" \"") + title + "\"";
        return shown(text + ")");
    }

    Gtk::Label* textLabel(const std::string& markup) {
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_name("app_markdown_text");
        // Before the markup: changing it afterwards parses the markup again.
        label->set_track_visited_links(false);
        label->set_markup(markup);
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // GTK measures a wrapping label's minimum width by laying it out at
        // width 0 (a line per word), on every height-for-width request: a
        // floor of 10 characters makes that layout several times cheaper.
        label->set_width_chars(kMinimumLabelChars);
        // Without it GTK guesses a narrow natural width for wrapping text;
        // with it the natural width is the text's own, up to a reading line.
        label->set_max_width_chars(80);
        label->set_xalign(0.0f);
        label->set_yalign(0.0f);
        label->set_halign(Gtk::ALIGN_FILL);
        label->set_selectable(args_.selectable);
        // The links gathered while building this label's markup are its own.
        if (!links_->empty()) connectLinks(*label);
        links_ = std::make_shared<MarkdownLinks>();
        return label;
    }

    void connectLinks(Gtk::Label& label) {
        // Before the default handler, which would open the address itself.
        label.signal_activate_link().connect(
            [links = links_, onTap = args_.onTapLink](const Glib::ustring& uri) {
                if (const MarkdownLink* link = linkOf(*links, uri); link && onTap) {
                    onTap(link->text, link->href, link->title);
                }
                return true;
            },
            false);
        // The link menu's "copy" would copy the index: offer the real address.
        label.signal_populate_popup().connect([&label, links = links_, onTap = args_.onTapLink](Gtk::Menu* menu) {
            const MarkdownLink* link = linkOf(*links, label.get_current_uri());
            if (!link || !menu) return;
            for (Gtk::Widget* item : menu->get_children()) gtk_widget_destroy(item->gobj());
            auto* open = Gtk::manage(new Gtk::MenuItem("_Open Link", true));
            open->signal_activate().connect([link = *link, onTap] {
                if (onTap) onTap(link.text, link.href, link.title);
            });
            auto* copy = Gtk::manage(new Gtk::MenuItem("Copy _Link Address", true));
            copy->signal_activate().connect(
                [href = link->href] { Gtk::Clipboard::get()->set_text(Glib::ustring(href)); });
            menu->append(*open);
            menu->append(*copy);
            menu->show_all();
        });
    }

    static const MarkdownLink* linkOf(const MarkdownLinks& links, const Glib::ustring& uri) {
        const std::string text = uri.raw();
        if (text.rfind(kLinkPrefix, 0) != 0) return nullptr;
        std::size_t index = 0;
        const std::string digits = text.substr(kLinkPrefix.size());
        if (digits.empty() || digits.size() > 9) return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9') return nullptr;
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        return index < links.size() ? &links[index] : nullptr;
    }

    const AppMarkdownBodyArgs& args_;
    const MarkdownStyleSheet& sheet_;
    std::shared_ptr<MarkdownLinks> links_ = std::make_shared<MarkdownLinks>();
    int nesting_ = 0;
};

struct ParsedDocument {
    cmark_parser* parser = nullptr;
    cmark_node* document = nullptr;
    ~ParsedDocument() {
        if (document) cmark_node_free(document);
        if (parser) cmark_parser_free(parser);
    }
};

}  // namespace

Gtk::Widget* makeAppMarkdownBody(AppMarkdownBodyArgs args) {
    ParsedDocument parsed;
    // No extensions: "~" (strikethrough) is no mark of the subset, and the
    // notification text escapes only the subset's marks.
    parsed.parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8);
    const std::string data = args.revealHidden ? keepReferenceDefinitions(args.data) : args.data;
    cmark_parser_feed(parsed.parser, data.data(), data.size());
    parsed.document = cmark_parser_finish(parsed.parser);

    Renderer renderer(args);
    Gtk::Box* body = renderer.blocks(parsed.document);
    body->set_name("app_markdown_body");
    body->show_all();
    return body;
}

}  // namespace quillory
