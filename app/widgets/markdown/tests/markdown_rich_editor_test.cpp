// The rich markdown editor: the controller's reading and writing of markdown,
// the toolbar's active looks and toggles, the frame's insets, read-only, and
// typing through the shortcuts.
#include "app/widgets/markdown/markdown_rich_editor.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory {
namespace {

using testing_support::findByName;
using vondi::RichBlockType;

const vondi::RichDocument& documentOf(const MarkdownRichEditorController& controller) {
    return controller.editorState()->document();
}

// Blank input still leaves one default paragraph, and so does "---". Outer blank lines and
// trailing spaces are dropped on writing: the third row keeps its heading and its paragraph, hence
// two blocks.
TEST(MarkdownRichEditorController, ReadsBlankAsOneEmptyParagraphAndWritesTrimmed) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const struct {
        const char* start;
        const char* markdown;
        std::size_t blocks;
    } cases[] = {
        {"", "", 1},
        {"  \n\t \n", "", 1},
        {"\n\n# Title\n\nSome *text*  \n\n", "# Title\n\nSome *text*", 2},
        // Nothing that makes a block.
        {"---", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        MarkdownRichEditorController controller(c.start);
        EXPECT_EQ(controller.markdown(), c.markdown);
        ASSERT_EQ(documentOf(controller).blocks().size(), c.blocks);
        if (c.blocks == 1 && !*c.markdown) EXPECT_EQ(documentOf(controller).blocks()[0], vondi::RichBlock{});
    }
}

TEST(MarkdownRichEditorController, SetMarkdownReplacesTheDocumentOutsideTheUndoHistory) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownRichEditorController controller("old text");
    auto& document = controller.editorState()->document();
    // A user edit first, so there is something to undo.
    document.insertText({0, 8}, " more");
    ASSERT_TRUE(document.canUndo());
    controller.setMarkdown("");
    ASSERT_EQ(document.blocks().size(), 1u);
    EXPECT_EQ(document.blocks()[0], vondi::RichBlock{});
    // Undo refuses although canUndo held just before: setMarkdown drops the earlier edit from the
    // history, so the replaced text cannot come back this way.
    EXPECT_FALSE(document.undo());
    EXPECT_EQ(controller.markdown(), "");
    EXPECT_EQ(controller.editorState()->text(), "");

    controller.setMarkdown("New **body**\n\n- one\n");
    // Bulleted items are written with two leading spaces, and the final newline of the input is
    // gone.
    EXPECT_EQ(controller.markdown(), "New **body**\n\n  - one");
    // After dispose the controller answers with empty markdown and ignores new text. The document
    // reference taken above is not used again from here on.
    controller.dispose();
    EXPECT_EQ(controller.markdown(), "");
    controller.setMarkdown("ignored once released");
    EXPECT_EQ(controller.markdown(), "");
}

// Shows the real widget in a window with its own provider container. Without a display SetUp skips
// the test body, but TearDown still runs, which is why it checks the window first.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
    void TearDown() override {
        if (window) {
            window->hide();
            delete window;
        }
        testing_support::pumpUntilIdle();
    }

    // The editor is managed, so deleting the window deletes it too. GTK assigns sizes from the
    // main loop, hence the wait until the requested width is really allocated. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    MarkdownRichEditor& show(MarkdownRichEditorController& controller, bool editable = true, int width = 800,
                             std::optional<int> height = 300) {
        window = new Gtk::Window();
        window->set_default_size(width, 400);
        editor = Gtk::manage(new MarkdownRichEditor(scope.ref(), controller, editable, height));
        window->add(*editor);
        window->show_all();
        EXPECT_TRUE(testing_support::pumpUntil([&] { return editor->get_allocated_width() == width; }));
        testing_support::pumpUntilIdle();
        return *editor;
    }
    // A missing item throws instead of giving null, so a misspelt name fails the test with that
    // name in the message.
    Gtk::Button& button(const char* item) {
        auto* found = dynamic_cast<Gtk::Button*>(findByName(*editor, std::string("markdown_toolbar_") + item));
        if (!found) throw std::logic_error(std::string("no toolbar item ") + item);
        return *found;
    }
    bool active(const char* item) { return button(item).get_style_context()->has_class("markdown-toolbar-active"); }
    void press(const char* item) { testing_support::tap(button(item)); }
    void select(int fromOffset, int toOffset) {
        auto buffer = editor->textView().get_buffer();
        // select_range takes the cursor end first, so the cursor lands at toOffset. Equal offsets
        // leave a bare cursor with no selection. The pump afterwards lets pending updates run
        // before a test looks at the toolbar.
        buffer->select_range(buffer->get_iter_at_offset(toOffset), buffer->get_iter_at_offset(fromOffset));
        testing_support::pumpUntilIdle();
    }

    // Must stay declared before scope, which is built from it, so that it is also destroyed after
    // it.
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::Window* window = nullptr;
    MarkdownRichEditor* editor = nullptr;
};

