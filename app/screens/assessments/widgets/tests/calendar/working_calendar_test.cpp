#include "app/screens/assessments/widgets/assessment_working_calendar.h"
#include "project_views_fixture.h"
#include "vondi_common/project_management/providers/project_configuration_provider.h"
#include "testing/widgets.h"
#include "engine/ui/widget_signals.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using quillory::AssessmentWorkingCalendar;
using quillory::HolidayStatus;
using testing_support::Reply;
using vondi::Json;

TEST(WorkingCalendarLabels, JurisdictionByWhatIsSet) {
    struct Case {
        std::string country, subdivision, timezone, jurisdiction, place;
    };
    const std::vector<Case> cases = {
        {"", "AUK", "Pacific/Auckland", "No location set", ""},
        {"NZ", "AUK", "Pacific/Auckland", "NZ / AUK \u00b7 Pacific/Auckland", "NZ / AUK"},
        {"NZ", "", "Pacific/Auckland", "NZ \u00b7 Pacific/Auckland", "NZ"},
        {"NZ", "AUK", "", "NZ / AUK", "NZ / AUK"},
        {"NZ", "", "", "NZ", "NZ"},
    };
    for (const auto& c : cases) {
        AssessmentWorkingCalendar calendar;
        calendar.country = c.country;
        calendar.subdivision = c.subdivision;
        calendar.timezone = c.timezone;
        EXPECT_EQ(quillory::workingCalendarJurisdictionLabel(calendar), c.jurisdiction) << c.country << c.subdivision;
        if (!c.country.empty()) EXPECT_EQ(quillory::workingCalendarPlaceLabel(calendar), c.place);
    }
}

Json holiday(const std::string& date, const std::string& name) {
    return Json::object({{"date", date}, {"name", name}});
}

class CalendarCardTest : public project_views_testing::ProjectViewsTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    quillory::AssessmentWorkingCalendarCard* card = nullptr;
    quillory::AssessmentWorkingCalendarButton* button = nullptr;
    quillory::AssessmentWorkingCalendarButton* compact = nullptr;
    Reply reply = Reply::json(200, Json::object());

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        ProjectViewsTest::SetUp();
        backend.on("GET", "/go-api/assessments/:id/working-calendar",
                   [this](const testing_support::LoggedRequest&) { return reply; });
        // Local noon of 2026-01-02 in any time zone.
        clock->advance(std::chrono::microseconds(vondi::DateTime::local(2026, 1, 2, 12).microsecondsSinceEpoch() -
                                                 vondi::DateTime::now().microsecondsSinceEpoch()));
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        ProjectViewsTest::TearDown();
    }

    void start(bool withButtons = false) {
        makeContainer();
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::manage(new project_views_testing::Host(root->ref()));
        card = Gtk::manage(new quillory::AssessmentWorkingCalendarCard(root->ref(), "a/1"));
        host->pack_start(*card, Gtk::PACK_SHRINK);
        if (withButtons) {
            button = Gtk::manage(new quillory::AssessmentWorkingCalendarButton(root->ref(), "a/1", "p1", false));
            compact = Gtk::manage(new quillory::AssessmentWorkingCalendarButton(root->ref(), "a/1", "p1", true));
            host->pack_start(*button, Gtk::PACK_SHRINK);
            host->pack_start(*compact, Gtk::PACK_SHRINK);
        }
        window->add(*host);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    bool waitFor(const std::string& name) {
        return until([&] { return find(name) != nullptr; });
    }
    std::vector<std::string> holidays() {
        std::vector<std::string> out;
        for (auto* row : testing_support::findAllByName(*window, "working-calendar-holiday")) {
            out.push_back(std::string(static_cast<Gtk::Label*>(testing_support::findByName(*row, "working-calendar-holiday-date"))->get_text()) +
                          " " +
                          static_cast<Gtk::Label*>(testing_support::findByName(*row, "working-calendar-holiday-name"))->get_text());
        }
        return out;
    }
};

TEST_F(CalendarCardTest, SpinnerThenFailureThenRetryLoadsAgain) {
    reply = Reply::never();
    start();
    EXPECT_NE(find("working-calendar-spinner"), nullptr);
    reply = Reply::json(500, Json::object({{"error", "boom"}}));
    container->invalidate(quillory::assessmentWorkingCalendarProvider("a/1"));
    ASSERT_TRUE(waitFor("working-calendar-load-error"));
    EXPECT_EQ(text("working-calendar-error-text"), "Could not load the working calendar.");
    EXPECT_EQ(static_cast<Gtk::Button*>(find("working-calendar-retry"))->get_label(), "Retry");

    const auto before = backend.requestsTo("GET", "/go-api/assessments/a%2F1/working-calendar").size();
    reply = Reply::json(200, Json::object({{"country", "NZ"}, {"holidayStatus", "ok"}}));
    testing_support::tap(*find("working-calendar-retry"));
    ASSERT_TRUE(waitFor("working-calendar-jurisdiction"));
    EXPECT_EQ(text("working-calendar-jurisdiction"), "NZ");
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a%2F1/working-calendar").size(), before + 1);
}

