// The file browser's listing logic, selection, focus, refresh, downloads and
// thumbnail prefetch, driven through its own interface on a virtual clock.
#include "vondi_common/widgets/files/files_view_state.h"

#include "engine/async/clock.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/state.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace vondi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::ScriptedFileSelector;
using Value = engine::AsyncValue<FilesData>;

// Builds small file, image and folder records, wraps them in FilesData, and drives a
// FilesViewState through search, sorting, paging, selection, refresh and download. The fixture
// swaps the process-wide config, caches, log service and provider container for test ones and puts
// them back afterwards. Tests change the state by its methods or by update with new params, then
// read the outcome from derive, which also drops a vanished tag and starts the thumbnail prefetch.
// Timed work moves when a test steps the virtual clock, so a pending search or request needs an
// advance or settle before its effect is checked.
AssessmentFilePtr file(const std::string& id, const std::string& name, std::vector<std::string> tags = {},
                       std::optional<std::string> key = std::nullopt) {
    S3Object object("s3-" + id, "records-bucket", key.value_or("files/" + id));
    object.contentType = "application/pdf";
    auto out = std::make_shared<AssessmentFile>(id, name, object);
    out->tags = std::move(tags);
    return out;
}

// The id doubles as the name, so an image's place in a name-sorted listing is set by its id.
AssessmentImagePtr image(const std::string& id, const std::string& key) {
    S3Object object("s3-" + id, "records-bucket", key);
    object.contentType = "image/png";
    auto out = std::make_shared<AssessmentImage>(id, object);
    out->name = id;
    return out;
}

// The same name for both record kinds lets one list mix files and images.
FilesEntry entry(AssessmentFilePtr record) { return FilesEntry{.item = std::move(record)}; }
FilesEntry entry(AssessmentImagePtr record) { return FilesEntry{.item = std::move(record)}; }

// Zero padding keeps name order equal to number order for up to 1000 entries, so a page's first
// entry can be predicted: page index 1 starts at f040.
std::vector<FilesEntry> numbered(int count) {
    std::vector<FilesEntry> out;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        out.push_back(entry(file(name, name)));
    }
    return out;
}

// itemCount is derived from the two lists so that it can't disagree with them. The folder gets no
// path of its own, and the tests select it by the key "path:" followed by its label.
FolderItem folder(const std::string& label, std::vector<AssessmentFilePtr> files = {},
                  std::vector<AssessmentImagePtr> images = {}) {
    FolderItem out;
    out.label = label;
    out.files = std::move(files);
    out.images = std::move(images);
    out.itemCount = static_cast<std::int64_t>(out.files.size() + out.images.size());
    return out;
}

// Reduces entries to their names, so that order and membership are compared in a single
// expectation.
std::vector<std::string> names(const std::vector<FilesEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name());
    return out;
}

// Puts everything into one untitled section. The section exists even when there are no entries, so
// tests can index sections[0].
FilesData sectioned(std::vector<FilesEntry> entries, std::vector<FolderItem> folders = {}) {
    FilesData data;
    data.folders = std::move(folders);
    data.sections.push_back({std::nullopt, std::move(entries)});
    return data;
}

