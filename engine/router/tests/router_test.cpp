/*
 * Drives a router by URL and by stack operations, with no view attached, and checks the resulting
 * location, page stacks, push results and notifications. Most cases run on the shared route table
 * through a fixture that can read any navigator's stack by label; the redirect limit and table
 * validation cases build small configurations of their own. Since no widgets are made here,
 * builders that return null are enough. Page ids show whether a page survived a navigation, which
 * its pattern alone cannot tell.
 */
#include "engine/router/router.h"

#include "engine/router/tests/route_table.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using router_test::AppRoutes;
using router_test::kDashboard;
using router_test::kModule;
using router_test::kRecords;

class RouterTest : public ::testing::Test {
protected:
    // Declared before the router because the router's configuration is made from it and its
    // callbacks point back to it. Members are destroyed in reverse order, so the router goes
    // first.
    AppRoutes app;
    std::shared_ptr<Router> router = std::make_shared<Router>(app.config());

    // The stack of the navigator with this label, by matched pattern.
    std::vector<std::string> stackOf(const std::string& label) const {
        std::vector<std::string> out;
        // Held in a std::function so that the lambda can call itself. The search goes depth first
        // through the navigators nested in shell pages and stops at the first match. An unknown
        // label gives an empty vector, the same as an empty stack.
        std::function<bool(const Navigator&)> find = [&](const Navigator& nav) {
            if (nav.key->label() == label) {
                for (const auto& e : nav.pages) out.push_back(e->isShell() ? "<shell>" : e->state.fullPath);
                return true;
            }
            for (const auto& e : nav.pages) {
                for (const auto& sub : e->navigators) {
                    if (find(sub)) return true;
                }
            }
            return false;
        };
        find(router->root());
        return out;
    }
    // Ids of the navigator's pages from bottom to top. Equal vectors before and after a step mean
    // the same pages are still there, and a changed id means a page was made anew. The walk does
    // not stop at a match, so navigators sharing a label would have their ids joined; labels have
    // to be unique.
    std::vector<std::uint64_t> idsOf(const std::string& label) const {
        std::vector<std::uint64_t> ids;
        std::function<void(const Navigator&)> find = [&](const Navigator& nav) {
            if (nav.key->label() == label) {
                for (const auto& e : nav.pages) ids.push_back(e->id);
            }
            for (const auto& e : nav.pages) {
                for (const auto& sub : e->navigators) find(sub);
            }
        };
        find(router->root());
        return ids;
    }
};

// One navigation and its expected end. An empty fullPath expects an error, and then the parameters
// are not compared.
struct MatchCase {
    std::string go;
    std::string location;  // after redirects
    std::string fullPath;  // empty: the error page
    std::map<std::string, std::string> params = {};
};

// One router runs through the cases in order, so each starts from where the last one ended, error
// pages included. The location keeps its escapes while parameters are decoded: "/records/r%201"
// stays as written but recordId is "r 1". A trailing slash is accepted and kept. Matching is
// case-sensitive, a missing leading slash matches nothing, and a broken escape such as "%zz" ends
// on the error page instead of throwing.
TEST_F(RouterTest, MatchesPatternsAndFollowsRedirects) {
    const std::vector<MatchCase> cases = {
        {"/", "/dashboard", "/dashboard"},
        {"/records/r%201", "/records/r%201", "/records/:recordId", {{"recordId", "r 1"}}},
        {"/records/5/", "/records/5/", "/records/:recordId", {{"recordId", "5"}}},
        {"/ovrin", "/ovrin/today", "/ovrin/today"},
        {"/ovrin/projects/p1/settings",
         "/ovrin/projects/p1/settings",
         "/ovrin/projects/:projectId/settings",
         {{"projectId", "p1"}}},
        {"/settings?tab=Templates", "/reports/templates", "/reports/templates"},
        {"/settings?tab=templates", "/settings?tab=templates", "/settings"},
        {"/settings/templates", "/reports/templates", "/reports/templates"},
        {"/reports?view=templates", "/reports/templates", "/reports/templates"},
        {"/reports?view=list", "/reports?view=list", "/reports"},
        {"/nope", "/nope", ""},
        {"/records/5/more", "/records/5/more", ""},
        {"/Dashboard", "/Dashboard", ""},
        {"dashboard", "dashboard", ""},
        {"/records/%zz", "/records/%zz", ""},
    };
    for (const auto& c : cases) {
        router->go(c.go);
        EXPECT_EQ(router->location(), c.location) << c.go;
        const auto& state = router->state();
        if (c.fullPath.empty()) {
            EXPECT_TRUE(state.error) << c.go;
            // The error page replaces the whole root stack, shell included, so nothing is left
            // beneath it.
            EXPECT_EQ(router->root().pages.size(), 1u) << c.go;
        } else {
            EXPECT_FALSE(state.error) << c.go;
            EXPECT_EQ(state.fullPath, c.fullPath) << c.go;
            EXPECT_EQ(state.pathParameters, c.params) << c.go;
        }
    }
}

