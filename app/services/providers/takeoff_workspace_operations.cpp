// The workbench view's panel and tab operations. Ids and indexes come from
// views and are checked here: an unknown one changes nothing and commits
// nothing.

#include "app/services/providers/takeoff_workspace_provider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace quillory {

namespace {

constexpr double minimumPanelFlex = 0.2;

// The tabs a close takes out of one strip: those from a position on, but one.
// Nothing is built: the strip asks about its own tabs by reference into their
// list, so the position is read from the address, and any other tab is looked
// up. A strip holds each tab once, so a position names one tab.
class ClosingRun {
public:
    ClosingRun(const TakeoffTabList& tabs, std::size_t from, std::optional<std::size_t> keptAt)
        : tabs_(tabs.items()),
          from_(from),
          keptAt_(keptAt && *keptAt >= from ? *keptAt : SIZE_MAX),
          size_(from < tabs_.size() ? tabs_.size() - from - (keptAt_ < tabs_.size() ? 1 : 0) : 0) {}

    std::size_t count(const TakeoffWorkTab& tab) const {
        const TakeoffWorkTab* first = tabs_.data();
        const TakeoffWorkTab* end = first + tabs_.size();
        std::size_t at = 0;
        if (!std::less<const TakeoffWorkTab*>()(&tab, first) && std::less<const TakeoffWorkTab*>()(&tab, end)) {
            at = static_cast<std::size_t>(&tab - first);
        } else {
            const auto found = std::find(tabs_.begin(), tabs_.end(), tab);
            if (found == tabs_.end()) return 0;
            at = static_cast<std::size_t>(found - tabs_.begin());
        }
        return at >= from_ && at != keptAt_ ? 1 : 0;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

private:
    const std::vector<TakeoffWorkTab>& tabs_;
    std::size_t from_;
    std::size_t keptAt_;
    std::size_t size_;
};

// Who holds the tabs of a walked list. A row without its index is not given
// one (that reads every tab twice): one pass over the panels' tabs marks only
// the tabs asked about, and ends once each has its first holder (a tab no
// panel holds keeps it going to the end).
class WalkedTabHolders {
public:
    WalkedTabHolders(const TakeoffWorkspaceState& state, const std::vector<TakeoffNavigationEntry>& walked) {
        // Marks: 0 not asked, 1 asked and not found yet, 2 + the holder's position.
        if ((state.holdersIndex && state.holdersIndex->describes(state.panels)) || state.panels.size() > 253) {
            index_ = &state.holders();
            return;
        }
        std::size_t low = SIZE_MAX;
        std::size_t high = 0;
        for (const auto& entry : walked) {
            const std::size_t slot = entry.tab.slot();
            if (slot >= 32) low = std::min(low, slot), high = std::max(high, slot);
        }
        if (low <= high) {
            base_ = low;
            documents_.assign(high - low + 1, 0);
        }
        std::size_t asked = 0;
        for (const auto& entry : walked) {
            std::uint8_t* at = markOf(entry.tab.slot());
            if (*at == 0) *at = 1, ++asked;
        }
        for (std::size_t p = 0; p < state.panels.size() && asked > 0; ++p) {
            const auto held = static_cast<std::uint8_t>(p + 2);
            for (const auto& tab : state.panels[p].tabs) {
                std::uint8_t* at = markOf(tab.slot());
                if (at && *at == 1) {
                    *at = held;
                    if (--asked == 0) break;
                }
            }
        }
    }

    // The position of the first panel holding the tab; -1 for none.
    int of(const TakeoffWorkTab& tab) const {
        if (index_) return index_->of(tab);
        const std::size_t slot = tab.slot();
        std::uint8_t at = 0;
        if (slot < 32) {
            at = kinds_[slot];
        } else if (slot - base_ < documents_.size()) {
            at = documents_[slot - base_];
        }
        return at >= 2 ? at - 2 : -1;
    }

private:
    // Null outside the asked documents' window.
    std::uint8_t* markOf(std::size_t slot) {
        if (slot < 32) return &kinds_[slot];
        return slot - base_ < documents_.size() ? &documents_[slot - base_] : nullptr;  // below base_ wraps
    }

