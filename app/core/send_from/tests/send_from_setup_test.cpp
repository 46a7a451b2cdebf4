// The send-from setup prompt over a router in a window: which failures open
// it, what it says, and where its buttons lead.
#include "app/core/send_from/send_from_setup.h"

#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/api_error.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

// The text expected when the message that applies is blank, or when the error carries a code but
// no message.
constexpr const char* kStandard =
    "Set up a general mailbox in Email settings, or connect your own mailbox, then send again.";

// Builds the refusal as a caller would hold it after catching it: the message comes first, the
// deciding code second. The tests vary the message while the code stays fixed.
std::exception_ptr noSendFrom(std::string message) {
    return std::make_exception_ptr(vondi::ApiError(std::move(message), std::string("no_send_from_address")));
}

TEST(SendFromSetup, RecognisesOnlyTheNoSendFromAddressRefusal) {
    // The code decides, not the message: an error whose message is "no_send_from_address" but
    // whose code is HTTP_404 is refused, as is one with no code. A thrown string counts when it
    // equals the code exactly, so a trailing space is enough to reject it. The null pointer must
    // give false without being rethrown.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool recognised;
    } cases[] = {
        {"api error with the code", noSendFrom("No mailbox"), true},
        {"subclass with the code", std::make_exception_ptr(vondi::ValidationError("x", std::string("no_send_from_address"))), true},
        {"the code as thrown text", std::make_exception_ptr(std::string("no_send_from_address")), true},
        {"another code", std::make_exception_ptr(vondi::ApiError("no_send_from_address", std::string("HTTP_404"))), false},
        {"no code", std::make_exception_ptr(vondi::ApiError("no_send_from_address")), false},
        {"network error", std::make_exception_ptr(vondi::NetworkError("offline", std::string("NETWORK_ERROR"))), false},
        {"other exception with the text", std::make_exception_ptr(std::runtime_error("no_send_from_address")), false},
        {"other text", std::make_exception_ptr(std::string("no_send_from_address ")), false},
        {"none", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isNoSendFromAddressError(c.error), c.recognised);
    }
    // Plain text can be passed without wrapping it in an exception; the comparison is
    // case-sensitive.
    EXPECT_TRUE(isNoSendFromAddressError("no_send_from_address"));
    EXPECT_FALSE(isNoSendFromAddressError("NO_SEND_FROM_ADDRESS"));
}

// "/records" with a record page pushed on it: the screen that tried to send.
class SendFromDialog : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window through Gtk::manage, so this pointer is dead once the window is reset.
    engine::ui::OverlayLayer* layer = nullptr;
    std::shared_ptr<engine::Router> router;

    void SetUp() override {
        // Each page is a label named after its address, which lets the tests find the screen for a
        // given location by widget name.
        auto page = [](const engine::PageContext& context) -> Gtk::Widget* {
            auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
            label->set_name("page:" + context.state.uri);
            label->show();
            return label;
        };
        router = std::make_shared<engine::Router>(engine::RouterConfig{
            .routes = {engine::Route{.path = "/records", .builder = page},
                       engine::Route{.path = "/records/:id", .builder = page},
                       engine::Route{.path = "/settings/email", .builder = page}},
            .initialLocation = "/records"});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*Gtk::manage(new engine::RouterView(router)));
        window->add(*layer);
        window->show_all();
        // The first location is shown before the push, so the record page goes on top of a list
        // page that is already built.
        pumpUntilIdle();
        (void)router->push("/records/r1");
        pumpUntilIdle();
    }
    void TearDown() override {
        // The window, and the router view in it, goes before the fixture lets go of the router.
        // The last pump then runs whatever their closing has queued.
        window.reset();
        router.reset();
        pumpUntilIdle();
    }

    // Gives the widget the prompt is opened from. It throws when the record page is not current,
    // so a test stops with a clear reason instead of dereferencing null.
    Gtk::Widget& screen() {
        Gtk::Widget* widget = findByName(*window, "page:/records/r1");
        if (!widget) throw std::logic_error("the record page is not shown");
        return *widget;
    }
    Gtk::Widget* dialog() { return findByName(*window, "send_from_setup_dialog"); }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    void click(const char* name) { testing_support::click(*window, name); }
};

