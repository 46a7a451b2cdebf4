// The chat panel against the fake agent service: its presentations and header,
// its share of the session's lifecycle, clearing the chat, and the frame's pure
// geometry (resize handles, resizing, placement).

#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include "engine/ui/lifecycle.h"

#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/widgets.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/contrast.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::TestAdapter;

using testing_support::FakeAgentService;
using testing_support::findByName;
using testing_support::pumpUntil;

// --- geometry ---

TEST(FloatingChatPanelGeometry, ResizeHandleUnderThePointer) {
    // Every pointer position below is relative to this card. A corner claims points within 12 px
    // of it measured as a distance: (8, 8) lies about 11.3 px away and counts, while (12, 5) lies
    // 13 px away and does not. An edge starts only past the corner's 12 px, so (12, 5) hits
    // nothing and (13, 5) is the top edge.
    const ChatPanelSize card{500, 650};
    struct Case {
        // Empty means that the pointer is over no handle, as at (12, 12), which is too far from
        // the corner and too deep inside for either edge.
        ChatPanelOffset at;
        std::optional<ChatResizeHandle> handle;
    };
    using H = ChatResizeHandle;
    // 12 px from a corner along a diagonal-free line: (12, 0) and friends.
    const Case cases[] = {
        {{12, 0}, H::topLeft},     {{488, 0}, H::topRight}, {{0, 638}, H::bottomLeft}, {{500, 638}, H::bottomRight},
        {{8, 8}, H::topLeft},      {{12, 5}, std::nullopt}, {{13, 5}, H::top},         {{250, 5}, H::top},
        {{250, 645}, H::bottom},   {{5, 300}, H::left},     {{495, 300}, H::right},    {{12, 12}, std::nullopt},
        {{250, 300}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeHandleAt(c.at, card), c.handle) << c.at.x << ", " << c.at.y;
    }
}

