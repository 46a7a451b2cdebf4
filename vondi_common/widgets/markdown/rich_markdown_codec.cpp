#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include "vondi_common/widgets/markdown/rich_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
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

using Node = std::unique_ptr<cmark_node, void (*)(cmark_node*)>;

// cmark's allocations for one read or one write, given back all at once
// when it ends: freeing a tree node by node, and interleaving its many small
// blocks with the editor's, cost more than reading it.
class CmarkArena {
public:
    CmarkArena() : previous_(current_) { current_ = this; }
    ~CmarkArena() {
        current_ = previous_;
        for (void* slab : slabs_) std::free(slab);
    }
    CmarkArena(const CmarkArena&) = delete;
    CmarkArena& operator=(const CmarkArena&) = delete;

    static cmark_mem* mem() {
        static cmark_mem memory{&CmarkArena::allocateZeroed, &CmarkArena::reallocate, &CmarkArena::release};
        return &memory;
    }

private:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kSlab = 256 * 1024;

    // Each block starts with its size, kAlign bytes before it.
    void* take(std::size_t bytes) {
        const std::size_t need = kAlign + ((bytes + kAlign - 1) & ~(kAlign - 1));
        if (need < bytes) std::abort();
        if (need > kSlab / 4) {
            auto* slab = static_cast<unsigned char*>(std::malloc(need));
            if (!slab) std::abort();
            slabs_.push_back(slab);
            std::memcpy(slab, &bytes, sizeof bytes);
            return slab + kAlign;
        }
        if (!top_ || used_ + need > kSlab) {
            top_ = static_cast<unsigned char*>(std::malloc(kSlab));
            if (!top_) std::abort();
            slabs_.push_back(top_);
            used_ = 0;
        }
        unsigned char* block = top_ + used_;
        used_ += need;
        last_ = block + kAlign;
        std::memcpy(block, &bytes, sizeof bytes);
        return last_;
    }

    static std::size_t sizeOf(void* block) {
        std::size_t size = 0;
        std::memcpy(&size, static_cast<unsigned char*>(block) - kAlign, sizeof size);
        return size;
    }

    static void* allocateZeroed(std::size_t count, std::size_t size) {
        if (size && count > SIZE_MAX / size) std::abort();
        void* block = current_->take(count * size);
        std::memset(block, 0, count * size);
        return block;
    }

    static void* reallocate(void* block, std::size_t bytes) {
        if (!block) return current_->take(bytes);
        const std::size_t old = sizeOf(block);
        if (bytes <= old) return block;
        CmarkArena& arena = *current_;
        // The newest block grows where it stands while its slab has room.
        if (block == arena.last_) {
            const std::size_t start = static_cast<std::size_t>(static_cast<unsigned char*>(block) - arena.top_);
            const std::size_t end = start + ((bytes + kAlign - 1) & ~(kAlign - 1));
            if (end <= kSlab && end > start) {
                arena.used_ = end;
                std::memcpy(static_cast<unsigned char*>(block) - kAlign, &bytes, sizeof bytes);
                return block;
            }
        }
        void* moved = arena.take(bytes);
        std::memcpy(moved, block, old);
        return moved;
    }

    static void release(void*) {}

    static thread_local CmarkArena* current_;
    CmarkArena* previous_;
    std::vector<void*> slabs_;
    unsigned char* top_ = nullptr;
    std::size_t used_ = 0;
    void* last_ = nullptr;
};

thread_local CmarkArena* CmarkArena::current_ = nullptr;

// A node of a tree being written, in the arena of the write.
cmark_node* newNode(cmark_node_type type) { return cmark_node_new_with_mem(type, CmarkArena::mem()); }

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

// The tree of markdown, in memory from mem (the parser's too: with an
// arena's, neither is freed on its own).
cmark_node* parse(std::string_view markdown, cmark_mem* mem) {
    const Extensions& e = extensions();
    cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_VALIDATE_UTF8, mem);
    for (cmark_syntax_extension* extension : {e.table, e.strikethrough, e.autolink, e.tasklist}) {
        if (extension) cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    if (mem != CmarkArena::mem()) cmark_parser_free(parser);
    return document;
}

