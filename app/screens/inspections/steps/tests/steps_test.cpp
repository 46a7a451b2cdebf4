// The details, suggestions and finish steps on the loopback backend: what
// each sends, what it shows as the session changes, its failures, and how
// the screen reaches it and what it does once a step is done.
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/steps/finish_view.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/screens/inspections/steps/suggestions_view.h"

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
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <filesystem>

namespace quillory {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// Builds one section as the backend sends it. The id is what entries point at through their
// sectionId.
Json section(const std::string& id, const std::string& title, int position) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}});
}
// Builds a finished entry. Without a sectionId the key is left out altogether, which makes the
// entry a leftover on the finish step. The extra fields are copied in last, so they can replace a
// default, as when a test passes status OPEN over DONE.
Json entry(const std::string& id, std::optional<std::string> sectionId, Json fields = Json::object()) {
    Json out = Json::object({{"id", id}, {"status", "DONE"}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    for (const auto& [key, value] : fields.items()) out[key] = value;
    return out;
}
// One image is enough to make an entry count as a photo.
const Json kPhoto = Json::array({Json::object({{"id", "img-1"}})});

// Shared fixture: a signed-in user, a fake backend holding record r1, and helpers to find and
// drive widgets by name. A test opens either the whole screen through the router or the
// suggestions step alone, and should change the backend's record before that if the first load is
// to show the change.
class StepsTest : public vondi::session_testing::SessionTest {
protected:
    // Built on the base fixture's backend, which exists by then because a base class is
    // constructed before the members of a derived one.
    FakeSiteVisits visits{backend, ""};
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    std::vector<engine::Subscription> watching;
    // One element for each onDone call of the suggestions step, so its size tells how often the
    // step finished. The inner optional is the section id passed on.
    std::vector<std::optional<std::string>> done;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's directory.
        data = std::filesystem::temp_directory_path() / ("inspection-steps-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The base SetUp has already run, so its run is ended and a fresh container takes its
        // place. This comes after XDG_DATA_HOME is set, so what the new container creates already
        // sees the test's own directory.
        endRun();
        container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Two sections with one finished entry each. The lower-case "kitchen" matters to the
        // suggestions tests, where " Kitchen " has to match it.
        visits.add(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"}, {"briefing", "Roof leak"},
                                 {"sections", Json::array({section("s1", "kitchen", 0), section("s2", "Hall", 1)})},
                                 {"entries", Json::array({entry("e1", "s1"), entry("e2", "s2")})}}));
    }
    // Takes things down from the outside in: the window goes first because its widgets use the
    // router and the scope, then the loop is drained so that work they left queued runs while both
    // still exist. The directory is removed last, with an error code, so a failed removal does not
    // throw.
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        watching.clear();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // The screen of r1 at width, loaded.
    void openScreen(int width) {
        // The route carries the record id in its path, so starting at /inspections/r1 opens r1
        // without any tap.
        engine::RouterConfig config;
        config.initialLocation = "/inspections/r1";
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        // A fatal assertion in a helper leaves only the helper, and the calling test carries on
        // with its next line.
        ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
        settle();
    }
    // The suggestions step alone over r1's session, in a window with its overlay layer.
    void openSuggestions() {
        // Called for its effect: it puts a listener on the session and waits for the record, so
        // the view is built over a session that is already loaded.
        controller();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*Gtk::manage(new SuggestionsView(
            scope->ref(), {.target = {.record = "r1"},
                           .onDone = [this](std::optional<std::string> id) { done.push_back(std::move(id)); }})));
        window->add(*layer);
        window->show_all();
        settle();
    }
    // Lets work finish that no condition can name, such as layout or a rebuild after a state
    // change. The middle call waits for something that never becomes true, so it pumps the loop
    // for its full 50 ms, and the last call drains what that time brought up.
    void settle() {
        testing_support::pumpUntilIdle();
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    // Returns the controller of r1 once its record has loaded. The first call adds a listener that
    // stays until TearDown, and later calls reuse it, so calling this several times in a test is
    // fine.
    std::shared_ptr<InspectionController> controller() {
        if (watching.empty()) {
            watching.push_back(container->listen(inspectionProvider({.record = "r1"}), [](const InspectionSession&) {}));
        }
        auto c = container->read(inspectionProvider({.record = "r1"}).notifier());
        pumpUntil([&] { return c->state().record.has_value(); });
        return c;
    }
    const InspectionSession& session() { return container->read(inspectionProvider({.record = "r1"})); }
    // Tests join this with a count of requests. The count shows that a call reached the backend,
    // and idle that the session is no longer busy, so the record and the undo label can be read.
    bool idle() { return !session().busy; }
    InspectionScreen& screen() { return dynamic_cast<InspectionScreen&>(named("InspectionScreen")); }
    // Null when no widget has the name and also when no window is open, so a wait may call it at
    // any time.
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // For widgets that must exist. The exception ends the test as a failure that names the missing
    // widget, where a null pointer would crash the whole run.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    // Looks only below parent. Needed for names that repeat in every row, such as
    // suggestion_subtitle, where a search of the whole window could return another row's widget.
    Gtk::Widget& inside(std::string_view parent, std::string_view name) {
        Gtk::Widget* widget = testing_support::findByName(named(parent), name);
        if (!widget) throw std::logic_error("no widget " + std::string(name) + " in " + std::string(parent));
        return *widget;
    }
    // Stricter than find: a widget can exist and have its own visible flag set while a hidden
    // parent keeps it unmapped, and that does not count as shown.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // The cast is unchecked, so name must belong to a Gtk::Label.
    std::string text(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    // Takes the parents into account: a widget inside an insensitive container is reported as
    // insensitive too.
    bool sensitive(std::string_view name) { return named(name).is_sensitive(); }
    // Keys have two forms: "title:" with the trimmed, lower-case title for a suggestion from the
    // briefing, as in title:garage, and "saved:" with the id for a saved section, as in
    // saved:ss-yard.
    bool ticked(const std::string& key) { return dynamic_cast<Gtk::CheckButton&>(named("suggestion:" + key)).get_active(); }
    void tick(const std::string& key, bool on) { dynamic_cast<Gtk::CheckButton&>(named("suggestion:" + key)).set_active(on); }
    // The names of the actions posted for r1, in the order they were sent. Calls to other
    // endpoints are skipped.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const std::string& call : visits.calls()) {
            // The prefix is 36 characters long with its trailing space, so "POST
            // /go-api/inspections/r1/actions add_section" gives "add_section". A change to the
            // path has to change the number as well.
            if (call.rfind("POST /go-api/inspections/r1/actions ", 0) == 0) out.push_back(call.substr(36));
        }
        return out;
    }
    // The placeholder makes a missing undo show up as a readable mismatch and spares the tests a
    // check of the optional.
    std::string undoLabel() { return session().undo ? session().undo->label : "<none>"; }
    // The client retries a failed request after a pause on the virtual clock.
    bool untilOnVirtualClock(const std::function<bool()>& ready) {
        // Each round pumps for up to 20 ms and then moves the virtual clock on by 500 ms, so 120
        // rounds cover 60 virtual seconds of retry pauses in a few real ones.
        for (int i = 0; i < 120; ++i) {
            if (pumpUntil(ready, std::chrono::milliseconds(20))) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return ready();
    }
};