// A handle moves only the sides it touches and the opposite sides stay put. For topLeft with (-20,
// -30) the origin goes from (100, 50) to (80, 20) and the size grows by the same amounts to 520 x
// 680.
TEST(FloatingChatPanelGeometry, ResizingByEachHandleAndDirection) {
    const ChatPanelFrame start{{100, 50}, {500, 650}};
    struct Case {
        ChatResizeHandle handle;
        // Pointer travel since the drag began, with positive values to the right and down. Edge
        // handles use one axis only: top ignores the 5 in x, and left ignores the 9 in y.
        ChatPanelOffset delta;
        ChatPanelFrame expected;
    };
    using H = ChatResizeHandle;
    // The minimum of 400 x 300 limits the size but not the origin. For bottomLeft with 150, the
    // width would be 500 - 150 = 350 and is held at 400, while x still becomes 250, so the right
    // edge moves from 600 to 650.
    const Case cases[] = {
        {H::topLeft, {-20, -30}, {{80, 20}, {520, 680}}},
        {H::topLeft, {20, 30}, {{120, 80}, {480, 620}}},
        {H::topRight, {20, -30}, {{100, 20}, {520, 680}}},
        {H::topRight, {-20, 30}, {{100, 80}, {480, 620}}},
        {H::bottomLeft, {-20, 30}, {{80, 50}, {520, 680}}},
        // Shrunk below the minimum: the width holds at 400 while the left edge follows the pointer.
        {H::bottomLeft, {150, 0}, {{250, 50}, {400, 650}}},
        {H::bottomRight, {20, 30}, {{100, 50}, {520, 680}}},
        {H::bottomRight, {-200, -400}, {{100, 50}, {400, 300}}},
        {H::top, {5, -30}, {{100, 20}, {500, 680}}},
        {H::bottom, {5, 30}, {{100, 50}, {500, 680}}},
        {H::left, {-20, 9}, {{80, 50}, {520, 650}}},
        {H::right, {20, 9}, {{100, 50}, {520, 650}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizedFrame(c.handle, start, c.delta), c.expected) << static_cast<int>(c.handle) << " " << c.delta.x;
    }
}

TEST(FloatingChatPanelGeometry, ControllerClampsAsTheFrameMeetsThem) {
    // Hands back the container together with the notifier read from it, so that the container
    // stays alive for as long as the caller uses the notifier.
    auto fresh = [] {
        auto container = std::make_shared<engine::ProviderContainer>();
        return std::make_pair(container, container->read(floatingChatPanelControllerProvider.notifier()));
    };
    auto [keep, panel] = fresh();
    FloatingChatPanelController& controller = *panel;
    controller.initializeDefaultPosition({1280, 720});
    struct Case {
        ChatPanelSize asked;
        ChatPanelSize kept;
    };
    // In a 1280 x 720 window the width stays within 400 to 800 and the height within 300 to 576,
    // which is 80 % of 720. The two axes clamp independently: 350 x 700 becomes 400 x 576.
    const Case sizes[] = {{{350, 250}, {400, 300}}, {{900, 700}, {800, 576}}, {{350, 700}, {400, 576}}};
    for (const Case& c : sizes) {
        controller.updateSize(c.asked, {100, 50}, {1280, 720});
        EXPECT_EQ(controller.state().size, c.kept) << c.asked.width << " x " << c.asked.height;
    }
    keep->dispose();
    struct Dock {
        double window;
        // Horizontal travel of the column's left edge. A positive value moves the edge to the
        // right and so narrows the column: 420 - 170 = 250, which is then raised to 300.
        double delta;
        double width;
    };
    // Dragging the column's edge: from 420, never below 300, never beyond 70 % of the window.
    const Dock docks[] = {{1920, 170, 300}, {1920, -2000, 1344}, {430, -100, 301}, {300, 0, 300}};
    // The lower limit wins where the two conflict: 70 % of a 300 px window is 210, yet the width
    // stays 300. At 430 px the upper limit is 301, so 420 + 100 is cut to that. A new controller
    // for each row makes every drag start from 420.
    for (const Dock& d : docks) {
        auto [holder, dock] = fresh();
        dock->updateDockedWidth(d.delta, d.window);
        EXPECT_EQ(dock->state().dockedWidth, d.width) << d.window << " " << d.delta;
        holder->dispose();
    }
}

TEST(FloatingChatPanelGeometry, AnchoringFitsThePanelBetweenTheMarginsAndGivesItsSizeBackWhereItFits) {
    auto container = std::make_shared<engine::ProviderContainer>();
    FloatingChatPanelController& controller = *container->read(floatingChatPanelControllerProvider.notifier());
    struct Case {
        // The area the panel may occupy. With enough room the position is area - 24 - size on both
        // axes: for 1440 x 900 that is 1440 - 24 - 500 = 916 and 900 - 24 - 650 = 226.
        ChatPanelSize area;
        ChatPanelOffset position;
        // The size after fitting. The height gives way to the two 24 px margins, 600 - 48 = 552,
        // but not below the minimum: at a height of 300 only 252 would remain, so 300 is kept and
        // the top is held at 0 instead of going to -24.
        ChatPanelSize size;
    };
    // The first placement, then re-anchorings as the window changes; 1440 x 900 is the first's own case.
    const Case cases[] = {
        {{800, 600}, {276, 24}, {500, 552}},   {{1440, 900}, {916, 226}, {500, 650}},
        {{1280, 650}, {756, 24}, {500, 602}},  {{1000, 300}, {476, 0}, {500, 300}},
        {{1280, 720}, {756, 46}, {500, 650}},
    };
    controller.initializeDefaultPosition(cases[0].area);
    // One controller runs through all the rows, so their order matters. The 552 px fitted in the
    // first row must not become the wanted height, or the 900 px high area in the second row could
    // not bring back 650.
    for (const Case& c : cases) {
        controller.reAnchorBottomRight(c.area, false);
        EXPECT_EQ(controller.state().position, c.position) << c.area.width << " x " << c.area.height;
        EXPECT_EQ(controller.state().size, c.size) << c.area.width << " x " << c.area.height;
    }
    // A size the user chose is the one that comes back.
    controller.updateSize({600, 400}, {10, 10}, {1280, 720});
    // The chosen 400 px do not fit between the margins of a 400 px high area, which leaves 400 -
    // 48 = 352. The width of 600 fits and is untouched.
    controller.reAnchorBottomRight({800, 400}, false);
    EXPECT_EQ(controller.state().size, (ChatPanelSize{600, 352}));
    // The fitted 352 was temporary: the wanted height of 400 survived the re-anchoring and is
    // restored as soon as there is room.
    controller.reAnchorBottomRight({1280, 720}, false);
    EXPECT_EQ(controller.state().size, (ChatPanelSize{600, 400}));
}

TEST(FloatingChatPanelPlacement, DockedColumnAndBubbleInsideTheBounds) {
    const ChatPanelSize bounds{1200, 800};
    struct Case {
        const char* what;
        // Applied to a default state, so each row names only what differs from an unplaced,
        // undocked panel of 500 x 650.
        FloatingChatPanelState::Changes changes;
        ChatPanelOffset position;
        ChatPanelSize size;
    };
    // Being minimised takes precedence over being docked: the result is the 56 px bubble at 1200 -
    // 24 - 56 = 1120 and 800 - 24 - 56 = 720. A docked column sits flush right, 1200 - 420 = 780,
    // and one wider than the bounds is cut to them so that x does not go below 0. An unplaced
    // panel gets the bottom-right place, 1200 - 24 - 500 = 676.
    const Case cases[] = {
        {"docked", {.isDocked = true, .dockedWidth = 420}, {780, 0}, {420, 800}},
        {"docked wider than the bounds", {.isDocked = true, .dockedWidth = 1500}, {0, 0}, {1200, 800}},
        {"docked but minimised", {.isMinimized = true, .isDocked = true}, {1120, 720}, {56, 56}},
        {"unplaced", {}, {676, 126}, {500, 650}},
        {"placed", {.position = ChatPanelOffset{100, 50}}, {100, 50}, {500, 650}},
    };
    for (const Case& c : cases) {
        const ChatPanelPlacement placement = placeFloatingChatPanel(FloatingChatPanelState().copyWith(c.changes), bounds);
        EXPECT_EQ(placement.position, c.position) << c.what;
        EXPECT_EQ(placement.size, c.size) << c.what;
    }
}

// --- the panel ---

TEST_F(ChatPanelTest, PresentationsFollowTheSharedGeometry) {
    // The identity key becomes the widget's name, which keeps several panels on one session key
    // apart.
    auto* panel = addPanel({.sessionKey = "s1", .identityKey = "global_chat_panel"});
    EXPECT_EQ(panel->get_name(), "global_chat_panel");
    // Placed after the first frame, bottom-right, 24 px from the corner.
    ASSERT_TRUE(waitFor([&] { return find("floating_chat_panel_card").is_visible() && card().get_x() == 756; }));
    // The vertical counterpart of the x awaited above: 720 - 24 - 650 = 46.
    EXPECT_EQ(card().get_y(), 46);
    EXPECT_EQ(find("chat_panel_title").get_name(), "chat_panel_title");
    EXPECT_EQ(dynamic_cast<Gtk::Label&>(find("chat_panel_title")).get_text(), "Oxa");

    testing_support::click(*window, "chat_minimize_button");
    frames();
    EXPECT_FALSE(find("floating_chat_panel_card").is_visible());
    ASSERT_TRUE(find("floating_chat_panel_bubble").is_visible());
    // The bubble keeps the same 24 px margin as the card, but its left edge is reckoned from its
    // own width of 56.
    EXPECT_EQ(find("floating_chat_panel_bubble").get_allocation().get_x(), 1280 - 24 - 56);
    testing_support::tap(find("floating_chat_panel_bubble"));
    ASSERT_TRUE(waitFor([&] { return find("floating_chat_panel_card").is_visible(); }));
    frames();
    // Minimising leaves the stored card position alone, so the card reopens where it was.
    EXPECT_EQ(card().get_x(), 756);

    // Docked: a full-height column at the right edge; "Undock" returns to the earlier place.
    geometry().updatePosition({300, 40}, {1280, 720});
    frames();
    testing_support::click(*window, "chat_dock_button");
    frames();
    EXPECT_EQ(find("chat_dock_button").get_tooltip_text(), "Undock");
    // A docked panel offers no minimising, and the grip for changing the column's width appears
    // instead.
    EXPECT_FALSE(find("chat_minimize_button").is_visible());
    EXPECT_TRUE(find("floating_chat_panel_dock_grip").is_visible());
    EXPECT_EQ(card().get_x() + card().get_width(), 1280);
    EXPECT_EQ(card().get_height(), 720);
    // The same button undocks; only its tooltip and effect change with the state.
    testing_support::click(*window, "chat_dock_button");
    frames();
    EXPECT_EQ(find("chat_dock_button").get_tooltip_text(), "Dock to side");
    EXPECT_EQ(card().get_x(), 300);

    // Hidden and signed out draw nothing; the panel object stays.
    FloatingChatPanelArgs hidden = panel->args();
    // The arguments are replaced as a whole, so a change starts from a copy of the current ones
    // and leaves the other fields as they were.
    hidden.hidden = true;
    setFloatingChatPanelArgs(*panel, hidden);
    // Checked with no frames() in between: new arguments take effect on the visibility within the
    // call. The sign-in change further down is given frames first.
    EXPECT_FALSE(find("floating_chat_panel_card").is_visible());
    hidden.hidden = false;
    setFloatingChatPanelArgs(*panel, hidden);
    EXPECT_TRUE(find("floating_chat_panel_card").is_visible());
    signIn(false);
    frames();
    // Neither presentation may remain after signing out. The lookups still succeed, because the
    // widgets are hidden and not removed.
    EXPECT_FALSE(find("floating_chat_panel_card").is_visible());
    EXPECT_FALSE(find("floating_chat_panel_bubble").is_visible());
}

// The empty chat's texts are made before the panel is placed: they take the colours
// of the theme in force, so they read on the dark theme's card too.
TEST_F(ChatPanelTest, EmptyStateTextReadsOnTheCardInBothThemes) {
    auto argbOf = [](const GdkRGBA& c) {
        // Scales a channel from 0..1 to 0..255. Rounding matters, since a value stored as n / 255
        // may come back a hair below n and truncation would then give n - 1.
        auto part = [](double v) { return static_cast<Argb>(std::lround(v * 255)); };
        return (part(c.alpha) << 24) | (part(c.red) << 16) | (part(c.green) << 8) | part(c.blue);
    };
    auto colourOf = [&](const char* name) {
        GdkRGBA c;
        gtk_style_context_get_color(find(name).get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, &c);
        return argbOf(c);
    };
    auto backgroundOf = [&](const char* name) {
        // For this property GTK hands out a newly allocated colour that the caller must free, so
        // the value is packed into a number before gdk_rgba_free. The text colour above is written
        // into a local struct and needs no freeing.
        GdkRGBA* c = nullptr;
        gtk_style_context_get(find(name).get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &c,
                              nullptr);
        const Argb argb = argbOf(*c);
        gdk_rgba_free(c);
        return argb;
    };
    // The theme has to be installed before addPanel, because the texts take their colours when
    // they are made. Each round uses its own session key.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppThemeData theme = AppTheme::getTheme(std::nullopt, AppStyle::material, dark, 1);
        installAppTheme(theme);
        provideAppTheme(*window, theme);
        addPanel({.sessionKey = dark ? "s-dark" : "s-light"});
        ASSERT_TRUE(waitFor([&] { return find("chat_empty_title").is_visible(); }));
        const Argb card = backgroundOf("floating_chat_panel_card");
        // Makes sure that the contrast below is measured against the theme's real surface colour
        // and not, for instance, against a transparent background.
        EXPECT_EQ(card, theme.colorScheme.surface);
        EXPECT_GE(contrastRatio(colourOf("chat_empty_title"), card), kReadableTextContrast);
        EXPECT_GE(contrastRatio(colourOf("chat_empty_subtitle"), card), kReadableTextContrast);
        // The lookups go by name, so the first round's panel must be gone before the second adds
        // widgets with the same names. get_children() returns its own vector, so removing children
        // does not disturb the loop.
        for (Gtk::Widget* child : host->get_children()) host->remove(*child);
        frames();
    }
    // The loop ends on the dark theme; this puts the light one back.
    installAppTheme(AppTheme::getTheme(std::nullopt, AppStyle::material, false, 1));
}

