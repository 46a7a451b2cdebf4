// The image, audio, unsupported-file, markdown, e-mail, spreadsheet, DOCX and
// BIM viewers against a loopback store holding a photo, a tall image with a
// highlighted anchor, a recording, an unknown file, a markdown file with a
// table and pictures (one remote, never fetched), a message preview, a
// workbook, a document and a model's previews (one direction failing), saved
// as PNG files at 1280 and 600 wide:
//   file_viewers_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"

#include "app/screens/assessments/tender/widgets/viewers/demo/viewer_demo_files.h"
#include "app/screens/assessments/tender/widgets/viewers/audio_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/bim_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/docx_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/spreadsheet_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/unsupported_file_viewer.h"
#include "app/screens/records/audio_player_bar.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/media_samples.h"
#include "testing/office_samples.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <cmath>
#include <map>

using namespace quillory;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using viewer_demo::picture;
using viewer_demo::stored;

// Runs in three stages: the theme and the loopback store are set up, nine viewers become named
// pages of one stack, and a list of steps then picks a page, changes zoom or width, and saves the
// window. The store's handlers and the steps capture main's locals by reference, so those locals
// must stay alive until the last step has run.
int main(int argc, char** argv) {
    // With no argument the pictures go to the current directory, for example "./audio_600.png".
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.fileviewersdemo");
    demo::applyBrightness();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light,
                               vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);
    // The viewers are made before they are packed; they take this theme, as a host would give them its own.
    const vondi::AppThemeForNewWidgets inTheme(theme);
    AudioPlayerBar::configure({.audioOutput = "null"});

    FakeBackend backend;
    // The names on the left are storage keys, the same ones the viewers' entries carry further
    // down; a key spelled differently in the two places ends in a 404 from the blob route. The
    // mail and the model have no bytes here, since their previews have routes of their own. In
    // "archive" the space after \x04 also ends the escape: a hex digit there would be read as part
    // of it.
    std::map<std::string, std::string> objects{{"photo", picture(1600, 1000, "jpeg")},
                                               {"tall", picture(600, 1400, "png")},
                                               {"voice", testing_support::wavTone(65'000, 8000, 330)},
                                               {"archive", "PK\x03\x04 not really a zip"},
                                               {"book", testing_support::sampleXlsx(
                                                            {{"Summary", {{"Element", "Cost"}, {"Partitions", "18450"}}},
                                                             {"Take-off", testing_support::generatedRows(400, 8)}})},
                                               {"works", testing_support::sampleDocx()}};
    {
        const std::string small = picture(320, 200, "png");
        // The encoder returns a new C string that has to be freed by hand, which may happen once
        // the concatenation below has copied it.
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(small.data()), small.size());
        // One picture sits on an outside host, the other carries its bytes in the text as a data
        // URI. The ")" added after the encoded bytes closes the second picture's markdown, so it
        // has to follow them directly.
        objects["notes"] = std::string("# Roof survey\n\nInspected on **3 March**, with `ladder access` only.\n\n"
                                       "## Findings\n\n| Area | State | Action |\n|---|---|---|\n"
                                       "| North slope | slipped tiles | replace |\n| Gutter | clear | none |\n\n"
                                       "> Scaffold needed for the ridge.\n\n- [x] photos taken\n- [ ] quote sent\n\n"
                                       "```\nridge: 12.4 m\n```\n\n![tracker pixel](https://tracker.example/p.png)\n\n"
                                       "![inline photo](data:image/png;base64,") +
                           encoded + ")\n";
        g_free(encoded);
    }
    testing_support::useLoopbackRest(backend);
    // First half of a download: the key in the request body becomes an address on this same store.
    // For the body {"key": "photo"} the answer's url ends in "/blob/photo", which the blob route
    // below then serves. A body without a key gives an empty one, which matches no object.
    backend.on("POST", "/go-api/s3-objects/download-url", [&](const LoggedRequest& request) {
        const std::string key = vondi::Json::parse(request.body).value("key", "");
        return Reply::json(200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
    });
    // Any file id under assessment a1 gets this same message, so the mail viewer's assessmentId
    // has to stay "a1". The subject and sender hold angle brackets, which must come out as text
    // and not as markup. The attachments pair an upper-case extension with a generic type, and a
    // name without extension with a type that has a parameter; their sizes are 1.5 KiB and 1 MiB.
    backend.on("GET", "/go-api/assessments/a1/files/*", [&](const LoggedRequest&) {
        vondi::Json attachments = vondi::Json::array();
        attachments.push_back(vondi::Json::object({{"name", "report.PDF"}, {"contentType", "application/octet-stream"}, {"size", 1536}}));
        attachments.push_back(vondi::Json::object({{"name", "scan"}, {"contentType", "image/png; name=x"}, {"size", 1048576}}));
        return Reply::json(200, vondi::Json::object({{"subject", "Roof quote <urgent>"},
                                                     {"from", "Ann Lee <ann@example.org>"},
                                                     {"to", "site@example.org"},
                                                     {"date", "Tue, 3 Mar 2026 09:14:00 +0000"},
                                                     {"bodyFormat", "markdown"},
                                                     {"body", "Hello,\n\nplease find the **quote** attached.\n\n![logo](https://tracker.example/l.png)"},
                                                     {"attachments", attachments}}));
    });
    // A request without a view counts as "iso" and gets a picture. The "west" direction alone
    // fails, which is what the later step that chooses west relies on to show the error state.
    backend.on("GET", "/go-api/assessment-files/:id/bim-preview", [](const LoggedRequest& request) {
        if (request.queryValue("view").value_or("iso") == "west") {
            return Reply::json(500, vondi::Json::object({{"message", "Render timed out"}}));
        }
        return Reply::text(200, viewer_demo::picture(900, 560, "png"), "image/png");
    });
    backend.on("GET", "/blob/*", [&](const LoggedRequest& request) {
        // Drops the six characters of "/blob/", so "/blob/tall" looks up "tall". If the route's
        // prefix changes, this number has to change with it.
        auto it = objects.find(request.path.substr(6));
        // Found objects go out with one generic content type, so the response headers tell a
        // viewer nothing about the format.
        return it == objects.end() ? Reply::text(404, "missing") : Reply::text(200, it->second, "application/octet-stream");
    });

    Gtk::Window window;
    window.set_title("file viewers");
    window.set_default_size(1280, 800);
    // The layer and the stack are locals of main and not managed widgets, so their lifetime is
    // this scope and not that of their container.
    engine::ui::ToastLayer layer;
    Gtk::Stack stack;
    vondi::provideAppTheme(stack, theme);
    layer.setContent(stack);
    window.add(layer);

    // The image and audio viewers are given an empty Ref, so they can be made before the session
    // exists; the viewers that take session.ref() have to come after it.
    auto* photo = Gtk::manage(new ImageFileViewer(engine::Ref(), {.item = stored("f-photo", "north-elevation.jpg", "photo"),
                                                                  .onMeasure = [] {}}));
    // The bounds are fractions of the picture and not pixels, so the highlighted area stays put if
    // the sample is drawn at another size.
    auto* tall = Gtk::manage(new ImageFileViewer(
        engine::Ref(), {.item = stored("f-tall", "section-B.png", "tall"), .normalizedBounds = {0.2, 0.55, 0.7, 0.8}}));
    auto* audio = Gtk::manage(new AudioFileViewer(engine::Ref(), {.item = stored("f-audio", "site-note.M4A", "voice"),
                                                                  .onDownload = [] {}}));
    auto* unknown = Gtk::manage(new UnsupportedFileViewer(stored("f-archive", "survey-backup.tar.gz", "archive"), [] {}));
    // Declared after the store it talks to, and therefore destroyed before it.
    testing_support::DemoSession session(backend);
    auto* notes = Gtk::manage(new MarkdownFileViewer(session.ref(), {.item = stored("f-notes", "roof-notes.md", "notes")}));
    auto* mail = Gtk::manage(new MsgFileViewer(
        session.ref(), {.assessmentId = "a1",
                        .file = std::make_shared<vondi::AssessmentFile>("f-mail", "quote.msg",
                                                                        vondi::S3Object("s-mail", "demo-bucket", "mail"))}));
    // Builds the bare file for viewers whose inputs take one, where stored() would wrap it as a
    // viewer item. For "f-book" the storage object's id is "s-f-book" and its key "book".
    const auto file = [](const std::string& id, const std::string& name, const std::string& key) {
        return std::make_shared<vondi::AssessmentFile>(id, name, vondi::S3Object("s-" + id, "demo-bucket", key));
    };
    auto* sheet = Gtk::manage(new SpreadsheetViewer(session.ref(), {.file = file("f-book", "cost-plan.xlsx", "book")}));
    auto* docx = Gtk::manage(new DocxFileViewer(session.ref(), {.file = file("f-works", "schedule-of-works.docx", "works")}));
    auto* model = Gtk::manage(new BimFileViewer(
        session.ref(), {.item = stored("f-model", "riverside.ifc", "model.ifc"), .onDownload = [] {}}));
    // These names are what shot() passes to set_visible_child. A name the stack doesn't know
    // leaves the current page up with a warning, and the picture would then show the wrong viewer.
    stack.add(*sheet, "sheet");
    stack.add(*docx, "docx");
    stack.add(*model, "model");
    stack.add(*notes, "notes");
    stack.add(*mail, "mail");
    stack.add(*photo, "photo");
    stack.add(*tall, "tall");
    stack.add(*audio, "audio");
    stack.add(*unknown, "unknown");
    window.show_all();

    // Makes a step and does nothing yet. The page and file name are captured by value because the
    // step runs long after shot() has returned; the child pointer must therefore be a string
    // literal or something equally long-lived.
    auto shot = [&](const char* child, const std::string& name) {
        return [&, child, name] {
            stack.set_visible_child(child);
            // Waits 400 ms after the switch so the page can be laid out and painted. The gap
            // between two steps has to be longer than this, or the next step would alter the
            // window before the picture is taken.
            Glib::signal_timeout().connect_once([&, name] { demo::snapshot(window, out + "/" + name); }, 400);
        };
    };
    // The order matters, because zoom, chosen direction and window width carry over from one step
    // to the next. The empty first step leaves the viewers one interval in which to start loading.
    std::vector<std::function<void()>> steps{
        [] {},
        shot("photo", "photo_1280_fit.png"),
        [&] {
            photo->zoomIn();
            photo->zoomIn();
        },
        shot("photo", "photo_1280_zoomed.png"),
        shot("tall", "tall_anchor_1280.png"),
        shot("audio", "audio_1280.png"),
        shot("unknown", "unknown_1280.png"),
        shot("notes", "markdown_1280.png"),
        shot("mail", "email_1280.png"),
        shot("sheet", "spreadsheet_1280.png"),
        shot("docx", "docx_1280.png"),
        shot("model", "bim_1280.png"),
        [&] { model->choose(vondi::BimPreviewView::west); },
        shot("model", "bim_failed_direction_1280.png"),
        [&] {
            // Undoes the two zoom steps above; otherwise the picture named "fit" would be taken
            // zoomed.
            photo->resetZoom();
            // The width is a request: a window can't get narrower than its content's minimum, and
            // a stack by default asks for the width of its widest page. One page that needs more
            // than 600 would thus widen the pictures of the others too.
            window.resize(600, 800);
        },
        shot("photo", "photo_600_fit.png"),
        [&] { tall->zoomIn(); },
        shot("tall", "tall_anchor_600_zoomed.png"),
        shot("audio", "audio_600.png"),
        shot("unknown", "unknown_600.png"),
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
