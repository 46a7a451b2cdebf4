/*
 * Holds a document in a GTK text buffer, with its formatting as named tags, and keeps an undo
 * history of the changes. The constructor imports markdown, sets the text and tags, and connects
 * the buffer's signals last, so loading is not recorded. After that the signals feed History,
 * which turns inserts, deletions and tag changes into steps and groups those of one user action.
 * An insert is also styled from its surroundings and may trigger a markdown shortcut, whose own
 * edits come back through the same signals. The flags replaying and shortcutting keep such edits
 * from being recorded or interpreted again where they must not be.
 */
#include "app/widgets/markdown/markdown_rich_editor_state.h"

#include "app/widgets/markdown/markdown_rich_editor_import.h"
#include "vondi_common/theme/app_theme.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

// The order matches the bits of RichTextStyle, because the constructor uses the bit number as
// index: richCode is bit 4 and finds "code". Change both together.
const char* const kInlineTags[] = {"bold", "italic", "underline", "strike", "code", "link"};
// Nested list items also take their depth, from the second; deeper ones show as the fourth.
const char* const kBlockTags[] = {"h1",        "h2",     "h3",     "bullet", "ordered",
                                  "quote",     "codeblock", "depth2", "depth3", "depth4"};
const char* const kDepthTags[] = {"depth2", "depth3", "depth4"};

bool isBlockTag(const std::string& name) {
    return std::find(std::begin(kBlockTags), std::end(kBlockTags), name) != std::end(kBlockTags);
}

// Null means that the block needs no tag, as for a plain paragraph.
const char* blockTagOf(const RichTextBlock& block) {
    switch (block.kind) {
        case RichTextBlockKind::heading: return block.level == 1 ? "h1" : block.level == 2 ? "h2" : "h3";
        case RichTextBlockKind::bullet: return "bullet";
        case RichTextBlockKind::ordered: return "ordered";
        case RichTextBlockKind::quote: return "quote";
        case RichTextBlockKind::code: return "codeblock";
        case RichTextBlockKind::paragraph: break;
    }
    return nullptr;
}

const char* depthTagOf(const RichTextBlock& block) {
    const bool list = block.kind == RichTextBlockKind::bullet || block.kind == RichTextBlockKind::ordered;
    if (!list || block.level < 2) return nullptr;
    // Level 2 gives index 0, "depth2"; level 7 is cut to 4 and gives "depth4".
    return kDepthTags[std::min(block.level, 4) - 2];
}

// Changing the buffer's text invalidates iterators, so positions are kept as character offsets and
// turned into iterators just before use. GTK takes an offset past the end as the end.
GtkTextIter iterAt(GtkTextBuffer* buffer, int offset) {
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_offset(buffer, &it, offset);
    return it;
}

// A stretch of text with the tags it had, to put back on undo.
struct Segment {
    std::string text;
    // Borrowed pointers: the buffer's tag table holds the tags.
    std::vector<GtkTextTag*> tags;
};

// One recorded change. The offsets count characters and fit the buffer as it was when the step
// happened, so steps can be replayed only in order and reversed only in the opposite order.
// Inserting "ab" at 3 gives start 3 and end 5.
struct Step {
    enum Kind { insert, erase, tag } kind = insert;
    int start = 0;
    int end = 0;
    std::vector<Segment> segments;  // insert: one, untagged; erase: what was removed
    GtkTextTag* tagged = nullptr;
    bool applied = false;
    std::vector<std::pair<int, int>> covered;  // where the tag was before the change
};

using Action = std::vector<Step>;

}  // namespace

// The undo and redo stacks plus the state that typing needs between signals. The signal handlers
// hold a plain pointer to it, so they have to be disconnected before it is destroyed.
struct RichTextEditorState::History {
    GtkTextBuffer* buffer = nullptr;
    std::vector<gulong> handlers;
    std::vector<Action> undo;
    std::vector<Action> redo;
    // Steps of the user action now running; they go onto the undo stack together when it ends.
    Action open;
    int userActions = 0;
    bool replaying = false;
    // Set while inserted makes its own edits: these are still recorded, but are not styled or
    // checked for shortcuts.
    bool shortcutting = false;
    // Inline styles toggled for the next typed text, as a set of names.
    std::vector<std::string> pending;
    // The block an empty line takes with its first typed character.
    int pendingBlockLine = -1;
    std::string pendingBlock;

