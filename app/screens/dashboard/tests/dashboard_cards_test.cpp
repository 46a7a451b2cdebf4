// The dashboard's two cards against the fake backend on the virtual clock:
// the pricing onboarding card with its week-long snooze and "Coming up" with
// the next seven days of the calendar, and where the dashboard places them.
#include "app/screens/dashboard/dashboard_screen.h"
#include "app/screens/dashboard/widgets/upcoming_calendar_card.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/route_providers.h"
#include "engine/state/state.h"
#include "testing/locales.h"
#include "vondi_common/calendar/models/tests/calendar_zone.h"
#include "vondi_common/calendar/state/calendar_providers.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/page_frame.h"

#include <unicode/locid.h>

#include <clocale>
#include <filesystem>
#include <unistd.h>

using namespace quillory;
using namespace creation_testing;
using calendar_test::ScopedZone;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::tap;

namespace {

using Lines = std::vector<std::string>;

// The stage the tests set by hand. startRunAt() makes the real stage provider watch this one, so a
// setState() here reaches the screen as a change of stage without any request.
const auto testStageProvider =
    engine::stateProvider("testStageProvider", [](engine::Ref&) { return CalibrationStage::notStarted; });

// The identity is the one accounts() gives its first account, so the events belong to a connected
// calendar. Times are written in UTC.
Json eventJson(const std::string& id, const std::string& title, const std::string& start, const std::string& end,
               const char* status = "confirmed") {
    return Json::object({{"id", id}, {"identityId", "cal-google"}, {"title", title}, {"startAt", start},
                         {"endAt", end}, {"status", status}, {"isOrganizer", true}});
}

// The end is exclusive: from midnight on 2 January to midnight on 3 January is the single day
// Friday 2 January.
Json allDay(const std::string& id, const std::string& title, const std::string& start, const std::string& end) {
    Json e = eventJson(id, title, start, end);
    e["isAllDay"] = true;
    return e;
}

Reply events(std::vector<Json> list) {
    Json array = Json::array();
    for (Json& e : list) array.push_back(std::move(e));
    return Reply::json(200, Json::object({{"events", array}}));
}

// The first account is "cal-google", the owner of the events above, and further ones are "cal-1",
// "cal-2" and so on. A count of 0 gives a successful reply with an empty list, which differs from
// a failed one.
Reply accounts(int count) {
    Json array = Json::array();
    for (int i = 0; i < count; ++i) {
        array.push_back(Json::object({{"identityId", i == 0 ? std::string("cal-google") : "cal-" + std::to_string(i)},
                                      {"provider", "google"}, {"email", "ann@example.com"}, {"syncEnabled", true},
                                      {"syncStatus", "ACTIVE"}, {"canWrite", true}}));
    }
    return Reply::json(200, Json::object({{"accounts", array}}));
}

// Runs the whole dashboard against replies kept in members. The handlers read accountsReply,
// eventsReply and own when a request arrives, so a test sets them first and then calls show(),
// which starts a new run with nothing remembered but the preferences.
class DashboardCardsTest : public CreationTest {
protected:
    // Held by the fixture and not by a container, so what one run stores is there for the next.
    std::shared_ptr<vondi::Preferences> prefs = vondi::Preferences::inMemory();
    Reply accountsReply = accounts(1);
    Reply eventsReply = events({});
    Reply own = Reply::json(200, Json::array());
    DashboardScreen* screen = nullptr;
    // The onboarding flag never loads.
    bool holdFlag = false;
    // Never completed: a run started with holdFlag set waits on its future for good.
    engine::Completer<bool> heldFlag;
    icu::Locale previousLocale = icu::Locale::getDefault();
    // From 2026-01-01T00:00Z: ten in the morning of Thursday 1 January in London.
    engine::Duration startAfter = std::chrono::hours(10);

