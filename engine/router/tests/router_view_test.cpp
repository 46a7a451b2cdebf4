/*
 * Shows a router through real GTK widgets and checks which of them are visible, kept while hidden,
 * updated or destroyed as the stack changes. Widgets are looked up by name in the window's tree,
 * and the route table's counters and flags tell a kept page from a rebuilt one. The router's state
 * changes at once, but a popped page is destroyed on a later turn of the main loop, so where the
 * loop is pumped matters. The tests are skipped when there is no display.
 */
#include "engine/router/router_view.h"

#include "engine/router/tests/route_table.h"
#include "testing/widgets.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <optional>

namespace engine {
namespace {

using router_test::AppRoutes;
using testing_support::findByName;
using router_test::kDashboard;
using router_test::kRecords;
using router_test::TrackedPage;

class RouterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on the
        // window, router and view being set.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        router = std::make_shared<Router>(app.config());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 300);
        view = Gtk::manage(new RouterView(router));
        window->add(*view);
        view->show();
        window->show();
        testing_support::pumpUntilIdle();
    }

    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    TrackedPage* page(const std::string& name) { return dynamic_cast<TrackedPage*>(find(name)); }
    // Pumps the loop before looking, which also carries out pending destruction. Checks that need
    // a popped page still alive must come before a call to this. A widget that exists but is
    // hidden gives false, just like a missing one.
    bool shown(const std::string& name) {
        testing_support::pumpUntilIdle();
        auto* widget = find(name);
        return widget && widget->get_mapped();
    }

    // Declared first so that it is destroyed last: pages going down with the window still write
    // their destroyed flags into it.
    AppRoutes app;
    std::shared_ptr<Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Managed by the window, so it dangles once the window is reset.
    RouterView* view = nullptr;
};

TEST_F(RouterViewTest, HiddenBranchKeepsItsWidgets) {
    router->go("/records");
    auto* records = page("records");
    ASSERT_TRUE(records);
    // Text typed by a user lives in the widget and not in the route state, so it survives only if
    // the widget itself is kept.
    records->entry.set_text("half-typed note");
    auto* frame = find("shell-frame");

    router->goBranch(kDashboard);
    EXPECT_TRUE(shown("dashboard"));
    EXPECT_FALSE(shown("records"));
    // Tells hidden from gone, since shown() gives false for both.
    EXPECT_FALSE(app.destroyed["records"]);

    router->goBranch(kRecords);
    EXPECT_TRUE(shown("records"));
    EXPECT_EQ(page("records"), records);
    EXPECT_EQ(records->entry.get_text(), "half-typed note");
    EXPECT_EQ(app.builds["records"], 1);
    EXPECT_EQ(find("shell-frame"), frame);
    EXPECT_EQ(app.shellFrames, 1);

    window.reset();  // hidden pages go with the view
    EXPECT_TRUE(app.destroyed["records"]);
    EXPECT_TRUE(app.destroyed["dashboard"]);
}

TEST_F(RouterViewTest, PagesBelowTheTopStayAliveAndPopDestroysTheTop) {
    router->go("/records");
    auto* list = page("records");
    auto result = router->push("/records/7");
    EXPECT_TRUE(shown("record"));
    EXPECT_FALSE(shown("records"));
    EXPECT_EQ(page("records"), list);

    // The page pops itself from inside, by its own id.
    ASSERT_EQ(routerOf(*page("record")), router);
    // The entry is a child of the page, so the page to close is found from a widget inside it.
    EXPECT_TRUE(popSelf(page("record")->entry, std::string("done")));
    EXPECT_FALSE(app.destroyed["record"]);  // its own handler may still be running
    // This call pumps the loop and so lets the popped page be destroyed, which is why the flag is
    // false above and true below.
    EXPECT_TRUE(shown("records"));
    EXPECT_TRUE(app.destroyed["record"]);
    EXPECT_EQ(page("records"), list);
    EXPECT_EQ(app.builds["records"], 1);
    EXPECT_EQ(std::any_cast<std::string>(testing_support::runUntilComplete(result)), "done");
}

// A page closes only itself: not the shell around it, not a page it does not
// hold, and nothing once it has left (a second Back in the same turn).
TEST_F(RouterViewTest, PopSelfPopsOnlyThePageThatHoldsTheWidget) {
    router->go("/records");
    unawaited(router->push("/records/7"));
    testing_support::pumpUntilIdle();
    auto* record = page("record");
    ASSERT_TRUE(record);
    EXPECT_FALSE(popSelf(*find("shell-frame")));  // the shell's own chrome is in no page
    EXPECT_FALSE(popSelf(page("records")->entry));  // the first page of its branch: nothing to go back to
    EXPECT_EQ(router->location(), "/records/7");

    // Taken before the pop, since afterwards the current state belongs to the list page.
    const auto recordId = router->state().pageId;
    EXPECT_TRUE(popSelf(record->entry));
    // The loop has not been pumped since the pop, so the record widget still exists and may be
    // passed again. Its page has left the stack, so neither the widget nor the id can close
    // anything more.
    EXPECT_FALSE(popSelf(record->entry));
    EXPECT_FALSE(router->popPage(recordId));
    EXPECT_EQ(router->location(), "/records");
    testing_support::pumpUntilIdle();
}

