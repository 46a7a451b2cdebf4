/*
 * Holds rich text as a list of blocks, each with a delta of attributed spans, and lets callers
 * edit it with undo and redo. Edits such as typing, deleting and toggling build replacement blocks
 * and pass them to apply, which records or clears history and hands over to replace. Undo and redo
 * call replace directly, so replaying a step doesn't record a new one. Positions are a block index
 * and a character offset, clamped against the current blocks. Listeners get a change description
 * for edits and null when only the selection or the pending inline toggles changed.
 */
#include "vondi_common/widgets/markdown/rich_document.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

// Byte index of a character offset (clamped to the text).
std::size_t byteAt(const std::string& text, int offset) {
    // Offsets count UTF-8 characters, so the text is walked from its start: in "éa", offset 1 is
    // byte 2. An offset past the end gives the size of the text.
    if (offset <= 0) return 0;
    const char* start = text.data();
    const char* end = start + text.size();
    const char* p = start;
    for (int i = 0; i < offset && p < end; ++i) p = g_utf8_next_char(p);
    // A cut-off last character can step beyond the end; the min keeps the result within the
    // string.
    return static_cast<std::size_t>(std::min(p, end) - start);
}

// The next block of one that goes on with Enter.
RichBlockType continuationOf(RichBlockType type) {
    // Lists and quotes carry on with their own type, while a heading is followed by a paragraph.
    switch (type) {
        case RichBlockType::bulletedList:
        case RichBlockType::numberedList:
        case RichBlockType::todoList:
        case RichBlockType::quote: return type;
        default: return RichBlockType::paragraph;
    }
}

RichBlock emptyLike(const RichBlock& block, RichBlockType type) {
    RichBlock out{.type = type};
    // The level only means something within the same type, so a paragraph after a heading doesn't
    // inherit it.
    if (type == block.type) out.level = block.level;
    // A new to-do item starts unchecked even when the one it was split from is checked.
    if (type == RichBlockType::todoList) out.checked = false;
    return out;
}

// Normalizes after joining, so equal spans meeting at the seam become one and empty ones vanish.
std::vector<RichSpan> concat(std::vector<RichSpan> a, const std::vector<RichSpan>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return normalizedDelta(std::move(a));
}

}  // namespace

const char* richBlockTypeName(RichBlockType type) {
    switch (type) {
        case RichBlockType::paragraph: return "paragraph";
        case RichBlockType::heading: return "heading";
        case RichBlockType::bulletedList: return "bulleted_list";
        case RichBlockType::numberedList: return "numbered_list";
        case RichBlockType::quote: return "quote";
        case RichBlockType::todoList: return "todo_list";
    }
    // Reached only by a value outside the enumerators above.
    return "paragraph";
}

const char* richInlineName(unsigned attribute) {
    switch (attribute) {
        case richBold: return "bold";
        case richItalic: return "italic";
        case richUnderline: return "underline";
        case richStrikethrough: return "strikethrough";
        case richCode: return "code";
        default: return "";
    }
}

