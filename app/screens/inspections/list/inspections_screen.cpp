/*
 * Takes every visit from one provider entry and narrows the list here, so a search or filter
 * change needs no new load. Toolbar callbacks copy query_, change one field and call setQuery;
 * that rebuilds, as does a change in the provider or the ownership scope. rebuild works out what
 * to show, updates the toolbar from the counts and hands the visits to the list view. Cards and
 * start buttons spawn open, which waits for the visit screen, reloads the list and may route on to
 * a generated assessment. The first rebuild comes from onMount, not the constructor.
 */
#include "app/screens/inspections/list/inspections_screen.h"

#include "app/core/widgets/content_layout.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/list/inspection_summary_tile.h"
#include "app/services/inspection/inspection_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/entity_list/entity_list_view.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace quillory {

namespace {

// Listening, refreshing and invalidating must all name this same filter, or a reload would touch a
// different provider entry from the one on screen. Search, status and job stay out of it and are
// applied in rebuild.
const InspectionListFilter kAllVisits{};

enum class StatusChoice { any, inProgress, signedOff };

// Folds the optional status into the filter's three choices: no status is any, and a status other
// than signedOff counts as in progress.
StatusChoice statusChoice(const std::optional<vondi::InspectionStatus>& status) {
    if (!status) return StatusChoice::any;
    return *status == vondi::InspectionStatus::signedOff ? StatusChoice::signedOff : StatusChoice::inProgress;
}

Gtk::Widget* plusIcon(int size) { return Glib::wrap(vondi::materialIcon("add", size)); }

Gtk::Button* filledButton(const char* name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->get_style_context()->add_class("filled");
    return button;
}

}  // namespace

InspectionsScreen::InspectionsScreen(engine::Ref ref) : View(ref, Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("InspectionsScreen");
    toolbar_ = Gtk::manage(new vondi::EntityListToolbar(
        ref, "Search site visits",
        [this](const std::string& text) {
            InspectionListQuery next = query_;
            next.search = text;
            setQuery(std::move(next));
        },
        nullptr, {}, kListKey, {}));
    toolbar_->set_name("inspections_toolbar");

    vondi::EntityListViewOptions options;
    options.viewModeKey = kListKey;
    options.toolbar = toolbar_;
    options.onRefresh = [this] { return reload(); };
    options.emptyState = {"fact_check", "No site visits yet", "Start one to capture observations and photos on site.",
                          [this]() -> Gtk::Widget* {
                              auto* start = filledButton("inspections_start");
                              start->set_label("Start a site visit");
                              start->signal_clicked().connect([this] { scopes().tasks().spawn(open(InspectionTarget{})); });
                              return start;
                          }};
    options.noun = "site visits";
    options.pageSize = 24;
    view_ = Gtk::manage(new vondi::EntityListView<InspectionSummary>(
        ref, std::move(options), Items::loading(),
        [this](Gtk::Widget& context, const InspectionSummary& summary, vondi::EntityCardLayout layout) -> Gtk::Widget* {
            // The target is worked out now and captured by value, so the click does not depend on
            // the summary reference, which may be gone by then.
            InspectionTarget target = inspectionTileTarget(summary);
            return Gtk::manage(new InspectionSummaryTile(
                summary, [this, target] { scopes().tasks().spawn(open(target)); }, layout, vondi::semanticColors(context)));
        },
        // A keystroke or another page shows its visits in the tiles on screen.
        [this](Gtk::Widget& card, const InspectionSummary& summary, vondi::EntityCardLayout layout) {
            // The tile gets a new click handler along with the new summary; with the old one it
            // would still open the visit it showed before. A card of another type gives false, as
            // does a tile that refuses the layout.
            auto* tile = dynamic_cast<InspectionSummaryTile*>(&card);
            InspectionTarget target = inspectionTileTarget(summary);
            return tile && tile->showSummary(
                               summary, [this, target] { scopes().tasks().spawn(open(target)); }, layout,
                               vondi::semanticColors(*view_));
        }));
    pack_start(*Gtk::manage(makeContentLayout(ref, view_)), true, true);
    show_all_children();
}

