// The file, folder and image tiles: their texts and tables without a display,
// then the rows and cards under Xvfb.
#include "vondi_common/widgets/files/file_tile.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/folder_tile.h"
#include "vondi_common/widgets/files/image_tile.h"

#include "plugins/clipboard/client/clipboard.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/tile_check.h"
#include "vondi_common/widgets/files/tile_text_field.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

// Builds small models with fixed ids, sizes and times and compares what the tiles make of them:
// strings, status looks, columns, menus and callbacks. The Tiles fixture keeps one window whose
// content place() swaps, so a test can look at several variants in turn. Rows draw many of their
// texts inside TileTextField widgets, so the lookup helpers try a widget of the given name first
// and a drawn text second. Fakes record what reaches the clipboard and the launcher, and tests
// that compare dates set the local time zone, as the tiles show local time.
S3Object object(const std::string& id, const std::string& key, std::optional<std::string> contentType = std::nullopt,
                std::optional<std::int64_t> size = std::nullopt) {
    S3Object o(id, "bucket", key);
    o.contentType = std::move(contentType);
    o.size = size;
    return o;
}

// The values are chosen for texts that tests compare: 1536 bytes read as "1.5 KB", and 01:07 UTC
// is 14:07 in Auckland in March. The object's id is "o-" plus the file's id, so the two cannot be
// mistaken for each other.
std::shared_ptr<AssessmentFile> pdfFile(const std::string& id = "f1", std::optional<std::string> name = "Plan.pdf") {
    auto file = std::make_shared<AssessmentFile>(id, std::move(name), object("o-" + id, "files/" + id + ".pdf",
                                                                           "application/pdf", 1536));
    file->createdAt = DateTime::utc(2025, 3, 5, 1, 7);
    return file;
}

// ---- Texts and tables ----

class LocalZone : public ::testing::Test {
protected:
    // The zone is a setting of the whole process, so TearDown has to clear it or later tests would
    // show Auckland times.
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("Pacific/Auckland"); }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(LocalZone, DateTextIsLocalWithEnglishMonthsAcrossDaylightSaving) {
    const struct {
        std::optional<DateTime> time;
        const char* expected;
    } cases[] = {
        // New Zealand summer time (+13), then standard time (+12) after 6 April.
        {DateTime::utc(2025, 3, 5, 1, 7), "5 Mar 2025 14:07"},
        {DateTime::utc(2025, 4, 5, 12, 30), "6 Apr 2025 01:30"},
        {DateTime::utc(2025, 4, 6, 12, 30), "7 Apr 2025 00:30"},
        {DateTime::utc(2025, 12, 31, 11, 5), "1 Jan 2026 00:05"},
        {std::nullopt, ""},
    };
    // The second and third rows lie a day apart on either side of the change: 12:30 plus 13 hours
    // is 01:30 on 6 April, 12:30 plus 12 hours is 00:30 on 7 April. The 31 December row also
    // carries the year over, 11:05 plus 13 hours being 00:05 on 1 January.
    for (const auto& c : cases) EXPECT_EQ(fileTileDateText(c.time), c.expected);
}

TEST(FileTileTexts, DisplayNamesSizesAndCounts) {
    const struct {
        std::optional<std::string> name;
        std::optional<S3Object> object;
        const char* fallback;
        const char* expected;
    } names[] = {
        {"Plan.pdf", object("o", "a/b/c.pdf"), "Unnamed file", "Plan.pdf"},
        {"", object("o", "a/b/c.pdf"), "Unnamed file", "c.pdf"},
        {std::nullopt, object("o", "c.pdf"), "Unnamed file", "c.pdf"},
        // A key ending in "/" names nothing: the name stays empty.
        {"", object("o", "folder/"), "Unnamed file", ""},
        {std::nullopt, std::nullopt, "Unnamed file", "Unnamed file"},
        {"", std::nullopt, "Unnamed image", "Unnamed image"},
    };
    // The name is taken if it has any text, then the part of the object's key after the last
    // slash, and the fallback only when there is no object. A missing and an empty name are
    // treated alike.
    for (const auto& c : names) EXPECT_EQ(fileTileDisplayName(c.name, c.object, c.fallback), c.expected);

    EXPECT_EQ(fileTileSizeText(object("o", "k", std::nullopt, 1536)), "1.5 KB");
    // An unknown size gives an empty text, not "0 B", so that joinSizeAndDate can leave it out
    // together with the separator.
    EXPECT_EQ(fileTileSizeText(object("o", "k")), "");
    EXPECT_EQ(fileTileSizeText(std::nullopt), "");
    EXPECT_EQ(joinSizeAndDate("1.5 KB", "5 Mar 2025 14:07"), "1.5 KB \u00b7 5 Mar 2025 14:07");
    EXPECT_EQ(joinSizeAndDate("", "5 Mar 2025 14:07"), "5 Mar 2025 14:07");
    EXPECT_EQ(joinSizeAndDate("1.5 KB", ""), "1.5 KB");
    EXPECT_EQ(joinSizeAndDate("", ""), "");
    EXPECT_EQ(folderCountText(0), "0 files");
    // Only exactly one is singular; zero takes the plural.
    EXPECT_EQ(folderCountText(1), "1 file");
    EXPECT_EQ(folderCountText(2), "2 files");
}

