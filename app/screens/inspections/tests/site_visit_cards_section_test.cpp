// The assessment's site-visit cards on the loopback backend: shown or not,
// header actions by width, loading and failure, cards kept across refreshes,
// opening a visit and what comes back from it, the card menu's actions, and
// attaching existing visits.
#include "app/screens/inspections/site_visit_cards_section.h"

#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory::site_visit_cards_section_cases {
namespace {

// A status pill paints its label: found by what it shows.
bool pillShows(Gtk::Widget& root, const std::string& text) {
    // Walks every widget under root, since a pill has no Gtk::Label that a text search would find;
    // the label must match in full.
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        auto* pill = dynamic_cast<vondi::EntityCardPill*>(widget);
        if (pill && pill->label() == text) return true;
    }
    return false;
}

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using vondi::Json;

// One record as the backend would send it. Its sections and entries start empty, so its counts
// read zero until a test fills them in.
Json visit(const std::string& id, const std::string& title, Json jobs, const char* status = "IN_PROGRESS") {
    return Json::object({{"id", id}, {"title", title}, {"status", status}, {"access", "manage"}, {"assessments", jobs},
                         {"sections", Json::array()}, {"entries", Json::array()}});
}
Json job(const std::string& id, const std::string& name) { return Json::object({{"id", id}, {"name", name}}); }

// Fixture for the section inside a real router and window, with the backend's records under the
// test's control. Tests change the records first and then call open(), because the list is loaded
// when the section is shown; a later change shows only after the list provider is invalidated or
// the section reloads it.
class SiteVisitCardsSectionTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    std::optional<InspectionScreenInputs> opened;
    // The session ids the section passed to onOpen, in order of the calls.
    std::vector<std::string> sessions;

    void SetUp() override {
        SessionTest::SetUp();
        endRun();
        // The container is replaced and made the global one before the sign-in, and the scope is
        // built on it afterwards, so the user, the section and the tests' own reads all share one
        // state.
        container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
        visits.add(visit("v1", "Roof check", Json::array({job("a1", "Elm")})));
        // v1 lies on a1 alone, while v2 lies on a1 and a2 and is signed off: the pair covers both
        // statuses and both sides of the sharing mark. a2 has no name.
        visits.add(visit("v2", "Fence", Json::array({job("a1", "Elm"), job("a2", "")}), "SIGNED_OFF"));
    }
    void TearDown() override {
        // The window goes first, while the scope and router its widgets were given still exist;
        // the pump then lets pending disposals run before those are dropped too.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        SessionTest::TearDown();
    }

    // Builds a fresh router and window on the shared container, so a test can call it again after
    // resetting the window. Pass settled as false when the list is held back or made to fail, and
    // wait for the expected state in the test instead.
    void open(bool editable, int width = 900, bool settled = true) {
        engine::RouterConfig config;
        config.initialLocation = "/assessments/a1";
        // The builder runs after open() has returned, so it captures editable by value. Any id
        // other than a1 gives a plain label, which is how a test sees that the section moved on to
        // another assessment.
        config.routes.push_back(engine::Route{.path = "/assessments/:id", .builder = [this, editable](const engine::PageContext& c) {
                                                  const std::string id = c.state.param("id");
                                                  if (id != "a1") {
                                                      auto* page = Gtk::make_managed<Gtk::Label>("other");
                                                      page->set_name("other_assessment");
                                                      return static_cast<Gtk::Widget*>(page);
                                                  }
                                                  return static_cast<Gtk::Widget*>(Gtk::manage(new SiteVisitCardsSection(
                                                      c.ref, {.assessmentId = "a1",
                                                              .editable = editable,
                                                              .assessmentName = "Elm",
                                                              .onOpen = [this](const std::string& s) { sessions.push_back(s); }})));
                                              }});
        // The site-visit screen stands in as a label holding what it was given.
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = [this](const engine::PageContext& c) {
                                                  // extraAs gives null when the route was opened
                                                  // without inputs of this type; opened then keeps
                                                  // what it had.
                                                  if (const auto* given = c.state.extraAs<InspectionScreenInputs>()) opened = *given;
                                                  auto* page = Gtk::make_managed<Gtk::Label>("visit");
                                                  page->set_name("visit_page");
                                                  return static_cast<Gtk::Widget*>(page);
                                              }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 700);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        // Toasts lie outside the overlay and the overlay outside the routed page, so dialogs and
        // toasts are all found by name from the one window.
        overlay->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        if (settled) {
            // The request count is kept over the whole test, so this waits for the first load
            // only; on a second open() it holds at once and the pump below does the settling.
            pumpUntil([&] { return visitLists() > 0; });
            testing_support::pumpUntilIdle();
        }
    }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // Stricter than find(): a widget that is in the tree but hidden, or inside a hidden parent,
    // does not count as shown.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->get_mapped();
    }
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    // Counts the list requests made since the test began. To see a reload, take the number
    // beforehand and compare.
    std::size_t visitLists() { return backend.requestsTo("GET", "/go-api/assessments/a1/inspections").size(); }
    // Needs an open window, unlike find(), and takes for granted that each widget named toast-text
    // is a Gtk::Label.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    // Looks for a toast that begins with the given text, moving the test clock between looks so
    // that work waiting on a timer gets its turn. The limit is 40 rounds of 100 ms real waiting
    // and 500 ms on the clock, so 20 seconds of test time.
    bool toastStarts(const std::string& wanted) {
        for (int i = 0; i < 40; ++i) {
            const bool seen = pumpUntil([&] {
                // rfind with position 0 can match only at the start, which makes it a prefix test.
                for (const auto& t : toasts()) if (t.rfind(wanted, 0) == 0) return true;
                return false;
            }, std::chrono::milliseconds(100));
            if (seen) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return false;
    }
    // Runs a menu item by its full widget name without opening the popup. A failed assertion here
    // ends this helper only: the calling test goes on to its next line.
    void choose(const std::string& card, const std::string& item) {
        auto* button = dynamic_cast<Gtk::MenuButton*>(find("site-visit-menu-" + card));
        ASSERT_TRUE(button && button->get_popup());
        for (Gtk::Widget* child : button->get_popup()->get_children()) {
            if (child->get_name() == item) {
                static_cast<Gtk::MenuItem*>(child)->activate();
                testing_support::pumpUntilIdle();
                return;
            }
        }
        FAIL() << "no item " << item;
    }
};

