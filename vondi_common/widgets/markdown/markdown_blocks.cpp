/*
 * Turns markdown source into a tree of MarkdownBlock whose text blocks carry Pango markup beside
 * the matching visible text. parseMarkdown repairs the UTF-8, swaps formulas for placeholders,
 * parses with cmark-gfm and hands the nodes to a BlockBuilder, where blocks and block recurse
 * through containers and inlines fills one text block through a Text. Formulas travel beside the
 * text in a MarkdownMathPass: textRun turns placeholders into object characters, and restored puts
 * the source back where one landed in code, HTML or an address. Source text is escaped by shown
 * before it joins the markup. Past maxNesting a subtree is flattened to plain text.
 */
#include "vondi_common/widgets/markdown/markdown_blocks.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"
#include "vondi_common/widgets/markdown/markdown_placeholders.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace vondi {
namespace {

// Takes the place of characters this stage reserves for itself when they turn up in the source.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Characters that draw nothing or reorder what follows: controls, zero-width
// marks and the bidirectional overrides and isolates.
bool hidesText(gunichar c) {
    if (c == '\n' || c == '\t') return false;
    // Newline and tab have already returned, so a carriage return counts as hidden here, as do DEL
    // and the C1 controls.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    if (c == 0x061C || c == 0x180E || c == 0x2060 || c == 0xFEFF) return true;
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Walks whole characters, so the text must be valid UTF-8. A zero-width space comes out as the
// visible text <U+200B>; the angle brackets are escaped later, in shown.
std::string withHiddenShown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = g_utf8_find_next_char(p, end);
        // GLib returns null once the next character would start at the end, so the last character
        // is closed off by hand.
        if (!next) next = end;
        const gunichar c = g_utf8_get_char(p);
        if (hidesText(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            out += code;
        } else {
            out.append(p, next);
        }
        p = next;
    }
    return out;
}

// Lines that markdown would take for link reference definitions (and drop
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
        // A line of spaces alone gives npos, which min turns into the line's length, leaving an
        // empty body rather than an out-of-range substr.
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view body = line.substr(indent);
        // Four or more spaces make indented code in markdown, so such a line neither opens a fence
        // nor gets its bracket escaped.
        if (indent <= 3 && (body.starts_with("```") || body.starts_with("~~~"))) fenced = !fenced;
        // "  [a]: /x" becomes "  \[a]: /x": the indent is kept and the backslash goes right before
        // the bracket, so cmark reads it as a literal one.
        if (!fenced && indent <= 3 && body.starts_with('[')) {
            out.append(line.substr(0, indent));
            out += '\\';
            out.append(body);
        } else {
            out.append(line);
        }
        // The last line gets a newline only if the source had one. start then moves past the end,
        // which stops the loop.
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, since an empty string matches at every position and the loop
// would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// cmark writes the entities for U+FFFE and U+FFFF as lone bytes that are
// not UTF-8, and a label refuses the whole markup over them.
std::string validText(const char* text) {
    // cmark returns null for a node that has no such string, and that reads as empty text here.
    if (!text) return {};
    if (g_utf8_validate(text, -1, nullptr)) return text;
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string out = valid;
    g_free(valid);
    return out;
}

// Copies the string out of the node, so the result stays usable after the tree is freed.
std::string literalOf(cmark_node* node) { return validText(cmark_node_get_literal(node)); }

// Extension nodes such as tables get their type numbers at run time, so they can't be case labels
// in a switch and are told apart by name.
bool typeIs(cmark_node* node, const char* name) {
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// Alpha is left out because Pango takes it in an attribute of its own; alphaOfColor supplies that.
std::string hexColor(Argb color) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", redOf(color), greenOf(color), blueOf(color));
    return buffer;
}

// Scales 0..255 to Pango's 16-bit alpha: 255 gives 65535 and 128 gives 32896. Pango refuses 0, and
// one refused attribute fails the whole markup, so a fully transparent colour is written as 1.
std::string alphaOfColor(Argb color) { return std::to_string(std::max(1, alphaOf(color) * 65535 / 255)); }

std::string escapedMarkup(std::string_view text) {
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string out = escaped;
    g_free(escaped);
    return out;
}

}  // namespace

