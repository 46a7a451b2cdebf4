#pragma once

// The take-off workbench of an assessment as immutable values: the identity
// of a tab (a fixed tool view or one open document), one panel's strip of
// tabs with its history, and the whole row of panels.

#include "vondi_common/widgets/workbench/workbench_tab_strip.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quillory {

// The fixed tool views; the order is the declaration order users see in menus.
enum class TakeoffWorkTabKind {
    files,
    lineItems,
    materialList,
    labour,
    measurements,
    model,
    takeoffSchedule,
    review,
    details,
    guided,
    todos,
    pool,
    summary,
};

inline constexpr std::array<TakeoffWorkTabKind, 13> allTakeoffWorkTabKinds{
    TakeoffWorkTabKind::files,        TakeoffWorkTabKind::lineItems, TakeoffWorkTabKind::materialList,
    TakeoffWorkTabKind::labour,       TakeoffWorkTabKind::measurements, TakeoffWorkTabKind::model,
    TakeoffWorkTabKind::takeoffSchedule, TakeoffWorkTabKind::review, TakeoffWorkTabKind::details,
    TakeoffWorkTabKind::guided,       TakeoffWorkTabKind::todos,     TakeoffWorkTabKind::pool,
    TakeoffWorkTabKind::summary,
};

// The stored key of a kind: the value's name.
std::string_view takeoffWorkTabKindKey(TakeoffWorkTabKind kind);
std::optional<TakeoffWorkTabKind> takeoffWorkTabKindFromKey(std::string_view key);

enum class TakeoffDocumentSource { file, image };

std::string_view takeoffDocumentSourceName(TakeoffDocumentSource source);

// The id of a document: an immutable text held once per process (like a
// GLib quark), so that copies are a pointer, equality is the pointer's and the
// hash is kept. Ordered by content. Ids are few (the documents a user opens)
// and never let go. The pointer is kept on a 4-byte boundary: a document tab
// is then 12 bytes and a history entry 16, so a full back list of 50 fits the
// allocator's per-thread cache.
//
// Tabs, ids and history entries are trivial types, so lists of them copy as
// bytes: a value-initialised id (TakeoffDocumentId{}) is the empty text, and
// one default-initialised without braces holds nothing until assigned.
class TakeoffDocumentId {
public:
    TakeoffDocumentId() = default;
    TakeoffDocumentId(std::string_view text);  // NOLINT: an id is a text
    TakeoffDocumentId(const std::string& text) : TakeoffDocumentId(std::string_view(text)) {}  // NOLINT
    TakeoffDocumentId(const char* text) : TakeoffDocumentId(std::string_view(text)) {}  // NOLINT

    const std::string& str() const { return text()->text; }
    operator const std::string&() const { return text()->text; }  // NOLINT: reads as the text
    std::size_t hash() const { return text()->hash; }
    // The same number for the same id during a run; no text is read.
    std::uintptr_t handle() const {
        std::uintptr_t held;
        std::memcpy(&held, held_.data(), sizeof held);
        return held;
    }
    // A small number of its own, given in the order ids are first made: sets
    // and indexes of tabs use it in place of a hash.
    std::uint32_t serial() const { return text()->serial; }
    bool empty() const { return text()->text.empty(); }

    friend bool operator==(const TakeoffDocumentId& a, const TakeoffDocumentId& b) { return a.handle() == b.handle(); }
    friend std::strong_ordering operator<=>(const TakeoffDocumentId& a, const TakeoffDocumentId& b) {
        if (a.handle() == b.handle()) return std::strong_ordering::equal;
        return a.text()->text <=> b.text()->text;
    }
    friend bool operator==(const TakeoffDocumentId& a, std::string_view b) { return a.text()->text == b; }

    struct Text {
        std::string text;
        std::size_t hash;
        std::uint32_t serial;
    };
    // The empty text, which all-zero bytes name.
    static const Text noText;

private:
    // Held as the distance from noText, so that zero is the empty text.
    const Text* text() const { return reinterpret_cast<const Text*>(handle() + reinterpret_cast<std::uintptr_t>(&noText)); }
    void hold(const Text* text) {
        const std::uintptr_t held = reinterpret_cast<std::uintptr_t>(text) - reinterpret_cast<std::uintptr_t>(&noText);
        std::memcpy(held_.data(), &held, sizeof held);
    }