// The idle callback holds a bare this, so one still waiting must be dropped before the screen
// goes.
InspectionsScreen::~InspectionsScreen() { pendingWidth_.disconnect(); }

void InspectionsScreen::onMount() {
    // Set before the first listen, which fires at once and builds the toolbar actions from phone_.
    phone_ = vondi::isEntityListPhoneWidth(*this);
    listen(
        inspectionListProvider(kAllVisits),
        [this](const Items& list) {
            list_ = list;
            rebuild();
        },
        {.fireImmediately = true});
    listen(
        vondi::entityListScopeProvider(kListKey), [this](const vondi::EntityListScope&) { rebuild(); },
        {.fireImmediately = false});
}

void InspectionsScreen::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    // Allocations come in numbers while a window is being resized; one waiting callback is enough,
    // because it measures the width again when it runs.
    if (vondi::isEntityListPhoneWidth(*this) == phone_ || pendingWidth_.connected()) return;
    // Never change children inside a size allocation.
    pendingWidth_ = Glib::signal_idle().connect([this] {
        phone_ = vondi::isEntityListPhoneWidth(*this);
        buildToolbarParts();
        return false;
    });
}

void InspectionsScreen::setQuery(InspectionListQuery query) {
    query_ = std::move(query);
    rebuild();
}

void InspectionsScreen::rebuild() {
    const std::vector<InspectionSummary>* all = list_.valueOrNull();
    shown_ = all ? inspectionListShown(*all, query_, read(vondi::entityListScopeProvider(kListKey)))
                 : InspectionListShown{};
    buildToolbarParts();
    view_->setIsFiltered(inspectionListFiltered(query_));
    if (!all) {
        view_->setItems(list_);
        return;
    }
    // A reload or a failure after a list keeps the filtered list under it.
    Items items = Items::data(std::move(shown_.items));
    // An error is tested before loading, so a value with both shows as an error. With 40 visits
    // loaded and 3 matching the search, a reload passes on a loading value that carries those 3,
    // not the 40.
    if (list_.hasError()) {
        items = Items::error(list_.error()).copyWithPrevious(items);
    } else if (list_.isLoading()) {
        items = Items::loading().copyWithPrevious(items);
    }
    // Only the items have left shown_; its counts and othersPresent stay for the next
    // buildToolbarParts, which a width change calls without a rebuild.
    view_->setItems(std::move(items));
}

void InspectionsScreen::buildToolbarParts() {
    // Each part is made again only when what it shows changed, so a keystroke
    // leaves the controls (and a click on them) alone.
    // No counts until there is a list to count.
    const bool counted = list_.hasValue();
    // -1 stands for not counted, which keeps a missing list apart from an empty one. With others
    // present, 3 own visits and 12 matching, the key is {true, 3, 12}; a search that leaves both
    // counts alone gives the same key, and the tabs are not touched.
    const TabsKey tabs{shown_.othersPresent, counted ? shown_.mineCount : -1, counted ? shown_.matchingCount : -1};
    // The remembered keys start empty, and an empty optional differs from any value, so the first
    // pass builds each part.
    if (tabs != shownTabs_) {
        shownTabs_ = tabs;
        auto count = [counted](std::int64_t n) { return counted ? std::optional<std::int64_t>(n) : std::nullopt; };
        if (tabs_ && tabs_->teamAvailable() == shown_.othersPresent) {
            // New counts only (a keystroke): the same tabs, relabelled.
            tabs_->setCounts(count(shown_.mineCount), count(shown_.matchingCount));
        } else {
            tabs_ = Gtk::manage(new vondi::EntityListOwnershipTabs(ref(), kListKey, "My site visits",
                                                                  shown_.othersPresent, count(shown_.mineCount),
                                                                  count(shown_.matchingCount)));
            toolbar_->setScopeTabs(tabs_);
        }
    }
    const FiltersKey filters{static_cast<int>(statusChoice(query_.status)), static_cast<int>(query_.job)};
    if (filters != shownFilters_) {
        shownFilters_ = filters;
        buildFilters();
    }
    if (shownPhone_ != phone_) {
        shownPhone_ = phone_;
        buildActions();
    }
}

