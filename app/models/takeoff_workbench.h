#pragma once

// The take-off workbench of an assessment as immutable values: the identity
// of a tab (a fixed tool view or one open document), one panel's strip of
// tabs with its history, and the whole row of panels.

#include "vondi_common/widgets/workbench/workbench_tab_strip.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
// and never let go.
class TakeoffDocumentId {
public:
    TakeoffDocumentId();
    TakeoffDocumentId(std::string_view text);  // NOLINT: an id is a text
    TakeoffDocumentId(const std::string& text) : TakeoffDocumentId(std::string_view(text)) {}  // NOLINT
    TakeoffDocumentId(const char* text) : TakeoffDocumentId(std::string_view(text)) {}  // NOLINT

    const std::string& str() const { return text_->text; }
    operator const std::string&() const { return text_->text; }  // NOLINT: reads as the text
    std::size_t hash() const { return text_->hash; }
    bool empty() const { return text_->text.empty(); }

    friend bool operator==(const TakeoffDocumentId& a, const TakeoffDocumentId& b) { return a.text_ == b.text_; }
    friend std::strong_ordering operator<=>(const TakeoffDocumentId& a, const TakeoffDocumentId& b) {
        if (a.text_ == b.text_) return std::strong_ordering::equal;
        return a.text_->text <=> b.text_->text;
    }
    friend bool operator==(const TakeoffDocumentId& a, std::string_view b) { return a.text_->text == b; }

    struct Text {
        std::string text;
        std::size_t hash;
    };

private:
    const Text* text_;
};

// One open drawing file or image.
struct TakeoffDocumentTab {
    TakeoffDocumentSource source = TakeoffDocumentSource::file;
    TakeoffDocumentId id;

    // "file:" or "image:" followed by the id.
    std::string key() const;
    // The text before the first colon is the source, the rest the id (which may
    // hold colons); none when the colon is missing or first, nothing follows it,
    // or the source is neither "file" nor "image".
    static std::optional<TakeoffDocumentTab> fromKey(std::string_view key);
    // "TakeoffDocumentTab(<key>)".
    std::string toString() const;

    friend bool operator==(const TakeoffDocumentTab&, const TakeoffDocumentTab&) = default;
    friend auto operator<=>(const TakeoffDocumentTab&, const TakeoffDocumentTab&) = default;
};

// The identity of a tab: a kind or a document. A plain value, compared,
// ordered and hashed by content.
class TakeoffWorkTab {
public:
    TakeoffWorkTab(TakeoffWorkTabKind kind) : value_(kind) {}           // NOLINT: a kind is a tab
    TakeoffWorkTab(TakeoffDocumentTab document) : value_(std::move(document)) {}  // NOLINT: so is a document

    // Stable across runs: what the layout stores.
    std::string key() const;
    // A kind's name, else a document key.
    static std::optional<TakeoffWorkTab> fromKey(std::string_view key);

    bool isDocument() const { return value_.index() == 1; }
    // Null for a tool tab.
    const TakeoffDocumentTab* document() const { return std::get_if<TakeoffDocumentTab>(&value_); }
    std::optional<TakeoffWorkTabKind> kind() const;

    std::size_t hash() const {
        if (const auto* doc = document()) {
            const std::size_t h = doc->id.hash();
            return h ^ (static_cast<std::size_t>(doc->source) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        }
        return static_cast<std::size_t>(std::get<TakeoffWorkTabKind>(value_)) * 0x9e3779b97f4a7c15ULL;
    }

    // By hand: the variant's own visits on every history and set lookup.
    friend bool operator==(const TakeoffWorkTab& a, const TakeoffWorkTab& b) {
        if (a.value_.index() != b.value_.index()) return false;
        if (const auto* doc = a.document()) return *doc == *b.document();
        return *std::get_if<TakeoffWorkTabKind>(&a.value_) == *std::get_if<TakeoffWorkTabKind>(&b.value_);
    }
    friend auto operator<=>(const TakeoffWorkTab&, const TakeoffWorkTab&) = default;

private:
    std::variant<TakeoffWorkTabKind, TakeoffDocumentTab> value_;
};

}  // namespace quillory

