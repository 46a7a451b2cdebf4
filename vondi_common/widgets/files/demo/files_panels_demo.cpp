// The browser's side panels and bars and the upload surfaces over generated
// files, for a look under Xvfb: the stats strip, the view-mode toggle and the
// pagination bar above; the directory panel (location and folders), the
// preview rail beside an opened document and the inspector on a file with a
// markdown summary; below, the upload surface full, compact and while files
// are dragged over it, and the pickers' error and empty views.
// DEMO_DARK=1 gives the dark theme, DEMO_SHOT=path saves the window, DEMO_SECONDS ends the run.
#include "../../demo/demo_support.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/existing_file_picker_views.h"
#include "vondi_common/widgets/files/file_upload_surface.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_directory_panel.h"
#include "vondi_common/widgets/files/files_inspector_panel.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_preview_rail.h"
#include "vondi_common/widgets/files/files_stats_strip.h"
#include "vondi_common/widgets/files/pagination_bar.h"
#include "vondi_common/widgets/files/view_mode_toggle.h"

#include <gtkmm.h>

#include <string>
#include <vector>

using namespace vondi;

namespace {

// Builds one file entry around a stored object. The id "f1" gives the object id "o-f1" and a key
// made of the fixed folder plus the file name. The type and size go on the object, not on the
// file.
FilesEntry demoFile(const std::string& id, const std::string& name, const std::string& contentType, std::int64_t size) {
    S3Object object("o-" + id, "bucket", "assessments/asm-1/" + name);
    object.contentType = contentType;
    object.size = size;
    auto file = std::make_shared<AssessmentFile>(id, name, object);
    // A local time, so it depends on the zone in force; main sets that zone before it builds the
    // first entry, and the order must stay. All entries share this one moment.
    file->createdAt = DateTime::local(2025, 3, 5, 14, 7);
    // The explicit AssessmentFilePtr picks which kind of item the entry holds; main later takes
    // that same kind back out with get_if.
    return FilesEntry{AssessmentFilePtr(file)};
}

// Sets only the label and the count. The count is simply what the caller says and is not taken
// from any files, so main's 14, 6 and 31 have no tie to its six entries.
FolderItem demoFolder(const std::string& label, std::int64_t count) {
    FolderItem folder;
    folder.label = label;
    folder.itemCount = count;
    return folder;
}

// The label is managed, so the container it is packed into owns and destroys it; pack it once and
// do not delete it.
Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

int main(int, char** argv) {
    // Non-unique, so a second run gets a window of its own instead of handing over to a run
    // already open with the same id.
    auto app = Gtk::Application::create("app.quillory.filespanelsdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, in which GTK is initialised. The widgets below
    // are built long before run(), so this has to come first.
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(FILES_PANELS_DEMO_FONTS_DIR);
    // A fixed zone gives the same dates in every screenshot, whatever the machine is set to.
    DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const bool dark = demo::darkRequested();
    const AppThemeData theme = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, dark, 1);
    installAppTheme(theme);
    // A named local rather than a temporary, so it lives until main returns and is in place while
    // all the widgets below are constructed.
    AppThemeForNewWidgets newWidgets(theme);
    engine::ProviderContainer container;
    // Declared after the container it is built on, so it is destroyed before it. Both come before
    // the window and therefore outlive the rail that is given scope.ref().
    engine::ListenerScope scope(container);

    std::vector<FilesEntry> entries = {
        demoFile("f1", "A-101 Ground floor plan.pdf", "application/pdf", 2457600),
        demoFile("f2", "Door schedule.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                 48213),
        demoFile("f3", "Finishes schedule.docx",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 91230),
        demoFile("f4", "Site notes.md", "text/markdown", 2310),
        demoFile("f5", "Roof photo.jpg", "image/jpeg", 812000),
        demoFile("f6", "Survey.dwg", "application/acad", 5120000),
    };
    // The entry's pointer is cast back to a writable one, which is allowed because demoFile
    // created the file as non-const. get_if cannot give null here, since demoFile puts this kind
    // in every entry. The edits reach each copy of entries made below, because the copies share
    // the same file.
    auto focused = std::const_pointer_cast<AssessmentFile>(*std::get_if<AssessmentFilePtr>(&entries[0].item));
    focused->path = "Drawings/Architectural";
    focused->description = "Ground floor general arrangement, revision C.";
    focused->summary =
        "## Ground floor\n\nOpen-plan office of **412 m²** with two meeting rooms.\n\n- Partitions: 64 m\n- Doors: 9";
    FilesData data;
    data.folders = {demoFolder("Drawings", 14), demoFolder("Schedules", 6), demoFolder("Photos", 31)};
    data.sections = {FilesSection{std::nullopt, entries}};

    Gtk::Window window;
    window.set_title(std::string("files panels") + (dark ? ", dark" : ", light"));
    window.set_default_size(1280, 860);
    // The page is a plain local, not managed. It is declared after the window and so destroyed
    // before it, which takes it out of the window first.
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 8);
    page.set_border_width(12);
    provideAppTheme(page, theme);
    setOwnStylesheet(window, "demo_window", "* { background-color: " + cssColor(theme.colorScheme.surface) + "; }");

    auto* bars = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    bars->pack_start(*Gtk::manage(new FilesStatsStrip(data)), true, true);
    bars->pack_end(*Gtk::manage(new ViewModeToggle(FilesViewMode::preview, [](FilesViewMode) {})), false, false);
    page.pack_start(*bars, false, false);

    auto* middle = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    // Only the height is asked for; -1 leaves the width to the content.
    middle->set_size_request(-1, 470);
    // The first list is the path down to the current folder, so its counts stay 0; the second
    // holds the folders inside it. The values are positional and must follow the order of the
    // panel's fields.
    middle->pack_start(*Gtk::manage(new FilesDirectoryPanel(
                           {{demoFolder("Library", 0), demoFolder("Drawings", 0), demoFolder("Architectural", 0)},
                            {demoFolder("Level 1", 8), demoFolder("Level 2", 6), demoFolder("Roof", 2)},
                            [](int) {},
                            [](const FolderItem&) {}})),
                       false, false);
    FilesPreviewRailParams rail;
    rail.entries = entries;
    rail.width = 56;
    // Has to match the id of entries[0], the file that the sheet label names and the inspector
    // shows, or the three would disagree.
    rail.activeEntryId = "f1";
    rail.onOpen = [](const FilesEntry&) {};
    rail.onUpload = [] {};
    middle->pack_start(*Gtk::manage(new FilesPreviewRail(scope.ref(), rail)), false, false);
    auto* document = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // The selector is "box" and not "*", so the rule does not match the label inside.
    setOwnStylesheet(*document, "demo_document",
                     "box { background-color: " + cssColor(theme.colorScheme.surfaceContainer) + "; }");
    auto* sheet = Gtk::manage(new Gtk::Label("A-101 Ground floor plan.pdf (opened)"));
    document->pack_start(*sheet, true, true);
    // The only child of this row packed to expand: it takes the width left between the rail and
    // the inspector.
    middle->pack_start(*document, true, true);
    FilesCapabilities capabilities;
    capabilities.canShare = true;
    capabilities.canDelete = true;
    FilesCallbacks callbacks;
    // These do nothing but are set: calling a std::function that holds an empty lambda is fine,
    // while calling an unset one throws.
    callbacks.onOpen = [](Gtk::Widget&, const FilesEntry&) {};
    callbacks.onShare = [](Gtk::Widget&, const AssessmentFilePtr&) {};
    callbacks.onGenerateSummary = [](Gtk::Widget&, const AssessmentFilePtr&) {};
    callbacks.onDelete = [](Gtk::Widget&, const FilesEntry&) {};
    middle->pack_start(*Gtk::manage(new FilesInspectorPanel({entries[0], capabilities, callbacks, [] {}})), false,
                       false);
    page.pack_start(*middle, false, false);
    // The numbers are given outright and are not counted from the six entries.
    page.pack_start(*Gtk::manage(new PaginationBar({1, 3, 95, [] {}, [] {}})), false, false);

    page.pack_start(*caption("Upload surface: full, compact, while dragging; the pickers' error and empty views"), false,
                    false);
    auto* surfaces = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto dropped = [](const std::vector<std::string>&) {};
    // In these positional values the third is false only for the surface labelled disabled, and
    // the fourth is true for the compact ones. The same drop handler is copied into all four
    // surfaces.
    surfaces->pack_start(*Gtk::manage(new FileUploadSurface({[] {}, dropped, true, false, "Upload files",
                                                             "Drag and drop files here, or click to browse",
                                                             "Max file size: 50MB. Multiple files allowed."})),
                         true, true);
    auto* compactColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    compactColumn->pack_start(*Gtk::manage(new FileUploadSurface({[] {}, dropped, true, true, "Upload files", "", {}})),
                              false, false);
    compactColumn->pack_start(
        *Gtk::manage(new FileUploadSurface({[] {}, dropped, false, true, "Upload files (disabled)", "", {}})), false,
        false);
    surfaces->pack_start(*compactColumn, true, true);
    // Kept in a variable because its hover state is switched on after the window is shown.
    auto* dragging = Gtk::manage(new FileUploadSurface({[] {}, dropped, true, false, "Upload files",
                                                        "Drag and drop files here, or click to browse", {}}));
    surfaces->pack_start(*dragging, true, true);
    auto* views = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    views->pack_start(*Gtk::manage(new ExistingFilePickerError("Could not load assessment files", [] {})), false,
                      false);
    views->pack_start(*Gtk::manage(new ExistingFilePickerEmpty(kPanelRecordsGlyph, "No completed records available")),
                      false, false);
    surfaces->pack_start(*views, true, true);
    page.pack_start(*surfaces, false, false);

    window.add(page);
    window.show_all();
    // No drag is under way, so the state is set by hand. The pointer is still good here, since the
    // page holds the surface.
    dragging->setDragHovering(true);
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    // Only the program name is passed on. Further words on the command line would be taken as
    // files to open, which an application without the open flag refuses.
    int appArgc = 1;
    return app->run(window, appArgc, argv);
}
