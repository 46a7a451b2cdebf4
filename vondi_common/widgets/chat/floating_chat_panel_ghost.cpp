/*
 * Keeps a piece of ghost text inside a GTK text buffer and reports the buffer's text and selection
 * as if it were not there. A mark and a copy of the ghost string locate it; when either is missing
 * the start is -1, and the readers then return the buffer's plain values. Setting a new ghost
 * takes out the old one first and leaves the caret in front of the new one.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_ghost.h"

#include <gtk/gtk.h>

namespace vondi {

namespace {

// Iterator offsets count characters, not bytes, so a two-byte letter such as é must count as one.
int ghostCharCount(const std::string& text) { return static_cast<int>(g_utf8_strlen(text.c_str(), -1)); }

std::string textBetween(GtkTextBuffer* buffer, const GtkTextIter* from, const GtkTextIter* to) {
    char* text = gtk_text_buffer_get_text(buffer, from, to, TRUE);
    std::string out(text ? text : "");
    g_free(text);
    return out;
}

int offsetOf(GtkTextBuffer* buffer, GtkTextMark* mark) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(buffer, &iter, mark);
    return gtk_text_iter_get_offset(&iter);
}

}  // namespace

ChatGhostBuffer::ChatGhostBuffer(GtkTextBuffer* buffer) : buffer_(buffer) {}

int ChatGhostBuffer::ghostStart() const { return ghost_.empty() || !start_ ? -1 : offsetOf(buffer_, start_); }

std::string ChatGhostBuffer::modelText() const {
    GtkTextIter begin;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer_, &begin, &end);
    const int start = ghostStart();
    if (start < 0) return textBetween(buffer_, &begin, &end);
    GtkTextIter ghostBegin;
    GtkTextIter ghostEnd;
    gtk_text_buffer_get_iter_at_offset(buffer_, &ghostBegin, start);
    gtk_text_buffer_get_iter_at_offset(buffer_, &ghostEnd, start + ghostCharCount(ghost_));
    return textBetween(buffer_, &begin, &ghostBegin) + textBetween(buffer_, &ghostEnd, &end);
}

std::pair<int, int> ChatGhostBuffer::modelSelection() const {
    const int insert = offsetOf(buffer_, gtk_text_buffer_get_insert(buffer_));
    const int bound = offsetOf(buffer_, gtk_text_buffer_get_selection_bound(buffer_));
    const int start = ghostStart();
    if (start < 0) return {insert, bound};
    const int length = ghostCharCount(ghost_);
    // With a ghost of 6 characters at 5, offset 3 stays 3, 8 and 11 fall back to 5, and 14 becomes
    // 8.
    auto map = [&](int offset) { return offset <= start ? offset : offset <= start + length ? start : offset - length; };
    return {map(insert), map(bound)};
}

int ChatGhostBuffer::caretInGhost() const {
    const int start = ghostStart();
    if (start < 0) return -1;
    const int insert = offsetOf(buffer_, gtk_text_buffer_get_insert(buffer_));
    const int bound = offsetOf(buffer_, gtk_text_buffer_get_selection_bound(buffer_));
    // A caret exactly at the ghost's start is already in the right place and gives -1; one at its
    // end counts as inside.
    if (insert != bound || insert <= start || insert > start + ghostCharCount(ghost_)) return -1;
    return start;
}

void ChatGhostBuffer::setGhost(const std::string& ghost, GtkTextTag* tag) {
    // Read while the old ghost is still in place, because the mapping needs its start and length.
    // The results remain valid once it is deleted.
    const auto [caret, bound] = modelSelection();
    if (const int start = ghostStart(); start >= 0) {
        GtkTextIter from;
        GtkTextIter to;
        gtk_text_buffer_get_iter_at_offset(buffer_, &from, start);
        gtk_text_buffer_get_iter_at_offset(buffer_, &to, start + ghostCharCount(ghost_));
        gtk_text_buffer_delete(buffer_, &from, &to);
    }
    ghost_.clear();
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer_, &at, caret);
    // A selection gets no ghost, only its two ends back.
    if (!ghost.empty() && caret == bound) {
        if (!start_) {
            // Right gravity keeps the mark in front of the ghost when text is typed at its start.
            start_ = gtk_text_buffer_create_mark(buffer_, nullptr, &at, FALSE);
        } else {
            gtk_text_buffer_move_mark(buffer_, start_, &at);
        }
        gtk_text_buffer_insert_with_tags(buffer_, &at, ghost.data(), static_cast<int>(ghost.size()), tag, nullptr);
        // The insertion moved the mark and the caret past the ghost: both belong before it.
        gtk_text_buffer_get_iter_at_offset(buffer_, &at, caret);
        gtk_text_buffer_move_mark(buffer_, start_, &at);
        gtk_text_buffer_place_cursor(buffer_, &at);
        ghost_ = ghost;
        return;
    }
    gtk_text_buffer_place_cursor(buffer_, &at);
    // Placing the cursor collapses the selection, so its other end is restored afterwards.
    if (bound != caret) {
        GtkTextIter other;
        gtk_text_buffer_get_iter_at_offset(buffer_, &other, bound);
        gtk_text_buffer_move_mark(buffer_, gtk_text_buffer_get_selection_bound(buffer_), &other);
    }
}

}  // namespace vondi
