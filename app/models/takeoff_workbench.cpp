#include "app/models/takeoff_workbench.h"

#include <algorithm>
#include <functional>

namespace quillory {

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
    return "files";
}

std::optional<TakeoffWorkTabKind> takeoffWorkTabKindFromKey(std::string_view key) {
    for (TakeoffWorkTabKind kind : allTakeoffWorkTabKinds) {
        if (takeoffWorkTabKindKey(kind) == key) return kind;
    }
    return std::nullopt;
}

std::string_view takeoffDocumentSourceName(TakeoffDocumentSource source) {
    return source == TakeoffDocumentSource::image ? "image" : "file";
}

TakeoffDocumentId::TakeoffDocumentId(std::string text) {
    const std::size_t hash = std::hash<std::string>{}(text);
    text_ = std::make_shared<const Text>(Text{std::move(text), hash});
}

std::string TakeoffDocumentTab::key() const {
    const std::string_view source = takeoffDocumentSourceName(this->source);
    const std::string& text = id.str();
    std::string out;
    out.reserve(source.size() + 1 + text.size());
    out.append(source).append(1, ':').append(text);
    return out;
}

std::optional<TakeoffDocumentTab> TakeoffDocumentTab::fromKey(std::string_view key) {
    const auto colon = key.find(':');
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
    tab.id = key.substr(colon + 1);
    return tab;
}

std::string TakeoffDocumentTab::toString() const { return "TakeoffDocumentTab(" + key() + ")"; }

std::string TakeoffWorkTab::key() const {
    if (const auto* doc = document()) return doc->key();
    return std::string(takeoffWorkTabKindKey(std::get<TakeoffWorkTabKind>(value_)));
}

std::optional<TakeoffWorkTab> TakeoffWorkTab::fromKey(std::string_view key) {
    if (auto kind = takeoffWorkTabKindFromKey(key)) return TakeoffWorkTab(*kind);
    if (auto doc = TakeoffDocumentTab::fromKey(key)) return TakeoffWorkTab(std::move(*doc));
    return std::nullopt;
}

std::optional<TakeoffWorkTabKind> TakeoffWorkTab::kind() const {
    if (const auto* kind = std::get_if<TakeoffWorkTabKind>(&value_)) return *kind;
    return std::nullopt;
}

std::size_t TakeoffWorkTab::hash() const {
    if (const auto* doc = document()) {
        const std::size_t h = doc->id.hash();
        return h ^ (static_cast<std::size_t>(doc->source) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
    return static_cast<std::size_t>(std::get<TakeoffWorkTabKind>(value_)) * 0x9e3779b97f4a7c15ULL;
}

namespace {
const std::shared_ptr<const TakeoffDocumentPages::Map>& noDocumentPages() {
    static const auto empty = std::make_shared<const TakeoffDocumentPages::Map>();
    return empty;
}
}  // namespace

TakeoffDocumentPages::TakeoffDocumentPages() : map_(noDocumentPages()) {}
TakeoffDocumentPages::TakeoffDocumentPages(std::initializer_list<Map::value_type> entries)
    : map_(std::make_shared<const Map>(entries)) {}
TakeoffDocumentPages::TakeoffDocumentPages(Map entries) : map_(std::make_shared<const Map>(std::move(entries))) {}

TakeoffDocumentPages TakeoffDocumentPages::with(const std::string& key, int page) const {
    Map next = *map_;
    next[key] = page;
    return TakeoffDocumentPages(std::move(next));
}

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

TakeoffWorkPanelState TakeoffWorkPanelState::withStrip(const TakeoffTabStrip& strip) const {
    TakeoffWorkPanelState out = *this;
    out.tabs = strip.tabs();
    out.activeTab = strip.active();
    out.pinnedCount = strip.pinnedCount();
    const auto* doc = strip.preview() ? strip.preview()->document() : nullptr;
    out.preview = doc ? std::optional<TakeoffDocumentTab>(*doc) : std::nullopt;
    return out;
}

bool TakeoffWorkPanelState::holdsDocument() const {
    return std::any_of(tabs.begin(), tabs.end(), [](const TakeoffWorkTab& tab) { return tab.isDocument(); });
}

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
    state.focusedPanelId = "primary";
    state.filesVisible = true;
    return state;
}

TakeoffWorkspaceState TakeoffWorkspaceState::copyWith(Changes changes) const {
    TakeoffWorkspaceState out = *this;
    if (changes.panels) out.panels = std::move(*changes.panels);
    if (changes.focusedPanelId) out.focusedPanelId = std::move(*changes.focusedPanelId);
    if (changes.filesVisible) out.filesVisible = *changes.filesVisible;
    if (changes.activationHistory) out.activationHistory = std::move(*changes.activationHistory);
    if (changes.documentPages) out.documentPages = std::move(*changes.documentPages);
    return out;
}

const TakeoffWorkPanelState* TakeoffWorkspaceState::focusedPanel() const {
    for (const auto& panel : panels) {
        if (panel.id == focusedPanelId) return &panel;
    }
    return nullptr;
}

const TakeoffWorkPanelState* TakeoffWorkspaceState::panelFor(const TakeoffWorkTab& tab) const {
    for (const auto& panel : panels) {
        if (panel.tabs.contains(tab)) return &panel;
    }
    return nullptr;
}

std::optional<TakeoffWorkTab> TakeoffWorkspaceState::focusedActiveTab() const {
    const auto* panel = focusedPanel();
    return panel ? panel->activeTab : std::nullopt;
}

std::optional<TakeoffDocumentTab> TakeoffWorkspaceState::currentDocument() const {
    if (auto active = focusedActiveTab(); active && active->isDocument()) return *active->document();
    const auto& history = activationHistory.items();
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->isDocument() && contains(*it)) return *it->document();
    }
    return std::nullopt;
}

int TakeoffWorkspaceState::pageOf(const TakeoffDocumentTab& document) const {
    auto found = documentPages.find(document.key());
    return found == documentPages.end() ? 0 : found->second;
}

}  // namespace quillory
