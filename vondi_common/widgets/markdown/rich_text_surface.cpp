#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/markdown/rich_document.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vondi {

namespace {

// The order is fixed: tagLines takes entry n for bit n of a span's attrs, so bit 0 is bold and bit
// 4 is code.
const char* const kInlineTags[] = {"bold", "italic", "underline", "strikethrough", "code"};
const char* const kBlockTags[] = {"heading1",      "heading2", "heading3",  "bulleted_list",
                                  "numbered_list", "quote",    "todo_list", "todo_checked"};
constexpr int kMarkerIndent = 24;

// Levels outside 1 to 3 are drawn as the nearest one: 0 gives heading1 and 5 gives heading3. A
// paragraph has no tag, so callers must expect null.
const char* blockTagOf(const RichBlock& block) {
    switch (block.type) {
        case RichBlockType::heading: return block.level <= 1 ? "heading1" : block.level == 2 ? "heading2" : "heading3";
        case RichBlockType::bulletedList: return "bulleted_list";
        case RichBlockType::numberedList: return "numbered_list";
        case RichBlockType::quote: return "quote";
        case RichBlockType::todoList: return "todo_list";
        case RichBlockType::paragraph: break;
    }
    return nullptr;
}

GtkTextIter iterAt(GtkTextBuffer* buffer, int offset) {
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_offset(buffer, &it, offset);
    return it;
}

GtkTextIter lineIter(GtkTextBuffer* buffer, int line) {
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_line(buffer, &it, line);
    return it;
}

// The line number serves directly as the block index, which holds only while no block's text
// contains a newline.
RichPosition positionOf(const GtkTextIter& it) {
    return {gtk_text_iter_get_line(&it), gtk_text_iter_get_line_offset(&it)};
}

// The count of characters in a line includes its newline, and GTK accepts no line offset above
// that count, hence the clamp.
GtkTextIter iterOf(GtkTextBuffer* buffer, RichPosition at) {
    GtkTextIter it = lineIter(buffer, at.block);
    const int length = gtk_text_iter_get_chars_in_line(&it);
    gtk_text_iter_set_line_offset(&it, std::clamp(at.offset, 0, std::max(0, length)));
    // Never past the line's own end (its newline).
    if (gtk_text_iter_get_line(&it) != at.block) it = lineIter(buffer, at.block);
    return it;
}

// Takes alpha from the top byte, then red, green and blue: 0xFF3366CC becomes red 0.2, green 0.4,
// blue 0.8 and alpha 1.
Gdk::RGBA rgba(std::uint32_t argb) {
    Gdk::RGBA out;
    out.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                 ((argb >> 24) & 0xFF) / 255.0);
    return out;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

// GTK's C callbacks get a pointer to this struct as their data and reach the surface through it.
// The ids are kept so that dispose can disconnect them from the buffer.
struct RichTextSurface::Handlers {
    RichTextSurface* surface = nullptr;
    std::vector<gulong> ids;