// With no selection a press changes no text; the document notes the style in toggled() for the
// next typed characters. The active look follows the presence of that entry and not its value, so
// bold set to false still looks active.
TEST_F(EditorTest, BoldOnACollapsedCursorStaysActiveWhenPressedAgain) {
    MarkdownRichEditorController controller("plain words");
    show(controller);
    select(5, 5);
    EXPECT_FALSE(active("bold"));
    press("bold");
    EXPECT_TRUE(active("bold"));
    press("bold");
    EXPECT_TRUE(active("bold")) << "the toggled style keeps its entry, now off";
    EXPECT_EQ(documentOf(controller).toggled().at(vondi::richBold), false);
    // Moving the cursor forgets it.
    select(2, 2);
    EXPECT_FALSE(active("bold"));
    // Typed text takes the toggled style.
    press("bold");
    editor->textView().grab_focus();
    testing_support::InputDriver::of(*window).type("X");
    // X went in at offset 2 and is the only bold character; the words around it stay plain.
    EXPECT_EQ(controller.markdown(), "pl**X**ain words");
}

TEST_F(EditorTest, BlockTogglesTurnEverySelectedBlockAndDropOtherAttributes) {
    MarkdownRichEditorController controller("## Head\n\nBody\n\n- [x] Done");
    show(controller);
    // "Head\nBody": both blocks.
    select(1, 7);
    // The selection covers a heading and a paragraph, so the button is not active, and the press
    // makes both level 2 headings instead of turning "Head" back. The next press finds both
    // matching and makes them paragraphs.
    EXPECT_FALSE(active("h2"));
    press("h2");
    EXPECT_EQ(documentOf(controller).blocks()[0].level, 2);
    EXPECT_EQ(documentOf(controller).blocks()[1].type, RichBlockType::heading);
    EXPECT_EQ(documentOf(controller).blocks()[1].level, 2);
    EXPECT_TRUE(active("h2"));
    EXPECT_EQ(controller.markdown(), "## Head\n\n## Body\n\n- [x] Done");
    press("h2");
    EXPECT_EQ(controller.markdown(), "Head\n\nBody\n\n- [x] Done");
    EXPECT_FALSE(active("h2"));

    // The checked todo: a paragraph, then a todo with no checked state.
    select(12, 12);
    // Offset 12 is the n of "Done", since each of the two lines above takes 5 characters with its
    // newline.
    EXPECT_TRUE(active("todo"));
    press("todo");
    EXPECT_EQ(documentOf(controller).blocks()[2], (vondi::RichBlock{.delta = {{.text = "Done"}}}));
    press("todo");
    EXPECT_EQ(documentOf(controller).blocks()[2].type, RichBlockType::todoList);
    EXPECT_EQ(documentOf(controller).blocks()[2].checked, std::nullopt);
    EXPECT_EQ(controller.markdown(), "Head\n\nBody\n\n- [ ] Done");
    // The text shown never changed.
    EXPECT_EQ(controller.editorState()->text(), "Head\nBody\nDone");
}

