// The browser's side panels and bars: their numbers and texts, and what each
// shows and reports for the host's parameters.
#include "vondi_common/widgets/files/files_directory_panel.h"
#include "vondi_common/widgets/files/files_inspector_panel.h"
#include "vondi_common/widgets/files/files_panel_rules.h"
#include "vondi_common/widgets/files/files_preview_rail.h"
#include "vondi_common/widgets/files/files_stats_strip.h"
#include "vondi_common/widgets/files/pagination_bar.h"
#include "vondi_common/widgets/files/view_mode_toggle.h"

#include "engine/state/container.h"
#include "engine/ui/virtual_list.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_icon_badge.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using namespace vondi;

// The object's id is built from the key, so objects with different keys also differ in id. The
// size may be left out.
S3Object objectOf(const std::string& key, std::optional<std::int64_t> size, std::optional<std::string> type = {}) {
    S3Object object("o-" + key, "bucket", key);
    object.size = size;
    object.contentType = std::move(type);
    return object;
}

// Takes the id as a parameter, unlike a fixed record, because the tests here tell entries apart by
// it in callbacks and active tiles. Without an object the entry has no key and no size.
FilesEntry fileEntry(const std::string& id, const std::string& name, std::optional<S3Object> object = std::nullopt) {
    auto file = std::make_shared<AssessmentFile>(id, name, std::move(object));
    return FilesEntry{AssessmentFilePtr(file)};
}

FilesEntry imageEntry(const std::string& id, std::optional<S3Object> object = std::nullopt) {
    auto image = std::make_shared<AssessmentImage>(id, std::move(object));
    image->name = "Photo " + id;
    return FilesEntry{AssessmentImagePtr(image)};
}

// The count is what a folder's row shows as its trailing text.
FolderItem folderNamed(const std::string& label, std::int64_t count = 0) {
    FolderItem folder;
    folder.label = label;
    folder.itemCount = count;
    return folder;
}

// A missing widget, or one that is not a label, gives a marker text holding the name. The
// comparison then fails with a readable message instead of a null dereference, and a missing label
// can't be mistaken for an empty one.
std::string labelText(Gtk::Widget& root, const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
    return label ? std::string(label->get_text()) : "<no " + name + ">";
}

// Widgets of that name which are not labels are skipped. The texts keep the order of the search,
// so comparing the whole list checks the order as well as the contents.
std::vector<std::string> labelTexts(Gtk::Widget& root, const std::string& name) {
    std::vector<std::string> out;
    for (auto* widget : testing_support::findAllByName(root, name))
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
    return out;
}

TEST(FilesPanelRules, PaginationCountsInPagesOfForty) {
    struct Case {
        int page, pages, total;
        const char* range;
        const char* pageText;
        bool previous, next;
    };
    // Pages are counted from zero inside and from one in the texts. The range starts at page * 40
    // + 1 and its end is cut to the total: page 2 starts at 81 and would end at 120, but stops at
    // 95. There is a next page while page + 1 is below the page count.
    for (const Case& c : {Case{0, 3, 95, "Showing 1\u201340 of 95", "Page 1 of 3", false, true},
                          Case{1, 3, 95, "Showing 41\u201380 of 95", "Page 2 of 3", true, true},
                          Case{2, 3, 95, "Showing 81\u201395 of 95", "Page 3 of 3", true, false},
                          Case{0, 1, 0, "Showing 1\u20130 of 0", "Page 1 of 1", false, false}}) {
        // The range is worked out from the page and the total, the page text from the page and the
        // page count. The two stay consistent only if the caller passes a page count that fits the
        // total.
        EXPECT_EQ(paginationRangeText(c.page, c.total), c.range);
        EXPECT_EQ(paginationPageText(c.page, c.pages), c.pageText);
        EXPECT_EQ(paginationHasPrevious(c.page), c.previous) << c.page;
        EXPECT_EQ(paginationHasNext(c.page, c.pages), c.next) << c.page;
    }
}