namespace {

// A span's attributes as name and markup value, in the order they are written.
using SpanAttributes = std::vector<std::pair<std::string, std::string>>;

// Gives each attribute the style sets, once, with its value ready for markup. Unset fields are
// left out so that an enclosing span's value shows through.
SpanAttributes spanAttributes(const TextStyle& style) {
    SpanAttributes out;
    if (style.color) {
        out.emplace_back("foreground", hexColor(*style.color));
        // Always given: an opaque span inside a translucent paragraph would otherwise take its alpha.
        out.emplace_back("fgalpha", alphaOfColor(*style.color));
    }
    if (style.fontSize && *style.fontSize > 0) {
        // Logical pixels to points (0.75) to Pango's 1024ths of a point: 16 px is 12 pt, written
        // as 12288.
        out.emplace_back("size", std::to_string(static_cast<int>(*style.fontSize * 0.75 * 1024)));
    }
    if (style.fontWeight) out.emplace_back("weight", std::to_string(*style.fontWeight));
    // An integer is a whole line's height in layout units (a factor would scale the font's natural line).
    if (style.lineHeight && *style.lineHeight > 0 && style.fontSize && *style.fontSize > 0) {
        // lineHeight is a multiple of the font size, so both must be set: 1.5 at 16 px is 24 px,
        // written as 24576. There is no 0.75 here because this value is in layout units, not
        // points.
        out.emplace_back("line_height", std::to_string(static_cast<int>(*style.lineHeight * *style.fontSize * 1024)));
    }
    if (style.letterSpacing) {
        // The same pixel to point conversion as for the size: 1 px is written as 768. A spacing
        // that is set to zero is still written, so it can override an enclosing one.
        out.emplace_back("letter_spacing", std::to_string(static_cast<int>(*style.letterSpacing * 0.75 * 1024)));
    }
    if (style.fontFamily) {
        std::string families = *style.fontFamily;
        // Fallbacks follow the main family in one comma-separated list, which Pango tries in
        // order. Without a main family they are not written at all.
        for (const std::string& fallback : style.fontFamilyFallback) families += "," + fallback;
        // A family name is free text and may hold a quote or an ampersand, which would break out
        // of the attribute, so it is escaped here; written and Text::span add values as they are.
        out.emplace_back("font_family", escapedMarkup(families));
    }
    if (!style.fontFeatures.empty()) {
        std::string features;
        for (const auto& [tag, value] : style.fontFeatures) {
            if (!features.empty()) features += ",";
            features += tag + "=" + std::to_string(value);
        }
        out.emplace_back("font_features", escapedMarkup(features));
    }
    return out;
}

std::string written(const SpanAttributes& attributes) {
    std::string out;
    // Each attribute brings its own leading space, so the result can follow "<span" directly, and
    // an empty list gives an empty string.
    for (const auto& [name, value] : attributes) out += " " + name + "=\"" + value + "\"";
    return out;
}

}  // namespace

std::string markdownSpanAttributes(const TextStyle& style) { return written(spanAttributes(style)); }

namespace {

// The style's attributes, each of extra set over them.
SpanAttributes styled(const TextStyle& style, const SpanAttributes& extra = {}) {
    SpanAttributes out = spanAttributes(style);
    for (const auto& [name, value] : extra) {
        // An existing attribute is changed in place instead of added again, because Pango rejects
        // a span that names the same attribute twice.
        const auto same = std::find_if(out.begin(), out.end(), [&](const auto& a) { return a.first == name; });
        if (same != out.end()) same->second = value;
        else out.emplace_back(name, value);
    }
    return out;
}

// Keeps references to the syntax, sheet and math pass, so all three must outlive it. The footnote
// numbers build up over the whole walk, so one builder serves one document.
class BlockBuilder {
public:
    BlockBuilder(const MarkdownSyntax& syntax, const MarkdownStyleSheet& sheet, const MarkdownMathPass& math)
        : syntax_(syntax), sheet_(sheet), math_(math) {}