TEST(FileTileTexts, StatusBadgeTable) {
    using G = FileStatusGlyph;
    using T = FileStatusTone;
    // One row for each status, with the label, glyph and tone that a badge takes from
    // fileStatusLook.
    const struct {
        ProcessingStatus status;
        const char* label;
        G glyph;
        T tone;
    } table[] = {
        {ProcessingStatus::notStarted, "Not Started", G::neutral, T::onSurfaceVariant},
        {ProcessingStatus::itemExisted, "Already Exists", G::existed, T::blue},
        {ProcessingStatus::queued, "Queued", G::waiting, T::amber},
        {ProcessingStatus::inPreProcessing, "Pre-Processing", G::ring, T::primary},
        {ProcessingStatus::inProgress, "Processing", G::ring, T::primary},
        {ProcessingStatus::indexing, "Indexing", G::ring, T::primary},
        {ProcessingStatus::preprocessed, "Pre-Processed", G::ring, T::primary},
        {ProcessingStatus::succeeded, "Completed", G::success, T::green},
        {ProcessingStatus::errored, "Failed", G::failure, T::error},
        {ProcessingStatus::cancelled, "Cancelled", G::stopped, T::onSurfaceVariant},
        {ProcessingStatus::expired, "Expired", G::stopped, T::onSurfaceVariant},
        {ProcessingStatus::draft, "Draft", G::neutral, T::onSurfaceVariant},
        {ProcessingStatus::archived, "Archived", G::archive, T::onSurfaceVariant},
        {ProcessingStatus::published, "Published", G::success, T::green},
        {ProcessingStatus::submitted, "Submitted", G::success, T::green},
        {ProcessingStatus::approved, "Approved", G::success, T::green},
        {ProcessingStatus::underReview, "Under Review", G::ring, T::primary},
        {ProcessingStatus::rejected, "Rejected", G::failure, T::error},
        {ProcessingStatus::todayActive, "Today", G::neutral, T::onSurfaceVariant},
        {ProcessingStatus::backlog, "Backlog", G::neutral, T::onSurfaceVariant},
        {ProcessingStatus::blocked, "Blocked", G::neutral, T::onSurfaceVariant},
    };
    // Comparing the sizes makes the test fail when a status is added without a row here; otherwise
    // the loop would pass over it in silence.
    ASSERT_EQ(std::size(table), ProcessingStatus::values().size());
    for (const auto& row : table) {
        const FileStatusLook look = fileStatusLook(row.status);
        // The labels are C strings, so EXPECT_STREQ compares their characters; EXPECT_EQ would
        // compare pointers.
        EXPECT_STREQ(look.label, row.label);
        EXPECT_EQ(look.glyph, row.glyph) << row.label;
        EXPECT_EQ(look.tone, row.tone) << row.label;
        // Every status but succeeded shows on a card with statuses on.
        EXPECT_EQ(fileStatusBadgeShown(row.status, true), row.status != ProcessingStatus::succeeded) << row.label;
        EXPECT_FALSE(fileStatusBadgeShown(row.status, false));
    }
    // A file without a status has nothing to show, even with statuses on.
    EXPECT_FALSE(fileStatusBadgeShown(std::nullopt, true));
}

TEST(FileTileTexts, StageLabels) {
    using Labels = std::vector<FileStageLabel>;
    // The columns are the file's own status, its outline status, its summary status and the labels
    // expected from them.
    const struct {
        std::optional<ProcessingStatus> status;
        std::optional<std::string> outline;
        std::optional<std::string> summary;
        Labels expected;
    } cases[] = {
        {ProcessingStatus::succeeded, "built", "not_applicable", {{"Outline ready"}}},
        {ProcessingStatus::inProgress, "built", "done", {}},
        {std::nullopt, "built", "done", {}},
        {ProcessingStatus::succeeded, std::nullopt, std::nullopt, {}},
        {ProcessingStatus::succeeded, "done", "queued", {{"Outline ready"}, {"Summary queued"}}},
        {ProcessingStatus::succeeded, "running", "pending", {{"Outline running"}, {"Summary pending"}}},
        {ProcessingStatus::succeeded, "stale", "failed", {{"Outline stale"}, {"Summary failed", true}}},
        // Case-sensitive: "Built" is not "built".
        {ProcessingStatus::succeeded, "Built", std::nullopt, {{"Outline Built"}}},
        {ProcessingStatus::succeeded, "not_applicable", "not_applicable", {}},
    };
    for (const auto& c : cases) {
        AssessmentFile file("f");
        file.status = c.status;
        file.outlineStatus = c.outline;
        file.summaryStatus = c.summary;
        // Stages are named only once the file itself has succeeded. Both "built" and "done" make
        // an outline "ready", "not_applicable" and a missing value give no label, and other values
        // are shown as they are. The second field of a label marks failure, set here for "Summary
        // failed" alone.
        EXPECT_EQ(fileStageLabels(file), c.expected);
    }
}