// A record page whose record went while a page it opened is on top leaves
// with that page: one pushed on its own navigator, or one covering the shell.
// The list below it stays as it was.
TEST_F(RouterViewTest, ACoveredPageLeavesWithThePagesPushedOverIt) {
    struct Case {
        const char* over;
        const char* overPage;
    };
    // The photo is pushed on the records navigator with the record, the ticket on the root
    // navigator above the shell. Both have to leave when the record beneath them closes itself.
    for (const Case& c : {Case{"/records/7/photo", "photo"}, Case{"/tickets/t1", "ticket"}}) {
        SCOPED_TRACE(c.over);
        router->go("/records");
        auto record = router->push("/records/7");
        testing_support::pumpUntilIdle();
        auto* recordPage = page("record");
        ASSERT_TRUE(recordPage);
        auto over = router->push(c.over);
        EXPECT_TRUE(shown(c.overPage));

        EXPECT_TRUE(popSelf(recordPage->entry, std::string("deleted")));
        EXPECT_EQ(router->location(), "/records");
        EXPECT_TRUE(shown("records"));
        // Holds in the second round as well: the list page never left its location, so going to
        // "/records" again does not rebuild it.
        EXPECT_EQ(app.builds["records"], 1);
        EXPECT_TRUE(app.destroyed["record"]);
        EXPECT_TRUE(app.destroyed[c.overPage]);
        EXPECT_EQ(std::any_cast<std::string>(testing_support::runUntilComplete(record)), "deleted");
        // The result goes to the record that asked to close. The page above it was merely taken
        // along, so its push completes with an empty value.
        EXPECT_FALSE(testing_support::runUntilComplete(over).has_value());
    }

}

TEST_F(RouterViewTest, CoveringPageHidesTheShell) {
    router->go("/dashboard");
    auto* frame = find("shell-frame");
    unawaited(router->push("/tickets/t1"));
    EXPECT_TRUE(shown("ticket"));
    EXPECT_FALSE(shown("shell-frame"));
    // The same frame pointer shows that the shell was hidden and not built again.
    EXPECT_EQ(find("shell-frame"), frame);

    router->pop();
    EXPECT_TRUE(shown("shell-frame"));
    EXPECT_TRUE(shown("dashboard"));
    EXPECT_EQ(find("shell-frame"), frame);
    EXPECT_TRUE(app.destroyed["ticket"]);

    router->go("/settings/triggers");
    EXPECT_TRUE(shown("triggers"));
    EXPECT_FALSE(shown("shell-frame"));
}

TEST_F(RouterViewTest, SamePageKeyUpdatesTheWidgetInPlace) {
    router->go("/reports");
    auto* hub = page("hub");
    ASSERT_TRUE(hub);
    // The old settings location redirects to "/reports/templates", whose key matches the page on
    // show. One build and one update show that the widget was reused, and its label carries the
    // URI after the redirect.
    router->go("/settings?tab=Templates");
    EXPECT_EQ(page("hub"), hub);
    EXPECT_EQ(hub->label.get_text(), "/reports/templates");
    EXPECT_EQ(app.builds["hub"], 1);
    EXPECT_EQ(app.updates["hub"], 1);
}

TEST_F(RouterViewTest, ModuleShellShowsInsideTheAppShell) {
    router->go("/ovrin/projects/p1");
    EXPECT_TRUE(shown("module-frame"));
    EXPECT_TRUE(shown("project"));
    auto* module = find("module-frame");
    auto* shell = find("shell-frame");
    ASSERT_TRUE(module && shell);
    // In gtkmm this asks whether the module lies inside the shell: the argument is the ancestor.
    EXPECT_TRUE(module->is_ancestor(*shell));

    router->go("/ovrin/projects/p2");  // another key: a fresh page
    EXPECT_EQ(app.builds["project"], 2);
    EXPECT_EQ(find("module-frame"), module);
}

TEST_F(RouterViewTest, NotFoundShowsTheErrorPage) {
    router->go("/no/such/page");
    EXPECT_TRUE(shown("error"));
    EXPECT_EQ(page("error")->label.get_text(), "/no/such/page");
    EXPECT_FALSE(find("shell-frame"));
    // The root key gives access to the widget of the root navigator, which is there even when the
    // shell is not.
    EXPECT_EQ(app.rootKey->widget(), find("navigator-root"));
}