cmark_node_type strikethroughType() {
    static const cmark_node_type type = [] {
        Node document(parse("~~x~~", cmark_get_default_mem_allocator()), cmark_node_free);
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
void appendWithoutNoncharacters(std::string& out, std::string_view text) {
    // Character references to those two come out of cmark's reader as such bytes too.
    const bool clean = std::memchr(text.data(), '\xEF', text.size()) == nullptr &&
                       g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    if (clean) {
        out.append(text);
        return;
    }
    const std::size_t from = out.size();
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        out.append(text);
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        out += valid;
        g_free(valid);
    }
    for (std::size_t at = out.find("\xEF\xBF", from); at != std::string::npos; at = out.find("\xEF\xBF", at + 1)) {
        if (at + 2 < out.size() && (out[at + 2] == '\xBE' || out[at + 2] == '\xBF')) out[at + 2] = '\xBD';
    }
}

std::string withoutNoncharacters(std::string_view text) {
    std::string out;
    appendWithoutNoncharacters(out, text);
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
        blocks_.push_back(std::move(current_));
        current_ = {};
        open_ = false;
    }

    // Pieces run together as they come where their styles agree, so a block's delta is normalised.
    void text(std::string_view text, unsigned extra = 0) {
        if (text.empty()) return;
        if (!open_) begin(placed());
        const unsigned attrs = attrs_ | extra;
        auto& delta = current_.delta;
        if (delta.empty() || delta.back().attrs != attrs || delta.back().href != href_) {
            delta.push_back({std::string(), attrs, href_});
        }
        appendWithoutNoncharacters(delta.back().text, text);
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
        if (closer) closers_.push_back(closer);
        return closer != nullptr;
    }

    bool closeUnderline(cmark_node* node) {
        const auto it = std::find(closers_.begin(), closers_.end(), node);
        if (it == closers_.end()) return false;
        closers_.erase(it);
        return true;
    }

    void count(unsigned bit, int delta) {
        int& depth = depths_[static_cast<std::size_t>(__builtin_ctz(bit))];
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
                } else if (value == "</u>" && closeUnderline(node)) {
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
    // How deep each inline attribute's nodes nest here, by bit.
    std::array<int, 5> depths_{};
    std::vector<cmark_node*> closers_;
};

// --- export ---

bool isBlank(gunichar c) { return c == ' ' || c == '\t'; }

// How a block's styling is written: as it is, with no reading back (see
// writesPlainly); all of it; no emphasis or strikethrough delimiters; plain
// text only.
enum class Styling { asIs, full, noDelimiters, plain };

bool hasText(const RichBlock& block) {
    return std::any_of(block.delta.begin(), block.delta.end(), [](const RichSpan& span) { return !span.text.empty(); });
}

// Whether a block's markdown reads back as the block (blanks at its ends
// unstyled) for certain, so it need not be read back: no links; every styled
// run has one style, stands between unstyled text and starts and ends with a
// letter or digit (code: with neither a blank nor a backtick, and none
// inside), so its delimiters flank it and pair with nothing else; no control
// characters, '&' or '@' (character references, e-mail autolinks) and no
// bytes that the writer would change.
bool writesPlainly(const RichBlock& block) {
    const auto& delta = block.delta;
    for (std::size_t i = 0; i < delta.size();) {
        if (!delta[i].href.empty()) return false;
        const unsigned attrs = delta[i].attrs;
        std::size_t j = i;
        std::string_view first, last;
        for (; j < delta.size() && delta[j].attrs == attrs; ++j) {
            const std::string& text = delta[j].text;
            if (!delta[j].href.empty()) return false;
            if (text.empty()) continue;
            for (const char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == '&' || byte == '@' || byte == 0xEF) return false;
                if (attrs == richCode && byte == '`') return false;
            }
            if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
            if (first.empty()) first = text;
            last = text;
        }
        if (attrs != 0 && !first.empty()) {
            if ((attrs & (attrs - 1)) != 0) return false;
            // The runs beside it are unstyled: two styled runs side by side write delimiters side by side.
            if (i > 0 || j < delta.size()) {
                if ((i > 0 && delta[i - 1].attrs != 0) || (j < delta.size() && delta[j].attrs != 0)) return false;
            }
            const char a = first.front();
            const char z = last.back();
            if (attrs == richCode) {
                if (a == ' ' || z == ' ') return false;
            } else if (!g_ascii_isalnum(a) || !g_ascii_isalnum(z)) {
                return false;
            } else if (attrs != richUnderline && first.starts_with("www.")) {
                // Its "w" would be written as a reference, which does not open emphasis after a letter.
                return false;
            }
        }
        i = j;
    }
    return true;
}

class Exporter {
public:
    Exporter(cmark_node* parent, Styling styling) : parent_(parent), styling_(styling) {}

