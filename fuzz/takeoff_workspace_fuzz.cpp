// Arbitrary text as a stored workbench layout. The reader never throws; what
// it restores satisfies every rule the workbench keeps (each tab once,
// "primary" kept, active tab and preview among the panel's tabs, pins within
// the tabs, flex positive and finite, pages and history only of held tabs),
// and writing it and reading it back gives the same state.

#include "app/models/takeoff_workspace_layout.h"
#include "fuzz/fuzz_require.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

using quillory::TakeoffWorkspaceLayoutReading;
using quillory::TakeoffWorkspaceState;
using quillory::TakeoffWorkTab;

void checkState(const TakeoffWorkspaceState& state, std::int64_t nextPanelNumber, const std::string& text) {
    using fuzzing::require;
    require(!state.panels.empty(), "no panels", text);
    std::unordered_set<TakeoffWorkTab> held;
    std::unordered_set<std::string> ids;
    bool focusHeld = false;
    for (const auto& panel : state.panels) {
        require(!panel.id.empty() && ids.insert(panel.id).second, "panel id empty or repeated", text);
        require(panel.id == "primary" || !panel.tabs.empty(), "an empty secondary panel", text);
        for (const auto& tab : panel.tabs) require(held.insert(tab).second, "a tab held twice", text);
        if (panel.tabs.empty()) {
            require(!panel.activeTab, "an active tab in an empty panel", text);
        } else {
            require(panel.activeTab && panel.tabs.contains(*panel.activeTab), "active tab not among the tabs", text);
        }
        require(!panel.preview || panel.tabs.contains(TakeoffWorkTab(*panel.preview)), "preview not held", text);
        require(panel.pinnedCount >= 0 && panel.pinnedCount <= static_cast<int>(panel.tabs.size()),
                "pins beyond the tabs", text);
        require(std::isfinite(panel.flex) && panel.flex > 0, "flex not positive and finite", text);
        require(panel.back.empty() && panel.forward.empty(), "a restored history", text);
        if (panel.id.rfind("panel_", 0) == 0) {
            const std::string digits = panel.id.substr(6);
            if (!digits.empty() && digits.size() < 10 &&
                digits.find_first_not_of("0123456789") == std::string::npos) {
                require(std::stoi(digits) < nextPanelNumber, "a stored panel number not below the next", text);
            }
        }
        focusHeld = focusHeld || panel.id == state.focusedPanelId;
    }
    require(focusHeld, "the focus names no panel", text);
    require(state.filesVisible == held.count(quillory::TakeoffWorkTabKind::files) > 0, "filesVisible wrong", text);
    std::unordered_set<TakeoffWorkTab> fronted;
    for (const auto& tab : state.activationHistory) {
        require(held.count(tab) && fronted.insert(tab).second, "history tab not held or repeated", text);
    }
    for (const auto& [key, page] : state.documentPages.byKey()) {
        auto document = quillory::TakeoffDocumentTab::fromKey(key);
        require(document && held.count(TakeoffWorkTab(*document)), "a page of a document not held", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int startNumber = 3;
    const auto read = quillory::readTakeoffWorkspaceLayout(text, startNumber);
    if (read.outcome != TakeoffWorkspaceLayoutReading::Outcome::restored) {
        fuzzing::require(!read.state && read.nextPanelNumber == startNumber, "a refusal changed something", text);
        return 0;
    }
    fuzzing::require(read.state.has_value() && read.nextPanelNumber >= startNumber, "restored without a state", text);
    checkState(*read.state, read.nextPanelNumber, text);

    const std::string written = quillory::encodeTakeoffWorkspaceLayout(*read.state);
    const auto again = quillory::readTakeoffWorkspaceLayout(written, startNumber);
    fuzzing::require(again.outcome == TakeoffWorkspaceLayoutReading::Outcome::restored && again.state &&
                         *again.state == *read.state && again.nextPanelNumber == read.nextPanelNumber,
                     "the written layout reads back differently", text + "\n" + written);
    return 0;
}