// ---- Details ----

TEST_F(StepsTest, DetailsSaveOnlyWhatChangedAndAClearedNameShowsSiteVisit) {
    openScreen(1280);
    testing_support::tap(named("inspection_title_button"));
    ASSERT_TRUE(pumpUntil([&] { return shown("details_view"); }));
    // The record has no peoplePresent and no startedAt. The first gives this fallback text, and
    // the second leaves the started row out.
    EXPECT_EQ(text("details_people_subtitle"), "Only the inspector");
    EXPECT_FALSE(find("details_started"));
    EXPECT_EQ(text("details_cancel_label"), "Cancel");
    EXPECT_FALSE(sensitive("details_save"));
    auto& name = dynamic_cast<Gtk::Entry&>(named("details_name"));
    // Spaces around the name are no change.
    name.set_text("  Unit 4 ");
    EXPECT_FALSE(sensitive("details_save"));
    name.set_text("");
    EXPECT_TRUE(sensitive("details_save"));
    testing_support::tap(named("details_save"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
    const auto sent = visits.actionBodies("update_details");
    ASSERT_EQ(sent.size(), 1u);
    // Only the title is listed in fields, although the unchanged briefing travels in the same
    // body. The cleared name is sent as an empty string.
    EXPECT_EQ(sent[0], Json::object({{"action", "update_details"}, {"fields", Json::array({"title"})}, {"title", ""},
                                     {"briefing", "Roof leak"}}));
    // The record's title is empty now, and the heading puts the default in its place.
    EXPECT_EQ(text("inspection_title"), "Site visit");
}

TEST_F(StepsTest, DetailsFollowTheRecordAsItIsNowWithoutTouchingWhatIsTyped) {
    openScreen(1280);
    testing_support::tap(named("inspection_title_button"));
    ASSERT_TRUE(pumpUntil([&] { return shown("details_view"); }));
    auto& briefing = dynamic_cast<Gtk::TextView&>(named("details_briefing"));
    briefing.get_buffer()->set_text("Roof leak and a wet ceiling");
    EXPECT_TRUE(sensitive("details_save"));
    // Changed elsewhere to the very text typed: nothing is left to save, and the text stays.
    visits.record("r1")["briefing"] = "Roof leak and a wet ceiling";
    // The title changes while the form is open and its name field has not been edited, which tests
    // whether a refresh overwrites the field.
    visits.record("r1")["title"] = "Unit 4B";
    engine::unawaited(controller()->refresh());
    // Waits for the refreshed record to arrive; the checks below would otherwise compare the form
    // with the old one.
    ASSERT_TRUE(pumpUntil([&] { return session().record->briefing == "Roof leak and a wet ceiling"; }));
    settle();
    EXPECT_EQ(dynamic_cast<Gtk::Entry&>(named("details_name")).get_text(), "Unit 4");
    // The name as opened now differs from the record's new title.
    EXPECT_TRUE(sensitive("details_save"));
    // Save depends on the difference between the form and the current record. With both texts
    // equal to it again, the button goes off although both differ from the values the form opened
    // with.
    dynamic_cast<Gtk::Entry&>(named("details_name")).set_text("Unit 4B");
    EXPECT_FALSE(sensitive("details_save"));
    testing_support::tap(named("details_cancel"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
    EXPECT_TRUE(visits.actionBodies("update_details").empty());
}

TEST_F(StepsTest, ASignedOffRecordShowsItsDetailsToReadAndClose) {
    // The started date is formatted for the locale and the time zone. Fixing both gives the same
    // text on every machine: en_GB puts the day before the month, and UTC keeps 09:30Z on 5
    // January.
    icu::Locale::setDefault(icu::Locale("en_GB"), *std::make_unique<UErrorCode>(U_ZERO_ERROR));
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    // Edited before the screen opens, so the very first load is already signed off.
    Json& record = visits.record("r1");
    record["status"] = "SIGNED_OFF";
    record["peoplePresent"] = Json::array({"insured", "tenant"});
    record["startedAt"] = "2026-01-05T09:30:00Z";
    openScreen(1280);
    testing_support::tap(named("inspection_title_button"));
    ASSERT_TRUE(pumpUntil([&] { return shown("details_view"); }));
    EXPECT_FALSE(sensitive("details_name"));
    EXPECT_FALSE(sensitive("details_briefing"));
    EXPECT_EQ(text("details_cancel_label"), "Close");
    EXPECT_FALSE(shown("details_save"));
    EXPECT_EQ(text("details_people_subtitle"), "insured, tenant");
    EXPECT_EQ(text("details_started_subtitle"), "Monday, 5 January 2026");
    // The same button serves as Cancel and Close; only its label differs.
    testing_support::tap(named("details_cancel"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
}

// ---- Suggestions ----

class SuggestionsTest : public StepsTest {
protected:
    // Each suggestion covers one case: Kitchen is already on the record apart from case and
    // spaces, Garage is sensitive and has an item that is not a string, Loft starts unselected,
    // and Yard points at a saved section.
    void SetUp() override {
        StepsTest::SetUp();
        visits.suggestions["r1"] = Json::array({
            Json::object({{"title", " Kitchen "}, {"items", Json::array({"Ceiling"})}}),
            Json::object({{"title", "Garage"}, {"sensitive", true}, {"items", Json::array({"Door", 4, "Floor"})}}),
            Json::object({{"title", "Loft"}, {"selected", false}}),
            Json::object({{"title", "Yard"}, {"savedSectionId", "ss-yard"}, {"items", Json::array({"Fence"})}}),
        });
        // Yard is ticked through its suggestion, Shed through alwaysSuggest, and Attic has no
        // reason to be ticked. Old carries removedAt and must not be listed.
        visits.savedSections = Json::array({
            Json::object({{"id", "ss-yard"}, {"title", "Yard"}, {"useCount", 4}}),
            Json::object({{"id", "ss-shed"}, {"title", "Shed"}, {"useCount", 2}, {"sensitive", true}, {"alwaysSuggest", true}}),
            Json::object({{"id", "ss-attic"}, {"title", "Attic"}, {"useCount", 1}}),
            Json::object({{"id", "ss-old"}, {"title", "Old"}, {"removedAt", "2026-01-02T10:00:00Z"}}),
        });
    }
    // The garage row comes from the briefing's suggestions, so it proves only that this list has
    // loaded. The settling afterwards gives the saved sections time to show.
    void openLoaded() {
        openSuggestions();
        ASSERT_TRUE(pumpUntil([&] { return find("suggestion:title:garage") != nullptr; }));
        settle();
    }
};

TEST_F(SuggestionsTest, TheLoadAsksForBothListsAndTicksWhatItShould) {
    openLoaded();
    const auto posts = backend.requestsTo("POST", "/go-api/inspections/r1/suggestions");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Json::parse(posts[0].body), Json::object());
    // At least one, because the test does not fix how often the saved sections are fetched.
    EXPECT_GE(backend.requestsTo("GET", "/go-api/inspection/saved-sections").size(), 1u);
    // " Kitchen " is on the record as "kitchen"; the saved section's suggestion ticks its row.
    EXPECT_FALSE(find("suggestion:title:kitchen"));
    EXPECT_TRUE(ticked("title:garage"));
    EXPECT_EQ(text("suggestion_subtitle"), "Sensitive");
    EXPECT_FALSE(ticked("title:loft"));
    EXPECT_TRUE(ticked("saved:ss-yard"));
    EXPECT_TRUE(ticked("saved:ss-shed"));
    EXPECT_FALSE(ticked("saved:ss-attic"));
    EXPECT_FALSE(find("suggestion:saved:ss-old"));
    // Searched inside the row, since the Garage row has a subtitle of the same name.
    EXPECT_EQ(static_cast<Gtk::Label&>(inside("suggestion:saved:ss-shed", "suggestion_subtitle")).get_text(),
              "2 uses · sensitive");
    // The hidden Kitchen's key counts too: kitchen, garage, yard, shed.
    EXPECT_EQ(text("suggestions_count"), "4 selected");
    EXPECT_EQ(named("suggestions_remove_s2").get_tooltip_text(), "Remove Hall");
    tick("title:garage", false);
    EXPECT_EQ(text("suggestions_count"), "3 selected");
}

TEST_F(SuggestionsTest, UseTheseAddsWhatIsMissingSeedsItsItemsAndOffersOneUndo) {
    openLoaded();
    for (const char* key : {"saved:ss-yard", "saved:ss-shed"}) tick(key, false);
    // Kitchen (already there) and Garage are ticked.
    testing_support::tap(named("suggestions_use"));
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 1; }));
    // The section has to be added first, because the items are sent with the id the backend gave
    // it.
    EXPECT_EQ(actions(), (std::vector<std::string>{"add_section", "suggest_items"}));
    const auto added = visits.actionBodies("add_section");
    EXPECT_EQ(added[0], Json::object({{"action", "add_section"}, {"title", "Garage"}, {"sensitive", true}, {"origin", "SUGGESTED"}}));
    // The id is made by the backend and read from the session; the new section stands last.
    const std::string id = session().record->activeSections().back().id;
    // Garage's items were "Door", 4 and "Floor". The number is dropped, and the two strings become
    // notes.
    EXPECT_EQ(visits.actionBodies("suggest_items")[0],
              Json::object({{"action", "suggest_items"}, {"sectionId", id},
                            {"entries", Json::array({Json::object({{"kind", "NOTE"}, {"label", "Door"}}),
                                                     Json::object({{"kind", "NOTE"}, {"label", "Floor"}})})}}));
    EXPECT_EQ(undoLabel(), "Section added");
    EXPECT_EQ(done[0], std::optional<std::string>(id));
    // Both used suggestions left the list and the selection.
    settle();
    EXPECT_FALSE(find("suggestion:title:garage"));
    auto& view = dynamic_cast<SuggestionsView&>(named("suggestions_view"));
    EXPECT_FALSE(view.selectedKeys().contains("title:kitchen"));
    EXPECT_FALSE(view.selectedKeys().contains("title:garage"));
}

// Yard's suggestion and its saved row share the key saved:ss-yard, so Yard is added once. The
// saved section gives the title and the sensitive flag, and the suggestion gives the items.
TEST_F(SuggestionsTest, SavedSectionsAddAsSavedAndOneUndoTakesEveryAddedSectionAway) {
    openLoaded();
    tick("title:garage", false);
    // Yard (its suggestion and its row are one choice) and Shed.
    testing_support::tap(named("suggestions_use"));
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 1; }));
    const auto added = visits.actionBodies("add_section");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], Json::object({{"action", "add_section"}, {"title", "Yard"}, {"sensitive", false}, {"origin", "SAVED"},
                                      {"savedSectionId", "ss-yard"}}));
    EXPECT_EQ(added[1].at("savedSectionId"), Json("ss-shed"));
    EXPECT_EQ(added[1].at("sensitive"), Json(true));
    // Only the suggestion of Yard had items.
    ASSERT_EQ(visits.actionBodies("suggest_items").size(), 1u);
    // Two added sections give one undo with a plural label, where a single one reads "Section
    // added".
    EXPECT_EQ(undoLabel(), "2 sections added");
    std::vector<std::string> ids;
    // Holds s1, s2, Yard and Shed in that order, so ids[2] and ids[3] are the two that the undo
    // must remove.
    for (const auto& s : session().record->activeSections()) ids.push_back(s.id);
    ASSERT_EQ(ids.size(), 4u);
    engine::unawaited(controller()->runUndo());
    ASSERT_TRUE(pumpUntil([&] { return visits.actionBodies("undo_add_section").size() == 2 && idle(); }));
    const auto undone = visits.actionBodies("undo_add_section");
    EXPECT_EQ(undone[0].at("sectionId"), Json(ids[2]));
    EXPECT_EQ(undone[1].at("sectionId"), Json(ids[3]));
    EXPECT_EQ(session().record->activeSections().size(), 2u);
}

