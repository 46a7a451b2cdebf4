#include "app/screens/dashboard/dashboard_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/changelog/changelog_greeting.h"
#include "app/core/updates/update_notice.h"
#include "app/core/widgets/content_layout.h"
#include "app/screens/assessments/widgets/assessment_card.h"
#include "app/screens/dashboard/assessment_pagination.h"
#include "app/screens/dashboard/widgets/calibration_onboarding_card.h"
#include "app/screens/dashboard/widgets/components/dashboard_stats_section.h"
#include "app/screens/dashboard/widgets/dashboard_fab_menu.h"
#include "app/screens/dashboard/widgets/new_menu_button.h"
#include "app/screens/dashboard/widgets/upcoming_calendar_card.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "app/services/providers/route_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/plain_label.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillory {

using vondi::AssessmentPtr;

namespace {

constexpr const char* kListKey = "assessments";
constexpr int kWelcomeWidth = 560;
constexpr int kColumnGap = 24;

// A column that asks for no more than cap pixels, so its wrapped texts stay within it.
class CappedColumn : public Gtk::Box {
public:
    CappedColumn(int cap, int spacing) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing), cap_(cap) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        natural = std::max(minimum, cap_);
        minimum = std::min(minimum, cap_);
    }

private:
    int cap_;
};

Gtk::Label* wrappedLabel(const std::string& text, const std::string& name) {
    auto* label = vondi::plainLabel(text, name);
    label->set_line_wrap(true);
    label->set_xalign(0);
    return label;
}

// The host of the help wiki's address, else the address itself.
std::string wikiHost(const std::string& url) {
    std::string host;
    if (GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        if (const char* h = g_uri_get_host(uri)) host = h;
        g_uri_unref(uri);
    }
    return host.empty() ? url : host;
}

std::string runSummary(const vondi::IntegrationImportRun& run) {
    return std::to_string(run.imported) + " imported, " + std::to_string(run.updated) + " updated, " +
           std::to_string(run.skipped) + " skipped, " + std::to_string(run.failed) + " failed";
}

void styleMuted(Gtk::Widget& widget, const std::string& extra = {}) {
    const auto& scheme = vondi::appThemeOf(widget).colorScheme;
    const vondi::Argb ink = vondi::withOpacity(scheme.onSurfaceVariant, 0.7);
    vondi::applySharedStyle(widget, vondi::colorClass("dashboard-muted", ink),
                            "color: " + vondi::cssColor(ink) + ";" + extra);
}

// The New button's options in the page-action bar (small) or the welcome (large):
// a failed creation is only logged, the dialog having shown its own problem.
NewMenuButtonOptions newButtonOptions(std::function<void()> onCreated, std::shared_ptr<NewMenuCreation> creation,
                                      bool large) {
    return NewMenuButtonOptions{
        .onCreated = std::move(onCreated),
        .onCreateFailed =
            [](const std::string& text) {
                vondi::CentralizedErrorHandler::instance().handleException(
                    std::make_exception_ptr(std::runtime_error(text)), "Failed to create assessment");
            },
        .style = large ? NewMenuButtonStyle::large : NewMenuButtonStyle::small,
        .iconSize = large ? 22 : 16,
        .creation = std::move(creation)};
}

Gtk::Widget* listSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("dashboard_spinner");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(32);
    spinner->start();
    return spinner;
}

}  // namespace

std::string importRunLabel(const std::string& integrationId) {
    if (integrationId == "fergus") return "Fergus";
    if (integrationId == "dizaredezed") return "Dizaredezed";
    if (integrationId == "primeeco") return "Prime";
    return integrationId;
}

