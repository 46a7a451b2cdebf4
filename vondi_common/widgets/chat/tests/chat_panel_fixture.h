/*
 * Gives each test a fresh provider container with a replaced HTTP client, sign-in and admin
 * status, and a window in which to mount panels. SetUp() makes the container, then the listener
 * scope, then the window, because panels take their ref from the scope; TearDown() starts with the
 * window for the same reason. signIn() and setAdmin() set two test providers that the overrides
 * watch, so a change reaches whatever depends on them. The other helpers find widgets by name,
 * read their text and run the main loop until a condition holds.
 */
#pragma once

// A window with a dialog layer, a signed-in switch, and the fake agent
// service on a loopback backend: what the chat panel's tests run against.

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/drawn_text.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_agent_service.h"
#include "testing/widgets.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vondi::chat_panel_testing {

using testing_support::FakeAgentService;
using testing_support::findByName;
using testing_support::pumpUntil;

// Tests begin signed in and without admin rights. The values live in the container, which SetUp()
// makes anew, so a change does not carry over to the next test.
inline const auto testSignedIn = engine::stateProvider("testChatSignedIn", [](engine::Ref&) { return true; });
inline const auto testAdmin = engine::stateProvider("testChatAdmin", [](engine::Ref&) { return false; });

inline ChatMessage said(std::string id, std::string role, std::string content) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    return m;
}

// Every label's text under widget (a button's own label alone), joined by blanks.
inline std::string labelTextOf(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    // Returns before the container branch, which would otherwise reach the button's inner label
    // too. A button with no label of its own, such as one with an icon and text packed in, goes on
    // to its children.
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget); button && !button->get_label().empty()) {
        return button->get_label();
    }
    // A text the widget draws itself comes before its children's.
    const char* drawn = engine::ui::drawnTextOf(widget);
    std::string text = drawn ? drawn : "";
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            const std::string inner = labelTextOf(*child);
            // Skipped so that empty children add no extra blanks: "a", "" and "b" give "a b".
            if (inner.empty()) continue;
            if (!text.empty()) text += ' ';
            text += inner;
        }
    }
    return text;
}

// Stands in for a screen's adapter: it has a fixed session key and default parameters, and keeps
// notices for tests to read.
class TestAdapter final : public ChatDomainAdapter {
public:
    explicit TestAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return {}; }
    void notify(Gtk::Widget&, ChatNotifyLevel level, const std::string& message) const override {
        notices.push_back({level, message});
    }
    // Mutable because notify() is const in the interface and still has to record.
    mutable std::vector<std::pair<ChatNotifyLevel, std::string>> notices;

private:
    std::string key_;
};

class ChatPanelTest : public client_testing::ClientTest {
protected:
    FakeAgentService agent{backend};
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // layer and host are managed widgets that belong to the window's tree, so neither pointer may
    // be used after window.reset().
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* host = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        ClientTest::SetUp();
        endContainer();
        // The overrides must be complete before the container is built from these options.
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(http));
        // Watches the switch instead of reading it once, so that signIn() in mid-test makes this
        // provider compute again.
        options.overrides.push_back(
            authenticatedChatSessionProvider.overrideWith([](engine::Ref& ref) { return ref.watch(testSignedIn); }));
        options.overrides.push_back(vondiAdminStatusProvider.overrideWith(
            [](engine::Ref& ref) { return engine::makeReadyFuture(ref.watch(testAdmin)); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // Code that goes through the global container now sees the same overrides as code that
        // uses the scope's ref.
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        // Preferences are kept in memory, away from stored settings, and the remembered speech
        // choice is cleared so that one test's choice does not reach the next.
        Preferences::setInstance(Preferences::inMemory());
        setRememberedUseSpeechInputForTesting(std::nullopt);
        agent.setWorkerConnectedOnCreate(true);
        agent.setReuseSessionsOnCreate(true);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        layer = Gtk::make_managed<engine::ui::OverlayLayer>();
        host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        layer->setContent(*host);
        window->add(*layer);
        window->show_all();
    }

    void TearDown() override {
        // There is no window when SetUp() skipped for want of a display. Otherwise it goes first,
        // and the loop is run until idle, so that work queued by dying widgets ends while the
        // scope and container still exist.
        if (window) {
            window.reset();
            testing_support::pumpUntilIdle();
        }
        scope.reset();
        Preferences::setInstance(nullptr);
        setRememberedUseSpeechInputForTesting(std::nullopt);
        ClientTest::TearDown();
    }

    // Fills in what the test left out: an adapter when there is a session key but no adapter, and
    // 1280 x 720 bounds when width and height are both 0. Bounds of 400 x 0 are passed on as they
    // are.
    FloatingChatPanel* addPanel(FloatingChatPanelArgs args) {
        if (!args.adapter && !args.sessionKey.empty()) args.adapter = std::make_shared<TestAdapter>(args.sessionKey);
        if (args.bounds.width == 0 && args.bounds.height == 0) args.bounds = {1280, 720};
        auto* panel = dynamic_cast<FloatingChatPanel*>(makeFloatingChatPanel(scope->ref(), std::move(args)));
        host->pack_start(*panel, true, true);
        window->show_all();
        return panel;
    }
    void signIn(bool on) { container->read(testSignedIn.notifier())->setState(on); }
    void setAdmin(bool on) { container->read(testAdmin.notifier())->setState(on); }
    const GoAgentSessionState& session(const std::string& key) { return container->read(goAgentSessionControllerProvider(key)); }
    std::shared_ptr<GoAgentSessionController> controller(const std::string& key) {
        return container->read(goAgentSessionControllerProvider(key).notifier());
    }
    FloatingChatPanelController& geometry() { return *container->read(floatingChatPanelControllerProvider.notifier()); }
    // Generous: a small CI machine running the suite beside a build lays out long histories slowly.
    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(condition, std::chrono::seconds(30)); }
    // A few real frames and idle turns, for what the panel does after the frame; as generous as
    // waitFor, since a loaded machine can hold the frames back for seconds.
    void frames() { testing_support::letFramesPass(*window, 3, std::chrono::seconds(10)); }
    // Counts the create requests sent, whether or not the service answered with a session it
    // already had.
    std::size_t creates() const { return backend.requestsTo("POST", "/go-api/agent/sessions").size(); }
    // Throws with the widget's name, so the test fails with a clear message instead of using a
    // null pointer. Where a widget may rightly be absent, use findByName().
    Gtk::Widget& find(const char* name) {
        Gtk::Widget* w = findByName(*window, name);
        if (!w) throw std::logic_error(std::string("no widget ") + name);
        return *w;
    }
    // The allocation is set at layout, so let frames() pass after a change before reading it.
    Gtk::Allocation card() { return find("floating_chat_panel_card").get_allocation(); }
};

}  // namespace vondi::chat_panel_testing
