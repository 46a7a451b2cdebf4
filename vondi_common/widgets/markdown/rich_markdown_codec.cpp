#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include "vondi_common/widgets/markdown/rich_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace vondi {

namespace {

struct Extensions {
    cmark_syntax_extension* table = nullptr;
    cmark_syntax_extension* strikethrough = nullptr;
    cmark_syntax_extension* autolink = nullptr;
    cmark_syntax_extension* tasklist = nullptr;
    // The strikethrough node's type, registered by its extension at run time.
    cmark_node_type strikethroughType = CMARK_NODE_NONE;
};

using Parser = std::unique_ptr<cmark_parser, void (*)(cmark_parser*)>;
using Node = std::unique_ptr<cmark_node, void (*)(cmark_node*)>;

Node parse(std::string_view markdown);

const Extensions& extensions() {
    static const Extensions found = [] {
        cmark_gfm_core_extensions_ensure_registered();
        Extensions e;
        e.table = cmark_find_syntax_extension("table");
        e.strikethrough = cmark_find_syntax_extension("strikethrough");
        e.autolink = cmark_find_syntax_extension("autolink");
        e.tasklist = cmark_find_syntax_extension("tasklist");
        return e;
    }();
    return found;
}

Node parse(std::string_view markdown) {
    const Extensions& e = extensions();
    Parser parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8), cmark_parser_free);
    for (cmark_syntax_extension* extension : {e.table, e.strikethrough, e.autolink, e.tasklist}) {
        if (extension) cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    return Node(cmark_parser_finish(parser.get()), cmark_node_free);
}

cmark_node_type strikethroughType() {
    static const cmark_node_type type = [] {
        Node document = parse("~~x~~");
        cmark_node* paragraph = cmark_node_first_child(document.get());
        cmark_node* inner = paragraph ? cmark_node_first_child(paragraph) : nullptr;
        return inner ? cmark_node_get_type(inner) : CMARK_NODE_NONE;
    }();
    return type;
}

bool isStrikethrough(cmark_node* node) {
    const cmark_syntax_extension* extension = cmark_node_get_syntax_extension(node);
    return extension && extension == extensions().strikethrough && cmark_node_get_type(node) != CMARK_NODE_TEXT;
}

bool isTypeString(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

std::string_view literal(cmark_node* node) {
    const char* value = cmark_node_get_literal(node);
    return value ? std::string_view(value) : std::string_view();
}

// U+FFFE and U+FFFF as U+FFFD: cmark's writer would put them out as bytes
// that are not UTF-8.
std::string withoutNoncharacters(std::string_view text) {
    std::string out(text);
    // Character references to those two come out of cmark's reader as such bytes too.
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
        out = valid;
        g_free(valid);
    }
    for (std::size_t at = out.find("\xEF\xBF"); at != std::string::npos; at = out.find("\xEF\xBF", at + 1)) {
        if (at + 2 < out.size() && (out[at + 2] == '\xBE' || out[at + 2] == '\xBF')) out[at + 2] = '\xBD';
    }
    return out;
}

struct Container {
    bool item = false;  // else a quote
    RichBlockType type = RichBlockType::paragraph;
    std::optional<bool> checked;
    bool hadBlock = false;
};

class Importer {
public:
    std::vector<RichBlock> run(cmark_node* document) {
        cmark_iter* iter = cmark_iter_new(document);
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            if (event == CMARK_EVENT_ENTER) {
                enter(node);
            } else if (event == CMARK_EVENT_EXIT) {
                exit(node);
            }
        }
        cmark_iter_free(iter);
        finish();
        return std::move(blocks_);
    }

