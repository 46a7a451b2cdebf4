/*
 * Two flags, the page's placement and the presence of a calendar account, decide whether a lazily
 * built card is visible. The account listener and setPlaced() each store their flag and call
 * update(), which builds the card the first time both hold and from then on only toggles it.
 * Restyling comes from the theme listener and from build() itself.
 */
#include "app/screens/dashboard/widgets/upcoming_calendar_card.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/calendar/calendar_agenda.h"
#include "vondi_common/calendar/state/calendar_providers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/label.h>

namespace quillory {

UpcomingCalendarCard::UpcomingCalendarCard(const engine::Ref& ref) : View(ref, Gtk::ORIENTATION_VERTICAL, 0) {
    // The slot stays (a view mounts once shown); the card inside takes the space.
    set_name("dashboard_coming_up_slot");
}

UpcomingCalendarCard::~UpcomingCalendarCard() = default;

void UpcomingCalendarCard::onMount() {
    listen(
        vondi::calendarAccountsProvider,
        [this](const engine::AsyncValue<std::vector<vondi::CalendarAccount>>& accounts) {
            // Loading, an error or an empty list all count as no accounts; hasValue() is tested
            // before value() is read.
            hasAccounts_ = accounts.hasValue() && !accounts.hasError() && !accounts.value().empty();
            update();
        },
        {.fireImmediately = true});
    // A theme change before the card exists is ignored by style(); build() reads the current theme
    // later, so nothing is lost.
    themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { style(); });
}

void UpcomingCalendarCard::setPlaced(bool placed) {
    if (placed_ == placed) return;
    placed_ = placed;
    update();
}

void UpcomingCalendarCard::update() {
    const bool shown = placed_ && hasAccounts_;
    // The agenda (and its request) starts only once the card first shows; it is kept after.
    if (shown && !surface_) build();
    if (surface_) surface_->set_visible(shown);
}

void UpcomingCalendarCard::build() {
    surface_ = Gtk::manage(new vondi::CardSurface());
    surface_->set_name("dashboard_coming_up");
    surface_->set_orientation(Gtk::ORIENTATION_VERTICAL);
    surface_->set_margin_bottom(8);
    // Keeps a parent's show_all() from revealing the card against update(). It also blocks
    // show_all() on the card itself, which is why the children are shown one by one below.
    surface_->set_no_show_all(true);
    heading_ = vondi::plainLabel("Coming up", "dashboard_coming_up_title");
    heading_->set_xalign(0);
    heading_->set_margin_bottom(4);
    surface_->pack_start(*heading_, false, false);
    vondi::CalendarAgendaOptions options{
        .scope = vondi::CalendarScope::all(),
        .days = 7,
        .limit = 5,
        .onSeeAll = [this] { openSchedule(); },
        .onTapEntry = [this](const vondi::CalendarEntry&) { openSchedule(); },
        .hideWhenEmpty = false,
    };
    surface_->pack_start(*Gtk::manage(new vondi::CalendarAgenda(ref(), std::move(options))), false, false);
    pack_start(*surface_, false, false);
    // Must follow the creation of heading_, which style() dereferences as soon as surface_ is set.
    style();
    for (Gtk::Widget* child : surface_->get_children()) child->show_all();
}

void UpcomingCalendarCard::style() {
    if (!surface_) return;
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    surface_->setDecoration(vondi::dec(theme)->card(), vondi::EdgeInsets::all(16));
    vondi::setEntityCardTextStyle(*heading_, theme.textTheme.titleMedium, 600, theme.colorScheme.onSurface);
}

void UpcomingCalendarCard::openSchedule() {
    // Without a router the tap does nothing.
    if (auto router = engine::routerOf(*this)) router->go(scheduleLocation);
}

}  // namespace quillory
