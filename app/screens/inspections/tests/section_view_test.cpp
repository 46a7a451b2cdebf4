// The section view and the room guide on the loopback backend: what each view
// shows, renaming by the title, the hidden sensitive notes, the walk between
// sections, the guide's request, its loading, failure, steps and actions,
// rows kept in place across records, and the view reached from the list.
#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/sections/room_gaps_guide.h"
#include "app/screens/inspections/sections/section_view.h"

#include "app/services/providers/inspection_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

namespace quillory::section_view_cases {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using vondi::Json;

// Positions count from zero, while the view's label counts from one: Hall at position 1 is
// expected to read "SECTION 2 OF 3".
Json section(const std::string& id, const std::string& title, int position, bool sensitive = false) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}, {"sensitive", sensitive}});
}
// Without a sectionId the key is left out altogether instead of being set to null, and that is how
// an entry counts as unfiled. The updatedAt value starts as "v1", so a test that changes an entry
// in place sets a new one along with the change.
Json entry(const std::string& id, std::optional<std::string> sectionId, const char* status = "DONE",
           const std::string& label = "") {
    Json out = Json::object({{"id", id}, {"status", status}, {"kind", "NOTE"}, {"label", label}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}

// Every capture action called, as "<action>:<gap label>".
struct Recorder {
    // Calls from every set of actions made by one recorder land in this list in call order, so a
    // test that swaps the view's actions midway still reads one running log.
    std::vector<std::string> calls;
    // The returned callbacks hold a pointer to this recorder, so it has to outlive any view they
    // are given to. The two arguments do not affect the callbacks; they set the capture state the
    // guide draws, that is whether a recording runs and which entry it goes into.
    EntryCaptureActions actions(bool recording = false, std::optional<std::string> into = std::nullopt) {
        auto note = [this](const char* name) {
            // The name is captured as a pointer, which works because each one is a string literal.
            // A request without a check is logged with "-", so a capture made outside a guide step
            // can be told from one made for a gap.
            return [this, name](CaptureTarget request) {
                calls.push_back(std::string(name) + ":" + (request.check ? request.check->label : "-"));
            };
        };
        return {.photo = note("photo"), .type = note("type"), .importAudio = note("audio"), .voice = note("voice"),
                .recording = recording, .recordingEntryId = std::move(into)};
    }
};

// Each test gets a signed-in user, one seeded record "r1" and a shown but empty window; open()
// then puts the view under test into it. Tests change the record on the fake backend and call
// refresh() to have the view take it in.
class SectionViewTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // Both are plain pointers to widgets that the window's tree owns. They are valid while that
    // window lives, and view is replaced by each open(), so a reference kept from before a second
    // open() must not be used.
    Gtk::Box* host = nullptr;
    SectionView* view = nullptr;
    Recorder recorder;
    // What the view reported through its callbacks, in order. The callbacks do nothing else, so
    // the view under test stays on its section until the test opens another.
    std::vector<std::string> events;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's directory.
        // Tests within one process share the path, which TearDown() empties by removing it.
        data = std::filesystem::temp_directory_path() / ("section-view-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        endRun();
        // The container is built after XDG_DATA_HOME is set, so that whatever looks up the data
        // directory from here on gets the temporary one. It becomes the global container before
        // the sign-in, so session, scope and controller() all work on the same one.
        container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        // The scope refers to this container, so it is made after the container and released
        // before the base class tears down.
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Kitchen: two done, one open; Hall: none; Bedroom: sensitive, three; one unfiled.
        visits.add(Json::object(
            {{"id", "r1"}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
             {"sections", Json::array({section("s1", "Kitchen", 0), section("s2", "Hall", 1),
                                       section("s3", "Bedroom", 2, true)})},
             {"entries", Json::array({entry("e1", "s1", "DONE", "Ceiling stain"), entry("e2", "s1", "OPEN", "Moisture"),
                                      entry("e3", "s1", "DONE", "Cause"), entry("b1", "s3"), entry("b2", "s3"),
                                      entry("b3", "s3"), entry("u1", std::nullopt)})}}));
        // The window is shown and laid out before any view exists. Views are then added to a host
        // that already has a size, which the list needs to decide how many rows to build.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        layer->setContent(*host);
        window->add(*layer);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        // The order matters: the widgets go first, while the scope they listen through still
        // exists, then pending loop work runs, then the scope goes, and the session comes last.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
        // With an error code, remove_all does not throw when the directory was not created or
        // cannot be removed, so cleaning up does not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Replaces the current view with a new one, so state held in the old view, such as notes
    // revealed by a tap or an open guide, is gone. A missing sectionId opens the unfiled entries;
    // a focus entry narrows the view to that one card.
    void open(std::optional<std::string> sectionId, std::optional<std::string> focus = std::nullopt,
              EntryCaptureActions actions = {}) {
        // get_children() returns its own vector, so deleting the children while walking it is
        // fine. Deleting a widget also takes it out of the host.
        for (Gtk::Widget* child : host->get_children()) delete child;
        view = Gtk::make_managed<SectionView>(scope->ref(), SectionViewInputs{
            .target = target(), .sectionId = std::move(sectionId), .focusEntryId = std::move(focus),
            .captureActions = std::move(actions),
            .onShowAll = [this] { events.push_back("show all"); },
            .onSelect = [this](std::optional<std::string> id) { events.push_back("select " + id.value_or("-")); },
            .onFinish = [this] { events.push_back("finish"); }});
        host->pack_start(*view, true, true);
        view->show_all();
        // The header is the sign that the record has arrived. A failed ASSERT here leaves open()
        // but not the calling test, whose following lines still run.
        ASSERT_TRUE(pumpUntil([&] { return find("section-view-header") != nullptr; }));
        settle();
    }
    InspectionTarget target() const { return InspectionTarget{.record = "r1"}; }
    // Reads the controller from the container under the same target the view is given, so a
    // refresh or a write started here shows up in the view.
    std::shared_ptr<InspectionController> controller() {
        return container->read(inspectionProvider(target()).notifier());
    }
    // The condition is always false, so the middle call keeps the main loop running for its full
    // 50 ms. That lets short timers and layout passes happen which an idle loop alone would not
    // wait for; the last call then handles what they queued.
    void settle() {
        testing_support::pumpUntilIdle();
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    // Starts the reload without awaiting it and waits for the loading flag to clear. A timeout is
    // not reported here, so callers check what they expect on screen afterwards.
    void refresh() {
        engine::unawaited(controller()->refresh());
        pumpUntil([&] { return !controller()->state().loading; });
        settle();
    }
    // Waits for a write to end while moving the test clock, so delays measured on that clock pass
    // without real waiting. At most 60 rounds run, each up to 50 ms of real time and 500 ms on the
    // clock: about 3 seconds of waiting for 30 seconds of test time. The loop ends as soon as busy
    // clears.
    void idle() {
        for (int i = 0; i < 60 && !pumpUntil([&] { return !controller()->state().busy; }, std::chrono::milliseconds(50)); ++i) {
            clock->advance(std::chrono::milliseconds(500));
        }
        settle();
    }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // Throws with the missing name, so the test fails with a readable message instead of
    // dereferencing null. Use find() where a widget may rightly be absent.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // The cast is to a reference, so a name that belongs to another kind of widget throws
    // std::bad_cast. button() works the same way.
    std::string text(std::string_view name) { return dynamic_cast<Gtk::Label&>(named(name)).get_text(); }
    // What the shown cards draw under a part's name ("entry-title", "entry-text").
    std::vector<std::string> texts(std::string_view name) {
        std::vector<std::string> out;
        for (Gtk::Widget* w : testing_support::widgetTree(*window)) {
            auto* card = dynamic_cast<EntryCard*>(w);
            if (!card) continue;
            // Cards that do not draw the part add nothing. An empty result therefore means either
            // no cards or no card showing that part, and rows outside the built range are not
            // counted at all.
            if (auto shown = card->shownText(name)) out.push_back(*shown);
        }
        return out;
    }
    // Taken from the list's keys and not from widgets, so it also covers rows that are not built
    // because they are scrolled out of view.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const auto& key : view->list().keys()) out.push_back(key.text());
        return out;
    }
    Gtk::Button& button(std::string_view name) { return dynamic_cast<Gtk::Button&>(named(name)); }
    // Needs an open section whose tools row offers the button, so one with entries and with the
    // guide closed. It waits for the guide itself, not for the answer to its check, so tests can
    // look at the loading state.
    void openGuide() {
        testing_support::click(button("section-view-whats-missing"));
        ASSERT_TRUE(pumpUntil([&] { return find("room_gaps_guide") != nullptr; }));
        settle();
    }
    // The log keeps growing over a test, so a second check is seen as a count of two. The path is
    // fixed to Kitchen, the section the guide tests open.
    std::vector<testing_support::LoggedRequest> gapRequests() {
        return backend.requestsTo("POST", "/go-api/inspections/r1/sections/s1/gaps");
    }
};

TEST_F(SectionViewTest, TheUnfiledViewHasNoEditToolsGuideOrNavigation) {
    open(std::nullopt);
    EXPECT_EQ(text("section-view-label"), "TO SORT");
    EXPECT_EQ(text("section-view-title-text"), "Needs a section");
    EXPECT_EQ(text("section-view-status"), "Tap Move to section on each one");
    EXPECT_FALSE(find("section-view-rename"));
    EXPECT_FALSE(find("section-view-whats-missing"));
    // Of the seven seeded entries just u1 has no section. The "waiting" row is there as in a
    // section, but the "navigation" row is not, since unfiled entries have no place in the walk.
    EXPECT_EQ(rows(), (std::vector<std::string>{"header", "tools", "entry:u1", "waiting"}));
    EXPECT_FALSE(find("section-view-navigation"));
    // A tap on the title starts no editing.
    testing_support::click(button("section-view-title"));
    settle();
    EXPECT_FALSE(find("section-view-title-field"));
}

TEST_F(SectionViewTest, AFocusEntryShowsOneCardAndShowAll) {
    open("s1", "e2");
    // Kitchen has three entries, yet one row remains, and the waiting and navigation rows go too.
    // The way back to the whole section is the "show all" callback tested below.
    EXPECT_EQ(rows(), (std::vector<std::string>{"header", "tools", "entry:e2"}));
    EXPECT_EQ(texts("entry-title"), std::vector<std::string>{"Moisture"});
    EXPECT_FALSE(find("section-view-whats-missing"));
    EXPECT_FALSE(find("section_waiting_captures"));
    EXPECT_FALSE(find("section-view-navigation"));
    testing_support::click(button("section-view-show-all"));
    EXPECT_EQ(events, std::vector<std::string>{"show all"});
}

TEST_F(SectionViewTest, RenamingByTheTitle) {
    // Hall is used because it has no entries, which lets one test cover the empty panel as well as
    // the rename.
    open("s2");
    EXPECT_EQ(text("section-view-label"), "SECTION 2 OF 3");
    EXPECT_EQ(text("section-view-status"), "No observations yet");
    EXPECT_EQ(named("section-view-rename").get_tooltip_text(), "Rename section");
    // No observations yet: nothing to check, the empty panel.
    EXPECT_FALSE(find("section-view-whats-missing"));
    EXPECT_EQ(text("section-view-empty-hint"), "Everything you capture now lands here.");
    testing_support::click(button("section-view-title"));
    ASSERT_TRUE(pumpUntil([&] { return find("section-view-title-field") != nullptr; }));
    settle();
    auto& field = dynamic_cast<Gtk::Entry&>(named("section-view-title-field"));
    EXPECT_EQ(field.get_text(), "Hall");
    EXPECT_TRUE(field.is_focus());
    // The spaces at both ends are there to be trimmed: the request below must carry "Entrance
    // hall".
    field.set_text("  Entrance hall ");
    field.activate();
    // The rename is a write, so the test waits for busy to clear before it looks at the request
    // and the closed field.
    idle();
    EXPECT_FALSE(find("section-view-title-field"));
    // Exactly one request is expected, even though the field also goes away after Enter.
    ASSERT_EQ(visits.actionBodies("rename_section").size(), 1u);
    EXPECT_EQ(visits.actionBodies("rename_section")[0].value("title", ""), "Entrance hall");
    ASSERT_TRUE(pumpUntil([&] { return text("section-view-title-text") == "Entrance hall"; }));
}

TEST_F(SectionViewTest, ASensitiveRoomHidesItsNotesWhileTheInsuredIsPresent) {
    // A log item is "start/end". With nothing after the slash the visit is still going on, so the
    // insured counts as present. No refresh is needed because no view has loaded the record yet.
    visits.record("r1")["insuredPresentLog"] = Json::array({"2026-01-05T09:00:00Z/"});
    open("s3");
    EXPECT_EQ(named("section-view-sensitive").is_visible(), true);
    EXPECT_EQ(text("section-view-hidden-title"), "3 earlier notes hidden");
    EXPECT_EQ(text("section-view-hidden-subtitle"), "Tap to show");
    // The notes are not merely covered: no card draws a title until the panel is tapped. The count
    // of 3 comes from b1, b2 and b3.
    EXPECT_TRUE(texts("entry-title").empty());
    testing_support::click(button("section-view-hidden"));
    ASSERT_TRUE(pumpUntil([&] { return texts("entry-title").size() == 3; }));
    EXPECT_FALSE(find("section-view-hidden"));

    // A fresh view hides them again; the insured leaving shows them without a tap.
    open("s3");
    EXPECT_TRUE(find("section-view-hidden"));
    // The same item now has an end, so the insured has left. The cards must appear from the
    // refresh alone, with the hidden panel still untapped in this view.
    visits.record("r1")["insuredPresentLog"] = Json::array({"2026-01-05T09:00:00Z/2026-01-05T09:30:00Z"});
    refresh();
    ASSERT_TRUE(pumpUntil([&] { return texts("entry-title").size() == 3; }));

    // Without notes: the empty panel even while the insured is present.
    visits.record("r1")["insuredPresentLog"] = Json::array({"2026-01-05T09:00:00Z/"});
    visits.record("r1")["entries"] = Json::array();
    refresh();
    open("s3");
    EXPECT_FALSE(find("section-view-hidden"));
    EXPECT_TRUE(find("section-view-empty"));
}

TEST_F(SectionViewTest, TheWalkToTheNextSectionOrTheFinish) {
    open("s1");
    EXPECT_FALSE(find("section-view-previous"));
    ASSERT_TRUE(find("section-view-next"));
    EXPECT_TRUE(testing_support::findLabelByText(named("section-view-next"), "Next · Hall"));
    testing_support::click(button("section-view-next"));
    // The click on "next" just recorded an event, so the test opens the last section itself.
    open("s3");
    EXPECT_TRUE(testing_support::findLabelByText(named("section-view-previous"), "Hall"));
    EXPECT_FALSE(find("section-view-next"));
    testing_support::click(button("section-view-previous"));
    testing_support::click(button("section-view-finish"));
    // Both neighbours lead to Hall: "next" from Kitchen and "previous" from Bedroom each give
    // "select s2". Kitchen has no previous section, and Bedroom offers the finish in place of a
    // next one.
    EXPECT_EQ(events, (std::vector<std::string>{"select s2", "select s2", "finish"}));
    // Signed off: the previous section only, and nothing to edit.
    visits.record("r1")["status"] = "SIGNED_OFF";
    refresh();
    ASSERT_TRUE(pumpUntil([&] { return !find("section-view-finish"); }));
    EXPECT_TRUE(find("section-view-previous"));
    EXPECT_FALSE(find("section-view-rename"));
}

TEST_F(SectionViewTest, TheGuideAsksForTheRoomsGapsAndShowsLoadingAndNoGaps) {
    // Keys are "record/section". The backend keeps this reply back until releasePending(), which
    // holds the guide in its loading state for as long as the checks below need.
    visits.gapsHeld.insert("r1/s1");
    open("s1");
    openGuide();
    ASSERT_EQ(gapRequests().size(), 1u);
    EXPECT_EQ(gapRequests()[0].body, "{}");
    EXPECT_EQ(text("room-guide-loading"), "Checking what this room still needs…");
    EXPECT_FALSE(find("section-view-whats-missing"));
    EXPECT_TRUE(testing_support::findLabelByText(named("room-guide-panel"), "What's missing in Kitchen"));
    EXPECT_EQ(named("room-guide-close").get_tooltip_text(), "Close guide");
    testing_support::click(button("room-guide-close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("room_gaps_guide"); }));
    EXPECT_TRUE(find("section-view-whats-missing"));
    // Released after the guide closed: nothing shows it. Opened again: a new check.
    backend.releasePending(testing_support::Reply::json(200, Json::object({{"items", Json::array()}})));
    settle();
    EXPECT_FALSE(find("room_gaps_guide"));
    visits.gapsHeld.clear();
    openGuide();
    // An earlier answer is not reused: each opening sends its own check. No gaps are set for this
    // room, so the reply is an empty list and the guide says so.
    EXPECT_EQ(gapRequests().size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-none") != nullptr; }));
    EXPECT_EQ(text("room-guide-none"), "Nothing obvious is missing here.");
    testing_support::click(button("room-guide-done"));
    ASSERT_TRUE(pumpUntil([&] { return !find("room_gaps_guide"); }));
}

TEST_F(SectionViewTest, AFailedCheckShowsItsErrorAndRetryClearsTheSkippedSteps) {
    // Neither label matches an entry in Kitchen, so both steps start unanswered and the first has
    // to be skipped to reach the second.
    visits.gaps["r1/s1"] = Json::array({FakeSiteVisits::gap("NOTE", "Smell"), FakeSiteVisits::gap("NOTE", "Mould")});
    open("s1");
    openGuide();
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-step-label") != nullptr; }));
    testing_support::click(button("room-guide-skip"));
    ASSERT_TRUE(pumpUntil([&] { return text("room-guide-step-label") == "Mould"; }));
    EXPECT_EQ(text("room-guide-progress"), "Step 2 of 2");
    // Skipped the first, then a check that fails.
    visits.gapsBroken.insert("r1/s1");
    testing_support::click(button("room-guide-close"));
    ASSERT_TRUE(pumpUntil([&] { return find("section-view-whats-missing") != nullptr; }));
    openGuide();
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-error") != nullptr; }));
    EXPECT_EQ(text("room-guide-error-title"), "Could not check this room");
    EXPECT_FALSE(text("room-guide-error").empty());
    // The failure stays inside the guide. It must not become the controller's own error, which
    // belongs to the inspection as a whole.
    EXPECT_FALSE(controller()->state().error.has_value());
    visits.gapsBroken.clear();
    testing_support::click(button("room-guide-retry"));
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-step-label") != nullptr; }));
    // "Smell" was skipped before the failed check. Seeing it again as step 1 shows that the skip
    // was forgotten and the walk starts over.
    EXPECT_EQ(text("room-guide-step-label"), "Smell");
    EXPECT_EQ(text("room-guide-progress"), "Step 1 of 2");
}

TEST_F(SectionViewTest, StepButtonsCallTheActionsWithTheGapAndACaptureMovesTheGuideOn) {
    // Three kinds in one list: a photo that e1 already answers, a reading with a unit and a
    // reason, and a "SKETCH", which the guide is expected to present as a plain note.
    visits.gaps["r1/s1"] = Json::array({FakeSiteVisits::gap("PHOTO", "Ceiling stain"),
                                        FakeSiteVisits::gap("READING", "Ceiling moisture", "%", "Tells whether it is wet."),
                                        FakeSiteVisits::gap("SKETCH", "Likely cause")});
    open("s1", std::nullopt, recorder.actions());
    openGuide();
    // The first is answered by the done "Ceiling stain".
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-step-label") != nullptr; }));
    EXPECT_EQ(text("room-guide-progress"), "Step 2 of 3");
    // The text names the current step while the bar counts finished ones, so "Step 2 of 3" goes
    // with a bar at one third. The entry "Moisture" does not answer "Ceiling moisture": the label
    // has to match in full.
    EXPECT_NEAR(dynamic_cast<Gtk::ProgressBar&>(named("room-guide-bar")).get_fraction(), 1.0 / 3.0, 1e-9);
    EXPECT_EQ(text("room-guide-step-label"), "Ceiling moisture");
    EXPECT_EQ(text("room-guide-step-kind"), "Reading · %");
    EXPECT_EQ(text("room-guide-step-reason"), "Tells whether it is wet.");
    // A reading prefers typing.
    EXPECT_TRUE(named("room-guide-type").get_style_context()->has_class("filled"));
    EXPECT_FALSE(named("room-guide-photo").get_style_context()->has_class("filled"));
    for (const char* name : {"room-guide-photo", "room-guide-record", "room-guide-type"}) testing_support::click(button(name));
    // The record button runs the voice action. Every call carries the gap's label, which is how a
    // capture is tied to its step.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"photo:Ceiling moisture", "voice:Ceiling moisture", "type:Ceiling moisture"}));

    // A done observation with the label (any case, spaces) is filed: the next step, no click.
    visits.record("r1")["entries"].push_back(entry("e4", "s1", "DONE", " ceiling MOISTURE"));
    refresh();
    ASSERT_TRUE(pumpUntil([&] { return text("room-guide-step-label") == "Likely cause"; }));
    EXPECT_EQ(text("room-guide-step-kind"), "Note");
    EXPECT_TRUE(named("room-guide-record").get_style_context()->has_class("filled"));

    // Recording into a new entry of that label: the step stays, with "Stop"; once recording stops it is answered.
    visits.record("r1")["entries"].push_back(entry("e5", "s1", "DONE", "Likely cause"));
    refresh();
    // The entry e5 is in the record before the view hears that a recording goes into it. The guide
    // therefore has to reconsider the step when the actions change, not just when the record does.
    view->setCaptureActions(recorder.actions(true, "e5"));
    settle();
    ASSERT_TRUE(find("room-guide-stop"));
    EXPECT_TRUE(named("room-guide-stop").is_sensitive());
    EXPECT_FALSE(named("room-guide-photo").is_sensitive());
    EXPECT_FALSE(named("room-guide-skip").is_sensitive());
    testing_support::click(button("room-guide-stop"));
    // Stopping is the voice action called once more for the same gap; there is no separate stop
    // action.
    EXPECT_EQ(recorder.calls.back(), "voice:Likely cause");
    // The recorder stops nothing by itself, so the test hands over actions that no longer record.
    // With e5 no longer being recorded into, its label answers the last step.
    view->setCaptureActions(recorder.actions(false));
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-done-text") != nullptr; }));
    EXPECT_EQ(text("room-guide-done-text"), "All done here.");
    EXPECT_EQ(text("room-guide-progress"), "3 of 3 steps");
}

TEST_F(SectionViewTest, SkippingEveryStepFillsTheBar) {
    visits.gaps["r1/s1"] = Json::array({FakeSiteVisits::gap("NOTE", "Smell"), FakeSiteVisits::gap("NOTE", "Mould")});
    open("s1");
    openGuide();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pumpUntil([&] { return find("room-guide-skip") != nullptr; }));
        testing_support::click(button("room-guide-skip"));
        // Lets the next step be drawn, so the second round finds its button and not the one just
        // clicked.
        settle();
    }
    ASSERT_TRUE(pumpUntil([&] { return find("room-guide-done-text") != nullptr; }));
    EXPECT_EQ(text("room-guide-done-text"), "All done here, except the steps you skipped.");
    // Skipped steps count towards the bar just as answered ones do; the text above is what tells
    // the two endings apart.
    EXPECT_DOUBLE_EQ(dynamic_cast<Gtk::ProgressBar&>(named("room-guide-bar")).get_fraction(), 1.0);
}

TEST_F(SectionViewTest, ANewRecordRedrawsOnlyTheChangedCard) {
    open("s1");
    // The count adds up over the life of the view and starts at one draw for each of e1, e2 and
    // e3. Later checks are differences from this: one changed card makes it 4.
    ASSERT_EQ(view->cardRenders(), 3u);
    testing_support::markWidget(named("section-view-header"), "kept");
    // Points into the backend's own record, so writing through it changes what the next refresh
    // returns. It must not be used after entries are added below, since that can move the array's
    // items.
    Json* changed = visits.entryById("e2");
    (*changed)["text"] = "Still damp";
    (*changed)["updatedAt"] = "v2";
    refresh();
    ASSERT_TRUE(pumpUntil([&] {
        const auto shown = texts("entry-text");
        return std::find(shown.begin(), shown.end(), "Still damp") != shown.end();
    }));
    EXPECT_EQ(view->cardRenders(), 4u);
    // The mark sits on the widget itself, so finding it again proves that the header was kept and
    // not rebuilt with the same name.
    EXPECT_TRUE(testing_support::hasMark(named("section-view-header"), "kept"));
    // An added entry adds its row; a removed one drops it.
    visits.record("r1")["entries"].push_back(entry("e9", "s1", "DONE", "New"));
    refresh();
    EXPECT_EQ(rows(), (std::vector<std::string>{"header", "tools", "entry:e1", "entry:e2", "entry:e3", "entry:e9", "waiting", "navigation"}));
    EXPECT_EQ(view->cardRenders(), 6u);  // the new card, and e3 no longer last
}

TEST_F(SectionViewTest, AWriteInFlightDisablesWhatsMissingInPlaceAndBuildsNoRowAgain) {
    open("s1");
    const std::size_t renders = view->cardRenders();
    testing_support::markWidget(named("section-view-tools"), "kept");
    // The write waits on this gate, so the controller stays busy until complete() is called, with
    // no request to the backend and no dependence on timing.
    engine::Completer<void> gate;
    auto held = controller()->perform([done = gate.future()] { return done; });
    ASSERT_TRUE(pumpUntil([&] { return controller()->state().busy; }));
    settle();
    EXPECT_FALSE(button("section-view-whats-missing").is_sensitive());
    EXPECT_TRUE(testing_support::hasMark(named("section-view-tools"), "kept"));
    gate.complete();
    ASSERT_TRUE(pumpUntil([&] { return held.isDone(); }));
    settle();
    EXPECT_TRUE(button("section-view-whats-missing").is_sensitive());
    EXPECT_TRUE(testing_support::hasMark(named("section-view-tools"), "kept"));
    // Being busy changes just whether the button can be pressed. A rebuilt tools row would lose
    // its mark, and a redrawn card would raise the count.
    EXPECT_EQ(view->cardRenders(), renders);
}

TEST_F(SectionViewTest, ALongRoomBuildsOnlyTheRowsInView) {
    // Added before open(), so the first load already has all 300 entries.
    for (int n = 1; n <= 300; ++n) visits.record("r1")["entries"].push_back(entry("h" + std::to_string(n), "s2", "DONE", "Bay " + std::to_string(n)));
    open("s2");
    // The 300 entries plus header, tools, waiting and navigation make 304 rows. The list knows all
    // of them but builds widgets for fewer than 60.
    EXPECT_EQ(view->list().rowCount(), 304u);
    EXPECT_LT(view->list().builtCount(), 60u);
    view->list().scrollToOffset(view->list().maxOffset() / 2);
    settle();
    std::vector<std::string> titles = texts("entry-title");
    EXPECT_LT(titles.size(), 60u);
    ASSERT_FALSE(titles.empty());
    // Half of the greatest offset lands near the middle of 300 similar rows, so "Bay 150" must be
    // among those built. On failure the first built title shows where the list really was.
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), "Bay 150") != titles.end()) << titles.front();
}