TEST_F(SuggestionsTest, NothingTickedGoesOnLikeSkip) {
    openLoaded();
    // Kitchen's key stays selected, but its section is already on the record, so there is nothing
    // to add and the step goes on to the first section, s1.
    for (const char* key : {"title:garage", "saved:ss-yard", "saved:ss-shed"}) tick(key, false);
    testing_support::tap(named("suggestions_use"));
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done[0], std::optional<std::string>("s1"));
    EXPECT_TRUE(visits.actionBodies("add_section").empty());
    testing_support::tap(named("suggestions_skip"));
    // Checked without pumping the loop: skip reports at once, during the tap.
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], std::optional<std::string>("s1"));
}

TEST_F(SuggestionsTest, AFailureAfterOneSectionKeepsItWithoutUndoAndTheRestTicked) {
    openLoaded();
    for (const char* key : {"saved:ss-yard", "saved:ss-shed"}) tick(key, false);
    tick("title:loft", true);
    // Garage lands; Loft's add fails.
    Json withGarage = visits.record("r1");
    // A copy of the record as it looks once Garage is added. It serves as the canned answer, so
    // the fake's own record is not touched.
    withGarage["sections"].push_back(section("sec-garage", "Garage", 2));
    // The replies are used in the order of the actions: Garage's add_section, its suggest_items,
    // then Loft's add_section, which gets the 500.
    visits.actionReplies.push_back(Reply::json(200, withGarage));
    visits.actionReplies.push_back(Reply::json(200, withGarage));
    visits.actionReplies.push_back(Reply::json(500, Json::object({{"error", "store down"}})));
    testing_support::tap(named("suggestions_use"));
    ASSERT_TRUE(pumpUntil([&] { return session().error.has_value() && idle(); }));
    settle();
    // The step does not report itself done after a failure, so the user stays on it with Loft
    // still ticked and can try again.
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(session().undo.has_value());
    EXPECT_FALSE(find("suggestion:title:garage"));
    EXPECT_TRUE(ticked("title:loft"));
    EXPECT_EQ(session().record->sectionById("sec-garage")->title, "Garage");
}