    std::array<std::uint32_t, sizeof(std::uintptr_t) / sizeof(std::uint32_t)> held_;
};

// One open drawing file or image; TakeoffDocumentTab{} is a file with the empty id.
struct TakeoffDocumentTab {
    TakeoffDocumentSource source;
    TakeoffDocumentId id;

    // "file:" or "image:" followed by the id.
    std::string key() const;
    // The text before the first colon is the source, the rest the id (which may
    // hold colons); none when the colon is missing or first, nothing follows it,
    // or the source is neither "file" nor "image".
    static std::optional<TakeoffDocumentTab> fromKey(std::string_view key);
    // "TakeoffDocumentTab(<key>)".
    std::string toString() const;
    // Its tab's dense number (see TakeoffWorkTab::slot).
    std::size_t slot() const { return 32 + 2 * static_cast<std::size_t>(id.serial()) + static_cast<std::size_t>(source); }

    friend bool operator==(const TakeoffDocumentTab&, const TakeoffDocumentTab&) = default;
    friend auto operator<=>(const TakeoffDocumentTab&, const TakeoffDocumentTab&) = default;
};

// The identity of a tab: a kind or a document. A plain value, compared,
// ordered and hashed by content.
class TakeoffWorkTab {
public:
    // Only for storage filled at once: a tab is a trivial type and holds
    // nothing until assigned (TakeoffWorkTab{} is TakeoffDocumentTab{}).
    TakeoffWorkTab() = default;
    TakeoffWorkTab(TakeoffWorkTabKind kind)  // NOLINT: a kind is a tab
        : document_{static_cast<TakeoffDocumentSource>(kindBase + static_cast<int>(kind)), TakeoffDocumentId()} {}
    TakeoffWorkTab(TakeoffDocumentTab document) : document_(std::move(document)) {}  // NOLINT: so is a document

    // Stable across runs: what the layout stores.
    std::string key() const;
    // A kind's name, else a document key.
    static std::optional<TakeoffWorkTab> fromKey(std::string_view key);

    bool isDocument() const { return static_cast<int>(document_.source) < kindBase; }
    // Null for a tool tab.
    const TakeoffDocumentTab* document() const { return isDocument() ? &document_ : nullptr; }
    std::optional<TakeoffWorkTabKind> kind() const;

    // A dense number per tab: a kind's below 32, a document's from 32 on
    // (two per id: file, then image).
    std::size_t slot() const {
        return isDocument() ? document_.slot() : static_cast<std::size_t>(static_cast<int>(document_.source) - kindBase);
    }

    std::size_t hash() const {
        if (isDocument()) {
            const std::size_t h = document_.id.hash();
            return h ^ (static_cast<std::size_t>(document_.source) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        }
        return slot() * 0x9e3779b97f4a7c15ULL;
    }

    // Two fields: every history, strip and holder search compares tabs.
    friend bool operator==(const TakeoffWorkTab& a, const TakeoffWorkTab& b) {
        return a.document_.source == b.document_.source && a.document_.id == b.document_.id;
    }
    // Kinds (in their order) before documents, then by document.
    friend std::strong_ordering operator<=>(const TakeoffWorkTab& a, const TakeoffWorkTab& b) {
        if (a.isDocument() != b.isDocument()) {
            return a.isDocument() ? std::strong_ordering::greater : std::strong_ordering::less;
        }
        return a.document_ <=> b.document_;
    }

private:
    // A kind is held as a source past the documents' two, with the empty id:
    // a tab is 12 bytes and compares as two words.
    static constexpr int kindBase = 2;
    TakeoffDocumentTab document_;
};

}  // namespace quillory

template <>
struct std::hash<quillory::TakeoffWorkTab> {
    std::size_t operator()(const quillory::TakeoffWorkTab& tab) const noexcept { return tab.hash(); }
};

namespace quillory {

// One step of a panel's history: the tab left and the page it showed (0 for
// tool tabs and documents without a remembered page, and when left out of braces).
struct TakeoffNavigationEntry {
    TakeoffWorkTab tab;
    int page;