    static void inserted(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint bytes, gpointer data) {
        auto* self = static_cast<Handlers*>(data)->surface;
        if (self->applying_) return;
        const std::string piece(text, static_cast<std::size_t>(bytes));
        // Runs after GTK has inserted the text, so location stands behind it and the start is
        // found by counting back. GTK offsets are in characters, so richCharCount must count those
        // and not bytes: one two-byte letter typed at offset 4 leaves location at 5 and the start
        // at 4.
        const int start = gtk_text_iter_get_offset(location) - richCharCount(piece);
        // A line shortcut in here can rewrite the whole line and so invalidate location. GTK needs
        // a valid iterator back from this signal, which is why it is set again afterwards.
        self->typed(start, piece);
        // The caller goes on from the cursor.
        gtk_text_buffer_get_iter_at_mark(self->buffer_->gobj(), location, gtk_text_buffer_get_insert(self->buffer_->gobj()));
    }
    static void deleting(GtkTextBuffer*, GtkTextIter* from, GtkTextIter* to, gpointer data) {
        auto* self = static_cast<Handlers*>(data)->surface;
        if (self->applying_) return;
        // Lines and offsets are taken while the text is still there; once it is gone, the end of
        // the range can no longer be worked out from the buffer.
        const RichPosition a = positionOf(*from);
        const RichPosition b = positionOf(*to);
        self->deleting_ = PendingDelete{a.block, a.offset, b.block, b.offset};
    }
    static void deleted(GtkTextBuffer*, GtkTextIter*, GtkTextIter*, gpointer data) {
        auto* self = static_cast<Handlers*>(data)->surface;
        if (self->applying_ || !self->deleting_) return;
        // The document is told only now, when the buffer has lost the text, because its listener
        // re-tags lines by block index and both sides must have the same lines by then. The
        // exchange empties deleting_, so one range is reported once.
        const PendingDelete range = *std::exchange(self->deleting_, std::nullopt);
        self->document_->deleteRange({range.fromBlock, range.fromOffset}, {range.toBlock, range.toOffset}, true);
    }
    static void markSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data) {
        auto* self = static_cast<Handlers*>(data)->surface;
        if (self->applying_) return;
        // GTK emits this signal for every mark in the buffer; only the cursor and the other end of
        // the selection matter here.
        if (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer)) return;
        self->readSelection();
    }
};

RichTextSurface::RichTextSurface(std::vector<RichBlock> blocks)
    : document_(std::make_unique<RichDocument>(std::move(blocks))),
      buffer_(Gtk::TextBuffer::create()),
      handlers_(std::make_unique<Handlers>()) {
    handlers_->surface = this;
    for (const char* name : kInlineTags) buffer_->create_tag(name);
    buffer_->create_tag("link");
    for (const char* name : kBlockTags) buffer_->create_tag(name);
    // One pass of plain text, then the tags over it.
    std::string text;
    // Newlines go between blocks only, so three blocks give two newlines and three lines. A
    // trailing one would add a line that has no block.
    for (std::size_t i = 0; i < document_->blocks().size(); ++i) {
        if (i) text += '\n';
        text += document_->blocks()[i].text();
    }
    applying_ = true;
    buffer_->set_text(text);
    tagLines(0, static_cast<int>(document_->blocks().size()), true);
    buffer_->place_cursor(buffer_->begin());
    applying_ = false;
    GObject* object = G_OBJECT(buffer_->gobj());
    Handlers* h = handlers_.get();
    // insert-text is handled after GTK's own handler, when the text is in place. delete-range is
    // handled on both sides of it: before, to note the positions, and after, to report them.
    h->ids = {
        g_signal_connect_after(object, "insert-text", G_CALLBACK(Handlers::inserted), h),
        g_signal_connect(object, "delete-range", G_CALLBACK(Handlers::deleting), h),
        g_signal_connect_after(object, "delete-range", G_CALLBACK(Handlers::deleted), h),
        g_signal_connect(object, "mark-set", G_CALLBACK(Handlers::markSet), h),
    };
    listener_ = document_->addListener([this](const RichChange* change) {
        if (change) mirror(*change);
    });
}

RichTextSurface::~RichTextSurface() { dispose(); }

// May run more than once, as the destructor calls it too: the lists are emptied and listener_ is
// set to 0, so a second run finds nothing to disconnect. Clearing the shared alive_ flag stops
// callbacks that are not in these lists, such as a paste still waiting for its text.
void RichTextSurface::dispose() {
    *alive_ = false;
    if (handlers_ && buffer_) {
        for (gulong id : handlers_->ids) g_signal_handler_disconnect(buffer_->gobj(), id);
        handlers_->ids.clear();
    }
    for (auto& connection : views_) connection.disconnect();
    views_.clear();
    if (listener_) document_->removeListener(std::exchange(listener_, 0));
}

std::string RichTextSurface::text() const { return buffer_->get_text(true); }