TEST_F(SendFromDialog, ShowsTheRefusalsMessageTrimmedOrTheStandardText) {
    // The caller's message takes precedence even when it is blank: with "from the server" in the
    // error and two spaces from the caller, the standard text appears and not the server's.
    // Whichever message applies is trimmed at both ends.
    const struct {
        const char* name;
        std::exception_ptr error;
        std::optional<std::string> message;
        std::string shown;
    } cases[] = {
        {"error's message, trimmed", noSendFrom("  Connect a mailbox for ops@example.com.\n"), std::nullopt,
         "Connect a mailbox for ops@example.com."},
        {"blank error message", noSendFrom(" \t "), std::nullopt, kStandard},
        {"the caller's message first", noSendFrom("from the server"), " Add a mailbox to resend. ",
         "Add a mailbox to resend."},
        {"blank caller's message", noSendFrom("from the server"), "  ", kStandard},
        {"the code as text", std::make_exception_ptr(std::string("no_send_from_address")), std::nullopt, kStandard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window, so each pass has to close its dialog before the next pass
        // opens another.
        auto handled = handleSendFromSetupError(screen(), c.error, c.message);
        pumpUntilIdle();
        ASSERT_TRUE(dialog());
        EXPECT_FALSE(handled.isDone()) << "gives its answer only once the dialog closed";
        EXPECT_EQ(text("send_from_setup_title"), "No mailbox to send from");
        EXPECT_EQ(text("send_from_setup_message"), c.shown);
        click("send_from_setup_not_now");
        EXPECT_TRUE(testing_support::runUntilComplete(handled)) << "handled: the caller shows nothing else";
        pumpUntilIdle();
        EXPECT_FALSE(dialog());
        EXPECT_EQ(router->location(), "/records/r1");
    }
}

TEST_F(SendFromDialog, OtherFailuresGiveNoAndShowNothing) {
    for (auto error : {std::make_exception_ptr(vondi::ApiError("Bad request", std::string("HTTP_400"))),
                       std::make_exception_ptr(vondi::NetworkError("offline", std::string("NETWORK_ERROR"))),
                       std::make_exception_ptr(std::runtime_error("boom"))}) {
        auto handled = handleSendFromSetupError(screen(), error, "ignored");
        // Checked before the loop is pumped: for an unrelated failure the answer is there as soon
        // as the call returns, and the caller can go straight on to its own error handling.
        EXPECT_TRUE(handled.isDone());
        EXPECT_FALSE(handled.value());
        pumpUntilIdle();
        EXPECT_FALSE(dialog());
    }
}

TEST_F(SendFromDialog, ActionsInOrderAsTextAndFilledButtons) {
    auto shown = showSendFromSetupDialog(screen(), "Needs a mailbox");
    pumpUntilIdle();
    auto* notNow = dynamic_cast<Gtk::Button*>(findByName(*window, "send_from_setup_not_now"));
    auto* settings = dynamic_cast<Gtk::Button*>(findByName(*window, "send_from_setup_email_settings"));
    // Both lookups are checked first because the lines below dereference the pointers.
    ASSERT_TRUE(notNow && settings);
    EXPECT_EQ(notNow->get_label(), "Not now");
    EXPECT_EQ(settings->get_label(), "Email settings");
    EXPECT_TRUE(notNow->get_style_context()->has_class("flat"));
    EXPECT_TRUE(settings->get_style_context()->has_class("filled"));
    auto* row = notNow->get_parent();
    ASSERT_EQ(row, settings->get_parent());
    const std::vector<Gtk::Widget*> order = static_cast<Gtk::Container*>(row)->get_children();
    // A box returns its children in packing order, so this fixes the refusing button ahead of the
    // accepting one.
    EXPECT_EQ(order, (std::vector<Gtk::Widget*>{notNow, settings}));
    // Closing the dialog completes the future, so nothing is left waiting when the fixture is torn
    // down.
    click("send_from_setup_not_now");
    testing_support::runUntilComplete(shown);
}

TEST_F(SendFromDialog, EmailSettingsPushesTheMailboxOnTopOfTheScreen) {
    auto shown = showSendFromSetupDialog(screen());
    pumpUntilIdle();
    click("send_from_setup_email_settings");
    testing_support::runUntilComplete(shown);
    pumpUntilIdle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(router->location(), "/settings/email");
    // Popping back to the record page shows that the settings were pushed on top of it; a
    // replacement would have lost that page.
    ASSERT_TRUE(router->pop());
    pumpUntilIdle();
    EXPECT_EQ(router->location(), "/records/r1");
}

TEST_F(SendFromDialog, NoNavigationOnceTheCallingScreenClosedOrWhenDismissed) {
    // Chosen, but the screen leaves before the answer arrives.
    auto chosen = handleSendFromSetupError(screen(), noSendFrom("x"));
    pumpUntilIdle();
    bool popped = false;
    // A further handler on the same button pops the record page during the click itself, before
    // the loop can deliver the dialog's answer to the code waiting for it.
    dynamic_cast<Gtk::Button&>(*findByName(*window, "send_from_setup_email_settings")).signal_clicked().connect([&] {
        popped = router->pop();  // in the turn of the choice
    });
    click("send_from_setup_email_settings");
    ASSERT_TRUE(popped);
    // The answer is still yes, because the prompt dealt with the failure; what is dropped is the
    // move to the settings, as the location below shows.
    EXPECT_TRUE(testing_support::runUntilComplete(chosen));
    pumpUntilIdle();
    EXPECT_EQ(router->location(), "/records");

    // The screen closes while the dialog is up: the dialog goes with it.
    (void)router->push("/records/r1");
    pumpUntilIdle();
    auto closed = handleSendFromSetupError(screen(), noSendFrom("x"));
    pumpUntilIdle();
    ASSERT_TRUE(dialog());
    ASSERT_TRUE(router->pop());
    // No button was pressed here. If closing the screen did not complete the future, this wait
    // would have nothing to end it.
    EXPECT_TRUE(testing_support::runUntilComplete(closed));
    pumpUntilIdle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(router->location(), "/records");

    // A tap on the barrier counts as no.
    (void)router->push("/records/r1");
    pumpUntilIdle();
    auto dismissed = showSendFromSetupDialog(screen());
    pumpUntilIdle();
    // The barrier is found under the dialog's own name with "-scrim" added.
    Gtk::Widget* scrim = findByName(*window, "send_from_setup_dialog-scrim");
    ASSERT_TRUE(scrim);
    testing_support::tap(*scrim);
    testing_support::runUntilComplete(dismissed);
    pumpUntilIdle();
    EXPECT_FALSE(dialog());
    // Dismissing leaves the record page in place, with no settings page on top.
    EXPECT_EQ(router->location(), "/records/r1");
}

}  // namespace
}  // namespace quillory
