/*
 * Joins the tab table to the tabs view. A change in the company account and a choice of tab both
 * end in build(), which lists the tabs, fits the selection to them and hands the view new
 * descriptors with the selected id. The view starts with no tabs, so nothing can be chosen until
 * the screen has mounted.
 */
#include "app/screens/settings/settings_screen.h"

#include "app/core/widgets/content_layout.h"
#include "app/screens/settings/settings_tab_bodies.h"
#include "engine/state/async_value.h"
#include "vondi_common/models/user.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/settings/widgets/settings_tabs_view.h"

#include <utility>

namespace quillory {

namespace {

constexpr int kTopGap = 24;

}  // namespace

// The first selection is read from tab_, as the parameter has been moved from by then; this needs
// tab_ to stay declared before selection_ in the class.
SettingsScreen::SettingsScreen(const engine::Ref& ref, std::optional<std::string> tab, std::optional<std::string> sub,
                               bool onboarding)
    : View(ref, Gtk::ORIENTATION_VERTICAL, 0),
      tab_(std::move(tab)),
      sub_(std::move(sub)),
      onboarding_(onboarding),
      selection_(initialSettingsTabSelection(tab_)) {
    set_name("SettingsScreen");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("settings_column");
    // The list is first given once the company state is read, when the screen mounts.
    tabsView_ = Gtk::manage(new vondi::SettingsTabsView({}, std::nullopt, [this](const std::string& id) { selectTab(id); }));
    tabsView_->set_margin_top(kTopGap);
    column->pack_start(*tabsView_, true, true);
    Gtk::Widget* layout = makeContentLayout(ref, column);
    pack_start(*layout, true, true);
    layout->show_all();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::onMount() {
    listen(
        vondi::accountCompanyProvider,
        [this](const engine::AsyncValue<vondi::UserPtr>& company) {
            // Known while a company is held: a reload keeps it, a failure does not.
            const vondi::UserPtr* value = company.valueOrNull();
            const bool known = !company.hasError() && value && *value;
            // On the first call companyKnown_ is already false, so without the check for an empty
            // list a user with no known company would get no tabs. Later calls with the same
            // answer are dropped.
            if (known == companyKnown_ && !tabs_.empty()) return;
            companyKnown_ = known;
            build();
        },
        {.fireImmediately = true});
}

void SettingsScreen::build() {
    tabs_ = settingsTabDescriptors(companyKnown_);
    // In step before the view sees the list, so it never shows a stale selection.
    selection_ = syncSelectedTab(tabs_, selection_);
    SettingsTabBodyContext context{.ref = ref(), .sub = sub_, .onboarding = onboarding_,
                                   .launcher = [](std::string url) { return launchAuthorizationUrl(std::move(url)); }};
    std::vector<vondi::SettingsTabDescriptor> descriptors;
    descriptors.reserve(tabs_.size());
    for (const auto& tab : tabs_) {
        // The id and the context are copied into the closure, so it can run after build() has
        // returned and after tabs_ has been replaced.
        descriptors.push_back({tab.id, tab.label, tab.icon,
                               [id = tab.id, context] { return buildSettingsTabBody(id, context); }});
    }
    tabsView_->update(std::move(descriptors), selection_.id);
}

// An id that is not listed changes nothing. The choice holds its own copy of the id, so it stays
// good when build() replaces tabs_.
void SettingsScreen::selectTab(const std::string& id) {
    std::optional<SettingsTabSelection> chosen = chooseSettingsTab(tabs_, id);
    if (!chosen) return;
    selection_ = std::move(*chosen);
    build();
}

}  // namespace quillory