private:
    // A block of the kind of where it stands: an item's, a quote's, or a paragraph.
    RichBlock placed() {
        RichBlock block;
        for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
            if (it->item) {
                block.type = it->type;
                block.checked = it->checked;
                break;
            }
            block.type = RichBlockType::quote;
            break;
        }
        for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
            if (it->item) {
                it->hadBlock = true;
                break;
            }
        }
        return block;
    }

    void begin(RichBlock block) {
        finish();
        current_ = std::move(block);
        open_ = true;
    }

    void finish() {
        if (!open_) return;
        current_.delta = normalizedDelta(std::move(current_.delta));
        blocks_.push_back(std::move(current_));
        current_ = {};
        open_ = false;
    }

    void text(std::string_view text, unsigned extra = 0) {
        if (text.empty()) return;
        if (!open_) begin(placed());
        current_.delta.push_back({withoutNoncharacters(text), attrs_ | extra, href_});
    }

    // Lines of a code or HTML block, each a block of where it stands.
    void lines(std::string_view body, unsigned attrs) {
        while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
        for (std::size_t from = 0;;) {
            const auto newline = body.find('\n', from);
            begin(placed());
            text(body.substr(from, newline == std::string_view::npos ? std::string_view::npos : newline - from), attrs);
            finish();
            if (newline == std::string_view::npos) break;
            from = newline + 1;
        }
    }

    bool openUnderline(cmark_node* node) {
        cmark_node* closer = underlineCloser(node);
        if (closer) closers_.insert(closer);
        return closer != nullptr;
    }

    void count(unsigned bit, int delta) {
        int& depth = depths_[bit];
        depth += delta;
        if (depth > 0) {
            attrs_ |= bit;
        } else {
            depth = 0;
            attrs_ &= ~bit;
        }
    }

    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_BLOCK_QUOTE: containers_.push_back({.item = false, .type = RichBlockType::quote}); return;
            case CMARK_NODE_ITEM: {
                Container item{.item = true};
                cmark_node* list = cmark_node_parent(node);
                item.type = list && cmark_node_get_list_type(list) == CMARK_ORDERED_LIST ? RichBlockType::numberedList
                                                                                       : RichBlockType::bulletedList;
                if (extensions().tasklist && cmark_node_get_syntax_extension(node) == extensions().tasklist) {
                    item.type = RichBlockType::todoList;
                    item.checked = cmark_gfm_extensions_get_tasklist_item_checked(node);
                }
                finish();
                containers_.push_back(item);
                return;
            }
            case CMARK_NODE_PARAGRAPH: begin(placed()); return;
            case CMARK_NODE_HEADING: {
                placed();
                const int level = cmark_node_get_heading_level(node);
                begin(RichBlock{.type = RichBlockType::heading, .level = level < 1 ? 1 : level > 3 ? 3 : level});
                return;
            }
            case CMARK_NODE_CODE_BLOCK: lines(literal(node), richCode); return;
            case CMARK_NODE_HTML_BLOCK: lines(literal(node), 0); return;
            case CMARK_NODE_TEXT: text(literal(node)); return;
            case CMARK_NODE_CODE: text(literal(node), richCode); return;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: text(" "); return;
            case CMARK_NODE_HTML_INLINE: {
                const auto value = literal(node);
                if (value == "<u>" && openUnderline(node)) {
                    count(richUnderline, 1);
                } else if (value == "</u>" && closers_.erase(node)) {
                    count(richUnderline, -1);
                } else {
                    text(value);
                }
                return;
            }
            case CMARK_NODE_EMPH: count(richItalic, 1); return;
            case CMARK_NODE_STRONG: count(richBold, 1); return;
            case CMARK_NODE_LINK:
                if (linkDepth_++ == 0) href_ = withoutNoncharacters(cmark_node_get_url(node) ? cmark_node_get_url(node) : "");
                return;
            default: break;
        }
        if (isStrikethrough(node)) {
            count(richStrikethrough, 1);
        } else if (isTypeString(node, "table_row")) {
            begin(placed());
        } else if (isTypeString(node, "table_cell") && cmark_node_previous(node)) {
            const unsigned saved = std::exchange(attrs_, 0u);
            const std::string savedHref = std::exchange(href_, std::string());
            text(" | ");
            attrs_ = saved;
            href_ = savedHref;
        }
    }

    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_ITEM:
                finish();
                // An empty item keeps its line.
                if (!containers_.empty() && !containers_.back().hadBlock) {
                    blocks_.push_back(RichBlock{.type = containers_.back().type, .checked = containers_.back().checked});
                }
                if (!containers_.empty()) containers_.pop_back();
                return;
            case CMARK_NODE_BLOCK_QUOTE:
                finish();
                if (!containers_.empty()) containers_.pop_back();
                return;
            case CMARK_NODE_PARAGRAPH:
            case CMARK_NODE_HEADING: finish(); return;
            case CMARK_NODE_EMPH: count(richItalic, -1); return;
            case CMARK_NODE_STRONG: count(richBold, -1); return;
            case CMARK_NODE_LINK:
                if (--linkDepth_ == 0) href_.clear();
                return;
            default: break;
        }
        if (isStrikethrough(node)) {
            count(richStrikethrough, -1);
        } else if (isTypeString(node, "table_row")) {
            finish();
        }
    }

    std::vector<RichBlock> blocks_;
    std::vector<Container> containers_;
    RichBlock current_;
    bool open_ = false;
    unsigned attrs_ = 0;
    std::string href_;
    int linkDepth_ = 0;
    std::map<unsigned, int> depths_;
    std::set<cmark_node*> closers_;
};

