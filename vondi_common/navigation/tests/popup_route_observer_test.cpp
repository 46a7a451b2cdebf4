#include "vondi_common/navigation/popup_route_observer.h"

#include "engine/router/router.h"
#include "vondi_common/utils/conspicuous_colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vondi;

namespace {

// Records every change of the flag as the listener sees it.
struct FlagLog {
    explicit FlagLog(PopupRouteObserver& observer)
        : flag(observer.hasOpenPopup()), sub(flag.addListener([this] { seen.push_back(flag.value()); })) {}
    ListenableFlag& flag;
    std::vector<bool> seen;
    engine::Subscription sub;
};

const int layer = 0;  // numbers the routes of these tests

ObservedRoute route(std::uint64_t id, RouteKind kind) { return {&layer, id, kind}; }

TEST(PopupRouteObserverTest, StaysOpenUntilTheLastPopupCloses) {
    PopupRouteObserver observer;
    FlagLog log(observer);
    EXPECT_FALSE(observer.hasOpenPopup().value());

    observer.didPush(route(1, RouteKind::page));
    observer.didPush(route(2, RouteKind::dialog));
    observer.didPush(route(3, RouteKind::popupMenu));
    observer.didPush(route(3, RouteKind::popupMenu));  // the same route twice counts once
    EXPECT_TRUE(observer.hasOpenPopup().value());
    observer.didPop(route(3, RouteKind::popupMenu));
    EXPECT_TRUE(observer.hasOpenPopup().value());
    observer.didRemove(route(2, RouteKind::dialog));
    EXPECT_FALSE(observer.hasOpenPopup().value());
    EXPECT_EQ(log.seen, (std::vector<bool>{true, false}));
}

TEST(PopupRouteObserverTest, PagesAndUntrackedRoutesChangeNothing) {
    PopupRouteObserver observer;
    FlagLog log(observer);
    observer.didPush(route(1, RouteKind::page));
    observer.didPop(route(7, RouteKind::dialog));
    observer.didRemove(route(8, RouteKind::modalSheet));
    observer.didReplace(route(2, RouteKind::page), route(1, RouteKind::page));
    observer.didReplace(std::nullopt, std::nullopt);
    EXPECT_TRUE(log.seen.empty());

    // A route of the same number from another owner is another route.
    const int otherLayer = 0;
    observer.didPush(route(5, RouteKind::modalSheet));
    observer.didPop(ObservedRoute{&otherLayer, 5, RouteKind::modalSheet});
    EXPECT_TRUE(observer.hasOpenPopup().value());
}

TEST(PopupRouteObserverTest, ReplacingTheOnlyDialogClosesAndReopens) {
    PopupRouteObserver observer;
    observer.didPush(route(1, RouteKind::dialog));
    FlagLog log(observer);
    observer.didReplace(route(2, RouteKind::dialog), route(1, RouteKind::dialog));
    EXPECT_EQ(log.seen, (std::vector<bool>{false, true}));
    observer.didReplace(route(3, RouteKind::page), route(2, RouteKind::dialog));
    EXPECT_EQ(log.seen, (std::vector<bool>{false, true, false}));
}

// Router pages named "confirm" or "menu" float over the page below.
RouteKind byName(const engine::RouteState& state) {
    if (state.name == "confirm") return RouteKind::dialog;
    if (state.name == "menu") return RouteKind::popupMenu;
    return RouteKind::page;
}

engine::RouterConfig routes(std::shared_ptr<engine::NavigatorObserver> observer) {
    auto page = [](const engine::RouteState&) -> Gtk::Widget* { return nullptr; };
    engine::RouterConfig config;
    config.routes = {
        engine::Route{.path = "/", .name = "home", .builder = page},
        engine::Route{.path = "/records", .name = "records", .builder = page},
        engine::Route{.path = "/confirm", .name = "confirm", .builder = page},
        engine::Route{.path = "/menu", .name = "menu", .builder = page},
    };
    config.observers = {std::move(observer)};
    return config;
}

TEST(PopupRouteObserverTest, FollowsTheRoutersPages) {
    auto observer = std::make_shared<PopupRouteObserver>(byName);
    FlagLog log(*observer);
    engine::Router router(routes(observer));

    engine::unawaited(router.push("/records"));
    EXPECT_TRUE(log.seen.empty());
    engine::unawaited(router.push("/confirm"));
    engine::unawaited(router.push("/menu"));
    EXPECT_EQ(log.seen, (std::vector<bool>{true}));
    router.pop();
    EXPECT_TRUE(observer->hasOpenPopup().value());
    router.replace("/confirm");  // a new dialog in place of the open one
    EXPECT_EQ(log.seen, (std::vector<bool>{true, false, true}));
    router.go("/records");  // drops the dialog with the rest of the stack
    EXPECT_EQ(log.seen, (std::vector<bool>{true, false, true, false}));
}

TEST(PopupRouteObserverTest, WithoutAClassifierRouterPagesAreNeverPopups) {
    auto observer = std::make_shared<PopupRouteObserver>();
    engine::Router router(routes(observer));
    engine::unawaited(router.push("/confirm"));
    EXPECT_FALSE(observer->hasOpenPopup().value());
}

TEST(PopupRouteObserverTest, OneProcessWideInstance) {
    EXPECT_EQ(popupRouteObserver(), popupRouteObserver());
    EXPECT_NE(popupRouteObserver(), nullptr);
}

TEST(ConspicuousColorsTest, GetColorWrapsAnyIndex) {
    ASSERT_EQ(conspicuousColors.size(), 19u);
    const std::vector<std::pair<std::int64_t, std::uint32_t>> cases = {
        {0, 0xD50000}, {1, 0x0D47A1}, {18, 0x424242}, {19, 0xD50000},  {-1, 0x424242},
        {-19, 0xD50000}, {-20, 0x424242}, {38 + 5, 0x006064},
        {INT64_MIN, 0x0D47A1}, {INT64_MAX, 0x4E342E},
    };
    for (const auto& [index, rgb] : cases) {
        const Color color = getColor(index);
        EXPECT_EQ(color.rgb(), rgb) << index;
        EXPECT_EQ(color.alpha, 255) << index;
    }
    EXPECT_EQ(getColor(6), getColor(17));
    EXPECT_EQ(getColor(0).toHex(), "#D50000");
    EXPECT_EQ((Color{1, 2, 3, 4}).toHex(), "#01020304");
}

}  // namespace
