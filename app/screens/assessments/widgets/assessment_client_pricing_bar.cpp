#include "app/screens/assessments/widgets/assessment_client_pricing_bar.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/pricing/price_list_chip.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// A flow-box child that neither takes focus nor reacts to presses.
Gtk::FlowBoxChild* inert(Gtk::Widget& content) {
    auto* child = Gtk::manage(new Gtk::FlowBoxChild());
    child->set_can_focus(false);
    child->set_valign(Gtk::ALIGN_CENTER);
    child->set_halign(Gtk::ALIGN_START);
    child->add(content);
    return child;
}

}  // namespace

AssessmentClientPricingBar::AssessmentClientPricingBar(vondi::AssessmentPtr assessment)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("assessment-client-pricing-bar");
    if (!assessment) return;
    const auto& priceLists = assessment->priceLists;
    if (!assessment->client && priceLists.empty()) return;
    const std::optional<vondi::DateTime> asOf =
        assessment->dateInspected ? assessment->dateInspected : assessment->createdAt;

    const auto& theme = vondi::appThemeOf(*this);
    auto* row = Gtk::manage(new Gtk::FlowBox());
    row->set_name("pricing-bar-row");
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_activate_on_single_click(false);
    row->set_homogeneous(false);
    // Full width, so items run on one line while they fit; each item keeps to the start.
    row->set_halign(Gtk::ALIGN_FILL);
    row->set_valign(Gtk::ALIGN_START);
    row->set_column_spacing(8);
    row->set_row_spacing(4);
    row->set_min_children_per_line(1);
    row->set_max_children_per_line(64);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(8);
    row->set_margin_bottom(8);

    if (assessment->client) {
        auto* client = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        client->set_name("pricing-bar-client");
        auto* glyph = tintedMaterialIcon("person", 16, theme.colorScheme.onSurfaceVariant);
        glyph->set_name("pricing-bar-client-icon");
        client->pack_start(*glyph, false, false);
        auto* name = Gtk::manage(new Gtk::Label(assessment->client->displayName));
        name->set_name("pricing-bar-client-name");
        name->set_use_markup(false);
        setLabelStyle(*name, theme.textTheme.labelLarge.fontSize.value_or(14),
                      theme.textTheme.labelLarge.fontWeight.value_or(500), theme.colorScheme.onSurface);
        client->pack_start(*name, false, false);
        row->add(*inert(*client));
    }
    int index = 0;
    for (const auto& priceList : priceLists) {
        // No remove control and no tap action: the bar only shows what applies.
        auto* chip = Gtk::manage(new vondi::PriceListChip(priceList, asOf));
        chip->set_name("pricing-bar-chip-" + std::to_string(index++));
        row->add(*inert(*chip));
    }
    pack_start(*row, false, false);
}

}  // namespace quillory
