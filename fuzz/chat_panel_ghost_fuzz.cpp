// The composer's ghost text in its buffer under arbitrary edit sequences:
// typing and backspacing as the text view does (non-editable ghost
// respected), caret moves and selections anywhere (a caret inside the ghost
// moved before it, as the panel does), ghosts set, and accepts. Typed text
// and ghosts use disjoint alphabets, so the model text never holding a ghost
// character, and the buffer always being the model with the ghost at its
// start, are checked after every step.

#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/chat/floating_chat_panel_ghost.h"

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzing::require;
using vondi::ChatGhostBuffer;

namespace {

// Typed: lower case, a blank, an accent and an emoji. Ghost: upper case and a sign.
const char* const kTyped[] = {"a", "b", " ", "\xc3\xa9", "\xf0\x9f\x98\x80", "\n"};
const char* const kGhost[] = {"X", "Y", "Z", "\xc2\xa7"};

std::string bufferText(GtkTextBuffer* buffer) {
    GtkTextIter begin;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &begin, &end);
    char* text = gtk_text_buffer_get_text(buffer, &begin, &end, TRUE);
    std::string out(text);
    g_free(text);
    return out;
}

int chars(const std::string& text) { return static_cast<int>(g_utf8_strlen(text.c_str(), -1)); }

void check(GtkTextBuffer* buffer, const ChatGhostBuffer& ghost) {
    const std::string model = ghost.modelText();
    for (const char* g : kGhost) require(model.find(g) == std::string::npos, "ghost in the model text", model);
    const auto [insert, bound] = ghost.modelSelection();
    require(insert >= 0 && insert <= chars(model) && bound >= 0 && bound <= chars(model), "selection outside", model);
    const int start = ghost.ghostStart();
    if (start < 0) {
        require(bufferText(buffer) == model, "buffer differs without a ghost", model);
        return;
    }
    const char* cut = g_utf8_offset_to_pointer(model.c_str(), start);
    const std::string expected = std::string(model.c_str(), cut) + ghost.ghost() + std::string(cut);
    require(bufferText(buffer) == expected, "buffer is not the model with the ghost", bufferText(buffer));
}

void keepCaretOutOfGhost(GtkTextBuffer* buffer, const ChatGhostBuffer& ghost) {
    const int before = ghost.caretInGhost();
    if (before < 0) return;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, before);
    gtk_text_buffer_place_cursor(buffer, &at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
    GtkTextTag* tag = gtk_text_buffer_create_tag(buffer, "ghost", "editable", FALSE, nullptr);
    {
        ChatGhostBuffer ghost(buffer);
        for (std::size_t i = 0; i + 1 < size && i < 512; i += 2) {
            const std::uint8_t op = data[i] % 6;
            const std::uint8_t arg = data[i + 1];
            GtkTextIter iter;
            switch (op) {
            case 0:  // typing at the caret
                gtk_text_buffer_insert_interactive_at_cursor(buffer, kTyped[arg % 6], -1, TRUE);
                break;
            case 1:  // backspace or delete at the caret
                gtk_text_buffer_get_iter_at_mark(buffer, &iter, gtk_text_buffer_get_insert(buffer));
                if (arg & 1) {
                    gtk_text_buffer_backspace(buffer, &iter, TRUE, TRUE);
                } else {
                    GtkTextIter next = iter;
                    gtk_text_iter_forward_char(&next);
                    gtk_text_buffer_delete_interactive(buffer, &iter, &next, TRUE);
                }
                break;
            case 2:  // a click anywhere
                gtk_text_buffer_get_iter_at_offset(buffer, &iter, arg % (gtk_text_buffer_get_char_count(buffer) + 1));
                gtk_text_buffer_place_cursor(buffer, &iter);
                break;
            case 3: {  // a selection, which drops the ghost as the panel does
                GtkTextIter other;
                const int count = gtk_text_buffer_get_char_count(buffer) + 1;
                gtk_text_buffer_get_iter_at_offset(buffer, &iter, (arg >> 4) % count);
                gtk_text_buffer_get_iter_at_offset(buffer, &other, (arg & 15) % count);
                gtk_text_buffer_select_range(buffer, &iter, &other);
                if (!gtk_text_iter_equal(&iter, &other)) ghost.setGhost("", tag);
                break;
            }
            case 4: {  // a new ghost, or none
                std::string text;
                for (int n = 0; n < arg % 5; ++n) text += kGhost[(arg >> n) % 4];
                ghost.setGhost(text, tag);
                break;
            }
            case 5: {  // accepting: the ghost becomes text and the caret goes after it
                const std::string taken = ghost.ghost();
                const int caret = ghost.modelSelection().first;
                ghost.setGhost("", tag);
                std::string model = ghost.modelText();
                const char* cut = g_utf8_offset_to_pointer(model.c_str(), caret);
                // Accepted ghost characters stand for typed ones from here on.
                std::string accepted(taken.size(), 'a');
                model = std::string(model.c_str(), cut) + accepted + std::string(cut);
                gtk_text_buffer_set_text(buffer, model.c_str(), -1);
                gtk_text_buffer_get_iter_at_offset(buffer, &iter, caret + static_cast<int>(accepted.size()));
                gtk_text_buffer_place_cursor(buffer, &iter);
                break;
            }
            }
            keepCaretOutOfGhost(buffer, ghost);
            check(buffer, ghost);
        }
    }
    g_object_unref(buffer);
    return 0;
}
