// The section list inside the site-visit screen on the loopback backend: its
// texts and progress, the insured switch, rename, merge, delete and add, the
// signed-off and recording locks, and rows kept in place across records.
#include "app/screens/inspections/inspection_screen.h"

#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

namespace quillory::section_list_cases {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// Stands in for the voice recorder. A test sets the status it wants by hand, so the recording
// locks can be checked without any audio.
class ScriptedVoice : public VoiceRecordingNotifier {
public:
    // Goes through setState(), so whatever watches the provider is told of the change. copyWith()
    // is given only the status, the one part a test changes.
    void show(VoiceRecordingStatus status) { setState(state().copyWith(status)); }

protected:
    VoiceRecordingState build() override { return {}; }
};

// Positions count from 0 and follow the order in which the rows are listed.
Json section(const std::string& id, const std::string& title, int position) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}});
}
// Without a section id the "sectionId" key is left out altogether, which is how an entry becomes
// unfiled. The status defaults to DONE; OPEN is what the list counts as "to do".
Json entry(const std::string& id, std::optional<std::string> sectionId, const char* status = "DONE") {
    Json out = Json::object({{"id", id}, {"status", status}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}

// Puts the whole inspection screen in a real GTK window over a fake backend. SetUp() prepares the
// session and the record "r1", but no window. Each test may therefore still change the record
// before it calls open().
class SectionListTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    // The provider override hands out this same object, so voice->show() in a test reaches the
    // state that the screen watches.
    std::shared_ptr<ScriptedVoice> voice = std::make_shared<ScriptedVoice>();
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Not owned here: GTK manages the box. It is null until the router first builds "/home".
    Gtk::Box* home = nullptr;
    // Empty until the screen has been opened, as there is no future to hold before that.
    std::optional<engine::Future<std::optional<InspectionRouteResult>>> opened;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
        // Tests within one process share the path, which TearDown() empties after each of them.
        data = std::filesystem::temp_directory_path() / ("section-list-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        endRun();
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        // The override has to be among the options before the container is built, hence a new
        // container in place of the fixture's own.
        options.overrides.push_back(voiceRecordingProvider.overrideWith([this] { return voice; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The global container and the fixture's must be one and the same. Otherwise a test could
        // read different provider state from the one behind the widgets.
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        // Bound to the container built above, so it is created after it and released in TearDown()
        // before the base class cleans up.
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Kitchen holds evidence, Hall only an open entry, Roof nothing; one entry needs a section.
        visits.add(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
                                 {"briefing", "Burst pipe\nunder the sink"},
                                 {"sections", Json::array({section("s1", "Kitchen", 0), section("s2", "Hall", 1),
                                                           section("s3", "Roof", 2)})},
                                 {"entries", Json::array({entry("e1", "s1"), entry("e2", "s2", "OPEN"),
                                                          entry("e3", std::nullopt)})}}));
    }
    void TearDown() override {
        // The window goes first, because its RouterView was given the router and the scope.
        // Pumping next lets callbacks that are still queued run while both exist.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
        std::error_code ignored;
        // The error_code overload reports failure through its argument instead of throwing, so a
        // folder that was never created does not break the teardown.
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Needs section "s1" in the record, as it waits for that row. It returns void because
    // ASSERT_TRUE can only be used in such a function.
    void open(int width = 1280) {
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [this](const engine::PageContext&) {
                                                  // Remembers the box at the moment the route is
                                                  // built; open() needs a widget inside the router to
                                                  // start the inspection screen from.
                                                  home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                                  return static_cast<Gtk::Widget*>(home);
                                              }});
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        // Dialogs and sheets open over the window's layer, as in the app.
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->add(*layer);
        window->show_all();
        // The main loop has to run before the next line: this is when "/home" gets built and the
        // home pointer is set.
        testing_support::pumpUntilIdle();
        opened = openInspectionScreen(*home, InspectionTarget{.record = "r1"});
        // The record arrives through the fake backend, so the row appears some turns of the main
        // loop later and not on return from the call above.
        ASSERT_TRUE(pumpUntil([&] { return shown("section-row-s1"); }));
        settle();
    }
    void settle() {
        testing_support::pumpUntilIdle();
        // The condition never holds, so this runs the main loop for the full 50 ms. Short timers
        // get a chance to fire, which draining the queue alone would not give them.
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    // Waits for the session to be idle again and the list to show its reply.
    // A failed request is retried after a pause on the virtual clock.
    void idle() {
        // Each round waits up to 50 ms of real time, then moves the virtual clock by 500 ms. Sixty
        // rounds make at most about 3 s of real and 30 s of virtual time. The loop ends as soon as
        // the controller is free. If it never is, the helper returns all the same and the checks
        // that follow have to show it.
        for (int i = 0; i < 60 && !pumpUntil([&] { return !controller()->state().busy; }, std::chrono::milliseconds(50)); ++i) {
            clock->advance(std::chrono::milliseconds(500));
        }
        settle();
    }
    std::shared_ptr<InspectionController> controller() {
        // Uses the same target as open(), so the test talks to the very controller that serves the
        // screen.
        return container->read(inspectionProvider(InspectionTarget{.record = "r1"}).notifier());
    }
    InspectionScreen& screen() { return dynamic_cast<InspectionScreen&>(named("InspectionScreen")); }
    // Returns null for a missing widget, or before there is a window. Use it where absence is an
    // allowed or expected result.
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // For widgets that must be there. Throwing makes a missing one fail the test with its name in
    // the message, where a null pointer would crash the run.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // The rows share inner names such as "section-title" and "section-subtitle", so these have to
    // be looked up within one row and not in the whole window.
    Gtk::Widget& under(std::string_view outer, std::string_view inner) {
        Gtk::Widget* widget = testing_support::findByName(named(outer), inner);
        if (!widget) throw std::logic_error("no widget " + std::string(inner) + " in " + std::string(outer));
        return *widget;
    }
    // Stricter than find(): a widget can be in the tree and still be hidden. It counts here only
    // when it and its parents are visible and it is mapped.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // The cast to a reference throws std::bad_cast when the widget is no label, so a wrong name
    // fails loudly.
    std::string text(Gtk::Widget& widget) { return dynamic_cast<Gtk::Label&>(widget).get_text(); }
    std::string text(std::string_view name) { return text(named(name)); }
    // Chooses an entry of a row's menu, as a user choosing it in the open menu.
    void choose(const std::string& id, const char* entry) {
        testing_support::click(dynamic_cast<Gtk::Button&>(named("section-menu-" + id)));
        settle();
        Gtk::MenuItem* item = nullptr;
        // A GTK menu pops up in a toplevel window of its own, so searching the test's window would
        // miss it. Invisible toplevels are skipped, since a closed menu may still hold an item of
        // the same name.
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (!top->get_visible()) continue;
            if (auto* found = dynamic_cast<Gtk::MenuItem*>(testing_support::findByName(*top, entry))) item = found;
        }
        ASSERT_NE(item, nullptr);
        // The item is activated from code further down, so first make sure that a user could have
        // chosen it.
        ASSERT_TRUE(item->is_sensitive());
        auto* shell = dynamic_cast<Gtk::MenuShell*>(item->get_parent());
        item->activate();
        // Activating an item from code does not close its menu as a click would, so the menu is
        // closed by hand.
        if (shell) shell->deactivate();
        settle();
    }
    // Is nullopt when no section is selected, which is also what the unfiled view gives.
    std::optional<std::string> selected() { return screen().screenState().selectedSectionId; }
};

TEST_F(SectionListTest, ShowsTheSummaryTheUnfiledRowAndTheFlowsProgress) {
    open();
    // The briefing has two lines, "Burst pipe" and "under the sink"; only the first makes the
    // subtitle.
    EXPECT_EQ(text("section-list-details-subtitle"), "Burst pipe");
    EXPECT_EQ(text("section-unfiled-row-subtitle"), "1 observation to move into a section");
    EXPECT_EQ(text("section-heading"), "SECTIONS");
    // Kitchen has e1 and Hall has e2, while Roof has nothing: 2 of 3. An open entry is enough for
    // a section to count as started.
    EXPECT_EQ(text("section-heading-count"), "2 OF 3 STARTED");
    EXPECT_NEAR(dynamic_cast<Gtk::ProgressBar&>(named("section-heading-progress")).get_fraction(), 2.0 / 3.0, 1e-9);
    EXPECT_EQ(text(under("section-row-s1", "section-subtitle")), "1 observation");
    // The open entry is in both numbers: e2 is the one observation and also the one to do.
    EXPECT_EQ(text(under("section-row-s2", "section-subtitle")), "1 observation · 1 to do");
    EXPECT_EQ(text(under("section-row-s3", "section-subtitle")), "Not started");
    EXPECT_EQ(named("section-menu-s2").get_tooltip_text(), "Edit Hall");
    // The add row carries its hint only while the visit has no sections.
    EXPECT_FALSE(find("section-add-row-subtitle"));

    // Three waiting: the plural; a tap on a row selects it.
    visits.record("r1")["entries"].push_back(entry("e4", std::nullopt));
    // Together with e3 and e4 this makes three unfiled entries. The change is made in the
    // backend's record, so the screen learns of it only through the refresh() below.
    visits.record("r1")["entries"].push_back(entry("e5", std::nullopt));
    testing_support::pumpUntilIdle();
    // Not awaited, because the reply needs the main loop, which the pumpUntil() below keeps
    // running.
    engine::unawaited(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return text("section-unfiled-row-subtitle") == "3 observations to move into sections"; }));
    testing_support::tap(named("section-row-s3"));
    EXPECT_EQ(selected(), std::optional<std::string>("s3"));
    testing_support::tap(named("section-unfiled-row"));
    EXPECT_EQ(selected(), std::nullopt);
}