    // Makes a new screen for the window being built. The screen is managed and goes with its
    // window, so the pointer holds for the current run alone.
    Gtk::Widget* dashboardPage() override {
        screen = Gtk::manage(new DashboardScreen(scope->ref()));
        return screen;
    }
    void SetUp() override {
        // The expected texts, such as "Thu 1 Jan" and "09:30", depend on the locale. The C library
        // and ICU keep separate defaults, so both are set, and before anything is formatted.
        ASSERT_TRUE(testing_support::providePrivateLocale("en_GB") && std::setlocale(LC_ALL, "en_GB.UTF-8"));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_GB"), status);
        vondi::Preferences::setInstance(prefs);
        // The list is read in pages with a POST. The first page, or a body without an offset, gets
        // own; any later offset gets an empty page, so the same assessments are not served twice.
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest& r) {
            return Json::parse(r.body).value("offset", 0) > 0 ? Reply::json(200, Json::array()) : own;
        });
        backend.on("POST", "/go-api/assessments/team", Reply::json(200, Json::array()));
        backend.on("GET", "/go-api/dashboard/stats", Reply::json(200, Json::object()));
        backend.on("GET", "/go-api/dashboard/working-hours", Reply::json(200, Json::object()));
        backend.on("GET", "/go-api/integrations", Reply::json(200, Json::parse(R"({"integrations":[]})")));
        backend.on("GET", "/go-api/calendar/accounts", [this](const LoggedRequest&) { return accountsReply; });
        backend.on("GET", "/go-api/calendar/events", [this](const LoggedRequest&) { return eventsReply; });
        // Before anything runs, so no timer fires on the way.
        clock->advance(startAfter);
        // Comes last, so that the locale, the store, the replies and the time are settled when the
        // base begins.
        CreationTest::SetUp();
    }
    void TearDown() override {
        // The pointer is dropped before the base takes its window down. The store and the locales
        // are put back after that, so they stay in place while the base finishes.
        screen = nullptr;
        CreationTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previousLocale, status);
        std::setlocale(LC_ALL, "C");
    }
    // A new run (the next start of the program) at the stage given, signed in as Ann.
    void startRunAt(CalibrationStage stage) {
        // Taken down from the outside in: the widgets go first, and the loop runs until idle so
        // that work they left queued is done while the router, the scope and the container still
        // exist.
        window.reset();
        pumpUntilIdle();
        router.reset();
        scope.reset();
        endRun();
        auto options = vondi::sessionContainerOptions();
        // Overrides are handed over when the container is made, so they are gathered first. The
        // stage is watched and not copied, which lets a test change it in the middle of a run.
        options.overrides.push_back(
            calibrationStageProvider.overrideWith([](engine::Ref& ref) { return ref.watch(testStageProvider); }));
        // Read here, so a test has to set holdFlag before it calls show().
        if (holdFlag) {
            options.overrides.push_back(calibrationOnboardingSnoozedProvider.overrideWith(
                [this](engine::Ref&) { return heldFlag.future(); }));
        }
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        // The stage is set before the sign-in and before a window exists, so the screen's first
        // build already finds it.
        container->read(testStageProvider.notifier())->setState(stage);
        scope = std::make_unique<engine::ListenerScope>(*container);
        signInAnn();
    }
    void show(int width = 1280, CalibrationStage stage = CalibrationStage::notStarted) {
        startRunAt(stage);
        // The view mode is fixed before the window is built, so the tests do not depend on a
        // default.
        container->read(vondi::entityViewModeProvider("assessments").notifier())->setState(vondi::EntityViewMode::list);
        std::vector<engine::RouteNode> routes;
        // Plain frames stand in for the two pages the cards lead to. The path is captured by
        // value, as the loop variable is gone when the builder runs.
        for (const char* path : {"/settings", "/schedule"}) {
            routes.push_back(engine::Route{.path = path, .builder = [path](const engine::PageContext& page) {
                                               return static_cast<Gtk::Widget*>(Gtk::manage(new vondi::PageFrame(
                                                   std::string(path) + " page", {{"location", page.state.uri}})));
                                           }});
        }
        showWindow(width, std::move(routes));
        settle();
    }
    // Runs the loop and moves virtual time on in steps of a second (the
    // retries of failed reads) until nothing waits and done holds.
    bool settle(const std::function<bool()>& done = [] { return true; }) {
        // At most 40 turns, so up to 40 seconds of virtual time. The result of the wait for
        // replies is ignored: a request that is held back uses up its 300 ms and the turn goes on.
        // Time moves on just when something is still open, so a page that settles at once leaves
        // the clock where it was.
        for (int i = 0; i < 40; ++i) {
            pumpUntil([&] { return backend.pendingCount() == 0; }, std::chrono::milliseconds(300));
            pumpUntilIdle();
            if (done() && !find("dashboard_spinner") && !find("calendar_agenda_spinner")) return true;
            clock->advance(std::chrono::seconds(1));
        }
        // After the last turn the answer rests on done alone, even if a spinner is still there.
        return done();
    }
    // A missing widget and one that is no label both give an empty text, so a comparison fails
    // with a readable message instead of a crash.
    std::string labelText(Gtk::Widget& root, std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
        return label ? std::string(label->get_text()) : std::string();
    }
    // What "Coming up" lists: "# <day>" headings and "<entry id> <time> <title>" rows.
    Lines agenda() {
        Lines out;
        Gtk::Widget* root = find("calendar_agenda");
        // No agenda and an agenda without lines both come out empty; tests that care look for the
        // widget itself.
        if (!root) return out;
        for (Gtk::Widget* w : testing_support::widgetTree(*root)) {
            const std::string name = w->get_name();
            if (name == "calendar_agenda_day") out.push_back("# " + std::string(static_cast<Gtk::Label*>(w)->get_text()));
            // The prefix has 20 characters, so "calendar_agenda_row_noon" leaves the id "noon".
            // The labels inside a row, such as "calendar_agenda_row_time", share the prefix, and
            // the check for a button keeps them out.
            if (name.starts_with("calendar_agenda_row_") && dynamic_cast<Gtk::Button*>(w)) {
                out.push_back(name.substr(20) + " " + labelText(*w, "calendar_agenda_row_time") + " " +
                              labelText(*w, "calendar_agenda_row_title"));
            }
            if (name == "calendar_agenda_empty" || name == "calendar_agenda_error") {
                out.push_back(static_cast<Gtk::Label*>(w)->get_text());
            }
            if (name == "calendar_agenda_see_all") out.push_back("[See all]");
        }
        return out;
    }
    std::vector<std::string> columnOrder() {
        std::vector<std::string> out;
        // Children come in packing order, which is the order on the page. Hidden ones are left
        // out, so a slot's absence from the result means that it is not visible.
        for (Gtk::Widget* child : static_cast<Gtk::Box&>(named("dashboard_column")).get_children()) {
            if (child->get_visible()) out.push_back(child->get_name());
        }
        return out;
    }
    void resize(int width) {
        window->resize(width, 900);
        // A resize takes effect only when the main loop has run, so the allocated width is awaited
        // before anything is looked up.
        pumpUntil([&] { return window->get_allocated_width() == width; }, std::chrono::milliseconds(2000));
        pumpUntilIdle();
        settle();
    }
    std::string location() { return router ? router->location() : std::string(); }
};

