#pragma once

// The tab bar at the top of one workbench pane. It keeps no tab state: the
// host describes every tab and receives every action through a callback,
// applies it to its model and calls update with the new settings. The
// generic bar only translates between the host's tab type and the bar's
// core, which works on tab indexes.

#include "vondi_common/widgets/workbench/workbench_drag.h"

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
}

namespace vondi {

// One entry of a tab's context menu.
struct WorkbenchMenuEntry {
    std::string label;
    std::string key;  // the entry's widget name
    std::function<void()> action;
    bool enabled = true;
    bool divider = false;  // a separating line; label and action unused
    int height = 0;        // 0: the natural height
};

// One tab as the bar shows it.
template <typename T>
struct WorkbenchTabData {
    T tab;
    std::string id;  // unique within the bar
    std::string title;
    std::string icon;  // a Material icon name
    bool active = false;
    bool pinned = false;
    bool preview = false;
};

template <typename T>
struct WorkbenchTabBarSettings {
    std::string paneId;
    std::vector<WorkbenchTabData<T>> tabs;  // pinned ones first
    std::function<void(const T&)> onSelect;
    std::function<void(const T&)> onClose;
    std::function<void(const T&)> onMiddleClick;
    std::function<void(const T&)> onDoubleTap;  // unset: no double taps
    std::function<void(const WorkbenchTabDrag<T>&, std::optional<int> index)> onDrop;
    std::function<std::vector<WorkbenchMenuEntry>(const T&)> menuFor;  // unset: no menu
    std::string keyPrefix;
    double height = 38;
    bool compact = false;
    bool focused = false;
    double maxTitleWidth = 180;
    // Managed; the bar keeps the same pointers across updates and deletes those left out.
    std::vector<Gtk::Widget*> leading;
    std::vector<Gtk::Widget*> trailing;
    std::string emptyLabel;
    std::function<bool(const WorkbenchTabDrag<T>&)> acceptsDrag;  // unset: every tab drag
    std::function<void()> onDragEnd;                              // a drag started on this bar ended
};

enum class WorkbenchDropEdge { left, right };

// The bar without its tab type.
class WorkbenchTabBarCore : public Gtk::EventBox, public WorkbenchDropTarget {
public:
    struct Tab {
        std::string id;
        std::string title;
        std::string icon;
        bool active = false;
        bool pinned = false;
        bool preview = false;
    };
    struct Settings {
        std::string paneId;
        std::vector<Tab> tabs;
        std::function<void(int)> onSelect;
        std::function<void(int)> onClose;
        std::function<void(int)> onMiddleClick;
        std::function<void(int)> onDoubleTap;
        std::function<void(const WorkbenchDragData&, std::optional<int>)> onDrop;
        std::function<std::vector<WorkbenchMenuEntry>(int)> menuFor;
        std::function<WorkbenchDragData(int)> dragData;
        std::function<bool(const WorkbenchDragData&)> acceptsDrag;  // includes the payload's type
        std::function<void()> onDragEnd;
        std::string keyPrefix;
        double height = 38;
        bool compact = false;
        bool focused = false;
        double maxTitleWidth = 180;
        std::vector<Gtk::Widget*> leading;
        std::vector<Gtk::Widget*> trailing;
        std::string emptyLabel;
    };

    WorkbenchTabBarCore();
    ~WorkbenchTabBarCore() override;

    // What a drag hovering the bar shows now (for tests and screenshots):
    // the edge of the drop line on the tab with id, and whether the bar itself is lit.
    std::optional<WorkbenchDropEdge> dropLineOn(const std::string& id) const;
    bool dragOverBar() const { return dragOverBar_; }

    class TabView;

protected:
    void rebuild(Settings settings);
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    friend class TabView;

    bool acceptsDrag(const WorkbenchDragData& drag) override;
    void dragMoved(const WorkbenchDragData& drag, double x, double y) override;
    void dragLeft() override;
    void dragDropped(const WorkbenchDragData& drag, double x, double y) override;

    void tapped(int index);
    void openMenu(TabView& tab, double x, double y);
    void closeMenu();
    void replaceViews(std::vector<Gtk::Widget*>& current, const std::vector<Gtk::Widget*>& wanted, Gtk::Box& box);
    void revealFront();
    void scrollToRevealed();
    void stopAfterPaint();
    bool onWheel(GdkEventScroll* event);
    void restyle();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    Settings settings_;
    bool dragOverBar_ = false;
};

template <typename T>
class WorkbenchTabBar : public WorkbenchTabBarCore {
public:
    explicit WorkbenchTabBar(WorkbenchTabBarSettings<T> settings) { update(std::move(settings)); }

    // Rebuilds with new settings; tab views, hover and scroll position survive.
    void update(WorkbenchTabBarSettings<T> settings) {
        auto s = std::make_shared<const WorkbenchTabBarSettings<T>>(std::move(settings));
        Settings core;
        core.paneId = s->paneId;
        for (const auto& t : s->tabs) core.tabs.push_back({t.id, t.title, t.icon, t.active, t.pinned, t.preview});
        auto call = [s](const std::function<void(const T&)>& f) -> std::function<void(int)> {
            if (!f) return {};
            return [s, &f](int i) { f(s->tabs.at(i).tab); };
        };
        core.onSelect = call(s->onSelect);
        core.onClose = call(s->onClose);
        core.onMiddleClick = call(s->onMiddleClick);
        core.onDoubleTap = call(s->onDoubleTap);
        if (s->onDrop) {
            core.onDrop = [s](const WorkbenchDragData& data, std::optional<int> index) {
                if (const auto* drag = data.as<T>()) s->onDrop(*drag, index);
            };
        }
        if (s->menuFor) {
            core.menuFor = [s](int i) { return s->menuFor(s->tabs.at(i).tab); };
        }
        core.dragData = [s](int i) { return makeWorkbenchDragData(WorkbenchTabDrag<T>{s->tabs.at(i).tab, s->paneId}); };
        core.acceptsDrag = [s](const WorkbenchDragData& data) {
            const auto* drag = data.as<T>();
            return drag && (!s->acceptsDrag || s->acceptsDrag(*drag));
        };
        core.onDragEnd = s->onDragEnd;
        core.keyPrefix = s->keyPrefix;
        core.height = s->height;
        core.compact = s->compact;
        core.focused = s->focused;
        core.maxTitleWidth = s->maxTitleWidth;
        core.leading = s->leading;
        core.trailing = s->trailing;
        core.emptyLabel = s->emptyLabel;
        rebuild(std::move(core));
    }
};

}  // namespace vondi
