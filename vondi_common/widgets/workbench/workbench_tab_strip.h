#pragma once

// The model of one workbench pane's tabs and the activation-history rules
// that all panes of a workbench share. Pure values: every operation returns a
// new strip or list, or the very same one (sharing its tab list) when nothing
// changes, so a state holder can keep them inside immutable state.
//
// T needs value equality and a std::hash consistent with it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vondi {

// An immutable list of tabs; copies share the items, so "the same list" can
// be told apart from an equal new one with sameAs.
template <typename T>
class WorkbenchTabList {
public:
    WorkbenchTabList() : items_(emptyItems()) {}
    WorkbenchTabList(std::vector<T> items) : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}
    WorkbenchTabList(std::initializer_list<T> items) : WorkbenchTabList(std::vector<T>(items)) {}

    const std::vector<T>& items() const { return *items_; }
    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    auto begin() const { return items_->begin(); }
    auto end() const { return items_->end(); }

    // The index of tab, or -1.
    int indexOf(const T& tab) const {
        auto it = std::find(items_->begin(), items_->end(), tab);
        return it == items_->end() ? -1 : static_cast<int>(it - items_->begin());
    }
    bool contains(const T& tab) const { return indexOf(tab) >= 0; }

    // The very same list (not only an equal one).
    bool sameAs(const WorkbenchTabList& other) const { return items_ == other.items_; }

    friend bool operator==(const WorkbenchTabList& a, const WorkbenchTabList& b) {
        return a.items_ == b.items_ || *a.items_ == *b.items_;
    }

private:
    static const std::shared_ptr<const std::vector<T>>& emptyItems() {
        static const auto empty = std::make_shared<const std::vector<T>>();
        return empty;
    }
    std::shared_ptr<const std::vector<T>> items_;
};

template <typename T>
using WorkbenchTabSet = std::unordered_set<T>;

namespace workbench_detail {
inline int clampIndex(long long x, long long low, long long high) {
    return static_cast<int>(std::max(low, std::min(x, high)));
}
}  // namespace workbench_detail

// The rules on the activation history (oldest first, most recent last).
struct WorkbenchTabRules {
    template <typename T>
    static WorkbenchTabList<T> touched(const WorkbenchTabList<T>& history, const T& tab) {
        if (!history.empty() && history[history.size() - 1] == tab) return history;
        const auto& items = history.items();
        std::vector<T> result;
        result.reserve(items.size() + 1);
        // The runs between the tab's entries are copied whole.
        auto from = items.begin();
        for (auto at = std::find(from, items.end(), tab); at != items.end(); at = std::find(from, items.end(), tab)) {
            result.insert(result.end(), from, at);
            from = std::next(at);
        }
        result.insert(result.end(), from, items.end());
        result.push_back(tab);
        return WorkbenchTabList<T>(std::move(result));
    }

    // As touched, for a history that holds each tab at most once (as every
    // list touched makes from such a one does): the search ends at the tab.
    template <typename T>
    static WorkbenchTabList<T> touchedOnce(const WorkbenchTabList<T>& history, const T& tab) {
        if (!history.empty() && history[history.size() - 1] == tab) return history;
        const auto& items = history.items();
        std::vector<T> result;
        result.reserve(items.size() + 1);
        const auto at = std::find(items.begin(), items.end(), tab);
        result.insert(result.end(), items.begin(), at);
        if (at != items.end()) result.insert(result.end(), std::next(at), items.end());
        result.push_back(tab);
        return WorkbenchTabList<T>(std::move(result));
    }

    // closed: any set of T with count() (a WorkbenchTabSet, or a holder's flat set).
    template <typename T, typename Set = WorkbenchTabSet<T>>
    static WorkbenchTabList<T> forgotten(const WorkbenchTabList<T>& history, const Set& closed) {
        if (closed.empty()) return history;
        const auto& items = history.items();
        // One pass: the list is copied only from its first forgotten entry on.
        auto first = std::find_if(items.begin(), items.end(), [&](const T& e) { return closed.count(e) > 0; });
        if (first == items.end()) return history;
        std::vector<T> result(items.begin(), first);
        result.reserve(items.size() - 1);
        for (auto it = std::next(first); it != items.end(); ++it) {
            if (!closed.count(*it)) result.push_back(*it);
        }
        return WorkbenchTabList<T>(std::move(result));
    }

