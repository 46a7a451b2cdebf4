/*
 * Parses markdown with cmark-gfm and flattens the resulting tree into a list of blocks made of
 * styled runs. importMarkdownBlocks builds the tree and hands it to an Importer, which steps
 * through enter and exit events. The quotes, lists and items around the current node sit on a
 * stack, and from that stack a paragraph gets its kind and its list marker. Inline nodes switch
 * style bits on and off, and text joins the open block under the bits then set. A block reaches
 * the result when finish closes it.
 */
#include "app/widgets/markdown/markdown_rich_editor_import.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstring>
#include <memory>
#include <utility>

namespace quillory {

namespace {

// One open quote, list or item. For a list, number is the number of the item being read; for an
// item, itemStarted says that its marker has been written.
struct Container {
    cmark_node_type type;
    bool ordered = false;
    int number = 0;
    bool itemStarted = false;
};

class Importer {
public:
    // cmark sends no exit event for leaf nodes such as text, code blocks and thematic breaks, so
    // enter has to complete those by itself. The result is moved out of the member, so one
    // Importer serves one document.
    std::vector<RichTextBlock> run(cmark_node* document) {
        cmark_iter* iter = cmark_iter_new(document);
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            if (event == CMARK_EVENT_ENTER) {
                enter(node);
            } else {
                exit(node);
            }
        }
        cmark_iter_free(iter);
        return std::move(blocks_);
    }

private:
    // Extension nodes have type values assigned when they are registered, not constants, so they
    // are told apart by name.
    static bool is(cmark_node* node, const char* typeName) {
        return std::strcmp(cmark_node_get_type_string(node), typeName) == 0;
    }

    // Counts lists alone, so quotes and items between them add nothing: an item in a list inside
    // another list's item has depth 2.
    int listDepth() const {
        int depth = 0;
        for (const auto& c : containers_) depth += c.type == CMARK_NODE_LIST;
        return depth;
    }

    // Closes an open block first, so starting a new one does not lose text already gathered.
    void begin(RichTextBlockKind kind, int level) {
        finish();
        current_ = RichTextBlock{.kind = kind, .level = level};
        open_ = true;
    }

    void finish() {
        if (!open_) return;
        blocks_.push_back(std::move(current_));
        current_ = {};
        open_ = false;
    }

    // Neighbouring pieces with equal styles are joined, since cmark may split plain text into
    // several nodes. "a **b** c" gives three runs: "a ", a bold "b" and " c". The extra bits suit
    // inline code, a leaf with no exit event to take a bit off again.
    void text(std::string_view text, unsigned extra = 0) {
        if (text.empty()) return;
        if (!open_) begin(RichTextBlockKind::paragraph, 0);
        const unsigned styles = styles_ | extra;
        if (!current_.runs.empty() && current_.runs.back().styles == styles) {
            current_.runs.back().text += text;
        } else {
            current_.runs.push_back({std::string(text), styles});
        }
    }

    // cmark may return null for a node without text, and a string_view must not be built from
    // null.
    static std::string_view literal(cmark_node* node) {
        const char* value = cmark_node_get_literal(node);
        return value ? std::string_view(value) : std::string_view();
    }