TEST(FilesPanelRules, RailTilesTakeTheWidthLessSixteenUpToForty) {
    // The side is the width less 16, held between 0 and 40: 30 gives 14, 100 would give 84 and is
    // capped at 40, and 10 would give -6 and becomes 0. A width of 56 is the narrowest that allows
    // a full tile.
    for (auto [width, side] : {std::pair{30.0, 14}, {100.0, 40}, {10.0, 0}, {56.0, 40}, {16.0, 0}})
        EXPECT_EQ(previewRailTileSize(width), side) << width;
}

TEST(FilesPanelRules, StatsCountFilesAndImagesAndSumTheObjects) {
    FilesData data;
    data.folders = {folderNamed("Plans")};
    // Entries of all sections are pooled. "i1" and "f3" have no object, so they are counted but
    // add no bytes: 1536 + 512 = 2048, which is shown as 2.0 KB.
    data.sections = {FilesSection{std::nullopt, {fileEntry("f1", "plan.pdf", objectOf("k/plan.pdf", 1536))}},
                     FilesSection{"More", {fileEntry("f2", "notes.docx", objectOf("k/notes.docx", 512)),
                                           imageEntry("i1"), fileEntry("f3", "bare.pdf")}}};
    const FilesStats stats = filesStats(data);
    EXPECT_EQ(stats.folders, 1u);
    EXPECT_EQ(stats.files, 3u);
    EXPECT_EQ(stats.images, 1u);
    EXPECT_EQ(stats.totalBytes, 2048);
    EXPECT_EQ(filesStatsSizeText(stats), "2.0 KB");
    // Empty stats still give a size text, so the strip has something to show for an empty folder.
    EXPECT_EQ(filesStatsSizeText(FilesStats{}), "0.0 B");
}

// Gives each test its own window, holder and state container, so that widgets can be placed and
// tapped as in a running interface.
class SidePanels : public ::testing::Test {
protected:
    Gtk::Window window;
    Gtk::Box holder{Gtk::ORIENTATION_VERTICAL};
    engine::ProviderContainer container;
    // Declared after the container because it is built from it; members are destroyed in reverse
    // order, so the scope goes first.
    engine::ListenerScope scope{container};

    void SetUp() override {
        window.add(holder);
        window.set_default_size(800, 600);
    }
    // Shows one widget at a time, so lookups and taps can't reach a panel from an earlier case.
    // Removing a child drops the holder's hold on it, so a pointer to an earlier Gtk::manage'd
    // panel must not be used after the next call.
    void place(Gtk::Widget& widget) {
        for (auto* child : holder.get_children()) holder.remove(*child);
        holder.pack_start(widget, true, true);
        window.show_all();
        // Lets pending layout and idle work finish, so the caller finds the widget built and
        // sized.
        testing_support::pumpUntilIdle();
    }
};