// Base for the state tests. Everything a FilesViewState reaches through globals is replaced in
// SetUp and restored in TearDown, so tests don't see each other's caches or settings.
class FilesState : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    // The log service that was installed before the test, kept so that TearDown can put it back.
    std::shared_ptr<AppLoggingService> previousLogs;
    // Text and error flag of each message the state reports, in order. Filled by the onMessage
    // callback that params installs.
    std::vector<std::pair<std::string, bool>> messages;
    // Copied into each params call, so a change made here reaches a state only with its next
    // create or update.
    FilesCapabilities capabilities{.showFolders = true, .showSearch = true, .showInspector = true};

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // Points the REST address at the fake backend, so requests made under these settings can
        // be answered and counted by the test.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // Signed addresses and files cached by an earlier test would otherwise satisfy a request
        // that this test expects to see.
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // A ready future, so getting a token adds no waiting. The same function serves for both
        // token arguments of the client wrapper.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        engine::ProviderContainerOptions options;
        options.overrides.push_back(
            httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token)));
        engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
    }
    void TearDown() override {
        // Queued work has to run while the test's log service, caches and container are still
        // installed; after the lines below it would meet the restored globals.
        testing_support::pumpUntilIdle();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    // Replaces any onMessage the caller set with the recorder. The other callbacks come from the
    // argument alone, so an update that passes none also removes those given at creation, such as
    // onRefresh.
    FilesViewParams params(Value data, FilesCallbacks callbacks = {}) {
        callbacks.onMessage = [this](const std::string& text, bool isError) { messages.emplace_back(text, isError); };
        return {.data = std::move(data), .capabilities = capabilities, .callbacks = std::move(callbacks)};
    }
    std::shared_ptr<FilesViewState> state(FilesData data, FilesCallbacks callbacks = {}) {
        return FilesViewState::create(params(Value::data(std::move(data)), std::move(callbacks)));
    }
    // Types the text and waits out the 300 ms debounce, so the query is applied on return. Tests
    // of the debounce itself call onSearchChanged directly.
    void search(FilesViewState& s, const std::string& text) {
        s.onSearchChanged(text);
        clock->advance(300ms);
        testing_support::pumpUntilIdle();
    }
    // Steps the virtual clock while waiting, since a future that depends on a timer would not
    // finish with the clock standing still.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // A record without a level reads as the empty string and so matches no named level, and one
    // without a message still counts, as an empty text.
    std::vector<std::string> logMessages(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
};

TEST_F(FilesState, EmptyDataShowsTheEmptyStateButAnEmptySearchOfTheLibraryDoesNot) {
    FilesData data = sectioned({});
    // A second, titled section that is also empty: having sections is not enough, it takes an
    // entry or a folder to leave the empty state.
    data.sections.push_back({"Other", {}});
    auto s = state(data);
    auto shown = s->derive(1200, 800);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->showEmptyState);

    // With searchEntries present, a query runs over this list instead of the sections. Here the
    // list has one entry that doesn't match, which must read as a search without hits, not as an
    // empty browser.
    data.searchEntries = std::vector<FilesEntry>{entry(file("a", "alpha"))};
    s->update(params(Value::data(data)));
    search(*s, "  zzz ");
    EXPECT_EQ(s->searchQuery(), "zzz");
    shown = s->derive(1200, 800);
    EXPECT_FALSE(shown->showEmptyState);
    EXPECT_TRUE(shown->searching);
    // Both original sections give way to a single result section, which stays in place with no
    // entries.
    ASSERT_EQ(shown->filteredSections.size(), 1u);
    EXPECT_EQ(shown->filteredSections[0].title, "Search results");
    EXPECT_TRUE(shown->filteredSections[0].entries.empty());
    EXPECT_TRUE(shown->tagCounts.empty());

    // Nothing at all: no data, nothing derived.
    s->update(params(Value::loading()));
    EXPECT_FALSE(s->derive(1200, 800));
}