// --- export ---

bool isBlank(gunichar c) { return c == ' ' || c == '\t'; }

// How much of a block's styling is written: all of it; no emphasis or
// strikethrough delimiters; plain text only.
enum class Styling { full, noDelimiters, plain };

class Exporter {
public:
    Exporter(cmark_node* parent, Styling styling) : parent_(parent), styling_(styling) {}

    void block(const RichBlock& block) {
        const std::string text = block.text();
        glong count = 0;
        gunichar* chars = g_utf8_to_ucs4_fast(text.data(), static_cast<glong>(text.size()), &count);
        chars_.assign(chars, chars + count);
        g_free(chars);
        emitted_ = 0;
        last_ = 0;
        // Blanks at either end would be dropped by a reader: written as character references.
        int lead = 0;
        while (lead < count && isBlank(chars_[static_cast<std::size_t>(lead)])) ++lead;
        int trail = 0;
        while (trail < count - lead && isBlank(chars_[static_cast<std::size_t>(count - 1 - trail)])) ++trail;
        blanks(parent_, lead);
        auto middle = sliceDelta(block.delta, lead, static_cast<int>(count) - trail);
        if (styling_ == Styling::plain) {
            for (auto& span : middle) span = RichSpan{span.text, 0, {}};
            middle = normalizedDelta(std::move(middle));
        }
        emit(parent_, middle, 0);
        blanks(parent_, trail);
    }

private:
    static constexpr int kLevels = 5;

    static bool has(const RichSpan& span, int level) {
        switch (level) {
            case 0: return !span.href.empty();
            case 1: return span.attrs & richBold;
            case 2: return span.attrs & richItalic;
            case 3: return span.attrs & richStrikethrough;
            default: return span.attrs & richUnderline;
        }
    }

    static int length(const std::vector<RichSpan>& spans) {
        int out = 0;
        for (const auto& span : spans) out += static_cast<int>(g_utf8_strlen(span.text.data(), static_cast<gssize>(span.text.size())));
        return out;
    }

    void blanks(cmark_node* parent, int count) {
        for (int i = 0; i < count; ++i) {
            const gunichar c = chars_[static_cast<std::size_t>(emitted_)];
            cmark_node* node = cmark_node_new(CMARK_NODE_HTML_INLINE);
            cmark_node_set_literal(node, c == '\t' ? "&#9;" : "&#32;");
            cmark_node_append_child(parent, node);
            last_ = c;
            ++emitted_;
        }
    }

    void leaf(cmark_node* parent, const RichSpan& span) {
        cmark_node* node = cmark_node_new((span.attrs & richCode) ? CMARK_NODE_CODE : CMARK_NODE_TEXT);
        cmark_node_set_literal(node, withoutNoncharacters(span.text).c_str());
        cmark_node_append_child(parent, node);
        const int count = static_cast<int>(g_utf8_strlen(span.text.data(), static_cast<gssize>(span.text.size())));
        emitted_ += count;
        if (count > 0) last_ = chars_[static_cast<std::size_t>(emitted_ - 1)];
    }