TEST_F(ChatPanelTest, FirstPlacementWaitsForARealAreaAndDocksOnAWideOne) {
    // A width of 0 is an area that has not been laid out yet, even though the height is already
    // real. Placing the panel now would fix it to a meaningless position.
    auto* panel = addPanel({.sessionKey = "s1", .bounds = {0, 1080}});
    frames();
    EXPECT_TRUE(geometry().state().needsPositionInit());
    EXPECT_FALSE(find("floating_chat_panel_card").is_visible());
    FloatingChatPanelArgs args = panel->args();
    args.bounds = {1920, 1080};
    setFloatingChatPanelArgs(*panel, args);
    ASSERT_TRUE(waitFor([&] { return !geometry().state().needsPositionInit(); }));
    // The first real area decides the presentation: at 1920 px the panel starts docked, while at
    // the 1280 px of the other tests it starts as a floating card.
    EXPECT_TRUE(geometry().state().isDocked);
    EXPECT_EQ(geometry().state().dockedWidth, FloatingChatPanelState::computeDockedWidth(1920));
}

TEST_F(ChatPanelTest, WindowResizeReAnchorsOnlyAfterADrag) {
    auto* panel = addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return find("floating_chat_panel_card").is_visible() && card().get_x() == 756; }));
    auto input = testing_support::InputDriver::of(*window);
    // Window points taken before the header starts to move under them.
    Gtk::Widget& header = find("floating_chat_panel_header");
    // The header moves with the card, so the same header coordinates would mean other window
    // points once the drag is under way. All three are therefore converted up front.
    const auto from = input.at(header, 200, 20);
    const auto mid = input.at(header, 150, 15);
    const auto to = input.at(header, 100, 10);
    input.press(from);
    input.move(mid);
    input.move(to);
    frames();
    const ChatPanelOffset dragged = geometry().state().position;
    // The pointer travels from 200 to 100, so the card moves by the full 100 px, 756 - 100 = 656.
    // Nothing is lost to recognising the drag.
    EXPECT_EQ(dragged.x, 656);
    // The window changes while the drag runs: nothing re-anchors yet.
    FloatingChatPanelArgs args = panel->args();
    args.bounds = {1200, 700};
    setFloatingChatPanelArgs(*panel, args);
    frames();
    EXPECT_EQ(geometry().state().position, dragged);
    // Releasing ends the drag and lets the postponed re-anchoring run. It uses the new bounds and
    // replaces the dragged position: x = 1200 - 24 - 500 = 676 and y = 700 - 24 - 650 = 26.
    input.release(to);
    ASSERT_TRUE(waitFor([&] { return geometry().state().position.x == 1200 - 24 - 500; }));
    EXPECT_EQ(geometry().state().position.y, 700 - 24 - 650);
}