TEST_F(SectionListTest, TheInsuredSwitchSendsItsActionAndIsLockedWhileRecording) {
    open();
    testing_support::tap(named("inspection-insured-switch"));
    idle();
    // Comparing the whole list also proves that the tap sent one request and no second.
    ASSERT_EQ(visits.actionTexts("insured_present"), std::vector<std::string>{R"({"action":"insured_present","insuredPresent":true})"});
    // The switch leaves no undo behind, unlike a merge.
    EXPECT_FALSE(controller()->state().undo.has_value());
    voice->show(VoiceRecordingStatus::recording);
    settle();
    EXPECT_FALSE(named("inspection-insured-switch").is_sensitive());
    EXPECT_FALSE(named("section-list-details").is_sensitive());
    EXPECT_FALSE(named("section-unfiled-row").is_sensitive());
    // A tap on a row while recording selects nothing.
    testing_support::tap(named("section-row-s3"));
    // Checks only that the tap did not reach the row; it makes no claim about what else may be
    // selected.
    EXPECT_NE(selected(), std::optional<std::string>("s3"));
}

TEST_F(SectionListTest, RenameFromTheMenuOrALongPressEndsWithSubmitOrATapOutside) {
    open();
    choose("s2", "section-menu-rename");
    auto& field = dynamic_cast<Gtk::Entry&>(under("section-row-s2", "section-rename-field"));
    ASSERT_TRUE(field.get_mapped());
    EXPECT_EQ(field.get_text(), "Hall");
    EXPECT_TRUE(field.has_focus());
    // The edit field takes the subtitle's place, so the subtitle must be off screen during the
    // edit.
    EXPECT_FALSE(under("section-row-s2", "section-subtitle").get_mapped());
    testing_support::typeInto(field, "Hallway");
    // A tap elsewhere ends the edit: on the add row, which opens only its field (a tap on
    // "Details" now also opens the details, as its tile is no longer rebuilt under the click).
    testing_support::tap(named("section-add-row"));
    idle();
    // Just one request: losing the focus and the tap outside must not each send the rename.
    EXPECT_EQ(visits.actionTexts("rename_section"),
              std::vector<std::string>{R"({"action":"rename_section","sectionId":"s2","title":"Hallway"})"});
    EXPECT_EQ(text(under("section-row-s2", "section-title")), "Hallway");

    auto input = testing_support::InputDriver::of(named("section-row-s3"));
    const auto at = input.at(named("section-row-s3"));
    input.press(at);
    // The button stays down while the main loop runs, so that the long press can be recognised.
    // under() throws on a missing widget, so this wait relies on the field being in the row,
    // unmapped, before the edit starts.
    pumpUntil([&] { return under("section-row-s3", "section-rename-field").get_mapped(); }, std::chrono::seconds(3));
    input.release(at);
    auto& second = dynamic_cast<Gtk::Entry&>(under("section-row-s3", "section-rename-field"));
    ASSERT_TRUE(second.get_mapped());
    testing_support::typeInto(second, "  Loft ");
    second.activate();
    idle();
    // The spaces around "  Loft " are trimmed before sending. The rename of Hall is still in the
    // log, hence back().
    EXPECT_EQ(visits.actionTexts("rename_section").back(), R"({"action":"rename_section","sectionId":"s3","title":"Loft"})");
    EXPECT_EQ(selected(), std::optional<std::string>());  // the long press selected nothing
}