    // A paragraph takes the kind of where it stands: the first in a list item
    // carries the item's marker, one in a quote is quoted.
    void paragraph() {
        // The walk goes from the innermost container outwards: the nearest item, then the nearest
        // list around it. An item wins over a quote on either side, so "- > a" and "> - a" both
        // give a bullet.
        Container* item = nullptr;
        Container* list = nullptr;
        bool quoted = false;
        for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
            if (it->type == CMARK_NODE_ITEM && !item) item = &*it;
            if (it->type == CMARK_NODE_LIST && item && !list) list = &*it;
            if (it->type == CMARK_NODE_BLOCK_QUOTE && !item) quoted = true;
        }
        if (item && list && !item->itemStarted) {
            item->itemStarted = true;
            begin(list->ordered ? RichTextBlockKind::ordered : RichTextBlockKind::bullet, listDepth());
            // The marker is written with no inline styles, and the ones in force are put back
            // after it.
            const unsigned saved = std::exchange(styles_, 0u);
            text(list->ordered ? std::to_string(list->number) + ". " : "• ");
            styles_ = saved;
            return;
        }
        // A later paragraph of the same item keeps the list's kind and depth but gets no second
        // marker.
        if (item) {
            begin(list && list->ordered ? RichTextBlockKind::ordered : RichTextBlockKind::bullet, listDepth());
            return;
        }
        begin(quoted ? RichTextBlockKind::quote : RichTextBlockKind::paragraph, 0);
    }

    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_BLOCK_QUOTE: containers_.push_back({CMARK_NODE_BLOCK_QUOTE}); return;
            case CMARK_NODE_LIST: {
                const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
                // Each item adds one on entry, so the count starts one below: a list that starts
                // at 5 stores 4, and its first item reads "5. ".
                containers_.push_back({CMARK_NODE_LIST, ordered, cmark_node_get_list_start(node) - 1});
                return;
            }
            case CMARK_NODE_ITEM:
                for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
                    if (it->type == CMARK_NODE_LIST) {
                        ++it->number;
                        break;
                    }
                }
                containers_.push_back({CMARK_NODE_ITEM});
                return;
            case CMARK_NODE_PARAGRAPH: paragraph(); return;
            case CMARK_NODE_HEADING: {
                const int level = cmark_node_get_heading_level(node);
                begin(RichTextBlockKind::heading, level < 1 ? 1 : level > 3 ? 3 : level);
                return;
            }
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK: {
                // cmark ends a code block's text with a line break, which would show as an empty
                // line: "a\nb\n" becomes "a\nb". Inner breaks stay, so one block can span several
                // lines.
                std::string_view body = literal(node);
                while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
                begin(cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK ? RichTextBlockKind::code
                                                                          : RichTextBlockKind::paragraph,
                      0);
                text(body);
                finish();
                return;
            }
            case CMARK_NODE_THEMATIC_BREAK:
                begin(RichTextBlockKind::paragraph, 0);
                text("———");
                finish();
                return;
            case CMARK_NODE_TEXT:
            case CMARK_NODE_HTML_INLINE: text(literal(node)); return;
            case CMARK_NODE_CODE: text(literal(node), richCode); return;
            // A plain line break in the source joins the lines with a space; a hard break stays a
            // line break inside the same block.
            case CMARK_NODE_SOFTBREAK: text(" "); return;
            case CMARK_NODE_LINEBREAK: text("\n"); return;
            case CMARK_NODE_EMPH: into(italic_, richItalic); return;
            case CMARK_NODE_STRONG: into(bold_, richBold); return;
            case CMARK_NODE_LINK: into(link_, richLink); return;
            default: break;
        }
        if (is(node, "strikethrough")) {
            into(strike_, richStrike);
        } else if (is(node, "table_row")) {
            begin(RichTextBlockKind::paragraph, 0);
        } else if (is(node, "table_cell") && cmark_node_previous(node)) {
            // The separator goes before a cell that has one to its left, so a row of three cells
            // gets two, and it takes no styles.
            const unsigned saved = std::exchange(styles_, 0u);
            text(" | ");
            styles_ = saved;
        }
    }

    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_ITEM:
                // An empty item keeps its line, the marker alone.
                if (!cmark_node_first_child(node)) paragraph();
                [[fallthrough]];
            case CMARK_NODE_BLOCK_QUOTE:
            case CMARK_NODE_LIST:
                finish();
                if (!containers_.empty()) containers_.pop_back();
                return;
            case CMARK_NODE_PARAGRAPH:
            case CMARK_NODE_HEADING: finish(); return;
            case CMARK_NODE_EMPH: leave(italic_, richItalic); return;
            case CMARK_NODE_STRONG: leave(bold_, richBold); return;
            case CMARK_NODE_LINK: leave(link_, richLink); return;
            default: break;
        }
        if (is(node, "strikethrough")) {
            leave(strike_, richStrike);
        } else if (is(node, "table_row")) {
            finish();
        }
    }

    // Styles nest: the bit goes with the outermost of its kind.
    void into(int& depth, unsigned bit) {
        // Counting keeps the style on when an inner node of the same kind ends inside an outer
        // one; the bit is cleared when the count is back at 0.
        ++depth;
        styles_ |= bit;
    }
    void leave(int& depth, unsigned bit) {
        if (depth > 0 && --depth == 0) styles_ &= ~bit;
    }

    std::vector<RichTextBlock> blocks_;
    std::vector<Container> containers_;
    RichTextBlock current_;
    bool open_ = false;
    unsigned styles_ = 0;
    int italic_ = 0, bold_ = 0, link_ = 0, strike_ = 0;
};

// An extension that is not found is skipped, and its syntax is then read as ordinary markdown.
void attach(cmark_parser* parser, const char* name) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
        cmark_parser_attach_syntax_extension(parser, extension);
    }
}

}  // namespace

std::vector<RichTextBlock> importMarkdownBlocks(std::string_view markdown) {
    // The extensions must be registered before attach can find them by name; the static makes that
    // happen once, on the first call.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    // Invalid UTF-8 is replaced while parsing, which matters because GTK text buffers accept valid
    // UTF-8 only.
    std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8),
                                                                  cmark_parser_free);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) attach(parser.get(), name);
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    // The finished tree belongs to the caller, hence its own deleter; being declared after the
    // parser, it is freed before it.
    std::unique_ptr<cmark_node, void (*)(cmark_node*)> document(cmark_parser_finish(parser.get()), cmark_node_free);
    return Importer().run(document.get());
}

// The break goes between blocks, so there is none at the end, and an empty list gives "".
std::string richTextPlain(const std::vector<RichTextBlock>& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i) out += '\n';
        for (const auto& run : blocks[i].runs) out += run.text;
    }
    return out;
}

}  // namespace quillory