DashboardScreen::DashboardScreen(const engine::Ref& ref) : View(ref) {
    set_name("DashboardScreen");
    creation_ = std::make_shared<NewMenuCreation>(*this, ref);

    // Gaps are margins: the cards' slots stay in the column while their cards take no space.
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column_->set_name("dashboard_column");
    // The onboarding card first, then the figures, then "Coming up" below the desktop width.
    column_->pack_start(*Gtk::manage(new CalibrationOnboardingCard(ref)), false, false);
    auto* stats = Gtk::manage(new DashboardStatsSection(ref));
    stats->set_margin_bottom(kColumnGap);
    column_->pack_start(*stats, false, false);
    comingUp_ = Gtk::manage(new UpcomingCalendarCard(ref));
    column_->pack_start(*comingUp_, false, false);

    tabsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* toolbar = toolbar_ = Gtk::manage(new vondi::EntityListToolbar(
        ref, "Search assessments",
        [this](const std::string& text) {
            if (filters_.query == text) return;
            filters_.query = text;
            scheduleRebuild();
        },
        tabsSlot_, {}, kListKey, {}));
    toolbar->set_name("dashboard_toolbar");
    toolbar->search().set_name("dashboard_search");
    toolbar->set_margin_bottom(kColumnGap);
    column_->pack_start(*toolbar, false, false);

    list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    list_->set_name("dashboard_list");
    column_->pack_start(*list_, false, false);

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("dashboard_scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*column_);
    add(*Gtk::manage(makeContentLayout(ref, scroll)));

    fabHost_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    fabHost_->set_name("dashboard_fab_host");
    fabHost_->set_halign(Gtk::ALIGN_END);
    fabHost_->set_valign(Gtk::ALIGN_END);
    fabHost_->set_margin_end(16);
    fabHost_->set_margin_bottom(16);
    add_overlay(*fabHost_);
    show_all_children();

    greetAfterUpdate(ref, *this);
}

DashboardScreen::~DashboardScreen() {
    *alive_ = false;
    pendingRebuild_.disconnect();
    pendingActions_.disconnect();
    pendingLoad_.disconnect();
    pendingWidth_.disconnect();
}

void DashboardScreen::onMount() {
    listen(
        activeRouteLocationProvider,
        [this](const std::string& location) {
            if (location == "/dashboard") publishPageActions();
        },
        {.fireImmediately = true});
    listen(
        activeIntegrationImportRunsProvider,
        [this](const std::map<std::string, std::string>& runs) { followRuns(runs); }, {.fireImmediately = true});
    listen(
        allAssessmentsProvider,
        [this](const engine::AsyncValue<std::vector<AssessmentPtr>>& own) {
            own_ = own;
            scheduleRebuild();
        },
        {.fireImmediately = true});
    listen(
        teamAssessmentsProvider,
        [this](const engine::AsyncValue<std::vector<AssessmentPtr>>& team) {
            team_ = team;
            scheduleRebuild();
        },
        {.fireImmediately = true});
    listen(
        assessmentPaginationProvider,
        [this](const std::int64_t& page) {
            page_ = page;
            scheduleRebuild();
        },
        {.fireImmediately = true});
    listen(
        vondi::entityListScopeProvider(kListKey), [this](const vondi::EntityListScope&) { scheduleRebuild(); },
        {.fireImmediately = false});
    listen(
        appVersionProvider,
        [this](const engine::AsyncValue<std::string>& version) {
            const std::string next = version.hasValue() ? version.value() : std::string();
            if (next == version_) return;
            version_ = next;
            scheduleRebuild();
        },
        {.fireImmediately = true});

    // The cards, the welcome and the messages take their colours when built.
    themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) {
        tabsTeam_.reset();
        scheduleRebuild();
    });

    const int width = windowWidth();
    wide_ = BuildContextExtensions::isDesktop(width);
    mobile_ = BuildContextExtensions::isMobile(width);
    comingUp_->setPlaced(!wide_);
    placeFab();
    rebuildFilters();
    rebuild();

    // The integrations are the signed-in user's: the listen waits while nobody is signed in.
    listen(
        vondi::integrationsControllerProvider,
        [this](const vondi::IntegrationsState&) {
            if (std::exchange(integrationsAsked_, true)) return;
            loadIntegrationsIfNeeded();
        },
        {.fireImmediately = true});
}

int DashboardScreen::windowWidth() const {
    return static_cast<int>(BuildContextExtensions::screenWidth(*this));
}