TEST_F(SectionListTest, TheMergeSheetListsTheOtherSectionsATapMergesEscapeDoesNothing) {
    open();
    choose("s1", "section-menu-merge");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-merge-sheet"); }));
    EXPECT_EQ(text("section-merge-header"), "Merge Kitchen into");
    // A section cannot be merged into itself, so Kitchen is missing from its own list of targets.
    EXPECT_FALSE(find("section-merge-target-s1"));
    ASSERT_TRUE(find("section-merge-target-s2"));
    ASSERT_TRUE(find("section-merge-target-s3"));
    auto input = testing_support::InputDriver::of(named("section-merge-sheet"));
    input.key(GDK_KEY_Escape);
    settle();
    EXPECT_FALSE(shown("section-merge-sheet"));
    // Closing the sheet with Escape must leave the backend untouched.
    EXPECT_TRUE(visits.actionBodies("merge_sections").empty());

    choose("s1", "section-menu-merge");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-merge-target-s3"); }));
    testing_support::tap(named("section-merge-target-s3"));
    idle();
    EXPECT_EQ(visits.actionTexts("merge_sections"),
              std::vector<std::string>{R"({"action":"merge_sections","sectionId":"s1","targetSectionId":"s3"})"});
    // The label names the section that received the entries, Roof, and not the one that went away.
    EXPECT_EQ(controller()->state().undo->label, "Merged into Roof · evidence kept");
}