TEST_F(SuggestionsTest, EachLoadFailureShowsItsErrorAndItsRetryLoadsAgain) {
    // A held request gets no answer, which keeps the loading row on screen long enough to be
    // checked.
    visits.heldSuggestions.insert("r1");
    visits.savedSectionsBroken = true;
    openSuggestions();
    ASSERT_TRUE(pumpUntil([&] { return shown("suggestions_briefing_loading"); }));
    EXPECT_EQ(text("suggestions_briefing_loading_text"), "Reading your briefing…");
    // Closes the first view before the step is opened again with a backend that fails at once.
    window.reset();
    settle();

    visits.heldSuggestions.clear();
    visits.brokenSuggestions.insert("r1");
    openSuggestions();
    // The errors appear only after the client's retries are used up, and those wait on the virtual
    // clock, so a plain pumpUntil would time out.
    ASSERT_TRUE(untilOnVirtualClock([&] { return shown("suggestions_briefing_error") && shown("suggestions_saved_error"); }));
    EXPECT_EQ(text("suggestions_briefing_error_title"), "Could not load suggestions");
    EXPECT_NE(text("suggestions_briefing_error_subtitle").find("suggestions unavailable"), std::string::npos)
        << text("suggestions_briefing_error_subtitle");
    EXPECT_EQ(text("suggestions_saved_error_title"), "Could not load Your sections");
    EXPECT_NE(text("suggestions_saved_error_subtitle").find("saved sections unavailable"), std::string::npos)
        << text("suggestions_saved_error_subtitle");
    // Only the suggestions work again here; the saved sections stay broken, so each retry button
    // is tested against its own list.
    visits.brokenSuggestions.clear();
    testing_support::tap(named("suggestions_briefing_error_retry"));
    ASSERT_TRUE(untilOnVirtualClock([&] { return find("suggestion:title:garage") != nullptr; }));
    EXPECT_FALSE(shown("suggestions_briefing_error"));
    visits.savedSectionsBroken = false;
    testing_support::tap(named("suggestions_saved_error_retry"));
    // Attic is in no suggestion, so its row can come only from the saved sections.
    ASSERT_TRUE(untilOnVirtualClock([&] { return find("suggestion:saved:ss-attic") != nullptr; }));
    EXPECT_FALSE(shown("suggestions_saved_error"));
}