TEST(FileTileTexts, OnlyWebAndMailLinksOpen) {
    // The scheme decides and is compared without regard to case, as the upper-case address shows.
    for (const char* href : {"https://example.com/a", "http://x.test", "HTTPS://X.TEST", "mailto:a@b.test"}) {
        EXPECT_TRUE(descriptionLinkOpens(href)) << href;
    }
    // Other schemes, a relative path and an empty target are refused, so a link has to name one of
    // the accepted schemes to open.
    for (const char* href : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "relative/path", ""}) {
        EXPECT_FALSE(descriptionLinkOpens(href)) << href;
    }
}

// ---- Widgets ----

class RecordingClipboard : public clipboard::ClipboardPlatform {
public:
    // The text is taken by value, so the coroutine owns it however long it runs.
    engine::Future<void> setText(std::string text) override {
        texts.push_back(std::move(text));
        co_return;
    }
    engine::Future<std::optional<std::string>> getText() override {
        // Reading gives the text set last, as a real clipboard would, or no value before the first
        // copy.
        co_return texts.empty() ? std::nullopt : std::optional(texts.back());
    }
    std::vector<std::string> texts;
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // Claims success without opening anything, so a test can compare the exact addresses and no
    // browser starts.
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(std::move(url));
        co_return true;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return true; }
    std::vector<std::string> launched;
};

// The clipboard and the launcher are fakes that record what they were given.
class Tiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes go in before any tile is built, so every copy and launch in these tests
        // reaches them.
        clipboard::ClipboardPlatform::setInstance(clip);
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        window.set_default_size(900, 400);
        window.add(content);
        window.show_all();
        ASSERT_TRUE(pumpUntil([&] { return window.get_window() && window.get_window()->is_viewable(); }));
    }

    // Replaces what the window shows with widget, the window width wide.
    Gtk::Widget& place(Gtk::Widget* widget, int width = 900) {
        // The old tile is destroyed, not just taken out, so lookups by name cannot find a widget
        // of the previous variant. get_children returns its own list, so destroying while looping
        // over it is fine.
        for (auto* child : content.get_children()) gtk_widget_destroy(child->gobj());
        content.pack_start(*widget, Gtk::PACK_SHRINK);
        content.show_all();
        window.resize(width, 400);
        // The resize is only a request that the window system answers later. Rows choose their
        // layout by width, so checks made before the new width arrives would see the wrong one.
        EXPECT_TRUE(pumpUntil([&] { return widget->get_allocated_width() == width; })) << width;
        pumpUntilIdle();
        return *widget;
    }
    // The texts a row draws in its fields, found by name as labels are.
    const TileTextField* drawnField(const char* name) {
        for (auto* widget : testing_support::widgetTree(window)) {
            auto* field = dynamic_cast<TileTextField*>(widget);
            // Only mapped fields count, so a text held by a field that is not on screen is not
            // found.
            if (field && field->get_mapped() && field->shownText(name)) return field;
        }
        return nullptr;
    }
    // Returns a copy of the place, with x measured from the left edge of the field that draws it,
    // not from the window.
    std::optional<TileTextPlace> drawnPlace(const char* name) {
        if (const auto* field = drawnField(name)) {
            for (const auto& place : field->places()) {
                if (place.name == name) return place;
            }
        }
        return std::nullopt;
    }
    // For a widget its own visible flag decides. A drawn text counts as shown only if it is not
    // empty, which is stricter than found().
    bool shown(const char* name) {
        auto* widget = findByName(window, name);
        if (widget) return widget->is_visible();
        const auto* field = drawnField(name);
        return field && !field->shownText(name)->empty();
    }
    // A widget or a drawn text of that name.
    bool found(const char* name) { return findByName(window, name) || drawnField(name); }
    std::string text(const char* name) {
        if (auto* label = dynamic_cast<Gtk::Label*>(findByName(window, name))) return label->get_text();
        if (auto* button = findByName(window, name); button && tileButtonText(*button)) return *tileButtonText(*button);
        if (const auto* field = drawnField(name)) return *field->shownText(name);
        return "<none>";
    }
    void openMenu() {
        testing_support::click(window, "file_actions");
        pumpUntilIdle();
    }
    // Gives the entries in widget order, each as its name without the prefix.
    std::vector<std::string> menuEntries() {
        std::vector<std::string> values;
        for (auto* widget : testing_support::widgetTree(window)) {
            const std::string name = widget->get_name();
            // The prefix "file_action_" has 12 characters, so "file_action_delete" gives "delete".
            // The menu and its button, "file_actions_menu" and "file_actions", do not match it,
            // and the entries' text labels are left out by name.
            if (name.rfind("file_action_", 0) == 0 && name != "file_action_text") values.push_back(name.substr(12));
        }
        return values;
    }

    std::shared_ptr<RecordingClipboard> clip = std::make_shared<RecordingClipboard>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    // The window is declared before content, so content is destroyed first, while its parent still
    // exists.
    Gtk::Window window;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
};