TEST_F(ChatPanelTest, HeaderControlsFollowTheSession) {
    auto* panel = addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    frames();
    // A cast to a reference throws std::bad_cast if the named widget is not a button, so a wrong
    // type ends the test here instead of giving a null pointer. The references are used to the end
    // of the test, so the panel has to keep these widgets across argument changes.
    auto& chip = dynamic_cast<Gtk::Button&>(find("chat_auto_answer_toggle"));
    auto& history = find("chat_history_header_button");
    auto& clear = find("chat_clear_button");
    struct Case {
        const char* what;
        GoAgentSessionStateChanges changes;
        bool chipEnabled;
        std::string tooltip;
        bool clearEnabled;
    };
    // The rows build on each other, because copyState changes only the fields named. In
    // "disconnected" the worker flag is still true from "processing", so the disabled chip is due
    // to the lost connection alone. Clearing is blocked only while the agent runs, and a lost
    // connection does not block it.
    const Case cases[] = {
        {"connected with a worker", {.workerConnected = true, .autoAnswer = true}, true, "Auto-answer ON: questions answered automatically", true},
        {"worker gone", {.workerConnected = false, .autoAnswer = false}, false,
         "Auto-answer OFF: questions require manual response", true},
        {"processing", {.workerConnected = true, .runtimeStatus = SessionRuntimeStatus::running}, true,
         "Auto-answer OFF: questions require manual response", false},
        {"disconnected", {.isConnected = false, .runtimeStatus = SessionRuntimeStatus::idle}, false,
         "Auto-answer OFF: questions require manual response", true},
    };
    for (const Case& c : cases) {
        controller("s1")->copyState(c.changes);
        frames();
        EXPECT_EQ(chip.get_sensitive(), c.chipEnabled) << c.what;
        EXPECT_EQ(chip.get_tooltip_text(), c.tooltip) << c.what;
        EXPECT_EQ(clear.get_sensitive(), c.clearEnabled) << c.what;
        // The history button depends on neither the worker, the run state nor the connection, once
        // a session has been created.
        EXPECT_TRUE(history.get_sensitive()) << c.what;
    }
    // Embedded: the title row only; and no "Clear chat" on a narrow window either.
    FloatingChatPanelArgs args = panel->args();
    args.embedded = true;
    setFloatingChatPanelArgs(*panel, args);
    EXPECT_FALSE(clear.is_visible());
    EXPECT_FALSE(find("chat_dock_button").is_visible());
    EXPECT_FALSE(find("chat_minimize_button").is_visible());
    args.embedded = false;
    args.bounds = {700, 720};
    setFloatingChatPanelArgs(*panel, args);
    frames();
    window->resize(700, 720);
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() == 700; }));
    EXPECT_TRUE(waitFor([&] { return !clear.is_visible(); }));
    // No new arguments are set here, so those from the test still say 700 px. The button's return
    // follows the window's own width.
    window->resize(1280, 720);
    EXPECT_TRUE(waitFor([&] { return clear.is_visible(); }));
}