TEST_F(SuggestionsTest, ASectionChipRemovesItsSection) {
    // Both lists are emptied so that their "none" rows appear, which also tells the test that both
    // loads have ended.
    visits.savedSections = Json::array();
    visits.suggestions["r1"] = Json::array();
    visits.record("r1")["entries"] = Json::array();
    openSuggestions();
    ASSERT_TRUE(pumpUntil([&] { return shown("suggestions_briefing_none") && shown("suggestions_saved_none"); }));
    testing_support::click(*window, "suggestions_remove_s2");
    ASSERT_TRUE(pumpUntil([&] { return visits.actionBodies("delete_section").size() == 1 && idle(); }));
    settle();
    EXPECT_FALSE(find("suggestions_chip_s2"));
    EXPECT_TRUE(find("suggestions_chip_s1"));
}

// ---- Finish ----

class FinishTest : public StepsTest {
protected:
    // Opens the step from the screen's own finish button. Changes to the record belong before this
    // call unless the test refreshes the session itself.
    void openFinish(int width = 1280) {
        openScreen(width);
        testing_support::tap(named("inspection_finish"));
        ASSERT_TRUE(pumpUntil([&] { return shown("finish_view"); }));
        settle();
    }
    // The key is the kind of row and the entry's id, such as leftover:e3 or open:e3.
    Gtk::Widget& row(const std::string& key) { return named("finish_row_" + key); }
};