TEST_F(CalendarCardTest, HolidayListFromTodayEarliestFiveAndNoneWhenLinked) {
    Json list = Json::array({holiday("2026-01-10", "Ninth"), holiday("2026-01-01", "Yesterday"),
                             holiday("2026-01-02", "Today <b>x</b>"), holiday("2026-01-06", "Fifth"),
                             holiday("2026-01-03", "Second"), holiday("2026-01-09", "Eighth"),
                             holiday("2026-01-05", "Fourth"), holiday("2026-01-04", "Third")});
    reply = Reply::json(200, Json::object({{"country", "NZ"}, {"holidayStatus", "ok"}, {"publicHolidays", list}}));
    start();
    ASSERT_TRUE(waitFor("working-calendar-jurisdiction"));
    EXPECT_EQ(text("working-calendar-holidays-title"), "Upcoming public holidays");
    EXPECT_EQ(holidays(), (std::vector<std::string>{"2026-01-02 Today <b>x</b>", "2026-01-03 Second", "2026-01-04 Third",
                                                    "2026-01-05 Fourth", "2026-01-06 Fifth"}));
    EXPECT_EQ(find("working-calendar-open-settings"), nullptr);
    EXPECT_EQ(find("working-calendar-status-note"), nullptr);

    reply = Reply::json(200, Json::object({{"country", "NZ"}, {"linkedProjectId", "p1"}, {"holidayStatus", "ok"},
                                           {"publicHolidays", list}}));
    container->invalidate(quillory::assessmentWorkingCalendarProvider("a/1"));
    ASSERT_TRUE(waitFor("working-calendar-open-settings"));
    EXPECT_EQ(static_cast<Gtk::Button*>(find("working-calendar-open-settings"))->get_label(), "Open calendar settings");
    EXPECT_TRUE(holidays().empty());
    EXPECT_EQ(find("working-calendar-holidays-title"), nullptr);
}

TEST_F(CalendarCardTest, StatusNoteByHolidayStatus) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ok", "<none>"},
        {"stale", "Public holidays may be out of date; the provider could not be reached."},
        {"unavailable", "Public holidays are unavailable for this location."},
        {"", "Set a country to count public holidays as non-working days."},
    };
    bool started = false;
    for (const auto& [status, note] : cases) {
        reply = Reply::json(200, Json::object({{"country", ""}, {"holidayStatus", status}}));
        if (!started) {
            start();
            started = true;
        } else {
            container->invalidate(quillory::assessmentWorkingCalendarProvider("a/1"));
        }
        ASSERT_TRUE(until([&] {
            return find("working-calendar-jurisdiction") && !card->get_children().empty() && text("working-calendar-status-note") == note;
        })) << status << " shows " << text("working-calendar-status-note");
        EXPECT_EQ(text("working-calendar-jurisdiction"), "No location set");
    }
}

struct ButtonCase {
    std::string what;
    Reply reply;
    std::string label, tooltip;
    bool dot;
};

TEST_F(CalendarCardTest, ButtonLabelTooltipAndDotByCalendar) {
    const std::string stale = "Public holidays may be out of date; the provider could not be reached.";
    const std::vector<ButtonCase> cases = {
        {"failed", Reply::json(500, Json::object()), "Working calendar", "Working calendar", false},
        {"no country", Reply::json(200, Json::object({{"holidayStatus", "ok"}})), "No location",
         "Working calendar: No location set", false},
        {"place", Reply::json(200, Json::object({{"country", "NZ"}, {"subdivision", "AUK"}, {"timezone", "Pacific/Auckland"}, {"holidayStatus", "ok"}})),
         "NZ / AUK", "Working calendar: NZ / AUK \u00b7 Pacific/Auckland", false},
        {"stale", Reply::json(200, Json::object({{"country", "NZ"}, {"holidayStatus", "stale"}})), "NZ",
         "Working calendar: NZ\n" + stale, true},
    };
    bool started = false;
    for (const auto& c : cases) {
        reply = c.reply;
        if (!started) {
            start(true);
            EXPECT_EQ(button->get_tooltip_text(), "Working calendar") << "loading";
            EXPECT_FALSE(testing_support::findByName(*button, "working-calendar-dot")->get_visible());
            started = true;
        } else {
            container->invalidate(quillory::assessmentWorkingCalendarProvider("a/1"));
        }
        // The card beside them shows when the failure has arrived.
        if (c.what == "failed") ASSERT_TRUE(waitFor("working-calendar-load-error"));
        for (auto* b : {button, compact}) {
            EXPECT_TRUE(until([&] { return b->get_tooltip_text() == c.tooltip; })) << c.what << ": " << b->get_tooltip_text();
            EXPECT_EQ(testing_support::findByName(*b, "working-calendar-dot")->get_visible(), c.dot) << c.what;
        }
        EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findByName(*button, "working-calendar-button-label"))->get_text(), c.label)
            << c.what;
        EXPECT_EQ(testing_support::findByName(*compact, "working-calendar-button-label"), nullptr);
    }
}

}  // namespace