void RichTextSurface::mirror(const RichChange& change) {
    // Here the buffer already has the right text and only the styles can differ, so the lines keep
    // their text and are tagged anew from the blocks.
    if (change.fromSurface || change.sameText) {
        tagLines(change.index, change.inserted, false);
    } else {
        writeLines(change.index, change.removed, change.inserted);
    }
    // After an edit made in the buffer GTK has already moved the cursor; for other changes the
    // document's selection has to be shown.
    if (!change.fromSurface) showSelection();
}

void RichTextSurface::writeLines(int index, int removed, int inserted) {
    GtkTextBuffer* buffer = buffer_->gobj();
    const auto& blocks = document_->blocks();
    std::string text;
    for (int i = 0; i < inserted; ++i) {
        if (i) text += '\n';
        text += blocks[static_cast<std::size_t>(index + i)].text();
    }
    applying_ = true;
    const int lines = gtk_text_buffer_get_line_count(buffer);
    GtkTextIter start = lineIter(buffer, index);
    if (removed > 0) {
        const bool followed = index + removed < lines;
        GtkTextIter end;
        if (followed) {
            end = lineIter(buffer, index + removed);
        } else {
            gtk_text_buffer_get_end_iter(buffer, &end);
        }
        if (inserted == 0 && !followed && index > 0) gtk_text_iter_backward_char(&start);
        const int at = gtk_text_iter_get_offset(&start);
        gtk_text_buffer_delete(buffer, &start, &end);
        if (inserted > 0 && followed) text += '\n';
        start = iterAt(buffer, at);
    } else if (inserted > 0) {
        // A pure insertion before an existing line ends in a newline, which pushes that line down.
        // Behind the last line the newline has to come first instead, to end the line that was
        // last.
        if (index < lines) {
            text += '\n';
        } else {
            gtk_text_buffer_get_end_iter(buffer, &start);
            text.insert(text.begin(), '\n');
        }
    }
    // Empty text is no loss: an empty block put in place of the last line is the empty line left
    // after the previous newline.
    if (!text.empty()) gtk_text_buffer_insert(buffer, &start, text.data(), static_cast<int>(text.size()));
    applying_ = false;
    tagLines(index, inserted, true);
}

void RichTextSurface::tagLines(int index, int count, bool fresh) {
    if (count <= 0) return;
    GtkTextBuffer* buffer = buffer_->gobj();
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    auto tag = [table](const char* name) { return gtk_text_tag_table_lookup(table, name); };
    const auto& blocks = document_->blocks();
    // The earlier value is put back at the end, not plain false, because the constructor calls
    // this with applying_ already set.
    const bool was = std::exchange(applying_, true);
    GtkTextIter lineStart = lineIter(buffer, index);
    for (int i = 0; i < count; ++i) {
        const RichBlock& block = blocks[static_cast<std::size_t>(index + i)];
        GtkTextIter next = lineStart;
        // The range takes in the line's newline. On the last line forward_line returns false, and
        // the range runs to the end of the buffer.
        if (!gtk_text_iter_forward_line(&next)) gtk_text_buffer_get_end_iter(buffer, &next);
        // Styles the block no longer has would otherwise stay on text that was kept, since
        // applying tags only ever adds to those present.
        if (!fresh) {
            for (const char* name : kInlineTags) gtk_text_buffer_remove_tag(buffer, tag(name), &lineStart, &next);
            gtk_text_buffer_remove_tag(buffer, tag("link"), &lineStart, &next);
            for (const char* name : kBlockTags) gtk_text_buffer_remove_tag(buffer, tag(name), &lineStart, &next);
        }
        if (const char* name = blockTagOf(block)) gtk_text_buffer_apply_tag(buffer, tag(name), &lineStart, &next);
        if (block.type == RichBlockType::todoList && block.checked.value_or(false)) {
            gtk_text_buffer_apply_tag(buffer, tag("todo_checked"), &lineStart, &next);
        }
        const int base = gtk_text_iter_get_offset(&lineStart);
        int at = base;
        // Walks the spans with a running character offset. On a line starting at offset 10, a
        // plain "ab" followed by "cd" with attrs 3 puts bold and italic on 12 to 14.
        for (const auto& span : block.delta) {
            const int length = richCharCount(span.text);
            if (span.attrs || !span.href.empty()) {
                GtkTextIter from = iterAt(buffer, at);
                GtkTextIter to = iterAt(buffer, at + length);
                for (unsigned bit = 0; bit < 5; ++bit) {
                    if (span.attrs & (1u << bit)) gtk_text_buffer_apply_tag(buffer, tag(kInlineTags[bit]), &from, &to);
                }
                if (!span.href.empty()) gtk_text_buffer_apply_tag(buffer, tag("link"), &from, &to);
            }
            at += length;
        }
        lineStart = next;
    }
    applying_ = was;
}