    GtkTextTag* tag(const char* name) const {
        return gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), name);
    }

    // A new change drops the redo stack, whose offsets would no longer fit the text. Outside a
    // user action the step becomes an action of its own, undone separately.
    void record(Step step) {
        if (replaying) return;
        redo.clear();
        if (userActions > 0) {
            open.push_back(std::move(step));
        } else {
            undo.push_back(Action{std::move(step)});
        }
    }

    void beginAction() {
        if (userActions++ == 0) open.clear();
    }
    void endAction() {
        // An end without a begin is ignored, and an inner end just lowers the count. An action
        // that changed nothing leaves no entry, so undo does not stop at it.
        if (userActions == 0 || --userActions > 0) return;
        if (!open.empty()) undo.push_back(std::move(open));
        open.clear();
    }

    // Cuts the range wherever any tag starts or ends, so each segment has one set of tags
    // throughout. With "ab" plain and "cd" bold, the range 0 to 4 gives two segments.
    std::vector<Segment> segmentsOf(int start, int end) const {
        std::vector<Segment> out;
        GtkTextIter from = iterAt(buffer, start);
        const GtkTextIter stop = iterAt(buffer, end);
        while (gtk_text_iter_compare(&from, &stop) < 0) {
            GtkTextIter to = from;
            gtk_text_iter_forward_to_tag_toggle(&to, nullptr);
            if (gtk_text_iter_compare(&to, &stop) > 0) to = stop;
            Segment segment;
            // A slice keeps a placeholder character for anything that is not text, so its length
            // agrees with the buffer's offsets.
            gchar* text = gtk_text_iter_get_slice(&from, &to);
            segment.text = text;
            g_free(text);
            GSList* tags = gtk_text_iter_get_tags(&from);
            for (GSList* t = tags; t; t = t->next) segment.tags.push_back(GTK_TEXT_TAG(t->data));
            g_slist_free(tags);
            out.push_back(std::move(segment));
            from = to;
        }
        return out;
    }

    // The parts of the range that carry the tag, as start and end pairs. With the tag on 0-4 and
    // 8-12, the range 2 to 10 gives 2-4 and 8-10.
    std::vector<std::pair<int, int>> coverage(GtkTextTag* tagged, int start, int end) const {
        std::vector<std::pair<int, int>> out;
        GtkTextIter it = iterAt(buffer, start);
        int at = start;
        while (at < end) {
            const bool on = gtk_text_iter_has_tag(&it, tagged);
            GtkTextIter next = it;
            gtk_text_iter_forward_to_tag_toggle(&next, tagged);
            const int to = std::min(gtk_text_iter_get_offset(&next), end);
            if (on) out.emplace_back(at, to);
            // No progress means that the buffer ended before the range did; without this the loop
            // would not stop.
            if (to <= at) break;
            it = next;
            at = to;
        }
        return out;
    }

    void insertSegments(int at, const std::vector<Segment>& segments) {
        for (const auto& segment : segments) {
            GtkTextIter it = iterAt(buffer, at);
            gtk_text_buffer_insert(buffer, &it, segment.text.c_str(), static_cast<int>(segment.text.size()));
            // GTK takes the inserted length in bytes, but offsets count characters: "é" is two
            // bytes and moves the position by one.
            const int end = at + static_cast<int>(g_utf8_strlen(segment.text.c_str(), -1));
            GtkTextIter from = iterAt(buffer, at);
            GtkTextIter to = iterAt(buffer, end);
            for (GtkTextTag* t : segment.tags) gtk_text_buffer_apply_tag(buffer, t, &from, &to);
            at = end;
        }
    }

    void rangeOp(bool apply, GtkTextTag* tagged, int start, int end) {
        GtkTextIter from = iterAt(buffer, start);
        GtkTextIter to = iterAt(buffer, end);
        if (apply) {
            gtk_text_buffer_apply_tag(buffer, tagged, &from, &to);
        } else {
            gtk_text_buffer_remove_tag(buffer, tagged, &from, &to);
        }
    }

    void reverse(const Step& step) {
        switch (step.kind) {
            case Step::insert: {
                GtkTextIter from = iterAt(buffer, step.start);
                GtkTextIter to = iterAt(buffer, step.end);
                gtk_text_buffer_delete(buffer, &from, &to);
                break;
            }
            case Step::erase: insertSegments(step.start, step.segments); break;
            // Clears the whole range, then restores what was tagged before, which undoes applying
            // and removing alike. If bold was on 2-4 and was applied to 0-6, this clears 0-6 and
            // sets 2-4 again.
            case Step::tag:
                rangeOp(false, step.tagged, step.start, step.end);
                for (const auto& [from, to] : step.covered) rangeOp(true, step.tagged, from, to);
                break;
        }
    }

    void replay(const Step& step) {
        switch (step.kind) {
            // An insert step holds bare text; the tags it received were recorded as later steps
            // and are replayed after it.
            case Step::insert: insertSegments(step.start, step.segments); break;
            case Step::erase: {
                GtkTextIter from = iterAt(buffer, step.start);
                GtkTextIter to = iterAt(buffer, step.end);
                gtk_text_buffer_delete(buffer, &from, &to);
                break;
            }
            case Step::tag: rangeOp(step.applied, step.tagged, step.start, step.end); break;
        }
    }

    // Moves an action between the stacks, undoing or redoing it.
    bool travel(std::vector<Action>& from, std::vector<Action>& to, bool backwards) {
        // Refused during a user action, since the steps gathered so far are not on a stack yet and
        // the offsets of older ones may not fit.
        if (from.empty() || userActions > 0) return false;
        Action action = std::move(from.back());
        from.pop_back();
        // The edits below raise the same signals as typing; the flag keeps them out of the history
        // and away from the shortcuts.
        replaying = true;
        int cursor = 0;
        if (backwards) {
            // Last step first, because each step's offsets fit the text only once the later steps
            // have been taken back.
            for (auto it = action.rbegin(); it != action.rend(); ++it) {
                reverse(*it);
                cursor = it->start;
            }
        } else {
            for (const auto& step : action) {
                replay(step);
                // After a redo the cursor stands behind the last change, or where the text was
                // removed; after an undo it stands at the start of the action's first step.
                cursor = step.kind == Step::erase ? step.start : step.end;
            }
        }
        replaying = false;
        GtkTextIter at = iterAt(buffer, cursor);
        gtk_text_buffer_place_cursor(buffer, &at);
        pending.clear();
        to.push_back(std::move(action));
        return true;
    }

    // Returns the text from the start of the line up to offset, and stores the line's start as a
    // buffer offset.
    std::string lineTextBefore(int offset, int* lineStart) const {
        GtkTextIter end = iterAt(buffer, offset);
        GtkTextIter start = end;
        gtk_text_iter_set_line_offset(&start, 0);
        *lineStart = gtk_text_iter_get_offset(&start);
        gchar* text = gtk_text_iter_get_slice(&start, &end);
        std::string out = text;
        g_free(text);
        return out;
    }

    // Goes through the buffer, so the deletion is recorded like any other and undone with the
    // typing that caused it.
    void erase(int start, int end) {
        GtkTextIter from = iterAt(buffer, start);
        GtkTextIter to = iterAt(buffer, end);
        gtk_text_buffer_delete(buffer, &from, &to);
    }

    void insertPlain(int at, const std::string& text) {
        GtkTextIter it = iterAt(buffer, at);
        gtk_text_buffer_insert(buffer, &it, text.c_str(), static_cast<int>(text.size()));
    }

    void setLineBlock(int lineStart, const char* name, const char* depth = nullptr) {
        GtkTextIter from = iterAt(buffer, lineStart);
        GtkTextIter to = from;
        // From an empty line, GTK's move to the line end would jump to the end of the next line
        // and format that one too, so this case is kept apart.
        const bool empty = gtk_text_iter_ends_line(&from);
        if (!empty) gtk_text_iter_forward_to_line_end(&to);
        // Takes in the line break as well, so the break carries the block's tag.
        gtk_text_iter_forward_char(&to);
        for (const char* block : kBlockTags) gtk_text_buffer_remove_tag(buffer, tag(block), &from, &to);
        // An empty line, last or not, gives the block to what is typed on it.
        if (empty) {
            pendingBlockLine = lineStart;
            pendingBlock = name;
        }
        // An empty last line has no character to carry a tag, not even a break; the pending block
        // above is then all that remembers it.
        if (gtk_text_iter_equal(&from, &to)) return;
        gtk_text_buffer_apply_tag(buffer, tag(name), &from, &to);
        if (depth) gtk_text_buffer_apply_tag(buffer, tag(depth), &from, &to);
    }

    // "# " to "### ", "- ", "* ", "1. " and "> " after a space at a line
    // start; "```" alone on a line.
    bool lineShortcut(int cursor, gunichar typed) {
        // Runs after the insert, so the text before the cursor already ends with the typed
        // character.
        int lineStart = 0;
        const std::string before = lineTextBefore(cursor, &lineStart);
        if (typed == '`' && before == "```") {
            erase(lineStart, cursor);
            setLineBlock(lineStart, "codeblock");
            return true;
        }
        if (typed != ' ' || before.size() < 2) return false;
        // Leaves off the typed space: "## " gives the marker "##".
        const std::string marker = before.substr(0, before.size() - 1);
        if (marker == "#" || marker == "##" || marker == "###") {
            erase(lineStart, cursor);
            setLineBlock(lineStart, marker.size() == 1 ? "h1" : marker.size() == 2 ? "h2" : "h3");
            return true;
        }
        if (marker == "-" || marker == "*") {
            erase(lineStart, cursor);
            // The marker is real text in the buffer, in the same form that the importer writes.
            insertPlain(lineStart, "• ");
            setLineBlock(lineStart, "bullet");
            return true;
        }
        if (marker == ">") {
            erase(lineStart, cursor);
            setLineBlock(lineStart, "quote");
            return true;
        }
        // Needs at least one digit before the dot: "12." passes, "." does not. The typed number
        // stays as the marker, so the line only has to be tagged.
        if (marker.size() >= 2 && marker.back() == '.' &&
            std::all_of(marker.begin(), marker.end() - 1, [](char c) { return g_ascii_isdigit(c); })) {
            setLineBlock(lineStart, "ordered");
            return true;
        }
        return false;
    }

    // "**x**", "*x*" and "`x`" closed by the typed character.
    bool inlineShortcut(int cursor, gunichar typed) {
        if (typed != '*' && typed != '`') return false;
        int lineStart = 0;
        // A ustring counts characters, which lets positions in the line be added to buffer offsets
        // even after non-ASCII text.
        const Glib::ustring before = lineTextBefore(cursor, &lineStart);
        const auto length = before.size();
        auto wrap = [&](std::size_t open, std::size_t marks, const char* name) {
            // Offsets within the line, in characters.
            const int textStart = lineStart + static_cast<int>(open + marks);
            const int textEnd = lineStart + static_cast<int>(length - marks);
            if (textEnd <= textStart) return false;
            // The closing marks go first, so that the opening ones are still where they were
            // measured. For "**ab**" at offset 0 the text is 2-4: 4-6 is erased, then 0-2, and the
            // tag goes on 0-2.
            erase(textEnd, textEnd + static_cast<int>(marks));
            erase(textStart - static_cast<int>(marks), textStart);
            const int shift = static_cast<int>(marks);
            rangeOp(true, tag(name), textStart - shift, textEnd - shift);
            // What is typed next is plain again.
            pending.push_back(name);
            return true;
        };
        const gunichar mark = typed;
        if (mark == '*' && length >= 5 && before[length - 2] == '*') {
            // The search starts before the closing pair, and the next test demands at least one
            // character in between. In "a **b c**" the length is 9 and the opening pair is at 2,
            // so the inner text is the 3 characters from 4.
            const auto open = before.rfind("**", length - 3);
            if (open != Glib::ustring::npos && open + 4 < length) {
                const Glib::ustring inner = before.substr(open + 2, length - open - 4);
                if (inner.find('*') == Glib::ustring::npos && !g_unichar_isspace(inner[0]) &&
                    !g_unichar_isspace(inner[inner.size() - 1])) {
                    return wrap(open, 2, "bold");
                }
            }
            return false;
        }
        if (length < 3 || before[length - 2] == mark) return false;
        const auto open = before.rfind(mark, length - 2);
        // A doubled opening mark is not taken as a single one. When "**x*" is typed on the way to
        // "**x**", the first closing star therefore does not make "x" italic.
        if (open == Glib::ustring::npos || (open > 0 && before[open - 1] == mark)) return false;
        const Glib::ustring inner = before.substr(open + 1, length - open - 2);
        // As in markdown: no blank just inside the marks.
        if (g_unichar_isspace(inner[0]) || g_unichar_isspace(inner[inner.size() - 1])) return false;
        return wrap(open, 1, mark == '*' ? "italic" : "code");
    }

    // A name may be in the list more than once; two toggles cancel out, so an odd count means that
    // one is waiting.
    bool pendingHas(const std::string& name) const {
        return std::count(pending.begin(), pending.end(), name) % 2 == 1;
    }

    // Typed text takes the line's block and the inline styles of what it
    // follows (not code or links), changed by the toggles waiting for it.
    void styleTyped(int start, int end, const std::string& text) {
        GtkTextIter from = iterAt(buffer, start);
        GtkTextIter to = iterAt(buffer, end);
        GtkTextIter before = from;
        // False at the start of a line: the character before is then a line break that belongs to
        // the line above.
        const bool hasBefore = gtk_text_iter_backward_char(&before) && gtk_text_iter_get_char(&before) != '\n';
        GtkTextIter after = to;
        const bool hasAfter = !gtk_text_iter_is_end(&after);
        // A heading's line break alone does not make a new line a heading.
        const bool afterIsBreak = hasAfter && gtk_text_iter_get_char(&after) == '\n';
        for (const char* name : kBlockTags) {
            GtkTextTag* t = tag(name);
            // Inside a line the block comes from the character before. At a line start it comes
            // from the character after, or from the block remembered for this very offset.
            const bool blockOn = (hasBefore && gtk_text_iter_has_tag(&before, t)) ||
                                 (!hasBefore && hasAfter && gtk_text_iter_has_tag(&after, t) &&
                                  !(afterIsBreak && name[0] == 'h')) ||
                                 (!hasBefore && pendingBlockLine == start && pendingBlock == name);
            if (blockOn) gtk_text_buffer_apply_tag(buffer, t, &from, &to);
        }
        // The remembered block serves one insert only, whether or not it was used.
        pendingBlockLine = -1;
        // Enter in a quote or code block goes on in it.
        if (text == "\n" && hasBefore) {
            for (const char* name : {"quote", "codeblock"}) {
                if (gtk_text_iter_has_tag(&before, tag(name))) {
                    pendingBlockLine = end;
                    pendingBlock = name;
                }
            }
        }
        for (const char* name : {"bold", "italic", "underline", "strike"}) {
            GtkTextTag* t = tag(name);
            const bool continued = hasBefore && gtk_text_iter_has_tag(&before, t);
            // A waiting toggle reverses what the character before would pass on: after plain text
            // it adds the style, and after bold text a waiting "bold" means that the tag is not
            // applied.
            if (continued != pendingHas(name)) gtk_text_buffer_apply_tag(buffer, t, &from, &to);
        }
        // These two are not carried on from the character before; here they come from a waiting
        // toggle alone.
        for (const char* name : {"code", "link"}) {
            if (pendingHas(name)) gtk_text_buffer_apply_tag(buffer, tag(name), &from, &to);
        }
        // The typed text carries the styles on from here.
        pending.clear();
    }

    // Enter on a list line carries its marker on; on a line of nothing but
    // the marker it ends the list instead.
    void continueList(int newLineStart) {
        // The typed break is already in the text, so newLineStart is the offset right behind it
        // and the list line is the one above.
        GtkTextIter prev = iterAt(buffer, newLineStart);
        if (!gtk_text_iter_backward_line(&prev)) return;
        const int lineStart = gtk_text_iter_get_offset(&prev);
        const bool bullet = gtk_text_iter_has_tag(&prev, tag("bullet"));
        if (!bullet && !gtk_text_iter_has_tag(&prev, tag("ordered"))) return;
        const char* depth = nullptr;
        for (const char* name : kDepthTags) {
            if (gtk_text_iter_has_tag(&prev, tag(name))) depth = name;
        }
        int ignored = 0;
        // The break sits at newLineStart - 1, so this is the whole text of the line above.
        const std::string line = lineTextBefore(newLineStart - 1, &ignored);
        std::string marker = "• ";
        if (!bullet) {
            // The number is read from the text, so edited numbers are followed: "9. x" has its dot
            // at 1 and gives "10. ". At most nine digits are accepted, which keeps the conversion
            // and the added one within range; a line with no such number is not continued.
            const auto dot = line.find(". ");
            if (dot == std::string::npos || dot == 0 || dot > 9 ||
                !std::all_of(line.begin(), line.begin() + static_cast<long>(dot), [](char c) { return g_ascii_isdigit(c); })) {
                return;
            }
            marker = std::to_string(std::stol(line.substr(0, dot)) + 1) + ". ";
        }
        const bool onlyMarker = bullet ? line == "• " : line.size() == line.find(". ") + 2;
        if (onlyMarker) {
            // Removes the marker together with the break just typed, which leaves the cursor on
            // the same line, now empty.
            erase(lineStart, newLineStart);
            GtkTextIter from = iterAt(buffer, lineStart);
            GtkTextIter to = from;
            if (!gtk_text_iter_ends_line(&to)) gtk_text_iter_forward_to_line_end(&to);
            gtk_text_iter_forward_char(&to);
            // Clears the tags from what is left of the line, its break included, so that the next
            // text typed there does not become a list item again.
            for (const char* block : kBlockTags) gtk_text_buffer_remove_tag(buffer, tag(block), &from, &to);
            return;
        }
        insertPlain(newLineStart, marker);
        // Tags the new line as a whole, so text moved down by pressing Enter in the middle of an
        // item is covered too.
        setLineBlock(newLineStart, bullet ? "bullet" : "ordered", depth);
    }

    void inserted(GtkTextIter* location, const char* text, int bytes) {
        // The handler runs after GTK's own, so location already stands behind the new text and the
        // start is found by counting back.
        const int end = gtk_text_iter_get_offset(location);
        const int start = end - static_cast<int>(g_utf8_strlen(text, bytes));
        // Recorded before any styling or shortcut, so the history has the insert ahead of the
        // steps that build on it.
        record({.kind = Step::insert, .start = start, .end = end, .segments = {Segment{std::string(text, bytes), {}}}});
        if (replaying || shortcutting) return;
        shortcutting = true;
        const std::string typed(text, bytes);
        styleTyped(start, end, typed);
        // Shortcuts answer to a single character within a user action. A longer paste or an insert
        // made by the program is styled but not read as markdown.
        if (userActions > 0 && g_utf8_strlen(text, bytes) == 1) {
            const gunichar c = g_utf8_get_char(text);
            if (c == '\n') {
                continueList(end);
            } else if (!lineShortcut(end, c)) {
                inlineShortcut(end, c);
            }
        }
        shortcutting = false;
        // The caller goes on from the cursor.
        gtk_text_buffer_get_iter_at_mark(buffer, location, gtk_text_buffer_get_insert(buffer));
    }

    void erasing(GtkTextIter* from, GtkTextIter* to) {
        const int start = gtk_text_iter_get_offset(from);
        const int end = gtk_text_iter_get_offset(to);
        if (replaying || end <= start) return;
        // Runs before GTK deletes, while the text and its tags can still be copied.
        record({.kind = Step::erase, .start = start, .end = end, .segments = segmentsOf(start, end)});
    }

    void tagChanging(GtkTextTag* tagged, GtkTextIter* from, GtkTextIter* to, bool apply) {
        if (replaying) return;
        const int start = gtk_text_iter_get_offset(from);
        const int end = gtk_text_iter_get_offset(to);
        // The coverage has to be read before the change takes effect. GTK also signals the removal
        // of a tag that is not there; the coverage is then empty and undoing the step changes
        // nothing.
        record({.kind = Step::tag, .start = start, .end = end, .tagged = tagged, .applied = apply,
                .covered = coverage(tagged, start, end)});
    }
};