namespace {

using project_views_testing::ProjectWidgetsTest;

// The settings open from the card and from either button, editable only with
// a loaded configuration that lets the user manage, and closing them loads
// the calendar again for every view.
class CalendarSettingsTest : public ProjectWidgetsTest {
protected:
    int gets = 0;
    void SetUp() override {
        ProjectWidgetsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/working-calendar", [this](const testing_support::LoggedRequest&) {
            ++gets;
            return Reply::json(200, Json::object({{"country", gets == 1 ? "NZ" : "AU"},
                                                  {"linkedProjectId", "p/1"},
                                                  {"holidayStatus", "ok"}}));
        });
    }
    std::string permission() { return text("project-calendar-settings-permission"); }
    void closeSettings() {
        testing_support::tap(*find("working-calendar-settings-close"));
        ASSERT_TRUE(until([&] { return find("working-calendar-settings") == nullptr; }));
    }
};

TEST_F(CalendarSettingsTest, ReadOnlyUntilTheConfigurationAllowsManagingAndClosingReloads) {
    struct Case {
        std::string what;
        std::optional<bool> canManage;  // none: the configuration never arrives
        bool loadFirst;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"not loaded", std::nullopt, false, "Read-only"},
        {"loading", true, false, "Read-only"},
        {"may manage", true, true, "Editable"},
        {"may not manage", false, true, "Read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ProjectWidgetsTest::SetUp();
        gets = 0;
        backend.on("GET", "/go-api/assessments/:id/working-calendar", [this](const testing_support::LoggedRequest&) {
            ++gets;
            return Reply::json(200, Json::object({{"country", gets == 1 ? "NZ" : "AU"},
                                                  {"linkedProjectId", "p/1"},
                                                  {"holidayStatus", "ok"}}));
        });
        std::vector<engine::Override> overrides;
        // The configuration's reply waits for the gate.
        engine::Completer<bool> gate;
        if (c.canManage) {
            const bool manage = *c.canManage;
            overrides.push_back(vondi::projectConfigurationProvider.overrideWith(
                [manage, gate](engine::Ref&, const std::string& id) -> engine::Future<vondi::ProjectConfiguration> {
                    co_await gate.future();
                    co_return vondi::ProjectConfiguration::fromJson(
                        id, Json::object({{"permissions", Json::object({{"canManage", manage}})}}));
                }));
        }
        makeContainer(std::move(overrides));
        auto loaded = [&] { return container->read(vondi::projectConfigurationProvider("p/1")).hasValue(); };
        if (c.loadFirst) {
            gate.complete(true);
            until(loaded);
        }
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        column->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarCard(root->ref(), "a1")), Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarButton(root->ref(), "a1", "p/1", true)),
                           Gtk::PACK_SHRINK);
        open(800, 600, column);
        ASSERT_TRUE(waitFor("working-calendar-open-settings"));
        testing_support::tap(*find("working-calendar-open-settings"));
        ASSERT_TRUE(waitFor("working-calendar-settings"));
        EXPECT_EQ(text("project-calendar-settings-project"), "Project p/1");
        EXPECT_EQ(permission(), c.shown);
        closeSettings();
        if (!gate.isCompleted()) gate.complete(true);
        if (c.canManage) until(loaded);
        ASSERT_TRUE(until([&] { return gets == 2 && text("working-calendar-jurisdiction") == "AU"; }));
        auto* button = find("working-calendar-icon-button");
        EXPECT_TRUE(until([&] { return button->get_tooltip_text() == "Working calendar: AU"; }));

        // The button opens the same settings.
        testing_support::tap(*button);
        ASSERT_TRUE(waitFor("working-calendar-settings"));
        // Read once, the configuration has loaded by now.
        EXPECT_EQ(permission(), c.what == "loading" ? "Editable" : c.shown);
        closeSettings();
        EXPECT_TRUE(until([&] { return gets == 3; }));
    }
}


// A card inside a view that goes while its settings are open: the dialog goes
// with it, and the calendar still loads again for the views that remain.
TEST_F(CalendarSettingsTest, ClosingReloadsEvenWhenTheOpenersViewHasGone) {
    makeContainer();
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    open(800, 600, column);
    auto* inner = Gtk::manage(new project_views_testing::Host(host->ref()));
    inner->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarCard(inner->ref(), "a1")), Gtk::PACK_SHRINK);
    column->pack_start(*inner, Gtk::PACK_SHRINK);
    auto* button = Gtk::manage(new quillory::AssessmentWorkingCalendarButton(host->ref(), "a1", "p/1", true));
    column->pack_start(*button, Gtk::PACK_SHRINK);
    column->show_all();
    ASSERT_TRUE(waitFor("working-calendar-open-settings"));
    testing_support::tap(*find("working-calendar-open-settings"));
    ASSERT_TRUE(waitFor("working-calendar-settings"));

    engine::ui::destroyOnIdle(*inner);
    ASSERT_TRUE(until([&] { return find("working-calendar-settings") == nullptr; }));
    EXPECT_TRUE(until([&] { return gets == 2 && button->get_tooltip_text() == "Working calendar: AU"; }))
        << gets << " " << button->get_tooltip_text();
}

}  // namespace
