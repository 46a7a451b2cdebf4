// "Your sections" on the loopback backend: loading and its failure, what each
// control sends, the switches showing the stored value, the write failures,
// and the edit dialog.
#include "app/screens/inspections/saved_sections/saved_sections_screen.h"

#include "app/services/inspection/inspection_providers.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;

// Ends in a slash because patches() appends a section id to it. loads() spells the list's own path
// without the slash, so writes and loads are counted apart.
const std::string kPath = "/go-api/inspection/saved-sections/";

// Signs a user in, seeds the fake backend with four sections and hosts the screen in a real GTK
// window. Tests change the flags and queued replies of visits, act on widgets found by name, then
// check both the widgets and the requests the backend recorded. Nothing is shown until a test
// calls open() or openLoaded(), so replies can be set up first.
class SavedSectionsScreenTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;

    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so without a display the test body does not run and no
        // widget is created.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        SessionTest::SetUp();
        endRun();
        container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        // The scope sits on the same container that was made global above, so an invalidate
        // through scope->ref() reaches the provider the screen is watching.
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Each row has a purpose: plain values with items, a title that looks like markup with
        // both switches on, a removed section that must stay hidden, and a use count of zero.
        visits.savedSections = Json::array({
            Json::object({{"id", "ss-yard"}, {"title", "Yard"}, {"useCount", 4}, {"items", Json::array({"Fence", "Gate"})}}),
            Json::object({{"id", "ss-shed"}, {"title", "<b>Shed</b>"}, {"useCount", 2}, {"sensitive", true},
                          {"alwaysSuggest", true}}),
            Json::object({{"id", "ss-old"}, {"title", "Old"}, {"removedAt", "2026-01-02T10:00:00Z"}}),
            Json::object({{"id", "ss-attic"}, {"title", "Attic"}, {"useCount", 0}}),
        });
    }
    void TearDown() override {
        // The window goes first because the screen in it was built with a ref from the scope.
        // Pumping in between lets work queued by the closing widgets run while the scope still
        // exists.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    void open() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        // The layers nest as window, toasts, overlay, screen, so a toast is drawn outside the
        // layer that holds the dialogs. The widgets are managed, so resetting the window destroys
        // the whole tree.
        layer->setContent(*Gtk::manage(new SavedSectionsScreen(scope->ref())));
        toasts->setContent(*layer);
        window->add(*toasts);
        window->show_all();
        settle();
    }
    void openLoaded() {
        open();
        ASSERT_TRUE(pumpUntil([&] { return find("section:ss-yard") != nullptr; }));
        settle();
    }
    void settle() {
        testing_support::pumpUntilIdle();
        // The predicate is never true, so this runs the loop for the full 50 ms of real time and
        // lets short timers fire. The idle pumps on both sides finish what is queued before and
        // after it.
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        testing_support::pumpUntilIdle();
    }
    // The client's retries wait on the virtual clock.
    bool untilOnVirtualClock(const std::function<bool()>& ready) {
        // Each round waits up to 20 ms of real time and then moves the virtual clock by 500 ms, so
        // 120 rounds cover 60 virtual seconds in about 2.4 real ones. The condition is tested
        // before the first advance and once more after the last.
        for (int i = 0; i < 120; ++i) {
            if (pumpUntil(ready, std::chrono::milliseconds(20))) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return ready();
    }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        // Throwing makes a missing widget fail the test with its name in the message, where a null
        // pointer would crash the whole run. Use find() when absence is a valid outcome.
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    Gtk::Widget& inCard(const std::string& id, std::string_view name) {
        // Controls have the same name in every card, so the search starts at the card of the given
        // section and not at the window.
        Gtk::Widget* widget = testing_support::findByName(named("section:" + id), name);
        if (!widget) throw std::logic_error("no widget " + std::string(name) + " in " + id);
        return *widget;
    }
    Gtk::Switch& toggle(const std::string& id, std::string_view name) { return dynamic_cast<Gtk::Switch&>(inCard(id, name)); }
    std::string text(Gtk::Widget& widget) { return dynamic_cast<Gtk::Label&>(widget).get_text(); }
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        // is_visible covers the visible flags of the widget and its parents. get_mapped also rules
        // out a widget whose container is not displaying it, such as a stack page that is not the
        // current one.
        return widget && widget->is_visible() && widget->get_mapped();
    }
    bool showsText(std::string_view text) {
        Gtk::Label* label = window ? testing_support::findLabelByText(*window, text) : nullptr;
        return label && label->get_mapped();
    }
    // One parsed body for each PATCH, in the order the backend lists them. A repeated attempt
    // would add another, so a size of 1 also shows that the write was not sent twice.
    std::vector<Json> patches(const std::string& id) {
        std::vector<Json> out;
        for (const auto& request : backend.requestsTo("PATCH", kPath + id)) out.push_back(Json::parse(request.body));
        return out;
    }
    std::size_t loads() { return backend.requestsTo("GET", "/go-api/inspection/saved-sections").size(); }
    Gtk::Widget* openEditor(const std::string& id) {
        testing_support::tap(inCard(id, "saved_section_edit"));
        // Null means the dialog did not appear in time, so callers assert on the result before
        // they look up its fields.
        if (!pumpUntil([&] { return shown("saved_section_dialog"); })) return nullptr;
        settle();
        return find("saved_section_dialog");
    }
};

