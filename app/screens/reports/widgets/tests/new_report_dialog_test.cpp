/*
 * Drives the new report dialog from its opening to the ReportCreationChoice it yields, covering
 * the subtitle, the name, the linked assessment and the ways out. open() keeps the dialog's future
 * in result; created() presses the create button and reads that future, so each round starts with
 * open(). pick() goes through the assessment picker on top of this dialog, fed by the two
 * assessments that SetUp() serves. Leaving without creating yields an empty optional.
 */
#include "app/screens/reports/widgets/new_report_dialog.h"
#include "app/screens/reports/widgets/tests/reports_widgets_fixture.h"

#include "app/services/api/report_templates_api.h"
#include "vondi_common/models/assessment.h"

#include <optional>

namespace quillory::reports_widgets_testing {
namespace {

class NewReportDialogTest : public ReportsWidgetsTest {
protected:
    engine::Future<std::optional<ReportCreationChoice>> result;

    // The base builds the window and the routes first. When it skips for want of a display, only
    // the base's SetUp() returns early; this one runs on, which is harmless as it just assigns a
    // member.
    void SetUp() override {
        ReportsWidgetsTest::SetUp();
        assessmentsReply = Reply::json(200, Json::array({assessmentJson("a-named", "14 Marine Parade"),
                                                         assessmentJson("a-unnamed", std::nullopt)}));
    }
    // Without startFrom the dialog opens with no starting point chosen, which the tests tell apart
    // by its subtitle.
    void open(std::optional<ReportStarterOption> startFrom = std::nullopt) {
        result = showNewReportDialog(*host, host->ref(), std::move(startFrom));
        settle();
        ASSERT_TRUE(shown("new_report_dialog"));
    }
    void typeName(const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find("new_report_name"))->set_text(text);
        settle();
    }
    // Opens the picker from the dialog and taps the assessment's row, or closes the picker without one.
    void pick(const std::string& opener, std::optional<std::string> id) {
        press(opener);
        // Either outcome of the load ends the wait, so an empty list fails at the row below and
        // not here.
        waitFor([&] { return shown("assessment_picker_list") || shown("assessment_picker_empty"); });
        if (id) {
            // The list can be visible before its rows are built, and press() fails on a button
            // that does not exist yet.
            waitFor([&] { return find("assessment_picker_" + *id) != nullptr; });
            press("assessment_picker_" + *id);
        } else {
            press("assessment_picker_close");
        }
        settle();
        EXPECT_FALSE(shown("assessment_picker_dialog"));
    }
    // ASSERT macros need a void function, so this one expects, then returns a default choice if
    // the dialog gave nothing; dereferencing the empty optional would be undefined.
    ReportCreationChoice created() {
        press("new_report_create");
        EXPECT_TRUE(result.isDone());
        if (!result.isDone() || !result.value()) return {};
        return *result.value();
    }
};

TEST_F(NewReportDialogTest, TheSubtitleNamesTheStartingPoint) {
    open();
    EXPECT_EQ(textOf("new_report_title"), "New report");
    EXPECT_EQ(textOf("new_report_subtitle"),
              "Once created, the report guides you through a starting point, its material, and a first draft.");
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("new_report_name"))->get_placeholder_text(),
              "e.g. Roof damage \u2014 14 Marine Parade");
    // The key focus comes with the window's activation, which a loaded X server can answer late.
    waitFor([&] { return find("new_report_name")->has_focus(); });
    EXPECT_EQ(textOf("new_report_assessment_hint"),
              "Link an assessment so the report can draw on its schedule, evidence, and pricing.");
    // Closed before the next open(), because widgets are found by name and two open dialogs would
    // share theirs.
    press("new_report_cancel");

    open(ReportStarterOption::blank());
    EXPECT_EQ(textOf("new_report_subtitle"),
              "Starting from Custom HTML report. You can change its layout and wording afterwards.");
    press("new_report_close");
}

