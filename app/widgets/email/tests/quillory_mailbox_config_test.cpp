// The product's mailbox hooks under Xvfb: the delivery alert, the preferences
// opened from inside compose, the library picker cancelled, and picks read
// as library files.
#include "app/widgets/email/library_files.h"
#include "app/widgets/email/quillory_mailbox_config.h"

#include "app/widgets/file_picker/file_picker_dialog.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

namespace quillory {
namespace {

using testing_support::pumpUntilIdle;
using vondi::MailboxToastLevel;

// The ids run f-2, f-1, so sorting by id would fail the test. The second pick covers the empty
// name, type and size, of which only the name is replaced.
TEST(MailboxLibraryFiles, OnePerPickInOrderWithTheDefaults) {
    const std::vector<PickedFile> picked{{"f-2", "Scope.pdf", "application/pdf", 1536000}, {"f-1", "", "", 0}};
    EXPECT_EQ(mailboxLibraryFiles(picked),
              (vondi::MailboxLibraryFiles{{"f-2", "Scope.pdf", "application/pdf", 1536000},
                                          {"f-1", "Unnamed file", "", 0}}));
}

// Nests a router view in an overlay layer in a toast layer, so that dialogs, toasts and navigation
// can be reached from one page widget. The page comes from the route builder and is therefore null
// until the router view has built the first route.
class MailboxConfigTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    // Set by the builder of the "/quotes" route and owned by GTK; it is only valid while that page
    // exists.
    Gtk::Widget* page = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        // pickQuilloryUserFiles fetches the container from this global and throws if there is
        // none.
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        engine::RouterConfig config;
        config.initialLocation = "/quotes";
        config.routes.push_back(engine::Route{.path = "/quotes", .builder = [this](const engine::PageContext&) {
                                                  page = Gtk::manage(new Gtk::Box());
                                                  return page;
                                              }});
        config.routes.push_back(engine::Route{
            .path = "/settings/email/preferences", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                return Gtk::manage(new Gtk::Label("preferences"));
            }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* dialogs = Gtk::manage(new engine::ui::OverlayLayer());
        dialogs->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        toasts->setContent(*dialogs);
        window->add(*toasts);
        window->show_all();
        // Building the route sets page, and a width above 1 shows that it has been laid out; tests
        // use it as the context for dialogs.
        testing_support::pumpUntil([&] { return page && page->get_allocated_width() > 1; });
        pumpUntilIdle();
    }
    void TearDown() override {
        // A skipped test has no window, and so nothing to take down.
        if (!window) return;
        // The order matters: the router view in the window uses both the router and the scope's
        // ref, so the window goes first. Pumping lets deferred destruction finish before the scope
        // is released.
        window.reset();
        router.reset();
        pumpUntilIdle();
        scope.reset();
    }
    Gtk::Widget* find(const char* name) { return testing_support::findByName(*window, name); }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
};

TEST_F(MailboxConfigTest, DeliveryReportsOpenAnAlertThatOkCloses) {
    const struct {
        MailboxToastLevel level;
        const char* message;
        const char* title;
    } cases[] = {
        {MailboxToastLevel::error,
         "The message was not sent. It is saved in Drafts, so you can try again without retyping it.",
         "Message not sent"},
        {MailboxToastLevel::success, "Your message is scheduled to send.", "Message sent"},
    };
    // One config serves both cases, which shows that its hooks can be used more than once while
    // the page is shown.
    const auto config = buildQuilloryMailboxConfig(*page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        config.reportDelivery(c.level, c.message);
        pumpUntilIdle();
        ASSERT_NE(find("mailbox_delivery_alert"), nullptr);
        EXPECT_EQ(text("mailbox_delivery_alert_title"), c.title);
        EXPECT_EQ(text("mailbox_delivery_alert_text"), c.message);
        EXPECT_NE(find("mailbox_delivery_alert_icon"), nullptr);
        // Not a toast: the alert stands in for it.
        EXPECT_EQ(testing_support::findByName(*toasts, "toast"), nullptr);
        testing_support::tap(*find("mailbox_delivery_alert_ok"));
        pumpUntilIdle();
        EXPECT_EQ(find("mailbox_delivery_alert"), nullptr);
    }
    // The function itself completes once the alert is closed.
    auto shown = showQuilloryMailboxDeliveryAlert(*page, MailboxToastLevel::info, "Your message was sent to a@b.test.");
    pumpUntilIdle();
    EXPECT_FALSE(shown.isDone());
    testing_support::tap(*find("mailbox_delivery_alert_ok"));
    testing_support::runUntilComplete(shown);
}

TEST_F(MailboxConfigTest, PreferencesFromComposeCloseTheDialogBeforeTheirPageOpens) {
    auto composing = showQuilloryMailboxCompose(
        *page, vondi::MailboxComposePrefill{.to = {"a@roof.test", "b@roof.test"}, .subject = "Quote", .body = "Hi"});
    pumpUntilIdle();
    ASSERT_NE(find("MailboxComposeDialog"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-to"))->get_text(), "a@roof.test, b@roof.test");
    // Starts as true so that the test also fails if the listener never sees the preferences
    // location.
    bool dialogUpWhenNavigated = true;
    auto listening = router->addListener([&] {
        // The state is sampled at the moment the location changes. Looking only at the end would
        // not tell whether the dialog closed before or after the navigation.
        if (router->location() == kEmailPreferencesLocation) dialogUpWhenNavigated = !composing.isDone();
    });
    // This is a second config, not the one the dialog holds. It still closes the dialog, because
    // the hook finds the overlay layer through the page.
    buildQuilloryMailboxConfig(*page).openEmailPreferences();
    pumpUntilIdle();
    EXPECT_EQ(testing_support::runUntilComplete(composing), std::nullopt);
    EXPECT_EQ(router->location(), kEmailPreferencesLocation);
    EXPECT_FALSE(dialogUpWhenNavigated);
    EXPECT_EQ(find("MailboxComposeDialog"), nullptr);
}

// Cancelling must answer none, not an empty list, and must not raise a toast.
TEST_F(MailboxConfigTest, ACancelledPickAttachesNothingAndSaysNothing) {
    const auto config = buildQuilloryMailboxConfig(*page);
    auto picking = config.pickLibraryFiles(*page);
    pumpUntilIdle();
    // An assertion and not an expectation, because the next line dereferences a widget inside the
    // picker.
    ASSERT_NE(find("file_picker_dialog"), nullptr);
    testing_support::tap(*find("picker_cancel"));
    EXPECT_EQ(testing_support::runUntilComplete(picking), std::nullopt);
    pumpUntilIdle();
    EXPECT_EQ(find("file_picker_dialog"), nullptr);
    EXPECT_EQ(testing_support::findByName(*toasts, "toast"), nullptr);
}

}  // namespace
}  // namespace quillory