TEST_F(FinishTest, LeftoversMoveOrGoWithTheirUndo) {
    Json& record = visits.record("r1");
    // Three entries without a section: a photo, a text and a bare label. The first two need a
    // section, while e5 holds nothing but its label and gets no row.
    record["entries"].push_back(entry("e3", std::nullopt, Json::object({{"images", kPhoto}})));
    record["entries"].push_back(entry("e4", std::nullopt, Json::object({{"text", "Damp wall"}})));
    record["entries"].push_back(entry("e5", std::nullopt, Json::object({{"label", "Only a label"}})));
    openFinish();
    EXPECT_EQ(text("finish_heading"), "2 sections ready");
    EXPECT_EQ(text("finish_summary"), "A few things to settle first, or sign off as it is.");
    EXPECT_EQ(text("finish_leftovers_title"), "Needs a section");
    EXPECT_FALSE(find("finish_row_leftover:e5"));
    // The entry has no label of its own, so the row names it by its kind.
    EXPECT_EQ(static_cast<Gtk::Label&>(inside("finish_row_leftover:e3", "finish_entry_label")).get_text(), "Photo");
    // Leftovers do not hold sign-off back.
    EXPECT_TRUE(sensitive("finish_sign_off"));
    // Each leftover row has a button for every section it can move to, so the search starts from
    // the row of e3.
    testing_support::tap(*testing_support::findByName(row("leftover:e3"), "finish_refile_s2"));
    ASSERT_TRUE(pumpUntil([&] { return visits.actionBodies("refile_entry").size() == 1 && idle(); }));
    EXPECT_EQ(visits.actionBodies("refile_entry")[0].at("sectionId"), Json("s2"));
    EXPECT_EQ(undoLabel(), "Moved to Hall");
    testing_support::tap(*testing_support::findByName(row("leftover:e4"), "finish_delete"));
    ASSERT_TRUE(pumpUntil([&] { return visits.actionBodies("delete_entry").size() == 1 && idle(); }));
    EXPECT_EQ(visits.actionBodies("delete_entry")[0].at("entryId"), Json("e4"));
    EXPECT_EQ(undoLabel(), "Observation deleted");
}