TEST_F(RouterViewTest, FailingBuilderShowsAMessageInsteadOfThePage) {
    RouterConfig config;
    config.routes = {
        Route{.path = "/", .builder = [](const RouteState&) -> Gtk::Widget* { throw std::runtime_error("no data"); }}};
    std::string reported;
    std::optional<ErrorOrigin> origin;
    // Installed before the view is made because the view builds its first page in its constructor.
    // The handler is global and captures local variables by reference, so it is cleared again
    // before they go out of scope.
    setUncaughtErrorHandler(UncaughtErrorHandler([&](std::exception_ptr e, const std::string&, ErrorOrigin o) {
        reported = describeException(e);
        origin = o;
    }));
    RouterView failing(std::make_shared<Router>(std::move(config)));
    setUncaughtErrorHandler(nullptr);
    EXPECT_NE(reported.find("no data"), std::string::npos) << reported;
    EXPECT_EQ(origin, ErrorOrigin::toolkit);  // a page build: the program goes on
    auto* message = dynamic_cast<Gtk::Label*>(findByName(failing, "router-page-failed"));
    ASSERT_TRUE(message);
    EXPECT_NE(std::string(message->get_text()).find("no data"), std::string::npos);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A page with a Back button whose handler pops and then touches its own member.
class BackPage : public Gtk::Box {
public:
    BackPage(Router& router, std::string* textAtDestruction) : router_(router), textAtDestruction_(textAtDestruction) {
        back.set_name("back");
        back.signal_clicked().connect([this] {
            router_.pop();
            status.set_text("left");  // the widget must still exist here
        });
        pack_start(back);
        pack_start(status);
        show_all_children();
    }
    // A destructor's body runs before the members are destroyed, so the label can still be read
    // here. The string must outlive the page.
    ~BackPage() override { *textAtDestruction_ = status.get_text(); }
    Gtk::Button back;
    Gtk::Label status;

private:
    Router& router_;
    std::string* textAtDestruction_;
};

TEST(RouterViewPages, PopFromThePageOwnButtonDestroysItOnTheNextIdleTurn) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // Declared ahead of the configuration because the detail builder captures it by reference. It
    // is still null at that point and is first used when "/detail" is built, after the assignment
    // below.
    std::shared_ptr<Router> router;
    std::string seenText;
    RouterConfig config;
    config.routes = {
        Route{.path = "/", .builder = [](const RouteState&) -> Gtk::Widget* { return Gtk::manage(new Gtk::Label("home")); }},
        Route{.path = "/detail",
              .builder = [&](const RouteState&) -> Gtk::Widget* {
                  auto* page = Gtk::manage(new BackPage(*router, &seenText));
                  page->set_name("detail");
                  return page;
              }},
    };
    router = std::make_shared<Router>(std::move(config));
    Gtk::Window window;
    auto* view = Gtk::manage(new RouterView(router));
    window.add(*view);
    window.show_all();
    unawaited(router->push("/detail"));
    testing_support::pumpUntilIdle();
    // The click runs the handler to its end, with pop() called inside it. The page must leave the
    // stack during the click yet live on until the loop is pumped, or the handler would touch a
    // destroyed label.
    testing_support::click(*view, "back");
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(findByName(*view, "detail"), nullptr);  // off the stack at once
    testing_support::pumpUntilIdle();
    EXPECT_EQ(seenText, "left");  // destroyed after its handler finished
}

TEST(RouterViewPages, EveryPageBuilderGetsTheViewRef) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    ProviderContainer container;
    ListenerScope scope(container);
    std::vector<bool> mounted;
    RouterConfig config;
    // This builder takes a page context instead of a bare route state, which gives it the view's
    // ref besides the state. Comparing addresses shows that the ref leads to this very container
    // and not to a copy.
    config.routes = {Route{.path = "/", .builder = [&](const PageContext& page) -> Gtk::Widget* {
                               mounted.push_back(page.ref.mounted());
                               EXPECT_EQ(&page.ref.container(), &container);
                               return Gtk::manage(new Gtk::Label(page.state.uri));
                           }}};
    auto router = std::make_shared<Router>(std::move(config));
    Gtk::Window window;
    window.add(*Gtk::manage(new RouterView(router, scope.ref())));
    // The loop is not pumped before this check, so the page was built while the view was being set
    // up. A single true means one build, with the ref already mounted.
    EXPECT_EQ(mounted, std::vector<bool>{true});
}

}  // namespace
}  // namespace engine