    void block(const RichBlock& block) {
        if (styling_ == Styling::asIs) {
            asIs(block);
            flush();
            return;
        }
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
        flush();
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

    // Every node but text goes in through here, after the text before it.
    void append(cmark_node* parent, cmark_node* node) {
        flush();
        cmark_node_append_child(parent, node);
    }

    // Text runs together into one node until another node comes: two text
    // nodes side by side would be written unaware of each other (a "&" at
    // the end of one and "amp;" at the start of the next read as "&").
    void text(cmark_node* parent, std::string_view text) {
        if (text.empty()) return;
        if (parent != pendingParent_) flush();
        pendingParent_ = parent;
        pendingInLink_ = linkDepth_ > 0;
        pending_.append(text);
    }

    static cmark_node* htmlNode(const char* literal) {
        cmark_node* node = newNode(CMARK_NODE_HTML_INLINE);
        cmark_node_set_literal(node, literal);
        return node;
    }

    static void appendText(cmark_node* parent, std::string_view text) {
        if (text.empty()) return;
        cmark_node* node = newNode(CMARK_NODE_TEXT);
        cmark_node_set_literal(node, std::string(text).c_str());
        cmark_node_append_child(parent, node);
    }

    // The reader's autolinking takes "scheme://..." and "www...." from the
    // markdown as it stands, escapes and all: outside a link, their ":" and
    // first "w" are written as character references, which it does not see.
    void flush() {
        if (pending_.empty()) return;
        cmark_node* parent = pendingParent_;
        const std::string_view text = pending_;
        std::size_t from = 0;
        const bool hazards = !pendingInLink_ && (text.find("://") != std::string_view::npos || text.find("www.") != std::string_view::npos);
        if (hazards) {
            for (std::size_t at = 0; at < text.size(); ++at) {
                const char* reference = nullptr;
                if (text.compare(at, 3, "://") == 0) {
                    reference = "&#58;";
                } else if (text.compare(at, 4, "www.") == 0) {
                    reference = "&#119;";
                }
                if (!reference) continue;
                appendText(parent, text.substr(from, at - from));
                cmark_node_append_child(parent, htmlNode(reference));
                from = at + 1;
            }
        }
        appendText(parent, text.substr(from));
        pending_.clear();
        pendingParent_ = nullptr;
    }

    // A block writesPlainly accepts, straight from its spans.
    void asIs(const RichBlock& block) {
        const auto& delta = block.delta;
        // Blanks at either end, all in unstyled text: written as character references.
        std::size_t lead = 0;
        std::size_t trail = 0;
        std::size_t total = 0;
        for (const auto& span : delta) total += span.text.size();
        for (const auto& span : delta) {
            std::size_t k = 0;
            while (k < span.text.size() && (span.text[k] == ' ' || span.text[k] == '\t')) ++k;
            lead += k;
            if (k < span.text.size()) break;
        }
        for (auto it = delta.rbegin(); it != delta.rend() && lead < total; ++it) {
            std::size_t k = 0;
            const std::string& t = it->text;
            while (k < t.size() && (t[t.size() - 1 - k] == ' ' || t[t.size() - 1 - k] == '\t')) ++k;
            trail += k;
            if (k < t.size()) break;
        }
        if (lead == total) trail = 0;
        const std::size_t end = total - trail;
        std::size_t at = 0;
        for (std::size_t i = 0; i < delta.size();) {
            const unsigned attrs = delta[i].attrs;
            cmark_node* into = parent_;
            if (attrs == richBold) {
                into = newNode(CMARK_NODE_STRONG);
            } else if (attrs == richItalic) {
                into = newNode(CMARK_NODE_EMPH);
            } else if (attrs == richStrikethrough) {
                into = strikethroughNode();
            } else if (attrs == richUnderline) {
                append(parent_, htmlNode("<u>"));
            }
            if (into != parent_) append(parent_, into);
            std::string code;
            for (; i < delta.size() && delta[i].attrs == attrs; ++i) {
                const std::string_view piece = delta[i].text;
                const std::size_t from = at;
                const std::size_t to = at + piece.size();
                at = to;
                for (std::size_t k = from; k < std::min(to, lead); ++k) blank(piece[k - from]);
                const std::size_t a = std::max(from, lead);
                const std::size_t z = std::min(to, end);
                if (a < z) {
                    if (attrs == richCode) {
                        code.append(piece.substr(a - from, z - a));
                    } else {
                        text(into, piece.substr(a - from, z - a));
                    }
                }
                for (std::size_t k = std::max(from, std::max(end, lead)); k < to; ++k) blank(piece[k - from]);
            }
            if (attrs == richCode && !code.empty()) {
                cmark_node* node = newNode(CMARK_NODE_CODE);
                cmark_node_set_literal(node, code.c_str());
                append(parent_, node);
            } else if (attrs == richUnderline) {
                append(parent_, htmlNode("</u>"));
            }
        }
    }

    void blank(char c) { append(parent_, htmlNode(c == '\t' ? "&#9;" : "&#32;")); }

    void blanks(cmark_node* parent, int count) {
        for (int i = 0; i < count; ++i) {
            const gunichar c = chars_[static_cast<std::size_t>(emitted_)];
            append(parent, htmlNode(c == '\t' ? "&#9;" : "&#32;"));
            last_ = c;
            ++emitted_;
        }
    }

    void leaf(cmark_node* parent, const RichSpan& span) {
        if (span.attrs & richCode) {
            cmark_node* node = newNode(CMARK_NODE_CODE);
            cmark_node_set_literal(node, withoutNoncharacters(span.text).c_str());
            append(parent, node);
        } else {
            text(parent, withoutNoncharacters(span.text));
        }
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
            if (level == 0 && styling_ == Styling::full && bareAutolink(group)) {
                // Written as the bare text the reader found it in.
                emit(parent, group, level + 1);
                return;
            }
            cmark_node* into = parent;
            if (level == 0) {
                into = newNode(CMARK_NODE_LINK);
                cmark_node_set_url(into, group.front().href.c_str());
                append(parent, into);
                ++linkDepth_;
            } else {
                append(parent, htmlNode("<u>"));
            }
            emit(into, group, level + 1);
            if (level == 0) --linkDepth_;
            if (level == 4) append(parent, htmlNode("</u>"));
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
            cmark_node* node = level == 1   ? newNode(CMARK_NODE_STRONG)
                               : level == 2 ? newNode(CMARK_NODE_EMPH)
                                            : strikethroughNode();
            append(parent, node);
            emit(node, middle, level + 1);
        } else {
            emit(parent, middle, level + 1);
        }
        emit(parent, sliceDelta(group, total - trail, total), level + 1);
    }