    void emit(cmark_node* parent, const std::vector<RichSpan>& spans, int level) {
        if (level == kLevels) {
            for (const auto& span : spans) leaf(parent, span);
            return;
        }
        for (std::size_t i = 0; i < spans.size();) {
            std::size_t j = i + 1;
            const bool on = has(spans[i], level);
            while (j < spans.size() && has(spans[j], level) == on && (level != 0 || spans[j].href == spans[i].href)) ++j;
            std::vector<RichSpan> group(spans.begin() + static_cast<long>(i), spans.begin() + static_cast<long>(j));
            if (on) {
                wrap(parent, std::move(group), level);
            } else {
                emit(parent, group, level + 1);
            }
            i = j;
        }
    }

    static bool punct(gunichar c) { return g_unichar_ispunct(c); }
    static bool space(gunichar c) { return c == 0 || g_unichar_isspace(c); }

    // Emphasis delimiters a reader takes as such here: next to text that
    // does not start or end in white space, and punctuation inside only
    // where white space or punctuation stands outside.
    bool flanks(int from, int to) const {
        if (to <= from) return false;
        const gunichar first = chars_[static_cast<std::size_t>(from)];
        const gunichar last = chars_[static_cast<std::size_t>(to - 1)];
        const gunichar before = from > 0 ? chars_[static_cast<std::size_t>(from - 1)] : 0;
        const gunichar after = to < static_cast<int>(chars_.size()) ? chars_[static_cast<std::size_t>(to)] : 0;
        if (space(first) || space(last)) return false;
        if (punct(first) && !(space(before) || punct(before))) return false;
        if (punct(last) && !(space(after) || punct(after))) return false;
        return true;
    }

    void wrap(cmark_node* parent, std::vector<RichSpan> group, int level) {
        const int total = length(group);
        if (level == 0 || level == 4) {
            cmark_node* into = parent;
            if (level == 0 && styling_ == Styling::full && bareAutolink(group)) {
                // Written as the bare text the reader found it in.
                emit(parent, group, level + 1);
                return;
            }
            if (level == 0) {
                into = cmark_node_new(CMARK_NODE_LINK);
                cmark_node_set_url(into, group.front().href.c_str());
                cmark_node_append_child(parent, into);
            } else {
                html(parent, "<u>");
            }
            emit(into, group, level + 1);
            if (level == 4) html(parent, "</u>");
            return;
        }
        // White space at the ends goes outside the delimiters.
        int lead = 0;
        while (lead < total && space(chars_[static_cast<std::size_t>(emitted_ + lead)])) ++lead;
        int trail = 0;
        while (trail < total - lead && space(chars_[static_cast<std::size_t>(emitted_ + total - 1 - trail)])) ++trail;
        emit(parent, sliceDelta(group, 0, lead), level + 1);
        auto middle = sliceDelta(group, lead, total - trail);
        if (!middle.empty() && styling_ == Styling::full && flanks(emitted_, emitted_ + total - lead - trail)) {
            cmark_node* node = level == 1   ? cmark_node_new(CMARK_NODE_STRONG)
                               : level == 2 ? cmark_node_new(CMARK_NODE_EMPH)
                                            : strikethroughNode();
            cmark_node_append_child(parent, node);
            emit(node, middle, level + 1);
        } else {
            emit(parent, middle, level + 1);
        }
        emit(parent, sliceDelta(group, total - trail, total), level + 1);
    }

    // An address the reader's autolinking made of plain text ("www.x.y", "a@b.c", "https://x").
    static bool bareAutolink(const std::vector<RichSpan>& group) {
        std::string text;
        for (const auto& span : group) {
            if (span.attrs) return false;
            text += span.text;
        }
        const auto matches = [&text](const std::string& href) {
            return href == text || href == "mailto:" + text || href == "http://" + text;
        };
        const std::string& href = group.front().href;
        if (matches(href)) return true;
        // The reader escapes what an address may not hold.
        gchar* unescaped = g_uri_unescape_string(href.c_str(), nullptr);
        const bool found = unescaped && matches(unescaped);
        g_free(unescaped);
        return found;
    }

