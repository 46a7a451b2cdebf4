// The markdown source editor: its document, replaced whole and read trimmed,
// shown at a fixed height.
#include "app/widgets/markdown/markdown_rich_editor.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory {
namespace {

TEST(MarkdownRichEditorController, DocumentsStartBlankReadTrimmedAndAreReplacedWhole) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const struct {
        const char* start;
        const char* document;
        const char* markdown;
    } cases[] = {{"", "", ""}, {"  \n\t ", "", ""}, {"\n# Title\n\nSome *text*  \n", "\n# Title\n\nSome *text*  \n",
                                                     "# Title\n\nSome *text*"}};
    for (const auto& c : cases) {
        MarkdownRichEditorController controller(c.start);
        EXPECT_EQ(controller.buffer()->get_text(), c.document) << c.start;
        EXPECT_EQ(controller.markdown(), c.markdown) << c.start;
    }

    MarkdownRichEditorController controller("old text");
    auto buffer = controller.buffer();
    buffer->select_range(buffer->begin(), buffer->end());
    controller.setMarkdown("New **body**\n");
    EXPECT_EQ(controller.markdown(), "New **body**");
    EXPECT_FALSE(buffer->get_has_selection());
    controller.setMarkdown(" \n ");
    EXPECT_EQ(buffer->get_text(), "");
    controller.dispose();
    EXPECT_EQ(controller.markdown(), "");
    controller.setMarkdown("ignored once released");
    EXPECT_EQ(controller.markdown(), "");
}

TEST(MarkdownRichEditor, EditsTheControllersDocumentAtItsFixedHeight) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    MarkdownRichEditorController controller("Start");
    Gtk::Window window;
    auto* editor = Gtk::manage(new MarkdownRichEditor(scope.ref(), controller, true, 200));
    window.add(*editor);
    window.show_all();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return editor->get_allocated_height() > 1; }));
    EXPECT_EQ(editor->get_allocated_height(), 200);
    EXPECT_TRUE(editor->textView().get_editable());
    editor->textView().get_buffer()->insert(editor->textView().get_buffer()->end(), " and more");
    EXPECT_EQ(controller.markdown(), "Start and more");
    window.hide();
    testing_support::pumpUntilIdle();
}

}  // namespace
}  // namespace quillory