TEST_F(RouterTest, NotFoundShowsTheErrorPageWithTheLocation) {
    router->go("/nope?x=1");
    const auto& state = router->state();
    ASSERT_TRUE(state.error);
    // The error is an exception pointer, so its type can be checked only by throwing it again.
    EXPECT_THROW(std::rethrow_exception(state.error), RouteNotFound);
    EXPECT_EQ(state.matchedLocation, "/nope");
    EXPECT_FALSE(router->canPop());
    router->go("/dashboard");
    // The error belongs to the current state and does not outlast the next successful navigation.
    EXPECT_FALSE(router->state().error);
}

TEST_F(RouterTest, StateCarriesQueryAndExtra) {
    router->go("/tickets/t1?x=1&x=2&y=a+b", std::string("ticket record"));
    const auto& state = router->state();
    EXPECT_EQ(state.uri, "/tickets/t1?x=1&x=2&y=a+b");
    // For a repeated parameter the single-value map holds the first value, and the full list is in
    // queryParametersAll. A plus sign decodes to a space, so "a+b" reads as "a b", while the URI
    // itself stays undecoded.
    EXPECT_EQ(state.queryParameters.at("x"), "1");
    EXPECT_EQ(state.queryParametersAll.at("x"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(state.query("y"), "a b");
    EXPECT_EQ(state.query("z"), std::nullopt);
    ASSERT_TRUE(state.extraAs<std::string>());
    EXPECT_EQ(*state.extraAs<std::string>(), "ticket record");
    EXPECT_EQ(state.extraAs<int>(), nullptr);  // another type: the route falls back

    router->go("/", 42);  // the extra travels through redirects
    ASSERT_TRUE(router->state().extraAs<int>());
    EXPECT_EQ(*router->state().extraAs<int>(), 42);
}

// A chain of n redirects: /r0 -> /r1 -> ... -> /rn, which shows a page.
std::shared_ptr<Router> redirectChain(int n, int limit, int* calls) {
    RouterConfig config;
    config.redirectLimit = limit;
    // Starts on the last step, which does not redirect, so constructing the router stays within
    // any limit and the chain is measured by the caller's go("/r0").
    config.initialLocation = "/r" + std::to_string(n);
    config.routes.push_back(Route{.path = "/:step",
                                  .builder = [](const RouteState&) { return nullptr; },
                                  .redirect = [n, calls](const RouteState& s) -> std::optional<std::string> {
                                      ++*calls;
                                      // Drops the "r" and reads the number: "r3" gives 3, which
                                      // leads to "/r4" while n is above 3. std::stoi throws for a
                                      // step without digits, so the chain takes locations of the
                                      // form /rN.
                                      int step = std::stoi(s.param("step").substr(1));
                                      if (step >= n) return std::nullopt;
                                      return "/r" + std::to_string(step + 1);
                                  }});
    return std::make_shared<Router>(std::move(config));
}

// The limit counts redirects that are followed, so five with a limit of five succeed and a sixth
// fails. A limit of zero still shows a page that asks for no redirect.
TEST(RouterRedirectTest, StopsAtTheRedirectLimit) {
    struct Case {
        int redirects;
        int limit;
        bool ok;
    };
    for (auto c : {Case{5, 5, true}, Case{6, 5, false}, Case{0, 0, true}, Case{1, 0, false}}) {
        int calls = 0;
        auto router = redirectChain(c.redirects, c.limit, &calls);
        router->go("/r0");
        EXPECT_EQ(router->state().error == nullptr, c.ok) << c.redirects << " redirects, limit " << c.limit;
        if (!c.ok) {
            EXPECT_THROW(std::rethrow_exception(router->state().error), RedirectLimitExceeded);
        }
    }
}

TEST(RouterRedirectTest, ALoopEndsOnTheErrorPage) {
    // The constructor already navigates to the initial location, so the state is checked without
    // calling go(). Calls one to five lead to /b, /a, /b, /a and /b, and the sixth asks for /a and
    // is refused. The count rests on the default redirect limit, which this configuration leaves
    // alone.
    int calls = 0;
    RouterConfig config;
    config.initialLocation = "/a";
    config.redirect = [&](const RouteState& s) -> std::optional<std::string> {
        if (++calls > 50) return std::nullopt;  // a missing limit fails here instead of hanging
        return s.matchedLocation == "/a" ? "/b" : "/a";
    };
    config.routes = {Route{.path = "/a", .builder = [](const RouteState&) { return nullptr; }},
                     Route{.path = "/b", .builder = [](const RouteState&) { return nullptr; }}};
    Router router(std::move(config));
    ASSERT_TRUE(router.state().error);
    EXPECT_THROW(std::rethrow_exception(router.state().error), RedirectLimitExceeded);
    EXPECT_EQ(calls, 6);  // five redirects allowed, the sixth refused
}

TEST_F(RouterTest, RefreshReRunsTheRedirectWhenSignInChanges) {
    router->go("/records");
    router->push("/records/5?chat=1");
    // Ids are compared because a rebuilt stack would show the same patterns and look unchanged.
    auto stackIds = idsOf("records");
    app.signedIn->setValue(true);  // no change of the redirect: the stack stays as it is
    EXPECT_EQ(idsOf("records"), stackIds);

    app.signedIn->setValue(false);
    // The from value is the location of the pushed page on top, including its query, not that of
    // the list below it.
    EXPECT_EQ(router->location(), "/login?from=%2Frecords%2F5%3Fchat%3D1");
    EXPECT_EQ(router->state().fullPath, "/login");
    EXPECT_EQ(router->root().pages.size(), 1u);

    // The redirect on /login now answers with the decoded from value. The list page under the
    // record comes from the nesting of the routes, since going to "/records/5" also stacks its
    // parent "/records".
    app.signedIn->setValue(true);
    EXPECT_EQ(router->location(), "/records/5?chat=1");
    EXPECT_EQ(router->state().query("chat"), "1");
    EXPECT_EQ(stackOf("records"), (std::vector<std::string>{"/records", "/records/:recordId"}));
}

TEST_F(RouterTest, RedirectIsCheckedOnEveryNavigation) {
    app.signedIn->setValue(false);
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one initializer list. The second and third rounds
    // start from the login page that the round before left.
    for (auto navigate : {+[](Router& r) { r.go("/dashboard"); }, +[](Router& r) { unawaited(r.push("/dashboard")); },
                          +[](Router& r) { r.replace("/dashboard"); }}) {
        navigate(*router);
        EXPECT_EQ(router->state().fullPath, "/login");
        EXPECT_EQ(router->state().query("from"), "/dashboard");
    }
}

TEST_F(RouterTest, BranchesKeepTheirStacks) {
    router->go("/dashboard");
    EXPECT_EQ(router->branchIndex(), kDashboard);
    router->goBranch(kRecords);  // first time: its first route
    EXPECT_EQ(router->location(), "/records");
    unawaited(router->push("/records/7"));
    // Holds the ids of the list and of record 7. The later comparisons show that the hidden branch
    // kept these very pages, not equal ones built again.
    auto records = idsOf("records");
    ASSERT_EQ(records.size(), 2u);

    router->goBranch(kDashboard);
    EXPECT_EQ(router->location(), "/dashboard");
    router->go("/dashboard?tab=2");  // navigating inside another branch leaves it alone
    EXPECT_EQ(idsOf("records"), records);

    router->goBranch(kModule);  // first time: its initial location
    EXPECT_EQ(router->location(), "/ovrin/projects");

    router->goBranch(kRecords);
    EXPECT_EQ(router->location(), "/records/7");
    EXPECT_EQ(idsOf("records"), records);
    EXPECT_TRUE(router->canPop());

    // Asking for the initial location drops the record from the branch. The list page is still at
    // the same location, so it keeps its id.
    router->goBranch(kRecords, /*initialLocation=*/true);
    EXPECT_EQ(stackOf("records"), (std::vector<std::string>{"/records"}));
    EXPECT_EQ(idsOf("records").front(), records.front());  // the list page itself stays

    // An index past the last branch is reported differently from a missing shell. Below, index 0
    // is a valid branch, so that throw comes from the shell being gone.
    EXPECT_THROW(router->goBranch(9), std::out_of_range);
    router->go("/tickets/t1");  // the shell is gone with its branches
    EXPECT_THROW(router->goBranch(0), std::logic_error);
}

TEST_F(RouterTest, GoingToABranchDropsPagesCoveringTheShell) {
    router->go("/records");
    unawaited(router->push("/tickets/t1"));
    // The two root pages are the shell and the ticket above it. Switching branch has to remove the
    // ticket, or the new branch would stay covered.
    ASSERT_EQ(router->root().pages.size(), 2u);
    router->goBranch(kDashboard);
    EXPECT_EQ(router->root().pages.size(), 1u);
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(RouterTest, PushCompletesWithThePopResult) {
    router->go("/records");
    // The push result stays open while the page is on the stack and is completed inside pop(), so
    // it can be checked at once without running a loop.
    auto result = router->push("/records/7");
    EXPECT_EQ(router->location(), "/records/7");
    EXPECT_EQ(router->state().fullPath, "/records/:recordId");
    EXPECT_FALSE(result.isDone());

    // Wrapped in std::string because any_cast needs the exact stored type, and a bare literal
    // would not be stored as a std::string.
    EXPECT_TRUE(router->pop(std::string("saved")));
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(std::any_cast<std::string>(result.value()), "saved");
    EXPECT_EQ(router->location(), "/records");
    EXPECT_FALSE(router->canPop());
    // With just the first page of the branch left, pop() returns false and throws nothing. The
    // shell page itself is not popped.
    EXPECT_FALSE(router->pop());

    // A page that goes away other than by pop completes with no result.
    auto dropped = router->push("/records/8");
    router->go("/records");
    ASSERT_TRUE(dropped.isDone());
    EXPECT_FALSE(dropped.value().has_value());
}

TEST_F(RouterTest, PushingTheSameLocationTwiceStacksTwoPages) {
    router->go("/records");
    unawaited(router->push("/records/7"));
    unawaited(router->push("/records/7"));
    // The list and two separate records. The record route sets no page key, so equal locations do
    // not merge here, unlike the reports pages, which share a key.
    EXPECT_EQ(stackOf("records").size(), 3u);
    router->pop();
    EXPECT_EQ(router->location(), "/records/7");
}

TEST_F(RouterTest, ReplaceSwapsTheTopPageAndHandsOverTheWait) {
    router->go("/records");
    auto result = router->push("/records/7");
    router->replace("/records/8");
    EXPECT_EQ(stackOf("records").size(), 2u);
    EXPECT_EQ(router->location(), "/records/8");
    // The result of the first push now belongs to the page that took its place: popping
    // "/records/8" with 1 completes the wait begun for "/records/7".
    EXPECT_FALSE(result.isDone());
    router->pop(1);
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(std::any_cast<int>(result.value()), 1);
}

TEST_F(RouterTest, PopGuardCanRefuse) {
    router->go("/records");
    unawaited(router->push("/records/7"));
    bool dirty = true;
    // The guard returns true to let the pop go on. It reads the flag by reference at the time of
    // the pop, so changing the flag is enough and the guard need not be added again. The returned
    // handle must be kept, since the guard ends with it.
    auto guard = router->addPopGuard(router->state().pageId, [&] { return !dirty; });
    EXPECT_FALSE(router->pop());
    EXPECT_EQ(router->location(), "/records/7");
    dirty = false;
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->location(), "/records");
}

TEST_F(RouterTest, PopGuardGoesWithItsSubscription) {
    router->go("/records");
    unawaited(router->push("/tickets/t1"));
    {
        // This guard always refuses, so the pop after the block can succeed only because the
        // handle went out of scope.
        auto guard = router->addPopGuard(router->state().pageId, [] { return false; });
        EXPECT_FALSE(router->pop());
    }
    EXPECT_TRUE(router->pop());
}

TEST_F(RouterTest, SamePageKeyUpdatesThePageInPlace) {
    router->go("/reports");
    auto hub = idsOf("reports");
    router->go("/reports/templates");
    // Both routes give the key "reports_hub" and have an updater, so the page keeps its id while
    // its state moves to the new pattern.
    EXPECT_EQ(idsOf("reports"), hub);
    EXPECT_EQ(router->state().fullPath, "/reports/templates");
    EXPECT_EQ(router->state().pageKey, "reports_hub");
    unawaited(router->push("/reports?view=list"));  // same key on top: no second page
    EXPECT_EQ(idsOf("reports"), hub);
    EXPECT_EQ(router->location(), "/reports?view=list");

    // Without an update a page stays only while its location does.
    router->go("/records");
    auto list = idsOf("records");
    // The list stays beneath the record because its own location is still "/records". Adding
    // "?sort=name" changes that location, and as the route has no updater the list page is made
    // again.
    router->go("/records/5");
    EXPECT_EQ(idsOf("records").front(), list.front());
    router->go("/records?sort=name");
    EXPECT_NE(idsOf("records").front(), list.front());

    // Keys that differ build a fresh page.
    router->go("/ovrin/projects/p1");
    auto p1 = idsOf("module");
    // The key changes from "project_p1" to "project_p2", so the page of the first project is not
    // reused for the second.
    router->go("/ovrin/projects/p2");
    EXPECT_NE(idsOf("module"), p1);
}

TEST_F(RouterTest, CoveringPagesGoOnTheRootNavigator) {
    router->go("/settings/triggers");
    // Triggers names the root navigator as its parent and so lies above the shell, while its
    // parent route fills the settings branch. Popping it uncovers the settings page.
    EXPECT_EQ(stackOf("root"), (std::vector<std::string>{"<shell>", "/settings/triggers"}));
    EXPECT_EQ(stackOf("settings"), (std::vector<std::string>{"/settings"}));
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->location(), "/settings");
    EXPECT_EQ(stackOf("root"), (std::vector<std::string>{"<shell>"}));

    unawaited(router->push("/tickets/t1"));
    EXPECT_EQ(stackOf("root"), (std::vector<std::string>{"<shell>", "/tickets/:ticketId"}));
    // A page whose own navigator is hidden goes on the innermost one shown.
    unawaited(router->push("/records/9"));
    EXPECT_EQ(stackOf("root"), (std::vector<std::string>{"<shell>", "/tickets/:ticketId", "/records/:recordId"}));
    router->go("/dashboard");
    // Push does not switch branches: the records navigator is hidden behind the dashboard, so the
    // record lands on the dashboard's stack. Using go() with the same location would select the
    // records branch.
    unawaited(router->push("/records/9"));
    EXPECT_EQ(stackOf("dashboard"), (std::vector<std::string>{"/dashboard", "/records/:recordId"}));
    EXPECT_EQ(router->branchIndex(), kDashboard);
}

TEST_F(RouterTest, ModuleShellNestsInItsBranch) {
    router->go("/ovrin/projects/p1/settings");
    EXPECT_EQ(router->branchIndex(), kModule);
    // The branch navigator holds a single page, the module shell, and the project pages live in
    // that shell's own navigator. The projects list is a sibling route, not a parent, so it is not
    // in the stack, and nothing can be popped once the project itself is on top.
    EXPECT_EQ(stackOf("ovrin"), (std::vector<std::string>{"<shell>"}));
    EXPECT_EQ(stackOf("module"),
              (std::vector<std::string>{"/ovrin/projects/:projectId", "/ovrin/projects/:projectId/settings"}));
    EXPECT_TRUE(router->pop());
    EXPECT_EQ(router->location(), "/ovrin/projects/p1");
    EXPECT_EQ(router->state().pageKey, "project_p1");
    EXPECT_FALSE(router->canPop());
}

// Turns each notification into one line of text so that a test can compare the whole sequence. A
// null previous page is written as "-". Replacements name the old page first, although it is the
// last parameter.
class RecordingObserver : public NavigatorObserver {
public:
    std::vector<std::string> events;
    void didPush(const NavigatorKey& nav, const RouteState& page, const RouteState* previous) override {
        events.push_back("push " + nav.label() + " " + page.uri + " over " + (previous ? previous->uri : "-"));
    }
    void didPop(const NavigatorKey& nav, const RouteState& page, const RouteState* previous) override {
        events.push_back("pop " + nav.label() + " " + page.uri + " to " + (previous ? previous->uri : "-"));
    }
    void didReplace(const NavigatorKey& nav, const RouteState& page, const RouteState& old) override {
        events.push_back("replace " + nav.label() + " " + old.uri + " with " + page.uri);
    }
};

TEST(RouterObserverTest, ToldAboutPushPopAndReplace) {
    AppRoutes app;
    auto observer = std::make_shared<RecordingObserver>();
    auto config = app.config();
    config.initialLocation = "/login";
    config.observers = {observer};
    Router router(std::move(config));
    router.go("/records");
    // Drops what the construction and the first navigation reported, so the expected list starts
    // at the push.
    observer->events.clear();
    unawaited(router.push("/records/7"));
    router.replace("/records/8");
    router.pop();
    unawaited(router.push("/tickets/t1"));
    // The last line names "/records" as the page beneath the ticket although the root navigator
    // holds the shell there: a shell is reported by the page showing inside it.
    EXPECT_EQ(observer->events, (std::vector<std::string>{
                                    "push records /records/7 over /records",
                                    "replace records /records/7 with /records/8",
                                    "pop records /records/8 to /records",
                                    "push root /tickets/t1 over /records",
                                }));
}

TEST(RouterObserverTest, NotifiesListenersOfEveryChange) {
    AppRoutes app;
    Router router(app.config());
    std::vector<std::string> seen;
    // The subscription has to be held for as long as calls are wanted. The listener reads the
    // location during the call, so it also checks that the router has already moved by then.
    auto sub = router.addListener([&] { seen.push_back(router.location()); });
    router.go("/records");
    unawaited(router.push("/records/1"));
    router.goBranch(kDashboard);
    // The dashboard is the first page of its branch. The record pushed earlier stays in the hidden
    // records branch, which pop() does not reach.
    router.pop();  // nothing to pop: no change
    EXPECT_EQ(seen, (std::vector<std::string>{"/records", "/records/1", "/dashboard"}));
}

TEST(RouterConfigTest, RejectsMalformedTables) {
    auto page = [](const RouteState&) -> Gtk::Widget* { return nullptr; };
    auto outer = std::make_shared<NavigatorKey>("outer");
    auto shared = std::make_shared<NavigatorKey>("shared");
    // In order: a top-level path without a slash, a child path with one, an empty segment, a route
    // with neither builder nor redirect, a parent navigator that does not enclose the route, one
    // key used for two branches, a branch whose first route needs a parameter and that names no
    // initial location, and a shell without branches.
    std::vector<std::vector<RouteNode>> tables = {
        {Route{.path = "relative", .builder = page}},
        {Route{.path = "/a", .builder = page, .routes = {Route{.path = "/absolute", .builder = page}}}},
        {Route{.path = "/a//b", .builder = page}},
        {Route{.path = "/nothing"}},
        {Route{.path = "/a", .builder = page, .parentNavigator = outer}},
        {StatefulShellRoute{
            .branches = {ShellBranch{.routes = {Route{.path = "/a", .builder = page}}, .navigatorKey = shared},
                         ShellBranch{.routes = {Route{.path = "/b", .builder = page}}, .navigatorKey = shared}}}},
        {StatefulShellRoute{.branches = {ShellBranch{.routes = {Route{.path = "/a/:id", .builder = page}}}}}},
        {StatefulShellRoute{}},
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        RouterConfig config;
        config.routes = tables[i];
        // The constructor itself must throw, so a malformed table is found before any navigation.
        // The index in the message tells which table was accepted.
        EXPECT_THROW(Router{std::move(config)}, std::invalid_argument) << "table " << i;
    }
}

}  // namespace
}  // namespace engine
