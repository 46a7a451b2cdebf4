// The rich-text editor of markdown: what the import makes of each construct, the
// command shortcuts with their undo and redo, and the typing shortcuts.
#include "app/widgets/markdown/markdown_rich_editor_state.h"
#include "app/widgets/markdown/markdown_rich_editor_import.h"

#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace quillory;

namespace {

using Styles = std::vector<std::string>;

// Each row gives the markdown, the text the editor must show and the styles at one character
// offset. The first list level carries no depth style and the second adds depth2, but the fifth
// level of the ordered row still reads depth4. Raw HTML stays literal text, and a single newline
// inside a quote becomes a space.
TEST(RichTextImport, MapsEachConstructToStyledLines) {
    const struct {
        const char* markdown;
        std::string text;
        int probe;  // a character offset to check
        // Compared as a vector, so order counts: the names stand alphabetically, such as bold
        // before italic.
        Styles styles;
    } cases[] = {
        {"# One\n\n### Three\n\n###### Six", "One\nThree\nSix", 10, {"h3"}},
        {"## Two", "Two", 0, {"h2"}},
        {"plain **bold** and *it*", "plain bold and it", 6, {"bold"}},
        {"***both***", "both", 0, {"bold", "italic"}},
        {"~~gone~~ `tick`", "gone tick", 5, {"code"}},
        {"~~gone~~", "gone", 0, {"strike"}},
        {"[site](https://x.example)", "site", 0, {"link"}},
        {"- a\n- b\n  - inner", "• a\n• b\n• inner", 2, {"bullet"}},
        {"- a\n  - inner\n    - deeper", "• a\n• inner\n• deeper", 4, {"bullet", "depth2"}},
        {"1. a\n   1. b\n      1. c\n         1. d\n            1. e", "1. a\n1. b\n1. c\n1. d\n1. e", 22, {"depth4", "ordered"}},
        {"3. c\n4. d", "3. c\n4. d", 5, {"ordered"}},
        {"- \n- b\n1.\n2. c", "• \n• b\n1. \n2. c", 0, {"bullet"}},
        {"> said\n> more", "said more", 0, {"quote"}},
        {"```\nx = 1\ny\n```", "x = 1\ny", 0, {"codeblock"}},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "a | b\n1 | 2", 0, {}},
        {"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>", 0, {}},
        {"a  \nb", "a\nb", 0, {}},
        {"", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        RichTextEditorState editor(c.markdown);
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.stylesAt(c.probe), c.styles);
    }
}

TEST(RichTextImport, DeepNestingAndNulBytesAreSafe) {
    std::string deep(10000, '>');
    deep += " end";
    std::string lists;
    // Item i is indented by 2 * i spaces, so each item nests in the one before it. Only the
    // absence of an exception is checked, not the text.
    for (int i = 0; i < 2000; ++i) lists += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- x\n";
    EXPECT_EQ(richTextPlain(importMarkdownBlocks(deep)), "end");
    EXPECT_NO_THROW(importMarkdownBlocks(lists));
    // The length is needed because a string built from the bare literal would stop at the NUL. The
    // NUL comes out as U+FFFD, and the expected literal is split so that b is not read as another
    // hex digit.
    EXPECT_EQ(richTextPlain(importMarkdownBlocks(std::string("a\0b", 3))), "a\xEF\xBF\xBD" "b");
}

// Puts the editor state behind a real text view in a shown window. The view is made with plain new
// and is not managed, so the fixture must delete it itself.
class RichTextEditing : public ::testing::Test {
protected:
    std::unique_ptr<RichTextEditorState> editor;
    Gtk::Window window;
    Gtk::TextView* view = nullptr;

    // Tests may call this repeatedly, once for each table row. The old view is deleted before the
    // state it was attached to is replaced. The new view takes the focus last, because GTK passes
    // the window's key events to the focus widget.
    void open(const std::string& markdown) {
        if (view) {
            window.remove();
            delete view;
        }
        editor = std::make_unique<RichTextEditorState>(markdown);
        view = new Gtk::TextView(editor->buffer());
        editor->applyTheme(vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::cupertino, 1.0));
        editor->attach(*view);
        window.add(*view);
        window.set_default_size(400, 300);
        window.show_all();
        window.set_focus(*view);
    }
    void TearDown() override {
        if (!view) return;
        window.remove();
        delete view;
    }
    // Offsets count characters. The first iterator becomes the insert mark, so the cursor sits at
    // from.
    void select(int from, int to) {
        editor->buffer()->select_range(editor->buffer()->get_iter_at_offset(from), editor->buffer()->get_iter_at_offset(to));
    }
    void cursorAtEnd() { editor->buffer()->place_cursor(editor->buffer()->end()); }
};

