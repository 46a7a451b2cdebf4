#pragma once

// The file browser's view state and logic, without widgets: what the listing
// shows (search, tag filter, sort, pages), selection, focus, refresh,
// downloads and thumbnail address prefetch. The browser widget lays out what
// derive() gives and calls the actions below from its controls.

#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_enums.h"
#include "vondi_common/widgets/files/files_view_layout.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {
class Timer;
}

namespace vondi {

class S3Object;
struct PreviewPrefetchRequest;

inline constexpr std::size_t kFilesPageSize = 40;

struct FilesViewParams {
    engine::AsyncValue<FilesData> data = engine::AsyncValue<FilesData>::loading();
    FilesCapabilities capabilities;
    FilesCallbacks callbacks;
    FilesViewMode initialViewMode = FilesViewMode::gallery;
};

// One page of the listing: the folders on it and every source section with
// only its entries on it (possibly none).
struct FilesPagedListing {
    std::vector<FolderItem> folders;
    std::vector<FilesSection> sections;
    std::size_t totalItems = 0;
    std::size_t totalPages = 1;
    // The page shown, clamped.
    std::size_t page = 0;
};

// A tag and the number of listed files carrying it.
using FilesTagCount = std::pair<std::string, std::size_t>;

// What one layout with data shows.
struct FilesDerivedListing {
    bool searching = false;
    // No folders and no entries outside a search of the whole library: the
    // rest is left empty.
    bool showEmptyState = false;
    // Sorted; none while searching or without showFolders.
    std::vector<FolderItem> folders;
    bool showDirectoryPanel = false;
    double contentWidth = 0;
    bool wide = false;
    std::optional<FilesEntry> focusedEntry;
    bool showInspector = false;
    std::vector<FilesTagCount> tagCounts;
    // Entries matching the search, before the tag filter (the tag bar's total).
    std::size_t matchingEntries = 0;
    std::vector<FilesSection> filteredSections;
    // The folders among the tiles: none while the directory panel shows them.
    std::vector<FolderItem> listedFolders;
    FilesPagedListing listing;
};

class FilesViewState : public std::enable_shared_from_this<FilesViewState> {
public:
    static std::shared_ptr<FilesViewState> create(FilesViewParams params);
    ~FilesViewState();
    FilesViewState(const FilesViewState&) = delete;
    FilesViewState& operator=(const FilesViewState&) = delete;

    // New parameters from the host: only the focus is checked against them.
    void update(FilesViewParams params);
    // The view is gone: the search timer stops and no later result is applied.
    void dispose();
    bool mounted() const { return mounted_; }

    // Called after every change of the state (not for the derivation itself).
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    // Asked to show the listing from its top (a page change).
    void setOnScrollToTop(std::function<void()> onScrollToTop) { onScrollToTop_ = std::move(onScrollToTop); }

    const FilesViewParams& params() const { return params_; }
    FilesViewMode viewMode() const { return viewMode_; }
    FilesSortField sortField() const { return sortField_; }
    SortDirection sortDirection() const { return sortDirection_; }
    const std::string& searchText() const { return searchText_; }
    const std::string& searchQuery() const { return searchQuery_; }
    const std::optional<std::string>& selectedTag() const { return selectedTag_; }
    bool refreshing() const { return refreshing_; }
    bool downloadingSelection() const { return downloadingSelection_; }
    const std::vector<std::string>& selectedEntryIds() const { return selectedEntryIds_.items; }
    const std::vector<std::string>& selectedFolderKeys() const { return selectedFolderKeys_.items; }
    std::size_t page() const { return page_; }
    const std::optional<std::string>& focusedEntryId() const { return focusedEntryId_; }
    const std::vector<PreviewPrefetchRequest>& lastThumbnailRequests() const { return lastThumbnailRequests_; }

    // What a layout of width x height (the listing area) shows; none while
    // the value holds no data, not even earlier data. Runs the thumbnail
    // prefetch outside list mode.
    std::optional<FilesDerivedListing> derive(double width, double height);
    // previous (derived with the same search, tag, sort, page and focus) laid
    // out for another width: its matches, counts and sorted sections are kept.
    std::optional<FilesDerivedListing> rederive(const FilesDerivedListing& previous, double width);
    // The same, taking previous over: a resize copies none of its entries.
    std::optional<FilesDerivedListing> rederive(FilesDerivedListing&& previous, double width);

