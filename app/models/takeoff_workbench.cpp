/*
 * Turns work tabs into text keys and back, interns document ids, and holds the panel and workspace
 * states built from those tabs. Key text enters through the fromKey functions, and equal id texts
 * end up sharing one process-wide record. Page lists are kept sorted behind a shared pointer, so
 * lookups are binary searches and an edit yields a new list. Questions about which panel holds a
 * tab can go through an index built from the panels' tab lists, which is checked against those
 * lists before it is used. The history and the page list may still name closed tabs, so the
 * queries and the workspace comparison filter them out.
 */
#include "app/models/takeoff_workbench.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace quillory {

// These words are also what takeoffWorkTabKindFromKey matches against, so changing one makes keys
// written with the old word unreadable.
std::string_view takeoffWorkTabKindKey(TakeoffWorkTabKind kind) {
    switch (kind) {
        case TakeoffWorkTabKind::files: return "files";
        case TakeoffWorkTabKind::lineItems: return "lineItems";
        case TakeoffWorkTabKind::materialList: return "materialList";
        case TakeoffWorkTabKind::labour: return "labour";
        case TakeoffWorkTabKind::measurements: return "measurements";
        case TakeoffWorkTabKind::model: return "model";
        case TakeoffWorkTabKind::takeoffSchedule: return "takeoffSchedule";
        case TakeoffWorkTabKind::review: return "review";
        case TakeoffWorkTabKind::details: return "details";
        case TakeoffWorkTabKind::guided: return "guided";
        case TakeoffWorkTabKind::todos: return "todos";
        case TakeoffWorkTabKind::pool: return "pool";
        case TakeoffWorkTabKind::summary: return "summary";
    }
    // Reached only by a value outside the enumerators, which then reads as the files tab.
    return "files";
}

// Searches with the function above rather than a second table, so the two directions cannot drift
// apart. The match is exact, and a kind left out of allTakeoffWorkTabKinds would have a key that
// never parses.
std::optional<TakeoffWorkTabKind> takeoffWorkTabKindFromKey(std::string_view key) {
    for (TakeoffWorkTabKind kind : allTakeoffWorkTabKinds) {
        if (takeoffWorkTabKindKey(kind) == key) return kind;
    }
    return std::nullopt;
}

std::string_view takeoffDocumentSourceName(TakeoffDocumentSource source) {
    return source == TakeoffDocumentSource::image ? "image" : "file";
}

namespace {

// Every id text ever made, each held once for the life of the process.
struct DocumentIdTexts {
    // Transparent, so a lookup by string_view needs no Text to be allocated first.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
        // The stored hash comes from the same std::hash<std::string_view> as the overload above.
        // Were the two to differ, find() would miss held texts and a second record would be made
        // for the same id.
        std::size_t operator()(const std::unique_ptr<TakeoffDocumentId::Text>& held) const { return held->hash; }
    };
    // Compares contents, not pointers, for every mix of held record and plain text.
    struct Equal {
        using is_transparent = void;
        static std::string_view textOf(std::string_view text) { return text; }
        static std::string_view textOf(const std::unique_ptr<TakeoffDocumentId::Text>& held) { return held->text; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return textOf(a) == textOf(b);
        }
    };

    // Guards texts, including the size that serials are taken from.
    std::mutex lock;
    // Records live on the heap and are not erased, so the pointers handed out stay valid when the
    // set rehashes.
    std::unordered_set<std::unique_ptr<TakeoffDocumentId::Text>, Hash, Equal> texts;

    // Gives one pointer per distinct text. Empty text maps to noText without taking the lock.
    const TakeoffDocumentId::Text* intern(std::string_view text) {
        if (text.empty()) return &TakeoffDocumentId::noText;
        std::lock_guard<std::mutex> held(lock);
        if (auto found = texts.find(text); found != texts.end()) return found->get();
        // The serial is the set's size plus one, read under the lock: the first text gets 1, the
        // second 2. This leaves 0 to noText, and as nothing is erased the count does not step back
        // to a used serial.
        auto made = std::make_unique<TakeoffDocumentId::Text>(TakeoffDocumentId::Text{
            std::string(text), std::hash<std::string_view>{}(text), static_cast<std::uint32_t>(texts.size() + 1)});
        return texts.insert(std::move(made)).first->get();
    }
};

