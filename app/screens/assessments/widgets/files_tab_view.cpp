#include "app/screens/assessments/widgets/files_tab_view.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/screens/files/assessment_files_content.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

FilesTabView::FilesTabView(engine::Ref ref, vondi::AssessmentPtr assessment, std::optional<vondi::AppThemeData> theme)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessment_(std::move(assessment)), theme_(std::move(theme)) {
    set_name("files_tab_view");
}

FilesTabView::~FilesTabView() = default;

void FilesTabView::onMount() { rebuild(); }

void FilesTabView::setAssessment(vondi::AssessmentPtr assessment) {
    const auto idOf = [](const vondi::AssessmentPtr& a) { return a ? std::optional<std::string>(a->id) : std::nullopt; };
    const bool same = idOf(assessment) == idOf(assessment_);
    assessment_ = std::move(assessment);
    if (!same && content_) rebuild();
}

void FilesTabView::rebuild() {
    if (content_) engine::ui::destroyOnIdle(*content_);
    if (assessment_) {
        content_ = Gtk::manage(new AssessmentFilesContent(ref(), assessment_, FilesViewMode::list));
        pack_start(*content_, true, true);
    } else {
        content_ = buildEmptyState();
        pack_start(*content_, true, false);
    }
    content_->show_all();
}

Gtk::Widget* FilesTabView::buildEmptyState() {
    const vondi::AppThemeData& theme = theme_ ? *theme_ : vondi::appThemeOf(*this);
    const vondi::Argb outline = theme.colorScheme.outline;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("files_tab_empty");
    column->set_border_width(48);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*tintedMaterialIcon("folder_open", 56, outline), false, false);
    auto* title = Gtk::manage(new Gtk::Label("No files or images"));
    title->set_name("files_tab_empty_title");
    title->set_margin_top(16);
    setLabelStyle(*title, theme.textTheme.bodyLarge.fontSize.value_or(16), 400, outline);
    auto* hint = Gtk::manage(new Gtk::Label("Uploaded images and files will appear here."));
    hint->set_name("files_tab_empty_hint");
    hint->set_margin_top(4);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    setLabelStyle(*hint, theme.textTheme.bodySmall.fontSize.value_or(12), 400, vondi::withOpacity(outline, 0.7));
    column->pack_start(*title, false, false);
    column->pack_start(*hint, false, false);
    return column;
}

}  // namespace quillory