    friend bool operator==(const TakeoffNavigationEntry&, const TakeoffNavigationEntry&) = default;
};
// 50 of them stay below the allocator's per-thread cache limit (1,032 bytes),
// and vectors of them and of tabs copy as bytes.
static_assert(sizeof(TakeoffNavigationEntry) == 16);
static_assert(std::is_trivial_v<TakeoffNavigationEntry> && std::is_trivial_v<TakeoffWorkTab>);

// The side of a panel on which a split puts the new panel.
enum class TakeoffSplitSide { left, right };

using TakeoffTabList = vondi::WorkbenchTabList<TakeoffWorkTab>;
using TakeoffTabStrip = vondi::WorkbenchTabStrip<TakeoffWorkTab>;
// Shared on copy, like the tab lists: a commit copies every panel.
using TakeoffNavigationList = vondi::WorkbenchTabList<TakeoffNavigationEntry>;
// A set of tabs without a node per tab: the closed or closing tabs of one
// commit. A bit per tab slot (kinds in one word, documents in a window of
// words over their slots), so a lookup is one bit test and no hash.
class TakeoffTabSet {
public:
    TakeoffTabSet() = default;
    TakeoffTabSet(std::initializer_list<TakeoffWorkTab> tabs);
    template <typename It>
    TakeoffTabSet(It first, It last) : tabs_(first, last) {
        // The tabs copied whole, their bits set in one pass; a repeated tab,
        // rare, is then taken out of the copy.
        cover(tabs_.begin(), tabs_.end());
        bool repeated = false;
        for (const auto& tab : tabs_) repeated |= !mark(tab.slot());
        if (repeated) dropRepeats();
    }

    // Makes room for the given tabs at once, so inserting them grows nothing.
    template <typename It>
    void cover(It first, It last) {
        std::size_t low = SIZE_MAX;
        std::size_t high = 0;
        for (; first != last; ++first) {
            const std::size_t slot = first->slot();
            if (slot >= 32) low = std::min(low, slot), high = std::max(high, slot);
        }
        if (low > high) return;
        if (words_.empty()) {
            base_ = low / 64;
            words_.assign(high / 64 - base_ + 1, 0);
            return;
        }
        grow(low / 64);
        grow(high / 64);
    }
    void reserve(std::size_t count) { tabs_.reserve(count); }
    // False when it was already there.
    bool insert(const TakeoffWorkTab& tab) {
        const std::size_t slot = tab.slot();
        if (slot < 32) {
            const std::uint32_t bit = std::uint32_t{1} << slot;
            if (kinds_ & bit) return false;
            kinds_ |= bit;
        } else {
            const std::size_t word = slot / 64;
            if (words_.empty() || word < base_ || word - base_ >= words_.size()) grow(word);
            std::uint64_t& bits = words_[word - base_];
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            if (bits & bit) return false;
            bits |= bit;
        }
        tabs_.push_back(tab);
        return true;
    }
    std::size_t count(const TakeoffWorkTab& tab) const { return find(tab.slot()) ? 1 : 0; }
    bool contains(const TakeoffWorkTab& tab) const { return find(tab.slot()); }
    bool contains(const TakeoffDocumentTab& document) const { return find(document.slot()); }
    std::size_t size() const { return tabs_.size(); }
    bool empty() const { return tabs_.empty(); }
    // In insertion order.
    std::vector<TakeoffWorkTab>::const_iterator begin() const { return tabs_.begin(); }
    std::vector<TakeoffWorkTab>::const_iterator end() const { return tabs_.end(); }

private:
    // Sets the slot's bit, which the window already covers; false when it was set.
    bool mark(std::size_t slot) {
        if (slot < 32) {
            const std::uint32_t bit = std::uint32_t{1} << slot;
            const bool fresh = !(kinds_ & bit);
            kinds_ |= bit;
            return fresh;
        }
        std::uint64_t& bits = words_[slot / 64 - base_];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        const bool fresh = !(bits & bit);
        bits |= bit;
        return fresh;
    }
    // Keeps the first of each tab, in order (the bits are already right).
    void dropRepeats();