TEST_F(SectionListTest, DeletingAsksOnlyWhenTheSectionHoldsEvidenceAndTheSelectedOneLeavesTheUnfiledView) {
    open();
    // Roof holds nothing: no question.
    choose("s3", "section-menu-delete");
    idle();
    EXPECT_FALSE(find("section-delete-dialog"));
    // This single request is the baseline for the counts below: still 1 after Cancel, 2 after the
    // confirmed delete.
    EXPECT_EQ(visits.actionBodies("delete_section").size(), 1u);

    // Kitchen is selected first, so that the test can follow what happens to the selection when
    // the selected section is deleted.
    testing_support::tap(named("section-row-s1"));
    ASSERT_EQ(selected(), std::optional<std::string>("s1"));
    choose("s1", "section-menu-delete");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-delete-cancel"); }));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Delete Kitchen?"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Its observations are kept and will need a section."));
    testing_support::tap(named("section-delete-cancel"));
    settle();
    EXPECT_EQ(visits.actionBodies("delete_section").size(), 1u);
    // Cancelling keeps the selection as well as the section.
    EXPECT_EQ(selected(), std::optional<std::string>("s1"));

    choose("s1", "section-menu-delete");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-delete-confirm"); }));
    testing_support::tap(named("section-delete-confirm"));
    idle();
    ASSERT_EQ(visits.actionBodies("delete_section").size(), 2u);
    EXPECT_FALSE(find("section-row-s1"));
    // With its section gone the selection falls back to nullopt, the unfiled view, and does not
    // keep a dead id.
    EXPECT_EQ(selected(), std::nullopt);
}