namespace {

// These functions pass GTK's C signals on to the History given as user data when connecting.
void onInsertText(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint bytes, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->inserted(location, text, bytes);
}
void onDeleteRange(GtkTextBuffer*, GtkTextIter* from, GtkTextIter* to, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->erasing(from, to);
}
void onApplyTag(GtkTextBuffer*, GtkTextTag* tag, GtkTextIter* from, GtkTextIter* to, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->tagChanging(tag, from, to, true);
}
void onRemoveTag(GtkTextBuffer*, GtkTextTag* tag, GtkTextIter* from, GtkTextIter* to, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->tagChanging(tag, from, to, false);
}
void onBeginUserAction(GtkTextBuffer*, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->beginAction();
}
void onEndUserAction(GtkTextBuffer*, gpointer history) {
    static_cast<RichTextEditorState::History*>(history)->endAction();
}
void onMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer history) {
    // The cursor put elsewhere forgets the toggles waiting for typed text.
    auto* h = static_cast<RichTextEditorState::History*>(history);
    // Just the cursor's own mark counts, not the other end of a selection, and not while a
    // shortcut or a replay is editing.
    if (mark == gtk_text_buffer_get_insert(buffer) && !h->shortcutting && !h->replaying) {
        h->pending.clear();
        h->pendingBlockLine = -1;
    }
}

}  // namespace

