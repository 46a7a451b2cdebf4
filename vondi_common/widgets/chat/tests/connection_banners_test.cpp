// The connection strip per stream status and the read-only strip of a
// colleague's session.

#include "vondi_common/widgets/chat/connection_status_banner.h"

#include "testing/widgets.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::findLabelByText;

TEST(ConnectionStatusBanner, EachStatusWithAndWithoutALabel) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    ConnectionStatusBanner banner;
    window.add(banner);
    window.show_all();
    int reconnects = 0;
    struct Case {
        SseConnectionStatus status;
        std::optional<std::string> label;
        bool shown;
        std::string text;
        bool offersReconnect;
    };
    const Case cases[] = {
        {SseConnectionStatus::connected, std::nullopt, false, "", false},
        {SseConnectionStatus::connecting, std::nullopt, true, "Reconnecting to server...", false},
        {SseConnectionStatus::reconnecting, std::string("Waking the worker..."), true, "Waking the worker...", false},
        {SseConnectionStatus::disconnected, std::nullopt, true, "Disconnected", true},
        {SseConnectionStatus::disconnected, std::string("Session expired"), true, "Session expired", true},
    };
    for (const Case& c : cases) {
        banner.set(c.status, c.label, [&] { ++reconnects; });
        EXPECT_EQ(banner.is_visible(), c.shown) << c.text;
        if (!c.shown) continue;
        auto* label = dynamic_cast<Gtk::Label*>(findByName(banner, "chat_connection_banner_label"));
        ASSERT_NE(label, nullptr) << c.text;
        EXPECT_EQ(label->get_text(), c.text);
        Gtk::Widget* reconnect = findByName(banner, "chat_connection_banner_reconnect");
        EXPECT_EQ(reconnect != nullptr, c.offersReconnect) << c.text;
        if (reconnect) {
            EXPECT_NE(findLabelByText(banner, "Tap to reconnect"), nullptr);
            const int before = reconnects;
            testing_support::click(banner, "chat_connection_banner_reconnect");
            EXPECT_EQ(reconnects, before + 1);
        }
    }
}

class ScriptedColleagues final : public ChatPeerSessionsSource {
public:
    std::vector<PeerSession> sessions() const override { return {}; }
    std::optional<PeerSession> selectedPeer() const override { return selected; }
    bool isLoading() const override { return false; }
    bool isProcessing() const override { return false; }
    std::shared_ptr<const SessionStateBuffer> stateBuffer() const override { return nullptr; }
    std::string streamingMessage() const override { return ""; }
    void selectPeer(std::optional<PeerSession> peer) override {
        selected = std::move(peer);
        ++selections;
    }
    void enableLiveUpdates() override {}
    engine::Subscription addListener(std::function<void()>) override { return {}; }
    std::optional<PeerSession> selected;
    int selections = 0;
};

TEST(ChatReadonlyBanner, NamesTheColleagueAndBackSelectsNone) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto source = std::make_shared<ScriptedColleagues>();
    PeerSession colleague;
    colleague.sessionId = "peer-1";
    colleague.userName = "Bea Quinn";
    colleague.firstName = "Bea";
    source->selected = colleague;
    Gtk::Window window;
    ChatReadonlyBanner banner(colleague, source);
    window.add(banner);
    window.show_all();
    auto* label = dynamic_cast<Gtk::Label*>(findByName(banner, "chat_readonly_banner_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "Viewing " + colleague.displayName() + "'s session (read-only)");
    testing_support::click(banner, "chat_readonly_back_button");
    EXPECT_EQ(source->selections, 1);
    EXPECT_FALSE(source->selected.has_value());
}

}  // namespace
}  // namespace vondi