// Counts UTF-8 characters, not bytes, the same unit as the offsets in RichPosition.
int richCharCount(const std::string& text) {
    return static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string RichBlock::text() const {
    std::string out;
    for (const auto& span : delta) out += span.text;
    return out;
}

int RichBlock::length() const {
    int out = 0;
    for (const auto& span : delta) out += richCharCount(span.text);
    return out;
}

// Brings a delta to its compact form: no empty spans, and no two neighbours with the same
// attributes and link. An empty block therefore ends up with no spans at all.
std::vector<RichSpan> normalizedDelta(std::vector<RichSpan> delta) {
    std::vector<RichSpan> out;
    out.reserve(delta.size());
    for (auto& span : delta) {
        if (span.text.empty()) continue;
        if (!out.empty() && out.back().attrs == span.attrs && out.back().href == span.href) {
            out.back().text += span.text;
        } else {
            out.push_back(std::move(span));
        }
    }
    return out;
}

// Cuts out the characters [from, to) with their attributes and links. With spans "abc" and "de",
// the slice 2 to 4 gives "c" from the first (2 to 3) and "d" from the second (3 to 4). An empty
// range gives no spans.
std::vector<RichSpan> sliceDelta(const std::vector<RichSpan>& delta, int from, int to) {
    std::vector<RichSpan> out;
    int at = 0;
    for (const auto& span : delta) {
        const int length = richCharCount(span.text);
        const int start = std::max(from, at);
        const int end = std::min(to, at + length);
        if (start < end) {
            RichSpan piece = span;
            piece.text = span.text.substr(byteAt(span.text, start - at), byteAt(span.text, end - at) - byteAt(span.text, start - at));
            out.push_back(std::move(piece));
        }
        at += length;
        // Later spans start at or beyond the end of the range.
        if (at >= to) break;
    }
    return out;
}

RichDocument::RichDocument(std::vector<RichBlock> blocks) : blocks_(std::move(blocks)) {
    // At least one block must exist: clamp takes the last index as its upper bound, which would be
    // -1 for an empty list.
    if (blocks_.empty()) blocks_.push_back(RichBlock{});
}

RichPosition RichDocument::clamp(RichPosition at) const {
    // The block is settled first because the offset's limit is the length of that block.
    at.block = std::clamp(at.block, 0, static_cast<int>(blocks_.size()) - 1);
    at.offset = std::clamp(at.offset, 0, blocks_[static_cast<std::size_t>(at.block)].length());
    return at;
}

void RichDocument::apply(RichTransaction transaction) {
    const int size = static_cast<int>(blocks_.size());
    // An index equal to the size is allowed and appends. In a document of 3 blocks, index 9
    // becomes 3 and the remove count becomes 0.
    const int index = std::clamp(transaction.index, 0, size);
    const int count = std::clamp(transaction.removeCount, 0, size - index);
    std::vector<RichBlock> before(blocks_.begin() + index, blocks_.begin() + index + count);
    // The document always holds a block to type in.
    if (count == size && transaction.blocks.empty()) transaction.blocks.push_back(RichBlock{});
    if (transaction.userEdit) {
        // The new blocks are copied here because they are moved into the document below.
        // selection_ still holds the selection from before the edit, which undo restores.
        undo_.push_back({index, std::move(before), transaction.blocks, selection_, transaction.selection});
    } else {
        // Steps recorded before it name blocks that may be gone: replayed, they would bring the old text back.
        undo_.clear();
    }
    // Redo steps refer to block indexes in a state that this edit replaces.
    redo_.clear();
    replace(index, count, std::move(transaction.blocks), transaction.selection, transaction.fromSurface);
}

// The one place where blocks_ is changed after construction. The caller must pass an index and
// count that lie within the document; apply clamps them, and history steps replay in reverse
// order.
void RichDocument::replace(int index, int removeCount, std::vector<RichBlock> blocks,
                           std::optional<RichSelection> selection, bool fromSurface) {
    RichChange change{.index = index, .removed = removeCount, .inserted = static_cast<int>(blocks.size()),
                      .fromSurface = fromSurface};
    // sameText tells listeners that only formatting, type or checked state can differ, as when a
    // range turns bold. It has to be worked out before the old blocks are overwritten.
    if (removeCount == change.inserted) {
        change.sameText = true;
        for (int i = 0; i < removeCount && change.sameText; ++i) {
            change.sameText = blocks_[static_cast<std::size_t>(index + i)].text() == blocks[static_cast<std::size_t>(i)].text();
        }
    }
    auto at = blocks_.begin() + index;
    // Equal counts are overwritten in place, with no later blocks shifted.
    if (removeCount == change.inserted) {
        std::move(blocks.begin(), blocks.end(), at);
    } else {
        at = blocks_.erase(at, at + removeCount);
        blocks_.insert(at, std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    }
    // Clamped only now, since the selection refers to the new blocks. No selection at all clears
    // the current one.
    if (selection) {
        selection->anchor = clamp(selection->anchor);
        selection->head = clamp(selection->head);
    }
    selection_ = selection;
    // Toggles waiting for the next typed text apply only at the caret where they were set.
    toggled_.clear();
    notify(&change);
}

bool RichDocument::undo() {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // The step put after.size() blocks in place, so that many come out again. If Enter split one
    // block into two, undo removes 2 and inserts 1. The blocks are copied because the step moves
    // on to the redo stack.
    replace(step.index, static_cast<int>(step.after.size()), step.before, step.selectionBefore, false);
    redo_.push_back(std::move(step));
    return true;
}

bool RichDocument::redo() {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    replace(step.index, static_cast<int>(step.before.size()), step.after, step.selectionAfter, false);
    undo_.push_back(std::move(step));
    return true;
}

void RichDocument::setSelection(std::optional<RichSelection> selection) {
    if (selection) {
        selection->anchor = clamp(selection->anchor);
        selection->head = clamp(selection->head);
    }
    // An unchanged selection still goes through when toggles are pending, because setting it drops
    // them.
    if (selection == selection_ && toggled_.empty()) return;
    selection_ = selection;
    toggled_.clear();
    notify(nullptr);
}

// Typed text takes the style of the character before the caret, or none at the start of a block,
// and pending toggles then override single attributes.
unsigned RichDocument::typedAttributes(RichPosition at) const {
    at = clamp(at);
    unsigned attrs = 0;
    if (at.offset > 0) {
        const auto before = sliceDelta(blocks_[static_cast<std::size_t>(at.block)].delta, at.offset - 1, at.offset);
        if (!before.empty()) attrs = before.front().attrs;
    }
    for (const auto& [attribute, on] : toggled_) attrs = on ? attrs | attribute : attrs & ~attribute;
    return attrs;
}

// Splits the text at newlines and spreads it over blocks. Inserting "x\ny" at offset 2 of "abcd"
// gives "abx" and "ycd", with the caret at offset 1 of the second block.
void RichDocument::insertText(RichPosition at, const std::string& text, bool fromSurface) {
    if (text.empty()) return;
    at = clamp(at);
    const RichBlock& block = blocks_[static_cast<std::size_t>(at.block)];
    // Read before apply, which clears the pending toggles.
    const unsigned attrs = typedAttributes(at);
    const auto left = sliceDelta(block.delta, 0, at.offset);
    const auto right = sliceDelta(block.delta, at.offset, block.length());
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const auto newline = text.find('\n', from);
        lines.push_back(text.substr(from, newline == std::string::npos ? std::string::npos : newline - from));
        if (newline == std::string::npos) break;
        from = newline + 1;
    }
    std::vector<RichBlock> out;
    RichBlock first = block;
    first.delta = concat(left, {RichSpan{lines.front(), attrs, {}}});
    out.push_back(std::move(first));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        RichBlock next = emptyLike(block, continuationOf(block.type));
        next.delta = normalizedDelta({RichSpan{lines[i], attrs, {}}});
        out.push_back(std::move(next));
    }
    // Measured from the inserted text alone, so the caret lands before the right-hand remainder.
    // One line "x" at offset 2 ends at 3.
    const int endOffset = (lines.size() == 1 ? at.offset : 0) + richCharCount(lines.back());
    out.back().delta = concat(out.back().delta, right);
    const RichPosition end{at.block + static_cast<int>(lines.size()) - 1, endOffset};
    apply({.index = at.block, .removeCount = 1, .blocks = std::move(out), .selection = RichSelection{end, end},
           .fromSurface = fromSurface});
}