TEST_F(SavedSectionsScreenTest, ShowsTheSectionsInUseInTheBackendsOrderAsPlainText) {
    openLoaded();
    EXPECT_TRUE(showsText("Your sections"));
    EXPECT_TRUE(showsText("Added sections are saved automatically. Removing one leaves past site visits unchanged."));
    auto& list = dynamic_cast<engine::ui::VirtualList&>(named("saved_sections_list"));
    // The heading and the text are rows of the same list, ahead of the cards. ss-old has a removal
    // time and so has no key here. The size is asserted first because the loop indexes
    // list.keys().
    const std::vector<std::string> keys{"heading", "text", "section:ss-yard", "section:ss-shed", "section:ss-attic"};
    ASSERT_EQ(list.keys().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(list.keys()[i], engine::ui::RowKey(keys[i]));
    EXPECT_EQ(text(inCard("ss-yard", "saved_section_subtitle")), "4 uses");
    EXPECT_EQ(text(inCard("ss-attic", "saved_section_subtitle")), "0 uses");
    auto& title = dynamic_cast<Gtk::Label&>(inCard("ss-shed", "saved_section_title"));
    EXPECT_EQ(std::string(title.get_text()), "<b>Shed</b>");
    // With markup in use the label would turn the tags into bold type and get_text() would return
    // just "Shed". The title is typed by users, so it must be shown literally.
    EXPECT_FALSE(title.get_use_markup());
    EXPECT_EQ(std::string(inCard("ss-shed", "saved_section_remove").get_tooltip_text()), "Remove <b>Shed</b>");
    EXPECT_TRUE(toggle("ss-shed", "saved_section_always").get_active());
    EXPECT_TRUE(toggle("ss-shed", "saved_section_sensitive").get_active());
    EXPECT_FALSE(toggle("ss-yard", "saved_section_always").get_active());
    EXPECT_FALSE(showsText("No saved sections yet"));
}

TEST_F(SavedSectionsScreenTest, LoadingShowsASpinnerAndAFailureOffersRetry) {
    // A held load gets no answer, which keeps the screen in its loading state for as long as the
    // checks need.
    visits.savedSectionsHeld = true;
    open();
    EXPECT_TRUE(shown("saved_sections_loading"));
    EXPECT_FALSE(shown("saved_sections_list"));
    window.reset();
    settle();

    visits.savedSectionsHeld = false;
    visits.savedSectionsBroken = true;
    open();
    ASSERT_TRUE(untilOnVirtualClock([&] { return shown("saved_sections_error"); }));
    const std::string failure = text(named("saved_sections_error_text"));
    // rfind with position 0 can match only at the start, so this checks the prefix. The next check
    // looks for the backend's own message anywhere after it.
    EXPECT_EQ(failure.rfind("Could not load Your sections: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("saved sections unavailable"), std::string::npos) << failure;
    EXPECT_FALSE(shown("saved_sections_loading"));

    visits.savedSectionsBroken = false;
    testing_support::tap(named("saved_sections_retry"));
    ASSERT_TRUE(pumpUntil([&] { return find("section:ss-yard") != nullptr && shown("saved_sections_list"); }));
    EXPECT_FALSE(shown("saved_sections_error"));
}

TEST_F(SavedSectionsScreenTest, EverySectionRemovedShowsTheEmptyText) {
    // The backend still returns four sections here, so the empty text has to come from filtering
    // out removed ones and not just from an empty reply.
    for (Json& section : visits.savedSections) section["removedAt"] = "2026-01-02T10:00:00Z";
    open();
    ASSERT_TRUE(pumpUntil([&] { return showsText("No saved sections yet"); }));
    EXPECT_FALSE(find("section:ss-yard"));
    EXPECT_TRUE(showsText("Your sections"));
}

TEST_F(SavedSectionsScreenTest, EachControlSendsItsFieldsAndTheListReloads) {
    openLoaded();
    struct Case {
        std::string id;
        std::string control;
        Json body;
    };
    const Case cases[] = {
        {"ss-yard", "saved_section_always", Json::object({{"alwaysSuggest", true}})},
        {"ss-shed", "saved_section_sensitive", Json::object({{"sensitive", false}})},
        {"ss-attic", "saved_section_remove", Json::object({{"removed", true}})},
    };
    // Every case uses a different card, so exactly one PATCH per id is expected. Loads are counted
    // before the tap, so only a reload caused by this write can end the wait. Comparing whole
    // bodies also shows that no unchanged field is sent along.
    for (const Case& c : cases) {
        const std::size_t before = loads();
        testing_support::tap(inCard(c.id, c.control));
        ASSERT_TRUE(pumpUntil([&] { return patches(c.id).size() == 1 && loads() > before; })) << c.control;
        settle();
        EXPECT_EQ(patches(c.id)[0], c.body) << c.control;
    }
    EXPECT_TRUE(toggle("ss-yard", "saved_section_always").get_active());
    EXPECT_FALSE(toggle("ss-shed", "saved_section_sensitive").get_active());
    // Removed at once, without a question; gone once the list has reloaded.
    EXPECT_FALSE(find("section:ss-attic"));
    EXPECT_EQ(dynamic_cast<engine::ui::OverlayLayer&>(*find("saved_sections_list")->get_ancestor(
                  engine::ui::OverlayLayer::get_type())).openDialogs(), 0u);
}

TEST_F(SavedSectionsScreenTest, ASwitchShowsTheStoredValueUntilTheReloadAndOtherCardsKeepTheirWidgets) {
    openLoaded();
    // These addresses are kept to compare after the reload: a list that rebuilt its cards would
    // show the same text but lose focus and scroll state.
    Gtk::Widget* shed = find("section:ss-shed");
    Gtk::Widget* attic = find("section:ss-attic");
    Gtk::Switch& always = toggle("ss-yard", "saved_section_always");
    // The write lands; the reload after it is held.
    visits.savedSectionsHeld = true;
    testing_support::tap(always);
    ASSERT_TRUE(pumpUntil([&] { return patches("ss-yard").size() == 1; }));
    settle();
    // A GTK switch has two values: active is the position of the handle and state is the value
    // behind it. Both must stay off while the screen has not yet read the new value back.
    EXPECT_FALSE(always.get_active());
    EXPECT_FALSE(always.get_state());
    EXPECT_TRUE(shown("section:ss-yard"));
    visits.savedSectionsHeld = false;
    // The earlier reload is still unanswered, so a new one is started now that loads are no longer
    // held.
    scope->ref().invalidate(savedSectionsProvider);
    ASSERT_TRUE(pumpUntil([&] { return always.get_active() && always.get_state(); }));
    EXPECT_EQ(find("section:ss-shed"), shed);
    EXPECT_EQ(find("section:ss-attic"), attic);
    EXPECT_EQ(&toggle("ss-yard", "saved_section_always"), &always);
}

TEST_F(SavedSectionsScreenTest, AFailedWriteShowsTheToastAndKeepsTheStoredValue) {
    openLoaded();
    // The queued reply answers the next section write in place of the fake's normal handling.
    visits.savedSectionUpdateReplies.push_back(Reply::json(500, Json::object({{"error", "save refused"}})));
    const std::size_t before = loads();
    Gtk::Switch& sensitive = toggle("ss-yard", "saved_section_sensitive");
    testing_support::tap(sensitive);
    ASSERT_TRUE(untilOnVirtualClock(
        [&] { return testing_support::findLabelByText(*window, "Could not save section: save refused") != nullptr; }));
    settle();
    // Virtual time has passed by now, so a retry would have shown up as a second PATCH. A refused
    // write must also leave the number of loads unchanged, as checked below.
    EXPECT_EQ(patches("ss-yard").size(), 1u);
    EXPECT_FALSE(sensitive.get_active());
    EXPECT_EQ(loads(), before);
    EXPECT_TRUE(find("section:ss-yard"));
    EXPECT_FALSE(visits.savedSections[0].value("sensitive", false));
}

TEST_F(SavedSectionsScreenTest, AReplyAfterTheScreenHasGoneReloadsTheListAndShowsNoToast) {
    // Someone else still shows the list.
    auto watching = container->listen(savedSectionsProvider, [](const auto&) {});
    openLoaded();
    // One success and one refusal, both delayed so that they arrive after the window has been
    // closed. The test first waits until both requests have reached the backend.
    visits.savedSectionUpdateReplies.push_back(Reply::json(200, Json::object()).after(std::chrono::seconds(2)));
    visits.savedSectionUpdateReplies.push_back(
        Reply::json(400, Json::object({{"error", "save refused"}})).after(std::chrono::seconds(2)));
    testing_support::tap(inCard("ss-yard", "saved_section_always"));
    testing_support::tap(inCard("ss-shed", "saved_section_sensitive"));
    ASSERT_TRUE(pumpUntil([&] { return patches("ss-yard").size() == 1 && patches("ss-shed").size() == 1; }));
    const std::size_t before = loads();
    window.reset();
    settle();
    // A second window with its own toast layer gives a late toast somewhere to appear. Without it,
    // finding no toast would prove nothing.
    auto toasts = std::make_unique<Gtk::Window>();
    auto* layer = Gtk::manage(new engine::ui::ToastLayer());
    layer->setContent(*Gtk::manage(new Gtk::Label("elsewhere")));
    toasts->add(*layer);
    toasts->show_all();
    EXPECT_TRUE(untilOnVirtualClock([&] { return loads() > before; }));
    settle();
    EXPECT_FALSE(testing_support::findLabelByText(*toasts, "Could not save section: save refused"));
}

TEST_F(SavedSectionsScreenTest, EditSavesTheTrimmedNameAndItemLinesAndCancelSendsNothing) {
    openLoaded();
    Gtk::Widget* dialog = openEditor("ss-yard");
    ASSERT_TRUE(dialog);
    auto& name = dynamic_cast<Gtk::Entry&>(named("saved_section_name"));
    auto& items = dynamic_cast<Gtk::TextView&>(named("saved_section_items"));
    Gtk::Widget& save = named("saved_section_save");
    EXPECT_EQ(std::string(name.get_text()), "Yard");
    EXPECT_EQ(std::string(items.get_buffer()->get_text()), "Fence\nGate");
    EXPECT_TRUE(showsText("Edit saved section"));
    EXPECT_TRUE(showsText("Section name"));
    EXPECT_TRUE(showsText("Items · one per line"));
    // Blanks count as empty because the name is trimmed before it is judged, so Save is off for
    // both.
    for (const char* empty : {"", "   "}) {
        name.set_text(empty);
        EXPECT_FALSE(save.get_sensitive()) << "'" << empty << "'";
    }
    name.set_text(" Back yard ");
    EXPECT_TRUE(save.get_sensitive());

    testing_support::tap(named("saved_section_cancel"));
    ASSERT_TRUE(pumpUntil([&] { return !find("saved_section_dialog"); }));
    settle();
    // The name had been changed to a valid one before Cancel, so an empty list shows that the edit
    // was thrown away.
    EXPECT_TRUE(patches("ss-yard").empty());

    // The controls are looked up again by name because the references above belong to the dialog
    // that was closed.
    ASSERT_TRUE(openEditor("ss-yard"));
    dynamic_cast<Gtk::Entry&>(named("saved_section_name")).set_text("  Back yard ");
    dynamic_cast<Gtk::TextView&>(named("saved_section_items")).get_buffer()->set_text("  Fence \n\n Gate  \nShed door\n");
    testing_support::tap(named("saved_section_save"));
    ASSERT_TRUE(pumpUntil([&] { return patches("ss-yard").size() == 1; }));
    // Both fields go out in one PATCH. The blank second line and the final line break yield no
    // item, so the five pieces of text become three items.
    EXPECT_EQ(patches("ss-yard")[0],
              Json::object({{"title", "Back yard"}, {"items", Json::array({"Fence", "Gate", "Shed door"})}}));
    // The card takes its title from the loaded list, so the new name appears only once the reload
    // has come in.
    ASSERT_TRUE(pumpUntil([&] { return text(inCard("ss-yard", "saved_section_title")) == "Back yard"; }));
    EXPECT_FALSE(find("saved_section_dialog"));
}

}  // namespace
}  // namespace quillory
