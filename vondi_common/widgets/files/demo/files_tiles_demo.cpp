// The file, folder and image tiles over generated records, for a look under
// Xvfb. Thumbnails and photos load through the stored-object image from a
// loopback backend that signs addresses to generated pictures.
// DEMO_MODE=rows (default): rows at 900 and at 600 wide (file, folder, image;
// owner chips violet and blue; tags and page roles); DEMO_MODE=cards: grid
// cards (thumbnail, photo, PDF badge, the status badges, stages) with one
// actions menu open; DEMO_MODE=tooltip: a row's description tooltip.
// DEMO_DARK=1 gives the dark theme, DEMO_SHOT=path saves the window.
#include "../../demo/demo_support.h"
#include "engine/async/uncaught.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/file_tile.h"
#include "vondi_common/widgets/files/folder_tile.h"
#include "vondi_common/widgets/files/image_tile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// A PNG with a soft diagonal gradient in the seed's hue, so each picture differs.
std::string generatedPng(int seed, int width, int height) {
    // No alpha and 8 bits a channel, so a pixel is 3 bytes; the x * 3 below depends on it.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // Rows may be padded, so they are stepped by the stride and not by width * 3: a row 5 pixels
    // wide has 15 bytes of colour but takes 16.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Steps of 67 degrees set neighbouring seeds well apart: seed 1 gives 67, seed 2 gives 134,
    // and seed 19 gives 1273 % 360 = 193. As 67 and 360 share no factor, a hue comes back only
    // after 360 seeds.
    const double hue = (seed * 67 % 360) / 360.0 * 2 * M_PI;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs from 0 at the top left to just under 1 at the bottom right, 558 / 560 for a 320
            // by 240 picture. The cast prevents an integer division, which would give 0
            // everywhere.
            const double t = (x + y) / static_cast<double>(width + height);
            guchar* p = pixels + y * stride + x * 3;
            // The constants keep each channel inside a byte: red stays within 20 to 220, green
            // within 60 to 220 and blue within 60 to 240. Check this when changing them, because
            // converting a double outside the byte's range is undefined.
            p[0] = static_cast<guchar>(120 + 100 * std::cos(hue) * (1 - t) + 30 * t);
            p[1] = static_cast<guchar>(140 + 80 * std::cos(hue + 2) * (1 - t) + 40 * t);
            p[2] = static_cast<guchar>(150 + 90 * std::cos(hue + 4) * t);
            // Lines of a drawing sheet.
            if ((x % 24 == 0 || y % 24 == 0) && seed % 2 == 0) p[0] = p[1] = p[2] = 235;
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    // The length is passed because PNG data contains zero bytes, at which a plain C string would
    // end.
    std::string out(buffer, length);
    // The two are released differently: the encoded buffer is plain GLib memory, while the pixbuf
    // is a counted object.
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

S3Object stored(const std::string& id, const std::string& key, const std::string& type, std::int64_t size) {
    S3Object object(id, "demo-bucket", key);
    object.contentType = type;
    object.size = size;
    return object;
}

// The object's id and key both come from the file id: "f2" gives "o-f2" and a key starting
// "files/f2/".
std::shared_ptr<AssessmentFile> file(const std::string& id, const std::string& name, const std::string& type,
                                     std::int64_t size) {
    auto f = std::make_shared<AssessmentFile>(id, name, stored("o-" + id, "files/" + id + "/" + name, type, size));
    // The id must be one character followed by a number, as std::stoi throws on anything else. The
    // number spreads the dates 26 hours apart: f1 falls on 6 March 03:07 UTC, and f4, 104 hours
    // on, on 9 March 09:07.
    f->createdAt = DateTime::utc(2025, 3, 5, 1, 7).add(std::chrono::hours(26 * std::stoi(id.substr(1))));
    return f;
}

// The order of files matters: main picks its rows by the indices 0 and 3 and treats cards 0, 1 and
// 3 specially.
struct Records {
    std::vector<std::shared_ptr<AssessmentFile>> files;
    std::shared_ptr<AssessmentImage> photo;
    std::shared_ptr<AssessmentImage> unnamedPhoto;
    FolderItem folder;
};

Records generated() {
    Records r;
    // The fullest record, and the only file with a thumbnail and a description. It is the first
    // row, the one the tooltip mode points at.
    auto plan = file("f1", "A-101 Ground floor plan.pdf", "application/pdf", 2'457'600);
    plan->thumbnail = stored("t1", "thumbs/f1.png", "image/png", 40'000);
    plan->tags = {"Architectural", "Fire rating"};
    plan->autoTags = {"architectural", "Schedule", "Glazing"};
    plan->pageRoles = {{"storey_plan", 2}, {"section", 1}, {"legend", 4}};
    plan->status = ProcessingStatus::queued;
    plan->description =
        "## Ground floor\nIssued for **tender**, revision *C*.\n\n- Fire-rated doors on grid `B/4`\n- Glazing to the "
        "north wall\n\nSee [the issue register](https://example.com/register).";
    auto photo = file("f2", "Site entry.jpg", "image/jpeg", 845'000);
    photo->status = ProcessingStatus::indexing;
    photo->autoTags = {"Photo"};
    auto notes = file("f3", "Structural notes.pdf", "application/pdf", 312'000);
    notes->status = ProcessingStatus::errored;
    notes->tags = {"Structural"};
    notes->pageRoles = {{"notes", 3}};
    auto processed = file("f4", "Door and window schedule.xlsx",
                          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 58'300);
    // Processing as a whole succeeded while the summary's own status is failed, so the tile gets a
    // mixed state to show, together with a summary text.
    processed->status = ProcessingStatus::succeeded;
    processed->outlineStatus = "built";
    processed->summaryStatus = "failed";
    processed->summary = "Twenty-four doors and eighteen windows.";
    processed->tags = {"Schedule"};
    r.files = {plan, photo, notes, processed};
    r.photo = std::make_shared<AssessmentImage>("img-7", stored("o-img-7", "images/roof.jpg", "image/jpeg", 1'204'000));
    r.photo->name = "Roof north face.jpg";
    // In UTC, so the local date may differ: in the zone main sets, this is already 10 April,
    // 10:40.
    r.photo->createdAt = DateTime::utc(2025, 4, 9, 22, 40);
    // Made from an id alone, with neither name nor stored object, for the look of an image that
    // has nothing to draw.
    r.unnamedPhoto = std::make_shared<AssessmentImage>("img-8");
    r.folder = FolderItem{.label = "Drawings/Level 1", .itemCount = 12, .createdAt = DateTime::utc(2025, 2, 1, 3, 0)};
    return r;
}

// A column exactly width wide, whatever its content would like: the width a host gives its tiles.
class FixedWidth : public Gtk::Box {
public:
    // Aligned to the start, because a parent with room to spare would otherwise stretch the column
    // past its width.
    explicit FixedWidth(int width) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), width_(width) {
        set_halign(Gtk::ALIGN_START);
    }

protected:
    // Giving the same minimum and natural width hides what the children ask for, so long names
    // must shorten or wrap as they would in a real host.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = width_; }

private:
    int width_;
};

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

int main(int, char** argv) {
    auto app = Gtk::Application::create("app.quillory.filestilesdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(FILES_TILES_DEMO_FONTS_DIR);
    DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const bool dark = demo::darkRequested();
    const char* modeText = std::getenv("DEMO_MODE");
    // Unset means rows. An unknown value also ends up as rows, since only "cards" and "tooltip"
    // are tested for below.
    const std::string mode = modeText ? modeText : "rows";
    const AppThemeData theme = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, dark, 1);
    installAppTheme(theme);
    AppThemeForNewWidgets newWidgets(theme);

    // Declared before the session and the window, so it is destroyed after them and can answer for
    // as long as widgets exist. The signing handler also keeps a reference to it.
    testing_support::FakeBackend backend;
    testing_support::DemoSession session(backend);
    // Plays the signing service: it answers the key in the request with an address on this same
    // backend. The key "thumbs/f1.png" gives an address ending in "/blob/thumbs/f1.png", which the
    // next handler serves.
    backend.on("POST", "/go-api/s3-objects/download-url", [&backend](const LoggedRequest& request) {
        const std::string key = Json::parse(request.body).value("key", "");
        return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
    });
    backend.on("GET", "/blob/*", [](const LoggedRequest& request) {
        // The length of the path is the seed, so a key gets the same picture on every load, and
        // paths of equal length share one. "/blob/thumbs/f1.png" has 19 characters: an odd seed,
        // hence no sheet lines. The reply is a PNG even where the key ends in .jpg.
        return Reply::text(200, generatedPng(static_cast<int>(request.path.size()), 320, 240), "image/png");
    });

    const Records records = generated();
    auto noop = [] {};
    auto message = [](std::string) {};

    Gtk::Window window;
    window.set_title("file tiles, " + mode + (dark ? ", dark" : ", light"));
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 6);
    page.set_border_width(16);
    provideAppTheme(page, theme);
    setOwnStylesheet(window, "demo_window", "* { background-color: " + cssColor(theme.colorScheme.surface) + "; }");

    // Builds a fresh column on each call, as a widget can have only one parent. The same records
    // at 900 and at 600 show how the tiles give way when space runs short.
    auto rowsAt = [&](int width) {
        auto* column = Gtk::manage(new FixedWidth(width));
        column->pack_start(*caption(std::to_string(width) + " px"), false, false);
        column->pack_start(*FileTile({.file = records.files[0],
                                      .onDelete = noop,
                                      .onDownload = noop,
                                      .onShare = noop,
                                      .onGenerateSummary = noop,
                                      .onEditTags = noop,
                                      .active = true,
                                      .showStatus = true,
                                      .ownerLabel = "Ann Lee",
                                      .onMessage = message})
                                .build(),
                           false, false);
        // The opposite of the first row: inactive, one handler only, with a subtitle and a task as
        // its owner.
        column->pack_start(*FileTile({.file = records.files[3],
                                      .onDownload = noop,
                                      .subtitle = "Schedules/Joinery",
                                      .showStatus = true,
                                      .ownerLabel = "Task: Order joinery",
                                      .ownerIsTask = true})
                                .build(),
                           false, false);
        column->pack_start(*FolderTile({.folder = records.folder, .onTap = noop, .onDelete = noop}).build(), false,
                           false);
        column->pack_start(*ImageTile({.image = records.photo,
                                       .onDelete = noop,
                                       .onDownload = noop,
                                       .ownerLabel = "Ann Lee",
                                       .onMessage = message})
                                .build(),
                           false, false);
        return column;
    };

    // Stays null except in cards mode, and the timer below tests it before use.
    Gtk::Widget* menuHost = nullptr;
    if (mode == "cards") {
        window.set_default_size(1240, 640);
        page.pack_start(*caption("Gallery cards"), false, false);
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_row_spacing(12);
        grid->set_column_spacing(12);
        // Sets one card into a cell of fixed width, five to a row: index 7 lands in column 2 of
        // row 1. Five cells of 226 with four gaps of 12 make 1178, and 1210 with the page's
        // borders, which fits the window's 1240.
        auto place = [&](Gtk::Widget* card, int index) {
            auto* cell = Gtk::manage(new FixedWidth(226));
            card->set_size_request(-1, 270);
            cell->pack_start(*card, true, true);
            grid->attach(*cell, index % 5, index / 5);
        };
        // A builder that gives nothing: the PDF shows its badge.
        FileThumbnailBuilder none = [](Gtk::Widget&, const AssessmentFile&) -> Gtk::Widget* { return nullptr; };
        // Numbers the cards across the loop and the calls after it: files take 0 to 3, images 4
        // and 5, folders 6 and 7.
        int i = 0;
        for (const auto& f : records.files) {
            auto* card = FileTile({.file = f,
                                   .viewMode = FilesViewMode::gallery,
                                   .onDelete = noop,
                                   .onDownload = noop,
                                   .onShare = noop,
                                   .onGenerateSummary = noop,
                                   .onEditTags = noop,
                                   .active = i == 0,
                                   .subtitle = i == 1 ? std::optional<std::string>("Site/Entry") : std::nullopt,
                                   .showStatus = true,
                                   .ownerLabel = i == 3 ? "Task: Order joinery" : "Ann Lee",
                                   .ownerIsTask = i == 3,
                                   .thumbnailBuilder = none})
                             .build();
            // The processed file's card is the one whose menu is opened later. This must come
            // before place, where i moves on.
            if (i == 3) menuHost = card;
            place(card, i++);
        }
        place(ImageTile({.image = records.photo, .viewMode = FilesViewMode::gallery, .onDelete = noop,
                         .onDownload = noop, .ownerLabel = "Ann Lee"})
                  .build(),
              i++);
        place(ImageTile({.image = records.unnamedPhoto, .viewMode = FilesViewMode::gallery, .onDelete = noop}).build(),
              i++);
        place(FolderTile({.folder = records.folder, .viewMode = FilesViewMode::gallery, .onDelete = noop}).build(), i++);
        // No handlers at all and a count of one, for a card without actions and the singular
        // wording.
        place(FolderTile({.folder = FolderItem{.label = "Photos", .itemCount = 1}, .viewMode = FilesViewMode::gallery})
                  .build(),
              i++);
        page.pack_start(*grid, false, false);
    } else {
        // The 960 leaves room for the 900 column and the 16 pixel borders on both sides. The
        // tooltip mode shows a single column and needs less height.
        window.set_default_size(960, mode == "tooltip" ? 560 : 1000);
        page.pack_start(*rowsAt(900), false, false);
        if (mode != "tooltip") page.pack_start(*rowsAt(600), false, false);
    }

    window.add(page);
    window.show_all();

    // Waits until the window is up, because the row's place on the screen is known only once it
    // has been laid out. In plain rows mode neither branch does anything.
    engine::Timer open(std::chrono::milliseconds(900), [&] {
        if (mode == "cards" && menuHost) {
            if (auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(*menuHost, "file_actions"))) {
                // Emits the button's click without a pointer, so the menu opens as it would for a
                // user.
                button->clicked();
            }
        }
        if (mode == "tooltip") {
            // Rest the display's pointer on the first row until its tooltip shows.
            auto* row = testing_support::findByName(page, "file_tile_texts");
            if (!row) return;
            int x = 0;
            int y = 0;
            // Aims 40 pixels into the texts at half their height. The allocation is measured in
            // the widget's window, and this call turns it into a position on the screen.
            row->get_window()->get_root_coords(row->get_allocation().get_x() + 40,
                                               row->get_allocation().get_y() + row->get_allocated_height() / 2, x, y);
            auto pointer = window.get_display()->get_default_seat()->get_pointer();
            // The warp to the next pixel makes the second one a real movement, which the tooltip
            // needs even when the pointer is already there.
            pointer->warp(window.get_screen(), x + 1, y);
            pointer->warp(window.get_screen(), x, y);
        }
    });
    // Comes 2.1 seconds after the menu or tooltip was asked for, leaving it time to appear. Unlike
    // the opening timer, this one serves every mode.
    engine::Timer shot(std::chrono::milliseconds(3000), [&] {
        const char* path = std::getenv("DEMO_SHOT");
        if (!path) return;
        // A stray tooltip would spoil the other pictures, but in tooltip mode it is the subject.
        if (mode != "tooltip") demo::hideTooltips();
        // Popovers and tooltips are windows of their own: take the screen where the demo lies.
        int x = 0;
        int y = 0;
        window.get_window()->get_origin(x, y);
        Gdk::Pixbuf::create(window.get_screen()->get_root_window(), x, y, window.get_width(), window.get_height())
            ->save(path, "png");
    });
    auto quit = demo::quitLater(window);
    // Fixed at 1, so that run() sees only the program name; the demo takes its options from the
    // environment.
    int appArgc = 1;
    return app->run(window, appArgc, argv);
}