RichTextEditorState::RichTextEditorState(const std::string& markdown)
    : buffer_(Gtk::TextBuffer::create()), history_(std::make_unique<History>()) {
    // A plain pointer; buffer_ holds the reference that keeps the buffer alive.
    history_->buffer = buffer_->gobj();
    for (const char* name : kInlineTags) buffer_->create_tag(name);
    // Tags created later have higher priority in GTK. The depth tags come after "bullet" and
    // "ordered", so their left margin wins on a nested item that carries both.
    for (const char* name : kBlockTags) buffer_->create_tag(name);
    const auto blocks = importMarkdownBlocks(markdown);
    // One pass of plain text, then the tags over offsets: far cheaper than a
    // tagged insert a run.
    std::string text;
    struct Span {
        int start, end;
        const char* tag;
    };
    std::vector<Span> spans;
    int offset = 0;
    // Offsets count characters, with one break between blocks. For a heading "Hi" and a paragraph
    // "yo", "Hi" takes 0-2, its tag spans 0-3 with the break, and the next line starts at 3.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const int blockStart = offset;
        if (i) {
            text += '\n';
            ++offset;
        }
        for (const auto& run : blocks[i].runs) {
            const int length = static_cast<int>(g_utf8_strlen(run.text.c_str(), static_cast<gssize>(run.text.size())));
            for (unsigned bit = 0; bit < 6; ++bit) {
                if (run.styles & (1u << bit)) spans.push_back({offset, offset + length, kInlineTags[bit]});
            }
            text += run.text;
            offset += length;
        }
        const int lineStart = i ? blockStart + 1 : blockStart;
        // The extra character is the line break after the block. Behind the last block there is
        // none, and GTK cuts the range at the end of the text.
        if (const char* block = blockTagOf(blocks[i])) spans.push_back({lineStart, offset + 1, block});
        if (const char* depth = depthTagOf(blocks[i])) spans.push_back({lineStart, offset + 1, depth});
    }
    buffer_->set_text(text);
    for (const auto& span : spans) history_->rangeOp(true, history_->tag(span.tag), span.start, span.end);
    buffer_->place_cursor(buffer_->begin());
    // Last on purpose: the loaded text must not be undoable, nor be styled or read as typed
    // shortcuts.
    connect();
}

