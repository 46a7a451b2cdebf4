#pragma once

// The damage screen's main content with its optional details panel: side by
// side in a resizable split from 768 px up, as the tabs "Viewer" and
// "Details" below that. The tab controller lives with the layout and is
// replaced only when the panel appears or goes.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Glib {
class ustring;
}
namespace Gtk {
class Button;
class Label;
class Stack;
}  // namespace Gtk
namespace engine::ui {
class SplitViewController;
class TabController;
}  // namespace engine::ui

namespace quillory {

struct ResponsiveAssessmentLayoutInputs {
    // Managed; the layout takes them over. The main content is always shown.
    Gtk::Widget* mainContent = nullptr;
    // None: nothing beside the main content.
    Gtk::Widget* rightPanel = nullptr;
    std::shared_ptr<engine::ui::SplitViewController> splitController;
    // Runs once when a drag of the divider ends.
    std::function<void()> onResizeEnd;
};

class ResponsiveAssessmentLayout : public engine::ui::View<Gtk::Box> {
public:
    ResponsiveAssessmentLayout(engine::Ref ref, ResponsiveAssessmentLayoutInputs inputs);
    ~ResponsiveAssessmentLayout() override;

    // A widget that is no longer given is destroyed.
    void setInputs(ResponsiveAssessmentLayoutInputs inputs);

    const std::shared_ptr<engine::ui::TabController>& tabController() const { return tabs_; }
    // The arrangement shown now: the tabs (below 768 px) or the wide one.
    bool showsTabs() const { return narrow_ == true; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void onMount() override;
    void initTabController();
    void arrange();
    Gtk::Widget* buildNarrow();
    Gtk::Widget* buildWide();
    void paintTabs();
    void fillHolders();

    ResponsiveAssessmentLayoutInputs inputs_;
    // The given widgets sit in these for good, so that a rearrangement moves the
    // holders and never leaves a given widget without a parent (dialogs opened
    // from it close then).
    Gtk::Box* mainHolder_ = nullptr;
    Gtk::Box* panelHolder_ = nullptr;
    engine::Subscription mainHolderGone_, panelHolderGone_;
    std::shared_ptr<engine::ui::TabController> tabs_;
    std::optional<bool> narrow_;
    Gtk::Widget* arrangement_ = nullptr;
    Gtk::Stack* pages_ = nullptr;
    std::vector<Gtk::Label*> tabLabels_;
    std::vector<Gtk::Widget*> tabIndicators_;
    std::vector<engine::Subscription> tabWatch_;
    sigc::connection pendingSwitch_;
};

}  // namespace quillory
