// The pitch and rename dialogs: what the fields read, what Save gives.
#include "app/screens/assessments/widgets/rename_measurement_dialog.h"
#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

using namespace quillory;
using link_dialog_testing::DialogHost;

namespace {

// Drives the pitch and rename dialogs in a real host window and checks the future each one
// returns. A test shows a dialog on the host's view, pumps the main loop before it looks up a
// widget by name, then types or clicks and reads the result. An unset result stands for cancel,
// while a set one carries what was saved, which may itself be empty. The host window is made anew
// for each test, but the rows of one table share it, so a row has to finish its dialog before the
// next opens another.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns before the host is made, so TearDown then resets a pointer that is
        // still null, which does nothing.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        host = std::make_unique<DialogHost>();
    }
    void TearDown() override { host.reset(); }
    Gtk::Widget* find(std::string_view name) { return testing_support::findByName(*host->window, name); }
    Gtk::Entry& field(std::string_view name) { return *dynamic_cast<Gtk::Entry*>(find(name)); }
    std::string text(std::string_view name) { return dynamic_cast<Gtk::Label*>(find(name))->get_text(); }
    std::unique_ptr<DialogHost> host;
};

}  // namespace

TEST(PitchText, OpensWithTheTrimmedDegrees) {
    EXPECT_EQ(trimmedPitchDegrees(22.619), "22.6");
    // At one decimal 24.98 becomes 25.0 and the trailing zero goes, while 22.619 keeps its digit
    // as 22.6.
    EXPECT_EQ(trimmedPitchDegrees(24.98), "25");
    EXPECT_EQ(trimmedPitchDegrees(30), "30");
    // Rounding -0.02 to one decimal would give a negative zero, so the sign has to go too.
    EXPECT_EQ(trimmedPitchDegrees(-0.02), "0");
}

TEST_F(DialogTest, PitchFieldStatusAndSave) {
    struct Case {
        std::string typed;
        std::string status;
        bool canSave;
        // Unset beside a true canSave means that Save clears the pitch; beside a false one there
        // is nothing to save.
        std::optional<double> degrees;
    };
    const std::string notAPitch =
        "Not a pitch. Give degrees (25), a ratio (1:12), a percentage (8%), or inches in twelve (5 in 12).";
    // For 5 in 12 the angle is atan(5/12) = 22.6°, the ratio 12/5 = 2.4, the percentage 41.7, and
    // the slope factor 13/12 = 1.083.
    const std::vector<Case> cases = {
        {"", "No pitch — the area is quoted flat, as the plan draws it.", true, std::nullopt},
        {"25", "25.0° (1:2.1, 46.6%) — ×1.103 on the slope.", true, 25.0},
        {"1:12", "4.8° (1:12.0, 8.3%) — ×1.003 on the slope.", true, std::atan(1.0 / 12) * 180 / M_PI},
        {"5 in 12", "22.6° (1:2.4, 41.7%) — ×1.083 on the slope.", true, std::atan(5.0 / 12) * 180 / M_PI},
        {" 8% ", "4.6° (1:12.5, 8.0%) — ×1.003 on the slope.", true, std::atan(0.08) * 180 / M_PI},
        {"0", "level — ×1.000 on the slope.", true, 0.0},
        {"86", notAPitch, false, std::nullopt},
        {"abc", notAPitch, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto result = showSetPitchDialog(*host->view);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(field("set_pitch_field").get_text(), "");
        testing_support::typeInto(field("set_pitch_field"), c.typed);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(text("set_pitch_status"), c.status);
        auto* save = dynamic_cast<Gtk::Button*>(find("set_pitch_save"));
        EXPECT_EQ(save->get_sensitive(), c.canSave);
        // Enter does what Save does, and nothing while the text is no pitch.
        field("set_pitch_field").activate();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(result.isDone(), c.canSave);
        if (!c.canSave) {
            testing_support::click(*host->window, "set_pitch_cancel");
            testing_support::pumpUntil([&] { return result.isDone(); });
            EXPECT_FALSE(result.value());
            continue;
        }
        // Two optionals are nested here: the outer one says that the dialog was saved, the inner
        // one whether a pitch was given.
        ASSERT_TRUE(result.value());
        ASSERT_EQ(result.value()->degrees.has_value(), c.degrees.has_value());
        // The tight tolerance shows that the exact angle comes back, not the one-decimal figure of
        // the status line.
        if (c.degrees) EXPECT_NEAR(*result.value()->degrees, *c.degrees, 1e-6);
    }
}

TEST_F(DialogTest, PitchOpensOnTheCurrentPitch) {
    for (auto [degrees, shown] : std::vector<std::pair<double, std::string>>{{22.619, "22.6"}, {24.98, "25"}}) {
        auto result = showSetPitchDialog(*host->view, degrees);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(field("set_pitch_field").get_text(), shown);
        testing_support::click(*host->window, "set_pitch_cancel");
        testing_support::pumpUntil([&] { return result.isDone(); });
        EXPECT_FALSE(result.value());
    }
}

TEST_F(DialogTest, RenameGivesTheTrimmedNameOrNone) {
    struct Case {
        std::optional<std::string> current, hint;
        std::string shownHint;
        std::optional<std::string> typed;  // none: cancel
        std::optional<std::string> result;
    };
    // An empty name is a result of its own: saving a cleared field gives an empty string, cancel
    // gives none. The angle brackets of the last row have to come through unchanged.
    const std::vector<Case> cases = {
        {"Line 1", std::nullopt, "e.g. Kitchen wall", "  Hall  ", "Hall"},
        {"Line 1", "Line 1", "Line 1", "", ""},
        {std::nullopt, std::nullopt, "e.g. Kitchen wall", std::nullopt, std::nullopt},
        {"Roof <b>", std::nullopt, "e.g. Kitchen wall", "Roof <b>", "Roof <b>"},
    };
    for (const Case& c : cases) {
        auto result = showRenameMeasurementDialog(*host->view, c.current, c.hint);
        testing_support::pumpUntilIdle();
        Gtk::Entry& name = field("rename_measurement_field");
        EXPECT_EQ(name.get_text(), c.current.value_or(""));
        EXPECT_EQ(name.get_placeholder_text(), c.shownHint);
        if (c.typed) {
            // The field opens on the current name, so it is emptied first and the result depends
            // on the typed text alone.
            name.set_text("");
            testing_support::typeInto(name, *c.typed);
            testing_support::click(*host->window, "rename_measurement_save");
        } else {
            testing_support::click(*host->window, "rename_measurement_cancel");
        }
        testing_support::pumpUntil([&] { return result.isDone(); });
        EXPECT_EQ(result.value(), c.result);
    }
}