TEST_F(ChatPanelTest, HistoryButtonWaitsForAServerSession) {
    // The fault must be in place before the panel is added, since the panel connects by itself.
    // Holding leaves the create request received but unanswered, which keeps the panel in the
    // state before a server session exists.
    agent.addFault({.route = testing_support::AgentRoute::createSession, .kind = testing_support::AgentFault::Kind::hold});
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return creates() == 1 && find("floating_chat_panel_card").is_visible(); }));
    frames();
    EXPECT_FALSE(find("chat_history_header_button").get_sensitive());
    EXPECT_TRUE(agent.releaseHeld());
    ASSERT_TRUE(waitFor([&] { return find("chat_history_header_button").get_sensitive(); }));
}

TEST_F(ChatPanelTest, SessionStopsOnlyWithItsLastPanel) {
    auto* first = addPanel({.sessionKey = "s1", .identityKey = "global_chat_panel"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    auto* second = addPanel({.sessionKey = "s1", .embedded = true, .identityKey = "embedded_chat_panel"});
    frames();
    // The second panel joins the session that is already connected and creates none of its own.
    EXPECT_EQ(creates(), 1u);
    // Removing one panel must not stop a session that another still shows; only the second
    // deletion leaves the key without a panel.
    delete first;
    frames();
    EXPECT_TRUE(session("s1").isConnected);
    delete second;
    ASSERT_TRUE(waitFor([&] { return !session("s1").isConnected; }));
    EXPECT_EQ(session("s1").phase, GoAgentSessionPhase::disconnected);
}

TEST_F(ChatPanelTest, EmptyKeyNeverTouchesTheService) {
    addPanel({.sessionKey = ""});
    frames();
    // Signing out and in again makes a panel with a key stop and reconnect, so this covers the
    // paths besides the first start that could reach the service.
    signIn(false);
    frames();
    signIn(true);
    frames();
    EXPECT_TRUE(backend.requestsTo("/go-api/agent").empty());
    // Looks for the prefix anywhere in each recorded path, which also covers longer paths below
    // it, and prints the path that breaks the rule.
    for (const auto& r : backend.requests()) EXPECT_EQ(r.path.find("/go-api/agent"), std::string::npos) << r.path;
}

TEST_F(ChatPanelTest, ConnectsAreThrottledToOneStartInTenSeconds) {
    auto* panel = addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    // Disconnects through the controller, leaving the panel's throttle as it was. The automatic
    // connect made when the panel was added counts as the one start, so all five attempts return
    // false and no second create is sent.
    controller("s1")->disconnect();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(testing_support::runUntilComplete(panel->connectToGoAgent()));
    EXPECT_EQ(creates(), 1u);
    EXPECT_FALSE(session("s1").isConnected);
    // The limit is inclusive: exactly ten seconds on the test clock are enough for the next start.
    clock->advance(engine::seconds(10));
    EXPECT_TRUE(testing_support::runUntilComplete(panel->connectToGoAgent()));
}

TEST_F(ChatPanelTest, SignOutStopsTheSessionAndForgetsTheComposer) {
    auto* panel = addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    panel->setComposerText("user A's draft");
    ChatAttachment staged;
    staged.name = "a.pdf";
    panel->stageAttachment(staged);
    // Taken before signing out, so that the check below can show that the composer was reset and
    // not merely emptied.
    const auto generation = panel->composerGeneration();
    signIn(false);
    ASSERT_TRUE(waitFor([&] { return !session("s1").isConnected; }));
    EXPECT_EQ(panel->composerText(), "");
    EXPECT_TRUE(panel->attachments().empty());
    EXPECT_GT(panel->composerGeneration(), generation);
    signIn(true);
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    // Signing in again reconnects the same panel, but the earlier draft must not come back with
    // it.
    EXPECT_EQ(panel->composerText(), "");
}

TEST_F(ChatPanelTest, KeyChangeDuringAHeldConnectStopsTheOldSessionWhenItEnds) {
    agent.addFault({.route = testing_support::AgentRoute::createSession, .kind = testing_support::AgentFault::Kind::hold});
    auto* panel = addPanel({.sessionKey = "old"});
    // Wait until the service holds the request for "old". Changing the key earlier could let the
    // hold catch the request for "new" instead.
    ASSERT_TRUE(waitFor([&] { return creates() == 1; }));
    FloatingChatPanelArgs args = panel->args();
    args.sessionKey = "new";
    // The adapter belongs to a session key, so the two are changed together.
    args.adapter = std::make_shared<TestAdapter>("new");
    setFloatingChatPanelArgs(*panel, args);
    ASSERT_TRUE(waitFor([&] { return session("new").isConnected; }));
    EXPECT_TRUE(agent.releaseHeld());
    // The answer for "old" arrives after the panel has moved on. The finished connect has to
    // notice that and stop its session, without touching the one for "new".
    ASSERT_TRUE(waitFor([&] { return session("old").phase == GoAgentSessionPhase::disconnected; }));
    frames();
    EXPECT_FALSE(session("old").isConnected);
    EXPECT_TRUE(session("new").isConnected);
}

TEST_F(ChatPanelTest, PanelGoneDuringAHeldConnect) {
    // Alone: the connect still ends, stops the session, and the key connects again later.
    agent.addFault({.route = testing_support::AgentRoute::createSession, .kind = testing_support::AgentFault::Kind::hold});
    auto* first = addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return creates() == 1; }));
    // The connect is still waiting for its answer, so whatever continues it must not rely on the
    // panel object after this point.
    delete first;
    frames();
    EXPECT_TRUE(agent.releaseHeld());
    frames();
    EXPECT_FALSE(session("s1").isConnected);
    auto* again = addPanel({.sessionKey = "s1"});
    EXPECT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    delete again;
    ASSERT_TRUE(waitFor([&] { return !session("s1").isConnected; }));

    // Beside another panel on the key: the session that panel shows stays.
    agent.addFault({.route = testing_support::AgentRoute::createSession, .kind = testing_support::AgentFault::Kind::hold});
    // The first half of the test has already created sessions, so the second half counts from
    // here.
    const std::size_t before = creates();
    auto* global = addPanel({.sessionKey = "s2", .identityKey = "global_chat_panel"});
    addPanel({.sessionKey = "s2", .embedded = true, .identityKey = "embedded_chat_panel"});
    // Two panels on one key share a single pending connect, hence exactly one more create.
    ASSERT_TRUE(waitFor([&] { return creates() == before + 1; }));
    delete global;
    frames();
    // The same late answer as in the first half, but now a panel is left on the key, so the
    // connect must keep the session.
    EXPECT_TRUE(agent.releaseHeld());
    ASSERT_TRUE(waitFor([&] { return session("s2").isConnected; }));
    frames();
    EXPECT_TRUE(session("s2").isConnected);
}