TEST_F(FinishTest, ASessionChangeRebuildsOnlyTheRowsWhoseEntryChanged) {
    Json& record = visits.record("r1");
    for (const char* id : {"e3", "e4", "e5"}) record["entries"].push_back(entry(id, std::nullopt, Json::object({{"images", kPhoto}})));
    openFinish();
    // The addresses are kept from before the refresh. Finding the same ones afterwards proves that
    // the widgets were updated in place and not built anew.
    Gtk::Widget* kept = &row("leftover:e3");
    Gtk::Widget* changedBefore = &row("leftover:e4");
    auto* keptLabel = testing_support::findByName(*kept, "finish_entry_label");
    (*visits.entryById("e4"))["label"] = "Back door";
    (*visits.entryById("e4"))["updatedAt"] = "v2";
    (*visits.entryById("e5"))["sectionId"] = "s1";
    // After the edits above, e3 is unchanged, e4 has a new label and updatedAt, and e5 now belongs
    // to s1 and must leave the leftovers.
    engine::unawaited(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return !find("finish_row_leftover:e5"); }));
    settle();
    EXPECT_EQ(&row("leftover:e3"), kept);
    EXPECT_EQ(testing_support::findByName(*kept, "finish_entry_label"), keptLabel);
    // The changed entry keeps its outer row as well; only what the row shows is new.
    EXPECT_EQ(&row("leftover:e4"), changedBefore);
    EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findByName(row("leftover:e4"), "finish_entry_label"))->get_text(),
              "Back door");
    // All three photos count, whether filed or not, so moving e5 into s1 leaves the number as it
    // was.
    EXPECT_EQ(static_cast<Gtk::Label&>(inside("finish_stat_Photos", "inspection_stat_value")).get_text(), "3");
}

TEST_F(FinishTest, AnOpenSuggestionIsMarkedNotDoneWithAReason) {
    // An entry that is both suggested and still OPEN is listed as not done, although it already
    // has a section.
    visits.record("r1")["entries"].push_back(
        entry("e3", std::string("s1"), Json::object({{"suggested", true}, {"status", "OPEN"}, {"label", "Gutters"}})));
    openFinish();
    EXPECT_EQ(text("finish_open_title"), "Not done · 1 suggestion");
    testing_support::tap(*testing_support::findByName(row("open:e3"), "not-done-reason-1"));
    ASSERT_TRUE(pumpUntil([&] { return visits.actionBodies("mark_not_done").size() == 1 && idle(); }));
    // The second reason button, counted from 0, sends this text.
    EXPECT_EQ(visits.actionBodies("mark_not_done")[0].at("reason"), Json("Not needed"));
    EXPECT_EQ(undoLabel(), "Marked not done");
}