TEST_F(Tiles, FileRowIsNarrowBelow660) {
    // A guard object restores the zone even when a failed ASSERT leaves the test early.
    struct Zone {
        Zone() { DateTime::setLocalTimeZoneForTesting("Pacific/Auckland"); }
        ~Zone() { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
    } zone;
    const FileTile tile({.file = pdfFile()});
    // 659 and 660 are the last narrow and the first wide width, so the pair pins the boundary
    // itself.
    place(tile.build(), 659);
    EXPECT_TRUE(shown("file_tile_size_date"));
    EXPECT_EQ(text("file_tile_size_date"), "1.5 KB \u00b7 5 Mar 2025 14:07");
    EXPECT_FALSE(shown("file_tile_type"));
    EXPECT_FALSE(shown("file_tile_date"));

    place(tile.build(), 660);
    // The joined text and the separate columns exclude each other; a row showing both would give
    // the size and date twice.
    EXPECT_FALSE(shown("file_tile_size_date"));
    EXPECT_TRUE(shown("file_tile_type"));
    EXPECT_EQ(text("file_tile_type"), "PDF");
    EXPECT_EQ(text("file_tile_size"), "1.5 KB");
    EXPECT_EQ(text("file_tile_date"), "5 Mar 2025 14:07");
    const struct {
        const char* name;
        int width;
    } columns[] = {{"file_tile_type", 140}, {"file_tile_size", 80}, {"file_tile_date", 110}};
    for (const auto& column : columns) {
        const auto place = drawnPlace(column.name);
        ASSERT_TRUE(place) << column.name;
        // These widths are fixed, not fitted to the text, so that the columns of rows stacked in a
        // list line up.
        EXPECT_EQ(place->width, column.width) << column.name;
    }
    // The size and date columns end where the field ends, 12 apart.
    auto* field = findByName(window, "file_tile_columns");
    ASSERT_NE(field, nullptr);
    // The date column is 110 wide and must end at the field's right edge; the size column is 80
    // wide and must end 12 before the date starts.
    EXPECT_EQ(drawnPlace("file_tile_date")->x + 110, field->get_allocated_width());
    EXPECT_EQ(drawnPlace("file_tile_size")->x + 80 + 12, drawnPlace("file_tile_date")->x);
}

// A name far wider than the row is cut inside its column: the row keeps its
// width and the fixed columns their places; the drawn texts read aloud as labels would.
TEST_F(Tiles, LongNamesGiveWayAndDrawnTextsReadAloud) {
    auto file = pdfFile();
    // Sixty of the widest letter need far more than the 660 pixels of the row, whatever the font.
    file->name = std::string(60, 'W') + ".pdf";
    file->pageRoles = {{"section", 1}};
    auto& row = place(FileTile({.file = file, .subtitle = "Drawings"}).build(), 660);
    EXPECT_EQ(row.get_allocated_width(), 660);
    const auto name = drawnPlace("file_tile_name");
    ASSERT_TRUE(name);
    const auto* texts = drawnField("file_tile_name");
    // The name must end within the field that draws it, even though the full text would reach well
    // past it.
    EXPECT_LE(name->x + name->width, const_cast<TileTextField*>(texts)->get_allocated_width());
    EXPECT_EQ(drawnPlace("file_tile_type")->width, 140);
    EXPECT_EQ(drawnPlace("file_tile_date")->width, 110);
    auto* field = const_cast<TileTextField*>(texts);
    // The accessible name joins the drawn texts with commas and holds the whole file name, not the
    // shortened one on screen.
    EXPECT_EQ(std::string(field->get_accessible()->get_name()), *file->name + ", Drawings, 1 section");

    // A card's name takes two lines without a subtitle, one with it, and never more.
    place(FileTile({.file = file, .viewMode = FilesViewMode::gallery}).build(), 240);
    // Measured on the same card width and the same name, so the subtitle is the only difference
    // between the two heights.
    const int twoLines = drawnPlace("file_tile_name")->height;
    place(FileTile({.file = file, .viewMode = FilesViewMode::gallery, .subtitle = "Drawings"}).build(), 240);
    const int oneLine = drawnPlace("file_tile_name")->height;
    EXPECT_EQ(text("file_tile_subtitle"), "Drawings");
    EXPECT_GT(twoLines, oneLine);
    // Less than three single lines rules out a third line without fixing an exact height, which
    // would depend on the font.
    EXPECT_LT(twoLines, 3 * oneLine);
}

// A column whose text needs more than its width widens, and the next column moves along: nothing is cut or overlaps.
TEST_F(Tiles, DrawnColumnsWidenForTextsWiderThanThem) {
    // A field built by hand with one line of two texts: the first is given 20 pixels, far too few,
    // the second 30, with 12 between them.
    auto* field = Gtk::manage(new TileTextField(
        {TileTextLine{.texts = {{.name = "wide", .text = "a text far wider than its column", .width = 20},
                                {.name = "next", .text = "b", .width = 30, .xalign = 1}},
                      .gap = 12}},
        0));
    auto* row = Gtk::manage(new Gtk::Box());
    // Packed without expanding, so the field keeps the width it asks for while the row around it
    // fills the window.
    row->pack_start(*field, false, false);
    place(row);
    const auto places = field->places();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_GT(places[0].width, 20);
    // The second column starts from the width the first really took, not from the 20 it was given.
    EXPECT_EQ(places[1].x, places[0].x + places[0].width + 12);
    EXPECT_EQ(places[1].width, 30);
    // The field's own request has to include the widening, or the last column would be drawn
    // outside it.
    EXPECT_EQ(field->get_allocated_width(), places[1].x + 30);
}

TEST_F(Tiles, UidLineCopiesTheIdAloneAndSubtitleTakesItsPlace) {
    std::vector<std::string> messages;
    place(FileTile({.file = pdfFile("abc-123"), .onMessage = [&](std::string m) { messages.push_back(m); }}).build());
    EXPECT_EQ(text("tile_uid"), "UID: abc-123");
    testing_support::click(window, "tile_uid");
    // The message comes after the copy, which is asynchronous, so the loop has to run before
    // either can be checked.
    ASSERT_TRUE(pumpUntil([&] { return !messages.empty(); }));
    // The line reads "UID: abc-123", but only the id is copied, ready to be pasted into a search.
    EXPECT_EQ(clip->texts, std::vector<std::string>{"abc-123"});
    EXPECT_EQ(messages, std::vector<std::string>{"UID copied"});

    place(FileTile({.file = pdfFile(), .subtitle = "Drawings/Level 1"}).build());
    // The line under the name holds either the id or the subtitle, so giving a subtitle removes
    // the copy button altogether.
    EXPECT_EQ(findByName(window, "tile_uid"), nullptr);
    EXPECT_EQ(text("file_tile_subtitle"), "Drawings/Level 1");
    // An empty subtitle is no subtitle.
    place(FileTile({.file = pdfFile(), .subtitle = ""}).build());
    EXPECT_NE(findByName(window, "tile_uid"), nullptr);
}

TEST_F(Tiles, ActionsMenuEntriesSlotsAndSummaryLabel) {
    auto file = pdfFile();
    // A summary of nothing but white space counts as none, so the entry below still reads
    // "Generate" and not "Regenerate".
    file->summary = "  \n";
    int deleted = 0;
    place(FileTile({.file = file, .onDelete = [&] { ++deleted; }}).build());
    openMenu();
    // An entry exists only for a callback that was given, so one callback makes a menu of one.
    EXPECT_EQ(menuEntries(), std::vector<std::string>{"delete"});
    testing_support::click(window, "file_action_delete");
    EXPECT_EQ(deleted, 1);

    auto noop = [] {};
    place(FileTile({.file = file, .onGenerateSummary = noop}).build());
    openMenu();
    EXPECT_NE(testing_support::findLabelByText(window, "Generate summary"), nullptr);
    file->summary = "A ground floor plan.";
    // The file is shared and was changed after the last tile was built, so the tile is built again
    // to pick up the new label.
    place(FileTile({.file = file, .onGenerateSummary = noop}).build());
    openMenu();
    EXPECT_NE(testing_support::findLabelByText(window, "Regenerate summary"), nullptr);

    // Without an action the row keeps its empty 36 wide slot; the card has none.
    place(FileTile({.file = file}).build());
    auto* slot = dynamic_cast<Gtk::Box*>(findByName(window, "file_tile_menu_slot"));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->get_children().empty());
    // The empty slot keeps the columns of rows without a menu in line with those of rows that have
    // one.
    EXPECT_EQ(slot->get_allocated_width(), 36);
    place(FileTile({.file = file, .viewMode = FilesViewMode::gallery}).build());
    EXPECT_EQ(findByName(window, "file_tile_menu_slot"), nullptr);
    EXPECT_EQ(findByName(window, "file_actions"), nullptr);
}