void DashboardScreen::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const int width = windowWidth();
    const bool wide = BuildContextExtensions::isDesktop(width);
    const bool mobile = BuildContextExtensions::isMobile(width);
    if ((wide == wide_ && mobile == mobile_) || pendingWidth_.connected()) return;
    // Never change children inside a size allocation.
    pendingWidth_ = Glib::signal_idle().connect([this] {
        const int now = windowWidth();
        const bool wide = BuildContextExtensions::isDesktop(now);
        const bool mobile = BuildContextExtensions::isMobile(now);
        // Only the version footer of the list follows the mobile width; the
        // desktop width moves the floating menu and "Coming up", not the list.
        const bool listChanges = mobile != mobile_;
        if (wide != wide_) {
            wide_ = wide;
            comingUp_->setPlaced(!wide_);
            placeFab();
        }
        mobile_ = mobile;
        if (listChanges) rebuild();
        return false;
    });
}

void DashboardScreen::loadIntegrationsIfNeeded() {
    // Asked on the next turn, never from inside the controller's own notification; a
    // session that ends before then leaves the controller unmounted, and nothing is sent.
    std::weak_ptr<vondi::IntegrationsController> controller = read(vondi::integrationsControllerProvider.notifier());
    pendingLoad_ = Glib::signal_idle().connect(
        [controller] {
            auto held = controller.lock();
            if (!held || !held->mounted()) return false;
            if (held->state().integrations.empty() && !held->state().isLoading) {
                engine::unawaited(held->loadIntegrations());
            }
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

// --- page actions ---

void DashboardScreen::publishPageActions() {
    if (pendingActions_.connected()) return;
    std::weak_ptr<bool> alive = alive_;
    pendingActions_ = Glib::signal_idle().connect(
        [this, alive] {
            auto token = alive.lock();
            if (!token || !*token) return false;
            std::weak_ptr<NewMenuCreation> creation = creation_;
            engine::Ref ref = this->ref();
            auto refresh = [this, alive] {
                if (auto t = alive.lock(); t && *t) refreshAll();
            };
            PageAction refreshAction{.name = "dashboard_refresh",
                                     .tooltip = "Refresh",
                                     .materialIcon = "refresh",
                                     .onPressed = refresh};
            PageAction newAction{.name = "dashboard_new", .build = [ref, creation, refresh]() -> GtkWidget* {
                                     auto holder = creation.lock();
                                     if (!holder) return nullptr;
                                     return GTK_WIDGET(
                                         (new NewMenuButton(ref, newButtonOptions(refresh, holder, false)))->gobj());
                                 }};
            read(pageActionsProvider("/dashboard").notifier())->setState({refreshAction, newAction});
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

// --- refresh and delete ---

void DashboardScreen::refreshAll() {
    read(assessmentPaginationProvider.notifier())->reset();
    ref().invalidate(assessmentTotalCountProvider);
    ref().invalidate(allAssessmentsProvider);
    read(dashboardStatsRefreshProvider.notifier())->increment();
    read(dashboardWorkingHoursRefreshProvider.notifier())->increment();
}

engine::Future<void> DashboardScreen::handleDeleteAssessment(AssessmentPtr assessment) {
    std::exception_ptr failure;
    try {
        co_await read(assessmentControllerProvider.notifier())->deleteAssessment(assessment);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to delete assessment: " + vondi::errorText(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Assessment deleted successfully");
    refreshAll();
}

// --- import runs ---

void DashboardScreen::followRuns(const std::map<std::string, std::string>& runs) {
    for (auto it = runListeners_.begin(); it != runListeners_.end();) {
        auto found = runs.find(it->first.first);
        if (found == runs.end() || found->second != it->first.second) {
            it->second.close();
            it = runListeners_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [integrationId, runId] : runs) {
        const auto key = std::make_pair(integrationId, runId);
        if (runListeners_.count(key)) continue;
        const std::string id = integrationId;
        runListeners_[key] = listen(
            integrationImportRunProvider(IntegrationImportRunKey{integrationId, runId}),
            [this, id](const RunValue* previous, const RunValue& next) { onImportProgress(id, previous, next); },
            {.fireImmediately = false});
    }
}

void DashboardScreen::onImportProgress(const std::string& integrationId, const RunValue* previous,
                                       const RunValue& next) {
    const vondi::IntegrationImportRun* run = next.valueOrNull();
    if (!run || run->isActive()) return;
    if (previous) {
        if (const auto* before = previous->valueOrNull(); before && !before->isActive()) return;
    }
    // Once per run for this screen, whatever its listeners see again.
    if (!announced_.insert({integrationId, run->id}).second) return;
    refreshAll();
    const std::string label = importRunLabel(integrationId);
    const std::string summary = runSummary(*run);
    if (run->status == "COMPLETED" && run->failed == 0) {
        BuildContextExtensions::showSuccessToast(*this, label + " import finished", summary);
    } else if (run->status != "COMPLETED" && run->status != "CANCELLED") {
        BuildContextExtensions::showErrorToast(*this, label + " import stopped", run->lastError.value_or(summary));
    } else {
        BuildContextExtensions::showWarningToast(*this,
                                                 label + " import " + vondi::lowerAscii(run->status) + ": " + summary);
    }
}

// --- building ---

bool DashboardScreen::hasTeam() const {
    const auto* team = team_.valueOrNull();
    return team && !team->empty();
}

void DashboardScreen::scheduleRebuild() {
    if (pendingRebuild_.connected()) return;
    pendingRebuild_ = Glib::signal_idle().connect(
        [this] {
            rebuild();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void DashboardScreen::rebuild() {
    pendingRebuild_.disconnect();
    rebuildTabs();
    rebuildList();
}

void DashboardScreen::rebuildFilters() {
    vondi::EntityListFilter<std::optional<vondi::AssessmentType::Value>> type{
        "Type", filters_.type, dashboardTypeOptions(), [this](const std::optional<vondi::AssessmentType::Value>& v) {
            filters_.type = v;
            rebuildFilters();
            scheduleRebuild();
        }};
    vondi::EntityListFilter<DashboardStatusGroup> status{
        "Status", filters_.status, dashboardStatusOptions(), [this](const DashboardStatusGroup& v) {
            filters_.status = v;
            rebuildFilters();
            scheduleRebuild();
        }};
    std::vector<vondi::EntityListFilterModel> models = {type.model(), status.model()};
    models[0].widgetName = "dashboard_type_filter";
    models[1].widgetName = "dashboard_status_filter";
    toolbar_->setFilters(std::move(models));
}

void DashboardScreen::rebuildTabs() {
    const bool team = hasTeam();
    std::optional<std::int64_t> mineCount;
    std::optional<std::int64_t> teamCount;
    if (const auto* own = own_.valueOrNull()) {
        mineCount = static_cast<std::int64_t>(filterDashboardAssessments(*own, filters_).size());
    }
    if (const auto* list = team_.valueOrNull()) {
        teamCount = static_cast<std::int64_t>(filterDashboardAssessments(*list, filters_).size());
    }
    const auto counts = std::make_pair(mineCount, teamCount);
    if (tabsTeam_ == team && tabCounts_ == counts) return;
    tabsTeam_ = team;
    tabCounts_ = counts;
    engine::ui::destroyChildrenOnIdle(*tabsSlot_);
    auto* tabs = Gtk::manage(
        new vondi::EntityListOwnershipTabs(ref(), kListKey, "My assessments", team, mineCount, teamCount));
    tabsSlot_->pack_start(*tabs, false, false);
    tabsSlot_->show_all();
}

void DashboardScreen::rebuildList() {
    const int width = windowWidth();
    const auto scope = vondi::entityListScopeFor(read(vondi::entityListScopeProvider(kListKey)), hasTeam());
    Gtk::Widget* shown = scope == vondi::EntityListScope::team ? teamList(width) : ownList(width);
    engine::ui::destroyChildrenOnIdle(*list_);
    list_->pack_start(*shown, false, false);
    // Followed once in the window, whose width the mode depends on.
    if (auto* cards = dynamic_cast<vondi::EntityCollection*>(shown)) cards->followViewMode(ref(), kListKey);
    if (Gtk::Widget* footer = scope == vondi::EntityListScope::mine && own_.hasValue() && !own_.hasError() &&
                                      !own_.value().empty()
                                  ? versionFooter(width)
                                  : nullptr) {
        list_->pack_start(*footer, false, false);
    }
    list_->show_all();
    engine::ui::queueResizeAfterChildChange(*list_);
}

Gtk::Widget* DashboardScreen::ownList(int width) {
    if (!own_.hasError() && !own_.hasValue()) return listSpinner();
    if (own_.hasError()) {
        return Gtk::manage(new vondi::EntityListMessage("error_outline", "Error loading assessments",
                                                        vondi::errorText(own_.error()), true));
    }
    const auto& all = own_.value();
    if (all.empty()) return welcome(width);
    const auto passing = filterDashboardAssessments(all, filters_);
    if (passing.empty()) {
        return Gtk::manage(new vondi::EntityListMessage("search_off", "No assessments match the selected filters", "",
                                                        false));
    }
    const DashboardPageSlice slice = dashboardPageOf(passing, page_);
    if (page_ > slice.pageCount) {
        const std::int64_t pages = slice.pageCount;
        pageCorrection_ = afterFrame([this, pages] {
            if (page_ > pages) read(assessmentPaginationProvider.notifier())->setPage(pages);
        });
    }
    return collection(slice, width,
                      [this](std::int64_t page) { read(assessmentPaginationProvider.notifier())->setPage(page); });
}

Gtk::Widget* DashboardScreen::teamList(int width) {
    if (!team_.hasError() && !team_.hasValue()) return listSpinner();
    if (team_.hasError()) {
        return Gtk::manage(new vondi::EntityListMessage("error_outline", "Error loading team assessments",
                                                        vondi::errorText(team_.error()), true));
    }
    const auto passing = filterDashboardAssessments(team_.value(), filters_);
    if (passing.empty()) {
        return Gtk::manage(new vondi::EntityListMessage("group", "No team assessments found", "", false));
    }
    const DashboardPageSlice slice = dashboardPageOf(passing, teamPage_);
    teamPage_ = slice.page;
    return collection(slice, width, [this](std::int64_t page) {
        teamPage_ = page;
        scheduleRebuild();
    });
}

Gtk::Widget* DashboardScreen::collection(const DashboardPageSlice& slice, int width,
                                         std::function<void(std::int64_t)> onPage) {
    const auto mode = vondi::entityViewModeFor(width, read(vondi::entityViewModeProvider(kListKey)));
    auto* view = vondi::EntityCollection::of(
        slice.items, mode,
        [this](const AssessmentPtr& assessment, vondi::EntityCardLayout layout) { return card(assessment, layout); },
        slice.page, slice.pageCount, std::move(onPage));
    view->set_name("dashboard_collection");
    return view;
}

Gtk::Widget* DashboardScreen::card(const AssessmentPtr& assessment, vondi::EntityCardLayout layout) {
    // Made before it is packed: in the screen's theme, so it need not be made again once shown.
    const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(*this));
    AssessmentCardOptions options;
    options.assessment = assessment;
    options.layout = layout;
    options.onDelete = [this](AssessmentPtr a) { spawn(handleDeleteAssessment(std::move(a))); };
    options.onDuplicated = [this](AssessmentPtr) { refreshAll(); };
    options.onRefresh = [this] { refreshAll(); };
    auto* view = Gtk::manage(new AssessmentCard(ref(), std::move(options)));
    view->set_name("assessment_card_" + assessment->id);
    return view;
}

Gtk::Widget* DashboardScreen::newButton(bool large) {
    std::weak_ptr<bool> alive = alive_;
    auto refresh = [this, alive] {
        if (auto t = alive.lock(); t && *t) refreshAll();
    };
    return Gtk::manage(new NewMenuButton(ref(), newButtonOptions(refresh, creation_, large)));
}

Gtk::Widget* DashboardScreen::welcome(int width) {
    auto* column = Gtk::manage(new CappedColumn(kWelcomeWidth, 20));
    column->set_name("dashboard_welcome");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_margin_top(16);

    const std::string url = vondi::Config::wikiUrl();
    auto* banner = Gtk::make_managed<Gtk::Button>();
    banner->set_name("dashboard_wiki_banner");
    banner->set_relief(Gtk::RELIEF_NONE);
    auto* bannerRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    bannerRow->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("menu_book", 24))), false, false);
    auto* bannerText = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* bannerTitle = wrappedLabel("Visit " + wikiHost(url), "dashboard_wiki_title");
    vondi::applySharedStyle(*bannerTitle, "dashboard-wiki-title", "font-weight: 600;");
    bannerText->pack_start(*bannerTitle, false, false);
    auto* bannerLine = wrappedLabel("Guides, tutorials, and help to get you started.", "dashboard_wiki_line");
    styleMuted(*bannerLine);
    bannerText->pack_start(*bannerLine, false, false);
    bannerRow->pack_start(*bannerText, true, true);
    bannerRow->pack_end(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_new", 18))), false, false);
    banner->add(*bannerRow);
    {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        vondi::applySharedStyle(*banner, vondi::colorClass("dashboard-wiki", scheme.primary),
                                "border: 1px solid " + vondi::cssColor(vondi::withOpacity(scheme.primary, 0.3)) +
                                    "; border-radius: 12px; padding: 12px 16px; background: " +
                                    vondi::cssColor(vondi::withOpacity(scheme.primary, 0.06)) + ";");
    }
    banner->signal_clicked().connect([this] { spawn(openWiki()); });
    column->pack_start(*banner, false, false);

    auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    hero->set_name("dashboard_welcome_hero");
    {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        vondi::applySharedStyle(*hero, vondi::colorClass("dashboard-hero", scheme.surfaceContainerHighest),
                                "border-radius: 16px; padding: 40px 24px; background: " +
                                    vondi::cssColor(scheme.surfaceContainerHighest) + ";");
        auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        badge->set_name("dashboard_welcome_badge");
        badge->set_halign(Gtk::ALIGN_CENTER);
        badge->set_size_request(88, 88);
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("assignment", 44)));
        glyph->set_valign(Gtk::ALIGN_CENTER);
        glyph->set_halign(Gtk::ALIGN_CENTER);
        badge->pack_start(*glyph, true, true);
        vondi::applySharedStyle(*badge, vondi::colorClass("dashboard-badge", scheme.primaryContainer),
                                "border-radius: 44px; background: " + vondi::cssColor(scheme.primaryContainer) +
                                    "; color: " + vondi::cssColor(scheme.onPrimaryContainer) + ";");
        hero->pack_start(*badge, false, false);
    }
    auto* headline = vondi::plainLabel("Start your first assessment", "dashboard_welcome_title");
    headline->set_justify(Gtk::JUSTIFY_CENTER);
    headline->set_line_wrap(true);
    vondi::applySharedStyle(*headline, "dashboard-welcome-title", "font-size: 22px; font-weight: 700;");
    hero->pack_start(*headline, false, false);
    auto* text = vondi::plainLabel(
        "Create an assessment to begin inspecting properties, documenting damage, and generating professional "
        "reports.",
        "dashboard_welcome_text");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_max_width_chars(52);
    styleMuted(*text);
    hero->pack_start(*text, false, false);
    auto* button = newButton(true);
    button->set_halign(Gtk::ALIGN_CENTER);
    hero->pack_start(*button, false, false);
    column->pack_start(*hero, false, false);

    if (Gtk::Widget* footer = versionFooter(width)) column->pack_start(*footer, false, false);
    return column;
}

Gtk::Widget* DashboardScreen::versionFooter(int width) {
    if (version_.empty() || !BuildContextExtensions::isMobile(width)) return nullptr;
    auto* label = vondi::plainLabel("Version " + version_, "dashboard_version");
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_margin_top(8);
    label->set_margin_bottom(8);
    styleMuted(*label, " font-size: 12px;");
    return label;
}

engine::Future<void> DashboardScreen::openWiki() {
    const std::string url = vondi::Config::wikiUrl();
    if (url.empty()) co_return;
    if (!co_await url_launcher::canLaunchUrl(url)) co_return;
    co_await url_launcher::launchUrl(url);
}

void DashboardScreen::placeFab() {
    engine::ui::destroyChildrenOnIdle(*fabHost_);
    if (wide_) {
        fabHost_->hide();
        return;
    }
    DashboardFabMenuOptions options{
        .onVoiceRecording =
            [this] {
                if (auto router = engine::routerOf(*this)) router->go("/voice-recording");
            },
        .onSiteVisit = [this] { spawn(openInspectionScreen(*this, InspectionTarget{})); },
        .onAssessmentCreated = [this] { refreshAll(); },
    };
    fabHost_->pack_start(*Gtk::manage(new DashboardFabMenu(ref(), std::move(options))), false, false);
    fabHost_->show_all();
}

}  // namespace quillory
