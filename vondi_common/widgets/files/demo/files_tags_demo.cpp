// The file tag toolkit over generated drawing files, for a look under Xvfb:
// each file's page-role line and its chips (wrapping, and one line with an
// overflow chip), the tag filter bar with a tag selected, and the tag editor
// open with the suggestions, a custom tag and a half-typed one (the counter).
// DEMO_DARK=1 gives the dark theme, DEMO_MODE=tooltip shows a chip's tooltip
// instead of the editor, DEMO_SHOT=path saves the window, DEMO_SECONDS ends the run.
#include "../../demo/demo_support.h"
#include "engine/async/uncaught.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/files_data.h"

#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;

namespace {

// Turns the seed table into file records, numbered from 1 in the order of the table. main relies
// on that order when it opens the editor on the first file.
std::vector<AssessmentFilePtr> generatedFiles() {
    // A plain aggregate, so each row of the table is matched to the fields by position: name, own
    // tags, inferred tags, page roles.
    struct Seed {
        const char* name;
        std::vector<std::string> tags;
        std::vector<std::string> autoTags;
        AssessmentFile::PageRoles roles;
    };
    // The first row has one word in both tag lists, differing only in case, and the third has no
    // tags of its own. "Schedule" is inferred for the first and the third, which gives the
    // preselected filter something to match.
    const std::vector<Seed> seeds = {
        {"A-101 Ground floor plan.pdf", {"Architectural", "Fire rating"}, {"architectural", "Schedule", "Glazing"},
         {{"storey_plan", 2}, {"roof_plan", 1}, {"section", 1}, {"legend", 4}}},
        {"S-200 Footings and slab.pdf", {"Structural"}, {"Civil", "Requirements", "Concrete", "Reinforcement"},
         {{"elevation", 2}, {"storey_plan", 1}, {"detail", 6}}},
        {"Door and window schedule.xlsx", {}, {"Schedule"}, {{"schedule", 3}, {"notes", 1}}},
    };
    std::vector<AssessmentFilePtr> files;
    int n = 0;
    for (const auto& seed : seeds) {
        S3Object object;
        // The counter goes up here and is only read on the next line, so the key "files/demo/1"
        // belongs to the file "f1". Putting both into one expression would make the pairing depend
        // on evaluation order.
        object.key = "files/demo/" + std::to_string(++n);
        auto file = std::make_shared<AssessmentFile>("f" + std::to_string(n), seed.name, object);
        file->tags = seed.tags;
        file->autoTags = seed.autoTags;
        file->pageRoles = seed.roles;
        files.push_back(file);
    }
    return files;
}

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

int main(int, char** argv) {
    auto app = Gtk::Application::create("app.quillory.filestagsdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(FILES_TAGS_DEMO_FONTS_DIR);
    const bool dark = demo::darkRequested();
    const char* mode = std::getenv("DEMO_MODE");
    // The null test comes first because a std::string must not be built from a null pointer.
    // Unset, or set to anything else, means the editor is shown.
    const bool tooltip = mode && std::string(mode) == "tooltip";
    const AppThemeData theme = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, dark, 1);
    installAppTheme(theme);
    AppThemeForNewWidgets newWidgets(theme);

    Gtk::Window window;
    window.set_title(std::string("file tags") + (dark ? ", dark" : ", light"));
    window.set_default_size(1100, 720);
    // Window, layer and page are locals nested in this order, so they are destroyed from the
    // inside out.
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
    page.set_border_width(24);
    provideAppTheme(page, theme);

    const auto files = generatedFiles();
    OrderedMap<std::string, std::int64_t> counts;
    for (const auto& file : files) {
        // Counts what the chips display, not the raw lists, so the bar's numbers go with the chips
        // on the cards below.
        for (const auto& tag : file->displayTags()) counts[tag] += 1;
    }
    std::optional<std::string> selected = std::string("Schedule");
    Gtk::Box barSlot(Gtk::ORIENTATION_VERTICAL);
    // A named std::function rather than auto, because the body refers to itself through the
    // selection handler. It captures main's locals by reference, which holds because they live
    // until run() returns.
    std::function<void()> showBar = [&] {
        // get_children returns a list of its own, so destroying the children does not upset the
        // loop. Destroying also takes each one out of the slot, leaving it empty for the new bar.
        for (auto* child : barSlot.get_children()) gtk_widget_destroy(child->gobj());
        barSlot.pack_start(*FilesTagFilterBar{.tagCounts = counts,
                                              .totalCount = static_cast<std::int64_t>(files.size()),
                                              .selectedTag = selected,
                                              .onSelectTag =
                                                  [&](std::optional<std::string> tag) {
                                                      // An empty optional means no tag is selected. The
                                                      // bar is not changed in place; the new value shows
                                                      // once it is rebuilt.
                                                      selected = std::move(tag);
                                                      // The rebuild waits for the main loop to be idle,
                                                      // because showBar destroys the very bar whose
                                                      // handler is running now. Called directly, it would
                                                      // pull the widget away in the middle of its own
                                                      // signal.
                                                      Glib::signal_idle().connect_once([&] { showBar(); });
                                                  }}
                                .build(),
                           Gtk::PACK_SHRINK);
        // New GTK 3 widgets start hidden, and the window's own show_all runs just once, so every
        // rebuilt bar has to be shown here.
        barSlot.show_all();
    };
    showBar();
    page.pack_start(*caption("Tag filter bar"), Gtk::PACK_SHRINK);
    page.pack_start(barSlot, Gtk::PACK_SHRINK);

    for (const auto& file : files) {
        auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        card->set_border_width(8);
        // The optional name is read without a test; generatedFiles gives every file one.
        auto* name = Gtk::manage(new Gtk::Label(*file->name));
        name->set_xalign(0);
        card->pack_start(*name, Gtk::PACK_SHRINK);
        auto* roles = caption(formatPageRoleSummary(file->pageRoles));
        card->pack_start(*roles, Gtk::PACK_SHRINK);
        card->pack_start(*FileTagChips{.tags = file->displayTags(), .manualTags = file->tags, .inferredTags = file->autoTags}
                              .build(),
                         Gtk::PACK_SHRINK);
        auto* compact = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        compact->pack_start(*caption("Tile footer, two at most:"), Gtk::PACK_SHRINK);
        // The same tags as above, held to two visible chips, so that a file with more shows the
        // overflow chip.
        auto* row = FileTagChips{.tags = file->displayTags(),
                                 .maxVisible = 2,
                                 .manualTags = file->tags,
                                 .inferredTags = file->autoTags}
                        .build();
        // A size request is a minimum and not a limit: the row may still get wider than 260.
        row->set_size_request(260, -1);
        compact->pack_start(*row, Gtk::PACK_SHRINK);
        card->pack_start(*compact, Gtk::PACK_SHRINK);
        page.pack_start(*card, Gtk::PACK_SHRINK);
    }

    layer.setContent(page);
    window.add(layer);
    window.show_all();

    // The timers are locals of main that capture by reference, and they must live until run()
    // returns. They build on one another: open at 600 ms, type at 1000, shoot at 2600.
    engine::Timer open(std::chrono::milliseconds(600), [&] {
        if (tooltip) {
            // Rest the display's pointer on the first chip until its tooltip shows.
            auto* chip = testing_support::findByName(page, "file_tag_chips");
            if (!chip) return;
            // The places are measured from the corner of the chips widget, whose allocation is in
            // turn measured in its window. With the widget at x 32 and a first chip at 0, 80 wide,
            // the pointer goes to 32 + 0 + 40 = 72.
            const auto places = fileTagChipPlaces(*chip);
            if (places.empty()) return;
            int x = 0;
            int y = 0;
            chip->get_window()->get_root_coords(chip->get_allocation().get_x() + places.front().x + places.front().width / 2,
                                                chip->get_allocation().get_y() + places.front().y + places.front().height / 2,
                                                x, y);
            auto pointer = window.get_display()->get_default_seat()->get_pointer();
            // Warped one pixel aside first, so that the second warp is a real movement even if the
            // pointer already rested on the spot.
            pointer->warp(window.get_screen(), x + 1, y);
            pointer->warp(window.get_screen(), x, y);
            return;
        }
        // The result is not waited for, since the demo has no use for the edited tags.
        auto done = showFileTagsEditor(page, *files.front()->name, files.front()->displayTags());
        (void)done;
    });
    engine::Timer type(std::chrono::milliseconds(1000), [&] {
        if (tooltip) return;
        // Searched from the window, so the layer over the page is covered too. If no entry is
        // found, the cast gives null and nothing is typed.
        if (auto* input = dynamic_cast<Gtk::Entry*>(testing_support::findByName(window, "file_tag_input"))) {
            input->set_text("Acoustic");
        }
    });
    engine::Timer shot(std::chrono::milliseconds(2600), [&] {
        // The tooltip is a window of its own: the shot takes the screen where the demo lies.
        const char* path = std::getenv("DEMO_SHOT");
        // Runs only for the tooltip; in editor mode saveShotLater, armed below, takes the picture,
        // so the two never both write the file.
        if (!tooltip || !path) return;
        int x = 0;
        int y = 0;
        window.get_window()->get_origin(x, y);
        // Read from the root window at the demo's place on the screen, which is how the separate
        // tooltip window gets into the picture.
        Gdk::Pixbuf::create(window.get_screen()->get_root_window(), x, y, window.get_width(), window.get_height())
            ->save(path, "png");
    });
    if (!tooltip) demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    int appArgc = 1;
    return app->run(window, appArgc, argv);
}
