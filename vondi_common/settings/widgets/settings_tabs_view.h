#pragma once

// The tab container of the settings screens: a selector above the body of
// the selected tab. From 600 px of width the selector is a scrolling row of
// the labels ("settings-tab-<id>"); narrower, a card with the selected tab's
// icon and label ("settings-tab-picker") that opens a sheet "Select Tab"
// (entries "settings-tab-choice-<id>", close "settings-tab-sheet-close").
//
// The host owns the list and the selection; the view reports each choice and
// shows what the host passes back. A new list or selection updates the
// selector in place; the body is made again only when another tab comes to be
// shown, so a tab keeps its state while the list around it changes.

#include "engine/async/subscription.h"
#include "vondi_common/settings/widgets/settings_tab_descriptor.h"

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class CssProvider;
class Label;
}  // namespace Gtk

namespace vondi {

class AppCard;

class SettingsTabsView : public Gtk::Box {
public:
    using TabSelected = std::function<void(const std::string& id)>;

    // The narrowest width that shows the row of labels.
    static constexpr int kWideWidth = 600;

    SettingsTabsView(std::vector<SettingsTabDescriptor> tabs, std::optional<std::string> selectedTabId,
                     TabSelected onTabSelected);
    ~SettingsTabsView() override;

    void update(std::vector<SettingsTabDescriptor> tabs, std::optional<std::string> selectedTabId);

    // The first tab whose id is the selected one, else the first tab; null for an empty list.
    const SettingsTabDescriptor* selectedTab() const;
    // Whether the row of labels is the selector shown (else the picker card); none before the first allocation.
    std::optional<bool> wide() const { return wide_; }
    // The shown tab's body, or null.
    Gtk::Widget* body() const { return body_; }

    // Opens the sheet of tabs, as a tap on the picker does.
    void showSelection();

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void refresh();
    void buildSelectors();
    void syncRow();
    void syncPicker();
    void syncBody();
    void applyWidth();
    void restyle();
    void followTheme();
    void addStyle(Gtk::Widget& widget, const char* styleClass);
    Gtk::Widget* buildSheet(std::function<void(bool)> finish);
    void choose(const std::string& id);

    std::vector<SettingsTabDescriptor> tabs_;
    std::optional<std::string> selectedTabId_;
    TabSelected onTabSelected_;

    Glib::RefPtr<Gtk::CssProvider> css_;
    Gtk::Box* selectors_ = nullptr;
    AppCard* wideCard_ = nullptr;
    AppCard* narrowCard_ = nullptr;
    Gtk::Box* row_ = nullptr;
    std::map<std::string, Gtk::Button*> rowButtons_;
    Gtk::Box* pickerIcon_ = nullptr;
    Gtk::Label* pickerLabel_ = nullptr;
    std::string pickerIconName_;
    Gtk::Box* bodyHolder_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    std::optional<std::string> bodyTabId_;
    // The sheet's content while it is being opened.
    Gtk::Widget* sheetContent_ = nullptr;

    // The fill the cards were made with.
    std::uint32_t cardFill_ = 0;
    std::optional<bool> wide_;
    sigc::connection pendingWidth_;
    engine::Subscription themeListener_;
};

}  // namespace vondi