    // An e-mail address the reader's autolinking made of plain text
    // ("a@b.c", "mailto:a@b.c"); other addresses are written as links.
    static bool bareAutolink(const std::vector<RichSpan>& group) {
        std::string text;
        for (const auto& span : group) {
            if (span.attrs) return false;
            text += span.text;
        }
        if (text.find('@') == std::string::npos) return false;
        const std::string& href = group.front().href;
        return href == text || href == "mailto:" + text;
    }

    static cmark_node* strikethroughNode() {
        return cmark_node_new_with_mem_and_ext(strikethroughType(), CmarkArena::mem(), extensions().strikethrough);
    }

    cmark_node* parent_;
    Styling styling_;
    std::vector<gunichar> chars_;
    int emitted_ = 0;
    gunichar last_ = 0;
    int linkDepth_ = 0;
    std::string pending_;
    cmark_node* pendingParent_ = nullptr;
    bool pendingInLink_ = false;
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
    CmarkArena arena;
    return Importer().run(parse(markdown, CmarkArena::mem()));
}

namespace {

std::string render(const std::vector<const RichBlock*>& blocks, const std::vector<Styling>& styling) {
    (void)strikethroughType();
    CmarkArena arena;
    cmark_node* root = newNode(CMARK_NODE_DOCUMENT);
    cmark_node* list = nullptr;
    RichBlockType listType = RichBlockType::paragraph;
    cmark_node* quote = nullptr;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const RichBlock& block = *blocks[index];
        if (!isListType(block.type) || !list || !sameList(listType, block.type)) list = nullptr;
        if (block.type != RichBlockType::quote) quote = nullptr;
        cmark_node* parent = root;
        cmark_node* holder = nullptr;
        if (isListType(block.type)) {
            if (!list) {
                list = newNode(CMARK_NODE_LIST);
                const bool numbered = block.type == RichBlockType::numberedList;
                cmark_node_set_list_type(list, numbered ? CMARK_ORDERED_LIST : CMARK_BULLET_LIST);
                if (numbered) {
                    cmark_node_set_list_start(list, 1);
                    cmark_node_set_list_delim(list, CMARK_PERIOD_DELIM);
                }
                cmark_node_set_list_tight(list, 1);
                cmark_node_append_child(root, list);
                listType = block.type;
            }
            cmark_node* item = newNode(CMARK_NODE_ITEM);
            cmark_node_append_child(list, item);
            if (block.type == RichBlockType::todoList && extensions().tasklist) {
                cmark_node_set_syntax_extension(item, extensions().tasklist);
                cmark_gfm_extensions_set_tasklist_item_checked(item, block.checked.value_or(false));
            }
            parent = item;
        } else if (block.type == RichBlockType::quote) {
            if (!quote) {
                quote = newNode(CMARK_NODE_BLOCK_QUOTE);
                cmark_node_append_child(root, quote);
            }
            parent = quote;
        }
        if (block.type == RichBlockType::heading) {
            holder = newNode(CMARK_NODE_HEADING);
            cmark_node_set_heading_level(holder, block.level < 1 ? 1 : block.level > 3 ? 3 : block.level);
        } else {
            holder = newNode(CMARK_NODE_PARAGRAPH);
        }
        cmark_node_append_child(parent, holder);
        Exporter(holder, styling[index]).block(block);
    }
    char* rendered = cmark_render_commonmark_with_mem(root, CMARK_OPT_DEFAULT, 0, CmarkArena::mem());
    std::string out = rendered ? rendered : "";
    // A reader drops a byte order mark that opens the markdown: one that opens the text is a reference.
    if (out.starts_with("\xEF\xBB\xBF")) out.replace(0, 3, "&#65279;");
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
    // The texts are equal, so one pointer walks both.
    const char* p = nullptr;
    for (;;) {
        while (aLeft == 0 && a < written.delta.size()) {
            p = written.delta[a].text.c_str();
            aLeft = static_cast<int>(written.delta[a].text.size());
            if (aLeft == 0) ++a;
        }
        while (bLeft == 0 && b < read.delta.size()) {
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
        aLeft -= step;
        bLeft -= step;
        if (aLeft == 0) ++a;
        if (bLeft == 0) ++b;
    }
}

}  // namespace

