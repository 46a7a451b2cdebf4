#pragma once

// The take-off workbench of an assessment as immutable values: the identity
// of a tab (a fixed tool view or one open document), one panel's strip of
// tabs with its history, and the whole row of panels.

#include "vondi_common/widgets/workbench/workbench_tab_strip.h"

#include <array>
#include <compare>
#include <cstddef>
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

// The id of a document: an immutable text whose copies share one buffer (a
// commit copies every tab of the history), compared, ordered and hashed by
// its content.
class TakeoffDocumentId {
public:
    TakeoffDocumentId() : TakeoffDocumentId(std::string()) {}
    TakeoffDocumentId(std::string text);       // NOLINT: an id is a text
    TakeoffDocumentId(const char* text) : TakeoffDocumentId(std::string(text)) {}  // NOLINT
    TakeoffDocumentId(std::string_view text) : TakeoffDocumentId(std::string(text)) {}  // NOLINT

    const std::string& str() const { return text_->text; }
    operator const std::string&() const { return text_->text; }  // NOLINT: reads as the text
    std::size_t hash() const { return text_->hash; }
    bool empty() const { return text_->text.empty(); }

    friend bool operator==(const TakeoffDocumentId& a, const TakeoffDocumentId& b) {
        return a.text_ == b.text_ || (a.text_->hash == b.text_->hash && a.text_->text == b.text_->text);
    }
    friend std::strong_ordering operator<=>(const TakeoffDocumentId& a, const TakeoffDocumentId& b) {
        return a.text_->text <=> b.text_->text;
    }
    friend bool operator==(const TakeoffDocumentId& a, std::string_view b) { return a.text_->text == b; }

private:
    struct Text {
        std::string text;
        std::size_t hash;
    };
    std::shared_ptr<const Text> text_;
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

    std::size_t hash() const;

    friend bool operator==(const TakeoffWorkTab&, const TakeoffWorkTab&) = default;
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
// Document-tab key to page. Immutable; copies share one map, so a commit
// that opens or closes no document keeps it as it is.
class TakeoffDocumentPages {
public:
    using Map = std::map<std::string, int>;

    TakeoffDocumentPages();
    TakeoffDocumentPages(std::initializer_list<Map::value_type> entries);
    explicit TakeoffDocumentPages(Map entries);

    const Map& entries() const { return *map_; }
    Map::const_iterator begin() const { return map_->begin(); }
    Map::const_iterator end() const { return map_->end(); }
    Map::const_iterator find(const std::string& key) const { return map_->find(key); }
    std::size_t size() const { return map_->size(); }
    bool empty() const { return map_->empty(); }

    // A copy with key set to page.
    TakeoffDocumentPages with(const std::string& key, int page) const;
    // The very same map (not only an equal one).
    bool sameAs(const TakeoffDocumentPages& other) const { return map_ == other.map_; }

    friend bool operator==(const TakeoffDocumentPages& a, const TakeoffDocumentPages& b) {
        return a.map_ == b.map_ || *a.map_ == *b.map_;
    }

private:
    std::shared_ptr<const Map> map_;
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
