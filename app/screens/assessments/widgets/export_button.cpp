#include "app/screens/assessments/widgets/export_button.h"

#include "app/screens/assessments/widgets/integrations/export_dialog.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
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
    add(*Gtk::manage(Glib::wrap(vondi::materialIcon("ios_share", 18))));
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
                                vondi::cssColor(vondi::withOpacity(scheme.outline, 0.5)) + "; }");
}

engine::Future<void> ExportButton::showExportDialog(Gtk::Widget& context, std::string assessmentId,
                                                    vondi::AssessmentPtr assessment) {
    // Callers without a view of their own (the header's menu) reach the container this way.
    auto container = engine::globalProviderContainer();
    if (!container) co_return;
    engine::ListenerScope scope(*container);
    co_await ExportDialog::show(context, scope.ref(), std::move(assessmentId), std::move(assessment));
}

}  // namespace quillory