void InspectionsScreen::buildFilters() {

    vondi::EntityListFilter<StatusChoice> status{
        "Status",
        statusChoice(query_.status),
        {{StatusChoice::any, "Any status"}, {StatusChoice::inProgress, "In progress"}, {StatusChoice::signedOff, "Signed off"}},
        [this](const StatusChoice& choice) {
            InspectionListQuery next = query_;
            // Any is stored as no status at all, the reverse of statusChoice, so the rebuilt
            // filter shows the choice just made.
            next.status = choice == StatusChoice::any ? std::nullopt
                          : choice == StatusChoice::signedOff
                              ? std::optional<vondi::InspectionStatus>(vondi::InspectionStatus::signedOff)
                              : std::optional<vondi::InspectionStatus>(vondi::InspectionStatus::inProgress);
            setQuery(std::move(next));
        }};
    vondi::EntityListFilter<InspectionJobFilter> job{
        "Job",
        query_.job,
        {{InspectionJobFilter::any, "Any job"}, {InspectionJobFilter::onJob, "On a job"}, {InspectionJobFilter::notOnJob, "Not on a job"}},
        [this](const InspectionJobFilter& choice) {
            InspectionListQuery next = query_;
            next.job = choice;
            setQuery(std::move(next));
        }};
    toolbar_->setFilters({status.model(), job.model()});
    toolbar_->show_all();
}

void InspectionsScreen::buildActions() {
    auto* refresh = Gtk::make_managed<Gtk::Button>();
    refresh->set_name("inspections_refresh");
    refresh->set_relief(Gtk::RELIEF_NONE);
    refresh->set_tooltip_text("Refresh");
    refresh->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 20))));
    refresh->signal_clicked().connect([this] { invalidateList(); });
    toolbar_->setActions({refresh, newButton(phone_)});
    toolbar_->show_all();
}

Gtk::Widget* InspectionsScreen::newButton(bool phone) {
    auto* button = filledButton("new-inspection");
    if (phone) {
        button->set_tooltip_text("New site visit");
        button->add(*Gtk::manage(plusIcon(20)));
    } else {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*Gtk::manage(plusIcon(18)), false, false);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("New site visit"), false, false);
        button->add(*row);
    }
    button->signal_clicked().connect([this] { scopes().tasks().spawn(open(InspectionTarget{})); });
    return button;
}

void InspectionsScreen::invalidateList() { ref().invalidate(inspectionListProvider(kAllVisits)); }

// Unlike invalidateList this waits for the new list, so whoever runs onRefresh can tell when it
// has arrived.
engine::Future<void> InspectionsScreen::reload() {
    co_await ref().refresh(inspectionListProvider(kAllVisits).future());
}

engine::Future<void> InspectionsScreen::open(InspectionTarget target) {
    std::optional<InspectionRouteResult> result = co_await openInspectionScreen(*this, std::move(target));
    // Reloads even without a result, since the visit may have been changed before the user came
    // back.
    invalidateList();
    if (!result) co_return;
    std::shared_ptr<engine::Router> router = engine::routerOf(*this);
    if (!router) co_return;
    // The query part is cut off before comparing, so /inspections?x=1 still counts as the list;
    // without a question mark find gives npos and substr keeps the whole path.
    const std::string& location = router->location();
    // Only while the list is what the user sees: they may have gone elsewhere meanwhile.
    if (location.substr(0, location.find('?')) != "/inspections") co_return;
    router->go(generatedAssessmentLocation(result->assessmentId));
}

}  // namespace quillory