// The card needs three things at once: the stage not started, the snooze flag loaded, and no
// stored time still ahead. Text that is no time counts as nothing stored. The cases with another
// stage store nothing, a past time or garbage, so the stage alone must be what hides the card.
TEST_F(DashboardCardsTest, TheOnboardingCardShowsOnlyWhileCalibrationHasNotStartedAndIsNotPutOff) {
    struct Case {
        const char* name;
        CalibrationStage stage;
        std::optional<std::string> stored;
        bool shown;
        bool hold = false;
    };
    // Both times are taken once, before the cases run, and settle() may move the clock on. The
    // fourth case holds as long as less than a minute has passed by then.
    const std::string minuteAhead = vondi::DateTime::now().add(std::chrono::minutes(1)).toIso8601String();
    const std::string past = vondi::DateTime::now().subtract(std::chrono::seconds(1)).toIso8601String();
    const std::vector<Case> cases = {
        {"nothing stored", CalibrationStage::notStarted, std::nullopt, true},
        {"garbage", CalibrationStage::notStarted, "garbage", true},
        {"a past time", CalibrationStage::notStarted, past, true},
        {"a minute ahead", CalibrationStage::notStarted, minuteAhead, false},
        {"in progress", CalibrationStage::inProgress, std::nullopt, false},
        {"in progress, put off earlier", CalibrationStage::inProgress, past, false},
        {"calibrated", CalibrationStage::calibrated, std::nullopt, false},
        {"unknown", CalibrationStage::unknown, "garbage", false},
        {"the flag loading", CalibrationStage::notStarted, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a store of its own, so a time stored for one does not reach the next.
        if (c.stored) {
            vondi::Preferences::setInstance(vondi::Preferences::inMemory(
                Json::object({{"calibration_onboarding_snoozed_until", *c.stored}})));
        } else {
            vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        }
        holdFlag = c.hold;
        show(1280, c.stage);
        EXPECT_EQ(shown("dashboard_onboarding_card"), c.shown);
    }
    holdFlag = false;
}

TEST_F(DashboardCardsTest, TheOnboardingCardsTextsAndStartSetup) {
    show();
    ASSERT_TRUE(shown("dashboard_onboarding_card"));
    Gtk::Widget& card = named("dashboard_onboarding_card");
    EXPECT_EQ(labelText(card, "onboarding_title"), "Set up your pricing — about 30 minutes");
    EXPECT_EQ(labelText(card, "onboarding_text"),
              "Upload a price list or a past invoice and Quillory learns your rates, so assessments price "
              "themselves.");
    EXPECT_EQ(static_cast<Gtk::Button&>(named("onboarding_skip")).get_label(), "Skip for now");
    EXPECT_EQ(static_cast<Gtk::Button&>(named("onboarding_start")).get_label(), "Start setup");
    // Above the figures.
    EXPECT_EQ(columnOrder().front(), "dashboard_onboarding_slot");

    tap(named("onboarding_start"));
    // Waits for any change of page and compares afterwards, so a wrong target shows up as a
    // differing location and not as a timeout.
    ASSERT_TRUE(pumpUntil([&] { return location() != "/dashboard"; }));
    EXPECT_EQ(location(), "/settings?tab=Calibration&sub=guide&onboarding=1");
}

TEST_F(DashboardCardsTest, SkipForNowPutsTheCardOffForAWeekAcrossRuns) {
    show();
    ASSERT_TRUE(shown("dashboard_onboarding_card"));
    // Taken right before the tap. Virtual time moves only when a test advances it, so the stored
    // time can be compared exactly and not within a margin.
    const vondi::DateTime skippedAt = vondi::DateTime::now();
    tap(named("onboarding_skip"));
    ASSERT_TRUE(pumpUntil([&] { return !shown("dashboard_onboarding_card"); }));
    // The store answers with a future, so the loop and the clock are driven until it completes.
    const auto stored = testing_support::settleOnVirtualClock(*clock, prefs->getString("calibration_onboarding_snoozed_until"));
    ASSERT_TRUE(stored);
    // Local text without an offset, a week of real time ahead.
    EXPECT_EQ(*stored, skippedAt.add(std::chrono::seconds(604800)).toIso8601String());
    EXPECT_EQ(stored->find('Z'), std::string::npos);

    // The next start of the program, on the same store.
    show();
    EXPECT_FALSE(shown("dashboard_onboarding_card"));
    // 604800 seconds are 7 × 24 × 3600. At least a full week has now passed since the tap, so the
    // stored time is no longer ahead.
    clock->advance(std::chrono::seconds(604800));
    show();
    EXPECT_TRUE(shown("dashboard_onboarding_card"));
}

// The failing store replaces the good one after the card is up, so the failure falls on the write
// and not on the first read.
TEST_F(DashboardCardsTest, ASnoozeThatCannotBeStoredIsLoggedAndTheCardStays) {
    show();
    ASSERT_TRUE(shown("dashboard_onboarding_card"));
    // A directory where the store's file should be: every write fails.
    const auto dir = std::filesystem::temp_directory_path() / ("onboarding-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir));
    tap(named("onboarding_skip"));
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("snoozeCalibrationOnboardingCard: failed to persist snooze: "); }));
    // Gives the card time to disappear before the check that it stayed.
    settle();
    EXPECT_TRUE(shown("dashboard_onboarding_card"));
    // The good store is put back before the directory that the other one points at is removed.
    vondi::Preferences::setInstance(prefs);
    std::filesystem::remove_all(dir);
}

