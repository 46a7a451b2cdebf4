#pragma once

// The landing screen: the pricing onboarding card, this month's figures,
// "Coming up" below the desktop width, the assessment toolbar and one
// page of the user's own or the team's assessments, the first-assessment
// welcome, the Refresh and New page actions, the floating menu in narrow
// windows and the end-of-run toasts of followed job imports.
//
// Named "DashboardScreen"; the column "dashboard_column" holds
// "dashboard_onboarding_card", the figures, "dashboard_coming_up",
// "dashboard_toolbar" and "dashboard_list". The list shows "dashboard_spinner",
// the kit's message, the collection, or "dashboard_welcome" (with
// "dashboard_wiki_banner" and "dashboard_welcome_hero"); "dashboard_version"
// is the version footer, "dashboard_fab_host" the floating menu's corner.

#include "app/screens/dashboard/dashboard_assessment_filter.h"
#include "engine/async/subscription.h"
#include "engine/state/async_value.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
}

namespace vondi {
class EntityListToolbar;
struct IntegrationImportRun;
}

namespace quillory {

class NewMenuCreation;
class UpcomingCalendarCard;

// The name a run's end is announced under: "Fergus", "Dizaredezed", "Prime", else the id.
std::string importRunLabel(const std::string& integrationId);

class DashboardScreen : public engine::ui::View<Gtk::Overlay> {
public:
    explicit DashboardScreen(const engine::Ref& ref);
    ~DashboardScreen() override;

    // Back to page 1, the own list and its count reloaded, the figures recomputed.
    void refreshAll();

    const DashboardFilters& filters() const { return filters_; }
    std::int64_t teamPage() const { return teamPage_; }

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    using RunValue = engine::AsyncValue<vondi::IntegrationImportRun>;

    void publishPageActions();
    void followRuns(const std::map<std::string, std::string>& runs);
    void onImportProgress(const std::string& integrationId, const RunValue* previous, const RunValue& next);
    engine::Future<void> handleDeleteAssessment(vondi::AssessmentPtr assessment);
    engine::Future<void> openWiki();
    void loadIntegrationsIfNeeded();

    bool hasTeam() const;
    void scheduleRebuild();
    void rebuild();
    void rebuildFilters();
    void rebuildTabs();
    void rebuildList();
    void placeFab();
    Gtk::Widget* ownList(int width);
    Gtk::Widget* teamList(int width);
    Gtk::Widget* collection(const DashboardPageSlice& slice, int width, std::function<void(std::int64_t)> onPage);
    Gtk::Widget* card(const vondi::AssessmentPtr& assessment, vondi::EntityCardLayout layout);
    Gtk::Widget* welcome(int width);
    Gtk::Widget* newButton(bool large);
    // "Version <version>" below 768 px while the version is known, else null.
    Gtk::Widget* versionFooter(int width);
    int windowWidth() const;

    DashboardFilters filters_;
    std::int64_t teamPage_ = 1;
    engine::AsyncValue<std::vector<vondi::AssessmentPtr>> own_;
    engine::AsyncValue<std::vector<vondi::AssessmentPtr>> team_;
    std::int64_t page_ = 1;
    std::string version_;

    std::shared_ptr<NewMenuCreation> creation_;
    Gtk::Box* column_ = nullptr;
    UpcomingCalendarCard* comingUp_ = nullptr;
    Gtk::Box* tabsSlot_ = nullptr;
    vondi::EntityListToolbar* toolbar_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::Box* fabHost_ = nullptr;
    std::optional<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> tabCounts_;
    std::optional<bool> tabsTeam_;
    bool wide_ = true;
    bool mobile_ = false;

    std::map<std::pair<std::string, std::string>, engine::ListenerHandle> runListeners_;
    std::set<std::pair<std::string, std::string>> announced_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    sigc::connection pendingRebuild_;
    sigc::connection pendingActions_;
    sigc::connection pendingLoad_;
    bool integrationsAsked_ = false;
    sigc::connection pendingWidth_;
    engine::Subscription pageCorrection_;
    engine::Subscription themeListener_;
};

}  // namespace quillory