TEST_F(NewReportDialogTest, CreateGivesTheOptionAndTheTrimmedName) {
    struct Case {
        std::optional<ReportStarterOption> startFrom;
        std::string typed;
        std::string optionId;
        std::string name;
    };
    const ReportStarterOption saved =
        ReportStarterOption::fromTemplate(ReportTemplate::fromJson(templateJson("t1", "roof", "Roof report", "", 2)));
    // No starting point yields the blank option, and an empty name is accepted. The third name
    // loses two leading blanks and a trailing blank and tab but keeps its inner spaces and dash.
    const std::vector<Case> cases = {
        {std::nullopt, "   ", "blank", ""},
        {std::nullopt, "", "blank", ""},
        {saved, "  Roof damage \u2014 14 Marine Parade \t", "t1", "Roof damage \u2014 14 Marine Parade"},
    };
    for (const Case& c : cases) {
        open(c.startFrom);
        typeName(c.typed);
        const ReportCreationChoice choice = created();
        EXPECT_EQ(choice.option.id(), c.optionId) << c.typed;
        EXPECT_EQ(choice.name, c.name) << c.typed;
        EXPECT_EQ(choice.assessment, nullptr);
        EXPECT_FALSE(shown("new_report_dialog"));
    }
    // textOf() returns this marker when it finds no label, so the dialog has left the widget tree
    // and is not merely hidden.
    EXPECT_EQ(textOf("new_report_subtitle"), "<none: new_report_subtitle>");
}

TEST_F(NewReportDialogTest, CancelCloseAndEscapeGiveNothing) {
    for (const char* way : {"new_report_cancel", "new_report_close", "escape"}) {
        open();
        typeName("Kept nowhere");
        if (std::string(way) == "escape") {
            // The key goes to the name entry, so Escape has to reach the dialog from inside a text
            // field.
            testing_support::InputDriver::of(*find("new_report_name")).key(GDK_KEY_Escape);
            settle();
        } else {
            press(way);
        }
        ASSERT_TRUE(result.isDone()) << way;
        // The name typed above is dropped: the result is an empty optional, not a choice with a
        // name.
        EXPECT_EQ(result.value(), std::nullopt) << way;
        EXPECT_FALSE(shown("new_report_dialog")) << way;
    }
}

TEST_F(NewReportDialogTest, TheLinkedAssessmentIsPickedKeptAndCleared) {
    open();
    EXPECT_TRUE(shown("new_report_choose_assessment"));
    EXPECT_FALSE(shown("new_report_assessment_chip"));

    // Without a name the chip shows the id.
    pick("new_report_choose_assessment", "a-unnamed");
    EXPECT_FALSE(shown("new_report_choose_assessment"));
    EXPECT_TRUE(shown("new_report_assessment_chip"));
    EXPECT_EQ(textOf("new_report_assessment_chip_label"), "a-unnamed");

    // The chip opens the picker again; closed without a pick, the choice stays.
    pick("new_report_assessment_chip", std::nullopt);
    EXPECT_EQ(textOf("new_report_assessment_chip_label"), "a-unnamed");
    EXPECT_TRUE(shown("new_report_dialog"));

    // Picking again from the chip replaces the earlier link without clearing it first.
    pick("new_report_assessment_chip", "a-named");
    EXPECT_EQ(textOf("new_report_assessment_chip_label"), "14 Marine Parade");

    press("new_report_assessment_clear");
    EXPECT_TRUE(shown("new_report_choose_assessment"));
    EXPECT_FALSE(shown("new_report_assessment_chip"));
    // created() also ends this dialog, so the pick that is carried into the choice needs a new one
    // below.
    EXPECT_EQ(created().assessment, nullptr);

    open();
    // The choose button is back in the new dialog, so the link from the earlier round was not
    // kept.
    pick("new_report_choose_assessment", "a-named");
    const ReportCreationChoice choice = created();
    ASSERT_NE(choice.assessment, nullptr);
    EXPECT_EQ(choice.assessment->id, "a-named");
}

}  // namespace
}  // namespace quillory::reports_widgets_testing