TEST_F(FilesState, SearchIsDebouncedAndResetsPageSelectionAndFocus) {
    FilesData data = sectioned({entry(file("a", "Alpha")), entry(file("b", "Beta"))}, {folder("Plans")});
    auto s = state(data);
    // Sets up page, selection and focus so that the applied search has something to reset.
    s->toggleSelected("a", true);
    s->toggleFolderSelected("path:Plans", true);
    s->focusEntry("a");
    s->goToPage(1);

    s->onSearchChanged("al");
    clock->advance(200ms);
    // The second keystroke restarts the wait. After the next advance 400 ms have passed since the
    // first but only 200 since the second, so neither text is applied; the last 100 ms complete
    // the 300, and the trailing space is trimmed.
    s->onSearchChanged("alp ");
    clock->advance(200ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(s->searchQuery(), "");
    EXPECT_EQ(s->selectionCount(), 2u);
    clock->advance(100ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(s->searchQuery(), "alp");
    EXPECT_EQ(s->page(), 0u);
    // The reset covers folders as well as entries: both were selected above.
    EXPECT_EQ(s->selectionCount(), 0u);
    EXPECT_FALSE(s->focusedEntryId());

    // Without searchEntries the query filters the sections and the folders stay.
    const auto shown = s->derive(500, 800);
    EXPECT_FALSE(shown->searching);
    EXPECT_EQ(names(shown->filteredSections[0].entries), std::vector<std::string>{"Alpha"});
    ASSERT_EQ(shown->listedFolders.size(), 1u);
    EXPECT_EQ(shown->listedFolders[0].label, "Plans");

    s->toggleSelected("a", true);
    s->onSearchChanged("x");
    // Clearing takes effect at once, without the debounce, and resets the selection as an applied
    // search does.
    s->clearSearch();
    EXPECT_EQ(s->searchQuery(), "");
    EXPECT_EQ(s->searchText(), "");
    EXPECT_EQ(s->selectionCount(), 0u);
    // The pending timer went with the clear.
    clock->advance(300ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(s->searchQuery(), "");

    // A view that is gone applies no pending search.
    s->onSearchChanged("beta");
    s->dispose();
    clock->advance(300ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(s->searchQuery(), "");
}

// A page holds 40 items, folders first. With 30 folders and 30 entries, page 0 has all 30 folders
// and 10 entries, and page 1 the remaining 20. An empty listing still counts as one page, and
// exactly 40 entries don't open a second.
TEST_F(FilesState, PagesCountFoldersAsItemsAndClampWhenDataShrinks) {
    struct Case {
        int folders;
        int entries;
        std::size_t page;
        std::size_t totalPages;
        std::size_t foldersOnPage;
        std::size_t entriesOnPage;
    };
    const std::vector<Case> cases = {
        {0, 41, 0, 2, 0, 40}, {0, 41, 1, 2, 0, 1}, {40, 1, 0, 2, 40, 0}, {40, 1, 1, 2, 0, 1},
        {30, 30, 0, 2, 30, 10}, {30, 30, 1, 2, 0, 20}, {0, 0, 0, 1, 0, 0}, {0, 40, 0, 1, 0, 40},
    };
    for (const Case& c : cases) {
        std::vector<FolderItem> folders;
        for (int i = 0; i < c.folders; ++i) folders.push_back(folder("d" + std::to_string(100 + i)));
        auto s = state(sectioned(numbered(c.entries), folders));
        s->goToPage(c.page);
        // Calls paginate with the folders directly, so the directory panel, which would take them
        // off the page, plays no part.
        const FilesPagedListing listing = s->paginate(folders, s->params().data.value().sections);
        EXPECT_EQ(listing.totalPages, c.totalPages) << c.folders << "+" << c.entries;
        EXPECT_EQ(listing.folders.size(), c.foldersOnPage) << c.folders << "+" << c.entries << " p" << c.page;
        // The section is kept even when the folders fill the page, as with 40 folders and one
        // entry on page 0.
        ASSERT_EQ(listing.sections.size(), 1u);
        EXPECT_EQ(listing.sections[0].entries.size(), c.entriesOnPage) << c.folders << "+" << c.entries << " p" << c.page;
    }

    // Page 3 shown, then only two pages of data: page 2 is shown; asked for the top on the change.
    int scrolls = 0;
    auto s = state(sectioned(numbered(120)));
    s->setOnScrollToTop([&] { ++scrolls; });
    // Pages count from zero, so this is the third and last page of 120 entries.
    s->goToPage(2);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(s->derive(500, 800)->listing.page, 2u);
    // 60 entries make two pages. The state still asks for index 2, and derive shows index 1
    // instead: entries 40 to 59, hence 20 of them starting at f040.
    s->update(params(Value::data(sectioned(numbered(60)))));
    const auto shown = s->derive(500, 800);
    EXPECT_EQ(shown->listing.page, 1u);
    EXPECT_EQ(shown->listing.totalPages, 2u);
    EXPECT_EQ(shown->listing.sections[0].entries.size(), 20u);
    EXPECT_EQ(shown->listing.sections[0].entries.front().name(), "f040");
}

TEST_F(FilesState, SortsByFieldWithMissingDatesAs1970AndMissingSizesAsZero) {
    // The file builder leaves createdAt and size unset, so a record has a date or a size only
    // where this test assigns one.
    auto old = file("old", "c old");
    old->createdAt = DateTime::local(1960, 5, 1);
    auto recent = file("recent", "A recent");
    recent->createdAt = DateTime::local(2024, 1, 1);
    auto undated = file("undated", "b undated");
    undated->file->size = 10;
    recent->file->size = 5;
    // Built without a stored object at all, so sorting by type or size has to cope with a missing
    // file.
    auto noObject = std::make_shared<AssessmentFile>("none", std::string("D none"));
    auto s = state(sectioned({entry(old), entry(recent), entry(undated), entry(noObject)}));
    const auto& entries = s->params().data.value().sections[0].entries;

    // The default sort is by name and ignores case: by character code "D none" would come before
    // "b undated".
    EXPECT_EQ(names(s->filterAndSort(entries)), (std::vector<std::string>{"A recent", "b undated", "c old", "D none"}));
    s->selectSortField(FilesSortField::type);
    EXPECT_EQ(names(s->filterAndSort(entries)), (std::vector<std::string>{"A recent", "b undated", "c old", "D none"}));
    // Choosing the current field again flips the direction. Records tied on type are reversed too,
    // so the result is the exact mirror of the ascending one.
    s->selectSortField(FilesSortField::type);
    EXPECT_EQ(s->sortDirection(), SortDirection::descending);
    EXPECT_EQ(names(s->filterAndSort(entries)), (std::vector<std::string>{"D none", "c old", "b undated", "A recent"}));

    // Another field starts ascending; missing times sit at 1970, between 1960 and 2024.
    s->selectSortField(FilesSortField::date);
    EXPECT_EQ(s->sortDirection(), SortDirection::ascending);
    // Only the ends are checked: the two records without a date tie at 1970, and their order is
    // left open.
    const auto byDate = names(s->filterAndSort(entries));
    EXPECT_EQ(byDate.front(), "c old");
    EXPECT_EQ(byDate.back(), "A recent");

    // Sorting, unlike an applied search, leaves the page where it was.
    s->goToPage(1);
    s->selectSortField(FilesSortField::size);
    EXPECT_EQ(s->page(), 1u);
    const auto bySize = names(s->filterAndSort(entries));
    // c old and D none have no size (0), then 5, then 10.
    EXPECT_EQ(std::vector<std::string>(bySize.begin() + 2, bySize.end()), (std::vector<std::string>{"A recent", "b undated"}));
}

TEST_F(FilesState, TagCountsFilterAndAVanishedTagIsDropped) {
    auto plan = file("p", "plan", {"Plans", "a"});
    auto schedule = file("s", "schedules", {"a", "Schedules"});
    auto other = file("o", "other", {"B"});
    // The image carries no tags. It appears in the listing but adds nothing to the counts.
    auto s = state(sectioned({entry(plan), entry(schedule), entry(other), entry(image("i", "img/1.png"))}));
    // Count first, then the tag by character code ("B" before "a").
    const auto shown = s->derive(500, 800);
    EXPECT_EQ(shown->tagCounts,
              (std::vector<FilesTagCount>{{"a", 2}, {"B", 1}, {"Plans", 1}, {"Schedules", 1}}));

    s->toggleSelected("p", true);
    // Filtering by a tag clears the selection.
    s->selectTag("Plans");
    EXPECT_EQ(s->selectionCount(), 0u);
    EXPECT_EQ(names(s->derive(500, 800)->filteredSections[0].entries), std::vector<std::string>{"plan"});
    // Membership is exact.
    s->selectTag("plans");
    search(*s, "");
    s->selectTag("plans");
    // It is derive that drops a tag no listed entry carries, so selectedTag has to be read after
    // it. "plans" matches nothing here, because the tag is "Plans".
    EXPECT_FALSE(s->derive(500, 800)->filteredSections.empty());
    EXPECT_FALSE(s->selectedTag());

    s->selectTag("Plans");
    // The search leaves only the record tagged "a" and "Schedules", so "Plans" vanishes from the
    // counts. The entry is selected after the search, which would have cleared the selection.
    search(*s, "schedules");
    s->toggleSelected("s", true);
    const auto afterSearch = s->derive(500, 800);
    EXPECT_FALSE(s->selectedTag());
    // Nothing else reset by the drop.
    EXPECT_EQ(s->selectionCount(), 1u);
    EXPECT_EQ(names(afterSearch->filteredSections[0].entries), std::vector<std::string>{"schedules"});
}

// Across the directory panel's width the folders move between the panel and the page, and back.
TEST_F(FilesState, AResizeAcrossTheDirectoryPanelMovesTheFoldersOntoThePageAndBack) {
    // 45 entries alone split into 40 and 5. With the two folders on the page there are 47 items,
    // split into 40 and 7, so the page count stays at two while the contents of page 0 change.
    auto s = state(sectioned(numbered(45), {folder("Drawings"), folder("Photos")}));
    auto derived = s->derive(1200, 800);
    ASSERT_TRUE(derived);
    // 640 is the narrowest width here with the panel and 639 the widest without it. The steps
    // cross that limit in both directions, and 639 to 500 changes the width without crossing it.
    const struct {
        double width;
        bool panel;
        std::size_t foldersOnPage;
        std::size_t pages;
    } steps[] = {{1200, true, 0, 2}, {639, false, 2, 2}, {500, false, 2, 2}, {640, true, 0, 2}, {1000, true, 0, 2}};
    for (const auto& step : steps) {
        // The old listing is moved into rederive and replaced by its result, so each step builds
        // on the one before it and leftovers would carry over.
        derived = s->rederive(std::move(*derived), step.width);
        ASSERT_TRUE(derived);
        SCOPED_TRACE(step.width);
        EXPECT_EQ(derived->showDirectoryPanel, step.panel);
        EXPECT_EQ(derived->listing.folders.size(), step.foldersOnPage);
        EXPECT_EQ(derived->listing.totalPages, step.pages);
        // The same state derived from scratch is the reference for the reused listing.
        const auto fresh = s->derive(step.width, 800);
        EXPECT_EQ(derived->listing.totalItems, fresh->listing.totalItems);
        ASSERT_EQ(derived->listing.sections.size(), fresh->listing.sections.size());
        EXPECT_EQ(names(derived->listing.sections[0].entries), names(fresh->listing.sections[0].entries));
    }
}

TEST_F(FilesState, AListingLaidOutAgainForAnotherWidthMatchesAFreshOne) {
    std::vector<FilesEntry> entries;
    for (int n = 0; n < 90; ++n) {
        // Names and dates in different orders, so a stale sort shows.
        auto record = std::make_shared<AssessmentFile>(*file("f" + std::to_string(n),
                                                             "plan " + std::to_string(n % 7) + " #" + std::to_string(n),
                                                             {n % 2 ? "Plans" : "Schedules"}));
        // Spreads the dates over the first 28 days of January: n = 1 gives 37 % 28 = 9, so the
        // 10th, and n = 2 gives 18, so the 19th. With 90 records days repeat, which also tests how
        // ties are ordered.
        record->createdAt = DateTime::utc(2025, 1, 1 + (n * 37) % 28, 12, 0);
        entries.push_back(entry(AssessmentFilePtr(record)));
    }
    auto s = state(sectioned(entries));
    // Each step changes one input of the listing; a fresh state set the same way is the reference.
    struct Step {
        std::string query;
        std::optional<std::string> tag;
        bool sortByDate;
        double width;
        int page;
    } steps[] = {
        {"", std::nullopt, false, 1200, 0}, {"", std::nullopt, false, 700, 0}, {"", std::nullopt, false, 700, 1},
        {"plan 3", std::nullopt, false, 700, 0}, {"plan 3", "Plans", false, 1200, 0}, {"plan 3", "Plans", true, 900, 0},
        {"", "Schedules", true, 900, 1},
    };
    for (const Step& step : steps) {
        // One state lives through all the steps, while the reference is created anew in each. The
        // search comes before goToPage because applying a query puts the page back to 0.
        search(*s, step.query);
        s->selectTag(step.tag);
        // Selecting the current field again would flip the direction, so it is called only when
        // the field has to change.
        if ((s->sortField() == FilesSortField::date) != step.sortByDate)
            s->selectSortField(step.sortByDate ? FilesSortField::date : FilesSortField::name);
        s->goToPage(step.page);
        auto fresh = state(sectioned(entries));
        search(*fresh, step.query);
        fresh->selectTag(step.tag);
        if (step.sortByDate) fresh->selectSortField(FilesSortField::date);
        fresh->goToPage(step.page);
        // Derived at another width first, then laid out again for this one.
        const auto before = s->derive(step.width == 700 ? 1200 : 700, 800);
        // The starting width differs from the step's own, and together the two widths lie on
        // either side of the limits under test, so rederive can't simply hand its input back.
        ASSERT_TRUE(before);
        // Copied from, or taken over (as the view does), alike.
        const auto got = step.page == 0 ? s->rederive(*before, step.width)
                                        : s->rederive(FilesDerivedListing(*before), step.width);
        const auto want = fresh->derive(step.width, 800);
        EXPECT_EQ(got->contentWidth, want->contentWidth);
        SCOPED_TRACE(step.query + " / " + step.tag.value_or("-") + " / " + std::to_string(int(step.width)));
        ASSERT_TRUE(got && want);
        EXPECT_EQ(got->tagCounts, want->tagCounts);
        EXPECT_EQ(got->matchingEntries, want->matchingEntries);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got->filteredSections.size(), want->filteredSections.size());
        for (std::size_t i = 0; i < got->filteredSections.size(); ++i)
            EXPECT_EQ(names(got->filteredSections[i].entries), names(want->filteredSections[i].entries));
        ASSERT_EQ(got->listing.sections.size(), want->listing.sections.size());
        for (std::size_t i = 0; i < got->listing.sections.size(); ++i)
            EXPECT_EQ(names(got->listing.sections[i].entries), names(want->listing.sections[i].entries));
    }
}

TEST_F(FilesState, SelectionSpansPagesAndSurvivesNewDataButResolvesOnlyWithData) {
    // 41 entries are one more than a page holds, so selecting everything has to reach beyond the
    // page shown.
    const auto entries = numbered(41);
    FilesData data = sectioned(entries, {folder("Plans"), folder("Photos")});
    auto s = state(data);
    auto shown = s->derive(500, 800);
    // The total is taken from the lists before paging: 41 entries and 2 folders make 43. At width
    // 500 there is no directory panel, so the folders are among them.
    EXPECT_EQ(FilesViewState::selectionTotal(shown->listedFolders, shown->filteredSections), 43u);
    s->toggleSelected("f000", true);
    EXPECT_FALSE(s->allSelected(shown->listedFolders, shown->filteredSections));
    // Adds what is missing and keeps what is there: f000 is not counted twice.
    s->selectAll(shown->listedFolders, shown->filteredSections);
    EXPECT_EQ(s->selectionCount(), 43u);
    EXPECT_TRUE(s->allSelected(shown->listedFolders, shown->filteredSections));
    // Insertion order: the first selected stays first.
    EXPECT_EQ(s->selectedEntryIds().front(), "f000");
    s->toggleSelected("f005", false);
    EXPECT_EQ(s->selectionCount(), 42u);

    // Paging, sorting, the view mode and new data all leave the selection alone. Without f005 it
    // holds 40 entries and 2 folders.
    s->goToPage(1);
    s->selectSortField(FilesSortField::date);
    s->setViewMode(FilesViewMode::list);
    s->update(params(Value::data(data)));
    EXPECT_EQ(s->selectionCount(), 42u);
    EXPECT_EQ(s->resolveSelectedEntries().size(), 40u);
    EXPECT_EQ(s->resolveSelectedFolders().size(), 2u);

    // Reloading or failed, even with earlier data kept: nothing resolves.
    s->update(params(Value::data(data).asLoading()));
    EXPECT_TRUE(s->resolveSelectedEntries().empty());
    EXPECT_TRUE(s->resolveSelectedFolders().empty());
    // An error value that still carries the earlier data. Resolving depends on the value's state,
    // not just on whether data can be read from it.
    s->update(params(Value::error(std::make_exception_ptr(std::runtime_error("x"))).copyWithPrevious(Value::data(data))));
    EXPECT_TRUE(s->resolveSelectedEntries().empty());
    // The ids stay selected although nothing resolves at the moment.
    EXPECT_EQ(s->selectionCount(), 42u);
}

TEST_F(FilesState, FocusIsDroppedOnlyWhenNewDataLacksTheEntry) {
    FilesData data = sectioned({entry(file("a", "Alpha")), entry(file("b", "Beta"))});
    auto s = state(data);
    s->focusEntry("b");
    EXPECT_EQ(s->derive(1200, 800)->focusedEntry->name(), "Beta");

    FilesData without = sectioned({entry(file("a", "Alpha"))});
    // The data kept during loading already lacks "b", yet the focus stays, because a reload in
    // progress is not taken as the final answer.
    s->update(params(Value::data(without).asLoading()));
    EXPECT_EQ(s->focusedEntryId(), "b");
    s->update(params(Value::error(std::make_exception_ptr(std::runtime_error("x")))));
    EXPECT_EQ(s->focusedEntryId(), "b");
    s->update(params(Value::data(data)));
    EXPECT_EQ(s->focusedEntryId(), "b");
    // A settled data value without the entry is what drops the focus, and the inspector goes with
    // it.
    s->update(params(Value::data(without)));
    EXPECT_FALSE(s->focusedEntryId());
    EXPECT_FALSE(s->derive(1200, 800)->showInspector);
}

// The panel takes 240: a width of 1000 leaves 760 for the content and 900 leaves 660. The wide
// decision uses what is left, so 760 is wide and 660 is not.
TEST_F(FilesState, TheDirectoryPanelTakesItsWidthAndWideLayoutsShowTheInspector) {
    FilesData data = sectioned({entry(file("a", "Alpha"))}, {folder("Plans")});
    auto s = state(data);
    s->focusEntry("a");
    struct Case {
        double width;
        bool panel;
        double content;
        bool wide;
    };
    for (const Case& c : std::vector<Case>{{1000, true, 760, true}, {900, true, 660, false}, {639, false, 639, false},
                                           {720, true, 480, false}}) {
        const auto shown = s->derive(c.width, 800);
        EXPECT_EQ(shown->showDirectoryPanel, c.panel) << c.width;
        EXPECT_EQ(shown->contentWidth, c.content) << c.width;
        EXPECT_EQ(shown->wide, c.wide) << c.width;
        // With an entry focused throughout, the inspector follows the wide flag alone.
        EXPECT_EQ(shown->showInspector, c.wide) << c.width;
        // Folders shown in the panel are not among the tiles.
        EXPECT_EQ(shown->listedFolders.size(), c.panel ? 0u : 1u) << c.width;
    }
    // Without folders or breadcrumb, no panel: the whole width is content.
    s->update(params(Value::data(sectioned({entry(file("a", "Alpha"))}))));
    // At 800 a panel would leave only 560, which is not wide. Without folders the full 800 counts,
    // and it is.
    EXPECT_TRUE(s->derive(800, 800)->wide);
}

TEST_F(FilesState, RefreshRunsOnceAtATimeAndReportsAFailure) {
    int calls = 0;
    // Held open so that the second refresh is asked for while the first is still running.
    engine::Completer<void> pending;
    FilesCallbacks callbacks;
    callbacks.onRefresh = [&] {
        ++calls;
        return pending.future();
    };
    auto s = state(sectioned({}), callbacks);
    auto first = s->refresh();
    auto second = s->refresh();
    EXPECT_TRUE(s->refreshing());
    // The message shown to the user loses the "Exception: " prefix of the error text.
    pending.completeError(std::make_exception_ptr(std::runtime_error("Exception: offline")));
    settle(first);
    settle(second);
    // Both futures finish, but the handler ran once and the failure was reported once.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s->refreshing());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(std::string("Refresh failed: offline"), true));

    // Without a handler nothing happens.
    auto bare = state(sectioned({}));
    settle(bare->refresh());
    EXPECT_FALSE(bare->refreshing());
}

TEST_F(FilesState, ThumbnailAddressesAreAskedOncePerDistinctPageAndNotInListMode) {
    // The backend fails on purpose. The same request can then show that addresses are asked for in
    // one batch and that a failure ends up as a logged warning.
    backend.on("POST", "/go-api/s3-objects/download-urls",
               [](const LoggedRequest&) { return Reply::json(500, Json::object({{"message", "down"}})); });
    auto thumbed = file("t", "thumbed");
    // A thumbnail is an object of its own, and its key, not that of the file, is the one requested
    // below. An image is requested by its own key.
    thumbed->thumbnail = S3Object("thumb", "records-bucket", "thumbs/t.png");
    auto s = state(sectioned({entry(thumbed), entry(image("i", "img/i.png")), entry(file("plain", "plain.pdf"))}));
    // derive starts the prefetch. The second call lists the same page, so it must not send another
    // request.
    s->derive(800, 600);
    s->derive(800, 600);
    testing_support::settleOnVirtualClock(*clock, engine::delay(1s));
    ASSERT_EQ(s->lastThumbnailRequests().size(), 2u);
    // In listing order (by name): the photo, then the file's thumbnail; the plain PDF has none.
    EXPECT_TRUE(s->lastThumbnailRequests()[0] ==
                (PreviewPrefetchRequest{.assessmentImageId = "i", .bucket = "records-bucket", .key = "img/i.png"}));
    EXPECT_TRUE(s->lastThumbnailRequests()[1] ==
                (PreviewPrefetchRequest{.assessmentFileId = "t", .bucket = "records-bucket", .key = "thumbs/t.png"}));
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/s3-objects/download-urls").size(), 1u);
    const auto warnings = logMessages("warn");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().rfind("[FilesView] thumbnail URL prefetch failed: ", 0), 0u) << warnings.back();

    // Another page asks again, the same page again nothing; list mode asks nothing.
    std::vector<FilesEntry> photos;
    // 41 images make a page of 40 and a page of one, and the sizes of the last request batch below
    // show which page was asked for.
    for (int i = 0; i < 41; ++i) photos.push_back(entry(image("p" + std::to_string(100 + i), "img/" + std::to_string(i))));
    s->update(params(Value::data(sectioned(photos))));
    const auto posts = [&] {
        // Gives a started request a virtual second to arrive before counting, so that a missing
        // request can be told from a late one.
        testing_support::settleOnVirtualClock(*clock, engine::delay(1s));
        return backend.requestsTo("POST", "/go-api/s3-objects/download-urls").size();
    };
    s->derive(800, 600);
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(s->lastThumbnailRequests().size(), 40u);
    // The request for this page has failed by now, and deriving the page again still doesn't
    // repeat it.
    s->derive(800, 600);
    EXPECT_EQ(posts(), 2u);
    s->goToPage(1);
    s->derive(800, 600);
    EXPECT_EQ(posts(), 3u);
    EXPECT_EQ(s->lastThumbnailRequests().size(), 1u);
    s->setViewMode(FilesViewMode::list);
    s->goToPage(0);
    s->derive(800, 600);
    EXPECT_EQ(posts(), 3u);
}

// Downloads through a scripted save dialog and URL launcher.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // The addresses passed to launch, in order. Nothing is opened.
    std::vector<std::string> launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

// Adds a save dialog, a URL launcher and a temporary directory to the base fixture, so a download
// can run to its end without a desktop.
class FilesDownloads : public FilesState {
protected:
    ScriptedFileSelector dialog;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    fs::path dir;

    // The base runs first because it sets up the backend address and the client that the downloads
    // go through.
    void SetUp() override {
        FilesState::SetUp();
        engine::setDefaultBinaryMessenger(dialog.messenger());
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/quillory-files-state-XXXXXX";
        dir = ::mkdtemp(pattern);
        // The address handed out ends in the requested key: "top/t" leads to /blob/top/t. That
        // lets the tests tell from a request's path which object was fetched.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
        });
        // Each blob answers with its own path as content, so different keys give different files.
        backend.on("GET", "/blob/*", [](const LoggedRequest& request) { return Reply::text(200, request.path); });
    }
    // Undoes the additions before the base. The launcher and the messenger are process-wide and
    // would otherwise carry this test's fakes into the next one.
    void TearDown() override {
        url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<url_launcher::MethodChannelUrlLauncher>());
        engine::setDefaultBinaryMessenger(nullptr);
        fs::remove_all(dir);
        FilesState::TearDown();
    }
    // Covers the GET requests made since the test began. Sorting them keeps the expectation
    // independent of the order in which the objects are fetched.
    std::vector<std::string> blobKeys() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) {
            if (request.method == "GET") out.push_back(request.path);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FilesDownloads, OneObjectSelectedTwiceIsAPlainDownloadUnderTheFirstName) {
    // Two records for one stored object. Duplicates are found by where the object lies, not by id
    // or name, so a single object remains and goes to the launcher instead of into a zip.
    auto first = file("a", "Alpha", {}, "shared/key");
    auto second = file("b", "Beta", {}, "shared/key");
    auto s = state(sectioned({entry(first), entry(second)}, {folder("Empty")}));
    // "b" is selected first on purpose, yet the file is to be named after Alpha, which is listed
    // first.
    s->toggleSelected("b", true);
    s->toggleSelected("a", true);
    s->toggleFolderSelected("path:Empty", true);
    settle(s->downloadSelection());
    // Section order decides, not selection order.
    const auto posts = backend.requestsTo("POST", "/go-api/s3-objects/download-url");
    ASSERT_EQ(posts.size(), 1u);
    // Neither the name nor the key has an extension; the .pdf agrees with the content type the
    // builder sets.
    EXPECT_EQ(Json::parse(posts[0].body).value("filename", ""), "Alpha.pdf");
    EXPECT_EQ(Json::parse(posts[0].body).value("disposition", ""), "attachment");
    EXPECT_EQ(launcher->launched.size(), 1u);
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"Preparing download…", false}}));
    EXPECT_FALSE(s->downloadingSelection());
}