    bool find(std::size_t slot) const {
        if (slot < 32) return (kinds_ >> slot) & 1u;
        const std::size_t word = slot / 64;
        if (word < base_ || word - base_ >= words_.size()) return false;
        return (words_[word - base_] >> (slot % 64)) & 1u;
    }

    // The window reaches the word.
    void grow(std::size_t word);

    std::vector<TakeoffWorkTab> tabs_;
    std::uint32_t kinds_ = 0;
    // Bits of document slots from word base_ on.
    std::vector<std::uint64_t> words_;
    std::size_t base_ = 0;
};

// Document tab to page. Immutable; copies share one list, so a commit that
// opens or closes no document keeps it as it is. A flat list in the order of
// the documents' hashes: copying it copies pointers, never texts.
class TakeoffDocumentPages {
public:
    struct Entry {
        TakeoffDocumentTab document;
        int page;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // By document key, as stored.
    using Map = std::map<std::string, int>;

    TakeoffDocumentPages();
    // Keys that are no document key are left out.
    TakeoffDocumentPages(std::initializer_list<Map::value_type> entries);
    explicit TakeoffDocumentPages(const Map& entries);

    const std::vector<Entry>& entries() const { return *entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_->begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_->end(); }
    // Null when the document has no page here.
    const int* find(const TakeoffDocumentTab& document) const;
    std::size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }
    // By document key, in key order.
    Map byKey() const;
    // The entries in key order (what the layout writes): files before images, then by id.
    std::vector<Entry> inKeyOrder() const;

    // A copy with the document's page set.
    TakeoffDocumentPages with(const TakeoffDocumentTab& document, int page) const;
    // A copy without the given documents; the very same pages when none is here.
    TakeoffDocumentPages without(const std::vector<TakeoffDocumentTab>& documents) const;
    // A copy without the entries drop(entry) picks, in one pass; the very same
    // pages when it picks none.
    template <typename Drop>
    TakeoffDocumentPages withoutWhere(Drop drop) const {
        const std::vector<Entry>& all = *entries_;
        auto first = std::find_if(all.begin(), all.end(), drop);
        if (first == all.end()) return *this;
        std::vector<Entry> kept(all.begin(), first);
        kept.reserve(all.size() - 1);
        for (auto it = std::next(first); it != all.end(); ++it) {
            if (!drop(*it)) kept.push_back(*it);
        }
        return TakeoffDocumentPages(std::move(kept));
    }
    // The very same list (not only an equal one).
    bool sameAs(const TakeoffDocumentPages& other) const { return entries_ == other.entries_; }

    friend bool operator==(const TakeoffDocumentPages& a, const TakeoffDocumentPages& b) {
        return a.entries_ == b.entries_ || *a.entries_ == *b.entries_;
    }

    // The list's order: hash, then source, then the id's text.
    static bool before(const TakeoffDocumentTab& a, const TakeoffDocumentTab& b) {
        if (a.id.hash() != b.id.hash()) return a.id.hash() < b.id.hash();
        if (a.source != b.source) return a.source < b.source;
        return a.id < b.id;
    }

private:
    explicit TakeoffDocumentPages(std::vector<Entry> sorted);
    std::shared_ptr<const std::vector<Entry>> entries_;
};

// One panel of the workbench.
// A field added here is also kept for the save (TakeoffWorkspaceNotifier::keepForSave).
struct TakeoffWorkPanelState {
    std::string id;
    TakeoffTabList tabs;
    std::optional<TakeoffWorkTab> activeTab;
    double flex = 1.0;
    int pinnedCount = 0;
    std::optional<TakeoffDocumentTab> preview;
    TakeoffNavigationList back;
    TakeoffNavigationList forward;

    // A field left unset keeps its value; activeTab and preview set to an empty
    // optional (not std::nullopt, which means "unset") become none.
    struct Changes {
        std::optional<TakeoffTabList> tabs{};
        std::optional<std::optional<TakeoffWorkTab>> activeTab{};
        std::optional<double> flex{};
        std::optional<int> pinnedCount{};
        std::optional<std::optional<TakeoffDocumentTab>> preview{};
        std::optional<TakeoffNavigationList> back{};
        std::optional<TakeoffNavigationList> forward{};
    };
    TakeoffWorkPanelState copyWith(Changes changes) const;