TEST_F(Tiles, EachMenuEntryCallsItsCallbackInOrder) {
    std::vector<std::string> calls;
    // Makes a callback that records its label. The list is captured by reference so that all
    // callbacks write to the same one, the label by value because it is a parameter that ends with
    // the call.
    auto call = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
    for (FilesViewMode mode : {FilesViewMode::list, FilesViewMode::preview}) {
        // The list is shared by both modes, so it is emptied before the second round.
        calls.clear();
        const FileTile tile({.file = pdfFile(),
                             .viewMode = mode,
                             .onDelete = call("delete"),
                             .onDownload = call("download"),
                             .onShare = call("share"),
                             .onGenerateSummary = call("generate_summary"),
                             .onEditTags = call("edit_tags")});
        place(tile.build());
        openMenu();
        // The menu sets this order itself: the callbacks above are given with delete first, yet
        // delete comes last.
        const std::vector<std::string> order{"generate_summary", "edit_tags", "share", "download", "delete"};
        EXPECT_EQ(menuEntries(), order);
        EXPECT_EQ(findByName(window, "file_actions")->get_tooltip_text(), "File actions");
        for (const auto& value : order) {
            auto* menu = findByName(window, "file_actions_menu");
            ASSERT_NE(menu, nullptr);
            // Choosing an entry closes the menu, so it is opened again before the next one; the
            // first entry finds it open already.
            if (!menu->is_visible()) openMenu();
            testing_support::click(window, "file_action_" + value);
        }
        EXPECT_EQ(calls, order);
    }
}

