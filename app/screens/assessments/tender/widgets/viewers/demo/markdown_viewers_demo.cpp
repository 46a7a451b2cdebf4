// The markdown, editable markdown, HTML and e-mail viewers against a loopback
// store: a markdown file with a table, an assessment photo, an inline picture
// and a remote picture (never fetched), the same file in the editor, an HTML
// document and an HTML fragment in the real web view, and a message preview.
// Each is saved as a PNG at 1280 wide:
//   markdown_viewers_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"

#include "app/screens/assessments/tender/widgets/viewers/demo/viewer_demo_files.h"
#include "app/screens/assessments/tender/widgets/viewers/editable_markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/html_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"
#include "engine/embedding/method_channel.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/media_samples.h"
#include "testing/plugin_host.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdio>
#include <map>

using namespace quillory;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using viewer_demo::picture;
using viewer_demo::stored;


// Here the web view plugin needs a host with a messenger and a platform view, so the window comes
// from a plugin host, and the stack of five viewers is placed inside its view. A repeating timer
// then walks through the pages, and the main loop ends after the last one.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    // GTK is started by hand because no Gtk::Application is made here.
    gtk_init(&argc, &argv);
    // Registers gtkmm's wrapper types, which creating an application would otherwise do.
    // Glib::wrap on the host's window further down depends on it.
    Gtk::Main::init_gtkmm_internals();
    demo::applyBrightness();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light,
                               vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);
    // The viewers are made before they are packed; they take this theme, as a host would give them its own.
    const vondi::AppThemeForNewWidgets inTheme(theme);

    // The plugin, the messenger and the platform view host are all set before the first HTML
    // viewer is made, so its web view finds them in place.
    testing_support::PluginHost host;
    gtk_window_resize(host.window(), 1280, 800);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    engine::setDefaultBinaryMessenger(host.messenger());
    web_view::setPlatformViewHost(host.view());

    FakeBackend backend;
    // Counts requests that should not happen. It is declared ahead of the handler that captures it
    // by reference, and the expected value at the end is 0.
    int remoteFetches = 0;
    std::map<std::string, std::string> objects{{"photo", picture(1200, 700, "jpeg")}};
    {
        const std::string small = picture(320, 180, "png");
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(small.data()), small.size());
        // Holds three sorts of picture. The remote one points at this store's own /remote/ route,
        // so an attempt to load it would be counted. The "assessment-image:ph-1" one is resolved
        // through the assessment-images route to the key "photo". The last one has its bytes in
        // the text, and the ")" after them closes it.
        objects["notes"] = std::string("# Roof survey\n\nInspected on **3 March**, with `ladder access` only.\n\n"
                                       "## Findings\n\n| Area | State | Action |\n|---|---|---|\n"
                                       "| North slope | slipped tiles | replace |\n| Gutter | clear | none |\n\n"
                                       "> Scaffold needed for the ridge.\n\n- [x] photos taken\n- [ ] quote sent\n\n"
                                       "### Photos\n\n![tracker pixel](" + backend.baseUrl() + "/remote/p.png)\n\n"
                                       "![North elevation](assessment-image:ph-1)\n\n"
                                       "![inline sketch](data:image/png;base64,") +
                           encoded + ")\n\n```\nridge: 12.4 m\n```\n";
        // Frees the encoder's string, which the text above has already copied.
        g_free(encoded);
    }
    // A complete document with traps that show in the results: if the script ran, the page would
    // read just "scripted", and if the beacon were loaded, the remote count would rise. It also
    // has one link within the page and one to the outside.
    objects["page"] = "<!DOCTYPE html><html><head><style>body{font-family:sans-serif} td,th{border:1px solid #999;"
                      "padding:4px 8px} table{border-collapse:collapse}</style></head><body>"
                      "<h1>Quote 2041</h1><p>Roof works at <b>12 Mill Lane</b>, as surveyed.</p>"
                      "<table><tr><th>Item</th><th>Qty</th><th>Price</th></tr><tr><td>Tiles</td><td>120 m²</td>"
                      "<td>£1,440</td></tr><tr><td>Scaffold</td><td>1</td><td>£900</td></tr></table>"
                      "<p><a href=\"#terms\">Terms</a> · <a href=\"https://example.org/quote\">Online copy</a></p>"
                      "<script>document.body.innerHTML = 'scripted'</script>"
                      "<img src=\"" + backend.baseUrl() + "/remote/beacon.png\" alt=\"beacon\">"
                      "<h2 id=\"terms\">Terms</h2><p>Valid for 30 days.</p></body></html>";
    // Has no doctype, head or body, so the HTML viewer meets a bare fragment as well as a whole
    // document.
    objects["fragment"] = "<h3>Site note</h3><p>The <em>north</em> gutter overflows in heavy rain; "
                          "see <a href=\"https://example.org/n\">the log</a>.</p><ul><li>Clear outlet</li>"
                          "<li>Check fall</li></ul>";
    testing_support::useLoopbackRest(backend);
    // Turns a storage key into an address on this store: the key "page" gives a url ending in
    // "/blob/page", answered by the blob route below.
    backend.on("POST", "/go-api/s3-objects/download-url", [&](const LoggedRequest& request) {
        const std::string key = vondi::Json::parse(request.body).value("key", "");
        return Reply::json(200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
    });
    // Whatever image id is asked for, the answer names the key "photo", the 1200 by 700 JPEG
    // stored above.
    backend.on("GET", "/go-api/assessment-images/*", [](const LoggedRequest&) {
        return Reply::json(200, vondi::Json::object({{"id", "ph-1"},
                                                     {"image", vondi::Json::object({{"id", "o1"}, {"bucket", "demo-bucket"}, {"key", "photo"}})}}));
    });
    // The count goes up before the 404 is returned, so even a failed load leaves its mark.
    backend.on("GET", "/remote/*", [&](const LoggedRequest&) {
        ++remoteFetches;
        return Reply::text(404, "never asked");
    });
    // The message body's logo also points at /remote/, so the mail viewer is covered by the same
    // count as the markdown and HTML ones.
    backend.on("GET", "/go-api/assessments/a1/files/*", [&](const LoggedRequest&) {
        vondi::Json attachments = vondi::Json::array();
        attachments.push_back(vondi::Json::object({{"name", "report.PDF"}, {"contentType", "application/octet-stream"}, {"size", 1536}}));
        attachments.push_back(vondi::Json::object({{"name", "scan"}, {"contentType", "image/png; name=x"}, {"size", 1048576}}));
        return Reply::json(200, vondi::Json::object({{"subject", "Roof quote <urgent>"},
                                                     {"from", "Ann Lee <ann@example.org>"},
                                                     {"to", "site@example.org"},
                                                     {"date", "Tue, 3 Mar 2026 09:14:00 +0000"},
                                                     {"bodyFormat", "markdown"},
                                                     {"body", "Hello,\n\nplease find the **quote** attached.\n\n![logo](" +
                                                                  backend.baseUrl() + "/remote/logo.png)"},
                                                     {"attachments", attachments}}));
    });
    backend.on("GET", "/blob/*", [&](const LoggedRequest& request) {
        // Six is the length of "/blob/": "/blob/notes" looks up "notes".
        auto it = objects.find(request.path.substr(6));
        return it == objects.end() ? Reply::text(404, "missing") : Reply::text(200, it->second, "application/octet-stream");
    });

    testing_support::DemoSession session(backend);
    auto* stack = Gtk::manage(new Gtk::Stack());
    vondi::provideAppTheme(*stack, theme);
    // The stack owns the managed viewers. This one and the editor read the same stored text under
    // different file ids, so their two pictures can be compared.
    stack->add(*Gtk::manage(new MarkdownFileViewer(session.ref(), {.item = stored("f-notes", "roof-notes.md", "notes")})),
               "markdown");
    stack->add(*Gtk::manage(new EditableMarkdownFileViewer(session.ref(), {.item = stored("f-edit", "roof-notes.md", "notes")})),
               "editable");
    stack->add(*Gtk::manage(new HtmlFileViewer(session.ref(), {.item = stored("f-page", "quote-2041.html", "page")})),
               "document");
    stack->add(*Gtk::manage(new HtmlFileViewer(session.ref(), {.item = stored("f-frag", "site-note.html", "fragment")})),
               "fragment");
    stack->add(*Gtk::manage(new MsgFileViewer(session.ref(),
                                              {.assessmentId = "a1",
                                               .file = std::make_shared<vondi::AssessmentFile>(
                                                   "f-mail", "quote.msg", vondi::S3Object("s-mail", "demo-bucket", "mail"))})),
               "email");
    // The host hands out plain GTK widgets, so the stack is added through the C interface.
    gtk_container_add(GTK_CONTAINER(host.view()), GTK_WIDGET(stack->gobj()));
    gtk_widget_show_all(GTK_WIDGET(host.window()));
    host.show();

    Gtk::Window* window = Glib::wrap(host.window());
    auto loop = Glib::MainLoop::create();
    // Each name serves twice, as the stack page to show and as the start of the file name, for
    // example "fragment_1280.png". They have to match the names given to add() above.
    const char* const pages[] = {"markdown", "editable", "document", "fragment", "email"};
    std::size_t next = 0;
    bool shotPending = false;
    // Works in pairs of ticks: one shows a page, the next saves it, which leaves 1200 ms for
    // loading and painting. Tick 1 shows "markdown", tick 2 saves it, and so on; five pages take
    // ten ticks, and the eleventh, after about 13 seconds, prints the count and quits.
    Glib::signal_timeout().connect(
        [&] {
            if (shotPending) {
                demo::snapshot(*window, out + "/" + pages[next] + "_1280.png");
                shotPending = false;
                // Moves on after the picture is saved, since the file name is taken from the
                // current page.
                ++next;
                return true;
            }
            // Has to come before the page is looked up below, because next is then one past the
            // end of the list.
            if (next == std::size(pages)) {
                std::printf("remote fetches: %d\n", remoteFetches);
                // Pushes the line out at once, even where the output is a pipe and would be
                // buffered.
                std::fflush(stdout);
                loop->quit();
                // Returning false removes the timer; returning true keeps it running.
                return false;
            }
            stack->set_visible_child(pages[next]);
            shotPending = true;
            return true;
        },
        1200);
    loop->run();
    // The viewers go before the session and the store they use.
    gtk_widget_destroy(GTK_WIDGET(stack->gobj()));
    // Handles what the destruction left queued while the session, store and host still exist.
    // FALSE means it doesn't wait, so the loop ends as soon as nothing is ready.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return 0;
}
