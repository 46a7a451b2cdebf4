// The product's calendar and mailbox hooks on a loopback backend, saved as
// PNG files: calendar_hooks.png (Google connected, Outlook refused, the
// guest suggestions for "a" and an event's assessment chips),
// delivery_not_sent.png and delivery_sent.png (the two delivery alerts).
//   calendar_mailbox_hooks_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/widgets/calendar/quillory_calendar_config.h"
#include "app/widgets/email/quillory_mailbox_config.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 10) {
        set_name("demo-screen");
        set_border_width(24);
    }
};

// Shows what it was asked to open instead of starting a browser.
class ShownLauncher : public url_launcher::UrlLauncherPlatform {
public:
    std::function<void(const std::string&)> opened;
    engine::Future<bool> launch(std::string url) override {
        if (opened) opened(url);
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

Json contact(const char* uid, const char* name, const char* email) {
    Json json = Json::object({{"uid", uid}, {"displayName", name}, {"stage", "LEAD"}, {"status", "NEW"},
                              {"createdAt", "2026-03-07T09:00:00Z"}, {"updatedAt", "2026-03-07T09:00:00Z"}});
    if (*email) json["email"] = email;
    return json;
}

Gtk::Label* line(Gtk::Box& into, const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    into.pack_start(*label, false, false);
    label->show();
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.calendarmailboxhooksdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("POST", "/go-api/email/sending-identities/oauth/:provider/start", [](const LoggedRequest& request) {
        const bool google = request.params.at("provider") == "google";
        return Reply::json(200, Json::object({{"authUrl", google ? "https://accounts.example/o/auth?state=s-1" : ""}}));
    });
    backend.on("GET", "/go-api/marketing/contacts", [](const LoggedRequest&) {
        Json items = Json::array({contact("ct-harbour", "Harbour Property Group", "accounts@harbour.example"),
                                  contact("ct-none", "Walk-in enquiry", ""),
                                  contact("ct-kauri", "Kauri Builders", "office@kauri.example"),
                                  contact("ct-aroha", "Aroha Ngata", "aroha@ngata.example")});
        return Reply::json(200, Json::object({{"items", items}, {"total", 4}, {"offset", 0}, {"limit", 8}}));
    });
    testing_support::DemoSession session(backend);
    auto launcher = std::make_shared<ShownLauncher>();
    url_launcher::UrlLauncherPlatform::setInstance(launcher);

    Gtk::Window window;
    window.set_title("calendar and mailbox hooks");
    window.set_default_size(900, 640);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    toasts->setContent(*overlay);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    vondi::CalendarConfig calendar;
    vondi::MailboxConfig mailbox;
    engine::Future<void> connecting;
    engine::Future<std::vector<vondi::CalendarContactSuggestion>> suggesting;
    auto tap = [&](const std::string& name) {
        if (auto* widget = testing_support::findByName(*toasts, name)) testing_support::tap(*widget);
    };
    std::vector<std::function<void()>> steps = {
        [&] {
            calendar = quillory::quilloryCalendarConfig(*screen, screen->scopes().ref());
            mailbox = quillory::buildQuilloryMailboxConfig(*screen);
            line(*screen, "Connect Google calendar", "demo-title");
            launcher->opened = [&](const std::string& url) { line(*screen, "Opened: " + url, "demo-opened"); };
            connecting = calendar.connectAccount(*screen, vondi::CalendarProviderKind::google);
        },
        [&] { connecting = calendar.connectAccount(*screen, vondi::CalendarProviderKind::microsoft); },
        [&] {
            line(*screen, "Guests for \"a\":", "demo-title");
            suggesting = calendar.searchContacts("a");
        },
        [&] {
            if (suggesting.isDone() && !suggesting.hasError()) {
                for (const auto& s : suggesting.value()) {
                    line(*screen, "  " + s.displayName + " <" + s.email + ">  (" + s.contactId + ")", "demo-guest");
                }
            }
            line(*screen, "Site meeting, 14 Elm Street: its actions", "demo-title");
            vondi::CalendarEntry entry;
            entry.links = {{vondi::CalendarLinkedType::contact, "ct-harbour", "Harbour Property Group"},
                           {vondi::CalendarLinkedType::assessment, "asm-damage", "14 Elm Street storm damage"},
                           {vondi::CalendarLinkedType::assessment, "asm-tender", ""},
                           {vondi::CalendarLinkedType::project, "pr-1", "Riverside fit-out"}};
            auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            for (Gtk::Widget* chip : calendar.extraActions(*screen, entry)) chips->pack_start(*chip, false, false);
            screen->pack_start(*chips, false, false);
            chips->show_all();
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/calendar_hooks.png"); },
        [&] {
            mailbox.reportDelivery(vondi::MailboxToastLevel::error,
                                   "The message was not sent. It is saved in Drafts, so you can try again without "
                                   "retyping it.");
        },
        [&] { demo::snapshot(window, out + "/delivery_not_sent.png"); },
        [&] { tap("mailbox_delivery_alert_ok"); },
        [&] { mailbox.reportDelivery(vondi::MailboxToastLevel::success, "Your message is scheduled to send."); },
        [&] { demo::snapshot(window, out + "/delivery_sent.png"); },
        [&] {
            tap("mailbox_delivery_alert_ok");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
