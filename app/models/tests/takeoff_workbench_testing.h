#pragma once

// Short builders for workbench states in tests, and a readable print of a
// whole state (gtest prints it when a comparison fails).

#include "app/models/takeoff_workbench.h"
#include "app/models/takeoff_workspace_layout.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

inline void PrintTo(const TakeoffNavigationList& list, std::ostream* os) {
    *os << "[";
    for (std::size_t i = 0; i < list.size(); ++i) *os << (i ? " " : "") << list[i].tab.key() << "@" << list[i].page;
    *os << "]";
}

inline void PrintTo(const TakeoffWorkspaceState& state, std::ostream* os) {
    *os << encodeTakeoffWorkspaceLayout(state);
    for (const auto& panel : state.panels) {
        *os << "\n  " << panel.id << " back ";
        PrintTo(panel.back, os);
        *os << " forward ";
        PrintTo(panel.forward, os);
    }
}

inline void PrintTo(const TakeoffWorkTab& tab, std::ostream* os) { *os << tab.key(); }

}  // namespace quillory

namespace workbench_testing {

using namespace quillory;

inline TakeoffDocumentTab fileTab(std::string id) { return {TakeoffDocumentSource::file, std::move(id)}; }
inline TakeoffDocumentTab imageTab(std::string id) { return {TakeoffDocumentSource::image, std::move(id)}; }

inline constexpr auto files = TakeoffWorkTabKind::files;
inline constexpr auto lineItems = TakeoffWorkTabKind::lineItems;
inline constexpr auto measurements = TakeoffWorkTabKind::measurements;
inline constexpr auto model = TakeoffWorkTabKind::model;
inline constexpr auto details = TakeoffWorkTabKind::details;

// A panel, built field by field: P("primary", {files}).active(files).
class P {
public:
    P(std::string id, std::vector<TakeoffWorkTab> tabs) {
        panel_.id = std::move(id);
        if (!tabs.empty()) panel_.activeTab = tabs.front();
        panel_.tabs = TakeoffTabList(std::move(tabs));
    }
    P& active(std::optional<TakeoffWorkTab> tab) {
        panel_.activeTab = std::move(tab);
        return *this;
    }
    P& preview(TakeoffDocumentTab tab) {
        panel_.preview = std::move(tab);
        return *this;
    }
    P& flex(double value) {
        panel_.flex = value;
        return *this;
    }
    P& pins(int count) {
        panel_.pinnedCount = count;
        return *this;
    }
    P& back(std::vector<TakeoffNavigationEntry> entries) {
        panel_.back = TakeoffNavigationList(std::move(entries));
        return *this;
    }
    P& forward(std::vector<TakeoffNavigationEntry> entries) {
        panel_.forward = TakeoffNavigationList(std::move(entries));
        return *this;
    }
    operator TakeoffWorkPanelState() const { return panel_; }  // NOLINT: a builder

private:
    TakeoffWorkPanelState panel_;
};

// A whole state; filesVisible follows the panels.
inline TakeoffWorkspaceState W(std::vector<TakeoffWorkPanelState> panels, std::string focus,
                               std::vector<TakeoffWorkTab> history = {}, TakeoffDocumentPages pages = {}) {
    TakeoffWorkspaceState state;
    state.panels = std::move(panels);
    state.focusedPanelId = std::move(focus);
    state.activationHistory = TakeoffTabList(std::move(history));
    state.documentPages = std::move(pages);
    state.filesVisible = state.contains(TakeoffWorkTabKind::files);
    return state;
}

}  // namespace workbench_testing