    TakeoffTabStrip strip() const;
    // Takes the strip's tabs, active tab, pins and preview (a preview that is
    // not a document becomes none).
    TakeoffWorkPanelState withStrip(const TakeoffTabStrip& strip) const;
    bool holdsDocument() const;
    // One of the leading pinnedCount tabs.
    bool isPinned(const TakeoffWorkTab& tab) const;

    friend bool operator==(const TakeoffWorkPanelState&, const TakeoffWorkPanelState&) = default;
};

// Which panel of a row holds each tab: one pass over the panels' tabs, then a
// lookup is an array read. It keeps the lists it was made from, to tell
// whether it still describes a row.
class TakeoffTabHolders {
public:
    explicit TakeoffTabHolders(const std::vector<TakeoffWorkPanelState>& panels);

    // The position of the first panel, left to right, holding the tab; -1 for none.
    int of(const TakeoffWorkTab& tab) const {
        const std::size_t slot = tab.slot();
        std::uint8_t at = 0;
        if (slot < 32) {
            at = kinds_[slot];
        } else if (slot - base_ < documents_.size()) {  // below base_ wraps past the size
            at = documents_[slot - base_];
        }
        if (at != 0) return at - 1;
        return lists_.size() > 255 ? searchedBeyondIndexed(tab) : -1;
    }
    // Made from the very same tab lists, panel for panel.
    bool describes(const std::vector<TakeoffWorkPanelState>& panels) const;

private:
    int searchedBeyondIndexed(const TakeoffWorkTab& tab) const;

    std::vector<TakeoffTabList> lists_;
    // Position plus one; 0 for none.
    std::array<std::uint8_t, 32> kinds_{};
    std::vector<std::uint8_t> documents_;  // by slot, from base_ on
    std::size_t base_ = 0;
};

// The whole workbench.
struct TakeoffWorkspaceState {
    std::vector<TakeoffWorkPanelState> panels;
    std::string focusedPanelId;
    bool filesVisible = false;
    // Least recently fronted first. Closing forgets lazily: this list and the
    // page map below may still name tabs no panel holds, which every reader
    // skips (read them through openActivationHistory and openDocumentPages).
    TakeoffTabList activationHistory;
    TakeoffDocumentPages documentPages;

    // "primary" with the file library and "secondary" with the line items.
    static TakeoffWorkspaceState defaultLayout();

    struct Changes {
        std::optional<std::vector<TakeoffWorkPanelState>> panels{};
        std::optional<std::string> focusedPanelId{};
        std::optional<bool> filesVisible{};
        std::optional<TakeoffTabList> activationHistory{};
        std::optional<TakeoffDocumentPages> documentPages{};
    };
    TakeoffWorkspaceState copyWith(Changes changes) const;

    // Null when no panel has the focused id.
    const TakeoffWorkPanelState* focusedPanel() const;
    // The first panel holding the tab, or null.
    const TakeoffWorkPanelState* panelFor(const TakeoffWorkTab& tab) const;
    // Which panel holds each tab, made on first need; copies share it while
    // their panels keep the very same tab lists, and one made for other lists
    // is never read (panelFor then searches).
    const TakeoffTabHolders& holders() const;
    bool contains(const TakeoffWorkTab& tab) const { return panelFor(tab) != nullptr; }
    std::optional<TakeoffWorkTab> focusedActiveTab() const;
    // The focused panel's active document, else the most recently fronted
    // document still open.
    std::optional<TakeoffDocumentTab> currentDocument() const;
    // 0 for a document no panel holds.
    int pageOf(const TakeoffDocumentTab& document) const;
    // The activation history of the tabs some panel holds: what the layout
    // stores. The very same list when it names nothing else.
    TakeoffTabList openActivationHistory() const;
    // The pages of the documents some panel holds; the very same pages when
    // there are no others.
    TakeoffDocumentPages openDocumentPages() const;

    // Not a part of the value: the index above, when made.
    mutable std::shared_ptr<const TakeoffTabHolders> holdersIndex{};

    // On what readers see: entries of tabs no panel holds are left out.
    friend bool operator==(const TakeoffWorkspaceState& a, const TakeoffWorkspaceState& b);
};

}  // namespace quillory
