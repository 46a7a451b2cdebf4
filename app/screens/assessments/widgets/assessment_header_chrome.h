#pragma once

// The frame of the assessment, tender and report headers: back button, tab
// bar and actions on desktop widths; back button and a three-dot menu below
// 768 px. It owns no actions itself: the header that builds it gives its
// controls and the entries of the narrow form's menu.

#include "engine/ui/view.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {
class TabController;
}

namespace quillory {

class OverlayMenu;

// One entry of the narrow form's menu; value is what the chosen entry hands back.
struct HeaderMenuEntry {
    std::string value;
    std::string label;
    // Builds the entry's icon (managed); none for no icon.
    std::function<Gtk::Widget*()> icon{};
    bool enabled = true;
    // A rule between entries; nothing else of the entry counts.
    bool isDivider = false;
    int height = 48;
    // Lines the label may wrap to before its ellipsis.
    int maxLines = 1;
};

struct AssessmentHeaderChromeOptions {
    std::function<void()> onBack;
    // When given, the desktop bar shows a tab bar of tabs bound to it.
    std::shared_ptr<engine::ui::TabController> tabController{};
    std::vector<std::string> tabs{};
    // Managed controls; leading comes before the actions at the desktop bar's right end.
    Gtk::Widget* leading = nullptr;
    std::vector<Gtk::Widget*> actions{};
    std::function<std::vector<HeaderMenuEntry>()> mobileMenuItems{};
    std::function<void(const std::string&)> onMobileMenuSelected{};
    // Shown under the bar in both forms (managed).
    Gtk::Widget* bottom = nullptr;
    int toolbarHeight = 56;
    // The system's top inset (none on a desktop window).
    int topInset = 0;
};

class AssessmentHeaderChrome : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMobileRowHeight = 44;

    AssessmentHeaderChrome(engine::Ref ref, AssessmentHeaderChromeOptions options);
    ~AssessmentHeaderChrome() override;

    bool isMobileForm() const { return mobile_; }
    // A new leading control and actions in place of the old: the back button and the tabs
    // stay, so a press on a tab that is in flight as the header changes still lands.
    void setActions(Gtk::Widget* leading, std::vector<Gtk::Widget*> actions);
    // Builds the form for the window's present width at once (without waiting for an allocation).
    void updateForm();
    // Opens the narrow form's menu, as its button does.
    void openMobileMenu();
    // Out of sight: not mapped, taking no room, but visible to its style, so a swap with the
    // other bar inside a layout pass changes no style (which would run the frame clock again).
    void setOutOfSight(bool outOfSight);
    bool outOfSight() const { return outOfSight_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    // A bar put out of sight (the header keeps the other width's one hidden) takes its menu down.
    void on_unmap() override;

private:
    void onMount() override;
    void showForm(bool mobile);
    Gtk::Widget* buildDesktop();
    void fillActions();
    Gtk::Widget* buildMobile();
    Gtk::Widget* buildBackButton(bool compact);
    Gtk::Widget* buildTabBar();
    void paintTabs(double position);
    // The scroll arrows of a tab row wider than its room, and the selected tab kept in sight.
    void updateTabArrows();
    void scrollTabsBy(int direction);
    // False while the tab cannot be measured yet (not realized).
    bool revealTab(std::size_t index);
    engine::Future<void> awaitMenu(std::shared_ptr<OverlayMenu> menu);

    AssessmentHeaderChromeOptions options_;
    bool mobile_ = false;
    bool built_ = false;
    bool outOfSight_ = false;
    Gtk::Widget* desktop_ = nullptr;
    Gtk::Box* actionsBox_ = nullptr;
    Gtk::Widget* mobileForm_ = nullptr;
    Gtk::Widget* anchor_ = nullptr;
    std::vector<Gtk::Widget*> tabLabels_;
    std::vector<Gtk::Widget*> tabIndicators_;
    std::vector<engine::Subscription> tabSubscriptions_;
    std::vector<Gtk::Widget*> tabButtons_;
    Gtk::Widget* tabRow_ = nullptr;
    Gtk::Widget* tabsBack_ = nullptr;
    Gtk::Widget* tabsForward_ = nullptr;
    Glib::RefPtr<Gtk::Adjustment> tabScroll_;
    std::size_t paintedTab_ = static_cast<std::size_t>(-1);
    sigc::connection pendingArrows_;
    sigc::connection pendingReveal_;
    sigc::connection revealOnLayout_;
    std::shared_ptr<OverlayMenu> menu_;
    sigc::connection pendingSwitch_;
};

}  // namespace quillory