TEST_F(SidePanels, DirectoryPanelShowsTheLocationOnlyWithABreadcrumbAndTapsAllButTheLastLevel) {
    struct Case {
        const char* name;
        std::vector<FolderItem> breadcrumb;
        std::vector<FolderItem> folders;
        bool withTaps;
    };
    // Three levels are needed to tell the last one, which is the current location, from the two
    // above it.
    std::vector<FolderItem> path = {folderNamed("Library"), folderNamed("Plans"), folderNamed("Level 2")};
    for (const Case& c : {Case{"root", {}, {}, true}, Case{"deep with taps", path, {folderNamed("Sheets", 4)}, true},
                          Case{"deep without taps", path, {}, false}}) {
        // Fresh lists for each case, so that taps recorded for one panel don't count for the next.
        std::vector<int> tapped;
        std::vector<std::string> opened;
        // The callbacks start out empty and are set only for the cases with taps. A panel without
        // them must still show its levels, just not as tap areas.
        FilesDirectoryPanelParams params{c.breadcrumb, c.folders, {}, {}};
        if (c.withTaps) {
            params.onBreadcrumbTap = [&](int level) { tapped.push_back(level); };
            params.onOpenFolder = [&](const FolderItem& folder) { opened.push_back(folder.label); };
        }
        auto* panel = Gtk::manage(new FilesDirectoryPanel(params));
        place(*panel);
        const bool located = !c.breadcrumb.empty();
        EXPECT_EQ(testing_support::findByName(*panel, "directory_location_label") != nullptr, located) << c.name;
        EXPECT_EQ(testing_support::findByName(*panel, "directory_divider") != nullptr, located) << c.name;
        if (located) EXPECT_EQ(labelText(*panel, "directory_location_label"), "LOCATION");
        EXPECT_EQ(labelText(*panel, "directory_folders_label"), "FOLDERS");
        EXPECT_EQ(testing_support::findByName(*panel, "directory_no_subfolders") != nullptr, c.folders.empty())
            << c.name;
        for (std::size_t i = 0; i < c.breadcrumb.size(); ++i) {
            auto* level = testing_support::findByName(*panel, "directory_level_" + std::to_string(i));
            ASSERT_NE(level, nullptr);
            // With three levels this holds for 0 and 1 and not for 2. Adding to the index avoids
            // subtracting from an unsigned size.
            const bool tappable = c.withTaps && i + 1 < c.breadcrumb.size();
            EXPECT_EQ(dynamic_cast<DocTapArea*>(level) != nullptr, tappable) << c.name << " level " << i;
            // Levels that should not react are tapped as well. Comparing the exact list afterwards
            // then proves their silence and not just their widget type.
            testing_support::tap(*level);
        }
        EXPECT_EQ(tapped, (c.withTaps && located ? std::vector<int>{0, 1} : std::vector<int>{})) << c.name;
        if (!c.folders.empty()) {
            auto* folder = testing_support::findByName(*panel, "directory_folder_0");
            // The search starts at the folder's row, since the name of the trailing label is not
            // specific to one row. The text is the folder's item count.
            EXPECT_EQ(labelText(*folder, "directory_row_trailing"), "4");
            testing_support::tap(*folder);
            EXPECT_EQ(opened, std::vector<std::string>{"Sheets"});
        }
    }
}

