// The send-from setup dialog over a page at 1280x720, with the server's
// message and with the standard text, saved as PNG files:
//   send_from_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/core/send_from/send_from_setup.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives a fixed page for the dialog to lie over. The widgets are managed, so the container that
// takes the box also takes care of deleting it. gtkmm widgets start hidden, hence show_all before
// the box is returned.
Gtk::Widget* quotePage(const engine::PageContext&) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("quote_page");
    box->set_border_width(24);
    auto* heading = Gtk::manage(new Gtk::Label());
    heading->set_markup("<span size='x-large' weight='bold'>Customer quote Q-1042</span>");
    heading->set_halign(Gtk::ALIGN_START);
    box->pack_start(*heading, false, false);
    for (const char* line : {"Kitchen renovation, 14 Harbour Street", "Total: $18,450.00 incl. tax",
                             "Status: ready to send"}) {
        auto* label = Gtk::manage(new Gtk::Label(line));
        label->set_halign(Gtk::ALIGN_START);
        box->pack_start(*label, false, false);
    }
    auto* send = Gtk::manage(new Gtk::Button("Send to customer"));
    send->set_halign(Gtk::ALIGN_START);
    box->pack_start(*send, false, false);
    box->show_all();
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.sendfromdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    // Keeps light and dark runs apart in one directory: a dark run writes
    // send_from_dialog_message_dark.png, a light one send_from_dialog_message.png.
    const std::string suffix = dark ? "_dark" : "";

    // The path "/settings/email" must match the one showSendFromSetupDialog pushes, or the last
    // picture would not show the settings page.
    auto router = std::make_shared<engine::Router>(engine::RouterConfig{
        .routes = {engine::Route{.path = "/quotes", .builder = quotePage},
                   engine::Route{.path = "/settings/email",
                                 .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                                     auto* label = Gtk::manage(new Gtk::Label("Email settings"));
                                     label->show();
                                     return label;
                                 }}},
        .initialLocation = "/quotes"});
    Gtk::Window window;
    window.set_title("send-from setup");
    window.set_default_size(1280, 720);
    engine::ui::OverlayLayer layer;
    engine::RouterView routerView(router);
    vondi::provideAppTheme(layer, theme);
    layer.setContent(routerView);
    window.add(layer);
    window.show_all();

    // Looks the widget up at each call instead of keeping a pointer, because navigation can change
    // what the router view holds. front() needs at least one child, so a page has to be in place
    // before a step calls this.
    auto context = [&]() -> Gtk::Widget& { return *routerView.get_children().front(); };
    // Depth-first search by widget name that gives the first match, or null when there is none.
    // walk is a std::function so that the lambda can call itself through the reference it
    // captures.
    auto find = [&](Gtk::Widget& root, const std::string& name) -> Gtk::Widget* {
        std::function<Gtk::Widget*(Gtk::Widget&)> walk = [&](Gtk::Widget& w) -> Gtk::Widget* {
            if (w.get_name() == name) return &w;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (Gtk::Widget* child : c->get_children()) {
                    if (auto* hit = walk(*child)) return hit;
                }
            }
            return nullptr;
        };
        return walk(root);
    };
    // The order matters: each dialog is opened in one step, captured in the next and answered in
    // the one after, so the second never opens over the first. The steps hold main's locals by
    // reference and must not outlive them.
    std::vector<std::function<void()>> steps = {
        [&] {
            // Not awaited, since the future completes only after a later step presses a button.
            // The spaces around the text exercise the trimming in sendFromSetupMessage.
            engine::unawaited(quillory::showSendFromSetupDialog(
                context(), "  Your company has no mailbox to send from yet. Set one up under Email settings, "
                           "then send the quote again.  "));
        },
        [&] { demo::snapshot(window, out + "/send_from_dialog_message" + suffix + ".png"); },
        [&] {
            // Answers false, so the quote page stays and can serve as context for the second
            // dialog. If the button isn't found, the cast gives null and the step does nothing.
            if (auto* b = dynamic_cast<Gtk::Button*>(find(window, "send_from_setup_not_now"))) b->clicked();
        },
        [&] { engine::unawaited(quillory::showSendFromSetupDialog(context())); },
        [&] { demo::snapshot(window, out + "/send_from_dialog_standard" + suffix + ".png"); },
        [&] {
            // Answers true, which makes the waiting dialog coroutine push the settings page.
            if (auto* b = dynamic_cast<Gtk::Button*>(find(window, "send_from_setup_email_settings"))) b->clicked();
        },
        [&] {
            // The picture has to be taken before the window is hidden.
            demo::snapshot(window, out + "/send_from_after_email_settings" + suffix + ".png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