TEST_F(Tiles, CheckboxTapAndActiveLook) {
    // Records every value reported, in order, so a report made twice or with the wrong value shows
    // up in the comparisons.
    std::vector<bool> changes;
    int taps = 0;
    place(FileTile({.file = pdfFile(),
                    .onTap = [&] { ++taps; },
                    .selected = true,
                    .onSelectedChanged = [&](bool value) { changes.push_back(value); }})
              .build());
    auto* check = dynamic_cast<TileCheck*>(findByName(window, "tile_checkbox"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->get_active());
    auto input = testing_support::InputDriver::of(*check);
    input.click(input.at(*check));
    // The box started selected, so the click reports the new state, false.
    EXPECT_EQ(changes, std::vector<bool>{false});
    // The checkbox's own click is not a tap on the row.
    EXPECT_EQ(taps, 0);
    // It took the focus, and Space toggles it as a check button's does.
    EXPECT_TRUE(check->is_focus());
    input.key(GDK_KEY_space);
    // The check changed its own state at the click, so Space turns it back on and reports true.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(taps, 0);
    check->set_inconsistent(true);
    check->set_active(false);
    check->set_active(true);
    // The three calls above add two reports, both false, although the check ends up active: while
    // the mark is inconsistent, turning it on is not reported as true.
    EXPECT_EQ(changes, (std::vector<bool>{false, true, false, false}));
    // Assistive tools read a check box and its state.
    auto accessible = check->get_accessible();
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->get_role(), Atk::ROLE_CHECK_BOX);
    // ATK hands over a new reference to the state set, which is why it is released below.
    AtkStateSet* states = atk_object_ref_state_set(accessible->gobj());
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_CHECKED));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_INDETERMINATE));
    g_object_unref(states);
}

// A PDF without a thumbnail: what the builder gives, else the 56 px red badge.
TEST_F(Tiles, ThumbnailChoice) {
    // Three files for the three sources: one with a stored thumbnail, one that is itself an image,
    // and a PDF with neither.
    auto withThumb = pdfFile("f1");
    withThumb->thumbnail = object("t1", "thumbs/t1.png", "image/png");
    auto photo = std::make_shared<AssessmentFile>("f2", "site.jpg", object("o2", "files/site.jpg", "image/jpeg"));
    auto plain = pdfFile("f3");
    int asked = 0;
    // Returns a managed label, so the card it is put into takes care of its lifetime. The text
    // names the file, which shows that the builder received the right one.
    FileThumbnailBuilder custom = [&](Gtk::Widget&, const AssessmentFile& file) -> Gtk::Widget* {
        ++asked;
        auto* label = Gtk::manage(new Gtk::Label("thumb of " + file.id));
        label->set_name("custom_thumb");
        return label;
    };
    FileThumbnailBuilder nothing = [&](Gtk::Widget&, const AssessmentFile&) -> Gtk::Widget* {
        ++asked;
        return nullptr;
    };

    place(FileTile({.file = withThumb, .viewMode = FilesViewMode::gallery, .thumbnailBuilder = custom}).build());
    // The widget is named after the thumbnail object's id, t1, so this also shows that the
    // thumbnail is loaded and not the PDF.
    EXPECT_NE(dynamic_cast<CachedS3Image*>(findByName(window, "file_grid_thumb_t1")), nullptr);
    place(FileTile({.file = photo, .viewMode = FilesViewMode::gallery, .thumbnailBuilder = custom}).build());
    EXPECT_NE(dynamic_cast<CachedS3Image*>(findByName(window, "file_grid_img_o2")), nullptr);
    // A stored thumbnail and an image file both come before the builder, so it has not been asked
    // so far.
    EXPECT_EQ(asked, 0);
    place(FileTile({.file = plain, .viewMode = FilesViewMode::gallery, .thumbnailBuilder = custom}).build());
    EXPECT_EQ(text("custom_thumb"), "thumb of f3");
    place(FileTile({.file = plain, .viewMode = FilesViewMode::gallery, .thumbnailBuilder = nothing}).build());
    // One call to each builder. A builder that returns null has been asked as well, and the card
    // then falls back to the placeholder.
    EXPECT_EQ(asked, 2);
    auto* placeholder = findByName(window, "file_grid_placeholder");
    ASSERT_NE(placeholder, nullptr);
    auto* badge = testing_support::findByType<FileIconBadge>(*placeholder);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->size(), 56);
    EXPECT_EQ(badge->color(), supportedFileTypeTint(SupportedFileType::pdf));
    // The first check ties the badge to the tint table, this one to a fixed colour, so a change in
    // the table is noticed too.
    EXPECT_EQ(badge->color(), 0xFFF44336u);
}

TEST_F(Tiles, CardStatusBadges) {
    // Each row gives the status, whether statuses are on, whether a badge is expected, whether it
    // holds a ring, and its tooltip.
    const struct {
        std::optional<ProcessingStatus> status;
        bool showStatus;
        bool badge;
        bool ring;
        const char* tooltip;
    } cases[] = {
        {std::nullopt, true, false, false, ""},
        {ProcessingStatus::succeeded, true, false, false, ""},
        {ProcessingStatus::errored, false, false, false, ""},
        {ProcessingStatus::indexing, true, true, true, "Indexing"},
        {ProcessingStatus::queued, true, true, false, "Queued"},
        {ProcessingStatus::errored, true, true, false, "Failed"},
    };
    for (const auto& c : cases) {
        auto file = pdfFile();
        file->status = c.status;
        place(FileTile({.file = file, .viewMode = FilesViewMode::gallery, .showStatus = c.showStatus}).build());
        auto* badge = findByName(window, "file_status_badge");
        // Fatal on a mismatch, because the lines below use the badge; rows that rightly have none
        // end at the next line.
        ASSERT_EQ(badge != nullptr, c.badge) << c.tooltip;
        if (!badge) continue;
        EXPECT_EQ(badge->get_tooltip_text(), c.tooltip);
        // The ring marks work under way: indexing has it, queued is still waiting and does not.
        EXPECT_EQ(findByName(*badge, "file_status_ring") != nullptr, c.ring) << c.tooltip;
        if (std::string(c.tooltip) == "Failed") {
            // Failed is also checked by the code point it draws, since without a ring the glyph is
            // all that tells one badge from another.
            EXPECT_EQ(docIconCodePoint(*findByName(*badge, "file_status_glyph")), U'\uE084');
        }
    }
}