// In the week's case it is 10:00 on Thursday. "ended" is over and "cancelled" is called off, so
// both are missing, while "running" is still on and gets a substitute for its empty title. The
// all-day entry leads its day, and days without entries get no heading. "sixth" lies within the
// seven days, but five entries are listed already. The events are sent out of order, so the
// sorting is tested too.
TEST_F(DashboardCardsTest, ComingUpListsTheNextWeeksEntriesOfTheConnectedCalendars) {
    struct Case {
        const char* name;
        Reply accounts;
        Reply events;
        Lines shown;  // empty: no card at all
    };
    const std::vector<Case> cases = {
        {"accounts loading", Reply::never(), events({}), {}},
        {"accounts failing", Reply::json(500, Json::object({{"error", "down"}})), events({}), {}},
        {"no accounts", accounts(0), events({eventJson("e1", "Visit", "2026-01-01T12:00:00Z", "2026-01-01T13:00:00Z")}),
         {}},
        {"nothing scheduled", accounts(1), events({}), {"Nothing scheduled in the next 7 days.", "[See all]"}},
        {"the week",
         accounts(2),
         events({
             eventJson("tomorrow", "Roof inspection", "2026-01-02T09:30:00Z", "2026-01-02T10:30:00Z"),
             eventJson("ended", "Stand-up", "2026-01-01T08:00:00Z", "2026-01-01T09:00:00Z"),
             eventJson("running", "", "2026-01-01T09:30:00Z", "2026-01-01T11:00:00Z"),
             eventJson("cancelled", "Supplier visit", "2026-01-01T13:00:00Z", "2026-01-01T14:00:00Z", "cancelled"),
             eventJson("noon", "Client call", "2026-01-01T12:00:00Z", "2026-01-01T12:30:00Z"),
             eventJson("sixth", "Weekly programme", "2026-01-06T09:00:00Z", "2026-01-06T09:30:00Z"),
             eventJson("later", "Handover", "2026-01-05T14:00:00Z", "2026-01-05T15:00:00Z"),
             allDay("show", "Trade show", "2026-01-02T00:00:00Z", "2026-01-03T00:00:00Z"),
         }),
         {"# Thu 1 Jan", "running 09:30 Untitled event", "noon 12:00 Client call", "# Fri 2 Jan",
          "show all-day Trade show", "tomorrow 09:30 Roof inspection", "# Mon 5 Jan", "later 14:00 Handover",
          "[See all]"}},
        {"events failing", accounts(1), Reply::json(500, Json::object()),
         {"Could not load your calendar."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before show(), because the new run asks for both as it starts.
        accountsReply = c.accounts;
        eventsReply = c.events;
        // 900 px is below the desktop width, where the card has its place in the column. For
        // failing replies show() also moves the clock through the retries, so the final state is
        // the one compared.
        show(900);
        EXPECT_EQ(shown("dashboard_coming_up"), !c.shown.empty());
        if (c.shown.empty()) {
            // With nothing to show the agenda must not exist at all; a hidden one would not do.
            EXPECT_EQ(find("calendar_agenda"), nullptr);
            continue;
        }
        EXPECT_EQ(labelText(named("dashboard_coming_up"), "dashboard_coming_up_title"), "Coming up");
        EXPECT_EQ(agenda(), c.shown);
    }
}

// Midnight UTC on 2 January is 16:00 on 1 January in Los Angeles and 13:00 on 2 January in
// Auckland. Converted like a timed event, the show would move to Thursday in the first zone and
// run into Saturday in the second.
TEST_F(DashboardCardsTest, AnAllDayEventKeepsItsWrittenDateInEveryZone) {
    eventsReply = events({allDay("show", "Trade show", "2026-01-02T00:00:00Z", "2026-01-03T00:00:00Z")});
    for (const char* name : {"America/Los_Angeles", "Pacific/Auckland"}) {
        SCOPED_TRACE(name);
        // Set before the run starts, so the day's limits and the entries are worked out in the
        // same zone.
        ScopedZone zone(name);
        show(900);
        EXPECT_EQ(agenda(), (Lines{"# Fri 2 Jan", "show all-day Trade show", "[See all]"}));
    }
}

TEST_F(DashboardCardsTest, SeeAllAndATappedEntryOpenTheSchedule) {
    eventsReply = events({eventJson("noon", "Client call", "2026-01-01T12:00:00Z", "2026-01-01T12:30:00Z")});
    // Each control needs a new run, as tapping the first one leaves the dashboard.
    for (const char* control : {"calendar_agenda_see_all", "calendar_agenda_row_noon"}) {
        SCOPED_TRACE(control);
        show(900);
        tap(named(control));
        ASSERT_TRUE(pumpUntil([&] { return location() != "/dashboard"; }));
        EXPECT_EQ(location(), "/schedule");
    }
}

// The same fixture in a zone with a clock change inside the coming week. The zone is a member, so
// it is in force before SetUp() begins and until the fixture is destroyed.
class DaylightSavingCardsTest : public DashboardCardsTest {
protected:
    ScopedZone zone{"Europe/London"};
    void SetUp() override {
        // Thursday 26 March 2026; the clocks go forward on Sunday 29th.
        startAfter = std::chrono::hours(24 * 84 + 10);
        // Follows the assignment because the base moves the clock by startAfter. The 84 days are
        // 31 + 28 + 25, which lead from 1 January to 26 March.
        DashboardCardsTest::SetUp();
    }
};

// The week ends at local midnight on 2 April. Summer time has begun by then, so that is 23:00 UTC
// on 1 April and the span is 167 hours. Adding 168 hours to the start would end at 01:00 local
// time instead.
TEST_F(DaylightSavingCardsTest, TheWeeksRequestRunsBetweenLocalMidnightsOnce) {
    show(900);
    const auto asked = backend.requestsTo("GET", "/go-api/calendar/events");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("from"), "2026-03-26T00:00:00.000Z");
    EXPECT_EQ(asked[0].queryValue("to"), "2026-04-01T23:00:00.000Z");
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/calendar/accounts").size(), 1u);
    // Moving the card about asks for nothing again.
    resize(1280);
    // At 1280 px the card is hidden and at 900 px it is back, and the count of requests must still
    // be one.
    resize(900);
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/calendar/events").size(), 1u);
}

// Widgets are compared by address: the same pointer after a change means that the widget was kept
// and not built again. The widths 1023 and 1024 stand on either side of the limit where the card
// leaves the column.
TEST_F(DashboardCardsTest, TheWidthMovesComingUpAndCardChangesLeaveTheListAlone) {
    own = Reply::json(200, Json::array({Json::object({{"id", "a1"}, {"name", "Job 1"}, {"category", "BASICASSESSMENT"},
                                                      {"createdAt", "2025-12-28T10:00:00Z"}})}));
    show(1023);
    EXPECT_EQ(columnOrder(), (std::vector<std::string>{"dashboard_onboarding_slot", "dashboard-stats-section",
                                                       "dashboard_coming_up_slot", "dashboard_toolbar",
                                                       "dashboard_list"}));
    EXPECT_TRUE(shown("dashboard_coming_up"));
    // Remembered while all three are on the page; the checks below compare against them.
    Gtk::Widget* card = find("dashboard_coming_up");
    Gtk::Widget* agendaView = find("calendar_agenda");
    Gtk::Widget* listed = find("assessment_card_a1");
    ASSERT_TRUE(card && agendaView && listed);

    resize(1024);
    EXPECT_FALSE(shown("dashboard_coming_up"));
    EXPECT_EQ(find("assessment_card_a1"), listed);
    resize(1023);
    EXPECT_TRUE(shown("dashboard_coming_up"));
    EXPECT_EQ(find("dashboard_coming_up"), card);
    EXPECT_EQ(find("calendar_agenda"), agendaView);
    EXPECT_EQ(find("assessment_card_a1"), listed);

    // An account change and a stage change update their cards only.
    accountsReply = accounts(0);
    // Makes the container read the accounts again, this time with an empty list as the reply.
    container->invalidate(vondi::calendarAccountsProvider);
    // The condition is needed because the card may stay up until the new reply is in, and without
    // it settle() could return too early.
    settle([&] { return !shown("dashboard_coming_up"); });
    EXPECT_FALSE(shown("dashboard_coming_up"));
    container->read(testStageProvider.notifier())->setState(CalibrationStage::inProgress);
    settle();
    EXPECT_FALSE(shown("dashboard_onboarding_card"));
    // After a change of accounts and one of stage, the assessment's card is still the widget from
    // the start, so neither change rebuilt the list.
    EXPECT_EQ(find("assessment_card_a1"), listed);
}

}  // namespace
