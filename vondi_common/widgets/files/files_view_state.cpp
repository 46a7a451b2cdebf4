/*
 * Holds what a file browser shows and turns it into a ready listing for a given width. Host data
 * arrives through update(), user actions change small pieces of state and then call changed(), and
 * the next derive() reads all of it: it picks the source sections, matches the search, counts
 * tags, filters and sorts, then places panels and cuts out a page. Matching and sorting do not
 * depend on the width, so rederive() repeats just the placing step. Refreshes and downloads are
 * coroutines that keep the object alive and check mounted_ before they report back, because
 * dispose() may run while they wait.
 */
#include "vondi_common/widgets/files/files_view_state.h"

#include "engine/async/timer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/uploads/archive_download_service.h"
#include "vondi_common/uploads/document_download_service.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/files_text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <variant>

namespace vondi {

namespace {

// Used by onSearchChanged alone; clearSearch applies its empty query at once.
constexpr auto kSearchDebounce = std::chrono::milliseconds(300);

// The stored object a download of the entry takes: a file's object, a photo's image.
const S3Object* downloadObjectOf(const FilesEntry& entry) {
    // A file entry without a stored object gives null, which callers read as nothing to download
    // or a size of 0. The pointer refers into the entry's record, so it must not outlive that
    // record.
    if (const auto* file = entry.file()) return file->file ? &*file->file : nullptr;
    if (const auto* image = entry.image()) return image->image ? &*image->image : nullptr;
    return nullptr;
}

// Builds the address request for an entry's small picture, or nothing when it has none to show.
// The id field set tells a file from a photo; the other one keeps its default.
std::optional<PreviewPrefetchRequest> thumbnailRequest(const FilesEntry& entry) {
    if (const auto* file = entry.file()) {
        const S3Object* object = file->thumbnail ? &*file->thumbnail : nullptr;
        // Without a separate thumbnail an image file stands in for its own preview; other kinds of
        // file are left out.
        if (!object && entry.isImage() && file->file) object = &*file->file;
        if (!object) return std::nullopt;
        return PreviewPrefetchRequest{.assessmentFileId = file->id, .bucket = object->bucket, .key = object->key};
    }
    if (const auto* image = entry.image()) {
        if (!image->image) return std::nullopt;
        return PreviewPrefetchRequest{.assessmentImageId = image->id, .bucket = image->image->bucket, .key = image->image->key};
    }
    return std::nullopt;
}

// Takes the requests by value so the coroutine frame owns them while it is suspended. Nobody
// awaits the result, so a failure has to end here in the log instead of travelling on.
engine::Future<void> prefetchQuietly(std::vector<PreviewPrefetchRequest> requests) {
    try {
        co_await objectStore().prefetchPreviewUrls(std::move(requests));
    } catch (...) {
        logWarning("[FilesView] thumbnail URL prefetch failed: " + errorText(std::current_exception()));
    }
}

// For messages shown to the user; the log line above keeps the full error text.
std::string failureText(const std::exception_ptr& error) { return withoutExceptionPrefix(errorText(error)); }

}  // namespace

// items and index must hold the same values. A value already in the index is not appended again,
// so it keeps its first position and counts once.
void FilesViewState::OrderedSet::add(const std::string& value) {
    if (index.insert(value).second) items.push_back(value);
}

void FilesViewState::OrderedSet::remove(const std::string& value) {
    // Leaving early for an unknown value guarantees that the find below succeeds; erasing end()
    // would be undefined behaviour.
    if (index.erase(value) == 0) return;
    items.erase(std::find(items.begin(), items.end(), value));
}

void FilesViewState::OrderedSet::clear() {
    items.clear();
    index.clear();
}

// The constructor is private, so std::make_shared cannot reach it. Objects must be owned by a
// shared_ptr because shared_from_this() and weak_from_this() depend on it.
std::shared_ptr<FilesViewState> FilesViewState::create(FilesViewParams params) {
    return std::shared_ptr<FilesViewState>(new FilesViewState(std::move(params)));
}

// params_ is declared before viewMode_ and so is initialised first; the mode must be read from
// params_, as params has been moved from by then. Later updates do not touch the mode, so the
// user's choice outlasts new host data.
FilesViewState::FilesViewState(FilesViewParams params)
    : params_(std::move(params)),
      viewMode_(params_.initialViewMode),
      searchDebounce_(std::make_unique<engine::Timer>()),
      cache_(std::make_unique<Cache>()) {}

// Defined here because the header only forward-declares engine::Timer, and deleting it through
// unique_ptr needs the complete type.
FilesViewState::~FilesViewState() = default;

// Page, selection, search, tag and sort survive new data. Selected ids whose entries are gone stay
// in the set but resolve to nothing.
void FilesViewState::update(FilesViewParams params) {
    params_ = std::move(params);
    // The cache is keyed by record addresses. Once old records are freed a new one may get the
    // same address, and a kept cache would then hand it the old record's name and tags.
    cache_ = std::make_unique<Cache>();
    // A loading or failed value keeps the focus: its entry may come back.
    if (focusedEntryId_ && holdsData() && !resolveFocusedEntry(params_.data.value())) focusedEntryId_.reset();
    changed();
}

// Coroutines already running still finish, since they hold their own shared pointer, but message()
// and changed() do nothing once mounted_ is false. Clearing the callbacks also releases whatever
// they captured.
void FilesViewState::dispose() {
    mounted_ = false;
    searchDebounce_->cancel();
    onChanged_ = nullptr;
    onScrollToTop_ = nullptr;
}

// Stricter than hasValue(), which derive() uses: a value that is reloading or has failed may still
// carry earlier data. That data can be shown, but selection and focus are not resolved against it.
bool FilesViewState::holdsData() const {
    const auto& data = params_.data;
    return data.hasValue() && !data.isLoading() && !data.hasError();
}

void FilesViewState::message(const std::string& text, bool isError) const {
    if (mounted_ && params_.callbacks.onMessage) params_.callbacks.onMessage(text, isError);
}

// Every public action that alters the listing ends here, so a caller making several changes gets
// one call per action.
void FilesViewState::changed() const {
    if (mounted_ && onChanged_) onChanged_();
}

// Without searchEntries from the host the query still works, but it filters the current sections
// instead of the whole library.
bool FilesViewState::searchesAllEntries(const FilesData& data) const {
    return !searchQuery_.empty() && data.searchEntries.has_value();
}

// Returns a copy, which stays valid after the local holder is gone.
std::vector<FilesSection> FilesViewState::sourceSections(const FilesData& data) const {
    std::vector<FilesSection> holder;
    return sourceSectionsOf(data, holder);
}

// The result refers either to data or to holder, so both must outlive its use and holder must not
// be changed meanwhile.
const std::vector<FilesSection>& FilesViewState::sourceSectionsOf(const FilesData& data,
                                                                  std::vector<FilesSection>& holder) const {
    // The data's own sections are read in place: a large library is not copied per layout.
    if (!searchesAllEntries(data)) return data.sections;
    // The entries put here are not yet filtered; the later matching step still tests them against
    // the query.
    holder = {FilesSection{"Search results", *data.searchEntries}};
    return holder;
}

// Passing null makes the shared routine test the search itself, as no matches were worked out
// beforehand.
std::vector<FilesEntry> FilesViewState::filterAndSort(const std::vector<FilesEntry>& entries) const {
    return filterAndSortMatched(entries, nullptr);
}

// What the listing works out per record once for a given data set: the
// lower-cased name and the display tags (as ids). Like an entry's search
// text, it is kept while the host's data stays the same and dropped with
// new parameters.
struct FilesViewState::Cache {
    // Keys are plain addresses that own nothing; they hold good while the records of the current
    // data live.
    std::unordered_map<const void*, std::string> loweredNames;
    std::unordered_map<const AssessmentFile*, std::vector<std::uint32_t>> tagIds;
    std::unordered_map<std::string, std::uint32_t> tagIndex;
    // A tag's id is its position here, so this list and tagIndex must grow together.
    std::vector<std::string> tagNames;