TEST_F(ChatPanelTest, ManualReconnectFailureIsShownAsAnErrorNotice) {
    // The test keeps its own pointer to the adapter in order to read the notices the panel sends
    // through it.
    auto adapter = std::make_shared<TestAdapter>("s1");
    auto* panel = addPanel({.sessionKey = "s1", .adapter = adapter});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    // Busy: nothing is sent.
    controller("s1")->copyState({.isConnected = false, .runtimeStatus = SessionRuntimeStatus::running});
    const std::size_t before = backend.requests().size();
    testing_support::runUntilComplete(panel->reconnect());
    EXPECT_EQ(backend.requests().size(), before);
    controller("s1")->disconnect();
    // Removes the session on the service as well, and the faults below hit both looking up and
    // creating a session. The count of 5 lets repeated attempts fail too, so the reconnect has no
    // way to succeed.
    agent.removeSession(agent.sessionIds().front());
    agent.addFault({.route = testing_support::AgentRoute::createSession, .count = 5});
    agent.addFault({.route = testing_support::AgentRoute::getSession, .count = 5});
    testing_support::runUntilComplete(panel->reconnect());
    // Must be an assertion that ends the test, because back() on an empty container is undefined
    // behaviour.
    ASSERT_FALSE(adapter->notices.empty());
    EXPECT_EQ(adapter->notices.back().first, ChatNotifyLevel::error);
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the error text after it open.
    EXPECT_EQ(adapter->notices.back().second.rfind("Failed to reconnect: ", 0), 0u) << adapter->notices.back().second;
}