TEST_F(SectionListTest, AddingSelectsTheNewSectionAndAFailureKeepsTheText) {
    // Emptied before the screen opens, so that the first load already finds no sections.
    visits.record("r1")["sections"] = Json::array();
    visits.record("r1")["entries"] = Json::array();
    // The empty visit: only the add row, with its hint.
    {
        // open() waits for a row; an empty visit has none, so wait for the add row instead.
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [this](const engine::PageContext&) {
                                                  home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                                  return static_cast<Gtk::Widget*>(home);
                                              }});
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        // Dialogs and sheets open over the window's layer, as in the app.
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->add(*layer);
        window->show_all();
        // As in open(), "/home" must be built before the home pointer is used.
        testing_support::pumpUntilIdle();
        opened = openInspectionScreen(*home, InspectionTarget{.record = "r1"});
        ASSERT_TRUE(pumpUntil([&] { return shown("section-add-row"); }));
        settle();
    }
    EXPECT_EQ(text("section-add-row-subtitle"), "Kitchen, Roof void, Exterior…");
    // The counter is expected in the tree but unmapped; find() would return null if it were not
    // built at all.
    EXPECT_FALSE(find("section-heading-count")->get_mapped());
    testing_support::click(*window, "section-add-row");
    auto* field = dynamic_cast<Gtk::Entry*>(find("section-add-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->has_focus());
    EXPECT_EQ(field->get_placeholder_text(), "e.g. Kitchen");
    // Queues one failing reply, which the first add request uses up. The second attempt gets the
    // fake's normal answer.
    visits.actionReplies.push_back(Reply::json(500, Json::object({{"error", "down"}})));
    testing_support::typeInto(*field, " Pantry ");
    field->activate();
    idle();
    ASSERT_TRUE(find("section-add-field"));
    // The field is looked up again, since the row may have been rebuilt after the failure. Its
    // text keeps the spaces the user typed; trimming applies only to the request.
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(named("section-add-field")).get_text(), " Pantry ");
    EXPECT_TRUE(controller()->state().error.has_value());

    testing_support::click(*window, "section-add-confirm");
    idle();
    // The failed attempt and the confirmed one make two, so index 1 below is the second attempt.
    ASSERT_EQ(visits.actionTexts("add_section").size(), 2u);
    EXPECT_EQ(visits.actionTexts("add_section")[1],
              R"({"action":"add_section","title":"Pantry","sensitive":false,"origin":"TYPED"})");
    EXPECT_FALSE(find("section-add-field"));
    // "sec-1" is the id that the fake backend gives to the added section.
    EXPECT_TRUE(shown("section-row-sec-1"));
    EXPECT_EQ(selected(), std::optional<std::string>("sec-1"));
}

TEST_F(SectionListTest, ASignedOffVisitShowsSignedOffWithNoAddRowHandlesMenusOrSwipe) {
    // Set before open(), so the screen never shows this visit as editable.
    visits.record("r1")["status"] = "SIGNED_OFF";
    open();
    EXPECT_TRUE(shown("section-list-signed-off"));
    EXPECT_FALSE(find("inspection-insured-switch"));
    EXPECT_FALSE(shown("section-add-row"));
    EXPECT_FALSE(shown("section-menu-s1"));
    EXPECT_FALSE(shown("section-handle-s1"));
    auto input = testing_support::InputDriver::of(named("section-row-s2"));
    auto& row = named("section-row-s2");
    // Drags from near the right edge to near the left, the direction that deletes a section in a
    // visit still in progress.
    input.drag(input.at(row, row.get_allocated_width() - 10, 20), input.at(row, 10, 20), 6);
    settle();
    EXPECT_TRUE(visits.actionBodies("delete_section").empty());
}