    template <typename T>
    static std::vector<T> recentFirst(const WorkbenchTabList<T>& history, const std::vector<T>& tabs) {
        std::vector<T> result;
        result.reserve(tabs.size());
        for (auto it = history.items().rbegin(); it != history.items().rend(); ++it) {
            const bool open = std::find(tabs.begin(), tabs.end(), *it) != tabs.end();
            if (open && std::find(result.begin(), result.end(), *it) == result.end()) result.push_back(*it);
        }
        for (const T& tab : tabs) {
            if (std::find(result.begin(), result.end(), tab) == result.end()) result.push_back(tab);
        }
        return result;
    }

    template <typename T>
    static std::optional<T> successor(const std::vector<T>& remaining, int removedIndex,
                                      const WorkbenchTabList<T>& history) {
        for (auto it = history.items().rbegin(); it != history.items().rend(); ++it) {
            if (std::find(remaining.begin(), remaining.end(), *it) != remaining.end()) return *it;
        }
        if (remaining.empty()) return std::nullopt;
        const int count = static_cast<int>(remaining.size());
        return remaining[workbench_detail::clampIndex(static_cast<long long>(removedIndex) - 1, 0, count - 1)];
    }
};

template <typename T>
class WorkbenchTabStrip {
public:
    struct OpenOptions {
        bool asPreview = false;
        // Unset: the value of asPreview.
        std::optional<bool> replacePreview{};
    };
    // A field left unset keeps its value; set to an empty optional it is cleared.
    struct Changes {
        std::optional<WorkbenchTabList<T>> tabs{};
        std::optional<std::optional<T>> active{};
        std::optional<std::optional<T>> preview{};
    };

    WorkbenchTabStrip() = default;
    WorkbenchTabStrip(WorkbenchTabList<T> tabs, std::optional<T> active = std::nullopt, int pinnedCount = 0,
                      std::optional<T> preview = std::nullopt)
        : tabs_(std::move(tabs)),
          active_(std::move(active)),
          pinnedCount_(std::max(0, pinnedCount)),
          preview_(std::move(preview)) {}

    const WorkbenchTabList<T>& tabs() const { return tabs_; }
    const std::optional<T>& active() const { return active_; }
    int pinnedCount() const { return pinnedCount_; }
    const std::optional<T>& preview() const { return preview_; }
    bool isEmpty() const { return tabs_.empty(); }

    // The very same strip: its list shared and every field equal.
    bool sameAs(const WorkbenchTabStrip& other) const {
        return tabs_.sameAs(other.tabs_) && active_ == other.active_ && pinnedCount_ == other.pinnedCount_ &&
               preview_ == other.preview_;
    }
    friend bool operator==(const WorkbenchTabStrip& a, const WorkbenchTabStrip& b) {
        return a.tabs_ == b.tabs_ && a.active_ == b.active_ && a.pinnedCount_ == b.pinnedCount_ &&
               a.preview_ == b.preview_;
    }

    int insertionIndex() const {
        const int count = size();
        const int front = active_ ? tabs_.indexOf(*active_) : -1;
        const int i = front >= 0 ? front + 1 : count;
        return workbench_detail::clampIndex(i, pinnedCount_, std::max(pinnedCount_, count));
    }

    WorkbenchTabStrip opened(const T& tab, OpenOptions options = {}) const {
        if (tabs_.contains(tab)) {
            auto preview = preview_;
            if (!options.asPreview && preview_ && *preview_ == tab) preview.reset();
            return WorkbenchTabStrip(tabs_, tab, pinnedCount_, std::move(preview));
        }
        const bool replace = options.replacePreview.value_or(options.asPreview);
        const int previewIndex = preview_ ? tabs_.indexOf(*preview_) : -1;
        std::vector<T> tabs = tabs_.items();
        if (replace && previewIndex >= 0) {
            tabs[previewIndex] = tab;
            return WorkbenchTabStrip(std::move(tabs), tab, pinnedCount_,
                                     options.asPreview ? std::optional<T>(tab) : std::nullopt);
        }
        const int at = workbench_detail::clampIndex(insertionIndex(), pinnedCount_, size());
        tabs.insert(tabs.begin() + std::min(at, size()), tab);
        return WorkbenchTabStrip(std::move(tabs), tab, pinnedCount_,
                                 options.asPreview ? std::optional<T>(tab) : preview_);
    }