TEST_F(FinishTest, PendingAudioHoldsSignOffBack) {
    visits.record("r1")["entries"].push_back(entry("e3", std::string("s1"), Json::object({{"audioPending", true}})));
    Json gone = entry("e4", std::string("s1"), Json::object({{"audioPending", true}}));
    // The deleted entry keeps its pending flag for the whole test. Sign-off becoming available
    // once e3 is cleared shows that deleted entries are not waited for.
    gone["deletedAt"] = "2026-01-05T11:00:00Z";
    visits.record("r1")["entries"].push_back(gone);
    openFinish();
    EXPECT_FALSE(sensitive("finish_sign_off"));
    EXPECT_EQ(text("finish_audio_text"), "Audio is still being delivered or transcribed. Sign off is available once it has arrived.");
    // Pending audio blocks the button but is not something for the user to settle, so the summary
    // still says that everything is filed.
    EXPECT_EQ(text("finish_summary"), "Everything is filed. Sign off to lock the record.");
    (*visits.entryById("e3"))["audioPending"] = false;
    engine::unawaited(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return sensitive("finish_sign_off"); }));
    settle();
    EXPECT_FALSE(shown("finish_row_audio"));
}

TEST_F(FinishTest, ARefusedSignOffStaysAndASuccessfulOneReturnsSignedOff) {
    openFinish();
    // Only one refusal is queued, so the second tap gets the fake's normal answer and signs the
    // record off.
    visits.actionReplies.push_back(Reply::json(409, Json::object({{"error", "Not yet"}})));
    testing_support::tap(named("finish_sign_off"));
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_error_banner") && idle(); }));
    EXPECT_TRUE(shown("finish_view"));
    testing_support::tap(named("finish_sign_off"));
    ASSERT_TRUE(pumpUntil([&] { return shown("section_list"); }));
    EXPECT_EQ(screen().screenState().step, InspectionStep::working);
    EXPECT_EQ(session().record->status, vondi::InspectionStatus::signedOff);
    // A signed-off record no longer offers the finish step.
    EXPECT_FALSE(find("inspection_finish"));
}

TEST_F(FinishTest, TheTilesStandTwoByTwoBelow560AndInARowFrom560) {
    openFinish(600);
    auto* tiles = dynamic_cast<Gtk::Grid*>(&named("finish_tiles"));
    ASSERT_NE(tiles, nullptr);
    // The space around the tiles, taken from the first layout. Adding it to a wanted tile width
    // gives the window width that produces it.
    const int margin = window->get_allocated_width() - tiles->get_allocated_width();
    // Resizes the window until the tiles, and not the window, have the given width, then returns
    // the row in which the fourth tile stands.
    auto columnsAt = [&](int tileWidth) {
        window->resize(tileWidth + margin, 800);
        pumpUntil([&] { return named("finish_tiles").get_allocated_width() == tileWidth; });
        settle();
        auto& grid = dynamic_cast<Gtk::Grid&>(named("finish_tiles"));
        // Makes sure the exact width was reached; a result from one pixel to the side would say
        // nothing about the limit.
        EXPECT_EQ(grid.get_allocated_width(), tileWidth);
        // The fourth tile's row: 0 in one row of four, 1 when two by two.
        int top = -1;
        Gtk::Widget* fourth = testing_support::findByName(grid, "finish_stat_Readings");
        // Reads the row from the grid's child property through the C call, whose argument list
        // ends with a null pointer.
        gtk_container_child_get(GTK_CONTAINER(grid.gobj()), fourth->gobj(), "top-attach", &top, nullptr);
        return top;
    };
    // The two widths on either side of the limit: at 559 the fourth tile is in the second row, at
    // 560 in the first.
    EXPECT_EQ(columnsAt(559), 1);
    EXPECT_EQ(columnsAt(560), 0);
}

}  // namespace
}  // namespace quillory