TEST_F(SidePanels, InspectorShowsWhatTheEntryAndTheHostAllow) {
    // The plan has every optional text, so whatever the panel leaves out for it is down to the
    // host's parameters.
    auto plan = std::make_shared<AssessmentFile>("f1", "plan.pdf", objectOf("a/plan.pdf", 2048, "application/pdf"));
    plan->path = "Plans/Level 2";
    // The surrounding spaces are there to be trimmed: the panel is expected to show "Ground
    // floor".
    plan->description = "  Ground floor  ";
    plan->summary = "## Scope\n\nThe **slab** and walls.";
    plan->createdAt = DateTime::local(2025, 3, 5, 14, 7);
    // The "records" directory and the m4a extension make this a voice record. It has a description
    // and a summary on purpose, so that their missing headings below result from the record kind
    // and not from missing data.
    auto voice = std::make_shared<AssessmentFile>("r1", "Site walk", objectOf("u/records/walk.m4a", 10));
    voice->description = "Spoken notes";
    voice->summary = "Walked the site";
    auto image = std::make_shared<AssessmentImage>("i1", objectOf("a/photo.jpg", 100, "image/jpeg"));
    image->name = "Photo";
    image->summary = "A wall";

    struct Case {
        const char* name;
        FilesEntry entry;
        bool deletable;
        std::string type;
        bool path, description, summary, share, summaryAction, remove;
    };
    // An image has no share or summary action even though the host supplies both callbacks, which
    // take a file and not an entry. The voice record can be shared but offers no summary. The
    // "veto" row repeats the document with deletion refused, so only the delete button may differ.
    const Case cases[] = {
        {"document", FilesEntry{AssessmentFilePtr(plan)}, true, "PDF", true, true, true, true, true, true},
        {"image", FilesEntry{AssessmentImagePtr(image)}, true, "Image", false, false, true, false, false, true},
        {"voice record", FilesEntry{AssessmentFilePtr(voice)}, true, "Audio", false, false, false, true, false, true},
        {"veto", FilesEntry{AssessmentFilePtr(plan)}, false, "PDF", true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        FilesCapabilities capabilities;
        capabilities.canShare = true;
        capabilities.canDelete = true;
        const bool deletable = c.deletable;
        // Deleting needs two permissions: the general canDelete, which stays true throughout, and
        // this answer for the single entry. Either the veto or the general flag is enough to
        // remove the button.
        capabilities.canDeleteEntry = [deletable](const FilesEntry&) { return deletable; };
        FilesCallbacks callbacks;
        // All callbacks write to one list, with the action and the id, so a single comparison
        // checks which callback ran, for which record and in what order.
        callbacks.onOpen = [&](Gtk::Widget&, const FilesEntry& e) { calls.push_back("open " + e.id()); };
        callbacks.onShare = [&](Gtk::Widget&, const AssessmentFilePtr& f) { calls.push_back("share " + f->id); };
        callbacks.onGenerateSummary = [&](Gtk::Widget&, const AssessmentFilePtr& f) {
            calls.push_back("summary " + f->id);
        };
        callbacks.onDelete = [&](Gtk::Widget&, const FilesEntry& e) { calls.push_back("delete " + e.id()); };
        auto* panel = Gtk::manage(new FilesInspectorPanel({c.entry, capabilities, callbacks, [&] {
                                                               calls.push_back("close");
                                                           }}));
        place(*panel);
        auto has = [&](const char* name) { return testing_support::findByName(*panel, name) != nullptr; };
        // The value label has the same name in the different metric tiles, so each value is looked
        // up from its own tile and not from the panel.
        auto* metricType = testing_support::findByName(*panel, "inspector_metric_type");
        ASSERT_NE(metricType, nullptr);
        EXPECT_EQ(labelText(*metricType, "inspector_metric_value"), c.type) << c.name;
        EXPECT_EQ(has("inspector_path"), c.path) << c.name;
        EXPECT_EQ(has("inspector_description_heading"), c.description) << c.name;
        EXPECT_EQ(has("inspector_summary_heading"), c.summary) << c.name;
        EXPECT_EQ(has("inspector_open"), true) << c.name;
        EXPECT_EQ(has("inspector_share"), c.share) << c.name;
        EXPECT_EQ(has("inspector_summary_action"), c.summaryAction) << c.name;
        EXPECT_EQ(has("inspector_delete"), c.remove) << c.name;
        if (std::string(c.name) == "image") {
            auto* badge = dynamic_cast<FileIconBadge*>(testing_support::findByName(*panel, "inspector_badge"));
            ASSERT_NE(badge, nullptr);
            // The badge takes the tint of the entry's file type, here the one for images.
            EXPECT_EQ(badge->color(), supportedFileTypeTint(SupportedFileType::image));
        }
        if (std::string(c.name) == "document") {
            EXPECT_EQ(labelText(*panel, "inspector_path"), "Plans/Level 2");
            EXPECT_EQ(labelText(*panel, "inspector_description"), "Ground floor");
            EXPECT_EQ(labelText(*testing_support::findByName(*panel, "inspector_metric_size"), "inspector_metric_value"),
                      "2.0 KB");
            EXPECT_EQ(labelText(*testing_support::findByName(*panel, "inspector_metric_date"), "inspector_metric_value"),
                      "5 Mar 2025 14:07");
            EXPECT_EQ(labelText(*testing_support::findByName(*panel, "inspector_metric_uid"), "inspector_metric_value"),
                      "f1");
            // The whole list is compared, which fixes the order of the buttons and rules out extra
            // ones. The third reads "Regenerate" because the plan already has a summary.
            EXPECT_EQ(labelTexts(*panel, "outlined_button_label"),
                      (std::vector<std::string>{"Open preview", "Share", "Regenerate summary", "Delete"}));
            // The buttons are pressed in the order in which the calls are expected. Each must
            // report exactly once and pass on the record "f1".
            for (const char* name : {"inspector_open", "inspector_share", "inspector_summary_action", "inspector_delete",
                                     "inspector_close"})
                dynamic_cast<Gtk::Button*>(testing_support::findByName(*panel, name))->clicked();
            EXPECT_EQ(calls, (std::vector<std::string>{"open f1", "share f1", "summary f1", "delete f1", "close"}));
        }
    }
}

TEST_F(SidePanels, InspectorSaysUnknownForAnItemWithoutARecord) {
    FilesEntry other{std::shared_ptr<const void>(std::make_shared<int>(1))};
    // Empty capabilities and callbacks must be enough to build the panel.
    auto* panel = Gtk::manage(new FilesInspectorPanel({other, {}, {}, {}}));
    place(*panel);
    // An item without a record has neither size nor date. Its entry does have an id, made from the
    // address, but that means nothing to a user, so the panel says "Unknown" for it too.
    for (const char* metric : {"inspector_metric_size", "inspector_metric_date", "inspector_metric_uid"})
        EXPECT_EQ(labelText(*testing_support::findByName(*panel, metric), "inspector_metric_value"), "Unknown")
            << metric;
}

TEST_F(SidePanels, RailBuildsOnlyTheTilesInViewAndDisablesUploadWhileBusy) {
    std::vector<FilesEntry> entries;
    // Far more entries than the window can show, so that building all tiles would be noticed.
    for (int i = 0; i < 2000; ++i) entries.push_back(fileEntry("f" + std::to_string(i), "sheet" + std::to_string(i) + ".pdf"));
    std::vector<std::string> opened;
    int uploads = 0;
    FilesPreviewRailParams params;
    params.entries = entries;
    params.width = 56;
    // The second entry is active and the first is the one tapped later, so the tap is tried on a
    // tile that is not active.
    params.activeEntryId = "f1";
    params.onOpen = [&](const FilesEntry& e) { opened.push_back(e.id()); };
    params.onUpload = [&] { ++uploads; };
    // An upload handler together with busy means the button is shown but can't be pressed; without
    // a handler it is hidden, as checked further down.
    params.busy = true;
    auto* rail = Gtk::manage(new FilesPreviewRail(scope.ref(), params));
    place(*rail);
    window.resize(200, 400);
    // Tiles are built only once the list has been given a height, so the test waits for the first
    // of them before counting.
    testing_support::pumpUntil([&] { return rail->list().builtCount() > 0; });
    EXPECT_EQ(rail->tileSize(), 40);
    EXPECT_GT(rail->list().builtCount(), 0u);
    // A height of 400 holds about ten tiles of 40, so the limit leaves ample room for tiles built
    // just outside the view while still being far below 2000.
    EXPECT_LT(rail->list().builtCount(), 100u);
    EXPECT_EQ(testing_support::findAllByName(*rail, "files_rail_tile_active").size(), 1u);
    auto* upload = testing_support::findByName(*rail, "files_preview_rail_upload");
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(upload->is_visible());
    EXPECT_FALSE(upload->get_sensitive());
    // Each tile has a tap area of this name and the search returns the first, which belongs to
    // "f0". The tooltip carries the file's name, as a tile is too small for it.
    auto* first = testing_support::findByName(*rail, "files_rail_tap");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_tooltip_text(), "sheet0.pdf");
    testing_support::tap(*first);
    EXPECT_EQ(opened, std::vector<std::string>{"f0"});

    params.busy = false;
    params.onUpload = nullptr;
    params.width = 30;
    // The same rail takes new parameters in place: the tile shrinks to 30 - 16 = 14 and the upload
    // button goes away, without the widget being made anew.
    rail->setParams(params);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(rail->tileSize(), 14);
    // The button stays in the widget tree and can still be found. It is its parent that gets
    // hidden, so the check is made there.
    EXPECT_FALSE(testing_support::findByName(*rail, "files_preview_rail_upload")->get_parent()->is_visible());
}