    static cmark_node* strikethroughNode() {
        cmark_node* node = cmark_node_new_with_ext(strikethroughType(), extensions().strikethrough);
        return node;
    }

    static void html(cmark_node* parent, const char* text) {
        cmark_node* node = cmark_node_new(CMARK_NODE_HTML_INLINE);
        cmark_node_set_literal(node, text);
        cmark_node_append_child(parent, node);
    }

    cmark_node* parent_;
    Styling styling_;
    std::vector<gunichar> chars_;
    int emitted_ = 0;
    gunichar last_ = 0;
};

bool isListType(RichBlockType type) {
    return type == RichBlockType::bulletedList || type == RichBlockType::todoList || type == RichBlockType::numberedList;
}

// Bulleted and todo items share a list: two bullet lists in a row would need a separator.
bool sameList(RichBlockType a, RichBlockType b) {
    if (a == RichBlockType::numberedList || b == RichBlockType::numberedList) return a == b;
    return isListType(a) && isListType(b);
}

}  // namespace

cmark_node* underlineCloser(cmark_node* opening) {
    if (cmark_node_get_type(opening) != CMARK_NODE_HTML_INLINE || literal(opening) != "<u>") return nullptr;
    int depth = 0;
    for (cmark_node* next = cmark_node_next(opening); next; next = cmark_node_next(next)) {
        if (cmark_node_get_type(next) != CMARK_NODE_HTML_INLINE) continue;
        const auto value = literal(next);
        if (value == "<u>") {
            ++depth;
        } else if (value == "</u>" && depth-- == 0) {
            return next;
        }
    }
    return nullptr;
}

std::vector<RichBlock> importRichMarkdown(std::string_view markdown) {
    Node document = parse(markdown);
    return Importer().run(document.get());
}

namespace {

std::string render(const std::vector<const RichBlock*>& blocks, const std::vector<Styling>& styling) {
    (void)strikethroughType();
    Node document(cmark_node_new(CMARK_NODE_DOCUMENT), cmark_node_free);
    cmark_node* list = nullptr;
    RichBlockType listType = RichBlockType::paragraph;
    cmark_node* quote = nullptr;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const RichBlock& block = *blocks[index];
        if (!isListType(block.type) || !list || !sameList(listType, block.type)) list = nullptr;
        if (block.type != RichBlockType::quote) quote = nullptr;
        cmark_node* parent = document.get();
        cmark_node* holder = nullptr;
        if (isListType(block.type)) {
            if (!list) {
                list = cmark_node_new(CMARK_NODE_LIST);
                const bool numbered = block.type == RichBlockType::numberedList;
                cmark_node_set_list_type(list, numbered ? CMARK_ORDERED_LIST : CMARK_BULLET_LIST);
                if (numbered) {
                    cmark_node_set_list_start(list, 1);
                    cmark_node_set_list_delim(list, CMARK_PERIOD_DELIM);
                }
                cmark_node_set_list_tight(list, 1);
                cmark_node_append_child(document.get(), list);
                listType = block.type;
            }
            cmark_node* item = cmark_node_new(CMARK_NODE_ITEM);
            cmark_node_append_child(list, item);
            if (block.type == RichBlockType::todoList && extensions().tasklist) {
                cmark_node_set_syntax_extension(item, extensions().tasklist);
                cmark_gfm_extensions_set_tasklist_item_checked(item, block.checked.value_or(false));
            }
            parent = item;
        } else if (block.type == RichBlockType::quote) {
            if (!quote) {
                quote = cmark_node_new(CMARK_NODE_BLOCK_QUOTE);
                cmark_node_append_child(document.get(), quote);
            }
            parent = quote;
        }
        if (block.type == RichBlockType::heading) {
            holder = cmark_node_new(CMARK_NODE_HEADING);
            cmark_node_set_heading_level(holder, block.level < 1 ? 1 : block.level > 3 ? 3 : block.level);
        } else {
            holder = cmark_node_new(CMARK_NODE_PARAGRAPH);
        }
        cmark_node_append_child(parent, holder);
        Exporter(holder, styling[index]).block(block);
    }
    char* rendered = cmark_render_commonmark(document.get(), CMARK_OPT_DEFAULT, 0);
    std::string out = rendered ? rendered : "";
    std::free(rendered);
    // cmark's writer parts any two lists in a row with this comment; the
    // lists written here always differ in kind, which parts them already.
    static constexpr std::string_view kListEnd = "\n<!-- end list -->\n\n";
    std::size_t at = out.find(kListEnd);
    if (at == std::string::npos) return out;
    std::string joined;
    joined.reserve(out.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = out.find(kListEnd, from)) {
        joined.append(out, from, at + 1 - from);
        from = at + kListEnd.size();
    }
    joined.append(out, from, std::string::npos);
    return joined;
}