// The rows depend on their order: each press adds to the styles left by the rows before it, so the
// last row holds all four, with the underline innermost as a u tag.
TEST_F(EditorTest, InlineTogglesOnASelectionAndTheirActiveLooks) {
    MarkdownRichEditorController controller("one two three");
    show(controller);
    select(4, 7);
    const struct {
        const char* item;
        const char* markdown;
    } cases[] = {
        {"bold", "one **two** three"},        {"italic", "one ***two*** three"},
        {"underline", "one ***<u>two</u>*** three"}, {"strikethrough", "one ***~~<u>two</u>~~*** three"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_FALSE(active(c.item));
        press(c.item);
        EXPECT_TRUE(active(c.item));
        EXPECT_EQ(controller.markdown(), c.markdown);
    }
    // A selection only partly styled is not active; pressing styles all of it.
    select(2, 7);
    // Offsets 2 to 7 take in "e " and "two", of which only "two" is bold so far.
    EXPECT_FALSE(active("bold"));
    press("bold");
    EXPECT_TRUE(active("bold"));
    press("code");
    EXPECT_TRUE(active("code"));
    press("code");
    EXPECT_FALSE(active("code"));
    // Undo goes back one toggle at a time.
    auto& document = controller.editorState()->document();
    ASSERT_TRUE(document.undo());
    // Span 0 is the plain "on" and span 1 is "e ". The undone step is the removal of the code
    // style, so that attribute is back.
    EXPECT_TRUE(document.blocks()[0].delta[1].attrs & vondi::richCode);
}

TEST_F(EditorTest, MovingTheCursorOnlyChangesTheLooksOfTheSameButtons) {
    MarkdownRichEditorController controller("# Title\n\n1. first\n\n> said");
    show(controller);
    std::vector<Gtk::Widget*> before;
    for (auto* child : dynamic_cast<Gtk::Box*>(button("bold").get_parent())->get_children()) before.push_back(child);
    ASSERT_EQ(before.size(), 14u);
    const struct {
        int offset;
        const char* active;
    } cases[] = {{2, "h1"}, {8, "numbered"}, {16, "quote"}};
    // The text is "Title", "first" and "said" on three lines, so 2 and 8 fall inside the first
    // two, and 16 is the very end, which still counts as the quote.
    for (const auto& c : cases) {
        select(c.offset, c.offset);
        EXPECT_TRUE(active(c.active)) << c.active;
        for (const char* other : {"h1", "h2", "h3", "bulleted", "numbered", "quote", "todo"}) {
            if (std::string(other) != c.active) EXPECT_FALSE(active(other)) << other;
        }
    }
    std::vector<Gtk::Widget*> after;
    for (auto* child : dynamic_cast<Gtk::Box*>(button("bold").get_parent())->get_children()) after.push_back(child);
    // Same pointers in the same order: the cursor moves changed the existing buttons and did not
    // rebuild the toolbar.
    EXPECT_EQ(after, before);
    EXPECT_EQ(button("bold").get_tooltip_text(), "Bold (Ctrl+B)");
    EXPECT_EQ(button("code").get_tooltip_text(), "Inline code");
}

// 599 and 600 lie on either side of the width where the compact insets give way to the wider ones.
// The given height applies to the frame alone: with a toolbar the editor is 200 + 4 + 36 = 240
// high, read-only just 200.
TEST_F(EditorTest, InsetsFollowTheWidthAndReadOnlyShowsNoToolbar) {
    const struct {
        int width;
        bool editable;
        int sides, ends;
        bool compact;
    } cases[] = {{599, true, 10, 8, true}, {600, true, 16, 12, false}, {700, false, 16, 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        MarkdownRichEditorController controller("Text");
        show(controller, c.editable, c.width, 200);
        EXPECT_EQ(editor->compact(), c.compact);
        EXPECT_EQ(editor->textView().get_left_margin(), c.sides);
        EXPECT_EQ(editor->textView().get_margin_top(), c.ends);
        EXPECT_EQ(editor->textView().get_margin_bottom(), c.ends);
        EXPECT_EQ(editor->textView().get_editable(), c.editable);
        EXPECT_EQ(findByName(*editor, "markdown_toolbar") != nullptr, c.editable);
        auto* frame = findByName(*editor, "markdown_rich_editor_frame");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->get_allocated_height(), 200);
        EXPECT_EQ(editor->get_allocated_height(), c.editable ? 200 + 4 + 36 : 200);
        window->hide();
        delete window;
        // Without this, TearDown would delete the last window a second time.
        window = nullptr;
        testing_support::pumpUntilIdle();
    }
}

// The view object must stay the same while its content changes. The selection has to go in both
// places that hold one, the GTK buffer and the document.
TEST_F(EditorTest, SetMarkdownWhileShownKeepsTheViewAndClearsTheSelection) {
    MarkdownRichEditorController controller("first text");
    show(controller);
    Gtk::TextView* view = &editor->textView();
    select(0, 5);
    controller.setMarkdown("## Rewritten\n\nby the agent");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(&editor->textView(), view);
    EXPECT_EQ(view->get_buffer()->get_text(), "Rewritten\nby the agent");
    EXPECT_FALSE(view->get_buffer()->get_has_selection());
    EXPECT_FALSE(documentOf(controller).selection());
    EXPECT_FALSE(active("h2")) << "no selection, nothing active";
}

TEST_F(EditorTest, TypingWithShortcutsAndUndo) {
    MarkdownRichEditorController controller("");
    show(controller);
    editor->textView().grab_focus();
    auto input = testing_support::InputDriver::of(*window);
    input.type("## Plan");
    input.key(GDK_KEY_Return);
    input.type("- roof");
    input.key(GDK_KEY_Return);
    input.type("gutter");
    input.key(GDK_KEY_Return);
    input.key(GDK_KEY_BackSpace);
    input.type("[ ] quote scaffold");
    EXPECT_EQ(controller.editorState()->text(), "Plan\nroof\ngutter\nquote scaffold");
    EXPECT_EQ(controller.markdown(), "## Plan\n\n  - roof\n  - gutter\n- [ ] quote scaffold");
    input.type(" now");
    input.key(GDK_KEY_b, Gdk::CONTROL_MASK);
    input.type("X");
    EXPECT_EQ(controller.markdown(), "## Plan\n\n  - roof\n  - gutter\n- [ ] quote scaffold now**X**");
    // One undo takes the bold X alone, although " now" was typed just before it.
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK);
    EXPECT_EQ(controller.editorState()->text(), "Plan\nroof\ngutter\nquote scaffold now");
    input.key(GDK_KEY_z, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    EXPECT_EQ(controller.editorState()->text(), "Plan\nroof\ngutter\nquote scaffold nowX");
    // Return on an empty item ends the list; "> " starts a quote.
    input.key(GDK_KEY_End, Gdk::CONTROL_MASK);
    input.key(GDK_KEY_Return);
    EXPECT_EQ(documentOf(controller).blocks().back().type, RichBlockType::todoList);
    input.key(GDK_KEY_Return);
    EXPECT_EQ(documentOf(controller).blocks().back().type, RichBlockType::paragraph);
    input.type("> said");
    EXPECT_EQ(documentOf(controller).blocks().back().type, RichBlockType::quote);
    EXPECT_EQ(controller.editorState()->text(), "Plan\nroof\ngutter\nquote scaffold nowX\nsaid");
}

TEST_F(EditorTest, PasteIsPlainText) {
    MarkdownRichEditorController controller("Start");
    show(controller);
    auto& view = editor->textView();
    view.grab_focus();
    select(5, 5);
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("**not bold**\nnext line");
    testing_support::InputDriver::of(*window).key(GDK_KEY_v, Gdk::CONTROL_MASK);
    // GTK delivers clipboard text through the main loop, so it need not be there right after the
    // key. The newline splits the paste into a second block, while the asterisks stay as
    // characters with no attributes.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return documentOf(controller).blocks().size() == 2; }));
    EXPECT_EQ(controller.editorState()->text(), "Start**not bold**\nnext line");
    for (const auto& block : documentOf(controller).blocks()) {
        for (const auto& span : block.delta) EXPECT_EQ(span.attrs, 0u) << span.text;
    }
}

}  // namespace
}  // namespace quillory