    // Either kind of record is reduced to its address, so files and photos can share one map.
    static const void* recordOf(const FilesEntry& entry) {
        return std::visit([](const auto& pointer) -> const void* { return pointer.get(); }, entry.item);
    }
    const std::string& loweredName(const FilesEntry& entry) {
        // The reference returned stays valid when the map grows, since unordered_map never moves
        // its elements. The name sort depends on this: it keeps string_views of earlier names
        // while later ones are added.
        auto [at, inserted] = loweredNames.try_emplace(recordOf(entry));
        if (inserted) at->second = files_text::loweredForMatching(entry.name());
        return at->second;
    }
    // Ids are handed out in order of first sight: a file tagged roof and wall gets 0 and 1, and a
    // next one tagged wall and door gets 1 and 2. A file without tags stores an empty list, so it
    // is not asked again.
    const std::vector<std::uint32_t>& tagsOf(const AssessmentFile& file) {
        auto [at, inserted] = tagIds.try_emplace(&file);
        if (inserted) {
            for (std::string& tag : file.displayTags()) {
                auto [known, added] = tagIndex.try_emplace(std::move(tag), static_cast<std::uint32_t>(tagNames.size()));
                if (added) tagNames.push_back(known->first);
                at->second.push_back(known->second);
            }
        }
        return at->second;
    }
    // Knows the tags of files already passed to tagsOf; for any other tag it returns nothing.
    std::optional<std::uint32_t> tagId(const std::string& tag) const {
        const auto found = tagIndex.find(tag);
        if (found == tagIndex.end()) return std::nullopt;
        return found->second;
    }
};

// Works on indexes and small sort keys, and copies entries once at the end, in final order. When
// matches is given it must be as long as entries, because it is read by the same index.
std::vector<FilesEntry> FilesViewState::filterAndSortMatched(const std::vector<FilesEntry>& entries,
                                                             const std::vector<bool>* matches) const {
    Cache& cache = *cache_;
    // Sorting by type uses the name as its key as well.
    const bool byName = sortField_ == FilesSortField::name || sortField_ == FilesSortField::type;
    // Stands in for a missing creation date, so undated entries sort as if created at the start of
    // 1970.
    const std::int64_t epoch = DateTime::local(1970).microsecondsSinceEpoch();
    // Looked up once the entries' tags are known; a tag no file carries passes nothing.
    std::optional<std::uint32_t> tag;
    std::vector<std::uint32_t> passing;
    passing.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FilesEntry& entry = entries[i];
        const bool matched = matches ? (*matches)[i] : (searchQuery_.empty() || entry.matchesSearch(searchQuery_));
        if (!matched) continue;
        if (selectedTag_) {
            const auto* file = entry.file();
            // Tags are read from files alone, so an active tag filter drops photos.
            if (!file) continue;
            const auto& ids = cache.tagsOf(*file);
            // tagsOf must come first, because in a fresh cache the tag has no id until a file
            // carrying it has been read. While the lookup fails it is repeated for the next file,
            // which may add the tag.
            if (!tag) tag = cache.tagId(*selectedTag_);
            if (!tag || std::find(ids.begin(), ids.end(), *tag) == ids.end()) continue;
        }
        passing.push_back(static_cast<std::uint32_t>(i));
    }
    const bool descending = sortDirection_ == SortDirection::descending;
    std::vector<FilesEntry> out;
    out.reserve(passing.size());
    if (byName) {
        std::vector<std::pair<std::string_view, std::uint32_t>> keys;
        keys.reserve(passing.size());
        for (std::uint32_t i : passing) keys.emplace_back(cache.loweredName(entries[i]), i);
        // Descending swaps the operands instead of negating the result. A negated less-than would
        // be true for equal keys, which breaks the strict ordering std::sort requires.
        std::sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
            return descending ? b.first < a.first : a.first < b.first;
        });
        for (const auto& key : keys) out.push_back(entries[key.second]);
        return out;
    }
    std::vector<std::pair<std::int64_t, std::uint32_t>> keys;
    keys.reserve(passing.size());
    for (std::uint32_t i : passing) {
        const FilesEntry& entry = entries[i];
        std::int64_t number = 0;
        if (sortField_ == FilesSortField::date) {
            std::optional<DateTime> created;
            if (const auto* file = entry.file()) created = file->createdAt;
            if (const auto* image = entry.image()) created = image->createdAt;
            number = created ? created->microsecondsSinceEpoch() : epoch;
        } else {
            const S3Object* object = downloadObjectOf(entry);
            // An entry with no object, or one of unknown size, sorts as 0 bytes.
            number = object && object->size ? *object->size : 0;
        }
        keys.emplace_back(number, i);
    }
    std::sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (const auto& key : keys) out.push_back(entries[key.second]);
    return out;
}

