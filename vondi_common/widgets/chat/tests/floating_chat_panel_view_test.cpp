// The panel as its host places it: where the card goes for each panel state,
// and that it draws nothing while hidden or while nobody is signed in.

#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

namespace vondi {
namespace {

TEST(FloatingChatPanelPlacement, DockedColumnBubbleAndFloatingWindowInsideTheBounds) {
    const ChatPanelSize bounds{1200, 800};
    struct Case {
        const char* what;
        FloatingChatPanelState::Changes changes;
        ChatPanelOffset position;
        ChatPanelSize size;
    };
    const Case cases[] = {
        {"docked", {.isDocked = true, .dockedWidth = 420}, {780, 0}, {420, 800}},
        {"docked wider than the bounds", {.isDocked = true, .dockedWidth = 1500}, {0, 0}, {1200, 800}},
        {"docked but minimised", {.isMinimized = true, .isDocked = true}, {1120, 720}, {56, 56}},
        {"unplaced", {}, {676, 126}, {500, 650}},
        {"placed", {.position = ChatPanelOffset{100, 50}}, {100, 50}, {500, 650}},
        {"placed beyond the edge", {.position = ChatPanelOffset{1000, 700}}, {700, 150}, {500, 650}},
    };
    for (const Case& c : cases) {
        const ChatPanelPlacement placement = placeFloatingChatPanel(FloatingChatPanelState().copyWith(c.changes), bounds);
        EXPECT_EQ(placement.position, c.position) << c.what;
        EXPECT_EQ(placement.size, c.size) << c.what;
    }
}

class SwitchableSession : public AuthController {
public:
    engine::Future<UserPtr> build() override { co_return UserPtr(); }
    void signIn() { setData(std::make_shared<User>("u1", "ann@site.test", "Ann", "Lee", UserType::customer)); }
};

TEST(FloatingChatPanelView, DrawsNothingWhileHiddenOrSignedOut) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto session = std::make_shared<SwitchableSession>();
    auto container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {authControllerProvider.overrideWith([session] { return session; })}});
    auto scope = std::make_unique<engine::ListenerScope>(*container);
    container->read(authControllerProvider);
    {
        Gtk::Window window;
        window.set_default_size(800, 600);
        FloatingChatPanelArgs args{.sessionKey = "s1", .bounds = {800, 600}, .identityKey = "shell_chat_panel"};
        Gtk::Widget* panel = makeFloatingChatPanel(scope->ref(), args);
        window.add(*panel);
        window.show_all();
        testing_support::pumpUntilIdle();
        Gtk::Widget* card = testing_support::findByName(window, "floating_chat_panel_card");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(panel->get_name(), "shell_chat_panel");
        EXPECT_FALSE(card->is_visible());
        session->signIn();
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(card->is_visible());
        args.hidden = true;
        setFloatingChatPanelArgs(*panel, args);
        EXPECT_FALSE(card->is_visible());
        args.hidden = false;
        setFloatingChatPanelArgs(*panel, args);
        EXPECT_TRUE(card->is_visible());
        // Minimised to the bubble: the name's first character, whole.
        auto* title = dynamic_cast<Gtk::Label*>(testing_support::findByName(window, "floating_chat_panel_title"));
        ASSERT_NE(title, nullptr);
        args.agentDisplayName = "\u00C9mile";
        setFloatingChatPanelArgs(*panel, args);
        EXPECT_EQ(title->get_text().raw(), "\u00C9mile");
        container->read(floatingChatPanelControllerProvider.notifier())->setMinimized(true);
        EXPECT_EQ(title->get_text().raw(), "\u00C9");
    }
    testing_support::pumpUntilIdle();
    scope.reset();
    container->dispose();
}

}  // namespace
}  // namespace vondi