RichTextEditorState::~RichTextEditorState() { dispose(); }

void RichTextEditorState::connect() {
    GObject* object = G_OBJECT(buffer_->gobj());
    History* h = history_.get();
    // insert-text is connected to run after GTK's handler, when the text is in place. The others
    // run before it, so that deleted text and earlier tags can still be read.
    h->handlers = {
        g_signal_connect_after(object, "insert-text", G_CALLBACK(onInsertText), h),
        g_signal_connect(object, "delete-range", G_CALLBACK(onDeleteRange), h),
        g_signal_connect(object, "apply-tag", G_CALLBACK(onApplyTag), h),
        g_signal_connect(object, "remove-tag", G_CALLBACK(onRemoveTag), h),
        g_signal_connect(object, "begin-user-action", G_CALLBACK(onBeginUserAction), h),
        g_signal_connect(object, "end-user-action", G_CALLBACK(onEndUserAction), h),
        g_signal_connect(object, "mark-set", G_CALLBACK(onMarkSet), h),
    };
}

void RichTextEditorState::dispose() {
    // Makes a second call do nothing, such as the one from the destructor after an explicit
    // dispose.
    if (!history_) return;
    if (buffer_) {
        // Others may hold the buffer for longer than this object, so its handlers must go before
        // the History they point to is freed.
        for (gulong id : history_->handlers) g_signal_handler_disconnect(buffer_->gobj(), id);
    }
    // The key handlers capture this object and must not outlive it. The buffer itself is kept, so
    // text and stylesAt still work afterwards.
    for (auto& connection : views_) connection.disconnect();
    views_.clear();
    history_.reset();
}

