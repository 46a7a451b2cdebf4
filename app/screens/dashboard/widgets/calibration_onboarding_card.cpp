#include "app/screens/dashboard/widgets/calibration_onboarding_card.h"

#include "app/services/providers/calibration_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

CalibrationOnboardingCard::CalibrationOnboardingCard(const engine::Ref& ref)
    : View(ref, Gtk::ORIENTATION_VERTICAL, 0) {
    // The slot stays (a view mounts once shown); the card inside takes the space.
    set_name("dashboard_onboarding_slot");
}

CalibrationOnboardingCard::~CalibrationOnboardingCard() = default;

void CalibrationOnboardingCard::onMount() {
    build();
    listen(calibrationStageProvider, [this](const CalibrationStage&) { update(); }, {.fireImmediately = true});
    listen(
        calibrationOnboardingSnoozedProvider, [this](const engine::AsyncValue<bool>&) { update(); },
        {.fireImmediately = true});
    themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { build(); });
}

void CalibrationOnboardingCard::update() {
    const auto& snoozed = read(calibrationOnboardingSnoozedProvider);
    const bool shown = read(calibrationStageProvider) == CalibrationStage::notStarted && snoozed.hasValue() &&
                       !snoozed.hasError() && !snoozed.value();
    shown_ = shown;
    if (surface_) surface_->set_visible(shown_);
}

void CalibrationOnboardingCard::build() {
    engine::ui::destroyChildrenOnIdle(*this);
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    surface_ = Gtk::manage(new vondi::CardSurface());
    surface_->set_name("dashboard_onboarding_card");
    surface_->set_margin_bottom(16);
    surface_->set_no_show_all(true);
    surface_->setDecoration(vondi::dec(theme)->card(), vondi::EdgeInsets::all(16));

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* accent = Gtk::manage(new vondi::CardSurface());
    accent->setDecoration(vondi::dec(theme)->circleAccent(), std::nullopt);
    accent->set_size_request(44, 44);
    accent->set_valign(Gtk::ALIGN_START);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("auto_graph", 22)));
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    vondi::applySharedStyle(*icon, vondi::colorClass("onboarding-icon", scheme.primary),
                            "color: " + vondi::cssColor(scheme.primary) + ";");
    accent->pack_start(*icon, true, true);
    row->pack_start(*accent, false, false);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* title = vondi::plainLabel("Set up your pricing — about 30 minutes", "onboarding_title");
    title->set_xalign(0);
    title->set_line_wrap(true);
    vondi::setEntityCardTextStyle(*title, theme.textTheme.titleMedium, 600, scheme.onSurface);
    column->pack_start(*title, false, false);
    auto* text = vondi::plainLabel(
        "Upload a price list or a past invoice and Quillory learns your rates, so assessments price themselves.",
        "onboarding_text");
    text->set_xalign(0);
    text->set_line_wrap(true);
    vondi::setEntityCardTextStyle(*text, theme.textTheme.bodyMedium, 400, scheme.onSurfaceVariant);
    column->pack_start(*text, false, false);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(8);
    auto* skip = Gtk::make_managed<Gtk::Button>("Skip for now");
    skip->set_name("onboarding_skip");
    skip->get_style_context()->add_class("flat");
    skip->signal_clicked().connect([this] { snoozeCalibrationOnboardingCard(ref()); });
    actions->pack_start(*skip, false, false);
    auto* start = Gtk::make_managed<Gtk::Button>("Start setup");
    start->set_name("onboarding_start");
    start->get_style_context()->add_class("filled");
    start->signal_clicked().connect([this] {
        if (auto router = engine::routerOf(*this)) router->go(setupLocation);
    });
    actions->pack_start(*start, false, false);
    column->pack_start(*actions, false, false);
    row->pack_start(*column, true, true);

    surface_->pack_start(*row, true, true);
    pack_start(*surface_, false, false);
    row->show_all();
    surface_->set_visible(shown_);
}

}  // namespace quillory
