#pragma once

// The product's settings page at "/settings": the tabs view under a 24 px gap
// inside the content layout. The route's `tab` names the tab to open (an id or
// a label); `sub` and `onboarding` go to the calibration tab. The selection is
// read from the route once, when the screen is made; choosing a tab changes
// neither the address nor anything stored. The Users tab is listed only while
// the user's company account is known.

#include "app/screens/settings/settings_tabs.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class SettingsTabsView;
}

namespace quillory {

class SettingsScreen : public engine::ui::View<Gtk::Box> {
public:
    SettingsScreen(const engine::Ref& ref, std::optional<std::string> tab, std::optional<std::string> sub,
                   bool onboarding);
    ~SettingsScreen() override;

    const std::optional<std::string>& tab() const { return tab_; }
    const std::optional<std::string>& sub() const { return sub_; }
    bool onboarding() const { return onboarding_; }
    // The selection as it stands after the last build.
    std::size_t selectedTabIndex() const { return selection_.index; }
    const std::optional<std::string>& selectedTabId() const { return selection_.id; }
    const std::vector<SettingsTabEntry>& tabs() const { return tabs_; }
    vondi::SettingsTabsView& tabsView() const { return *tabsView_; }

protected:
    void onMount() override;

private:
    void build();
    void selectTab(const std::string& id);

    std::optional<std::string> tab_;
    std::optional<std::string> sub_;
    bool onboarding_ = false;
    bool companyKnown_ = false;
    std::vector<SettingsTabEntry> tabs_;
    SettingsTabSelection selection_;
    vondi::SettingsTabsView* tabsView_ = nullptr;
};

}  // namespace quillory
