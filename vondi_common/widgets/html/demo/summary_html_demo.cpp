// HTML summaries in both modes, for screenshots under Xvfb: on the left an
// auto-height summary inside a scrolling page between two blocks of the
// screen, on the right the same summary in scrolling mode. DEMO_DARK=1 shows
// the dark theme; DEMO_SECONDS (default 6) ends the run; DEMO_SHOT=path saves
// the window as a PNG a second before the end.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/vondi_common/widgets/html/summary_html_demo

#include "engine/async/timer.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/plugin_host.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <gtkmm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* kSummary = R"(<div class="scope-overview">
<span class="scope-caption">Scope at a glance</span>
<span class="scope-root">Roof replacement, 14 Harbour Street</span>
<div class="scope-branch"><span class="scope-branch-name"><span class="scope-index">1</span>Strip and dispose</span>
<span class="scope-branch-items">Remove concrete tiles · battens · felt; skip and disposal</span></div>
<div class="scope-branch"><span class="scope-branch-name"><span class="scope-index">2</span>New roof covering</span>
<span class="scope-branch-items">Breathable membrane · treated battens · clay tiles (<a href="citation:c1">datasheet</a>)</span></div>
</div>
<h2>Deal-breakers</h2>
<div class="deal-breakers"><ul><li><strong>Asbestos</strong> suspected in the soffit boards</li>
<li>No scaffold access from the rear lane</li></ul></div>
<h2>Risk flags</h2>
<div class="risk-flags"><ul><li>Chimney flashing condition <em>unknown</em></li><li>Bat survey may be needed</li></ul></div>
<h3>Quantities</h3>
<table><thead><tr><th>Item</th><th>Quantity</th><th>Source</th></tr></thead>
<tbody><tr><td>Clay tiles</td><td>124 m²</td><td>Drawing A-101</td></tr>
<tr><td>Battens</td><td>310 m</td><td>Measured</td></tr>
<tr><td>Ridge</td><td>14 m</td><td>Photo 3</td></tr></tbody></table>
<p>Read the <a href="https://example.test/guide">roofing guide</a>. <script>alert(1)</script></p>)";

bool dark() {
    const char* value = std::getenv("DEMO_DARK");
    return value && std::string(value) == "1";
}

Gtk::Label* block(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_margin_top(12);
    label->set_margin_bottom(12);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark() ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::cupertino, 1);
    vondi::installAppTheme(theme);

    testing_support::PluginHost host;
    gtk_window_resize(host.window(), 1280, 800);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    engine::setDefaultBinaryMessenger(host.messenger());
    web_view::setPlatformViewHost(host.view());

    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    auto* root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    root->set_name("summary_demo_root");
    root->set_border_width(16);
    root->set_homogeneous(true);
    vondi::provideAppTheme(*root, theme);

    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page->pack_start(*block("Auto height, inside a scrolling page: the block above"), false, false);
    page->pack_start(*Gtk::manage(new vondi::SummaryHtmlBody(scope.ref(), kSummary, false,
                                                             [](const std::string&) {})),
                     false, false);
    page->pack_start(*block("The block below the summary"), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_hexpand(true);
    scroller->add(*page);
    root->pack_start(*scroller, true, true);

    auto* right = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    right->pack_start(*block("Scrolling mode"), false, false);
    right->pack_start(*Gtk::manage(new vondi::SummaryHtmlBody(scope.ref(), kSummary, true)), true, true);
    root->pack_start(*right, true, true);

    gtk_container_add(GTK_CONTAINER(host.view()), GTK_WIDGET(root->gobj()));
    gtk_widget_show_all(GTK_WIDGET(host.window()));
    host.show();

    const char* seconds = std::getenv("DEMO_SECONDS");
    auto loop = Glib::MainLoop::create();
    const int runFor = seconds ? std::atoi(seconds) : 6;
    engine::Timer quit(std::chrono::seconds(runFor), [&] { loop->quit(); });
    const char* shot = std::getenv("DEMO_SHOT");
    engine::Timer save(std::chrono::seconds(std::max(1, runFor - 1)), [&] {
        if (!shot) return;
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(host.window()));
        Gdk::Pixbuf::create(Glib::wrap(window, true), 0, 0, gdk_window_get_width(window), gdk_window_get_height(window))
            ->save(shot, "png");
    });
    loop->run();
    return 0;
}