TEST_F(RichTextEditing, CommandShortcutsStyleAndUndo) {
    open("alpha beta");
    testing_support::InputDriver input(window);
    select(0, 5);
    input.key(GDK_KEY_b, Gdk::CONTROL_MASK);
    input.key(GDK_KEY_i, Gdk::CONTROL_MASK);
    input.key(GDK_KEY_u, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->stylesAt(0), (Styles{"bold", "italic", "underline"}));
    EXPECT_EQ(editor->stylesAt(6), Styles{});
    // All of the selection bold: the chord takes it off.
    input.key(GDK_KEY_b, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->stylesAt(0), (Styles{"italic", "underline"}));

    // The first undo brings back the bold that the second Ctrl+B removed. The next three take off
    // underline, italic and the first bold, one chord each.
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->stylesAt(0), (Styles{"bold", "italic", "underline"}));
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->stylesAt(0), Styles{});
    input.key(GDK_KEY_Z, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    EXPECT_EQ(editor->stylesAt(0), Styles{"bold"});

    // Typed text: undone and redone, and bold waiting for the next characters.
    cursorAtEnd();
    input.type(" g");
    EXPECT_EQ(editor->text(), "alpha beta g");
    // The space and the letter are separate steps: one undo removes the g and leaves the space
    // typed before it.
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->text(), "alpha beta ");
    input.key(GDK_KEY_Z, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    EXPECT_EQ(editor->text(), "alpha beta g");
    cursorAtEnd();
    // Nothing is selected, so the chord only affects what is typed next. The text holds 12
    // characters, so X and Y land at 12 and 13, and the g at 11 stays plain.
    input.key(GDK_KEY_b, Gdk::CONTROL_MASK);
    input.type("XY");
    EXPECT_EQ(editor->stylesAt(12), Styles{"bold"});
    EXPECT_EQ(editor->stylesAt(13), Styles{"bold"});
    EXPECT_EQ(editor->stylesAt(11), Styles{});
}

// Return carries a list on, counting the number up, but does not carry on a heading. Return on an
// item without text ends the list and leaves no blank line. A hash inside a line and stars with
// spaces around them stay as typed.
TEST_F(RichTextEditing, TypingShortcutsTurnIntoStyles) {
    const struct {
        const char* typed;
        std::string text;
        int probe;
        Styles styles;
    } cases[] = {
        {"# Title", "Title", 0, {"h1"}},
        {"## Sub", "Sub", 2, {"h2"}},
        {"### Small", "Small", 0, {"h3"}},
        {"- item", "• item", 2, {"bullet"}},
        {"* item", "• item", 2, {"bullet"}},
        {"1. first", "1. first", 3, {"ordered"}},
        {"> quoted", "quoted", 0, {"quote"}},
        {"```code", "code", 1, {"codeblock"}},
        {"a **strong** b", "a strong b", 2, {"bold"}},
        {"a *soft* b", "a soft b", 2, {"italic"}},
        {"a `mono` b", "a mono b", 3, {"code"}},
        {"a **strong** b", "a strong b", 9, {}},
        {"no # mark", "no # mark", 3, {}},
        {"2 * 3 * 4", "2 * 3 * 4", 2, {}},
        {"- one\ntwo", "• one\n• two", 8, {"bullet"}},
        {"1. one\ntwo", "1. one\n2. two", 10, {"ordered"}},
        {"- one\n\nafter", "• one\nafter", 7, {}},
        {"# Head\nbody", "Head\nbody", 6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open("");
        testing_support::InputDriver input(window);
        // The text goes in one byte at a time, as single keystrokes. This suits ASCII rows only,
        // because a multi-byte character would be cut apart.
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '\n') {
                input.key(GDK_KEY_Return);
            } else {
                input.type(std::string(1, *p));
            }
        }
        EXPECT_EQ(editor->text(), c.text);
        EXPECT_EQ(editor->stylesAt(c.probe), c.styles);
    }
}