void RichTextSurface::showSelection() {
    GtkTextBuffer* buffer = buffer_->gobj();
    // Moving the marks emits mark-set, and without the flag the selection being shown would be
    // written back to the document, half moved.
    applying_ = true;
    if (const auto& selection = document_->selection()) {
        GtkTextIter head = iterOf(buffer, selection->head);
        GtkTextIter anchor = iterOf(buffer, selection->anchor);
        // The head goes first because GTK puts the cursor at its first argument, so a selection
        // made backwards keeps its direction.
        gtk_text_buffer_select_range(buffer, &head, &anchor);
    } else {
        // No selection: the text cursor waits at the end, where typing goes on.
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_place_cursor(buffer, &end);
    }
    applying_ = false;
}

void RichTextSurface::readSelection() {
    GtkTextBuffer* buffer = buffer_->gobj();
    GtkTextIter insert, bound;
    gtk_text_buffer_get_iter_at_mark(buffer, &insert, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    document_->setSelection(RichSelection{positionOf(bound), positionOf(insert)});
}

void RichTextSurface::typed(int startOffset, const std::string& piece) {
    GtkTextIter start = iterAt(buffer_->gobj(), startOffset);
    // The document does not have the text yet, but the insertion starts at the same line and
    // offset before and after it, so a position read from the changed buffer fits the unchanged
    // document.
    const RichPosition at = positionOf(start);
    document_->insertText(at, piece, true);
    // Every marker ends in a space, so only a space arriving on its own can complete one. A marker
    // pasted whole stays text.
    if (piece == " ") lineShortcut(at.block);
}

// Backspace at the start of a list item, quote or heading, and Return on an
// empty list item or quote, make a paragraph of it.
bool RichTextSurface::leaveBlock(bool backspace) {
    // True means the key is used up; false lets GTK do its usual deletion or line break.
    const auto& selection = document_->selection();
    if (!selection || !selection->collapsed()) return false;
    const RichPosition at = selection->head;
    const auto& blocks = document_->blocks();
    if (at.block >= static_cast<int>(blocks.size())) return false;
    const RichBlock& block = blocks[static_cast<std::size_t>(at.block)];
    if (block.type == RichBlockType::paragraph || at.offset != 0) return false;
    // Return has a narrower rule than Backspace: the block must be empty, and a heading is left to
    // GTK even then.
    if (!backspace && (block.length() > 0 || block.type == RichBlockType::heading)) return false;
    document_->setBlockType(at.block, RichBlockType::paragraph, 0, *selection);
    return true;
}

// A marker typed at the start of a paragraph makes it that block.
bool RichTextSurface::lineShortcut(int index) {
    const auto& blocks = document_->blocks();
    if (index < 0 || index >= static_cast<int>(blocks.size())) return false;
    const RichBlock& block = blocks[static_cast<std::size_t>(index)];
    const auto& selection = document_->selection();
    if (!selection || !selection->collapsed() || selection->head.block != index) return false;
    // The text from the line's start to the cursor. The cursor's offset counts characters while
    // substr wants bytes, hence the conversion through the UTF-8 pointer.
    const std::string before = block.text().substr(0, [&] {
        const std::string text = block.text();
        const char* p = text.c_str();
        return static_cast<std::size_t>(g_utf8_offset_to_pointer(p, selection->head.offset) - p);
    }());
    static const struct {
        const char* marker;
        RichBlockType type;
        int level;
    } shortcuts[] = {
        {"# ", RichBlockType::heading, 1},      {"## ", RichBlockType::heading, 2},
        {"### ", RichBlockType::heading, 3},    {"- ", RichBlockType::bulletedList, 0},
        {"* ", RichBlockType::bulletedList, 0}, {"1. ", RichBlockType::numberedList, 0},
        {"> ", RichBlockType::quote, 0},        {"[ ] ", RichBlockType::todoList, 0},
    };
    for (const auto& shortcut : shortcuts) {
        if (before != shortcut.marker) continue;
        // Lets "- [ ] " be typed straight through: "- " has already made the line a bulleted item
        // and been cut off, so "[ ] " is then found at the start of a list item, not of a
        // paragraph.
        const bool todoInList = shortcut.type == RichBlockType::todoList && block.type == RichBlockType::bulletedList;
        if (block.type != RichBlockType::paragraph && !todoInList) return false;
        RichBlock changed{.type = shortcut.type, .level = shortcut.level};
        if (shortcut.type == RichBlockType::todoList) changed.checked = false;
        const int length = richCharCount(shortcut.marker);
        // Only the marker is cut off and the rest keeps its styles: "- " typed in front of "milk"
        // leaves an item "milk", with the cursor at offset 0 before it.
        changed.delta = sliceDelta(block.delta, length, block.length());
        document_->apply({.index = index, .removeCount = 1, .blocks = {std::move(changed)},
                          .selection = RichSelection{{index, 0}, {index, 0}}});
        return true;
    }
    return false;
}

void RichTextSurface::applyTheme(const AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    // A tag's property set, even to its value, lays out again all the text it covers.
    const std::array<double, 6> used{body, double(scheme.primary), double(scheme.surfaceContainerHighest),
                                     double(scheme.surface), double(scheme.onSurfaceVariant), double(scheme.onSurface)};
    if (themed_ && used == themed_) return;
    themed_ = used;
    auto table = buffer_->get_tag_table();
    table->lookup("bold")->property_weight() = 700;
    table->lookup("italic")->property_style() = Pango::STYLE_ITALIC;
    table->lookup("underline")->property_underline() = Pango::UNDERLINE_SINGLE;
    table->lookup("strikethrough")->property_strikethrough() = true;
    table->lookup("link")->property_foreground_rgba() = rgba(scheme.primary);
    table->lookup("link")->property_underline() = Pango::UNDERLINE_SINGLE;
    // A zero color would be fully transparent, so the plain surface color stands in; the marker
    // color below falls back in the same way.
    const Argb codeFill = scheme.surfaceContainerHighest ? scheme.surfaceContainerHighest : scheme.surface;
    table->lookup("code")->property_family() = "monospace";
    table->lookup("code")->property_background_rgba() = rgba(codeFill);
    const double scales[] = {1.6, 1.35, 1.15};
    for (int level = 0; level < 3; ++level) {
        auto heading = table->lookup("heading" + std::to_string(level + 1));
        // With the default body size of 14 the three levels come to 16.8, 14.175 and 12.075
        // points.
        heading->property_size_points() = body * scales[level] * 0.75;
        heading->property_weight() = 700;
        heading->property_pixels_above_lines() = 8;
    }
    for (const char* name : {"bulleted_list", "numbered_list", "todo_list", "quote"}) {
        table->lookup(name)->property_left_margin() = kMarkerIndent;
    }
    table->lookup("quote")->property_foreground_rgba() = rgba(scheme.onSurfaceVariant);
    table->lookup("todo_checked")->property_strikethrough() = true;
    table->lookup("todo_checked")->property_foreground_rgba() = rgba(scheme.onSurfaceVariant);
    markerColor_ = scheme.onSurfaceVariant ? scheme.onSurfaceVariant : scheme.onSurface;
    accentColor_ = scheme.primary;
}

void RichTextSurface::attach(Gtk::TextView& view) {
    Gtk::TextView* shown = &view;
    views_.push_back(view.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (!*alive_) return false;
            // Only these three modifiers are looked at, so Caps Lock or Num Lock does not hide a
            // plain Backspace or Return.
            const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
            if (!modifiers && (event->keyval == GDK_KEY_BackSpace || event->keyval == GDK_KEY_Return ||
                               event->keyval == GDK_KEY_KP_Enter)) {
                return leaveBlock(event->keyval == GDK_KEY_BackSpace);
            }
            if (!(event->state & GDK_CONTROL_MASK)) return false;
            const bool shift = event->state & GDK_SHIFT_MASK;
            // With Shift or Caps Lock the key arrives as a capital, so it is lowered before
            // comparing; Shift is read separately to tell redo from undo.
            switch (gdk_keyval_to_lower(event->keyval)) {
                case GDK_KEY_b: document_->toggleInline(richBold); return true;
                case GDK_KEY_i: document_->toggleInline(richItalic); return true;
                case GDK_KEY_u: document_->toggleInline(richUnderline); return true;
                case GDK_KEY_z:
                    if (shift) {
                        document_->redo();
                    } else {
                        document_->undo();
                    }
                    return true;
                default: return false;
            }
        },
        false));
    // Pasted text comes in plain: no markup from other programs.
    struct Paste {
        RichTextSurface* surface;
        std::weak_ptr<bool> alive;
    };
    // This is a plain GObject connection and not one of views_, so dispose does not disconnect it;
    // the weak flag makes it do nothing afterwards. The Paste object belongs to the closure and is
    // deleted with it.
    g_signal_connect_data(
        view.gobj(), "paste-clipboard", G_CALLBACK(+[](GtkTextView* text, gpointer data) {
            auto* paste = static_cast<Paste*>(data);
            const auto alive = paste->alive.lock();
            if (!alive || !*alive) return;
            // Keeps GTK's own paste handler, which could bring in formatted text, from running as
            // well.
            g_signal_stop_emission_by_name(text, "paste-clipboard");
            const bool editable = gtk_text_view_get_editable(text);
            RichTextSurface* self = paste->surface;
            std::weak_ptr<bool> still = paste->alive;
            // The text arrives later, when the surface may already be destroyed. The flag is
            // therefore checked before self is touched.
            Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->request_text([self, still, editable](const Glib::ustring& pasted) {
                const auto held = still.lock();
                if (!held || !*held || pasted.empty()) return;
                GtkTextBuffer* buffer = self->buffer_->gobj();
                // applying_ is not set here on purpose of the flow: the deletion and the insertion
                // pass through the same handlers as typing and so reach the document. Text outside
                // editable places is left alone.
                gtk_text_buffer_delete_selection(buffer, TRUE, editable);
                gtk_text_buffer_insert_interactive_at_cursor(buffer, pasted.c_str(), static_cast<int>(pasted.bytes()), editable);
            });
        }),
        new Paste{this, alive_}, +[](gpointer data, GClosure*) { delete static_cast<Paste*>(data); }, GConnectFlags(0));
    // List markers, numbers, todo boxes and the quote bar, in the margin.
    views_.push_back(view.signal_draw().connect(
        [this, shown](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (!*alive_) return false;
            Gdk::Rectangle visible;
            shown->get_visible_rect(visible);
            Gtk::TextIter it;
            int top = 0;
            // Drawing starts at the line at the top of the visible area and stops at the first one
            // below it, so a long document costs no more than what is on screen.
            shown->get_line_at_y(it, visible.get_y(), top);
            const auto& blocks = document_->blocks();
            auto layout = shown->create_pango_layout("");
            for (int line = it.get_line(); line < static_cast<int>(blocks.size()); ++line) {
                Gtk::TextIter start = buffer_->get_iter_at_line(line);
                int y = 0, height = 0;
                shown->get_line_yrange(start, y, height);
                if (y > visible.get_y() + visible.get_height()) break;
                const RichBlock& block = blocks[static_cast<std::size_t>(line)];
                if (block.type == RichBlockType::paragraph || block.type == RichBlockType::heading) continue;
                Gdk::Rectangle location;
                shown->get_iter_location(start, location);
                int x = 0, wy = 0;
                shown->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, location.get_x() - kMarkerIndent, y, x, wy);
                // The height of the first row only, as a wrapped block's range covers all its
                // rows. With three rows of 20 pixels, height is 60 but first is 20, and the
                // 14-pixel box sits 3 pixels down. The quote bar uses the full height.
                const double first = std::min(height, location.get_height());
                if (block.type == RichBlockType::quote) {
                    // Replaces the accent color's alpha by 0x99, which is 0.6.
                    setSource(cr, (accentColor_ & 0x00FFFFFFu) | 0x99000000u);
                    cr->rectangle(x + 4, wy, 3, height);
                    cr->fill();
                    continue;
                }
                if (block.type == RichBlockType::todoList) {
                    const double size = 14;
                    const double bx = x + 4, by = wy + (first - size) / 2;
                    setSource(cr, block.checked.value_or(false) ? accentColor_ : markerColor_);
                    cr->set_line_width(1.5);
                    // The inset is half the line width, so the stroke's outer edge stays within
                    // the 14 pixels.
                    cr->rectangle(bx + 0.75, by + 0.75, size - 1.5, size - 1.5);
                    if (block.checked.value_or(false)) {
                        cr->fill();
                        cr->set_source_rgb(1, 1, 1);
                        cr->move_to(bx + 3, by + size / 2);
                        cr->line_to(bx + size / 2 - 1, by + size - 4);
                        cr->line_to(bx + size - 3, by + 3.5);
                    }
                    // Draws whichever path is current: the box outline when unchecked, or the
                    // white tick when checked, as the fill has used up the box's path.
                    cr->stroke();
                    continue;
                }
                std::string marker = "•";
                if (block.type == RichBlockType::numberedList) {
                    int number = 1;
                    // Numbers are not stored but counted back over the unbroken run of numbered
                    // blocks, also those scrolled out of view. The third in a row shows "3.", and
                    // any other block between starts again at 1.
                    for (int back = line - 1; back >= 0 && blocks[static_cast<std::size_t>(back)].type == RichBlockType::numberedList; --back) ++number;
                    marker = std::to_string(number) + ".";
                }
                layout->set_text(marker);
                int mw = 0, mh = 0;
                layout->get_pixel_size(mw, mh);
                setSource(cr, markerColor_);
                // Aligned on the right, 6 pixels short of the text, so the dots of "9." and "10."
                // stand under each other.
                cr->move_to(x + kMarkerIndent - 6 - mw, wy + (first - mh) / 2);
                layout->show_in_cairo_context(cr);
            }
            return false;
        },
        true));
    // A press on a todo box checks or unchecks it.
    views_.push_back(view.signal_button_press_event().connect(
        [this, shown](GdkEventButton* event) {
            // GDK sends a double click as two presses plus a GDK_2BUTTON_PRESS; letting that one
            // through would toggle the box a third time.
            if (!*alive_ || event->button != 1 || event->type != GDK_BUTTON_PRESS || !shown->get_editable()) return false;
            if (event->window != shown->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()) return false;
            int bx = 0, by = 0;
            shown->window_to_buffer_coords(Gtk::TEXT_WINDOW_TEXT, static_cast<int>(event->x), static_cast<int>(event->y), bx, by);
            Gtk::TextIter it;
            int top = 0;
            shown->get_line_at_y(it, by, top);
            const int line = it.get_line();
            const auto& blocks = document_->blocks();
            if (line >= static_cast<int>(blocks.size()) || blocks[static_cast<std::size_t>(line)].type != RichBlockType::todoList) return false;
            Gdk::Rectangle location;
            shown->get_iter_location(buffer_->get_iter_at_line(line), location);
            // Only the margin strip counts: with text starting at 24, clicks from 0 to 23 toggle,
            // and from 24 on they place the cursor as usual.
            if (bx >= location.get_x() || bx < location.get_x() - kMarkerIndent) return false;
            document_->toggleChecked(line);
            return true;
        },
        false));
}

}  // namespace vondi