    WorkbenchTabStrip without(const WorkbenchTabSet<T>& closing, const WorkbenchTabList<T>& history,
                              std::optional<T> front = std::nullopt) const {
        return withoutAny(closing, history, std::move(front));
    }
    // As without, for any set of T with count() and empty().
    template <typename Set>
    WorkbenchTabStrip withoutAny(const Set& closing, const WorkbenchTabList<T>& history,
                                 std::optional<T> front = std::nullopt) const {
        if (closing.empty() && (!front || front == active_)) return *this;
        std::vector<T> remaining;
        remaining.reserve(tabs_.size());
        int pinned = pinnedCount_;
        for (int i = 0; i < size(); ++i) {
            if (closing.count(tabs_[i])) {
                if (i < pinnedCount_) --pinned;
            } else {
                remaining.push_back(tabs_[i]);
            }
        }
        const bool previewClosed = preview_ && closing.count(*preview_);
        return closedTo(std::move(remaining), pinned, activeUnknown, std::nullopt, previewClosed, history,
                        std::move(front));
    }

    // As without({tab}, history): the list is copied as the runs around the tab's entries.
    WorkbenchTabStrip withoutOne(const T& tab, const WorkbenchTabList<T>& history) const {
        const auto& items = tabs_.items();
        const auto first = std::find(items.begin(), items.end(), tab);
        std::vector<T> remaining;
        remaining.reserve(items.size());
        remaining.insert(remaining.end(), items.begin(), first);
        int pinned = pinnedCount_;
        for (auto at = first; at != items.end();) {
            if (at - items.begin() < pinnedCount_) --pinned;
            const auto next = std::find(std::next(at), items.end(), tab);
            remaining.insert(remaining.end(), std::next(at), next);
            at = next;
        }
        const bool activeIsTab = active_ && *active_ == tab;
        // The closed tab's place is known; any other active tab is searched for.
        const int activeAt = !active_ ? -1
                             : activeIsTab ? (first == items.end() ? -1 : static_cast<int>(first - items.begin()))
                                           : tabs_.indexOf(*active_);
        const bool previewClosed = preview_ && *preview_ == tab;
        return closedTo(std::move(remaining), pinned, activeAt, activeAt >= 0 && !activeIsTab, previewClosed, history,
                        std::nullopt);
    }

    WorkbenchTabStrip received(const T& tab, int index) const {
        if (tabs_.contains(tab)) return reordered(tab, index);
        const int i = workbench_detail::clampIndex(index, 0, size());
        // Built at its final size: a copy that then grows by one moves every tab twice.
        std::vector<T> tabs;
        tabs.reserve(tabs_.size() + 1);
        tabs.insert(tabs.end(), tabs_.begin(), tabs_.begin() + i);
        tabs.push_back(tab);
        tabs.insert(tabs.end(), tabs_.begin() + i, tabs_.end());
        return WorkbenchTabStrip(std::move(tabs), tab, i < pinnedCount_ ? pinnedCount_ + 1 : pinnedCount_, preview_);
    }

    WorkbenchTabStrip reordered(const T& tab, int index) const {
        const int p = tabs_.indexOf(tab);
        if (p < 0) return *this;
        const bool wasPinned = p < pinnedCount_;
        std::vector<T> tabs = tabs_.items();
        tabs.erase(tabs.begin() + p);
        const int c = wasPinned ? pinnedCount_ - 1 : pinnedCount_;
        const int i = workbench_detail::clampIndex(index, 0, static_cast<long long>(tabs.size()));
        const bool landsPinned = i < c || (wasPinned && i == c);
        tabs.insert(tabs.begin() + i, tab);
        auto preview = preview_ && *preview_ == tab ? std::nullopt : preview_;
        return WorkbenchTabStrip(std::move(tabs), tab, landsPinned ? c + 1 : c, std::move(preview));
    }

