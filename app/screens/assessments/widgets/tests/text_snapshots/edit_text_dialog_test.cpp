// The long-text edit dialog as its hosts open it: its two forms, saving,
// closing without saving, and the AI rewrite with its failures.

#include "app/screens/assessments/widgets/edit_text_dialog.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/screens/assessments/widgets/tests/text_snapshots/label_colour.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

class EditTextDialogTest : public DialogTest {
protected:
    std::vector<std::string> saved;

    void open(const std::string& title, const std::string& text, int width = 1280) {
        openWindow("$", width);
        EditTextDialog::show(*content, screenRef(),
                             {.title = title, .initialText = text, .onSave = [this](std::string t) { saved.push_back(t); }});
        settleUi();
        ASSERT_TRUE(exists("edit_text_field"));
    }
    bool isOpen() { return layer->openDialogs() == 1; }
    bool sensitive(const std::string& name) { return named<Gtk::Widget>(name).get_sensitive(); }
};

TEST_F(EditTextDialogTest, NarrowScreensGetTheFullScreenFormWithItsCloseButton) {
    for (int width : {767, 768}) {
        SCOPED_TRACE(width);
        open("Edit Exclusions", "x", width);
        EXPECT_EQ(text("edit_text_title"), "Edit Exclusions");
        EXPECT_EQ(exists("edit_text_close"), width < 768);
        if (width >= 768) {
            auto& form = named<Gtk::Widget>("edit_text_form");
            ASSERT_TRUE(pumpUntil([&] { return form.get_allocated_width() > 1; }));
            EXPECT_EQ(form.get_allocated_width(), 600);
        }
        window.reset();
        settleUi();
    }
}

// "Description" picks the first glyph, matched exactly; every other title the second.
TEST_F(EditTextDialogTest, TheTitleIconFollowsTheWordDescription) {
    const struct {
        const char* title;
        const char* icon;
    } cases[] = {
        {"Edit Description", "edit_text_icon_description"},
        {"Edit Exclusions", "edit_text_icon_notes"},
        {"Edit Explanation", "edit_text_icon_notes"},
        {"Edit description", "edit_text_icon_notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        open(c.title, "x");
        EXPECT_TRUE(exists(c.icon));
        window.reset();
        settleUi();
    }
}

// At least fifteen lines high, and taller with a longer text.
TEST_F(EditTextDialogTest, TheFieldStartsAtFifteenLinesAndGrows) {
    open("Edit Description", "one line");
    auto& field = named<Gtk::TextView>("edit_text_field");
    ASSERT_TRUE(pumpUntil([&] { return field.get_allocated_height() > 1; }));
    const int start = field.get_allocated_height();
    Gdk::Rectangle line;
    field.get_iter_location(field.get_buffer()->begin(), line);
    EXPECT_GE(start, 15 * line.get_height());
    std::string longer;
    for (int i = 0; i < 25; ++i) longer += "line " + std::to_string(i) + "\n";
    setView("edit_text_field", longer);
    EXPECT_TRUE(pumpUntil([&] { return field.get_allocated_height() > start; }));
}

// Built before it is packed, the dialog still takes the opener's theme.
TEST_F(EditTextDialogTest, TheDialogTakesTheOpenersTheme) {
    openWindow("$", 1280);
    const vondi::AppThemeData dark = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark,
                                                            vondi::AppStyle::material, 1.0);
    vondi::provideAppTheme(*toasts, dark);
    EditTextDialog::show(*content, screenRef(), {.title = "Edit Description", .initialText = "x", .onSave = {}});
    settleUi();
    EXPECT_EQ(labelColour(named<Gtk::Label>("edit_text_title")), dark.colorScheme.onSurface & 0xFFFFFFu);
}