TEST_F(SiteVisitCardsSectionTest, ShownByVisitsAndEditing) {
    // One combination of rights and records with what should be seen; header is null where the
    // whole section stays hidden.
    struct Case {
        const char* name;
        bool editable;
        bool withVisits;
        bool section;
        const char* header;
    };
    // Only the read-only section without visits is hidden. With editing allowed and no visits it
    // still shows, for its two actions, and the header then leaves out the count: "Site visits",
    // not "Site visits (0)".
    const std::vector<Case> cases{
        {"read-only, none", false, false, false, nullptr},
        {"editable, none", true, false, true, "Site visits"},
        {"read-only, two", false, true, true, "Site visits (2)"},
        {"editable, two", true, true, true, "Site visits (2)"},
    };
    // A copy taken before the loop, because the cases without visits empty the backend's records.
    const auto all = visits.records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visits.records = c.withVisits ? all : decltype(all){};
        open(c.editable);
        EXPECT_EQ(shown("site_visits_header"), c.section);
        if (c.header) EXPECT_EQ(text("site_visits_header"), c.header);
        EXPECT_EQ(shown("site-visits-new"), c.section && c.editable);
        EXPECT_EQ(shown("site-visits-attach"), c.section && c.editable);
        EXPECT_EQ(shown("site-visit-v1"), c.withVisits);
        // Tests that the menu exists at all, not that it is visible: a read-only card is built
        // without one.
        EXPECT_EQ(find("site-visit-menu-v1") != nullptr, c.withVisits && c.editable);
        window.reset();
        testing_support::pumpUntilIdle();
        // Drops the loaded list once no section uses it, so the next case loads the records set
        // for it and not the previous answer.
        container->invalidate(assessmentInspectionsProvider("a1"));
    }
}

