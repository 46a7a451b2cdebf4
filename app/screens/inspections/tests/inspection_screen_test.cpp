// The site-visit screen on the loopback backend: what shows while the visit
// loads or fails, starting a visit, the layouts by width, the lock while busy
// or recording, leaving, the status bar, the chat panel kept hidden and the
// route's result. Widgets by name, through the input driver.
#include "app/screens/inspections/inspection_screen.h"

#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/inspection_readable_width.h"

#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <ctime>
#include <filesystem>
#include <memory>

namespace quillory::inspection_screen_cases {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// The recorder's state as the test sets it.
class ScriptedVoice : public VoiceRecordingNotifier {
public:
    // Only the status changes and the rest of the recorder's state is carried over, so a test can
    // lock and unlock the screen without any real recording.
    void show(VoiceRecordingStatus status) { setState(state().copyWith(status)); }

protected:
    VoiceRecordingState build() override { return {}; }
};

// A context another screen published, which the site-visit screen must hide.
class PublishedChat : public vondi::GlobalChatContext {
public:
    // The session key differs from anything the screen sets up here, so the context stands for one
    // that belongs to another screen.
    void publish() { setState(vondi::GlobalChatContextState{.sessionKey = "other", .visible = true}); }
    // An empty state counts as not visible, so the check holds whether the screen cleared the
    // context or only marked it hidden.
    bool visible() const { return state() && state()->visible; }
};

// An action whose reply the test holds, so the session stays busy.
engine::Future<void> touch(std::shared_ptr<InspectionController> c) { co_await c->act("touch"); }

Json section(const std::string& id, const std::string& title, int position) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}});
}
Json entry(const std::string& id, std::optional<std::string> sectionId) {
    Json out = Json::object({{"id", id}, {"status", "DONE"}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}

// The fixture runs the real screen in a real window, with the backend, the recorder and the chat
// context replaced. SetUp builds the container and seeds visit "r1", open() builds the router and
// window and pushes the screen, and the tests then look widgets up by name and pump the loop until
// a condition holds. Nothing is drawn or answered unless the loop is pumped, which is why most
// checks follow a pump.
class InspectionScreenTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    // The voice and chat notifiers are made here and handed to the container through overrides, so
    // the test drives the same instances that the screen watches.
    std::shared_ptr<ScriptedVoice> voice = std::make_shared<ScriptedVoice>();
    std::shared_ptr<PublishedChat> chat = std::make_shared<PublishedChat>();
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Set by the "/home" builder and owned by the widget tree, so it is usable only once open()
    // has built that page and while the window lives.
    Gtk::Box* home = nullptr;
    // The outer optional is empty until open() has run, the future completes when the page leaves,
    // and the inner optional is empty when the page left without a result.
    std::optional<engine::Future<std::optional<InspectionRouteResult>>> opened;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's data
        // directories.
        data = std::filesystem::temp_directory_path() / ("inspection-screen-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The overrides have to be in the options before the container is built. It is then made
        // the global one before the user signs in, so the session and the screen share it.
        endRun();
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        options.overrides.push_back(voiceRecordingProvider.overrideWith([this] { return voice; }));
        options.overrides.push_back(vondi::globalChatContextProvider.overrideWith([this] { return chat; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Both entries are filed, so loading "r1" selects the first section, s1, without opening
        // it. The single named assessment gives the job label "Elm Street". Tests change this
        // record in place before opening the screen, or before a refresh.
        visits.add(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
                                 {"assessments", Json::array({Json::object({{"id", "a1"}, {"name", "Elm Street"}})})},
                                 {"sections", Json::array({section("s1", "Kitchen", 0), section("s2", "Hall", 1)})},
                                 {"entries", Json::array({entry("e1", "s1"), entry("e2", "s2")})}}));
    }
    void TearDown() override {
        // The order matters: the window goes first because its widgets use the router and the
        // scope, the pump lets their pending work finish, and the scope refers to the container
        // and so goes before the base class tears down.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
        // With an error code remove_all reports failure instead of throwing, so a directory that
        // was never created does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // The window at width on "/home"; then the screen pushed over it.
    void open(int width, InspectionTarget target, std::optional<std::string> focus = std::nullopt,
              std::optional<std::string> jobLabel = std::nullopt) {
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [this](const engine::PageContext&) {
                                                  home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                                  home->set_name("home");
                                                  return static_cast<Gtk::Widget*>(home);
                                              }});
        // A page with nothing on it, used to cover the screen without closing it.
        config.routes.push_back(engine::Route{.path = "/cover", .builder = [](const engine::PageContext&) {
                                                  auto* cover = Gtk::make_managed<Gtk::Label>("cover");
                                                  cover->set_name("cover");
                                                  return static_cast<Gtk::Widget*>(cover);
                                              }});
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        // The home page must exist before the next step, because the screen is opened from the
        // home widget.
        testing_support::pumpUntilIdle();
        // The future is kept so that a test can see later whether the page left and with which
        // result.
        opened = openInspectionScreen(*home, std::move(target), std::move(focus), std::move(jobLabel));
        ASSERT_TRUE(pumpUntil([&] { return find("InspectionScreen") != nullptr; }));
        testing_support::pumpUntilIdle();
    }
    // Opens "r1" and waits out the spinner. The function returns void because the ASSERT macros
    // need that.
    void openLoaded(int width, std::optional<std::string> focus = std::nullopt) {
        open(width, {.record = "r1"}, std::move(focus));
        ASSERT_TRUE(pumpUntil([&] { return !shown("inspection_spinner"); }));
        settleLayout();
    }
    // The condition is never met, so the loop runs for the full 50 milliseconds. That gives layout
    // work tied to the frame clock its turn, which draining the idle queue alone does not wait
    // for.
    void settleLayout() {
        testing_support::pumpUntilIdle();
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }

    InspectionScreen& screen() { return dynamic_cast<InspectionScreen&>(named("InspectionScreen")); }
    // The target is the key of the provider, so it must equal the one the screen was opened with.
    // The default matches openLoaded(), and a standalone visit needs an empty target.
    std::shared_ptr<InspectionController> controller(InspectionTarget target = {.record = "r1"}) {
        return container->read(inspectionProvider(target).notifier());
    }
    // Answers null once the window is reset, so waiting conditions can run between two openings.
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // A missing widget throws with its name, which fails the test with a message that tells which
    // one it was.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // Stricter than find(): the widget must exist, be visible and be mapped. Tests use find() to
    // show that a widget was not built at all, and shown() where it may exist but be hidden.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // The client retries a failed request after a pause on the virtual clock.
    bool untilOnVirtualClock(const std::function<bool()>& done) {
        // Each round waits up to 20 milliseconds of real time and then moves the virtual clock by
        // half a second. The 120 rounds cover 60 virtual seconds of retry pauses in about 2.4 real
        // seconds.
        for (int i = 0; i < 120; ++i) {
            if (pumpUntil(done, std::chrono::milliseconds(20))) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return done();
    }
    // The busy bar keeps its place and shows only while busy.
    bool busyBarShown() { return shown("inspection_busy_bar") && named("inspection_busy_bar").get_opacity() > 0; }
    std::string text(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    std::size_t gets(const std::string& path) { return backend.requestsTo("GET", path).size(); }
    bool sensitive(std::string_view name) { return named(name).is_sensitive(); }
};

TEST_F(InspectionScreenTest, ANewVisitShowsTheStartAndAsksForNothing) {
    open(900, {});
    EXPECT_EQ(text("inspection_title"), "Start site visit");
    EXPECT_TRUE(shown("start_view"));
    EXPECT_FALSE(find("inspection_back"));
    EXPECT_FALSE(find("inspection_finish"));
    EXPECT_FALSE(find("inspection_options"));
    // Other requests, such as those of signing in, may have been recorded, so the check goes by
    // path: a new visit must not ask for any inspection before it is started.
    for (const auto& request : backend.requests()) EXPECT_EQ(request.path.find("/inspections"), std::string::npos) << request.path;
}

TEST_F(InspectionScreenTest, ARecordShowsOnlyTheSpinnerUntilItArrives) {
    // The backend holds its answer for this id, which keeps the loading state in place long enough
    // to look at it.
    visits.held.insert("r1");
    open(900, {.record = "r1"});
    // The request has to be waiting at the backend before it can be released below.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(shown("inspection_spinner"));
    EXPECT_FALSE(shown("inspection_body"));
    backend.releasePending(Reply::json(200, visits.record("r1")));
    ASSERT_TRUE(pumpUntil([&] { return !shown("inspection_spinner"); }));
    EXPECT_EQ(text("inspection_title"), "Unit 4");
    EXPECT_EQ(text("inspection_job_label"), "Elm Street");
}

TEST_F(InspectionScreenTest, AFailedLoadShowsTheErrorAboveTheStartAndRetryLoadsAgain) {
    visits.broken.insert("r1");
    open(900, {.record = "r1"});
    // The error appears only after the client's own retries are used up, so the virtual clock has
    // to move.
    ASSERT_TRUE(untilOnVirtualClock([&] { return shown("inspection_error_text"); }));
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // cause after it open.
    EXPECT_EQ(text("inspection_error_text").rfind("Could not refresh site visit: ", 0), 0u) << text("inspection_error_text");
    EXPECT_TRUE(shown("start_view"));
    // Counted after the automatic retries have ended. The backend is repaired before the tap, so
    // the retry needs exactly one more request.
    const std::size_t before = gets("/go-api/inspections/r1");
    visits.broken.clear();
    testing_support::tap(named("inspection_error_retry"));
    ASSERT_TRUE(untilOnVirtualClock([&] { return shown("section_list"); }));
    EXPECT_EQ(gets("/go-api/inspections/r1"), before + 1);
    EXPECT_FALSE(shown("inspection_error_banner"));
}

TEST_F(InspectionScreenTest, StartingStandaloneSendsWhatWasGivenAndOpensCapture) {
    open(900, {});
    // The first start is answered with an error, so that the second one below is a retry from the
    // same screen.
    visits.startReplies.push_back(Reply::json(500, Json::object({{"error", "try later"}})));
    // start() is called directly on the screen, so this covers what the screen does with the
    // values and not how the start view collects them.
    screen().start({.briefing = "", .peoplePresent = {"tenant"}, .captureNow = true});
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_error_banner"); }));
    // A failure keeps the start.
    EXPECT_TRUE(shown("start_view"));
    EXPECT_EQ(text("inspection_title"), "Start site visit");

    screen().start({.title = "Unit 9", .propertyId = "p1", .briefing = "Roof", .peoplePresent = {"insured", "tenant"},
                    .briefingRecordingId = "rec-7", .captureNow = true});
    // The visit is created first and the insured's presence follows as a separate action. Waiting
    // for that action and for the end of busy makes sure that both requests are done before they
    // are counted.
    ASSERT_TRUE(pumpUntil([&] { return !visits.actionBodies("insured_present").empty() && !controller({})->state().busy; }));
    testing_support::pumpUntilIdle();
    const std::vector<Json> starts = visits.startBodies();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/inspections").size(), 2u);
    // The same key both times: the backend's guard against a second visit.
    EXPECT_EQ(starts[0].at("startKey"), starts[1].at("startKey"));
    EXPECT_FALSE(starts[0].at("startKey").get<std::string>().empty());
    // Fields that were not given are missing from the body, while the empty briefing is sent. The
    // second body below carries all of them under the same key.
    EXPECT_EQ(starts[0], Json::object({{"startKey", starts[0].at("startKey")}, {"briefing", ""},
                                       {"peoplePresent", Json::array({"tenant"})}}));
    EXPECT_EQ(starts[1], Json::object({{"startKey", starts[0].at("startKey")}, {"title", "Unit 9"}, {"propertyId", "p1"},
                                       {"briefing", "Roof"}, {"peoplePresent", Json::array({"insured", "tenant"})},
                                       {"briefingRecordingId", "rec-7"}}));
    // Only the second start lists "insured", and it leads to a single action.
    const auto insured = visits.actionBodies("insured_present");
    ASSERT_EQ(insured.size(), 1u);
    EXPECT_EQ(insured[0].at("insuredPresent"), Json(true));
    // Asking to capture at once skips the suggestions and opens the section view, so that
    // capturing can begin straight away, in narrow windows too.
    EXPECT_EQ(screen().screenState().step, InspectionStep::working);
    EXPECT_TRUE(screen().screenState().sectionOpened);
    EXPECT_EQ(text("inspection_title"), "Unit 9");
}

TEST_F(InspectionScreenTest, StartingOnAnAssessmentWithoutCaptureOffersSuggestions) {
    open(900, {.assessment = "a7"});
    // Neither captureNow nor the people present are given, so the next step is the suggestions and
    // no presence action is sent.
    screen().start({.briefing = "Kitchen leak"});
    ASSERT_TRUE(pumpUntil([&] { return shown("suggestions_view"); }));
    // A visit on an assessment is created under that assessment's path, not under the general
    // inspections path that a standalone start uses.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a7/inspection").size(), 1u);
    EXPECT_TRUE(visits.actionBodies("insured_present").empty());
    EXPECT_EQ(text("inspection_title"), "Suggested sections");
    EXPECT_EQ(named("inspection_back").get_tooltip_text(), "Back");
}

TEST_F(InspectionScreenTest, NarrowWindowsShowTheListAloneThenTheSection) {
    // 719 is the widest window that still shows one column at a time.
    openLoaded(719);
    // All filed: the first section, not opened.
    EXPECT_EQ(screen().screenState().selectedSectionId, std::optional<std::string>("s1"));
    EXPECT_TRUE(shown("section_list"));
    // The section view is not built at all, although s1 is selected: in a narrow window the
    // selection alone does not show it, it has to be opened.
    EXPECT_FALSE(find("section_view"));
    EXPECT_FALSE(find("inspection_back"));
    EXPECT_FALSE(shown("inspection_capture_area"));
    testing_support::tap(named("section-row-s2"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section-view-s2"); }));
    EXPECT_FALSE(find("section_list"));
    EXPECT_TRUE(shown("inspection_capture_area"));
    // The tooltip names where the step leads: "Sections" from an opened section, and "Back" from a
    // step such as the suggestions.
    EXPECT_EQ(named("inspection_back").get_tooltip_text(), "Sections");
    testing_support::tap(named("inspection_back"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
    EXPECT_FALSE(find("inspection_back"));
}

TEST_F(InspectionScreenTest, FromSevenTwentyTheListStandsBesideTheSectionInItsColumn) {
    // The three widths are the lower and upper end of the 300 column and the start of the 360 one.
    for (const auto& [width, column] : std::vector<std::pair<int, int>>{{720, 300}, {1099, 300}, {1100, 360}}) {
        SCOPED_TRACE(width);
        openLoaded(width);
        EXPECT_TRUE(shown("section_list"));
        EXPECT_TRUE(shown("section-view-s1"));
        EXPECT_TRUE(shown("inspection_capture_area"));
        // The capture bar at its foot: Photo, Talk and Type, at most 520 wide.
        EXPECT_TRUE(shown("inspection_capture_photo") && shown("inspection_capture_talk") && shown("inspection_capture_type"));
        EXPECT_LE(named("inspection_capture_bar_row").get_allocated_width(), 520);
        EXPECT_FALSE(find("inspection_back"));
        EXPECT_EQ(named("inspection_list_column").get_allocated_width(), column);
        // The next round builds a new router and window, so the old screen is taken down first and
        // its pending work finished.
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(InspectionScreenTest, WhileLockedNothingLeavesAndAPopShowsTheNotice) {
    openLoaded(1280);
    // The test moves to the finish step first, so that there is a step back, which the lock must
    // hold back as well.
    testing_support::tap(named("inspection_finish"));
    ASSERT_TRUE(pumpUntil([&] { return shown("finish_view"); }));
    const std::vector<const char*> controls = {"inspection_back", "inspection_options"};
    struct Lock {
        const char* what;
        std::function<void()> on;
        std::function<void()> off;
    };
    // The reply is withheld, so the action and with it the busy state last until the test releases
    // an answer.
    visits.actionReplies.push_back(Reply::never());
    // Lives outside the rows because one lambda starts the action and the other waits for it to
    // end.
    std::optional<engine::Future<bool>> held;
    // Each row gives a way into the lock and the matching way out. All three lead to the same
    // checks, since the screen treats a running request, a recorder getting ready and a running
    // recording alike.
    const std::vector<Lock> locks = {
        {"busy",
         [&] {
             auto c = controller();
             held = c->perform([c] { return touch(c); });
             ASSERT_TRUE(pumpUntil([&] { return c->state().busy; }));
         },
         [&] {
             backend.releasePending(Reply::json(200, visits.record("r1")));
             ASSERT_TRUE(pumpUntil([&] { return held->isDone(); }));
         }},
        {"preparing", [&] { voice->show(VoiceRecordingStatus::preparing); }, [&] { voice->show(VoiceRecordingStatus::idle); }},
        {"recording", [&] { voice->show(VoiceRecordingStatus::recording); }, [&] { voice->show(VoiceRecordingStatus::idle); }},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.what);
        lock.on();
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(screen().locked());
        for (const char* name : controls) EXPECT_FALSE(sensitive(name)) << name;
        // pop() answers false both when the lock refuses and when the screen only takes a step
        // back. The notice and the unchanged finish view show that it was refused here.
        EXPECT_FALSE(router->pop());
        testing_support::pumpUntilIdle();
        EXPECT_EQ(controller()->state().notice, std::optional<std::string>("Keep or discard the current capture before leaving"));
        EXPECT_TRUE(shown("finish_view"));
        // The notice is cleared so that the next row has to produce its own.
        controller()->dismissNotice();
        lock.off();
        testing_support::pumpUntilIdle();
    }
    // In the sections step the title and "Finish" lock too.
    EXPECT_FALSE(router->pop());  // unlocked with a step back: the step back
    ASSERT_TRUE(pumpUntil([&] { return shown("section-view-s1"); }));
    voice->show(VoiceRecordingStatus::recording);
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(sensitive("inspection_finish"));
    EXPECT_FALSE(sensitive("inspection_title_button"));
    voice->show(VoiceRecordingStatus::idle);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(sensitive("inspection_title_button"));
    // Unlocked without a step back: the page goes, and completes with none.
    EXPECT_TRUE(router->pop());
    ASSERT_TRUE(pumpUntil([&] { return opened->isDone(); }));
    EXPECT_FALSE(opened->value().has_value());
}

TEST_F(InspectionScreenTest, TheTitleOpensTheDetailsAndTitlesShowAsTyped) {
    // The title holds a tag and an entity that would change if the label read it as markup. It is
    // set before loading, so it comes in as data from the backend.
    visits.record("r1")["title"] = "<b>&amp; Unit";
    openLoaded(1280);
    EXPECT_EQ(text("inspection_title"), "<b>&amp; Unit");
    EXPECT_EQ(named("inspection_title_button").get_tooltip_text(), "Site visit details");
    testing_support::tap(named("inspection_title_button"));
    ASSERT_TRUE(pumpUntil([&] { return shown("details_view"); }));
    EXPECT_EQ(text("inspection_title"), "Site visit details");
    // The details keep the finish button in the header, while the capture area belongs to the
    // sections step and goes.
    EXPECT_TRUE(shown("inspection_finish"));
    EXPECT_FALSE(shown("inspection_capture_area"));
}

// ICU's default locale and zone as a case found them, put back when it ends: the program's
// other cases format with the process's own.
struct KeptIcuDefaults {
    // Members are filled when the object is made, so it has to be made before the test changes a
    // default.
    icu::Locale locale = icu::Locale::getDefault();
    // createDefault() hands over a copy that the caller owns, hence the unique_ptr.
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
    ~KeptIcuDefaults() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
        // adoptDefault() takes ownership of the zone, so the pointer is released to it and not
        // freed a second time here.
        icu::TimeZone::adoptDefault(zone.release());
    }
};

TEST_F(InspectionScreenTest, TheStatusBarShowsOneMessageByPrecedence) {
    const KeptIcuDefaults keptIcuDefaults;
    // setDefault() wants a status it can write to. The temporary provides one that lasts until the
    // end of the statement.
    icu::Locale::setDefault(icu::Locale("en_GB"), *std::make_unique<UErrorCode>(U_ZERO_ERROR));
    // With UTC as the default zone, the time in the message can be compared with the one that
    // gmtime gives below.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    openLoaded(1280);
    auto c = controller();
    EXPECT_FALSE(shown("inspection_status_bar"));

    visits.offline = true;
    // The visit is already loaded, so a refresh without a connection keeps showing it and records
    // since when it is out of date.
    settle(c->refresh());
    ASSERT_TRUE(c->state().offlineSince);
    // The state holds milliseconds and strftime works from seconds. "%H:%M" takes five characters
    // and the ending null, which fits in the eight of the buffer.
    const std::time_t since = c->state().offlineSince->millisecondsSinceEpoch() / 1000;
    char clock[8];
    std::strftime(clock, sizeof clock, "%H:%M", std::gmtime(&since));
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_status_text"); }));
    EXPECT_EQ(text("inspection_status_text"), std::string("Offline. Showing this site visit as of ") + clock +
                                                  "; what you capture is kept on this device.");
    // The offline message describes a condition and cannot be dismissed, unlike the notice that
    // follows.
    EXPECT_FALSE(find("inspection_status_close"));

    // The notice outranks the offline message but does not replace it: once dismissed, the offline
    // text is back. The tags show that the text is not read as markup.
    c->showNotice("Saved <i>on</i> this device");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_status_text"), "Saved <i>on</i> this device");
    EXPECT_EQ(named("inspection_status_close").get_tooltip_text(), "Dismiss");
    testing_support::tap(named("inspection_status_close"));
    ASSERT_TRUE(pumpUntil([&] { return !c->state().notice; }));
    EXPECT_EQ(text("inspection_status_text").rfind("Offline. ", 0), 0u);

    int undone = 0;
    // An undo offer without a saved section has no button to drop one.
    c->offerUndo({.label = "Kitchen removed", .undo = [&undone]() -> engine::Future<void> {
                      ++undone;
                      co_return;
                  }});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_status_text"), "Kitchen removed");
    EXPECT_FALSE(find("inspection_status_drop"));
    // The new offer takes the place of the first. It names a saved section, which is what brings
    // up "Don't keep".
    c->offerUndo({.label = "Saved section removed", .undo = [&undone]() -> engine::Future<void> {
                      ++undone;
                      co_return;
                  },
                  .savedSectionId = "saved-1"});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_status_text"), "Saved section removed");
    EXPECT_EQ(static_cast<Gtk::Button&>(named("inspection_status_drop")).get_label(), "Don't keep");
    testing_support::tap(named("inspection_status_undo"));
    // Both offers add to the same counter, so a count of one shows that a single tap ran a single
    // undo.
    ASSERT_TRUE(pumpUntil([&] { return undone == 1; }));

    // A conflict wins over a notice.
    visits.offline = false;
    // The refresh with the connection back ends the offline state before the conflict is tried.
    settle(c->refresh());
    c->showNotice("Still here");
    // One conflict is set up: the first edit runs into it and returns false, and the reapplied one
    // further down goes through.
    visits.conflictsLeft = 1;
    EXPECT_FALSE(settle(c->patchEntry(*c->currentEntry("e1"), Json::object({{"status", "OPEN"}}), "Status changed")));
    ASSERT_TRUE(c->state().conflict);
    // The notice is set again while the conflict stands, so that both are there when the bar is
    // read.
    c->showNotice("Still here");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("inspection_status_text"), InspectionController::conflictMessage);
    EXPECT_TRUE(sensitive("inspection_status_reapply"));
    testing_support::tap(named("inspection_status_reapply"));
    ASSERT_TRUE(pumpUntil([&] { return !c->state().conflict && !c->state().busy; }));
    // Read from the backend's record, so this shows that the edit arrived there and not just on
    // the screen.
    EXPECT_EQ(visits.record("r1")["entries"][0].value("status", ""), "OPEN");
    testing_support::pumpUntilIdle();
    // The edit that landed offers its undo, over the notice.
    EXPECT_EQ(text("inspection_status_text"), "Status changed");
}

TEST_F(InspectionScreenTest, BusyAndUndoOffersLeaveTheStepAlone) {
    openLoaded(1280);
    // The marks sit on the widget objects themselves. A rebuilt list or section view would have
    // the same name but no mark, and would lose things like scroll position and focus.
    testing_support::markWidget(named("section_list"), "before");
    testing_support::markWidget(named("section_view"), "before");
    auto c = controller();
    visits.actionReplies.push_back(Reply::never());
    auto held = c->perform([c] { return touch(c); });
    ASSERT_TRUE(pumpUntil([&] { return busyBarShown(); }));
    // Undo may be offered while a request is running, but its button stays insensitive until the
    // request is done.
    c->offerUndo({.label = "Removed", .undo = []() -> engine::Future<void> { co_return; }});
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(sensitive("inspection_finish"));
    EXPECT_FALSE(sensitive("inspection_status_undo"));
    EXPECT_TRUE(testing_support::hasMark(named("section_list"), "before"));
    EXPECT_TRUE(testing_support::hasMark(named("section_view"), "before"));
    // The answer carries the same content as before, so the screen has no reason to rebuild its
    // step.
    backend.releasePending(Reply::json(200, visits.record("r1")));
    ASSERT_TRUE(pumpUntil([&] { return held.isDone() && !busyBarShown(); }));
    // The same record again: still the same widgets.
    EXPECT_TRUE(testing_support::hasMark(named("section_view"), "before"));
}

TEST_F(InspectionScreenTest, TheAudioNoteShowsWhileAudioIsOnItsWayAndNotOnceSignedOff) {
    // Set in the backend's record before opening, so the note has to come from the loaded visit
    // and not from something this device recorded.
    visits.record("r1")["entries"][0]["audioPending"] = true;
    openLoaded(1280);
    EXPECT_TRUE(shown("inspection_audio_note_text"));
    EXPECT_EQ(text("inspection_audio_note_text"),
              "Audio is being delivered or transcribed. Sign off becomes available once it has arrived.");
    // The entry still says that its audio is pending, so it is the signed-off status alone that
    // takes the note away.
    visits.record("r1")["status"] = "SIGNED_OFF";
    settle(controller()->refresh());
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shown("inspection_audio_note"));
    EXPECT_TRUE(shown("signed_off_actions"));
    // Once signed off, the visit can no longer be finished or added to: its own actions stand in
    // place of the finish button and the capture area.
    EXPECT_FALSE(find("inspection_finish"));
    EXPECT_FALSE(shown("inspection_capture_area"));
}

TEST_F(InspectionScreenTest, TheSeededVisitsWithAudioOnItsWaySayItAndTheSignedOffOneDoesNot) {
    testing_support::seedSiteVisits(visits);
    for (const auto& [id, note] : std::vector<std::pair<std::string, bool>>{{"sv-audio", true}, {"sv-walk", true}, {"sv-done", false}}) {
        SCOPED_TRACE(id);
        // open() is used with each id, followed by the same waiting that openLoaded() does for
        // "r1".
        open(1280, {.record = id});
        ASSERT_TRUE(pumpUntil([&] { return !shown("inspection_spinner"); }));
        settleLayout();
        EXPECT_EQ(shown("inspection_audio_note_text"), note);
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(InspectionScreenTest, AFocusEntryOpensItsSectionOrSaysItIsGone) {
    // A deleted entry that still names its section: the link can open s2 although the observation
    // itself is gone.
    visits.record("r1")["entries"].push_back(Json::object({{"id", "e9"}, {"sectionId", "s2"}, {"status", "DONE"},
                                                          {"deletedAt", "2026-01-01T00:00:00Z"}}));
    // At 600 a section is visible only when it was opened, so seeing s2 shows that the focus both
    // selected and opened it.
    open(600, {.record = "r1"}, "e2");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-view-s2"); }));
    EXPECT_FALSE(shown("inspection_error_banner"));
    window.reset();
    testing_support::pumpUntilIdle();
    open(600, {.record = "r1", .assessment = "a1"}, "e9");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-view-s2"); }));
    // Opening the section and reporting the missing entry happen together, neither replaces the
    // other.
    EXPECT_EQ(text("inspection_error_text"), "The linked observation is not available in this site visit.");
}

TEST_F(InspectionScreenTest, TheChatPanelIsHiddenAfterTheFrameAndOnReturn) {
    // The notifier is read first so that the container has created it before the test publishes
    // through it.
    container->read(vondi::globalChatContextProvider.notifier());
    chat->publish();
    openLoaded(1280);
    // The hiding happens after the frame, so it has to be waited for.
    ASSERT_TRUE(pumpUntil([&] { return !chat->visible(); }));
    // Covered: not the active route, so a change there hides nothing.
    engine::unawaited(router->push("/cover"));
    ASSERT_TRUE(pumpUntil([&] { return shown("cover"); }));
    chat->publish();
    // The notice changes the state that the screen listens to. If the screen still hid the panel
    // while covered, this would set it off, and the cover's own chat context would be lost.
    controller()->showNotice("Changed while covered");
    settleLayout();
    EXPECT_TRUE(chat->visible());
    // Shown again: hidden once more.
    router->pop();
    ASSERT_TRUE(pumpUntil([&] { return !chat->visible(); }));
    // Gone: a later publication stays.
    EXPECT_TRUE(router->pop());
    ASSERT_TRUE(pumpUntil([&] { return opened->isDone(); }));
    chat->publish();
    // Again a change that would reach the screen if it were still listening after it left.
    controller()->showNotice("After leaving");
    settleLayout();
    EXPECT_TRUE(chat->visible());
}

TEST_F(InspectionScreenTest, ASignedOffVisitsGeneratedAssessmentIsTheRouteResult) {
    visits.record("r1")["status"] = "SIGNED_OFF";
    // A narrow window with an opened section is chosen because it has a step back, which an
    // ordinary pop would take instead of leaving.
    openLoaded(600);
    testing_support::tap(named("section-row-s2"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section-view-s2"); }));
    // A step back stands, yet the result leaves.
    testing_support::tap(named("signed_off_generate"));
    ASSERT_TRUE(pumpUntil([&] { return shown("signed_off_view"); }));
    testing_support::tap(named("signed_off_view"));
    ASSERT_TRUE(pumpUntil([&] { return opened->isDone(); }));
    ASSERT_TRUE(opened->value());
    // The route hands back the assessment and the session to its opener, which can go on from
    // there after the page has closed.
    EXPECT_EQ(*opened->value(), (InspectionRouteResult{.assessmentId = "a1", .sessionId = "sess-run-1"}));
}

TEST_F(InspectionScreenTest, ThePanelKitShowsItsTextsAsGivenWithinTheReadableWidth) {
    // The start screen is opened only because open() also builds the home page, which hosts the
    // widgets below.
    open(1280, {});
    auto* readable = Gtk::make_managed<InspectionReadableWidth>(kInspectionReadableMaxWidth);
    auto* panel = Gtk::make_managed<InspectionPanel>(InspectionPanelOptions{.icon = "home", .title = "Kitchen <b>&"});
    panel->content().pack_start(*Gtk::make_managed<InspectionStat>("photo_camera", "3", inspectionCount(3, "photo")), false, false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*panel, false, false);
    readable->add(*column);
    home->pack_start(*readable, true, true);
    home->show_all();
    // The widgets were added while the screen covered the home page. Popping it brings them into
    // view, so that they are given a size.
    router->pop();
    settleLayout();
    EXPECT_EQ(text("inspection_panel_title"), "Kitchen <b>&");
    EXPECT_EQ(text("inspection_stat_value"), "3");
    EXPECT_EQ(text("inspection_stat_caption"), "3 photos");
    // The column fills the readable width exactly, since the page in this window is wider than
    // that limit.
    EXPECT_EQ(column->get_allocated_width(), kInspectionReadableMaxWidth);
    // At the top centre of the page.
    int x = 0, y = 0;
    column->translate_coordinates(*home, 0, 0, x, y);
    // The space left over is split evenly, so the column begins at half of it. The measure is
    // taken relative to the home box, not the window.
    EXPECT_EQ(x, (home->get_allocated_width() - kInspectionReadableMaxWidth) / 2);
    EXPECT_EQ(y, 0);
}

}  // namespace
}  // namespace quillory::inspection_screen_cases