TEST_F(FilesDownloads, FoldersAddTheirFilesThenImagesAndTheArchiveIsNamedAfterTheLocation) {
    auto inFolder = file("f", "Inside", {}, "folder/f");
    auto photo = image("p", "folder/p.png");
    auto top = file("t", "Top", {}, "top/t");
    // "Top" is both selected itself and inside the folder, so it is reached twice but downloaded
    // once. Together with the folder's own file and image that makes the three files in the
    // messages.
    FilesData data = sectioned({entry(top)}, {folder("Site A", {inFolder, top}, {photo}), folder("Empty")});
    data.breadcrumb = {folder("Root"), folder("Site: 1")};
    auto s = state(data);
    // The archive takes the label of the last breadcrumb. The colon is still in the name here and
    // becomes an underscore in the file name the dialog offers.
    EXPECT_EQ(s->archiveName(), "Site: 1");
    s->toggleSelected("t", true);
    s->toggleFolderSelected("path:Site A", true);
    // The answer has to be scripted before the download starts. It points into the temporary
    // directory, so the zip is removed with it in TearDown.
    dialog.script({engine::Value::map({{"result", "selected"}, {"path", (dir / "out.zip").string()}})});
    settle(s->downloadSelection());
    ASSERT_FALSE(dialog.calls().empty());
    EXPECT_EQ(dialog.calls().back().args.lookup("title")->asString(), "Save Site_ 1.zip");
    EXPECT_EQ(blobKeys(), (std::vector<std::string>{"/blob/folder/f", "/blob/folder/p.png", "/blob/top/t"}));
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"Preparing 3 files for download…", false},
                                                                    {"Downloaded 3 files as a zip.", false}}));
    EXPECT_TRUE(fs::exists(dir / "out.zip"));

    // Cancelled: the archive was built but not saved, so nothing claims it was downloaded.
    messages.clear();
    dialog.script(ScriptedFileSelector::cancelled());
    settle(s->downloadSelection());
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"Preparing 3 files for download…", false}}));
    EXPECT_FALSE(s->downloadingSelection());
}

TEST_F(FilesDownloads, NothingDownloadableAndFailuresAreReportedAsErrors) {
    // The entry has no stored object and the folder has no files, so a selection of two items
    // yields nothing to fetch.
    auto s = state(sectioned({entry(std::make_shared<AssessmentFile>("bare", std::string("Bare")))}, {folder("Empty")}));
    s->toggleFolderSelected("path:Empty", true);
    s->toggleSelected("bare", true);
    settle(s->downloadSelection());
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"Nothing in the selection can be downloaded.", true}}));

    messages.clear();
    launcher = nullptr;
    // Reports failure by returning false, without an error, and the state must still treat that as
    // a failed download.
    class Refusing : public url_launcher::UrlLauncherPlatform {
    public:
        engine::Future<bool> launch(std::string) override { return engine::makeReadyFuture(false); }
        engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(false); }
    };
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<Refusing>());
    // The backend does hand out an address, so the failure comes from the launcher, after the
    // preparing message has already been shown.
    settle(s->downloadEntry(*file("x", "X")->file, "X"));
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"Preparing download…", false},
                                                                    {"Download failed: Could not open download URL", true}}));
}

}  // namespace
}  // namespace vondi
