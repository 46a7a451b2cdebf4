#include "app/screens/assessments/widgets/export_button.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

ExportButton::ExportButton(std::string assessmentId, vondi::AssessmentPtr assessment)
    : assessmentId_(std::move(assessmentId)), assessment_(std::move(assessment)) {
    set_name("export-button");
    set_tooltip_text("Export");
    add(*Gtk::manage(Glib::wrap(vondi::materialIcon("ios_share", 20))));
    paint();
    // Made before it has a place: the theme above it counts once it is shown.
    signal_realize().connect([this] {
        paint();
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { paint(); });
    });
    signal_clicked().connect([this] { engine::unawaited(showExportDialog(*this, assessmentId_, assessment_)); });
}

void ExportButton::paint() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*get_child(), "icon-colour", "* { color: " + vondi::cssColor(scheme.onSurface) + "; }");
    // Outlined, unlike the header's plain icon buttons.
    vondi::setOwnStylesheet(*this, "export-button",
                            "button { padding: 6px; min-width: 0; min-height: 0; border-radius: 8px; background: none; "
                            "box-shadow: none; border: 1px solid " +
                                vondi::cssColor(scheme.outlineVariant) + "; }");
}

engine::Future<void> ExportButton::showExportDialog(Gtk::Widget& context, std::string assessmentId,
                                                    vondi::AssessmentPtr assessment) {
    std::string title = "Export";
    if (assessment && assessment->name && !assessment->name->empty()) title += " " + *assessment->name;
    auto closed = engine::ui::showDialog<bool>(
        context, engine::ui::DialogSpec<bool>{.title = title,
                                              .message = "Exports of assessment " + assessmentId +
                                                         " are not available in this version yet.",
                                              .buttons = {{"Close", "export-dialog-close", true}},
                                              .name = "export-dialog"});
    co_await closed;
}

}  // namespace quillory