// Through the site-visit screen: chosen in the section list, kept across records, new per section.
TEST_F(SectionViewTest, TheScreenShowsTheChosenSectionAndKeepsItsViewAcrossRecords) {
    // Filled in by the "/home" route when its page is built. The screen is opened from this
    // widget, so the loop has to run once before home is dereferenced.
    Gtk::Box* home = nullptr;
    engine::RouterConfig config;
    config.initialLocation = "/home";
    config.routes.push_back(engine::Route{.path = "/home", .builder = [&home](const engine::PageContext&) {
                                              home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                              return static_cast<Gtk::Widget*>(home);
                                          }});
    config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
    auto router = std::make_shared<engine::Router>(std::move(config));
    // Replaces the fixture's window, which destroys the host box in it. From here find() and
    // named() search the new window, while host and view must be left alone and open() cannot be
    // used.
    window = std::make_unique<Gtk::Window>();
    // The last step taps a row of the section list while a section is open, so both have to be on
    // screen at this size.
    window->set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    layer->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
    window->add(*layer);
    window->show_all();
    testing_support::pumpUntilIdle();
    auto opened = openInspectionScreen(*home, target());
    ASSERT_TRUE(pumpUntil([&] { return find("section-row-s2") != nullptr; }));
    settle();
    testing_support::tap(named("section-row-s2"));
    ASSERT_TRUE(pumpUntil([&] { return find("section-view-s2") != nullptr && find("section-view-title-text"); }));
    settle();
    EXPECT_EQ(text("section-view-title-text"), "Hall");
    // Marks the view for Hall. The mark must survive a new record for the same section and be gone
    // once another section is chosen.
    testing_support::markWidget(named("section_view"), "kept");
    visits.record("r1")["entries"].push_back(entry("e7", "s2", "DONE", "Door frame"));
    refresh();
    ASSERT_TRUE(pumpUntil([&] { return text("section-view-status") == "1 observation"; }));
    EXPECT_TRUE(testing_support::hasMark(named("section_view"), "kept"));
    // Here the button really changes the section, because the screen handles the view's callback;
    // in the tests above it is just recorded.
    testing_support::click(button("section-view-next"));
    ASSERT_TRUE(pumpUntil([&] { return find("section-view-s3") != nullptr; }));
    settle();
    EXPECT_FALSE(testing_support::hasMark(named("section_view"), "kept"));
    EXPECT_EQ(text("section-view-title-text"), "Bedroom");
    testing_support::tap(named("section-unfiled-row"));
    ASSERT_TRUE(pumpUntil([&] { return find("section-view-unsorted") != nullptr; }));
    settle();
    EXPECT_EQ(text("section-view-title-text"), "Needs a section");
    // The window holds the router's view, so it goes before the router. TearDown() resets the
    // window again, which does nothing on an empty pointer.
    window.reset();
    testing_support::pumpUntilIdle();
    router.reset();
}

}  // namespace
}  // namespace quillory::section_view_cases