// Joins what is left of the first and last blocks into one that keeps the first block's type.
// Deleting from block 1 to block 3 replaces 3 blocks with 1. The ends may come in either order,
// and an empty range records no step.
void RichDocument::deleteRange(RichPosition from, RichPosition to, bool fromSurface) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    if (from == to) return;
    const RichBlock& first = blocks_[static_cast<std::size_t>(from.block)];
    const RichBlock& last = blocks_[static_cast<std::size_t>(to.block)];
    RichBlock merged = first;
    merged.delta = concat(sliceDelta(first.delta, 0, from.offset), sliceDelta(last.delta, to.offset, last.length()));
    apply({.index = from.block, .removeCount = to.block - from.block + 1, .blocks = {std::move(merged)},
           .selection = RichSelection{from, from}, .fromSurface = fromSurface});
}

bool RichDocument::isInlineActive(unsigned attribute) const {
    if (!selection_) return false;
    if (selection_->collapsed()) return toggled_.count(attribute) > 0;
    const RichPosition start = selection_->start();
    const RichPosition end = selection_->end();
    bool any = false;
    for (int b = start.block; b <= end.block; ++b) {
        const RichBlock& block = blocks_[static_cast<std::size_t>(b)];
        const int from = b == start.block ? start.offset : 0;
        const int to = b == end.block ? end.offset : block.length();
        for (const auto& span : sliceDelta(block.delta, from, to)) {
            if (!(span.attrs & attribute)) return false;
            any = true;
        }
    }
    // Stays false when the selection covers only empty blocks, which have no spans to test.
    return any;
}