template <>
struct std::hash<quillory::TakeoffWorkTab> {
    std::size_t operator()(const quillory::TakeoffWorkTab& tab) const noexcept { return tab.hash(); }
};

namespace quillory {

// One step of a panel's history: the tab left and the page it showed (0 for
// tool tabs and documents without a remembered page).
struct TakeoffNavigationEntry {
    TakeoffWorkTab tab;
    int page = 0;

    friend bool operator==(const TakeoffNavigationEntry&, const TakeoffNavigationEntry&) = default;
};

// The side of a panel on which a split puts the new panel.
enum class TakeoffSplitSide { left, right };

using TakeoffTabList = vondi::WorkbenchTabList<TakeoffWorkTab>;
using TakeoffTabStrip = vondi::WorkbenchTabStrip<TakeoffWorkTab>;
// Shared on copy, like the tab lists: a commit copies every panel.
using TakeoffNavigationList = vondi::WorkbenchTabList<TakeoffNavigationEntry>;
// A set of tabs without a node per tab: the closed or closing tabs of one
// commit. Open addressing over the tabs' kept hashes.
class TakeoffTabSet {
public:
    TakeoffTabSet() = default;
    TakeoffTabSet(std::initializer_list<TakeoffWorkTab> tabs);
    template <typename It>
    TakeoffTabSet(It first, It last) {
        reserve(static_cast<std::size_t>(std::distance(first, last)));
        for (; first != last; ++first) insert(*first);
    }

    void reserve(std::size_t count);
    // False when it was already there.
    bool insert(const TakeoffWorkTab& tab);
    std::size_t count(const TakeoffWorkTab& tab) const { return find(tab) ? 1 : 0; }
    bool contains(const TakeoffWorkTab& tab) const { return find(tab); }
    std::size_t size() const { return tabs_.size(); }
    bool empty() const { return tabs_.empty(); }
    // In insertion order.
    std::vector<TakeoffWorkTab>::const_iterator begin() const { return tabs_.begin(); }
    std::vector<TakeoffWorkTab>::const_iterator end() const { return tabs_.end(); }

private:
    bool find(const TakeoffWorkTab& tab) const {
        if (slots_.empty()) {
            for (const auto& held : tabs_) {
                if (held == tab) return true;
            }
            return false;
        }
        const std::size_t hash = tab.hash();
        // Most lookups miss: a bit per hash class turns them away without a probe.
        if (!(filter_[(hash >> 8) & 3] & (std::uint64_t{1} << (hash & 63)))) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(hash, mask);; i = (i + 1) & mask) {
            const std::uint32_t at = slots_[i];
            if (at == 0) return false;
            if (tabs_[at - 1] == tab) return true;
        }
    }
    // The kind hashes are multiples of one constant: fold the high bits in.
    static std::size_t slotOf(std::size_t hash, std::size_t mask) { return (hash ^ (hash >> 29)) & mask; }
    void rehash(std::size_t slots);

    std::vector<TakeoffWorkTab> tabs_;
    // Index into tabs_ plus one; 0 is a free slot. Empty while tabs_ is small.
    std::vector<std::uint32_t> slots_;
    std::uint64_t filter_[4] = {};
};

// Document tab to page. Immutable; copies share one list, so a commit that
// opens or closes no document keeps it as it is. A flat list in the order of
// the documents' hashes: copying it copies pointers, never texts.
class TakeoffDocumentPages {
public:
    struct Entry {
        TakeoffDocumentTab document;
        int page = 0;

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

// The whole workbench.
struct TakeoffWorkspaceState {
    std::vector<TakeoffWorkPanelState> panels;
    std::string focusedPanelId;
    bool filesVisible = false;
    // Least recently fronted first.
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
    bool contains(const TakeoffWorkTab& tab) const { return panelFor(tab) != nullptr; }
    std::optional<TakeoffWorkTab> focusedActiveTab() const;
    // The focused panel's active document, else the most recently fronted
    // document still open.
    std::optional<TakeoffDocumentTab> currentDocument() const;
    int pageOf(const TakeoffDocumentTab& document) const;

    friend bool operator==(const TakeoffWorkspaceState&, const TakeoffWorkspaceState&) = default;
};

}  // namespace quillory