// The characters of a block with the styles a reader sees on each; white
// space may lose a style at the edge of one, where it is written outside.
bool readsBack(const RichBlock& written, const RichBlock& read) {
    if (written.type != read.type || written.checked.value_or(false) != read.checked.value_or(false)) return false;
    if (written.type == RichBlockType::heading && std::clamp(written.level, 1, 3) != read.level) return false;
    if (written.text() != read.text()) return false;
    std::size_t a = 0, b = 0;
    int aLeft = 0, bLeft = 0;
    const char* p = nullptr;
    const char* q = nullptr;
    for (;;) {
        while (aLeft == 0 && a < written.delta.size()) {
            p = written.delta[a].text.c_str();
            aLeft = static_cast<int>(written.delta[a].text.size());
            if (aLeft == 0) ++a;
        }
        while (bLeft == 0 && b < read.delta.size()) {
            q = read.delta[b].text.c_str();
            bLeft = static_cast<int>(read.delta[b].text.size());
            if (bLeft == 0) ++b;
        }
        if (aLeft == 0 || bLeft == 0) return aLeft == bLeft;
        const gunichar c = g_utf8_get_char(p);
        const auto& x = written.delta[a];
        const auto& y = read.delta[b];
        const unsigned mask = g_unichar_isspace(c) ? richCode | richUnderline : ~0u;
        // A link the reader's autolinking found in plain text keeps the text.
        const bool linkKept = x.href == y.href || x.href.empty();
        if ((x.attrs & mask) != (y.attrs & mask) || (!g_unichar_isspace(c) && !linkKept)) return false;
        const int step = static_cast<int>(g_utf8_next_char(p) - p);
        p += step;
        q += step;
        aLeft -= step;
        bLeft -= step;
        if (aLeft == 0) ++a;
        if (bLeft == 0) ++b;
    }
}

}  // namespace

// Written, then read back: a block a reader would take otherwise is written
// again with less styling, so no text is lost and a second round writes the same.
std::string exportRichMarkdown(const std::vector<RichBlock>& blocks) {
    std::vector<const RichBlock*> shown;
    for (const RichBlock& block : blocks) {
        if (!block.delta.empty() && !block.text().empty()) shown.push_back(&block);
    }
    std::vector<Styling> styling(shown.size(), Styling::full);
    std::string out;
    for (int attempt = 0; attempt < 3; ++attempt) {
        out = render(shown, styling);
        const auto read = importRichMarkdown(out);
        bool again = false;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const bool same = read.size() == shown.size() && readsBack(*shown[i], read[i]);
            if (same || styling[i] == Styling::plain) continue;
            styling[i] = styling[i] == Styling::full ? Styling::noDelimiters : Styling::plain;
            again = true;
        }
        if (!again) break;
    }
    return out;
}

std::string richDocumentText(const std::vector<RichBlock>& blocks) {
    std::string out;
    for (const RichBlock& block : blocks) {
        std::string text = block.text();
        if (text.empty()) continue;
        if (!out.empty()) out += '\n';
        out += text;
    }
    return out;
}

}  // namespace vondi
