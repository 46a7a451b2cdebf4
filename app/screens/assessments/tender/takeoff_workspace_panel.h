#pragma once

// One panel of the takeoff workspace: a framed column with its tab bar (back
// and forward, the tabs, the panel actions and the add-tab menu), a divider
// and the active tab's content, kept alive with the other visited tabs' views.

#include "app/models/takeoff_workbench.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"

#include <gtkmm/eventbox.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Button;
class GestureMultiPress;
class Popover;
}  // namespace Gtk

namespace vondi {
template <typename T>
class WorkbenchPaneContent;
template <typename T>
class WorkbenchPaneDropTarget;
}  // namespace vondi

namespace quillory {

class PanelContent;
class TabPresentation;

struct TakeoffWorkPanelInputs {
    std::string assessmentId;
    TakeoffWorkPanelState panel;
    std::vector<TakeoffWorkPanelState> panels;
    std::shared_ptr<const PanelContent> content;
    std::shared_ptr<const TabPresentation> presentation;
    bool focused = false;
    bool compact = false;
    bool desktop = true;
};

class TakeoffWorkPanel : public engine::ui::View<Gtk::EventBox> {
public:
    // Mouse back and forward.
    static constexpr unsigned kBackButton = 8;
    static constexpr unsigned kForwardButton = 9;

    TakeoffWorkPanel(engine::Ref ref, TakeoffWorkPanelInputs inputs);
    ~TakeoffWorkPanel() override;

    // The layout changed: the tab bar is made again only when what it shows changed.
    void update(TakeoffWorkPanelInputs inputs);
    const std::string& panelId() const { return inputs_.panel.id; }
    // How often the tab bar was given new tabs, for tests and benches.
    int barRebuilds() const { return barRebuilds_; }
    // The menu of one of this panel's tabs, as the bar shows it.
    std::vector<vondi::WorkbenchMenuEntry> tabMenu(const TakeoffWorkTab& tab) const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct BarLook {
        std::vector<vondi::WorkbenchTabBarCore::Tab> tabs;
        bool focused = false;
        bool compact = false;
        friend bool operator==(const BarLook& a, const BarLook& b) {
            if (a.focused != b.focused || a.compact != b.compact || a.tabs.size() != b.tabs.size()) return false;
            for (std::size_t i = 0; i < a.tabs.size(); ++i) {
                const auto &x = a.tabs[i], &y = b.tabs[i];
                if (x.id != y.id || x.title != y.title || x.icon != y.icon || x.active != y.active ||
                    x.pinned != y.pinned || x.preview != y.preview) {
                    return false;
                }
            }
            return true;
        }
    };

    void onMount() override;
    void updateBar();
    void updateControls();
    void fillPanelMenu();
    void fillAddMenu();
    std::vector<TakeoffWorkTabKind> addableKinds() const;
    std::shared_ptr<class TakeoffWorkspaceNotifier> notifier() const;

    TakeoffWorkPanelInputs inputs_;
    std::optional<BarLook> barLook_;
    int barRebuilds_ = 0;
    vondi::WorkbenchTabBar<TakeoffWorkTab>* bar_ = nullptr;
    vondi::WorkbenchPaneContent<TakeoffWorkTab>* content_ = nullptr;
    vondi::WorkbenchPaneDropTarget<TakeoffWorkTab>* drop_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* forward_ = nullptr;
    Gtk::Button* panelMenu_ = nullptr;
    Gtk::Button* addTab_ = nullptr;
    Gtk::Popover* panelPopover_ = nullptr;
    Gtk::Popover* addPopover_ = nullptr;
    Gtk::Box* panelItems_ = nullptr;
    Gtk::Box* addItems_ = nullptr;
    std::shared_ptr<bool> desktop_ = std::make_shared<bool>(true);
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
};

}  // namespace quillory