TEST_F(SiteVisitCardsSectionTest, CardsSayStatusSharingAndCounts) {
    open(true);
    ASSERT_TRUE(shown("site-visit-v2"));
    EXPECT_TRUE(pillShows(*find("site-visit-v1"), "In progress"));
    EXPECT_TRUE(pillShows(*find("site-visit-v2"), "Signed off"));
    EXPECT_FALSE(find("site-visit-shared-v1"));
    ASSERT_TRUE(find("site-visit-shared-v2"));
    // v2 lists a1 and a2; leaving out the open a1, one other remains, and so the singular wording.
    EXPECT_EQ(find("site-visit-shared-v2")->get_tooltip_text(), "Also on another assessment");
}

// What a screen reader hears of a card's counts: the whole phrase, not the bare number.
TEST_F(SiteVisitCardsSectionTest, CountsReadAsTheirPhrase) {
    // Changed before open(), so the first load already carries the new entries.
    Json& roof = visits.record("v1");
    roof["clipCount"] = 2;
    Json photo = Json::object({{"id", "e1"}, {"kind", "PHOTO"}, {"status", "DONE"},
                               {"images", Json::array({Json::object({{"id", "i1"}}), Json::object({{"id", "i2"}})})}});
    // The entries are one photo observation with two images and one note. That gives 2
    // observations and 2 photos, while the 2 clips come from the record's own clipCount.
    roof["entries"] = Json::array({photo, Json::object({{"id", "e2"}, {"kind", "NOTE"}, {"status", "DONE"}})});
    open(true);
    auto spoken = [&](const std::string& card) {
        std::vector<std::string> out;
        for (Gtk::Widget* fact : testing_support::findAllByName(*find(card), "entity-card-fact")) {
            // The visible number is short, so the tooltip and the accessible name must carry the
            // same full phrase.
            EXPECT_EQ(fact->get_accessible()->get_name(), fact->get_tooltip_text());
            out.push_back(fact->get_accessible()->get_name());
        }
        return out;
    };
    EXPECT_EQ(spoken("site-visit-v1"), (std::vector<std::string>{"2 observations", "2 photos", "2 clips"}));
    // Zero observations and photos are still spoken, but v2 has no clipCount and so gets no clips
    // fact at all.
    EXPECT_EQ(spoken("site-visit-v2"), (std::vector<std::string>{"0 observations", "0 photos"}));
}

// A refresh keeps each visit's card and changes what it says; new visits get
// cards in list order and visits taken off lose theirs.
TEST_F(SiteVisitCardsSectionTest, ARefreshUpdatesCardsInPlace) {
    open(true);
    Gtk::Widget* roof = find("site-visit-v1");
    ASSERT_TRUE(roof && find("site-visit-v2"));
    // The mark shows that the widget is the same object later on; an equal pointer alone could be
    // a new card at a freed address.
    testing_support::markWidget(*roof, "first-card");
    visits.record("v1")["title"] = "Roof check, second look";
    visits.record("v1")["status"] = "SIGNED_OFF";
    // Together with the erase below, this swaps one visit for another: the count stays 2 while the
    // set of cards changes.
    visits.add(visit("v0", "Gate", Json::array({job("a1", "Elm")})));
    visits.records.erase("v2");
    const std::size_t before = visitLists();
    container->invalidate(assessmentInspectionsProvider("a1"));
    // Waits for the new card as well as the request, since a request can be counted before its
    // answer has reached the section.
    ASSERT_TRUE(pumpUntil([&] { return visitLists() > before && find("site-visit-v0") != nullptr; }));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(find("site-visit-v1"), roof);
    EXPECT_TRUE(testing_support::hasMark(*roof, "first-card"));
    EXPECT_TRUE(testing_support::findLabelByText(*roof, "Roof check, second look"));
    EXPECT_TRUE(pillShows(*roof, "Signed off"));
    // The old status must be gone, not merely joined by the new one.
    EXPECT_FALSE(pillShows(*roof, "In progress"));
    EXPECT_EQ(find("site-visit-v2"), nullptr);
    EXPECT_EQ(text("site_visits_header"), "Site visits (2)");
    auto* cards = dynamic_cast<Gtk::Box*>(find("site_visits_cards"));
    ASSERT_TRUE(cards);
    std::vector<std::string> order;
    for (Gtk::Widget* card : cards->get_children()) order.push_back(card->get_name());
    // v0 arrived last but stands first: a new card is put in its place in the list and not added
    // at the end.
    EXPECT_EQ(order, (std::vector<std::string>{"site-visit-v0", "site-visit-v1"}));
}