// The text as shown, list markers included, and not markdown.
std::string RichTextEditorState::text() const { return buffer_->get_text(true); }

// Gives inline and block tag names alike, sorted by name so that the result does not depend on tag
// priority.
std::vector<std::string> RichTextEditorState::stylesAt(int offset) const {
    std::vector<std::string> out;
    for (const auto& t : buffer_->get_iter_at_offset(offset).get_tags()) out.push_back(t->property_name().get_value());
    std::sort(out.begin(), out.end());
    return out;
}

void RichTextEditorState::toggleStyle(const std::string& name) {
    // Block tags belong to whole lines and are not toggled over a selection.
    if (!history_ || isBlockTag(name)) return;
    Gtk::TextBuffer::iterator from, to;
    if (!buffer_->get_selection_bounds(from, to)) {
        // With no selection there is nothing to tag, so the name waits for the next insert;
        // toggling it again cancels it.
        history_->pending.push_back(name);
        return;
    }
    const auto tagged = buffer_->get_tag_table()->lookup(name);
    if (!tagged) return;
    const auto covered = history_->coverage(tagged->gobj(), from.get_offset(), to.get_offset());
    // The style is removed only if one stretch covers the whole selection. If half of it is bold,
    // the first toggle makes all of it bold and the second takes bold off.
    const bool all = covered.size() == 1 && covered[0] == std::make_pair(from.get_offset(), to.get_offset());
    buffer_->begin_user_action();
    if (all) {
        buffer_->remove_tag(tagged, from, to);
    } else {
        buffer_->apply_tag(tagged, from, to);
    }
    buffer_->end_user_action();
}