// Built on first call, once even when threads race, so an id can be made during static
// initialisation.
DocumentIdTexts& documentIdTexts() {
    // Never destroyed: ids in static states may outlive any exit-time order.
    static auto* texts = new DocumentIdTexts();
    return *texts;
}

}  // namespace

// Serial 0; made before this library's other statics, which may read it.
__attribute__((init_priority(101))) const TakeoffDocumentId::Text TakeoffDocumentId::noText{std::string(), 0, 0};

// Takes the process-wide lock and does one lookup, except for empty text.
TakeoffDocumentId::TakeoffDocumentId(std::string_view text) { hold(documentIdTexts().intern(text)); }

// An id "a1" with source file gives "file:a1". An empty id gives "file:", which fromKey refuses.
std::string TakeoffDocumentTab::key() const {
    const std::string_view source = takeoffDocumentSourceName(this->source);
    const std::string& text = id.str();
    std::string out;
    out.reserve(source.size() + 1 + text.size());
    out.append(source).append(1, ':').append(text);
    return out;
}

// Splits at the first colon, so an id may itself contain colons: "file:a:b" gives source file and
// id "a:b".
std::optional<TakeoffDocumentTab> TakeoffDocumentTab::fromKey(std::string_view key) {
    const auto colon = key.find(':');
    // Refuses a key with no colon, with nothing before it (":a1") or with nothing after it
    // ("file:").
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == key.size()) return std::nullopt;
    const std::string_view source = key.substr(0, colon);
    TakeoffDocumentTab tab;
    if (source == "file") {
        tab.source = TakeoffDocumentSource::file;
    } else if (source == "image") {
        tab.source = TakeoffDocumentSource::image;
    } else {
        return std::nullopt;
    }
    // The id is made only once the source is known. Interned texts are kept for the life of the
    // process, so a refused key leaves nothing behind.
    tab.id = key.substr(colon + 1);
    return tab;
}

std::string TakeoffDocumentTab::toString() const { return "TakeoffDocumentTab(" + key() + ")"; }

// A tab is either a document or a kind, so kind() has a value whenever document() gave null.
std::string TakeoffWorkTab::key() const {
    if (const auto* doc = document()) return doc->key();
    return std::string(takeoffWorkTabKindKey(*kind()));
}

// The order of the two attempts does not affect the result: no kind word contains a colon, and a
// document key must have one.
std::optional<TakeoffWorkTab> TakeoffWorkTab::fromKey(std::string_view key) {
    if (auto kind = takeoffWorkTabKindFromKey(key)) return TakeoffWorkTab(*kind);
    if (auto doc = TakeoffDocumentTab::fromKey(key)) return TakeoffWorkTab(std::move(*doc));
    return std::nullopt;
}

// A kind is stored in the document's source field, shifted up by kindBase; subtracting it gives
// the enumerator back.
std::optional<TakeoffWorkTabKind> TakeoffWorkTab::kind() const {
    if (!isDocument()) return static_cast<TakeoffWorkTabKind>(static_cast<int>(document_.source) - kindBase);
    return std::nullopt;
}

// --- the flat tab set ---

TakeoffTabSet::TakeoffTabSet(std::initializer_list<TakeoffWorkTab> tabs) : TakeoffTabSet(tabs.begin(), tabs.end()) {}

// Keeps the first of equal tabs and the order of the rest: A, B, A becomes A, B.
void TakeoffTabSet::dropRepeats() {
    std::vector<TakeoffWorkTab> kept;
    kept.reserve(tabs_.size());
    std::unordered_set<TakeoffWorkTab> seen;
    for (const auto& tab : tabs_) {
        if (seen.insert(tab).second) kept.push_back(tab);
    }
    tabs_ = std::move(kept);
}