    // Appends one block for each child of parent that has something to show. Footnote definitions
    // take another path because neighbouring ones are gathered into a single block of out.
    void blocks(cmark_node* parent, std::vector<MarkdownBlock>& out, int depth) {
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            if (cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
                footnote(node, out, depth);
                continue;
            }
            MarkdownBlock block;
            // A false result means that nothing was left to show, and the half-filled block is
            // dropped.
            if (this->block(node, block, depth)) out.push_back(std::move(block));
        }
    }

private:
    // Fills out from one node and returns false if it gives no visible block. Paragraphs,
    // headings, code and rules don't add to the depth; quotes, list items and table cells pass on
    // depth + 1.
    bool block(cmark_node* node, MarkdownBlock& out, int depth) {
        const cmark_node_type type = cmark_node_get_type(node);
        const bool container = type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || typeIs(node, "table");
        // The check comes before any recursion, so with maxNesting 64 a quote at depth 64 becomes
        // one plain paragraph and the call stack stays bounded however deep the source nests.
        if (container && depth >= syntax_.maxNesting) return plainBlock(node, out);
        switch (type) {
            case CMARK_NODE_PARAGRAPH: {
                // Tried first, since a paragraph holding nothing but a display formula becomes a
                // math block without markup; any other goes on as text.
                if (displayMath(node, out)) return true;
                out.kind = MarkdownBlockKind::paragraph;
                Text text(out);
                text.span(spanAttributes(sheet_.p));
                inlines(node, text, depth);
                text.close("</span>");
                return true;
            }
            case CMARK_NODE_HEADING: {
                out.kind = MarkdownBlockKind::heading;
                out.level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
                Text text(out);
                // Levels count from 1 and the vector from 0. With two heading styles, level 2 uses
                // headings[1] and level 3 falls to the paragraph style with the strong style on
                // top.
                if (static_cast<std::size_t>(out.level) <= sheet_.headings.size()) {
                    text.span(spanAttributes(sheet_.headings[out.level - 1]));
                    inlines(node, text, depth);
                    text.close("</span>");
                } else {
                    text.span(spanAttributes(sheet_.p));
                    text.span(strongSpan());
                    inlines(node, text, depth);
                    text.close("</span></span>");
                }
                return true;
            }
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK: {
                // Raw HTML and code are shown as the text they are.
                std::string literal = restored(literalOf(node));
                while (!literal.empty() && (literal.back() == '\n' || literal.back() == '\r')) literal.pop_back();
                // A code block's literal ends with a newline, which would show as an empty last
                // line, so trailing line ends have been trimmed by now. An empty code block is
                // still kept as a block.
                const bool code = type == CMARK_NODE_CODE_BLOCK;
                out.kind = code ? MarkdownBlockKind::code : MarkdownBlockKind::html;
                Text text(out);
                text.span(spanAttributes(sheet_.p));
                // HTML gets a span without attributes, so that the same two closing tags fit both
                // kinds.
                text.span(code ? codeSpan(false) : SpanAttributes{});
                // restored must run before shown: it looks for the placeholder marks in raw text,
                // and the source it puts back still has to be escaped.
                text.literal(shown(literal));
                text.close("</span></span>");
                return true;
            }
            case CMARK_NODE_BLOCK_QUOTE:
                out.kind = MarkdownBlockKind::quote;
                blocks(node, out.children, depth + 1);
                return true;
            case CMARK_NODE_LIST: list(node, out, depth); return true;
            case CMARK_NODE_THEMATIC_BREAK: out.kind = MarkdownBlockKind::rule; return true;
            default: break;
        }
        // Tables reach this point through the default case, as their type is known only at run
        // time.
        if (typeIs(node, "table")) {
            table(node, out, depth);
            return true;
        }
        return plainBlock(node, out);
    }

    // A paragraph that is one display placeholder is a display formula.
    bool displayMath(cmark_node* node, MarkdownBlock& out) {
        // Exactly one child, and that a text node: a formula with words or emphasis beside it
        // stays in a normal paragraph, where textRun makes it inline.
        cmark_node* child = cmark_node_first_child(node);
        if (!child || cmark_node_next(child) || cmark_node_get_type(child) != CMARK_NODE_TEXT) return false;
        const std::string literal = literalOf(child);
        std::size_t index = 0, length = 0;
        // The placeholder must fill the whole literal; with so much as a full stop after it, this
        // is an ordinary paragraph.
        if (!placeholderAt(literal, 0, kDisplayOpen, index, length) || length != literal.size()) return false;
        // The placeholder's characters may come from the text itself.
        if (index >= math_.maths.size()) return false;
        out.kind = MarkdownBlockKind::math;
        // A math block has no markup. The formula is in maths, and text holds its TeX.
        out.maths.push_back({math_.maths[index].tex, true});
        out.text = math_.maths[index].tex;
        return true;
    }