// False when disposed, when the stack is empty or while a user action is running.
bool RichTextEditorState::undo() { return history_ && history_->travel(history_->undo, history_->redo, true); }
bool RichTextEditorState::redo() { return history_ && history_->travel(history_->redo, history_->undo, false); }

// Sets the look of the tags and leaves the text and the tagged ranges alone, so nothing enters the
// history and it can be called again for another theme.
void RichTextEditorState::applyTheme(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    auto table = buffer_->get_tag_table();
    // The top byte is alpha, then red, green and blue: 0xFF336699 gives alpha 1, red 0.2, green
    // 0.4 and blue 0.6.
    auto color = [](vondi::Argb argb) {
        Gdk::RGBA rgba;
        rgba.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
        return rgba;
    };
    table->lookup("bold")->property_weight() = 700;
    table->lookup("italic")->property_style() = Pango::STYLE_ITALIC;
    table->lookup("underline")->property_underline() = Pango::UNDERLINE_SINGLE;
    table->lookup("strike")->property_strikethrough() = true;
    table->lookup("link")->property_foreground_rgba() = color(scheme.primary);
    table->lookup("link")->property_underline() = Pango::UNDERLINE_SINGLE;
    // A zero colour counts as not set, and the plain surface colour takes its place.
    const vondi::Argb codeFill = scheme.surfaceContainerHighest ? scheme.surfaceContainerHighest : scheme.surface;
    table->lookup("code")->property_family() = "monospace";
    table->lookup("code")->property_background_rgba() = color(codeFill);
    // Relative to the body size: at 14 the headings get 22.4, 18.9 and 16.1 points.
    const double scales[] = {1.6, 1.35, 1.15};
    for (int level = 0; level < 3; ++level) {
        auto heading = table->lookup("h" + std::to_string(level + 1));
        heading->property_size_points() = body * scales[level];
        heading->property_weight() = 700;
        heading->property_pixels_above_lines() = 8;
    }
    for (const char* list : {"bullet", "ordered"}) table->lookup(list)->property_left_margin() = 16 + 24;
    // Each level adds 24 to the margin: 40 for a top item, then 64, 88 and 112.
    for (int depth = 2; depth <= 4; ++depth) table->lookup(kDepthTags[depth - 2])->property_left_margin() = 16 + 24 * depth;
    auto quote = table->lookup("quote");
    quote->property_left_margin() = 16 + 16;
    quote->property_style() = Pango::STYLE_ITALIC;
    quote->property_foreground_rgba() = color(scheme.onSurfaceVariant);
    auto block = table->lookup("codeblock");
    block->property_family() = "monospace";
    block->property_paragraph_background_rgba() = color(codeFill);
    block->property_left_margin() = 16 + 8;
}

void RichTextEditorState::attach(Gtk::TextView& view) {
    // Connected ahead of the view's own key handling, so a key taken here does not reach it. The
    // connection is kept for dispose to cut.
    views_.push_back(view.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Returning false lets the view handle the key as usual.
            if (!(event->state & GDK_CONTROL_MASK) || !history_) return false;
            const bool shift = event->state & GDK_SHIFT_MASK;
            // With Shift held the key arrives as a capital Z; lowering it lets one case serve both
            // undo and redo.
            switch (gdk_keyval_to_lower(event->keyval)) {
                case GDK_KEY_b: toggleStyle("bold"); return true;
                case GDK_KEY_i: toggleStyle("italic"); return true;
                case GDK_KEY_u: toggleStyle("underline"); return true;
                case GDK_KEY_z:
                    if (shift) {
                        redo();
                    } else {
                        undo();
                    }
                    // The key counts as handled even when there was nothing to undo or redo.
                    return true;
                default: return false;
            }
        },
        false));
}

}  // namespace quillory