TEST_F(Tiles, StagesShowOnlyWithStatusesOn) {
    auto file = pdfFile();
    // Stage labels need a succeeded file, so without this line the second half would pass for the
    // wrong reason.
    file->status = ProcessingStatus::succeeded;
    file->outlineStatus = "built";
    file->summaryStatus = "not_applicable";
    for (FilesViewMode mode : {FilesViewMode::list, FilesViewMode::gallery}) {
        place(FileTile({.file = file, .viewMode = mode, .showStatus = true}).build());
        EXPECT_EQ(text("file_stage_outline"), "Outline ready");
        EXPECT_FALSE(found("file_stage_summary"));
        // Statuses are off unless asked for, and the same file then shows no stages.
        place(FileTile({.file = file, .viewMode = mode}).build());
        EXPECT_FALSE(found("file_stage_outline"));
    }
}

TEST_F(Tiles, ClassificationOwnerChipAndEmptyName) {
    auto file = pdfFile();
    file->name = "";
    // The key ends in a slash, so the part after it is empty and cannot stand in for the missing
    // name.
    file->file = object("o1", "drawings/level-1/");
    file->pageRoles = {{"storey_plan", 2}, {"section", 1}};
    file->tags = {"Structural"};
    file->autoTags = {"structural", "Civil"};
    place(FileTile({.file = file, .ownerLabel = "Task: Roof", .ownerIsTask = true}).build());
    EXPECT_EQ(text("file_tile_name"), "");
    EXPECT_EQ(text("file_page_roles"), "2 plans \u00b7 1 section");
    ASSERT_NE(findByName(window, "file_tag_chips"), nullptr);
    // Three tags in two lists give two chips, as "Structural" and "structural" are the same tag
    // apart from case.
    EXPECT_EQ(fileTagChipPlaces(*findByName(window, "file_tag_chips")).size(), 2u);
    EXPECT_EQ(text("tile_owner_chip"), "Task: Roof");

    place(FileTile({.file = pdfFile(), .ownerLabel = ""}).build());
    // An empty owner label is treated like none, so no blank chip appears.
    EXPECT_FALSE(found("tile_owner_chip"));
    EXPECT_FALSE(found("file_page_roles"));
    EXPECT_EQ(findByName(window, "file_tag_chips"), nullptr);
}

TEST_F(Tiles, DescriptionTooltip) {
    auto file = pdfFile();
    // Only white space, which counts as no description: neither the tooltip flag nor a body is
    // set.
    file->description = " \n\t ";
    auto& blank = place(FileTile({.file = file}).build());
    EXPECT_FALSE(blank.get_has_tooltip());
    EXPECT_EQ(FileTile::tooltipBody(blank), nullptr);

    // Holds raw HTML and two links, of which the first has a scheme that descriptionLinkOpens
    // refuses. The spaces at both ends show that a padded description still gets its tooltip.
    file->description = "  Bold <b>x</b> and [go](javascript:alert(1)) or [site](https://example.com/a)  ";
    for (FilesViewMode mode : {FilesViewMode::list, FilesViewMode::gallery}) {
        // The launcher is shared by both rounds, so its record is emptied to keep the comparison
        // at the end exact.
        launcher->launched.clear();
        auto& tile = place(FileTile({.file = file, .viewMode = mode}).build());
        EXPECT_TRUE(tile.get_has_tooltip());
        // Taken straight from the tile, so the test need not hover and wait for GTK to show the
        // tooltip.
        Gtk::Widget* body = FileTile::tooltipBody(tile);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->get_name(), "file_description_tooltip");
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*body, "file_description_text"));
        ASSERT_NE(label, nullptr);
        // Raw HTML is shown as typed, never as markup.
        EXPECT_NE(std::string(label->get_text()).find("<b>x</b>"), std::string::npos) << label->get_text();
        EXPECT_FALSE(label->get_selectable());
        // Links are addressed by their position in the text, not by their target: 0 is "go" and 1
        // is "site". Both are activated through the signal that a click would send.
        for (int i = 0; i < 2; ++i) {
            const std::string uri = std::string(kMarkdownLinkPrefix) + std::to_string(i);
            gboolean handled = FALSE;
            g_signal_emit_by_name(label->gobj(), "activate-link", uri.c_str(), &handled);
        }
        pumpUntilIdle();
        // One address after two activations: the first link was refused, the second reached the
        // launcher unchanged.
        EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://example.com/a"});
    }
}