// A panel swaps in the editable section once the user's rights are known, into a box already shown.
TEST_F(SiteVisitCardsSectionTest, ASectionPlacedIntoAShownPanelShows) {
    // Builds the window by hand, without the router, because what matters here is the order: the
    // panel is shown while still empty.
    window = std::make_unique<Gtk::Window>();
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window->add(*panel);
    window->show_all();
    testing_support::pumpUntilIdle();
    // No show_all() follows, so the section and its cards have to make themselves visible.
    panel->pack_start(*Gtk::manage(new SiteVisitCardsSection(scope->ref(), {.assessmentId = "a1", .editable = true})));
    EXPECT_TRUE(pumpUntil([&] { return shown("site-visit-v1") && shown("site-visits-attach"); }));
}

TEST_F(SiteVisitCardsSectionTest, LoadingThenAFailure) {
    // With the answer held back, the section stays in its loading state for as long as the test
    // needs.
    visits.listHeld = true;
    open(true, 900, false);
    ASSERT_TRUE(pumpUntil([&] { return shown("site_visits_loading"); }));
    window.reset();
    testing_support::pumpUntilIdle();
    visits.listHeld = false;
    visits.listBroken = true;
    // The hold is released and the failure set before the invalidation, so that the next load is
    // the one that fails.
    container->invalidate(assessmentInspectionsProvider("a1"));
    // Opened read-only on purpose: a section with no visits would be hidden, yet a failed load
    // must still be reported there.
    open(false, 900, false);
    bool failed = false;
    // The failure may show only after the clock has moved on, so each round waits 20 ms and then
    // advances 500 ms, up to 60 seconds of test time.
    for (int i = 0; i < 120 && !failed; ++i) {
        failed = pumpUntil([&] { return shown("site_visits_error"); }, std::chrono::milliseconds(20));
        clock->advance(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(failed);
    // Only the fixed beginning is compared; what follows is the error's own text, printed if the
    // check fails.
    EXPECT_EQ(text("site_visits_error").rfind("Could not load site visits: ", 0), 0u) << text("site_visits_error");
    EXPECT_FALSE(shown("site_visits_loading"));
}

TEST_F(SiteVisitCardsSectionTest, CompactActionsBelow480) {
    // The two sides of the limit: 479 gives icon buttons with tooltips, 480 gives buttons with
    // their text.
    for (int width : {479, 480}) {
        SCOPED_TRACE(width);
        open(true, width);
        auto* button = dynamic_cast<Gtk::Button*>(find("site-visits-new"));
        ASSERT_TRUE(button);
        // GTK reports a width of 1 before the first layout, so anything larger means the button
        // has been laid out.
        ASSERT_TRUE(pumpUntil([&] { return button->get_allocated_width() > 1; }));
        testing_support::pumpUntilIdle();
        // Checks that the section really got a width on the intended side, as the limit is about
        // its own width and not the window's.
        EXPECT_EQ(find("site-visits-section")->get_allocated_width() < 480, width < 480);
        int minimum = 0, natural = 0;
        // GTK does not lay a widget out below its minimum width, so a large minimum would push the
        // pane wider than 479 and the compact form could never settle.
        find("site-visits-section")->get_preferred_width(minimum, natural);
        if (width < 480) EXPECT_LT(minimum, 120) << "a narrow pane keeps its width";
        EXPECT_EQ(testing_support::findLabelByText(*button, "New site visit") != nullptr, width >= 480);
        // The tooltip stands in for the hidden text; next to the full text it would only repeat
        // it, so it is empty.
        EXPECT_EQ(button->get_tooltip_text(), width < 480 ? "New site visit" : "");
        auto* attach = dynamic_cast<Gtk::Button*>(find("site-visits-attach"));
        EXPECT_EQ(attach->get_tooltip_text(), width < 480 ? "Attach existing" : "");
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(SiteVisitCardsSectionTest, OpeningACardAndComingBackReloads) {
    open(true);
    testing_support::tap(*find("site-visit-v1"));
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened->target, (InspectionTarget{.record = "v1", .assessment = "a1"}));
    EXPECT_EQ(opened->jobLabel, std::optional<std::string>("Elm"));
    // Taken while the visit page is open, so the first load is already in the number.
    const std::size_t before = visitLists();
    router->pop();
    // Coming back without any result still reloads the list, and exactly once.
    ASSERT_TRUE(pumpUntil([&] { return visitLists() == before + 1; }));
}

TEST_F(SiteVisitCardsSectionTest, AGeneratedAssessment) {
    open(true);
    testing_support::click(*window, "site-visits-new");
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    // A new site visit has no record yet, so only the assessment is passed on.
    EXPECT_EQ(opened->target, (InspectionTarget{.record = std::nullopt, .assessment = "a1"}));
    // The result names the assessment already open, so its session goes to onOpen and the location
    // stays as it is.
    router->pop(std::any(InspectionRouteResult{.assessmentId = "a1", .sessionId = "s1"}));
    ASSERT_TRUE(pumpUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(sessions, std::vector<std::string>{"s1"});
    EXPECT_EQ(router->location(), "/assessments/a1");

    // Still holds the inputs of the first visit; without the reset the wait below would pass at
    // once.
    opened.reset();
    testing_support::tap(*find("site-visit-v2"));
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    // The result names another assessment, with characters that mean something in a path: "/"
    // becomes %2F and "?" becomes %3F, so the id stays one path segment and the real query is
    // ?chat=1.
    router->pop(std::any(InspectionRouteResult{.assessmentId = "b/2?x", .sessionId = "s2"}));
    ASSERT_TRUE(pumpUntil([&] { return find("other_assessment") != nullptr; }));
    EXPECT_EQ(router->location(), "/assessments/b%2F2%3Fx?chat=1");
    // Still the one session from before: for another assessment the router is used and onOpen is
    // not called.
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(SiteVisitCardsSectionTest, CardMenuLoadsTheVisitAndRunsTheAction) {
    open(true);
    auto* button = dynamic_cast<Gtk::MenuButton*>(find("site-visit-menu-v1"));
    ASSERT_TRUE(button && button->get_popup());
    std::vector<std::string> items;
    for (Gtk::Widget* child : button->get_popup()->get_children()) {
        items.push_back(static_cast<Gtk::MenuItem*>(child)->get_label());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Move to another assessment", "Detach from assessment"}));
    // Pressing the menu opens it, not the visit under it.
    testing_support::tap(*button);
    ASSERT_TRUE(pumpUntil([&] { return button->get_popup()->get_visible(); }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(opened.has_value());
    button->get_popup()->popdown();
    testing_support::pumpUntilIdle();

    // The key of the visit's session provider. It has to equal the one the section uses, or the
    // exists() checks would look at a different session.
    const InspectionTarget target{.record = "v1", .assessment = "a1"};
    // The action needs the visit loaded first; with that load failing there should be a toast and
    // no detach request.
    visits.broken.insert("v1");
    choose("v1", "site-visit-detach-v1");
    EXPECT_TRUE(toastStarts("Could not load the site visit: "));
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/inspections/v1/detach").empty());
    // A visit that would not load holds no session either.
    ASSERT_TRUE(pumpUntil([&] { return !container->exists(inspectionProvider(target)); }));

    // The same item works once the visit loads again: the earlier failure is not remembered.
    visits.broken.clear();
    choose("v1", "site-visit-detach-v1");
    ASSERT_TRUE(pumpUntil([&] { return !backend.requestsTo("POST", "/go-api/inspections/v1/detach").empty(); }));
    // The session is let go once the action is done.
    ASSERT_TRUE(pumpUntil([&] { return !container->exists(inspectionProvider(target)); }));
}

// The section closing while the visit still loads: its session goes with it.
TEST_F(SiteVisitCardsSectionTest, CardMenuLetsTheSessionGoWhenTheSectionCloses) {
    open(true);
    const InspectionTarget target{.record = "v1", .assessment = "a1"};
    // The load never answers, so the action is still waiting when the window closes.
    visits.held.insert("v1");
    choose("v1", "site-visit-move-v1");
    // Proves that the session was there before the close; otherwise its absence afterwards would
    // say nothing.
    ASSERT_TRUE(pumpUntil([&] { return container->exists(inspectionProvider(target)); }));
    window.reset();
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(pumpUntil([&] { return !container->exists(inspectionProvider(target)); }));
    // The closed section must not carry on with the move: no attach request goes out.
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach").empty());
}

// Attaching from the section: the visits not on the assessment, the warning while
// the chosen ones lie on different properties, the ids in order of choice, and
// both lists loaded again.
TEST_F(SiteVisitCardsSectionTest, AttachExistingWarnsOfPropertiesAndReloads) {
    // Adds a property to a record passed by value, so "P" becomes a property named "Site P"; with
    // null the record is left without one.
    auto on = [](Json record, const char* property) {
        if (property) record["property"] = Json::object({{"id", property}, {"name", std::string("Site ") + property}});
        return record;
    };
    visits.add(on(visit("v3", "Porch", Json::array()), "P"));
    // Also on a2, which should not keep it off the list but should be mentioned in its subtitle.
    visits.add(on(visit("v4", "Shed", Json::array({job("a2", "")})), "Q"));
    visits.add(on(visit("v5", "Drive", Json::array()), nullptr));
    open(true);
    // Kept alive as a creation dialog would: it must load again after the attach.
    engine::Subscription attachable =
        container->listen(inspectionListProvider(attachableInspections(std::string("a1"))), [](const auto&) {});
    testing_support::click(*window, "site-visits-attach");
    ASSERT_TRUE(pumpUntil([&] { return find("attach-inspection-v5") != nullptr; }));
    testing_support::pumpUntilIdle();
    // Its texts wrap inside the card's 480 rather than widening it.
    EXPECT_EQ(find("site_visit_attach_dialog")->get_allocated_width(), 480);
    // v1 and v2 are already on a1, so they are not offered.
    EXPECT_EQ(find("attach-inspection-v1"), nullptr);
    EXPECT_EQ(find("attach-inspection-v2"), nullptr);
    EXPECT_EQ(text("attach-inspection-subtitle-v4"), "In progress \u00b7 Site Q \u00b7 0 observations \u00b7 Also on an assessment");
    auto* confirm = find("site_visit_attach_confirm");
    // With nothing chosen there is nothing to attach, so the confirm button starts disabled.
    EXPECT_FALSE(confirm->is_sensitive());

    struct Step {
        const char* tick;
        bool warned;
    };
    // v5 has no property and v3 has P, which makes one property and no warning. v4 brings in Q and
    // the warning appears; a second tap takes v4 off and the warning goes; a third puts it back.
    for (const Step& step : {Step{"v5", false}, Step{"v3", false}, Step{"v4", true}, Step{"v4", false}, Step{"v4", true}}) {
        SCOPED_TRACE(step.tick);
        testing_support::tap(*find(std::string("attach-inspection-") + step.tick));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(shown("inspection_attach_warning"), step.warned);
        EXPECT_TRUE(confirm->is_sensitive());
    }
    EXPECT_EQ(text("inspection_attach_warning"),
              "The chosen site visits are on different properties; the assessment takes the one you pick above.");

    // Both counts are taken just before confirming, so only loads caused by the attach can raise
    // them.
    const std::size_t listsBefore = backend.requestsTo("GET", "/go-api/inspections").size();
    const std::size_t before = visitLists();
    testing_support::tap(*confirm);
    ASSERT_TRUE(toastStarts("3 site visits attached"));
    const auto attaches = backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach");
    ASSERT_EQ(attaches.size(), 1u);
    // One request carries all the ids in the order they were chosen; v4 is last because it was the
    // last one ticked.
    EXPECT_EQ(Json::parse(attaches[0].body), Json::object({{"recordIds", Json::array({"v5", "v3", "v4"})}}));
    EXPECT_EQ(find("site_visit_attach_dialog"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return visitLists() > before && find("site-visit-v3") != nullptr; }));
    EXPECT_TRUE(find("site-visit-v4") && find("site-visit-v5"));
    // The two visits from SetUp plus the three attached.
    EXPECT_EQ(text("site_visits_header"), "Site visits (5)");
    // The subscription above keeps the list of attachable visits in use, so it has to be fetched
    // again and not merely dropped.
    EXPECT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", "/go-api/inspections").size() > listsBefore; }));
}

}  // namespace
}  // namespace quillory::site_visit_cards_section_cases