// Each block is written as it is when it certainly reads back so; the others
// are written, then read back. One a reader takes otherwise is written again
// with less styling, so no text is lost; one it takes with the same text and
// styles but for white space or a link found in the text is written again as
// it was read, so that markdown read and written again comes out the same.
// A block reads the same beside any others (each is one line of its own
// container), so only those are read back.
std::string exportRichMarkdown(const std::vector<RichBlock>& blocks) {
    std::vector<const RichBlock*> shown;
    for (const RichBlock& block : blocks) {
        if (hasText(block)) shown.push_back(&block);
    }
    std::vector<Styling> styling(shown.size(), Styling::full);
    std::vector<std::size_t> unsure;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (writesPlainly(*shown[i])) {
            styling[i] = Styling::asIs;
        } else {
            unsure.push_back(i);
        }
    }
    // The blocks as read back, written in place of those given; kept where they stand.
    std::vector<RichBlock> asRead;
    // At most once at each styling.
    asRead.reserve(3 * unsure.size());
    std::vector<bool> readOnce(shown.size(), false);
    // The last markdown written, when it holds every block as written now.
    std::string out;
    bool complete = false;
    for (int round = 0; round < 8 && !unsure.empty(); ++round) {
        std::vector<const RichBlock*> some;
        std::vector<Styling> someStyling;
        for (const std::size_t i : unsure) {
            some.push_back(shown[i]);
            someStyling.push_back(styling[i]);
        }
        std::string written = render(some, someStyling);
        auto read = importRichMarkdown(written);
        complete = unsure.size() == shown.size();
        if (complete) out = std::move(written);
        std::vector<std::size_t> again;
        for (std::size_t j = 0; j < unsure.size(); ++j) {
            const std::size_t i = unsure[j];
            const bool counted = read.size() == some.size();
            if (counted && *shown[i] == read[j]) continue;
            const bool kept = counted && readsBack(*shown[i], read[j]);
            if (kept && !readOnce[i] && asRead.size() < asRead.capacity()) {
                asRead.push_back(std::move(read[j]));
                shown[i] = &asRead.back();
                readOnce[i] = true;
            } else if (styling[i] == Styling::plain) {
                continue;
            } else {
                styling[i] = styling[i] == Styling::full ? Styling::noDelimiters : Styling::plain;
                readOnce[i] = false;
            }
            again.push_back(i);
        }
        if (!again.empty()) complete = false;
        unsure = std::move(again);
    }
    return complete ? out : render(shown, styling);
}

bool richBlockReadsBackAsWritten(const RichBlock& block) { return writesPlainly(block); }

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