// Makes words_ cover the given word index, where words_[i] stands for word base_ + i. New words
// are zero, and an index already covered changes nothing.
void TakeoffTabSet::grow(std::size_t word) {
    // By at least its size each time, at whichever end.
    if (words_.empty()) {
        // Starting at the first word asked for means the range below it takes no storage.
        base_ = word;
        words_.assign(1, 0);
    } else if (word < base_) {
        // Capped at base_ so that the subtraction below cannot pass zero. With base_ 10, four
        // words held and word 8 wanted, four words go in front and base_ becomes 6; with base_ 3
        // and word 2, only three fit and base_ becomes 0.
        const std::size_t by = std::min(base_, std::max(base_ - word, words_.size()));
        words_.insert(words_.begin(), by, 0);
        base_ -= by;
    } else if (word - base_ >= words_.size()) {
        // With base_ 10 and four words held, asking for word 14 needs five but resizes to eight.
        words_.resize(std::max(word - base_ + 1, 2 * words_.size()), 0);
    }
}

// --- document pages ---

namespace {
// One empty list shared by all empty page lists, so that entries_ points at a real vector even
// when there are no pages.
const std::shared_ptr<const std::vector<TakeoffDocumentPages::Entry>>& noDocumentPages() {
    static const auto empty = std::make_shared<const std::vector<TakeoffDocumentPages::Entry>>();
    return empty;
}

// Must be the same order the lists are sorted by, or the binary searches miss entries that are
// present.
bool entryBefore(const TakeoffDocumentPages::Entry& e, const TakeoffDocumentTab& d) {
    return TakeoffDocumentPages::before(e.document, d);
}
}  // namespace

TakeoffDocumentPages::TakeoffDocumentPages() : entries_(noDocumentPages()) {}

// The entries must already be in before() order with no document twice; this is not checked here.
TakeoffDocumentPages::TakeoffDocumentPages(std::vector<Entry> sorted)
    : entries_(sorted.empty() ? noDocumentPages() : std::make_shared<const std::vector<Entry>>(std::move(sorted))) {}

TakeoffDocumentPages::TakeoffDocumentPages(std::initializer_list<Map::value_type> entries)
    : TakeoffDocumentPages(Map(entries)) {}

// Keys that do not parse are dropped silently. Distinct keys parse to distinct documents, so the
// result holds no repeats.
TakeoffDocumentPages::TakeoffDocumentPages(const Map& byKey) : entries_(noDocumentPages()) {
    std::vector<Entry> entries;
    entries.reserve(byKey.size());
    for (const auto& [key, page] : byKey) {
        if (auto document = TakeoffDocumentTab::fromKey(key)) entries.push_back({std::move(*document), page});
    }
    // The map is ordered by key text, whereas the searches rely on before(), so the entries are
    // sorted again.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return before(a.document, b.document); });
    *this = TakeoffDocumentPages(std::move(entries));
}

// Null when the document has no entry. The pointer leads into the shared list and lasts only as
// long as some page list still holds it.
const int* TakeoffDocumentPages::find(const TakeoffDocumentTab& document) const {
    auto at = std::lower_bound(entries_->begin(), entries_->end(), document, entryBefore);
    // lower_bound gives the first entry not before the document, which may be a different one,
    // hence the equality check.
    return at != entries_->end() && at->document == document ? &at->page : nullptr;
}

TakeoffDocumentPages::Map TakeoffDocumentPages::byKey() const {
    Map out;
    for (const auto& entry : *entries_) out.emplace(entry.document.key(), entry.page);
    return out;
}

// Sorts a copy, since the stored list has to stay in before() order for the searches.
std::vector<TakeoffDocumentPages::Entry> TakeoffDocumentPages::inKeyOrder() const {
    std::vector<Entry> out(entries_->begin(), entries_->end());
    // "file:…" sorts before "image:…", and within a source the id decides.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.document.source != b.document.source) return a.document.source == TakeoffDocumentSource::file;
        return a.document.id.str() < b.document.id.str();
    });
    return out;
}

// Leaves this list as it is and builds a new one with the entry put in its sorted place, so no
// sort is needed. With a, c held in that order, adding b between them gives a, b, c.
TakeoffDocumentPages TakeoffDocumentPages::with(const TakeoffDocumentTab& document, int page) const {
    auto at = std::lower_bound(entries_->begin(), entries_->end(), document, entryBefore);
    std::vector<Entry> next;
    next.reserve(entries_->size() + 1);
    next.insert(next.end(), entries_->begin(), at);
    next.push_back({document, page});
    // An existing entry for the document is stepped over when the tail is copied, which keeps one
    // entry per document.
    const bool replacing = at != entries_->end() && at->document == document;
    next.insert(next.end(), replacing ? std::next(at) : at, entries_->end());
    return TakeoffDocumentPages(std::move(next));
}