// Offsets in the buffer count characters, not bytes: styles land on the
// right letters after accented text, and undoing every step and redoing it
// again gives back each character with its styles.
TEST_F(RichTextEditing, AccentedTextAndTheWholeHistory) {
    open("é **ß** ü\n\n- ä\n\n```\nçode\n```");
    // Pairs each character with its styles. The ustring gives the right count: size() of the plain
    // string would count bytes, and é takes two.
    const auto snapshot = [this] {
        std::vector<std::pair<std::string, Styles>> out;
        const auto text = Glib::ustring(editor->text());
        for (int i = 0; i < static_cast<int>(text.size()); ++i) out.emplace_back(text.substr(i, 1), editor->stylesAt(i));
        return out;
    };
    const auto opened = snapshot();
    EXPECT_EQ(editor->stylesAt(2), Styles{"bold"});
    testing_support::InputDriver input(window);
    select(0, 1);
    input.key(GDK_KEY_i, Gdk::CONTROL_MASK);
    EXPECT_EQ(editor->stylesAt(0), Styles{"italic"});
    // The opened lines are "é ß ü", "• ä" and "çode", so offset 9 is the end of the bullet line,
    // right after ä.
    editor->buffer()->place_cursor(editor->buffer()->get_iter_at_offset(9));
    for (const char* line : {" **ñö** *ç* `ŧ`", "zz"}) {
        // The string that begins with a space continues the current item; the other one starts a
        // new item first.
        if (*line != ' ') input.key(GDK_KEY_Return);
        input.type(line);
    }
    cursorAtEnd();
    // The first empty string leaves a blank line below the code, while the second, coming after a
    // bullet, ends the list.
    for (const char* line : {"", "# Tïtle", "- ō", "", "1. x", "y"}) {
        input.key(GDK_KEY_Return);
        input.type(line);
    }
    EXPECT_EQ(editor->text(), "é ß ü\n• ä ñö ç ŧ\n• zz\nçode\n\nTïtle\n• ō\n1. x\n2. y");
    EXPECT_EQ(editor->stylesAt(11), (Styles{"bold", "bullet"}));
    EXPECT_EQ(editor->stylesAt(13), (Styles{"bullet", "italic"}));
    EXPECT_EQ(editor->stylesAt(15), (Styles{"bullet", "code"}));
    EXPECT_EQ(editor->stylesAt(30), Styles{"h1"});
    const auto edited = snapshot();

    // The loop stops when undo returns false. Ending at the opened text and not at an empty buffer
    // shows that the import is no step of the history.
    while (editor->undo()) {
    }
    EXPECT_EQ(snapshot(), opened);
    while (editor->redo()) {
    }
    EXPECT_EQ(snapshot(), edited);
}

// A line shortcut on an empty line between two others styles what follows it.
TEST_F(RichTextEditing, LineShortcutsOnAnEmptyLineInside) {
    const struct {
        const char* typed;
        std::string line;
        Styles styles;
    } cases[] = {
        {"# Title", "Title", {"h1"}},       {"### Small", "Small", {"h3"}},   {"> quoted", "quoted", {"quote"}},
        {"```code", "code", {"codeblock"}}, {"- item", "• item", {"bullet"}}, {"1. one", "1. one", {"ordered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open("first");
        testing_support::InputDriver input(window);
        cursorAtEnd();
        input.key(GDK_KEY_Return);
        input.key(GDK_KEY_Return);
        input.type("last");
        // The text is "first", an empty line and "last", so offset 6 is the start of the empty
        // line.
        editor->buffer()->place_cursor(editor->buffer()->get_iter_at_offset(6));
        input.type(c.typed);
        EXPECT_EQ(editor->text(), "first\n" + c.line + "\nlast");
        EXPECT_EQ(editor->stylesAt(7), c.styles);
        // The typed line starts at 6 and a newline follows it, so its length plus 7 is the l of
        // "last": 5 + 7 = 12 for "Title".
        EXPECT_EQ(editor->stylesAt(static_cast<int>(Glib::ustring(c.line).size()) + 7), Styles{});
    }
}

TEST_F(RichTextEditing, NestedItemsGoOnAtTheirDepth) {
    open("- a\n  - inner");
    testing_support::InputDriver input(window);
    cursorAtEnd();
    input.key(GDK_KEY_Return);
    input.type("next");
    EXPECT_EQ(editor->text(), "• a\n• inner\n• next");
    // Offset 12 is the bullet of the new item, which took both list style and depth from the item
    // above.
    EXPECT_EQ(editor->stylesAt(12), (Styles{"bullet", "depth2"}));
    // A marker alone ends the list, depth and all.
    input.key(GDK_KEY_Return);
    input.key(GDK_KEY_Return);
    input.type("after");
    EXPECT_EQ(editor->text(), "• a\n• inner\n• next\nafter");
    EXPECT_EQ(editor->stylesAt(19), Styles{});
}

}  // namespace