TEST_F(EditTextDialogTest, SavePassesTheTextUntrimmedOnceThenCloses) {
    for (const std::string initial : {"   ", "Unchanged"}) {
        SCOPED_TRACE(initial);
        saved.clear();
        open("Edit Description", initial);
        EXPECT_EQ(named<Gtk::Label>("edit_text_hint").get_visible(), false);
        press("edit_text_confirm");
        EXPECT_EQ(saved, std::vector<std::string>{initial});
        EXPECT_FALSE(isOpen());
        window.reset();
        settleUi();
    }
}

TEST_F(EditTextDialogTest, CancelCloseATapOutsideAndEscapeDoNotSave) {
    for (const char* way : {"edit_text_cancel", "edit_text_close", "edit_text-scrim", "Escape"}) {
        SCOPED_TRACE(way);
        const std::string how = way;
        open("Edit Description", "", how == "edit_text_close" ? 600 : 1280);
        EXPECT_TRUE(named<Gtk::Label>("edit_text_hint").get_visible());
        EXPECT_EQ(text("edit_text_hint"), "Enter text...");
        if (how == "Escape") {
            testing_support::InputDriver::of(named("edit_text_field")).key(GDK_KEY_Escape);
        } else if (how == "edit_text-scrim") {
            testing_support::tap(named(how));
        } else {
            press(how);
        }
        settleUi();
        EXPECT_FALSE(isOpen());
        EXPECT_TRUE(saved.empty());
        window.reset();
        settleUi();
    }
}

TEST_F(EditTextDialogTest, RewriteSendsTheTrimmedTextAndReplacesTheField) {
    backend.on("POST", "/go-api/ai/rewrite", Reply::never());
    open("Edit Description", "  rough notes  ");
    press("edit_text_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return rewriteCalls() == 1; }));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/ai/rewrite").at(0).body)["text"], "rough notes");
    EXPECT_EQ(text("edit_text_rewrite_label"), "Rewriting...");
    EXPECT_TRUE(named<Gtk::Widget>("edit_text_rewrite_spinner").get_visible());
    for (const char* name : {"edit_text_field", "edit_text_cancel", "edit_text_rewrite", "edit_text_confirm"}) {
        EXPECT_FALSE(sensitive(name)) << name;
    }
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", " Clear notes. "}})));
    ASSERT_TRUE(pumpUntil([&] { return sensitive("edit_text_confirm"); }));
    EXPECT_EQ(viewText("edit_text_field"), "Clear notes.");
    EXPECT_EQ(text("edit_text_rewrite_label"), "Rewrite by AI");
}

// A dismissal (Escape or a tap outside) still closes while a rewrite runs; the late answer is dropped.
TEST_F(EditTextDialogTest, ADismissalMidRewriteDropsTheLateAnswer) {
    backend.on("POST", "/go-api/ai/rewrite", Reply::never());
    open("Edit Description", "Draft");
    press("edit_text_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    layer->closeTop();
    settleUi();
    EXPECT_FALSE(isOpen());
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", "Late"}})));
    settleUi();
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(exists("edit_text_field"));
}

TEST_F(EditTextDialogTest, BlankTextIsNotSentAndFailuresLeaveTheText) {
    open("Edit Description", "   ");
    press("edit_text_rewrite");
    EXPECT_EQ(rewriteCalls(), 0u);
    window.reset();
    settleUi();

    // A server error, then an empty answer.
    backend.onSequence("POST", "/go-api/ai/rewrite",
                       {Reply::empty(500), Reply::json(200, Json::object({{"rewrittenText", "  "}}))});
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        open("Edit Description", "Keep me");
        press("edit_text_rewrite");
        ASSERT_TRUE(pumpUntil([&] { return rewriteCalls() == i + 1 && sensitive("edit_text_confirm"); }));
        EXPECT_EQ(viewText("edit_text_field"), "Keep me");
        EXPECT_TRUE(toastTexts().empty());
        window.reset();
        settleUi();
    }
    EXPECT_TRUE(loggedStartingWith("\u274c Text rewrite error: Rewrite returned empty result"));
}

}  // namespace
}  // namespace quillory::dialog_testing
