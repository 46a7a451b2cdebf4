// The site-visit list on the loopback backend: the one request, the tabs and
// their counts, search and the no-match message, the empty state, the new
// button by width, refresh, returning from a visit and a generated
// assessment, and a failed list.
#include "app/screens/inspections/list/inspections_screen.h"

#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/list/inspection_summary_tile.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory::inspections_screen_cases {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using vondi::Json;

// The mine flag decides whether a visit belongs under "My site visits". The jobs become its
// assessments, from which a card takes its job line and a tap the assessment to open.
Json visit(const std::string& id, const std::string& title, bool mine, const char* status = "IN_PROGRESS",
           Json jobs = Json::array()) {
    return Json::object({{"id", id}, {"title", title}, {"status", status}, {"mine", mine}, {"assessments", jobs},
                         {"sections", Json::array()}, {"entries", Json::array()}});
}

// Puts the real list screen behind a router in a window, with plain labels in place of the pages
// it leads to. Tests add or remove visits first and then call open, since opening the screen sends
// the list request.
class InspectionsScreenTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Stays empty until the visit page is built with inputs, so waiting for a value means waiting
    // for the navigation.
    std::optional<InspectionScreenInputs> opened;

    void SetUp() override {
        SessionTest::SetUp();
        endRun();
        container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
        // The container is made the global one before the sign-in and before any widget is built.
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        // The scope is built on a reference to the container, so the container has to outlive it.
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Two visits of the user's own and one of the team's give the counts 2 and 3 that the
        // tests expect. v1 is on exactly one job; the others are on none.
        visits.add(visit("v1", "Roof check", true, "IN_PROGRESS", Json::array({Json::object({{"id", "a1"}, {"name", "Elm"}})})));
        visits.add(visit("v2", "Fence", false, "SIGNED_OFF"));
        visits.add(visit("v3", "Kitchen", true));
    }
    void TearDown() override {
        // Taken apart from the outside in: the widgets go first, the pump runs what their
        // destruction left queued, and then the router and the scope they were built on can go.
        // The base fixture follows last.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
    }

    // With settled false this returns as soon as the window is shown, for tests that must move the
    // virtual clock before the list reaches a result. A failed assertion in here ends open but not
    // the test that called it.
    void open(int width, bool settled = true) {
        engine::RouterConfig config;
        config.initialLocation = "/inspections";
        config.routes.push_back(engine::Route{.path = "/inspections", .builder = [](const engine::PageContext& c) {
                                                  // Gtk::manage hands the widget to the container it
                                                  // is added to, so nothing here deletes it.
                                                  return static_cast<Gtk::Widget*>(Gtk::manage(new InspectionsScreen(c.ref)));
                                              }});
        // The site-visit screen stands in as a label holding what it was given.
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = [this](const engine::PageContext& c) {
                                                  // extraAs gives null when the page is opened without
                                                  // such inputs; opened then keeps what it had.
                                                  if (const auto* given = c.state.extraAs<InspectionScreenInputs>()) opened = *given;
                                                  auto* page = Gtk::make_managed<Gtk::Label>("visit");
                                                  page->set_name("visit_page");
                                                  return static_cast<Gtk::Widget*>(page);
                                              }});
        config.routes.push_back(engine::Route{.path = "/assessments/:id", .builder = [](const engine::PageContext&) {
                                                  auto* page = Gtk::make_managed<Gtk::Label>("assessment");
                                                  page->set_name("assessment_page");
                                                  return static_cast<Gtk::Widget*>(page);
                                              }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        if (!settled) return;
        // Any of these ends the loading: v1 as a list or grid tile, the empty message, or the
        // retry button of a failed list. A test that drops v1 but keeps other visits would wait
        // here in vain.
        ASSERT_TRUE(pumpUntil([&] { return find("inspection-v1") || find("inspection-grid-v1") || label("No site visits yet") ||
                                           find("entity_list_retry"); }));
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    Gtk::Label* label(std::string_view text) { return window ? testing_support::findLabelByText(*window, text) : nullptr; }
    // For use while the list page is shown, as the found widget is dereferenced without a check.
    InspectionsScreen& screen() { return dynamic_cast<InspectionsScreen&>(*find("InspectionsScreen")); }
    // Counts from the start of the test and is not reset, so 2 means the first load and one
    // reload.
    std::size_t lists() { return backend.requestsTo("GET", "/go-api/inspections").size(); }
    // Tiles are named by their layout, and the tests need not know which one a width leads to.
    bool cardShown(const std::string& id) { return find("inspection-" + id) || find("inspection-grid-" + id); }
};

TEST_F(InspectionsScreenTest, AsksOnceForAllAndCountsTheTabs) {
    open(1280);
    // The single request asks for every visit. Switching tabs and searching work on that answer,
    // which is why the count is still 1 at the end.
    ASSERT_EQ(lists(), 1u);
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/inspections").front().queryValue("scope"), "all");
    // matchingCount spans both tabs: 2 of the user's own and 1 of the team's make 3.
    EXPECT_EQ(screen().shown().mineCount, 2);
    EXPECT_EQ(screen().shown().matchingCount, 3);
    ASSERT_TRUE(find("entity_list_tab_team"));
    EXPECT_TRUE(cardShown("v1"));
    EXPECT_FALSE(cardShown("v2"));  // the team's, under "My site visits"

    testing_support::click(*window, "entity_list_tab_team");
    ASSERT_TRUE(pumpUntil([&] { return cardShown("v2"); }));

    testing_support::typeInto(*window, "entity_list_search_field", "nothing like it");
    ASSERT_TRUE(pumpUntil([&] { return label("No site visits match your search or filters") != nullptr; }));
    EXPECT_EQ(lists(), 1u);
}

TEST_F(InspectionsScreenTest, ASearchShowsItsVisitsInTheTilesOnScreen) {
    open(1280);
    testing_support::click(*window, "entity_list_tab_team");
    ASSERT_TRUE(pumpUntil([&] { return cardShown("v2"); }));
    EXPECT_TRUE(find("entity_list_tab_team")->get_style_context()->has_class("selected"));
    // The team tab shows the user's own visits as well, so v1 is the first tile here.
    Gtk::Widget* first = find("inspection-grid-v1");
    ASSERT_TRUE(first);
    // The mark tells a reused widget from a new one that happens to be allocated at the same
    // address, which comparing pointers could not.
    testing_support::markWidget(*first, "first");
    auto* tabs = find("entity_list_tab_team");
    testing_support::markWidget(*tabs, "tabs");

    testing_support::typeInto(*window, "entity_list_search_field", "fence");
    // Just v2 matches "fence". Its visit moves into the tile that showed v1, and that tile's name
    // changes with it.
    ASSERT_TRUE(pumpUntil([&] { return !cardShown("v1"); }));
    // The first tile shows the team's signed-off visit now, and the tabs their new count.
    EXPECT_EQ(find("inspection-grid-v2"), first);
    EXPECT_TRUE(testing_support::hasMark(*first, "first"));
    // The title and the description are drawn texts.
    const auto drawnText = [&](const char* name) {
        auto* text = dynamic_cast<vondi::EntityCardText*>(testing_support::findByName(*first, name));
        // A missing part yields a readable text, so the comparison fails with the part's name
        // instead of dereferencing null.
        return text ? text->text() : std::string("<no ") + name + ">";
    };
    EXPECT_EQ(drawnText("entity-card-title"), "Fence");
    auto* status = dynamic_cast<vondi::EntityCardPill*>(testing_support::findByName(*first, "entity-card-pill"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->label(), "Signed off");
    EXPECT_EQ(drawnText("entity-card-description"), "Not on a job");
    EXPECT_EQ(find("entity_list_tab_team"), tabs);
    EXPECT_EQ(screen().shown().matchingCount, 1);
    // The number on the tab follows the search, from 3 matches down to 1.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("entity_list_tab_team_label"))->get_text(), "Team 1");
    EXPECT_FALSE(cardShown("v3"));

    // The tap goes to the reused widget, so reaching v2 shows that its action was replaced along
    // with its texts. No assessment is passed, because v2 is on no job.
    testing_support::tap(*first);
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened->target, (InspectionTarget{.record = "v2"}));
}

// The texts of the visible widgets named name under root, in order.
std::vector<std::string> shownTexts(Gtk::Widget& root, const char* name) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::findAllByName(root, name)) {
        bool visible = true;
        // A hidden parent hides the widget too, so the walk checks each ancestor up to root.
        // Root's own visibility is not looked at.
        for (Gtk::Widget* at = widget; at && at != &root; at = at->get_parent()) visible = visible && at->get_visible();
        if (!visible) continue;
        // Pills, badges, titles and descriptions paint their own texts.
        if (auto* pill = dynamic_cast<vondi::EntityCardPill*>(widget)) {
            out.push_back(pill->label());
        } else if (auto* drawn = dynamic_cast<vondi::EntityCardText*>(widget)) {
            out.push_back(drawn->text());
        } else if (auto* badge = dynamic_cast<vondi::EntityCardInitialBadge*>(widget)) {
            // A badge without an initial adds no entry, so an empty result can also mean that the
            // badge is there but blank.
            if (!badge->initial().empty()) out.push_back(badge->initial());
        } else {
            // Whatever is not one of the painted kinds is taken for a Gtk::Label, so name has to
            // belong to one of these.
            out.push_back(dynamic_cast<Gtk::Label*>(widget)->get_text());
        }
    }
    return out;
}