TEST_F(ChatPanelTest, ClearChatAsksAndSendsOnlyAPlainConfirm) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    frames();
    const std::string id = agent.sessionIds().front();
    // Returns a bool instead of asserting inside, because the ASSERT macros can be used only in
    // functions returning void. The caller asserts, which ends the test if the dialog does not
    // open.
    auto openConfirmation = [&] {
        testing_support::click(*window, "chat_clear_button");
        return waitFor([&] { return testing_support::findLabelByText(*window, "Clear chat?") != nullptr; });
    };
    ASSERT_TRUE(openConfirmation());
    EXPECT_NE(testing_support::findLabelByText(
                  *window, "This will remove the current chat history. This action cannot be undone."),
              nullptr);
    // Dismissing the question counts as a no.
    layer->closeTop();
    frames();
    EXPECT_TRUE(agent.session(id)->commands.empty());

    // The agent started working while the question was open: nothing is sent.
    ASSERT_TRUE(openConfirmation());
    // The button is disabled while the agent runs, but this dialog was opened before. The state
    // therefore has to be checked again when the answer arrives.
    controller("s1")->copyState({.runtimeStatus = SessionRuntimeStatus::running});
    testing_support::tap(*testing_support::findLabelByText(*window, "Clear"));
    frames();
    EXPECT_TRUE(agent.session(id)->commands.empty());
    // Back to idle, since the clear button cannot be clicked while the session counts as running.
    controller("s1")->copyState({.runtimeStatus = SessionRuntimeStatus::idle});
    frames();

    ASSERT_TRUE(openConfirmation());
    testing_support::tap(*testing_support::findLabelByText(*window, "Clear"));
    ASSERT_TRUE(waitFor([&] { return !agent.session(id)->commands.empty(); }));
    frames();
    // Compares the whole list, so the two earlier rounds and a doubled confirmation would show up
    // as well.
    EXPECT_EQ(agent.session(id)->commands, std::vector<std::string>{"clear"});
}