    // The subtree's text, without recursing (deep trees stay off the stack).
    static std::string plainText(cmark_node* root) {
        std::string out;
        // The iterator visits nodes in document order with an enter event for each node and an
        // exit event for those that can have children. Using only the enter events counts each
        // node once.
        cmark_iter* iter = cmark_iter_new(root);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iter);
            const cmark_node_type type = cmark_node_get_type(node);
            if (event != CMARK_EVENT_ENTER) continue;
            // Every block and table row on a line of its own, cells apart, so no words run together.
            const bool leaf = type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || type == CMARK_NODE_CODE_BLOCK ||
                              type == CMARK_NODE_HTML_BLOCK || typeIs(node, "table_row") || typeIs(node, "table_header");
            // The newline goes before a block, and only if the text doesn't end in one already, so
            // a code block's own final newline doesn't leave an empty line.
            if (leaf && !out.empty() && out.back() != '\n') out += '\n';
            // The first cell of a row has no previous sibling and gets no separator. A header a, b
            // over a row c, d comes out as "a | b" and, on the next line, "c | d".
            if (typeIs(node, "table_cell") && cmark_node_previous(node)) out += " | ";
            switch (type) {
                case CMARK_NODE_TEXT:
                case CMARK_NODE_CODE:
                case CMARK_NODE_HTML_INLINE:
                case CMARK_NODE_CODE_BLOCK:
                case CMARK_NODE_HTML_BLOCK: out += literalOf(node); break;
                case CMARK_NODE_SOFTBREAK: out += ' '; break;
                case CMARK_NODE_LINEBREAK: out += '\n'; break;
                default: break;
            }
        }
        cmark_iter_free(iter);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The fallback for containers past the nesting limit and for block types without a case of
    // their own. Returns false without touching out if the subtree has no text.
    bool plainBlock(cmark_node* node, MarkdownBlock& out) {
        const std::string text = restored(plainText(node));
        if (text.empty()) return false;
        out.kind = MarkdownBlockKind::paragraph;
        Text t(out);
        t.span(spanAttributes(sheet_.p));
        t.literal(shown(text));
        t.close("</span>");
        return true;
    }

    void list(cmark_node* node, MarkdownBlock& out, int depth) {
        out.kind = MarkdownBlockKind::list;
        out.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        const char delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.';
        // Matters for ordered lists only: one that starts at 3 with a parenthesis gives "3)", "4)"
        // and so on, whatever numbers the later items had in the source.
        long number = cmark_node_get_list_start(node);
        for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item), ++number) {
            MarkdownBlock entry;
            entry.kind = MarkdownBlockKind::item;
            // A task item shows its box in place of a number, even in an ordered list, but the
            // count still moves on past it.
            if (typeIs(item, "tasklist")) {
                entry.marker = cmark_gfm_extensions_get_tasklist_item_checked(item) ? "\u2611" : "\u2610";
            } else {
                entry.marker = out.ordered ? std::to_string(number) + delimiter : std::string("\u2022");
            }
            // An item's content sits one level deeper than its list, so a list nested in an item
            // counts towards maxNesting.
            blocks(item, entry.children, depth + 1);
            out.children.push_back(std::move(entry));
        }
    }

    void footnote(cmark_node* node, std::vector<MarkdownBlock>& out, int depth) {
        // Consecutive definitions share the footnotes block at the end of out; any other block in
        // between starts a new one.
        if (out.empty() || out.back().kind != MarkdownBlockKind::footnotes) {
            MarkdownBlock notes;
            notes.kind = MarkdownBlockKind::footnotes;
            out.push_back(std::move(notes));
        }
        MarkdownBlock entry;
        entry.kind = MarkdownBlockKind::item;
        entry.marker = "[" + std::to_string(footnoteNumber(literalOf(node))) + "]";
        // At the limit the note keeps its marker but its content is flattened to one paragraph, or
        // to none if it has no text.
        if (depth < syntax_.maxNesting) blocks(node, entry.children, depth + 1);
        else {
            MarkdownBlock text;
            if (plainBlock(node, text)) entry.children.push_back(std::move(text));
        }
        // out.back() is still the footnotes block, because the recursion above wrote to
        // entry.children and not to out.
        out.back().children.push_back(std::move(entry));
    }

    int footnoteNumber(const std::string& label) {
        // The new number is worked out before the insertion, and emplace leaves an existing label
        // as it is. Labels a, b, a therefore give 1, 2, 1.
        const auto [it, added] = footnotes_.emplace(label, static_cast<int>(footnotes_.size()) + 1);
        return it->second;
    }

    void table(cmark_node* node, MarkdownBlock& out, int depth) {
        out.kind = MarkdownBlockKind::table;
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        // One alignment for each column is copied out, since the array belongs to the node and
        // goes away with the tree.
        if (const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node)) {
            for (uint16_t c = 0; c < columns; ++c) out.alignments.push_back(static_cast<char>(alignments[c]));
        }
        for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
            std::vector<MarkdownBlock> cells;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                // Each cell is a text block with its own links, images and maths, so link indices
                // start from 0 in every cell.
                MarkdownBlock block;
                block.kind = MarkdownBlockKind::paragraph;
                Text text(block);
                text.span(spanAttributes(sheet_.p));
                // The second span is opened for body cells too, without attributes, so the two
                // closing tags below match in both cases.
                text.span(header ? strongSpan() : SpanAttributes{});
                inlines(cell, text, depth + 1);
                text.close("</span></span>");
                cells.push_back(std::move(block));
            }
            out.rows.push_back(std::move(cells));
        }
    }

    // A text block's markup and its visible text, built side by side. A span
    // writes only the attributes its enclosing spans do not give already with
    // the same value, so each character ends with the same attributes as if
    // every span wrote them all, and Pango reads a shorter list. Other tags
    // (links, underline, strikethrough, superscript) are a wall: a span inside
    // writes everything (GTK colours links between the two).
    struct Text {
        // Writes straight into the block, which must outlive this object. Spans and tags are
        // closed by hand through close, not on destruction.
        explicit Text(MarkdownBlock& block) : block(block) {}
        MarkdownBlock& block;
        void span(const SpanAttributes& attributes) {
            block.markup += "<span";
            for (const auto& attribute : attributes) {
                // If the paragraph gives size 12288 and strong asks for the same size with weight
                // 700, only the weight is written.
                if (!sameInherited(attribute)) {
                    block.markup += " " + attribute.first + "=\"" + attribute.second + "\"";
                }
            }
            block.markup += ">";
            // The full list is kept, including what was not written. A span further in needs to
            // know what applies here, not what the markup repeats.
            open_.push_back(attributes);
        }
        void tag(const std::string& markup) {
            block.markup += markup;
            // The empty optional is the wall at which inherited stops looking.
            open_.push_back(std::nullopt);
        }
        // Closes as many spans or tags as the markup holds.
        void close(const char* markup) {
            block.markup += markup;
            // Counts the "</" in the string, so "</span></a>" takes two entries off the stack.
            // Opening and closing must balance, or later spans compare themselves with the wrong
            // enclosing ones.
            for (const char* at = std::strstr(markup, "</"); at; at = std::strstr(at + 2, "</")) {
                if (!open_.empty()) open_.pop_back();
            }
        }
        // Takes the pair that shown returns: escaped markup first, plain visible text second. The
        // first half goes in as it is, so it must be escaped already.
        void literal(const std::pair<std::string, std::string>& shownText) {
            block.markup += shownText.first;
            block.text += shownText.second;
        }

    private:
        // The value the enclosing spans give name, up to the nearest wall; null if none does.
        const std::string* inherited(const std::string& name) const {
            // Goes from the innermost span outwards, and the nearest value wins. In red text
            // inside black inside red, the innermost span finds black and writes its red again.
            for (auto span = open_.rbegin(); span != open_.rend() && *span; ++span) {
                for (const auto& [given, value] : **span) {
                    if (given == name) return &value;
                }
            }
            return nullptr;
        }
        bool sameInherited(const std::pair<std::string, std::string>& attribute) const {
            const std::string* value = inherited(attribute.first);
            return value && *value == attribute.second;
        }
        std::vector<std::optional<SpanAttributes>> open_;
    };

    SpanAttributes strongSpan() const {
        // Bold is only the default: a weight set in the sheet's strong style is kept.
        return styled(sheet_.strong, sheet_.strong.fontWeight ? SpanAttributes{} : SpanAttributes{{"weight", "700"}});
    }
    // Falls back to monospace if the sheet names no family for code. background is true for inline
    // code and false for code blocks, which get no background attribute here.
    SpanAttributes codeSpan(bool background) const {
        SpanAttributes extra;
        if (!sheet_.code.fontFamily) extra.emplace_back("font_family", "monospace");
        if (background && sheet_.codeBackground) {
            extra.emplace_back("background", hexColor(*sheet_.codeBackground));
            extra.emplace_back("bgalpha", alphaOfColor(*sheet_.codeBackground));
        }
        return styled(sheet_.code, extra);
    }

    // Literal text as markup and as seen: hidden characters spelled out when
    // revealing, the object character reserved for formulas.
    std::pair<std::string, std::string> shown(std::string_view text) const {
        std::string seen = syntax_.revealHidden ? withHiddenShown(text) : std::string(text);
        // Formulas are matched to maths by counting object characters, so one from the source
        // would shift every formula after it.
        replaceAll(seen, kMarkdownObject, kReplacement);
        if (syntax_.math) replaceAll(seen, kLiteralAsterisk, "*");
        // Escaping comes last, so the spelled-out code points and the replacements are escaped
        // too. The second string stays unescaped because it is not parsed as markup.
        return {escapedMarkup(seen), seen};
    }

    static bool placeholderAt(const std::string& text, std::size_t at, std::string_view open, std::size_t& index,
                              std::size_t& length) {
        // A placeholder is the opening mark, one to nine digits and the closing mark. at must not
        // lie past the end of text, where compare throws; index and length are left alone on
        // failure.
        if (text.compare(at, open.size(), open) != 0) return false;
        std::size_t p = at + open.size();
        std::size_t value = 0, digits = 0;
        // Nine digits at most keep the value below a billion, so it can't overflow. With a tenth
        // digit the closing mark isn't where it is expected, and the match fails.
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && digits < 9) {
            value = value * 10 + static_cast<std::size_t>(text[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || text.compare(p, kPlaceholderClose.size(), kPlaceholderClose) != 0) return false;
        index = value;
        // Covers both marks and the digits, so callers can skip the placeholder by adding it to
        // their position.
        length = p + kPlaceholderClose.size() - at;
        return true;
    }

    // Placeholders that landed in code, HTML or an address: their source again.
    std::string restored(std::string text) const {
        if (!syntax_.math) return text;
        // Must come before the early return below, as a text can have marked asterisks and no
        // formula at all.
        replaceAll(text, kLiteralAsterisk, "*");
        if (math_.maths.empty()) return text;
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            std::size_t index = 0, length = 0;
            if ((placeholderAt(text, i, kInlineOpen, index, length) || placeholderAt(text, i, kDisplayOpen, index, length)) &&
                index < math_.sources.size()) {
                out += math_.sources[index];
                i += length;
                continue;
            }
            out += text[i++];
        }
        return out;
    }

    // Splits a text node at its placeholders. "a", formula 0, "b" gives three pieces, with the
    // object character in the middle and one new entry in maths.
    void textRun(const std::string& literal, Text& text) {
        if (math_.maths.empty()) {
            text.literal(shown(literal));
            return;
        }
        std::size_t from = 0;
        for (std::size_t i = 0; i < literal.size();) {
            std::size_t index = 0, length = 0;
            const bool found = placeholderAt(literal, i, kInlineOpen, index, length) ||
                               placeholderAt(literal, i, kDisplayOpen, index, length);
            // Moves on a byte at a time without output; the skipped bytes from from onwards are
            // written together at the next formula or at the end.
            if (!found || index >= math_.maths.size()) {
                ++i;
                continue;
            }
            if (i > from) text.literal(shown(std::string_view(literal).substr(from, i - from)));
            // Added directly and not through shown, which would replace this very character.
            text.block.markup += kMarkdownObject;
            text.block.text += kMarkdownObject;
            // Marked as not display even if the placeholder was a display one, since here it
            // stands within a line of text.
            text.block.maths.push_back({math_.maths[index].tex, false});
            i += length;
            from = i;
        }
        if (from < literal.size()) text.literal(shown(std::string_view(literal).substr(from)));
    }

    // Writes the children of parent into text. It is called again for nested inlines with the same
    // Text, so links, images and maths of one block are numbered together.
    void inlines(cmark_node* parent, Text& text, int depth) {
        // The "</u>" nodes that close open underlines, innermost last.
        std::vector<cmark_node*> underlines;
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            const cmark_node_type type = cmark_node_get_type(node);
            // An image's children are its alt text, which is flattened and not recursed into, so
            // images are exempt from the depth check.
            const bool nests = type != CMARK_NODE_IMAGE && cmark_node_first_child(node) != nullptr;
            if (nests && depth >= syntax_.maxNesting) {
                // The words survive past the limit, but links, emphasis and formulas inside lose
                // their form; formulas show as their source.
                text.literal(shown(restored(plainText(node))));
                continue;
            }
            switch (type) {
                case CMARK_NODE_TEXT: textRun(literalOf(node), text); break;
                case CMARK_NODE_HTML_INLINE:
                    // Only the exact pair <u>...</u> underlines; other HTML stays literal text.
                    if (!underlines.empty() && underlines.back() == node) {
                        text.close("</u>");
                        underlines.pop_back();
                    } else if (cmark_node* closer = underlineCloser(node)) {
                        underlines.push_back(closer);
                        text.tag("<u>");
                    } else {
                        text.literal(shown(restored(literalOf(node))));
                    }
                    break;
                case CMARK_NODE_SOFTBREAK: text.literal({syntax_.softBreaks ? "\n" : " ", syntax_.softBreaks ? "\n" : " "}); break;
                case CMARK_NODE_LINEBREAK: text.literal({"\n", "\n"}); break;
                case CMARK_NODE_CODE:
                    text.span(codeSpan(true));
                    text.literal(shown(restored(literalOf(node))));
                    text.close("</span>");
                    break;
                case CMARK_NODE_EMPH:
                    text.span(styled(sheet_.em, {{"style", "italic"}}));
                    inlines(node, text, depth + 1);
                    text.close("</span>");
                    break;
                case CMARK_NODE_STRONG:
                    text.span(strongSpan());
                    inlines(node, text, depth + 1);
                    text.close("</span>");
                    break;
                case CMARK_NODE_LINK: {
                    MarkdownLink link;
                    link.text = restored(plainText(node));
                    link.href = restored(validText(cmark_node_get_url(node)));
                    link.title = restored(validText(cmark_node_get_title(node)));
                    // Taken before the push_back, so it is the slot the new link is about to get.
                    const std::size_t index = text.block.links.size();
                    const std::string destination = destinationOf(node);
                    text.block.links.push_back(std::move(link));
                    SpanAttributes extra;
                    if (sheet_.linkUnderline) {
                        extra = {{"underline", "single"}, {"underline_color", hexColor(*sheet_.linkUnderline)}};
                    }
                    // The markup carries just the index, such as markdown-link:0 for a block's
                    // first link. Whoever handles a click looks up the address in links.
                    text.tag("<a href=\"" + std::string(kMarkdownLinkPrefix) + std::to_string(index) + "\">");
                    // Comes after the tag, which acts as a wall, so this span writes the whole
                    // link style even where the paragraph has the same values.
                    text.span(styled(sheet_.a, extra));
                    inlines(node, text, depth + 1);
                    text.close("</span></a>");
                    // Added after the closing tags, so the address shown is not itself part of the
                    // link.
                    if (!destination.empty()) text.literal(shown(destination));
                    break;
                }
                case CMARK_NODE_IMAGE: {
                    // Never loaded here: the alt text stands in, and a host's image builder may draw it.
                    text.block.images.push_back({restored(validText(cmark_node_get_url(node))),
                                                 restored(validText(cmark_node_get_title(node))),
                                                 restored(plainText(node))});
                    // The alt text also goes into the block's text, so an image is readable
                    // without being drawn. With revealHidden its address follows.
                    text.literal(shown(restored(plainText(node)) + destinationOf(node)));
                    break;
                }
                case CMARK_NODE_FOOTNOTE_REFERENCE: {
                    const std::string number = std::to_string(footnoteNumber(literalOf(node)));
                    text.tag("<sup>");
                    // Only digits and brackets, so the same string serves as markup and as visible
                    // text without escaping.
                    text.literal({"[" + number + "]", "[" + number + "]"});
                    text.close("</sup>");
                    break;
                }
                default:
                    if (typeIs(node, "strikethrough")) {
                        text.tag("<s>");
                        inlines(node, text, depth + 1);
                        text.close("</s>");
                    } else {
                        // An inline type without a case of its own adds no styling, but its
                        // children are still written.
                        inlines(node, text, depth + 1);
                    }
                    break;
            }
        }
    }

    // " (address "title")" after a link or image when revealing; nothing otherwise.
    std::string destinationOf(cmark_node* node) const {
        if (!syntax_.revealHidden) return {};
        const std::string url = validText(cmark_node_get_url(node));
        const std::string title = validText(cmark_node_get_title(node));
        std::string text = " (" + url;
        if (!title.empty()) text += " \"" + title + "\"";
        // For address /a and title t this gives " (/a "t")". The caller still passes it through
        // shown, which escapes it and spells out hidden characters in the address.
        return restored(text + ")");
    }

    const MarkdownSyntax& syntax_;
    const MarkdownStyleSheet& sheet_;
    const MarkdownMathPass& math_;
    std::map<std::string, int> footnotes_;
};

