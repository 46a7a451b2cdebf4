// The editable markdown viewer: blank and broken files, entries without
// content, switching entries during a load and closing during one.
#include "app/screens/assessments/tender/widgets/viewers/editable_markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "vondi_common/widgets/markdown/rich_text_surface.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

// Keeps one viewer at a time over files served from the objects map. open() closes the previous
// viewer first, so the count of live editors at a test's end speaks for the viewers that test
// made.
class EditableMarkdownViewer : public viewer_testing::StoredFiles {
protected:
    EditableMarkdownFileViewer* viewer = nullptr;

    EditableMarkdownFileViewer& open(FileViewerItem item) {
        close();
        // The viewer gets an empty Ref, as these tests set up no provider container.
        viewer = Gtk::manage(new EditableMarkdownFileViewer(engine::Ref(), {.item = std::move(item)}));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    void close() {
        // May be called with nothing open; the pointer is cleared below so that a second call does
        // nothing.
        if (!viewer) return;
        root->remove(*viewer);
        delete viewer;
        viewer = nullptr;
    }
    FileViewerItem stored(const std::string& key) {
        // The key is also the name under which a test puts content into objects, so stored("one")
        // loads objects["one"].
        return FileViewerItem::fromAssessmentFile(std::make_shared<vondi::AssessmentFile>(
            "f-" + key, key + ".md", vondi::S3Object("s-" + key, "bucket", key)));
    }
    std::string label(const char* name) {
        auto* widget = dynamic_cast<Gtk::Label*>(findByName(*viewer, name));
        // A missing label gives a text that no expected message equals, so the comparison fails
        // instead of a null pointer being read.
        return widget ? std::string(widget->get_text()) : "<none>";
    }
};

TEST_F(EditableMarkdownViewer, OpensOrExplainsWhy) {
    objects["blank"] = "  \n\n \t\n";
    // The byte 0xFF cannot occur in UTF-8. It stands at index 1, which is the offset the error
    // must name.
    objects["bad"] = std::string("a\xFF", 2);
    // The length is given because a plain literal would end at the NUL. The document must show
    // U+FFFD in its place, the bytes EF BF BD, between a and b.
    objects["nul"] = std::string("a\0b", 3);
    objects["text"] = "# Title\n\nbody";
    const struct {
        const char* what;
        FileViewerItem item;
        std::optional<std::string> document, error;
    } cases[] = {
        {"blanks only", stored("blank"), std::string(), std::nullopt},
        {"malformed UTF-8", stored("bad"), std::nullopt,
         std::string("Failed to load markdown: Invalid UTF-8 byte at offset 1")},
        {"no stored object", FileViewerItem{.id = "m1"}, std::nullopt, std::string("File not available")},
        {"a NUL byte", stored("nul"), std::string("a\xEF\xBF\xBD" "b"), std::nullopt},
        {"text", stored("text"), std::string("Title\nbody"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before opening, to show below that an entry without a stored object sends no
        // request.
        const std::size_t before = backend.requests().size();
        open(c.item);
        ASSERT_TRUE(pumpUntil([&] { return !viewer->loading(); }));
        // A load ends with either an editor or an error label, and with a broken file no editor
        // may be left.
        if (c.document) {
            ASSERT_TRUE(viewer->editor());
            EXPECT_EQ(viewer->editor()->text(), *c.document);
            auto* text = dynamic_cast<Gtk::TextView*>(findByName(*viewer, "editable_markdown_text"));
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->get_editable());
            EXPECT_EQ(text->get_left_margin(), 16);
            EXPECT_EQ(text->get_top_margin(), 12);
        } else {
            EXPECT_FALSE(viewer->editor());
            EXPECT_EQ(label("editable_markdown_error"), *c.error);
        }
        if (std::string(c.what) == "no stored object") EXPECT_EQ(backend.requests().size(), before);
    }
    close();
    EXPECT_EQ(EditableMarkdownFileViewer::liveEditorsForTesting(), 0);
}

TEST_F(EditableMarkdownViewer, SwitchingAndClosingDuringALoadLeaveNoEditorBehind) {
    objects["one"] = "first";
    objects["two"] = "second";
    // Holds the first load back so that the switch happens while it is still running.
    signingDelay["one"] = std::chrono::milliseconds(500);
    auto& view = open(stored("one"));
    view.setInputs({.item = stored("two")});
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(std::chrono::milliseconds(50));
        // Waiting for the blob of "one" as well proves that the replaced load went on, so its late
        // content really had a chance to overwrite "second".
        return !view.loading() && blobGets("one") == 1;
    }));
    // Let the first load end too.
    for (int i = 0; i < 20; ++i) {
        clock->advance(std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->text(), "second");
    EXPECT_EQ(EditableMarkdownFileViewer::liveEditorsForTesting(), 1);

    // The same id keeps unsaved changes.
    view.editor()->buffer()->insert(view.editor()->buffer()->end(), " edited");
    // A new item object with the same id must not load again, as that would replace the edited
    // buffer.
    view.setInputs({.item = stored("two")});
    EXPECT_EQ(view.editor()->text(), "second edited");

    // Closing while a load runs.
    signingDelay["one"] = std::chrono::milliseconds(500);
    // "one" has been fetched already. Emptying the cache makes this load go to the backend again
    // and still be running at close().
    vondi::FileCacheService::resetForTesting();
    open(stored("one"));
    EXPECT_TRUE(viewer->loading());
    close();
    // 20 steps of 50 ms make one second, twice the delay, so the load ends after its viewer is
    // gone.
    for (int i = 0; i < 20; ++i) {
        clock->advance(std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    EXPECT_EQ(EditableMarkdownFileViewer::liveEditorsForTesting(), 0);
}

// Destroyed from the toolkit's side while the user edits: the text view goes
// after the viewer, and the editor still goes with the viewer.
TEST_F(EditableMarkdownViewer, DestroyedWhileEditing) {
    objects["text"] = "# Title\n\nbody";
    open(stored("text"));
    ASSERT_TRUE(pumpUntil([&] { return !viewer->loading(); }));
    auto* text = dynamic_cast<Gtk::TextView*>(findByName(*viewer, "editable_markdown_text"));
    ASSERT_TRUE(text);
    text->grab_focus();
    testing_support::InputDriver input(*dynamic_cast<Gtk::Window*>(text->get_toplevel()));
    // Ctrl+End puts the cursor at the end of the text, so the typed " more" follows "body".
    input.key(GDK_KEY_End, Gdk::CONTROL_MASK);
    input.type(" more");
    ASSERT_EQ(viewer->editor()->text(), "Title\nbody more");
    // Destroys the widget through GTK and not through close(). The pointer is then cleared, as
    // nothing may use the viewer afterwards.
    gtk_widget_destroy(GTK_WIDGET(viewer->gobj()));
    viewer = nullptr;
    testing_support::pumpUntilIdle();
    EXPECT_EQ(EditableMarkdownFileViewer::liveEditorsForTesting(), 0);
}

}  // namespace
