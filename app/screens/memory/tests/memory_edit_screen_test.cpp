// The memory edit page: what it closes with, its read-only form and links to
// other memories opened on top of it.
#include "app/screens/memory/memory_edit_screen.h"
#include "app/screens/memory/tests/memory_screen_fixture.h"

#include "app/widgets/markdown/markdown_rich_editor.h"

#include <any>

namespace quillory::memory_testing {
namespace {

using vondi::MemoryScope;

// Opens the page by awaiting openMemoryEditScreen from a button on a start page, and records what
// it closed with.
class MemoryEditScreenTest : public MemoryScreenTest {
protected:
    std::optional<MemoryEditResult> result;
    // An empty result alone can't tell a page still open from one left without saving; this flag
    // does.
    bool closed = false;

    // A start page whose button opens the edit page with inputs.
    void openEditor(MemoryEditScreenInputs inputs, int width = 1280) {
        open(
            [this, inputs](engine::Ref ref) -> Gtk::Widget* {
                auto* button = Gtk::manage(new Gtk::Button("Open"));
                button->set_name("open-editor");
                button->signal_clicked().connect([this, inputs, button] {
                    // The coroutine lambda captures nothing and gets its data as parameters.
                    // Parameters are copied into the coroutine's frame, while captures would end
                    // with the temporary lambda at the first suspension.
                    engine::unawaited([](MemoryEditScreenTest* self, Gtk::Widget* context,
                                         MemoryEditScreenInputs inputs) -> engine::Future<void> {
                        self->result = co_await openMemoryEditScreen(*context, std::move(inputs));
                        self->closed = true;
                    }(this, button, inputs));
                });
                (void)ref;
                return button;
            },
            width);
        tap("open-editor");
        waitFor([&] { return shown("memory-edit-screen"); });
    }
    void typeName(const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(find("memory-edit-name"));
        ASSERT_NE(entry, nullptr);
        // Emptied first so that the typed text replaces the old name instead of joining it.
        entry->set_text("");
        testing_support::typeInto(*entry, text);
    }
    // Null when the page holds no rich editor. The search starts at the first page found by name.
    Glib::RefPtr<Gtk::TextBuffer> editorBuffer() {
        auto* editor = testing_support::findByType<MarkdownRichEditor>(*find("memory-edit-screen"));
        return editor ? editor->textView().get_buffer() : Glib::RefPtr<Gtk::TextBuffer>();
    }
};

// The two fields treat blank input differently: a name of spaces blocks saving, while content of
// spaces and line breaks is saved as an empty string. The accepted name also loses its outer
// spaces.
TEST_F(MemoryEditScreenTest, BlankNameStaysOpenAndBlankContentSavesEmpty) {
    openEditor({.title = "Add memory", .scope = MemoryScope::user, .scopeChoosable = true});
    EXPECT_EQ(textOf("memory-edit-title"), "Add memory");
    EXPECT_EQ(find("memory-links-section"), nullptr) << "a memory not stored yet has no links";
    EXPECT_EQ(find("memory-edit-close")->get_tooltip_text(), "Cancel");
    EXPECT_TRUE(find("memory-edit-name")->has_focus());

    typeName("   ");
    tap("memory-edit-save");
    EXPECT_TRUE(shown("memory-edit-screen")) << "a blank name keeps the page open";
    EXPECT_FALSE(closed);

    typeName("  roof-materials ");
    editorBuffer()->set_text("\n\n   \n");
    tap("memory-scope-company");
    tap("memory-edit-save");
    waitFor([&] { return closed; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "roof-materials");
    EXPECT_EQ(result->content, "");
    EXPECT_EQ(result->scope, MemoryScope::company);
}

// The markup has to reach the buffer character for character, neither dropped nor turned into
// formatting.
TEST_F(MemoryEditScreenTest, HtmlInTheMarkdownShowsAsText) {
    openEditor({.title = "Edit memory", .name = "Tone", .content = "Keep <img src=x onerror=alert(1)> <b>short</b>"});
    EXPECT_EQ(editorBuffer()->get_text(false), "Keep <img src=x onerror=alert(1)> <b>short</b>");
}

TEST_F(MemoryEditScreenTest, CancelClosesWithNothing) {
    openEditor({.title = "Edit memory", .name = "Tone", .content = "Plain", .scope = MemoryScope::user});
    EXPECT_EQ(find("memory-edit-scope"), nullptr) << "no scope choice unless allowed";
    // A change is made before cancelling, so the empty result shows that edits are discarded and
    // not just that nothing was entered.
    typeName("Changed");
    tap("memory-edit-close");
    waitFor([&] { return closed; });
    EXPECT_FALSE(result);
}

// The inputs allow a scope choice on purpose: readOnly has to win over scopeChoosable.
TEST_F(MemoryEditScreenTest, ReadOnlyHasNoSaveNoSelectorAndABackArrow) {
    seed("user|", memoryJson("m1", "Tone", "Plain"));
    openEditor({.title = "View memory", .name = "Tone", .content = "Plain **words**", .scope = MemoryScope::user,
                .scopeChoosable = true, .uid = "m1", .readOnly = true});
    EXPECT_EQ(find("memory-edit-save"), nullptr);
    EXPECT_EQ(find("memory-edit-scope"), nullptr);
    EXPECT_EQ(find("memory-edit-close")->get_tooltip_text(), "Back");
    auto* name = dynamic_cast<Gtk::Entry*>(find("memory-edit-name"));
    EXPECT_FALSE(name->get_editable());
    // Typing as a user would must be refused too; typeInto reports that by throwing.
    EXPECT_THROW(testing_support::typeInto(*name, "x"), std::logic_error);
    auto* editor = testing_support::findByType<MarkdownRichEditor>(*find("memory-edit-screen"));
    EXPECT_FALSE(editor->textView().get_editable());
    // The uid is what brings the links section, even on a read-only page; the test of a new
    // memory, without a uid, finds none.
    EXPECT_NE(find("memory-links-section"), nullptr);
    tap("memory-edit-close");
    waitFor([&] { return closed; });
    EXPECT_FALSE(result);
}

TEST_F(MemoryEditScreenTest, ALinkOpensAReadOnlyPageOnTopAndClosingItKeepsTheEditsBelow) {
    // The link goes from m1 to m2, and both are seeded so that the linked memory can be found when
    // its chip is tapped.
    Json leak = memoryJson("m1", "Leak source", "North valley");
    leak["links"] = Json::array({Json::object({{"kind", "SEE_ALSO"}, {"outgoing", true}, {"other_uid", "m2"},
                                               {"other_name", "Roof photos"}, {"other_description", ""},
                                               {"reason", ""}, {"evidence_count", 1}})});
    seed("assessment|a1", leak);
    seed("assessment|a1", memoryJson("m2", "Roof photos", "Photos 3 to 7"));
    openEditor({.title = "Edit memory", .name = "Leak source", .content = "North valley",
                .scope = MemoryScope::assessment, .uid = "m1"});
    // The links arrive after the page is shown, so the test waits until a chip is there.
    waitFor([&] {
        auto* chips = dynamic_cast<Gtk::Container*>(find("memory-links-chips"));
        return chips && !chips->get_children().empty();
    });
    // An unsaved edit, made before the linked page opens, to be found again once that page has
    // closed.
    typeName("Leak source, confirmed");

    Gtk::Widget* chip = nullptr;
    // The button may sit deeper than a direct child, so the whole tree is searched. With one link
    // seeded, the last button found is its chip.
    for (Gtk::Widget* w : testing_support::widgetTree(*find("memory-links-chips"))) {
        if (dynamic_cast<Gtk::Button*>(w)) chip = w;
    }
    ASSERT_NE(chip, nullptr);
    testing_support::tap(*chip);
    // The page below stays in the widget tree, so opening the link gives two pages of the same
    // name.
    waitFor([&] { return testing_support::findAllByName(*window, "memory-edit-screen").size() == 2; });
    settle();
    auto pages = testing_support::findAllByName(*window, "memory-edit-screen");
    // The order in the tree does not settle which page is on top, so the mapped one is taken.
    auto* linked = static_cast<MemoryEditScreen*>(pages.back()->get_mapped() ? pages.back() : pages.front());
    EXPECT_EQ(linked->inputs().title, "Linked memory");
    EXPECT_EQ(linked->inputs().name, "Roof photos");
    EXPECT_EQ(linked->inputs().uid, "m2");
    EXPECT_TRUE(linked->inputs().readOnly);
    EXPECT_FALSE(linked->inputs().scopeChoosable);
    // The linked page takes over the scope of the page it was opened from.
    EXPECT_EQ(linked->inputs().scope, MemoryScope::assessment);
    EXPECT_EQ(testing_support::findByName(*linked, "memory-edit-save"), nullptr);

    // Searched within the linked page, because both pages have a close button of this name.
    testing_support::tap(*testing_support::findByName(*linked, "memory-edit-close"));
    settle();
    waitFor([&] { return testing_support::findAllByName(*window, "memory-edit-screen").size() == 1; });
    EXPECT_FALSE(closed) << "only the linked page closed";
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("memory-edit-name"))->get_text(), "Leak source, confirmed");
    tap("memory-edit-save");
    waitFor([&] { return closed; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "Leak source, confirmed");
    EXPECT_EQ(result->content, "North valley");
}

// At 1280 the body is 900 wide, which leaves 190 on each side; with the inset of 24 the name
// starts at 214 and is 852 wide. At 500 it starts at 12 and is 476 wide, at 700 it starts at 16
// and is 668 wide.
TEST_F(MemoryEditScreenTest, TheBodyIsCentredWithinItsInsets) {
    for (auto [width, side] : {std::pair{500, 12}, std::pair{700, 16}, std::pair{1280, (1280 - 900) / 2 + 24}}) {
        SCOPED_TRACE(width);
        // Still true from the round before; without the reset the last wait would pass before this
        // page has closed.
        closed = false;
        openEditor({.title = "Add memory"}, width);
        // Positions mean something only after the layout has reached the requested width.
        waitFor([&] { return find("memory-edit-screen")->get_allocated_width() == width; });
        Gtk::Widget* name = find("memory-edit-name");
        int x = 0, y = 0;
        name->translate_coordinates(*find("memory-edit-screen"), 0, 0, x, y);
        EXPECT_EQ(x, side);
        EXPECT_EQ(name->get_allocated_width(), std::min(width, 900) - 2 * (width < 600 ? 12 : width < 900 ? 16 : 24));
        tap("memory-edit-close");
        waitFor([&] { return closed; });
    }
}

}  // namespace
}  // namespace quillory::memory_testing