// Counts over the entries given, without looking at search or tag filter. Photos add nothing.
std::vector<FilesTagCount> FilesViewState::tagCounts(const std::vector<FilesEntry>& entries) {
    std::unordered_map<std::string, std::size_t> counts;
    for (const FilesEntry& entry : entries) {
        const auto* file = entry.file();
        if (!file) continue;
        for (std::string& tag : file->displayTags()) ++counts[std::move(tag)];
    }
    std::vector<FilesTagCount> out(counts.begin(), counts.end());
    std::sort(out.begin(), out.end(), [](const FilesTagCount& a, const FilesTagCount& b) {
        // Most used first, equal counts by name: roof 3, wall 1, door 3 becomes door, roof, wall.
        // deriveFiltered uses the same order.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return out;
}

// Treats folders and all sections as one long row and cuts a window of 40 from it. With 5 folders
// and sections of 30 and 50 there are 85 items on 3 pages; page 1 covers 40 to 79, so no folders,
// nothing of the first section, and entries 5 to 44 of the second.
FilesPagedListing FilesViewState::paginate(const std::vector<FolderItem>& folders,
                                           const std::vector<FilesSection>& sections) const {
    FilesPagedListing out;
    out.totalItems = folders.size();
    for (const FilesSection& section : sections) out.totalItems += section.entries.size();
    // Rounds up, and an empty listing still has one page, which keeps totalPages - 1 below from
    // wrapping around.
    out.totalPages = std::max<std::size_t>(1, (out.totalItems + kFilesPageSize - 1) / kFilesPageSize);
    // The page shown is clamped while page_ itself stays as it was, so a listing that shrinks
    // shows its last page.
    out.page = std::min(page_, out.totalPages - 1);
    const std::size_t from = out.page * kFilesPageSize;
    const std::size_t to = from + kFilesPageSize;
    // Keeps both ends inside the vector; from and to may lie far beyond the number of folders.
    const auto clamp = [](std::size_t value, std::size_t limit) { return std::min(value, limit); };
    out.folders.assign(folders.begin() + static_cast<std::ptrdiff_t>(clamp(from, folders.size())),
                       folders.begin() + static_cast<std::ptrdiff_t>(clamp(to, folders.size())));
    std::size_t offset = folders.size();
    for (const FilesSection& section : sections) {
        const std::size_t n = section.entries.size();
        // from − offset and to − offset, clamped to 0..n.
        const std::size_t start = from <= offset ? 0 : clamp(from - offset, n);
        const std::size_t end = to <= offset ? 0 : clamp(to - offset, n);
        FilesSection paged{section.title, {}};
        if (start < end) {
            paged.entries.assign(section.entries.begin() + static_cast<std::ptrdiff_t>(start),
                                 section.entries.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Sections with nothing on this page are added too, so positions here match those of the
        // source sections.
        out.sections.push_back(std::move(paged));
        // Advances by the full section size, not by what was shown, because positions count the
        // whole listing.
        offset += n;
    }
    return out;
}

// Fills the counts and sections of out, which must start empty since they are appended to. It may
// also clear selectedTag_, and does so without calling changed(), as it runs inside a derivation.
void FilesViewState::deriveFiltered(const FilesData& data, FilesDerivedListing& out) {
    std::vector<FilesSection> searchHolder;
    const std::vector<FilesSection>& sections = sourceSectionsOf(data, searchHolder);
    // Whether each entry matches the search, worked out once for the tag counts and the filter.
    Cache& cache = *cache_;
    std::vector<std::vector<bool>> matches(sections.size());
    // Sized for the tags known so far; the loop below extends it when tagsOf hands out a new id.
    std::vector<std::size_t> counts(cache.tagNames.size());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& entries = sections[s].entries;
        matches[s].resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const bool matched = searchQuery_.empty() || entries[i].matchesSearch(searchQuery_);
            matches[s][i] = matched;
            // Photos count here too, although they have no part in the tag counts.
            if (matched) ++out.matchingEntries;
            const auto* file = matched ? entries[i].file() : nullptr;
            if (!file) continue;
            for (std::uint32_t id : cache.tagsOf(*file)) {
                if (id >= counts.size()) counts.resize(id + 1);
                ++counts[id];
            }
        }
    }
    for (std::uint32_t id = 0; id < counts.size(); ++id) {
        // The cache may know tags from entries that the current search leaves out; their zero
        // counts are skipped.
        if (counts[id] > 0) out.tagCounts.emplace_back(cache.tagNames[id], counts[id]);
    }
    std::sort(out.tagCounts.begin(), out.tagCounts.end(), [](const FilesTagCount& a, const FilesTagCount& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Has to run before the filter below, which reads selectedTag_; otherwise a vanished tag would
    // leave an empty listing with no tag in the counts to explain it.
    if (selectedTag_ && std::none_of(out.tagCounts.begin(), out.tagCounts.end(),
                                     [&](const FilesTagCount& count) { return count.first == *selectedTag_; })) {
        // Its files are gone from the listing: the filter goes with them, nothing else resets.
        selectedTag_.reset();
    }
    for (std::size_t s = 0; s < sections.size(); ++s) {
        out.filteredSections.push_back({sections[s].title, filterAndSortMatched(sections[s].entries, &matches[s])});
    }
}

// Needs focusedEntry, folders and filteredSections in out already. The order inside matters as
// well: the directory panel decides the content width, and that width decides whether there is
// room for the inspector.
void FilesViewState::placeForWidth(const FilesData& data, FilesDerivedListing& out, double width, bool placed) {
    const FilesCapabilities& capabilities = params_.capabilities;
    const bool panelBefore = out.showDirectoryPanel;
    out.showDirectoryPanel = !out.searching && capabilities.showFolders &&
                             (!data.breadcrumb.empty() || !out.folders.empty()) && width >= kFilesDirectoryPanelMinWidth;
    out.contentWidth = out.showDirectoryPanel ? width - kFilesDirectoryPanelWidth : width;
    out.wide = out.contentWidth >= kFilesWideContentWidth;
    out.showInspector = capabilities.showInspector && out.focusedEntry && out.wide;
    // The same folders listed: the page (and what it prefetched) is the same at any width.
    if (placed && panelBefore == out.showDirectoryPanel) return;
    // Folders shown in the panel are taken out of the tiles, so the item total and the page
    // borders shift and paging must be redone.
    out.listedFolders = out.showDirectoryPanel ? std::vector<FolderItem>{} : out.folders;
    out.listing = paginate(out.listedFolders, out.filteredSections);
    // Covers the entries of the page shown, not the whole listing, and is skipped in list mode.
    if (viewMode_ != FilesViewMode::list) {
        std::vector<FilesEntry> shown;
        for (const FilesSection& section : out.listing.sections) shown.insert(shown.end(), section.entries.begin(), section.entries.end());
        prefetchThumbnailUrls(shown);
    }
}

std::optional<FilesDerivedListing> FilesViewState::rederive(const FilesDerivedListing& previous, double width) {
    // A listing derived as empty carries no sections to lay out again, so it is derived afresh.
    if (!params_.data.hasValue() || previous.showEmptyState) return derive(width, 0);
    FilesDerivedListing out = previous;
    placeForWidth(params_.data.value(), out, width, true);
    return out;
}

std::optional<FilesDerivedListing> FilesViewState::rederive(FilesDerivedListing&& previous, double width) {
    // On this path previous has not been moved from yet; the move happens below, once its contents
    // are known to be usable.
    if (!params_.data.hasValue() || previous.showEmptyState) return derive(width, 0);
    FilesDerivedListing out = std::move(previous);
    placeForWidth(params_.data.value(), out, width, true);
    return out;
}

// Not a pure read: it can drop a stale tag filter and start a thumbnail prefetch.
std::optional<FilesDerivedListing> FilesViewState::derive(double width, double /*height*/) {
    if (!params_.data.hasValue()) return std::nullopt;
    const FilesData& data = params_.data.value();
    const FilesCapabilities& capabilities = params_.capabilities;
    FilesDerivedListing out;
    out.searching = searchesAllEntries(data);
    // While the whole library is searched, an empty current folder must not hide the results.
    if (!out.searching && data.isEmpty()) {
        out.showEmptyState = true;
        return out;
    }
    if (capabilities.showFolders && !out.searching) out.folders = sortFolderItems(data.folders, sortField_, sortDirection_);
    // Resolved before placeForWidth, which shows the inspector only for a focused entry that was
    // found.
    out.focusedEntry = resolveFocusedEntry(data);
    deriveFiltered(data, out);
    placeForWidth(data, out, width);
    return out;
}

// The typed text is stored at once, while the query the listing uses changes when the timer fires.
void FilesViewState::onSearchChanged(std::string text) {
    searchText_ = std::move(text);
    std::weak_ptr<FilesViewState> weak = weak_from_this();
    // The timer belongs to this object, so a shared pointer in its callback would form a cycle;
    // the weak one lets the view go. The text is captured by value.
    searchDebounce_->start(kSearchDebounce, [weak, text = searchText_] {
        if (auto self = weak.lock(); self && self->mounted_) self->applySearch(text);
    });
}

void FilesViewState::clearSearch() {
    // Cancelled first, or a pending timer would bring the old text back after the clear.
    searchDebounce_->cancel();
    searchText_.clear();
    applySearch("");
}

void FilesViewState::applySearch(const std::string& text) {
    // Text of blanks alone becomes an empty query, which means no search.
    searchQuery_ = std::string(trimWhitespace(text));
    resetForNewFilter();
    changed();
}

// Page, selection and focus refer to the listing before the change, so they go; tag, sort and view
// mode stay.
void FilesViewState::resetForNewFilter() {
    page_ = 0;
    selectedEntryIds_.clear();
    selectedFolderKeys_.clear();
    focusedEntryId_.reset();
}

// Choosing the current field flips the direction, and a new field starts ascending: name, name,
// size gives name descending and then size ascending. Page and selection are kept.
void FilesViewState::selectSortField(FilesSortField field) {
    if (field == sortField_) {
        sortDirection_ = sortDirection_ == SortDirection::ascending ? SortDirection::descending : SortDirection::ascending;
    } else {
        sortField_ = field;
        sortDirection_ = SortDirection::ascending;
    }
    changed();
}

// An empty optional lifts the filter.
void FilesViewState::selectTag(std::optional<std::string> tag) {
    selectedTag_ = std::move(tag);
    resetForNewFilter();
    changed();
}

void FilesViewState::goToPage(std::size_t page) {
    // Stored without a range check; paginate() limits the page when it is shown.
    page_ = page;
    changed();
    if (mounted_ && onScrollToTop_) onScrollToTop_();
}

void FilesViewState::setViewMode(FilesViewMode mode) {
    viewMode_ = mode;
    changed();
}

void FilesViewState::toggleSelected(const std::string& entryId, bool selected) {
    selected ? selectedEntryIds_.add(entryId) : selectedEntryIds_.remove(entryId);
    changed();
}

void FilesViewState::toggleFolderSelected(const std::string& selectionKey, bool selected) {
    selected ? selectedFolderKeys_.add(selectionKey) : selectedFolderKeys_.remove(selectionKey);
    changed();
}

// Adds to the selection instead of replacing it. Given sections before paging, it also selects
// entries on pages not shown.
void FilesViewState::selectAll(const std::vector<FolderItem>& listedFolders,
                               const std::vector<FilesSection>& filteredSections) {
    for (const FolderItem& folder : listedFolders) selectedFolderKeys_.add(folder.selectionKey());
    for (const FilesSection& section : filteredSections) {
        for (const FilesEntry& entry : section.entries) selectedEntryIds_.add(entry.id());
    }
    changed();
}

void FilesViewState::clearSelection() {
    selectedEntryIds_.clear();
    selectedFolderKeys_.clear();
    changed();
}

std::size_t FilesViewState::selectionTotal(const std::vector<FolderItem>& listedFolders,
                                           const std::vector<FilesSection>& filteredSections) {
    std::size_t total = listedFolders.size();
    for (const FilesSection& section : filteredSections) total += section.entries.size();
    return total;
}

// Compares numbers, not ids; with nothing listed and nothing selected it is true.
bool FilesViewState::allSelected(const std::vector<FolderItem>& listedFolders,
                                 const std::vector<FilesSection>& filteredSections) const {
    return selectionCount() >= selectionTotal(listedFolders, filteredSections);
}

// The result follows the listing's order, not the order of selection, and ids with no entry in the
// current source are skipped.
std::vector<FilesEntry> FilesViewState::resolveSelectedEntries() const {
    std::vector<FilesEntry> out;
    if (!holdsData()) return out;
    std::vector<FilesSection> searchHolder;
    for (const FilesSection& section : sourceSectionsOf(params_.data.value(), searchHolder)) {
        for (const FilesEntry& entry : section.entries) {
            if (selectedEntryIds_.contains(entry.id())) out.push_back(entry);
        }
    }
    return out;
}

std::vector<FolderItem> FilesViewState::resolveSelectedFolders() const {
    std::vector<FolderItem> out;
    if (!holdsData()) return out;
    for (const FolderItem& folder : params_.data.value().folders) {
        if (selectedFolderKeys_.contains(folder.selectionKey())) out.push_back(folder);
    }
    return out;
}

// The id is not checked here; an unknown one simply resolves to no focused entry.
void FilesViewState::focusEntry(std::string entryId) {
    focusedEntryId_ = std::move(entryId);
    changed();
}

void FilesViewState::clearFocus() {
    focusedEntryId_.reset();
    changed();
}

std::optional<FilesEntry> FilesViewState::resolveFocusedEntry(const FilesData& data) const {
    if (!focusedEntryId_) return std::nullopt;
    std::vector<FilesSection> searchHolder;
    for (const FilesSection& section : sourceSectionsOf(data, searchHolder)) {
        for (const FilesEntry& entry : section.entries) {
            if (entry.id() == *focusedEntryId_) return entry;
        }
    }
    return std::nullopt;
}

engine::Future<void> FilesViewState::refresh() {
    // A second call during a running refresh returns at once, so onRefresh is not started twice.
    if (!params_.callbacks.onRefresh || refreshing_) co_return;
    // Keeps the object alive while the coroutine is suspended, even if the view drops its last
    // pointer.
    auto self = shared_from_this();
    refreshing_ = true;
    changed();
    std::exception_ptr failure;
    try {
        co_await params_.callbacks.onRefresh();
    } catch (...) {
        failure = std::current_exception();
    }
    // After dispose() nothing is left to tell, so the flag stays as it is.
    if (!mounted_) co_return;
    if (failure) message("Refresh failed: " + failureText(failure), true);
    refreshing_ = false;
    changed();
}

engine::Future<void> FilesViewState::downloadEntry(S3Object object, std::string displayName) {
    auto self = shared_from_this();
    message("Preparing download…", false);
    std::exception_ptr failure;
    try {
        co_await DocumentDownloadService::downloadDocument(std::move(object), std::move(displayName));
    } catch (...) {
        failure = std::current_exception();
    }
    // Needs no mounted_ test of its own, because message() makes it.
    if (failure) message("Download failed: " + failureText(failure), true);
}

// Gathers the objects of selected entries and folders, then saves a lone one directly and several
// as a zip.
engine::Future<void> FilesViewState::downloadSelection() {
    if (downloadingSelection_) co_return;
    auto self = shared_from_this();
    std::vector<ArchiveDownloadItem> items;
    std::unordered_set<std::string> seenKeys;
    const auto add = [&](const S3Object* object, const std::string& name) {
        // An object key goes in once. Selected entries are added before folder contents, so a file
        // chosen both ways keeps its plain name, without the folder label in front.
        if (!object || !seenKeys.insert(object->key).second) return;
        items.push_back({DocumentDownloadService::fileNameFor(*object, name), *object});
    };
    for (const FilesEntry& entry : resolveSelectedEntries()) add(downloadObjectOf(entry), entry.name());
    for (const FolderItem& folder : resolveSelectedFolders()) {
        for (const AssessmentFilePtr& file : folder.files) {
            if (!file) continue;
            // Wrapping the record in an entry lets files and photos share the object and name
            // lookup used for the listing.
            const FilesEntry entry{.item = file};
            add(downloadObjectOf(entry), folder.label + "/" + entry.name());
        }
        for (const AssessmentImagePtr& image : folder.images) {
            if (!image) continue;
            const FilesEntry entry{.item = image};
            add(downloadObjectOf(entry), folder.label + "/" + entry.name());
        }
    }
    if (items.empty()) {
        message("Nothing in the selection can be downloaded.", true);
        co_return;
    }
    // This path leaves downloadingSelection_ false, and downloadEntry gives its own messages.
    if (items.size() == 1) {
        co_await downloadEntry(items[0].object, items[0].name);
        co_return;
    }
    downloadingSelection_ = true;
    changed();
    // The count must be read before items is moved into the archive call below.
    message("Preparing " + std::to_string(items.size()) + " files for download…", false);
    std::optional<ArchiveDownloadResult> result;
    std::exception_ptr failure;
    try {
        result = co_await ArchiveDownloadService::downloadAsZip(archiveName(), std::move(items));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted_) co_return;
    if (failure) {
        // Tested before result is read, since result holds a value only when the call did not
        // throw.
        message("Download failed: " + failureText(failure), true);
    } else if (result->saved) {
        // A cancelled save dialog saved nothing: no "Downloaded" for it.
        const std::string zipped = std::to_string(result->zippedCount);
        // A partly read selection is still saved, but its message is flagged as an error.
        if (result->failedCount == 0) {
            message("Downloaded " + zipped + " files as a zip.", false);
        } else {
            message("Downloaded " + zipped + " files as a zip; " + std::to_string(result->failedCount) +
                        " could not be read.",
                    true);
        }
    }
    downloadingSelection_ = false;
    changed();
}

// Named after the last breadcrumb, the innermost folder, or plainly files when there is none or no
// settled data.
std::string FilesViewState::archiveName() const {
    if (holdsData() && !params_.data.value().breadcrumb.empty()) return params_.data.value().breadcrumb.back().label;
    return "files";
}

void FilesViewState::prefetchThumbnailUrls(const std::vector<FilesEntry>& entries) {
    std::vector<PreviewPrefetchRequest> requests;
    requests.reserve(entries.size());
    for (const FilesEntry& entry : entries) {
        if (auto request = thumbnailRequest(entry)) requests.push_back(std::move(*request));
    }
    // Repeated layouts of the same page end here, so they cause no further calls.
    if (requests == lastThumbnailRequests_) return;
    // Remembered before the outcome is known: a failed batch is not sent again until a different
    // list has come in between.
    lastThumbnailRequests_ = requests;
    // Not awaited: the addresses only warm the cache.
    engine::unawaited(prefetchQuietly(std::move(requests)));
}

}  // namespace vondi
