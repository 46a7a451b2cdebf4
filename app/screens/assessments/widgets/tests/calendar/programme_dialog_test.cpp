#include "app/screens/assessments/widgets/project_programme_dialog.h"
#include "project_views_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using quillory::ProjectProgrammeDialogResult;
using vondi::DateTime;

using Result = std::optional<ProjectProgrammeDialogResult>;

TEST(ProgrammeDates, TextAndPickerRange) {
    EXPECT_EQ(quillory::programmeDateText(DateTime::local(2025, 3, 7, 23, 30)), "2025-03-07");
    const DateTime today = DateTime::local(2026, 5, 4, 15);
    const DateTime start = DateTime::local(2026, 6, 1);
    const DateTime end = DateTime::local(2026, 9, 30);
    struct Case {
        std::string what;
        bool completion;
        std::optional<DateTime> value, commencement;
        DateTime first, initial;
    };
    const std::vector<Case> cases = {
        {"empty opens today", false, std::nullopt, std::nullopt, DateTime::local(2000, 1, 1), DateTime::local(2026, 5, 4)},
        {"own date", false, start, start, DateTime::local(2000, 1, 1), start},
        {"completion from the commencement", true, std::nullopt, start, start, start},
        {"completion's own date", true, end, start, start, end},
        {"completion without commencement", true, std::nullopt, std::nullopt, DateTime::local(2000, 1, 1),
         DateTime::local(2026, 5, 4)},
    };
    for (const auto& c : cases) {
        const auto range = quillory::programmeDatePickerRange(c.completion, c.value, c.commencement, today);
        EXPECT_EQ(range.first, c.first) << c.what;
        EXPECT_EQ(range.last, DateTime::local(2100, 1, 1)) << c.what;
        EXPECT_EQ(range.initial, c.initial) << c.what;
    }
}

class ProgrammeDialogTest : public project_views_testing::ProjectWidgetsTest {
protected:
    engine::Future<Result> shown;

    void start(int width = 900) {
        makeContainer();
        open(width, 700);
        shown = quillory::ProjectProgrammeDialog::show(*host, "  12 Harbour St ");
        ASSERT_TRUE(waitFor("project-programme-dialog"));
        testing_support::pumpUntilIdle();
    }
    quillory::ProjectProgrammeDialog* dialog() {
        return dynamic_cast<quillory::ProjectProgrammeDialog*>(find("project-programme-dialog"));
    }
    void tap(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
    }
    Gtk::Calendar* picker() { return dynamic_cast<Gtk::Calendar*>(find("programme-date-picker-calendar")); }
    // Opens the field's picker, checks the day it opens on, picks day and confirms.
    void pick(const std::string& field, const DateTime& opensOn, const DateTime& day) {
        tap(field);
        ASSERT_TRUE(waitFor("programme-date-picker-calendar"));
        guint y = 0, m = 0, d = 0;
        picker()->get_date(y, m, d);
        EXPECT_EQ(DateTime::local(y, int(m) + 1, int(d)), opensOn) << field;
        const auto when = day.calendarDay();
        picker()->select_month(when.month - 1, int(when.year));
        picker()->select_day(when.day);
        tap("programme-date-picker-confirm");
        ASSERT_TRUE(until([&] { return find("programme-date-picker-calendar") == nullptr; }));
    }
    bool confirmable(const DateTime& day) {
        const auto when = day.calendarDay();
        picker()->select_month(when.month - 1, int(when.year));
        picker()->select_day(when.day);
        return find("programme-date-picker-confirm")->get_sensitive();
    }
    Result settle() {
        until([&] { return shown.isDone(); });
        return shown.isDone() ? shown.value() : Result{ProjectProgrammeDialogResult{"<open>", {}, {}, {}}};
    }
};