// True only if every block touched by the selection matches; the level counts for headings alone.
bool RichDocument::isBlockActive(RichBlockType type, int level) const {
    if (!selection_) return false;
    for (int b = selection_->start().block; b <= selection_->end().block; ++b) {
        const RichBlock& block = blocks_[static_cast<std::size_t>(b)];
        if (block.type != type) return false;
        if (type == RichBlockType::heading && block.level != level) return false;
    }
    return true;
}

void RichDocument::toggleInline(unsigned attribute) {
    if (!selection_) return;
    if (selection_->collapsed()) {
        // With only a caret there is no text to change, so the choice is kept for the next
        // insertion and no undo step is made.
        const bool on = !(typedAttributes(selection_->head) & attribute);
        toggled_[attribute] = on;
        notify(nullptr);
        return;
    }
    // A partly styled selection becomes styled throughout; the attribute is removed only when all
    // of the selected text has it.
    const bool on = !isInlineActive(attribute);
    const RichPosition start = selection_->start();
    const RichPosition end = selection_->end();
    std::vector<RichBlock> out;
    for (int b = start.block; b <= end.block; ++b) {
        RichBlock block = blocks_[static_cast<std::size_t>(b)];
        const int from = b == start.block ? start.offset : 0;
        const int to = b == end.block ? end.offset : block.length();
        auto middle = sliceDelta(block.delta, from, to);
        for (auto& span : middle) span.attrs = on ? span.attrs | attribute : span.attrs & ~attribute;
        auto delta = sliceDelta(block.delta, 0, from);
        delta.insert(delta.end(), middle.begin(), middle.end());
        // Joins the pieces cut at the selection's edges again wherever their styles now agree.
        block.delta = concat(std::move(delta), sliceDelta(block.delta, to, block.length()));
        out.push_back(std::move(block));
    }
    apply({.index = start.block, .removeCount = end.block - start.block + 1, .blocks = std::move(out),
           .selection = selection_});
}

void RichDocument::toggleBlock(RichBlockType type, int level) {
    if (!selection_) return;
    const bool active = isBlockActive(type, level);
    const int first = selection_->start().block;
    const int last = selection_->end().block;
    std::vector<RichBlock> out;
    for (int b = first; b <= last; ++b) {
        // Keeps only the text and its styles. If the type was already active, the block stays at
        // the defaults, which switches the type off.
        RichBlock block{.delta = blocks_[static_cast<std::size_t>(b)].delta};
        if (!active) {
            block.type = type;
            if (type == RichBlockType::heading) block.level = level;
        }
        out.push_back(std::move(block));
    }
    apply({.index = first, .removeCount = last - first + 1, .blocks = std::move(out), .selection = selection_});
}

// Leaves the delta alone and resets the fields that belong to other types: a level only for
// headings, an unchecked box only for to-dos. An index outside the document is ignored.
void RichDocument::setBlockType(int index, RichBlockType type, int level, RichSelection after) {
    if (index < 0 || index >= static_cast<int>(blocks_.size())) return;
    RichBlock block = blocks_[static_cast<std::size_t>(index)];
    block.type = type;
    block.level = type == RichBlockType::heading ? level : 0;
    block.checked = type == RichBlockType::todoList ? std::optional<bool>(false) : std::nullopt;
    apply({.index = index, .removeCount = 1, .blocks = {std::move(block)}, .selection = after});
}

void RichDocument::toggleChecked(int index) {
    if (index < 0 || index >= static_cast<int>(blocks_.size())) return;
    RichBlock block = blocks_[static_cast<std::size_t>(index)];
    if (block.type != RichBlockType::todoList) return;
    // A missing value counts as unchecked, so the first toggle checks the item.
    block.checked = !block.checked.value_or(false);
    apply({.index = index, .removeCount = 1, .blocks = {std::move(block)}, .selection = selection_});
}

int RichDocument::addListener(Listener listener) {
    // Ids are not reused, so removing with an old id can't hit a newer listener.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void RichDocument::removeListener(int id) { listeners_.erase(id); }

void RichDocument::notify(const RichChange* change) {
    // A listener may remove itself while called.
    std::vector<int> ids;
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    for (int id : ids) {
        // Looked up again for each id, so a listener removed by an earlier one is skipped. One
        // added during the round waits for the next notification.
        const auto it = listeners_.find(id);
        if (it != listeners_.end()) it->second(change);
    }
}

}  // namespace vondi