// The documents may come in any order, repeat, or have no entry. When nothing is to go, the result
// shares this list rather than copying it.
TakeoffDocumentPages TakeoffDocumentPages::without(const std::vector<TakeoffDocumentTab>& documents) const {
    if (documents.empty() || entries_->empty()) return *this;
    const std::vector<Entry>& all = *entries_;
    // The list is in order: a binary search finds each going entry, and the
    // runs between them are copied whole (no set of the going documents).
    std::vector<std::size_t> going;
    going.reserve(documents.size());
    for (const TakeoffDocumentTab& document : documents) {
        const auto at = std::lower_bound(all.begin(), all.end(), document, entryBefore);
        if (at != all.end() && at->document == document) going.push_back(static_cast<std::size_t>(at - all.begin()));
    }
    if (going.empty()) return *this;
    // The copy loop needs rising, distinct positions. A repeated position would leave from one
    // past at, an invalid range, and would also make the reserve too small.
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    std::vector<Entry> kept;
    kept.reserve(all.size() - going.size());
    std::size_t from = 0;
    // With five entries and positions 1 and 3 going, this copies [0,1) and [2,3), and the insert
    // after the loop adds [4,5).
    for (const std::size_t at : going) {
        kept.insert(kept.end(), all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(at));
        from = at + 1;
    }
    kept.insert(kept.end(), all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    return TakeoffDocumentPages(std::move(kept));
}

// A field absent from the changes keeps its value. Fields are set as given, so the caller keeps
// activeTab and pinnedCount in step with new tabs.
TakeoffWorkPanelState TakeoffWorkPanelState::copyWith(Changes changes) const {
    TakeoffWorkPanelState out = *this;
    if (changes.tabs) out.tabs = std::move(*changes.tabs);
    if (changes.activeTab) out.activeTab = std::move(*changes.activeTab);
    if (changes.flex) out.flex = *changes.flex;
    if (changes.pinnedCount) out.pinnedCount = *changes.pinnedCount;
    if (changes.preview) out.preview = std::move(*changes.preview);
    if (changes.back) out.back = std::move(*changes.back);
    if (changes.forward) out.forward = std::move(*changes.forward);
    return out;
}

TakeoffTabStrip TakeoffWorkPanelState::strip() const {
    return TakeoffTabStrip(tabs, activeTab, pinnedCount,
                           preview ? std::optional<TakeoffWorkTab>(*preview) : std::nullopt);
}

// Writes back what strip() handed out; the id, flex, back and forward stay this panel's own.
TakeoffWorkPanelState TakeoffWorkPanelState::withStrip(const TakeoffTabStrip& strip) const {
    TakeoffWorkPanelState out = *this;
    out.tabs = strip.tabs();
    out.activeTab = strip.active();
    out.pinnedCount = strip.pinnedCount();
    // A panel's preview can only be a document, so a strip preview of any other kind becomes none.
    const auto* doc = strip.preview() ? strip.preview()->document() : nullptr;
    out.preview = doc ? std::optional<TakeoffDocumentTab>(*doc) : std::nullopt;
    return out;
}

bool TakeoffWorkPanelState::holdsDocument() const {
    return std::any_of(tabs.begin(), tabs.end(), [](const TakeoffWorkTab& tab) { return tab.isDocument(); });
}

// Pinned tabs are the first pinnedCount of the list: with two pinned, indexes 0 and 1. The lower
// bound matters because a tab not in the panel has a negative index.
bool TakeoffWorkPanelState::isPinned(const TakeoffWorkTab& tab) const {
    const int index = tabs.indexOf(tab);
    return index >= 0 && index < pinnedCount;
}

TakeoffWorkspaceState TakeoffWorkspaceState::defaultLayout() {
    TakeoffWorkspaceState state;
    state.panels.push_back(TakeoffWorkPanelState{
        .id = "primary", .tabs = TakeoffTabList{TakeoffWorkTabKind::files}, .activeTab = TakeoffWorkTabKind::files});
    state.panels.push_back(TakeoffWorkPanelState{.id = "secondary",
                                                 .tabs = TakeoffTabList{TakeoffWorkTabKind::lineItems},
                                                 .activeTab = TakeoffWorkTabKind::lineItems});
    // Has to equal the id of one of the panels above, or focusedPanel() finds none.
    state.focusedPanelId = "primary";
    state.filesVisible = true;
    return state;
}

// Replacing the panels needs no reset of the holders index: it is compared with the panels before
// each use.
TakeoffWorkspaceState TakeoffWorkspaceState::copyWith(Changes changes) const {
    TakeoffWorkspaceState out = *this;
    if (changes.panels) out.panels = std::move(*changes.panels);
    if (changes.focusedPanelId) out.focusedPanelId = std::move(*changes.focusedPanelId);
    if (changes.filesVisible) out.filesVisible = *changes.filesVisible;
    if (changes.activationHistory) out.activationHistory = std::move(*changes.activationHistory);
    if (changes.documentPages) out.documentPages = std::move(*changes.documentPages);
    return out;
}

// Null when no panel has the focused id. The pointer leads into panels and does not survive a
// change to that vector.
const TakeoffWorkPanelState* TakeoffWorkspaceState::focusedPanel() const {
    for (const auto& panel : panels) {
        if (panel.id == focusedPanelId) return &panel;
    }
    return nullptr;
}

// Builds a table from tab slot to the first panel holding the tab, stored as position plus one so
// that zero means no panel.
TakeoffTabHolders::TakeoffTabHolders(const std::vector<TakeoffWorkPanelState>& panels) {
    // Past 255 panels a position no longer fits: those are left out, and of() searches them.
    const std::size_t indexed = std::min<std::size_t>(panels.size(), 255);
    lists_.reserve(panels.size());
    std::size_t tabs = 0;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        // The lists are kept so that describes() can tell whether the index still fits, and for
        // searching the panels past the indexed ones.
        lists_.push_back(panels[p].tabs);
        if (p < indexed) tabs += panels[p].tabs.size();
    }
    // Each tab is read once: a kind is marked at once, a document's slot is
    // kept with its panel's mark until the window over the slots is known.
    std::array<std::uint64_t, 256> inPlace;
    std::vector<std::uint64_t> spilled;
    std::uint64_t* kept = inPlace.data();
    if (tabs > inPlace.size()) {
        spilled.resize(tabs);
        kept = spilled.data();
    }
    std::size_t count = 0;
    std::size_t low = SIZE_MAX;
    std::size_t high = 0;
    for (std::size_t p = 0; p < indexed; ++p) {
        // The last indexed position, 254, gives 255, the largest value a byte holds.
        const auto mark = static_cast<std::uint8_t>(p + 1);
        for (const auto& tab : panels[p].tabs) {
            const std::size_t slot = tab.slot();
            if (slot < 32) {
                // Panels are read in order and a set mark is not overwritten, so the first holder
                // wins, as in the plain scan of panelFor().
                if (kinds_[slot] == 0) kinds_[slot] = mark;
                continue;
            }
            low = std::min(low, slot);
            high = std::max(high, slot);
            // Packs slot and mark into one number: slot 40 in the panel at position 2 becomes 40 *
            // 256 + 3 = 10243.
            kept[count++] = (static_cast<std::uint64_t>(slot) << 8) | mark;
        }
    }
    if (count == 0) return;
    base_ = low;
    // Covers only the slots in use: with 40 the lowest and 45 the highest, six bytes, slot 40 at
    // index 0.
    documents_.assign(high - low + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t& at = documents_[static_cast<std::size_t>(kept[i] >> 8) - base_];
        if (at == 0) at = static_cast<std::uint8_t>(kept[i] & 0xff);
    }
}