    const TakeoffTabHolders* index_ = nullptr;
    std::array<std::uint8_t, 32> kinds_{};
    std::vector<std::uint8_t> documents_;
    std::size_t base_ = 0;
};

std::size_t pinnedEnd(const TakeoffWorkPanelState& panel) {
    return std::min(static_cast<std::size_t>(std::max(panel.pinnedCount, 0)), panel.tabs.size());
}

}  // namespace

void TakeoffWorkspaceNotifier::keepOpen(const TakeoffDocumentTab& document) {
    const TakeoffWorkspaceState& current = state();
    const TakeoffWorkTab tab(document);
    for (const auto& candidate : current.panels) {
        if (candidate.preview != document) continue;
        const std::string focus = current.focusedPanelId;
        commitPanels(replaced(current.panels, candidate.withStrip(candidate.strip().kept(tab))), focus, {});
        return;
    }
}

void TakeoffWorkspaceNotifier::setDocumentPage(const TakeoffDocumentTab& document, int page) {
    const TakeoffWorkspaceState& current = state();
    if (current.pageOf(document) == page) return;
    if (!current.contains(TakeoffWorkTab(document))) return;
    commit(current.copyWith({.documentPages = current.documentPages.with(document, page)}));
}

void TakeoffWorkspaceNotifier::closeFocusedTab() {
    const auto* focused = state().focusedPanel();
    if (!focused || !focused->activeTab) return;
    if (focused->isPinned(*focused->activeTab)) return;
    const TakeoffWorkTab tab = *focused->activeTab;
    hide(tab);
}

void TakeoffWorkspaceNotifier::closeUnpinned(const TakeoffWorkTab& tab) {
    const auto* holder = state().panelFor(tab);
    if (!holder || holder->isPinned(tab)) return;
    hide(tab);
}

void TakeoffWorkspaceNotifier::goBack(const std::string& panelId) { navigate(panelId, false); }

void TakeoffWorkspaceNotifier::goForward(const std::string& panelId) { navigate(panelId, true); }

void TakeoffWorkspaceNotifier::navigate(const std::string& panelId, bool forward) {
    const TakeoffWorkspaceState& current = state();
    const auto* here = panel(panelId);
    if (!here) return;
    const auto& walked = (forward ? here->forward : here->back).items();
    std::optional<TakeoffNavigationEntry> position;
    if (here->activeTab) position = entryOf(*here->activeTab, current.documentPages);

    if (walked.empty()) return;
    // Walked from the end in place; what stays is the part before the destination.
    const WalkedTabHolders holders(current, walked);
    std::size_t left = walked.size();
    while (left > 0) {
        const TakeoffNavigationEntry& entry = walked[--left];
        if (position && entry == *position) continue;
        const int at = holders.of(entry.tab);
        const auto* holder = at < 0 ? nullptr : &current.panels[static_cast<std::size_t>(at)];
        // Another panel's tab is not ours to show; a closed tool view is not brought back.
        if ((holder && holder != here) || (!holder && !entry.tab.isDocument())) continue;

        TakeoffNavigationList opposite = forward ? here->back : here->forward;
        if (position) opposite = pushed(opposite, *position);
        TakeoffNavigationList remaining(std::vector<TakeoffNavigationEntry>(
            walked.begin(), walked.begin() + static_cast<std::ptrdiff_t>(left)));

        TakeoffWorkPanelState next = *here;
        CommitOptions options{.fronted = entry.tab, .frontedHeld = holder != nullptr, .recordNavigation = false};
        if (holder) {
            next.activeTab = entry.tab;
        } else {
            // A closed document comes back as this panel's preview, in place of the current one.
            next = withDocument(next, *entry.tab.document(), true);
        }
        next.back = forward ? std::move(opposite) : std::move(remaining);
        next.forward = forward ? std::move(remaining) : std::move(opposite);
        if (const auto* document = entry.tab.document()) {
            options.documentPages = current.documentPages.with(*document, entry.page);
        }
        const std::string focus = here->id;
        commitPanels(replaced(current.panels, std::move(next)), focus, std::move(options));
        return;
    }
    // Every entry was stale: the list is kept emptied.
    TakeoffWorkPanelState next = *here;
    (forward ? next.forward : next.back) = TakeoffNavigationList();
    const std::string focus = current.focusedPanelId;
    commitPanels(replaced(current.panels, std::move(next)), focus, {.recordNavigation = false});
}

void TakeoffWorkspaceNotifier::focusPanelAt(int index) {
    const auto& panels = state().panels;
    if (index < 0 || index >= static_cast<int>(panels.size())) return;
    const std::string id = panels[static_cast<std::size_t>(index)].id;
    focusPanel(id);
}

void TakeoffWorkspaceNotifier::focusPanel(const std::string& panelId) {
    const TakeoffWorkspaceState& current = state();
    const auto* target = panel(panelId);
    if (!target || current.focusedPanelId == panelId) return;
    TakeoffTabList history = current.activationHistory;
    if (target->activeTab) history = vondi::WorkbenchTabRules::touchedOnce(history, *target->activeTab);
    commit(current.copyWith({.focusedPanelId = panelId, .activationHistory = std::move(history)}));
}

void TakeoffWorkspaceNotifier::resize(const std::string& leftId, const std::string& rightId, double delta) {
    // The same panel twice is no pair: its flex would change the row's total.
    if (leftId == rightId) return;
    const auto* left = panel(leftId);
    const auto* right = panel(rightId);
    if (!left || !right) return;
    const double total = left->flex + right->flex;
    // A NaN survives std::clamp, and the saved layout cannot hold it.
    if (!std::isfinite(delta) || !std::isfinite(total) || total < 2 * minimumPanelFlex) return;
    const double leftFlex = std::clamp(left->flex + delta * total, minimumPanelFlex, total - minimumPanelFlex);
    auto panels = replaced(state().panels, left->copyWith({.flex = leftFlex}));
    panels = replaced(panels, right->copyWith({.flex = total - leftFlex}));
    commit(state().copyWith({.panels = std::move(panels)}));
}

void TakeoffWorkspaceNotifier::showDetails() {
    const TakeoffWorkTab detailsTab(TakeoffWorkTabKind::details);
    const TakeoffWorkTab modelTab(TakeoffWorkTabKind::model);
    auto keepsItsView = [&](const TakeoffWorkPanelState& candidate, const TakeoffWorkPanelState* lineItems) {
        return (lineItems && candidate.id == lineItems->id) || candidate.activeTab == modelTab;
    };
    {
        const TakeoffWorkspaceState& current = state();
        const auto* lineItems = current.panelFor(TakeoffWorkTabKind::lineItems);
        const auto* holder = current.panelFor(detailsTab);
        if (holder && !keepsItsView(*holder, lineItems)) {
            show(detailsTab);
            return;
        }
        if (holder) hide(detailsTab);
    }
    // On the state after the hide.
    const TakeoffWorkspaceState& current = state();
    const auto* lineItems = current.panelFor(TakeoffWorkTabKind::lineItems);
    const TakeoffWorkPanelState* target = nullptr;
    for (const auto& candidate : current.panels) {
        if (!keepsItsView(candidate, lineItems)) {
            target = &candidate;
            break;
        }
    }
    if (!target && current.panels.size() < static_cast<std::size_t>(maxPanels)) {
        TakeoffWorkPanelState added{.id = newPanelId(), .tabs = TakeoffTabList{detailsTab}, .activeTab = detailsTab};
        const std::string focus = added.id;
        auto panels = current.panels;
        panels.push_back(std::move(added));
        commitPanels(std::move(panels), focus, {.fronted = detailsTab});
        return;
    }
    if (!target) {
        for (const auto& candidate : current.panels) {
            if (!lineItems || candidate.id != lineItems->id) {
                target = &candidate;
                break;
            }
        }
    }
    if (!target) target = &current.panels.front();
    const std::string targetId = target->id;
    show(detailsTab, {.panelId = targetId});
}

bool TakeoffWorkspaceNotifier::canSplit(const TakeoffWorkTab& tab, const std::string& panelId) const {
    const TakeoffWorkspaceState& current = state();
    if (current.panels.size() >= static_cast<std::size_t>(maxPanels)) return false;
    const auto* holder = current.panelFor(tab);
    if (!holder) return false;
    return holder->id != panelId || holder->tabs.size() >= 2;
}

void TakeoffWorkspaceNotifier::splitWith(const TakeoffWorkTab& tab, const std::string& panelId,
                                         TakeoffSplitSide side) {
    const TakeoffWorkspaceState& current = state();
    if (current.panels.size() >= static_cast<std::size_t>(maxPanels)) return;
    if (!hasPanel(panelId) || !current.contains(tab)) return;
    const std::string id = newPanelId();
    std::vector<TakeoffWorkPanelState> panels;
    panels.reserve(current.panels.size() + 1);
    for (const auto& existing : current.panels) {
        if (existing.id != panelId) {
            panels.push_back(existing);
            continue;
        }
        const double half = existing.flex / 2;
        TakeoffWorkPanelState added{.id = id, .flex = half};
        if (side == TakeoffSplitSide::left) panels.push_back(added);
        panels.push_back(existing.copyWith({.flex = half}));
        if (side == TakeoffSplitSide::right) panels.push_back(std::move(added));
    }
    commitPanels(placed(panels, tab, id, std::nullopt), id, {.fronted = tab, .frontedHeld = true});
}

void TakeoffWorkspaceNotifier::splitRight(const std::string& panelId) {
    const auto* source = panel(panelId);
    if (!source || !source->activeTab) return;
    const TakeoffWorkTab tab = *source->activeTab;
    const std::string id = source->id;
    splitWith(tab, id, TakeoffSplitSide::right);
}

std::vector<TakeoffWorkPanelState> TakeoffWorkspaceNotifier::placed(const std::vector<TakeoffWorkPanelState>& panels,
                                                                    const TakeoffWorkTab& tab,
                                                                    const std::string& targetId,
                                                                    std::optional<int> index) const {
    const auto source = std::find_if(panels.begin(), panels.end(),
                                     [&](const TakeoffWorkPanelState& p) { return p.tabs.contains(tab); });
    if (source == panels.end()) return panels;
    return placedFrom(panels, static_cast<std::size_t>(source - panels.begin()), tab, targetId, index);
}

std::vector<TakeoffWorkPanelState> TakeoffWorkspaceNotifier::placedFrom(
    const std::vector<TakeoffWorkPanelState>& panels, std::size_t source, const TakeoffWorkTab& tab,
    const std::string& targetId, std::optional<int> index) const {
    const auto target = std::find_if(panels.begin(), panels.end(),
                                     [&](const TakeoffWorkPanelState& p) { return p.id == targetId; });
    if (target == panels.end()) return panels;
    const auto to = static_cast<std::size_t>(target - panels.begin());
    const TakeoffWorkPanelState& from = panels[source];
    if (source == to) {
        const int last = std::numeric_limits<int>::max();
        return replaced(panels, from.withStrip(from.strip().reordered(tab, index.value_or(last))));
    }
    const int end = static_cast<int>(target->tabs.size());
    // Both panels replaced in one copy of the row.
    std::vector<TakeoffWorkPanelState> out;
    out.reserve(panels.size());
    for (std::size_t p = 0; p < panels.size(); ++p) {
        if (p == source) {
            out.push_back(withoutTab(from, tab));
        } else if (p == to) {
            out.push_back(target->withStrip(target->strip().received(tab, index.value_or(end))));
        } else {
            out.push_back(panels[p]);
        }
    }
    return out;
}

void TakeoffWorkspaceNotifier::move(const TakeoffWorkTab& tab, const std::string& panelId,
                                    std::optional<int> targetIndex) {
    const TakeoffWorkspaceState& current = state();
    const auto* holder = current.panelFor(tab);
    if (!holder || !hasPanel(panelId)) return;
    const std::string focus = panelId;
    const auto source = static_cast<std::size_t>(holder - current.panels.data());
    commitPanels(placedFrom(current.panels, source, tab, focus, targetIndex), focus,
                 {.fronted = tab, .frontedHeld = true});
}

void TakeoffWorkspaceNotifier::togglePin(const TakeoffWorkTab& tab) {
    const TakeoffWorkspaceState& current = state();
    const auto* holder = current.panelFor(tab);
    if (!holder) return;
    const std::string focus = current.focusedPanelId;
    commitPanels(replaced(current.panels, holder->withStrip(holder->strip().pinToggled(tab))), focus, {});
}

// The strip's unpinned tabs, those right of a tab and its others are runs of
// positions: the closing set is told where they start.

void TakeoffWorkspaceNotifier::closeAll(const std::string& panelId) {
    const auto* target = panel(panelId);
    if (!target) return;
    closeTabs(*target, pinnedEnd(*target), std::nullopt, std::nullopt);
}

void TakeoffWorkspaceNotifier::closeToTheRight(const TakeoffWorkTab& tab) {
    const auto* holder = state().panelFor(tab);
    if (!holder) return;
    const auto at = static_cast<std::size_t>(holder->tabs.indexOf(tab));
    closeTabs(*holder, std::max(at + 1, pinnedEnd(*holder)), std::nullopt, std::nullopt);
}

void TakeoffWorkspaceNotifier::closeOthers(const TakeoffWorkTab& tab) {
    const auto* holder = state().panelFor(tab);
    if (!holder) return;
    const auto at = static_cast<std::size_t>(holder->tabs.indexOf(tab));
    closeTabs(*holder, pinnedEnd(*holder), at, tab);
}

void TakeoffWorkspaceNotifier::closeTabs(const TakeoffWorkPanelState& target, std::size_t from,
                                         std::optional<std::size_t> keptAt, std::optional<TakeoffWorkTab> front) {
    const ClosingRun closing(target.tabs, from, keptAt);
    if (closing.empty() && (!front || front == target.activeTab)) return;
    const TakeoffWorkspaceState& current = state();
    auto next = target.withStrip(target.strip().withoutAny(closing, current.activationHistory, front));
    const std::string focus = target.id;
    // A front is one of the panel's tabs: it stays held.
    const bool held = front.has_value();
    commitPanels(replaced(current.panels, std::move(next)), focus, {.fronted = std::move(front), .frontedHeld = held});
}

void TakeoffWorkspaceNotifier::closePanel(const std::string& panelId) {
    const TakeoffWorkspaceState& current = state();
    const auto found = std::find_if(current.panels.begin(), current.panels.end(),
                                    [&](const TakeoffWorkPanelState& p) { return p.id == panelId; });
    if (found == current.panels.end()) return;
    const auto& closing = *found;
    std::string focus = current.focusedPanelId;
    std::vector<TakeoffWorkPanelState> panels;
    if (current.panels.size() == 1) {
        panels.push_back(closing.copyWith({.tabs = TakeoffTabList(),
                                           .activeTab = std::optional<TakeoffWorkTab>(),
                                           .pinnedCount = 0,
                                           .preview = std::optional<TakeoffDocumentTab>()}));
    } else {
        const auto position = static_cast<std::size_t>(found - current.panels.begin());
        if (focus == closing.id) focus = current.panels[position > 0 ? position - 1 : 1].id;
        for (const auto& other : current.panels) {
            if (&other != &closing) panels.push_back(other);
        }
    }
    // Its tabs, pinned ones too, are closed with it.
    commitPanels(std::move(panels), focus, {});
}

void TakeoffWorkspaceNotifier::revealOrHide(TakeoffWorkTabKind kind) {
    if (state().focusedActiveTab() == TakeoffWorkTab(kind)) {
        hide(kind);
    } else {
        show(kind);
    }
}

}  // namespace quillory
