#include "app/screens/dashboard/widgets/components/stats_summary_card.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>

namespace quillory {

namespace {

Gtk::Widget* tintedIcon(const std::string& name, int size, vondi::Argb color) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::applySharedStyle(*icon, vondi::colorClass("stats-ink", color), "color: " + vondi::cssColor(color) + ";");
    return icon;
}

// Without a colour, the label keeps the text colour.
Gtk::Label* styledLabel(const std::string& text, const std::string& name, int fontSize, int weight,
                        std::optional<vondi::Argb> color) {
    Gtk::Label* label = vondi::plainLabel(text, name);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    vondi::applySharedStyle(*label, "stats-text-" + std::to_string(fontSize) + "-" + std::to_string(weight),
                            "font-size: " + std::to_string(fontSize) + "px; font-weight: " + std::to_string(weight) + ";");
    if (color) {
        vondi::applySharedStyle(*label, vondi::colorClass("stats-ink", *color), "color: " + vondi::cssColor(*color) + ";");
    }
    return label;
}

Gtk::Widget* accentTile(const Gtk::Widget& themed, const StatsCardFigures& figures, vondi::Argb accent, int tileSize,
                        int iconSize) {
    auto* tile = Gtk::manage(new vondi::CardSurface());
    tile->set_name("stats-card-icon-tile");
    tile->setDecoration(vondi::dec(themed)->tintedSurface(accent, {.radius = vondi::CornerRadius::all(8)}),
                        vondi::EdgeInsets{});
    tile->set_size_request(tileSize, tileSize);
    tile->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = tintedIcon(figures.icon + "_outlined", iconSize, accent);
    icon->set_name("stats-card-icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    tile->pack_start(*icon, true, true);
    return tile;
}

vondi::Argb changeColor(const StatsCardFigures& figures, const StatsCardColors& colors) {
    if (!figures.isPositive) return colors.muted;
    return *figures.isPositive ? colors.rising : colors.falling;
}

Gtk::Widget* spinner(const char* name, int size) {
    auto* spin = Gtk::make_managed<Gtk::Spinner>();
    spin->set_name(name);
    spin->set_size_request(size, size);
    spin->set_halign(Gtk::ALIGN_START);
    spin->start();
    return spin;
}

}  // namespace

StatsCardColors statsCardColors(const Gtk::Widget& themed, StatsCardAccent accent) {
    const vondi::AppSemanticColors palette = vondi::semanticColors(themed);
    const auto& scheme = vondi::appThemeOf(themed).colorScheme;
    StatsCardColors colors;
    switch (accent) {
    case StatsCardAccent::blue: colors.accent = palette.info; break;
    case StatsCardAccent::teal: colors.accent = palette.categoryTeal; break;
    case StatsCardAccent::violet: colors.accent = palette.statusReview; break;
    case StatsCardAccent::green: colors.accent = palette.success; break;
    }
    colors.rising = palette.success;
    colors.falling = scheme.error;
    colors.muted = scheme.onSurfaceVariant;
    return colors;
}

StatsSummaryCard::StatsSummaryCard(const StatsCardFigures& figures, StatsCardDensity density,
                                   const StatsCardColors& colors)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name(density == StatsCardDensity::full ? "stats-card-full" : "stats-card-compact");
    Gtk::Widget* content = density == StatsCardDensity::full ? full(figures, colors) : compact(figures, colors);
    auto* card = Gtk::manage(new vondi::ContentCard(
        *content, {.padding = density == StatsCardDensity::full ? vondi::EdgeInsets::all(16) : vondi::EdgeInsets::all(10)}));
    pack_start(*card, true, true);
    if (density == StatsCardDensity::compact) set_size_request(kCompactWidth, -1);
}

Gtk::Widget* StatsSummaryCard::full(const StatsCardFigures& figures, const StatsCardColors& colors) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->pack_start(*styledLabel(figures.title, "stats-card-title", 13, 500, colors.muted), true, true);
    top->pack_end(*accentTile(*this, figures, colors.accent, 36, 20), false, false);
    column->pack_start(*top, false, false);
    if (figures.isLoading) {
        column->pack_start(*spinner("stats-card-spinner", 28), false, false);
    } else {
        column->pack_start(*styledLabel(figures.value, "stats-card-value", 28, 700, std::nullopt), false, false);
    }
    auto* trend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    const vondi::Argb change = changeColor(figures, colors);
    if (figures.isPositive) {
        auto* arrow = tintedIcon(*figures.isPositive ? "trending_up" : "trending_down", 14, change);
        arrow->set_name(*figures.isPositive ? "stats-card-rising" : "stats-card-falling");
        trend->pack_start(*arrow, false, false);
    }
    trend->pack_start(*styledLabel(figures.subtitle, "stats-card-subtitle", 11, 400, change), true, true);
    column->pack_start(*trend, false, false);
    return column;
}

Gtk::Widget* StatsSummaryCard::compact(const StatsCardFigures& figures, const StatsCardColors& colors) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*accentTile(*this, figures, colors.accent, 28, 16), false, false);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    if (figures.isLoading) {
        first->pack_start(*spinner("stats-card-spinner", 14), false, false);
    } else {
        first->pack_start(*styledLabel(figures.value, "stats-card-value", 15, 700, std::nullopt), false, true);
    }
    const vondi::Argb change = changeColor(figures, colors);
    if (figures.isPositive) {
        auto* arrow = tintedIcon(*figures.isPositive ? "arrow_upward" : "arrow_downward", 12, change);
        arrow->set_name(*figures.isPositive ? "stats-card-rising" : "stats-card-falling");
        first->pack_start(*arrow, false, false);
        if (figures.changeText) {
            first->pack_start(*styledLabel(*figures.changeText, "stats-card-change", 11, 600, change), true, true);
        }
    }
    lines->pack_start(*first, false, false);
    lines->pack_start(*styledLabel(figures.title, "stats-card-title", 11, 400, colors.muted), false, false);
    row->pack_start(*lines, true, true);
    return row;
}

DashboardStatStrip::DashboardStatStrip(const std::vector<Gtk::Widget*>& cards) {
    set_name("dashboard-stat-strip");
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_propagate_natural_height(true);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kGap);
    row->set_name("dashboard-stat-strip-row");
    for (Gtk::Widget* card : cards) row->pack_start(*card, false, false);
    add(*row);
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_begin().connect([this](double, double) { dragStart_ = get_hadjustment()->get_value(); });
    drag_->signal_drag_update().connect([this](double dx, double) {
        auto adjustment = get_hadjustment();
        adjustment->set_value(dragStart_ - dx);
    });
}

DashboardStatStrip::~DashboardStatStrip() = default;

void DashboardStatStrip::dragBy(double dx) {
    auto adjustment = get_hadjustment();
    adjustment->set_value(adjustment->get_value() - dx);
}

}  // namespace quillory