// Owns the parser and the tree for the length of parseMarkdown and frees both on every way out,
// including an exception. cmark_parser_finish hands the tree over to its caller, so it needs a
// free of its own.
struct Parsed {
    cmark_parser* parser = nullptr;
    cmark_node* document = nullptr;
    ~Parsed() {
        if (document) cmark_node_free(document);
        if (parser) cmark_parser_free(parser);
    }
};

// An extension that isn't registered is skipped, and its syntax then stays ordinary text.
void attach(cmark_parser* parser, const char* name) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser, extension);
}

}  // namespace

MarkdownDocument parseMarkdown(std::string_view source, const MarkdownSyntax& syntax, const MarkdownStyleSheet& sheet) {
    // Comes first because the steps that follow walk the text as UTF-8. Invalid bytes become
    // replacement characters.
    gchar* valid = g_utf8_make_valid(source.data(), static_cast<gssize>(source.size()));
    std::string text = valid;
    g_free(valid);
    MarkdownMathPass math;
    if (syntax.math) {
        // Only the pre-pass writes placeholder marks.
        replaceAll(text, kInlineOpen, kReplacement);
        // A mark typed in the source would otherwise be taken for a placeholder and repeat some
        // formula at that spot.
        replaceAll(text, kDisplayOpen, kReplacement);
        replaceAll(text, kPlaceholderClose, kReplacement);
        replaceAll(text, kLiteralAsterisk, kReplacement);
        math = extractMarkdownMath(text);
        // Only the text is moved out; maths and sources stay in math for the builder to read.
        text = std::move(math.text);
    }
    // Must follow the math pass: the "\[" written here is also an opener of display math and would
    // be read as one.
    if (syntax.revealHidden) text = keepReferenceDefinitions(text);

    // Runs once per process, and the language makes concurrent first calls wait for it. It has to
    // come before attach, which finds extensions by name among the registered ones.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    Parsed parsed;
    parsed.parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8 | (syntax.footnotes ? CMARK_OPT_FOOTNOTES : 0));
    // Extensions go on before the first feed, since block structure such as tables is recognised
    // while the text is fed in.
    if (syntax.tables) attach(parsed.parser, "table");
    if (syntax.strikethrough) attach(parsed.parser, "strikethrough");
    if (syntax.autolinks) attach(parsed.parser, "autolink");
    if (syntax.taskLists) attach(parsed.parser, "tasklist");
    cmark_parser_feed(parsed.parser, text.data(), text.size());
    parsed.document = cmark_parser_finish(parsed.parser);

    MarkdownDocument document;
    // A new builder for each call, so footnote numbers start from 1 in every document.
    BlockBuilder builder(syntax, sheet, math);
    // The blocks hold copies of all strings, so the result stays valid once parsed frees the tree
    // on return.
    builder.blocks(parsed.document, document.blocks, 0);
    return document;
}

}  // namespace vondi