TEST_F(Tiles, FolderRowsAndCards) {
    // With one item and a fixed time, the count must read in the singular. The folder is changed
    // below and a new tile built from it each time.
    FolderItem folder{.label = "Drawings", .itemCount = 1, .createdAt = DateTime::utc(2025, 3, 5, 1, 7)};
    int deleted = 0;
    place(FolderTile({.folder = folder, .onDelete = [&] { ++deleted; }}).build());
    EXPECT_EQ(text("folder_tile_label"), "Drawings");
    EXPECT_EQ(text("folder_tile_type"), "Folder");
    EXPECT_EQ(text("folder_tile_count"), "1 file");
    auto* remove = findByName(window, "folder_tile_delete");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->get_tooltip_text(), "Delete folder");
    testing_support::click(window, "folder_tile_delete");
    EXPECT_EQ(deleted, 1);

    folder.itemCount = 2;
    // At 600 pixels the count and the date share one text, while at the default 900 above the
    // count stood by itself.
    place(FolderTile({.folder = folder}).build(), 600);
    EXPECT_TRUE(shown("folder_tile_count_date"));
    EXPECT_FALSE(shown("folder_tile_count"));
    EXPECT_EQ(findByName(window, "folder_tile_delete"), nullptr);
    // As in file rows, a slot 36 wide stays when there is no delete callback, so the columns do
    // not move.
    EXPECT_EQ(findByName(window, "folder_tile_delete_slot")->get_allocated_width(), 36);

    folder.itemCount = 0;
    place(FolderTile({.folder = folder, .viewMode = FilesViewMode::gallery}).build(), 240);
    EXPECT_EQ(text("folder_tile_count"), "0 files");
    EXPECT_EQ(text("folder_type_chip"), "Folder");
    EXPECT_EQ(findByName(window, "folder_tile_delete"), nullptr);
    // A card gets the button only with a callback and keeps no slot for it, and here the button
    // carries no tooltip.
    place(FolderTile({.folder = folder, .viewMode = FilesViewMode::gallery, .onDelete = [&] { ++deleted; }}).build(),
          240);
    ASSERT_NE(findByName(window, "folder_tile_delete"), nullptr);
    EXPECT_FALSE(findByName(window, "folder_tile_delete")->get_has_tooltip());
    testing_support::click(window, "folder_tile_delete");
    // One call from the row and one from the card, counted by the same variable.
    EXPECT_EQ(deleted, 2);
}

TEST_F(Tiles, ImageRowsAndCards) {
    // Has an id and nothing else, neither a name nor a stored object, so the tile has to fall back
    // on its own texts.
    auto unnamed = std::make_shared<AssessmentImage>("img-1");
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    place(ImageTile({.image = unnamed,
                     .onDelete = [&] { calls.push_back("delete"); },
                     .onDownload = [&] { calls.push_back("download"); },
                     .onMessage = [&](std::string m) { messages.push_back(m); }})
              .build());
    EXPECT_EQ(text("image_tile_name"), "Unnamed image");
    EXPECT_EQ(text("image_tile_type"), "Image");
    EXPECT_EQ(text("tile_uid"), "UID: img-1");
    EXPECT_EQ(findByName(window, "image_tile_download")->get_tooltip_text(), "Download");
    EXPECT_EQ(findByName(window, "image_tile_delete")->get_tooltip_text(), "Delete");
    testing_support::click(window, "image_tile_download");
    testing_support::click(window, "image_tile_delete");
    // Recorded in click order, which shows that each button reaches its own callback and not the
    // other's.
    EXPECT_EQ(calls, (std::vector<std::string>{"download", "delete"}));
    testing_support::click(window, "tile_uid");
    ASSERT_TRUE(pumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(clip->texts, std::vector<std::string>{"img-1"});

    place(ImageTile({.image = unnamed}).build());
    // Download and delete have separate slots, and each keeps its 36 pixels when its callback is
    // missing.
    for (const char* slot : {"image_tile_download_slot", "image_tile_delete_slot"}) {
        auto* box = dynamic_cast<Gtk::Box*>(findByName(window, slot));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->get_children().empty());
        EXPECT_EQ(box->get_allocated_width(), 36);
    }

    place(ImageTile({.image = unnamed, .viewMode = FilesViewMode::gallery}).build(), 240);
    // Without a stored object there is no picture to load, so the card draws the placeholder.
    // Cards also leave out the id line that rows have.
    EXPECT_NE(findByName(window, "image_grid_placeholder"), nullptr);
    EXPECT_EQ(text("image_type_chip"), "Image");
    EXPECT_EQ(findByName(window, "tile_uid"), nullptr);

    auto stored = std::make_shared<AssessmentImage>("img-2", object("o9", "images/roof.jpg", "image/jpeg"));
    stored->name = "Roof.jpg";
    place(ImageTile({.image = stored, .viewMode = FilesViewMode::gallery}).build(), 240);
    // The image widget is named after the stored object's id, o9, and not after the image's own
    // id, img-2.
    EXPECT_NE(dynamic_cast<CachedS3Image*>(findByName(window, "grid_img_o9")), nullptr);
    EXPECT_EQ(text("image_tile_name"), "Roof.jpg");
}

}  // namespace