TEST(InspectionSummaryTileTest, ShowsAnotherVisitInPlace) {
    // Needs no session or backend, just a display to build widgets on.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Json first = visit("v1", "Roof check", true);
    // The lower-case name shows that the badge capitalises its initial: "ann Lee" becomes "A".
    first["inspector"] = Json::object({{"id", "u1"}, {"name", "ann Lee"}});
    first["entryCount"] = 3;
    first["photoCount"] = 1;
    first["clipCount"] = 2;
    // The second visit leaves out the inspector and the counts to exercise what stands in for
    // them. Its job a2 has an empty name and is listed by its id, giving "Jobs: Elm, a2".
    const Json second = visit("v2", "Fence", false, "SIGNED_OFF",
                              Json::array({Json::object({{"id", "a1"}, {"name", "Elm"}}), Json::object({{"id", "a2"}, {"name", ""}})}));
    Gtk::OffscreenWindow holder;
    const vondi::AppSemanticColors colors = vondi::AppSemanticColors::light();
    // One counter for each callback, to tell which of them a tap reaches.
    int taps[2] = {0, 0};
    auto* tile = Gtk::manage(new InspectionSummaryTile(InspectionSummary::fromJson(first), [&] { ++taps[0]; },
                                                       vondi::EntityCardLayout::grid, colors));
    holder.add(*tile);
    holder.set_size_request(360, -1);
    holder.show_all();
    testing_support::pumpUntilIdle();
    // The facts come in the order observations, photos, clips.
    EXPECT_EQ(shownTexts(*tile, "entity-card-fact-text"), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(shownTexts(*tile, "entity-card-initial-badge"), std::vector<std::string>{"A"});

    // true means that the tile has taken on the other visit. Its name, texts, pill and tap action
    // must all follow, and nothing of the first visit may remain.
    ASSERT_TRUE(tile->showSummary(InspectionSummary::fromJson(second), [&] { ++taps[1]; }, vondi::EntityCardLayout::grid,
                                  colors));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(tile->get_name(), "inspection-grid-v2");
    EXPECT_EQ(shownTexts(*tile, "entity-card-title"), std::vector<std::string>{"Fence"});
    EXPECT_EQ(shownTexts(*tile, "entity-card-description"), std::vector<std::string>{"Jobs: Elm, a2"});
    // No clips: no clip fact.
    EXPECT_EQ(shownTexts(*tile, "entity-card-fact-text"), (std::vector<std::string>{"0", "0"}));
    EXPECT_TRUE(shownTexts(*tile, "entity-card-initial-badge").empty());
    // With no inspector the badge stays in place without an initial, and its tooltip still says
    // so.
    auto* badge = testing_support::findByName(*tile, "entity-card-initial-badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->get_tooltip_text(), "Inspector: Unknown");
    EXPECT_EQ(static_cast<vondi::EntityCardInitialBadge*>(badge)->initial(), "");
    EXPECT_EQ(shownTexts(*tile, "entity-card-pill"), std::vector<std::string>{"Signed off"});
    auto* pill = dynamic_cast<vondi::EntityCardPill*>(testing_support::findByName(*tile, "entity-card-pill"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->color(), colors.statusDone);
    testing_support::tap(*tile);
    // The first callback must not run as well: it belongs to a visit the tile no longer shows.
    EXPECT_EQ(taps[0], 0);
    EXPECT_EQ(taps[1], 1);

    // Another layout takes another tile; this one stays as it is.
    EXPECT_FALSE(tile->showSummary(InspectionSummary::fromJson(first), [] {}, vondi::EntityCardLayout::list, colors));
    EXPECT_EQ(tile->get_name(), "inspection-grid-v2");
}

TEST_F(InspectionsScreenTest, AllOwnVisitsShowNoTeamTab) {
    // Without v2 the remaining visits are all the user's own, so a second tab would show the same
    // list.
    visits.records.erase("v2");
    open(1280);
    EXPECT_FALSE(find("entity_list_tab_team"));
    EXPECT_TRUE(cardShown("v3"));
}

TEST_F(InspectionsScreenTest, EmptyStartsANewVisitAndTheReturnReloads) {
    visits.records.clear();
    open(1280);
    ASSERT_TRUE(label("No site visits yet"));
    testing_support::click(*window, "inspections_start");
    ASSERT_TRUE(pumpUntil([&] { return find("visit_page") != nullptr; }));
    ASSERT_TRUE(opened);
    // A new visit has neither a record nor an assessment yet, so the target is the default one.
    EXPECT_EQ(opened->target, InspectionTarget{});
    // Popping without a result still reloads the list, because a visit may have been started or
    // changed in the meantime.
    router->pop();
    ASSERT_TRUE(pumpUntil([&] { return lists() == 2; }));
}

TEST_F(InspectionsScreenTest, ATileOpensItsVisitWithItsOneJob) {
    open(1280);
    testing_support::tap(*(find("inspection-v1") ? find("inspection-v1") : find("inspection-grid-v1")));
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    // With exactly one job on the visit, its assessment goes along and the visit opens in that
    // job.
    EXPECT_EQ(opened->target, (InspectionTarget{.record = "v1", .assessment = "a1"}));
}

TEST_F(InspectionsScreenTest, NewButtonByWidth) {
    // The two widths lie on either side of the breakpoint. At 767 the button has no text and the
    // tooltip names it; from 768 the text is shown and the tooltip is empty.
    for (int width : {767, 768}) {
        SCOPED_TRACE(width);
        open(width);
        auto* button = dynamic_cast<Gtk::Button*>(find("new-inspection"));
        ASSERT_TRUE(button);
        const bool labelled = testing_support::findLabelByText(*button, "New site visit") != nullptr;
        EXPECT_EQ(labelled, width >= 768);
        EXPECT_EQ(button->get_tooltip_text(), width < 768 ? "New site visit" : "");
        // The old window goes before the next open replaces the router it was built on.
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(InspectionsScreenTest, RefreshAsksAgain) {
    open(1280);
    // One request came from open, so the button's own makes the second.
    testing_support::click(*window, "inspections_refresh");
    ASSERT_TRUE(pumpUntil([&] { return lists() == 2; }));
}

TEST_F(InspectionsScreenTest, AGeneratedAssessmentOpensItsChatAtAnEncodedLocation) {
    visits.add(visit("v9", "Odd one", true, "SIGNED_OFF"));
    open(1280);
    testing_support::click(*window, "new-inspection");
    ASSERT_TRUE(pumpUntil([&] { return find("visit_page") != nullptr; }));
    // The id holds a slash and a question mark on purpose. Put into the location as they are, the
    // slash would start another path segment and the question mark the query; encoded, a/b?c
    // becomes a%2Fb%3Fc and still matches the :id route.
    router->pop(std::any(InspectionRouteResult{.assessmentId = "a/b?c", .sessionId = "s1"}));
    ASSERT_TRUE(pumpUntil([&] { return find("assessment_page") != nullptr; }));
    EXPECT_EQ(router->location(), "/assessments/a%2Fb%3Fc?chat=1");
}

TEST_F(InspectionsScreenTest, AFailedListShowsTheKitsError) {
    visits.listBroken = true;
    // Not settled, because open pumps without moving the virtual clock and the retries would never
    // come due.
    open(1280, false);
    // The client retries after pauses on the virtual clock.
    bool failed = false;
    // Each round waits up to 20 ms of real time for the message and then moves the virtual clock
    // on by half a second. 120 rounds thus cover 60 virtual seconds of pauses.
    for (int i = 0; i < 120 && !failed; ++i) {
        failed = pumpUntil([&] { return label("Could not load site visits") != nullptr; }, std::chrono::milliseconds(20));
        clock->advance(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(find("entity_list_retry"));
}

}  // namespace
}  // namespace quillory::inspections_screen_cases