TEST_F(SidePanels, StatsStripAndPaginationShowTheirTexts) {
    FilesData data;
    // The image has no object, so the size is that of the two files: 1536 + 512 bytes, or 2.0 KB.
    data.sections = {FilesSection{std::nullopt, {fileEntry("f1", "a.pdf", objectOf("k/a.pdf", 1536)),
                                                 fileEntry("f2", "b.pdf", objectOf("k/b.pdf", 512)), imageEntry("i1")}}};
    auto* strip = Gtk::manage(new FilesStatsStrip(data));
    place(*strip);
    std::vector<std::string> pills;
    for (const char* key : {"folders", "files", "images", "size"}) {
        auto* pill = testing_support::findByName(*strip, std::string("files_stat_") + key);
        ASSERT_NE(pill, nullptr);
        // Value and caption have the same names in every pill, so both are read from within the
        // pill found by its key.
        pills.push_back(labelText(*pill, "files_stat_value") + " " + labelText(*pill, "files_stat_caption"));
    }
    // The captions are fixed texts and don't follow the number, hence "1 Images".
    EXPECT_EQ(pills, (std::vector<std::string>{"0 Folders", "2 Files", "1 Images", "2.0 KB Total size"}));

    int previous = 0, next = 0;
    // The first and the last of three pages: at each end exactly one button may be pressed.
    for (int page : {0, 2}) {
        auto* bar = Gtk::manage(new PaginationBar({page, 3, 95, [&] { ++previous; }, [&] { ++next; }}));
        place(*bar);
        EXPECT_EQ(testing_support::findByName(*bar, "pagination_previous")->get_sensitive(), page > 0);
        EXPECT_EQ(testing_support::findByName(*bar, "pagination_next")->get_sensitive(), page < 2);
        EXPECT_EQ(labelText(*bar, "pagination_page"), "Page " + std::to_string(page + 1) + " of 3");
        // Presses the one button that is enabled on this page. Each counter must end at 1, which
        // also shows that the two handlers are not swapped.
        testing_support::click(*bar, page == 0 ? "pagination_next" : "pagination_previous");
    }
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 1);
}