    bool searchesAllEntries(const FilesData& data) const;
    std::vector<FilesSection> sourceSections(const FilesData& data) const;
    std::vector<FilesEntry> filterAndSort(const std::vector<FilesEntry>& entries) const;
    static std::vector<FilesTagCount> tagCounts(const std::vector<FilesEntry>& entries);
    FilesPagedListing paginate(const std::vector<FolderItem>& folders, const std::vector<FilesSection>& sections) const;

    // Applied 300 ms after the last change.
    void onSearchChanged(std::string text);
    void clearSearch();
    void selectSortField(FilesSortField field);
    void selectTag(std::optional<std::string> tag);
    void goToPage(std::size_t page);
    void setViewMode(FilesViewMode mode);

    void toggleSelected(const std::string& entryId, bool selected);
    void toggleFolderSelected(const std::string& selectionKey, bool selected);
    void selectAll(const std::vector<FolderItem>& listedFolders, const std::vector<FilesSection>& filteredSections);
    void clearSelection();
    std::size_t selectionCount() const { return selectedEntryIds_.items.size() + selectedFolderKeys_.items.size(); }
    static std::size_t selectionTotal(const std::vector<FolderItem>& listedFolders,
                                      const std::vector<FilesSection>& filteredSections);
    bool allSelected(const std::vector<FolderItem>& listedFolders, const std::vector<FilesSection>& filteredSections) const;
    // Only while the value holds data.
    std::vector<FilesEntry> resolveSelectedEntries() const;
    std::vector<FolderItem> resolveSelectedFolders() const;

    void focusEntry(std::string entryId);
    void clearFocus();
    std::optional<FilesEntry> resolveFocusedEntry(const FilesData& data) const;

    engine::Future<void> refresh();
    engine::Future<void> downloadEntry(S3Object object, std::string displayName);
    engine::Future<void> downloadSelection();
    std::string archiveName() const;

    // Sends the entries' thumbnail requests unless they equal the last ones sent.
    void prefetchThumbnailUrls(const std::vector<FilesEntry>& entries);

private:
    explicit FilesViewState(FilesViewParams params);

    // Insertion order kept, lookups by hash.
    struct OrderedSet {
        std::vector<std::string> items;
        std::unordered_set<std::string> index;
        void add(const std::string& value);
        void remove(const std::string& value);
        void clear();
        bool contains(const std::string& value) const { return index.count(value) != 0; }
    };

    bool holdsData() const;
    // The source sections; the search-all section is built in `holder`.
    const std::vector<FilesSection>& sourceSectionsOf(const FilesData& data, std::vector<FilesSection>& holder) const;
    void applySearch(const std::string& text);
    void resetForNewFilter();
    void message(const std::string& text, bool isError) const;
    void changed() const;
    // The entries of `entries` passing the search and tag filter, given which ones match the search.
    // The search's matches, tag counts and filtered sections of derive.
    void deriveFiltered(const FilesData& data, FilesDerivedListing& out);
    // What derive works out from the width: the panels, the folders among the tiles and the page.
    // placed: out was laid out before (for another width), its page kept while the same folders are listed.
    void placeForWidth(const FilesData& data, FilesDerivedListing& out, double width, bool placed = false);
    std::vector<FilesEntry> filterAndSortMatched(const std::vector<FilesEntry>& entries,
                                                 const std::vector<bool>* matches) const;

    FilesViewParams params_;
    bool mounted_ = true;
    FilesViewMode viewMode_;
    FilesSortField sortField_ = FilesSortField::name;
    SortDirection sortDirection_ = SortDirection::ascending;
    std::string searchText_;
    std::string searchQuery_;
    std::optional<std::string> selectedTag_;
    bool refreshing_ = false;
    bool downloadingSelection_ = false;
    OrderedSet selectedEntryIds_;
    OrderedSet selectedFolderKeys_;
    std::size_t page_ = 0;
    std::vector<PreviewPrefetchRequest> lastThumbnailRequests_;
    std::optional<std::string> focusedEntryId_;
    std::unique_ptr<engine::Timer> searchDebounce_;
    std::function<void()> onChanged_;
    std::function<void()> onScrollToTop_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace vondi