TEST_F(ProgrammeDialogTest, ValidatesThenReturnsTheTrimmedResult) {
    start();
    // The virtual clock's today.
    const DateTime today = [] {
        const auto d = DateTime::now().calendarDay();
        return DateTime::local(d.year, d.month, d.day);
    }();
    EXPECT_EQ(text("project-programme-title"), "Generate project");
    EXPECT_EQ(text("project-programme-commencement-value"), "Select date");
    EXPECT_EQ(text("project-programme-completion-value"), "Select date");
    EXPECT_EQ(text("project-programme-commencement-error"), "<none>");

    auto* name = static_cast<Gtk::Entry*>(find("project-programme-name"));
    EXPECT_TRUE(name->is_focus());
    name->set_text("   ");
    tap("project-programme-submit");
    EXPECT_EQ(text("project-programme-name-error"), "Project name is required");
    EXPECT_EQ(text("project-programme-commencement-error"), "Commencement date is required");
    name->set_text(" Harbour fit-out ");
    tap("project-programme-submit");
    EXPECT_EQ(text("project-programme-name-error"), "<none>");
    EXPECT_EQ(text("project-programme-commencement-error"), "Commencement date is required");
    EXPECT_FALSE(shown.isDone());

    const DateTime march7 = DateTime::local(2025, 3, 7);
    pick("project-programme-commencement", today, march7);
    EXPECT_EQ(text("project-programme-commencement-value"), "2025-03-07");
    EXPECT_EQ(text("project-programme-commencement-error"), "<none>");

    // The completion picker opens on the commencement and cannot go before it, nor past 2100-01-01.
    tap("project-programme-completion");
    ASSERT_TRUE(waitFor("programme-date-picker-calendar"));
    EXPECT_FALSE(confirmable(DateTime::local(2025, 3, 6)));
    EXPECT_TRUE(confirmable(march7));
    EXPECT_TRUE(confirmable(DateTime::local(2100, 1, 1)));
    EXPECT_FALSE(confirmable(DateTime::local(2100, 1, 2)));
    tap("programme-date-picker-cancel");
    ASSERT_TRUE(until([&] { return find("programme-date-picker-calendar") == nullptr; }));
    EXPECT_EQ(text("project-programme-completion-value"), "Select date");
    pick("project-programme-completion", march7, DateTime::local(2025, 9, 30));

    // A commencement before the completion keeps it; one after clears it.
    pick("project-programme-commencement", march7, DateTime::local(2025, 4, 1));
    EXPECT_EQ(text("project-programme-completion-value"), "2025-09-30");
    tap("project-programme-commencement");
    ASSERT_TRUE(waitFor("programme-date-picker-calendar"));
    EXPECT_FALSE(confirmable(DateTime::local(1999, 12, 31)));
    tap("programme-date-picker-cancel");
    ASSERT_TRUE(until([&] { return find("programme-date-picker-calendar") == nullptr; }));
    pick("project-programme-commencement", DateTime::local(2025, 4, 1), DateTime::local(2025, 10, 1));
    EXPECT_EQ(text("project-programme-completion-value"), "Select date");
    pick("project-programme-completion", DateTime::local(2025, 10, 1), DateTime::local(2025, 12, 24));

    static_cast<Gtk::TextView*>(find("project-programme-instructions"))->get_buffer()->set_text("  Night works only \n");
    tap("project-programme-submit");
    const Result result = settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, "Harbour fit-out");
    EXPECT_EQ(result->commencementDate, DateTime::local(2025, 10, 1));
    EXPECT_EQ(result->contractCompletionDate, std::optional<DateTime>(DateTime::local(2025, 12, 24)));
    EXPECT_EQ(result->instructions, std::optional<std::string>("Night works only"));
}

TEST_F(ProgrammeDialogTest, BlankInstructionsAreNoneAndCancelGivesNothing) {
    start();
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("project-programme-name"))->get_text(), "  12 Harbour St ");
    dialog()->pickCommencement(DateTime::local(2025, 3, 7));
    static_cast<Gtk::TextView*>(find("project-programme-instructions"))->get_buffer()->set_text(" \n\t ");
    tap("project-programme-submit");
    Result result = settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, "12 Harbour St");
    EXPECT_EQ(result->contractCompletionDate, std::nullopt);
    EXPECT_EQ(result->instructions, std::nullopt);

    shown = quillory::ProjectProgrammeDialog::show(*host, "x");
    ASSERT_TRUE(waitFor("project-programme-cancel"));
    tap("project-programme-cancel");
    EXPECT_EQ(settle(), std::nullopt);
}

TEST_F(ProgrammeDialogTest, DateFieldsSideBySideFrom600) {
    for (int width : {600, 599}) {
        SCOPED_TRACE(width);
        TearDown();
        SetUp();
        start(width);
        auto* dates = find("project-programme-dates");
        const bool sideBySide = width >= 600;
        EXPECT_TRUE(until([&] {
            return static_cast<Gtk::Box*>(dates)->get_orientation() ==
                   (sideBySide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
        }));
        // Once GTK has laid the new arrangement out.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        EXPECT_TRUE(until([&] {
            find("project-programme-commencement")->translate_coordinates(*window, 0, 0, x1, y1);
            find("project-programme-completion")->translate_coordinates(*window, 0, 0, x2, y2);
            return (y1 == y2) == sideBySide && (x2 > x1) == sideBySide && (y2 > y1) == !sideBySide;
        })) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

}  // namespace