TEST_F(SidePanels, ViewModeToggleReportsAnotherModeAndKeepsTheHostsUntilToldOtherwise) {
    std::vector<FilesViewMode> changes;
    auto* toggle = Gtk::manage(new ViewModeToggle(FilesViewMode::list, [&](FilesViewMode mode) { changes.push_back(mode); }));
    place(*toggle);
    auto segment = [&](const char* name) {
        return dynamic_cast<Gtk::ToggleButton*>(testing_support::findByName(*toggle, name));
    };
    EXPECT_TRUE(segment("view_mode_list")->get_active());
    EXPECT_EQ(segment("view_mode_gallery")->get_tooltip_text(), "Gallery");
    // The host hears of the gallery but does not call setMode, so the toggle has to go back to the
    // list by itself. A plain toggle button would stay pressed.
    segment("view_mode_gallery")->clicked();
    // Pressing the mode that is already active must report nothing, and must not release the
    // button as a toggle button's own click would.
    segment("view_mode_list")->clicked();
    EXPECT_EQ(changes, std::vector<FilesViewMode>{FilesViewMode::gallery});
    EXPECT_TRUE(segment("view_mode_list")->get_active());
    EXPECT_FALSE(segment("view_mode_gallery")->get_active());
    // Only the host moves the selection. Setting the mode must also release the segment that was
    // active before, so that one stays pressed at a time.
    toggle->setMode(FilesViewMode::preview);
    EXPECT_TRUE(segment("view_mode_preview")->get_active());
    EXPECT_FALSE(segment("view_mode_list")->get_active());
}

}  // namespace