TEST_F(ChatPanelTest, SpeechChoiceComesFromTheStoreAndIsRememberedForTheRun) {
    // An empty session key keeps these panels from connecting, which leaves the stored choice as
    // the only thing at work.
    auto* plain = addPanel({.sessionKey = ""});
    frames();
    EXPECT_FALSE(plain->useSpeechInput());  // nothing stored: unchanged
    testing_support::runUntilComplete(Preferences::instance()->setBool("chat_composer_use_speech_input", true));
    auto* stored = addPanel({.sessionKey = ""});
    // The stored value is delivered later than the panel is built, so it has to be waited for.
    ASSERT_TRUE(waitFor([&] { return stored->useSpeechInput(); }));
    EXPECT_EQ(rememberedUseSpeechInput(), std::optional<bool>(true));
    // A later panel starts in the remembered mode before the store answers.
    Preferences::setInstance(Preferences::inMemory());
    auto* later = addPanel({.sessionKey = ""});
    // Checked without running any frames, and the store is now a new, empty one. The value can
    // come only from what was remembered for the run.
    EXPECT_TRUE(later->useSpeechInput());
}

TEST_F(ChatPanelTest, ResumingRevivesOnlyAStreamSilentForMoreThanFifteenSeconds) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    const std::string id = agent.sessionIds().front();
    frames();
    // The connection has already opened a stream, so a revival shows as an increase over this
    // number.
    const std::size_t streams = agent.requestsFor(id, "/stream").size();
    auto resume = [] {
        // Leaves the resumed state first, so that entering it is a real change and not a repeat of
        // the current state.
        engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::inactive);
        engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::resumed);
    };
    // Exactly fifteen seconds is not yet too long; the limit has to be exceeded.
    clock->advance(engine::seconds(15));
    resume();
    frames();
    EXPECT_EQ(agent.requestsFor(id, "/stream").size(), streams);
    // Brings the silence to 15.001 s. It is counted from the stream's last sign of life and not
    // from the previous resume, which would leave only 1 ms here.
    clock->advance(engine::milliseconds(1));
    resume();
    EXPECT_TRUE(waitFor([&] { return agent.requestsFor(id, "/stream").size() > streams; }));
}

}  // namespace
}  // namespace vondi