// Starts at 255 because positions 0 to 254 are in the tables. Gives -1 when no later panel holds
// the tab.
int TakeoffTabHolders::searchedBeyondIndexed(const TakeoffWorkTab& tab) const {
    for (std::size_t p = 255; p < lists_.size(); ++p) {
        if (lists_[p].contains(tab)) return static_cast<int>(p);
    }
    return -1;
}

// Only the tab lists and their positions count, so a change of focus, flex or active tab leaves
// the index usable.
bool TakeoffTabHolders::describes(const std::vector<TakeoffWorkPanelState>& panels) const {
    if (panels.size() != lists_.size()) return false;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        if (!panels[p].tabs.sameAs(lists_[p])) return false;
    }
    return true;
}

// Builds the index on demand and keeps it, even on a const state. The reference can go stale once
// the panels change and a later call replaces the index.
const TakeoffTabHolders& TakeoffWorkspaceState::holders() const {
    if (!holdersIndex || !holdersIndex->describes(panels)) holdersIndex = std::make_shared<const TakeoffTabHolders>(panels);
    return *holdersIndex;
}

// Uses the index when it fits but does not build one, since that would read every tab for a single
// answer. Both ways give the first panel holding the tab.
const TakeoffWorkPanelState* TakeoffWorkspaceState::panelFor(const TakeoffWorkTab& tab) const {
    if (holdersIndex && holdersIndex->describes(panels)) {
        const int at = holdersIndex->of(tab);
        return at < 0 ? nullptr : &panels[static_cast<std::size_t>(at)];
    }
    for (const auto& panel : panels) {
        if (panel.tabs.contains(tab)) return &panel;
    }
    return nullptr;
}

