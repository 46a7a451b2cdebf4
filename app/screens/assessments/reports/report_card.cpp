#include "app/screens/assessments/reports/report_card.h"

#include "app/screens/assessments/reports/report_view_parts.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <utility>

namespace quillory {

ReportCard::ReportCard(vondi::ReportPtr report, std::function<void()> onTap, vondi::EntityCardLayout layout,
                       bool mayChange, Changed onChanged)
    : report_(std::move(report)), layout_(layout), mayChange_(mayChange), onChanged_(std::move(onChanged)) {
    set_name("report_card_" + report_->id);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*this, "report-card",
                            "* { background-image: none; background-color: " +
                                vondi::cssColor(scheme.surfaceContainerLow) + "; border: 1px solid " +
                                vondi::cssColor(scheme.outlineVariant) +
                                "; border-radius: 12px; padding: 12px 16px; box-shadow: none; }");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    const std::string name(vondi::trimWhitespace(report_->name.value_or("")));
    auto* title = report_views::plainLabel(name.empty() ? "Untitled report" : name, "report_card_title", 15,
                                           PANGO_WEIGHT_BOLD, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*title, false, false);
    const std::string updated = vondi::EntityCard::timestampText("Updated", report_->updatedAt);
    if (!updated.empty()) {
        column->pack_start(*report_views::plainLabel(updated, "report_card_updated", 12, PANGO_WEIGHT_NORMAL,
                                                     scheme.onSurfaceVariant),
                           false, false);
    }
    add(*column);
    signal_clicked().connect(std::move(onTap));
}

}  // namespace quillory