    WorkbenchTabStrip pinToggled(const T& tab) const {
        const int p = tabs_.indexOf(tab);
        if (p < 0) return *this;
        const int b = pinnedCount_;
        std::vector<T> tabs = tabs_.items();
        tabs.erase(tabs.begin() + p);
        const bool wasPinned = p < b;
        // A pinned count beyond the tabs (a copyWith that dropped tabs) must not insert past the end.
        const int at = std::min(wasPinned ? b - 1 : b, static_cast<int>(tabs.size()));
        tabs.insert(tabs.begin() + at, tab);
        auto preview = preview_ && *preview_ == tab ? std::nullopt : preview_;
        return WorkbenchTabStrip(std::move(tabs), active_, wasPinned ? b - 1 : b + 1, std::move(preview));
    }

    WorkbenchTabStrip kept(const T& tab) const {
        if (!preview_ || !(*preview_ == tab)) return *this;
        return WorkbenchTabStrip(tabs_, active_, pinnedCount_, std::nullopt);
    }

    std::vector<T> unpinned() const {
        return std::vector<T>(tabs_.begin() + std::min(pinnedCount_, size()), tabs_.end());
    }

    std::vector<T> rightOf(const T& tab) const {
        const int p = tabs_.indexOf(tab);
        if (p < 0) return {};
        return std::vector<T>(tabs_.begin() + std::min(std::max(p + 1, pinnedCount_), size()), tabs_.end());
    }

    std::vector<T> othersOf(const T& tab) const {
        std::vector<T> result;
        result.reserve(tabs_.size());
        // The runs around the tab copied whole.
        auto from = tabs_.begin() + std::min(pinnedCount_, size());
        for (auto at = std::find(from, tabs_.end(), tab); at != tabs_.end(); at = std::find(from, tabs_.end(), tab)) {
            result.insert(result.end(), from, at);
            from = std::next(at);
        }
        result.insert(result.end(), from, tabs_.end());
        return result;
    }

    std::optional<T> relative(int step) const {
        if (tabs_.empty()) return std::nullopt;
        const int front = active_ ? tabs_.indexOf(*active_) : -1;
        if (front < 0) return step < 0 ? tabs_[tabs_.size() - 1] : tabs_[0];
        const long long count = size();
        long long i = (static_cast<long long>(front) + step) % count;
        if (i < 0) i += count;
        return tabs_[static_cast<std::size_t>(i)];
    }

    std::optional<T> at(int index) const {
        if (tabs_.empty() || index < 0) return std::nullopt;
        return tabs_[workbench_detail::clampIndex(index, 0, size() - 1)];
    }

    WorkbenchTabStrip copyWith(Changes changes) const {
        return WorkbenchTabStrip(changes.tabs ? std::move(*changes.tabs) : tabs_,
                                 changes.active ? std::move(*changes.active) : active_, pinnedCount_,
                                 changes.preview ? std::move(*changes.preview) : preview_);
    }

private:
    int size() const { return static_cast<int>(tabs_.size()); }

    static constexpr int activeUnknown = -2;
    // The close rule: the asked front tab if it stays, else the active one if it stays, else
    // the successor of the active tab's place (activeAt: -1 when it had none). What the caller
    // did not look up (activeUnknown, no activeStays) is searched for only when the rule asks.
    WorkbenchTabStrip closedTo(std::vector<T> remaining, int pinned, int activeAt, std::optional<bool> activeStays,
                               bool previewClosed, const WorkbenchTabList<T>& history,
                               std::optional<T> front) const {
        std::optional<T> next;
        if (front && std::find(remaining.begin(), remaining.end(), *front) != remaining.end()) {
            next = std::move(front);
        } else if (activeStays ? *activeStays
                               : active_ && std::find(remaining.begin(), remaining.end(), *active_) != remaining.end()) {
            next = active_;
        } else {
            if (activeAt == activeUnknown) activeAt = active_ ? tabs_.indexOf(*active_) : -1;
            next = WorkbenchTabRules::successor(remaining, std::max(0, activeAt), history);
        }
        auto preview = previewClosed ? std::nullopt : preview_;
        return WorkbenchTabStrip(std::move(remaining), std::move(next), std::max(0, pinned), std::move(preview));
    }

    WorkbenchTabList<T> tabs_;
    std::optional<T> active_;
    int pinnedCount_ = 0;
    std::optional<T> preview_;
};

}  // namespace vondi