// Empty both when no panel is focused and when the focused panel has no active tab.
std::optional<TakeoffWorkTab> TakeoffWorkspaceState::focusedActiveTab() const {
    const auto* panel = focusedPanel();
    return panel ? panel->activeTab : std::nullopt;
}

// Falls back to the history, read from its end, when the focused tab is not a document. If the
// history is file:a, file:b and file:b has been closed, the answer is file:a.
std::optional<TakeoffDocumentTab> TakeoffWorkspaceState::currentDocument() const {
    if (auto active = focusedActiveTab(); active && active->isDocument()) return *active->document();
    const auto& history = activationHistory.items();
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->isDocument() && contains(*it)) return *it->document();
    }
    return std::nullopt;
}

// Gives 0 both for a document with no recorded page and for one that is closed, even if its page
// is still in the list.
int TakeoffWorkspaceState::pageOf(const TakeoffDocumentTab& document) const {
    const int* found = documentPages.find(document);
    return found && contains(TakeoffWorkTab(document)) ? *found : 0;
}

// Returns the history itself when every tab in it is open, so the common list is shared and sameAs
// can still recognise it.
TakeoffTabList TakeoffWorkspaceState::openActivationHistory() const {
    const auto& items = activationHistory.items();
    const TakeoffTabHolders& held = holders();
    auto closed = [&](const TakeoffWorkTab& tab) { return held.of(tab) < 0; };
    auto first = std::find_if(items.begin(), items.end(), closed);
    if (first == items.end()) return activationHistory;
    std::vector<TakeoffWorkTab> open(items.begin(), first);
    // At least one tab is closed, so size minus one is enough room for the rest.
    open.reserve(items.size() - 1);
    for (auto it = std::next(first); it != items.end(); ++it) {
        if (!closed(*it)) open.push_back(*it);
    }
    return TakeoffTabList(std::move(open));
}

// An empty list returns before the index is asked for, which avoids building it for nothing.
TakeoffDocumentPages TakeoffWorkspaceState::openDocumentPages() const {
    if (documentPages.empty()) return documentPages;
    const TakeoffTabHolders& held = holders();
    return documentPages.withoutWhere(
        [&](const TakeoffDocumentPages::Entry& entry) { return held.of(TakeoffWorkTab(entry.document)) < 0; });
}

// Two states are equal when they differ only in history or page entries of closed tabs. Panels are
// compared first because the sameAs shortcuts below hold only when both sides have the same tabs
// open.
bool operator==(const TakeoffWorkspaceState& a, const TakeoffWorkspaceState& b) {
    if (!(a.panels == b.panels && a.focusedPanelId == b.focusedPanelId && a.filesVisible == b.filesVisible)) {
        return false;
    }
    // The same panels hold the same tabs: the raw lists, when the very same, are equal for both.
    const bool sameHistory = a.activationHistory.sameAs(b.activationHistory) ||
                             a.openActivationHistory() == b.openActivationHistory();
    return sameHistory && (a.documentPages.sameAs(b.documentPages) || a.openDocumentPages() == b.openDocumentPages());
}

}  // namespace quillory