TEST_F(SectionListTest, ASwipeTowardsTheStartDeletesAndAHandleDragMoves) {
    open();
    auto input = testing_support::InputDriver::of(named("section-row-s3"));
    // Roof holds no evidence, so the swipe sends its request at once and no dialog has to be
    // answered.
    auto& row = named("section-row-s3");
    input.drag(input.at(row, row.get_allocated_width() - 60, 20), input.at(row, 20, 22), 6);
    idle();
    EXPECT_EQ(visits.actionTexts("delete_section"), std::vector<std::string>{R"({"action":"delete_section","sectionId":"s3"})"});
    EXPECT_TRUE(shown("section-row-s1"));

    // Looked up only now, after the list has taken in the deletion. Kitchen and Hall are the two
    // rows left.
    auto& handle = named("section-handle-s1");
    auto& target = named("section-row-s2");
    input.drag(input.at(handle), input.at(target, 40, target.get_allocated_height() / 2.0), 6);
    idle();
    // The position is the zero-based place after the move: Kitchen goes from 0 to 1 when dropped
    // on Hall.
    EXPECT_EQ(visits.actionTexts("move_section"), std::vector<std::string>{R"({"action":"move_section","sectionId":"s1","position":1})"});
}

TEST_F(SectionListTest, AWriteInFlightTakesTheHandlesAndMenusAwayAndMovesNoTitle) {
    open();
    // The reference is used until the end of the test, so the row has to keep this label through
    // both changes of state.
    Gtk::Widget& title = under("section-row-s1", "section-title");
    const int width = title.get_allocated_width();
    engine::Completer<void> gate;
    // The action finishes only when the gate does, which holds the controller in its busy state
    // for as long as the checks need.
    auto held = controller()->perform([done = gate.future()] { return done; });
    ASSERT_TRUE(pumpUntil([&] { return controller()->state().busy; }));
    settle();
    EXPECT_FALSE(shown("section-handle-s1"));
    EXPECT_FALSE(shown("section-menu-s1"));
    // The room of the handle and the menu button stays reserved while they are away. Otherwise the
    // title would change width with every write.
    EXPECT_EQ(title.get_allocated_width(), width);
    gate.complete();
    ASSERT_TRUE(pumpUntil([&] { return held.isDone(); }));
    settle();
    EXPECT_TRUE(shown("section-handle-s1"));
    EXPECT_TRUE(shown("section-menu-s1"));
    EXPECT_EQ(title.get_allocated_width(), width);
}

TEST_F(SectionListTest, ANewRecordChangingOneEntryLeavesTheOtherRowsAsTheyWere) {
    open();
    // The mark sits on the widget object itself. A row that was built anew would have the same
    // name but no mark.
    for (const char* id : {"section-row-s1", "section-row-s2", "section-row-s3"}) testing_support::markWidget(named(id), "kept");
    visits.record("r1")["entries"].push_back(entry("e9", "s3"));
    engine::unawaited(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return text(under("section-row-s3", "section-subtitle")) == "1 observation"; }));
    for (const char* id : {"section-row-s1", "section-row-s2", "section-row-s3"}) {
        // This includes Roof, whose subtitle did change: its row is updated in place and not
        // replaced.
        EXPECT_TRUE(testing_support::hasMark(named(id), "kept")) << id;
    }
    // The new entry is Roof's first, so now all three sections count as started.
    EXPECT_EQ(text("section-heading-count"), "3 OF 3 STARTED");
}

}  // namespace
}  // namespace quillory::section_list_cases
