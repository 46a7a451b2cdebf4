#include "app/screens/assessments/reports/report_generation_options_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/reports/report_line_item_options.h"
#include "app/screens/assessments/reports/report_view_parts.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/company_providers.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

constexpr int contentMaxWidth = 420;
constexpr int contentMaxHeight = 680;

Gtk::Label* plainText(const std::string& text, const char* name, double size, vondi::Argb color) {
    auto* label = report_views::plainLabel(text, name, size, PANGO_WEIGHT_NORMAL, color);
    label->set_max_width_chars(50);
    return label;
}

}  // namespace

ReportGenerationOptionsDialog::ReportGenerationOptionsDialog(engine::Ref ref, vondi::AssessmentPtr assessment,
                                                             Close close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), assessment_(std::move(assessment)), close_(std::move(close)) {
    set_name("report_generation_options");
    set_size_request(contentMaxWidth, -1);
}

void ReportGenerationOptionsDialog::get_preferred_width_vfunc(int& minimum, int& natural) const {
    View::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(minimum, std::min(natural, contentMaxWidth));
}

void ReportGenerationOptionsDialog::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* title = plainText("Generate report", "report_generation_title", 20, scheme.onSurface);
    setLabelStyle(*title, 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    pack_start(*title, false, false);
    // A long description scrolls inside the dialog rather than growing it.
    auto* content = Gtk::manage(new Gtk::ScrolledWindow());
    content->set_name("report_generation_content");
    content->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    content->set_propagate_natural_height(true);
    content->set_max_content_height(contentMaxHeight);
    content->set_margin_top(16);
    templateArea_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    content->add(*templateArea_);
    pack_start(*content, true, true);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(12);
    auto* cancel = report_views::labelledButton("Cancel", nullptr, "flat", "report_generation_cancel");
    auto* generateButton = report_views::labelledButton("Generate", nullptr, "filled", "report_generation_generate");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*generateButton, false, false);
    pack_start(*actions, false, false);
    cancel->signal_clicked().connect([this] { close_(std::nullopt); });
    generateButton->signal_clicked().connect([this] { generate(); });

    const engine::AsyncValue<vondi::UserPtr> company = read(companyProvider);
    const vondi::UserPtr* loaded = company.valueOrNull();
    options_ = defaultsWithTax(loaded ? loaded->get() : nullptr);
    if (!loaded || !*loaded) spawn(applyCompanyTaxDefaults());

    listen(reportTemplatesProvider,
           [this](const engine::AsyncValue<std::vector<ReportTemplate>>& templates) { showTemplates(templates); },
           {.fireImmediately = true});
    show_all();
}

void ReportGenerationOptionsDialog::showTemplates(const engine::AsyncValue<std::vector<ReportTemplate>>& templates) {
    engine::ui::destroyChildrenOnIdle(*templateArea_);
    picker_ = nullptr;
    description_ = nullptr;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    if (templates.isLoading() && !templates.hasValue()) {
        auto* bar = Gtk::manage(new Gtk::ProgressBar());
        bar->set_name("report_generation_templates_loading");
        bar->pulse();
        templateArea_->pack_start(*bar, false, false);
    } else if (templates.hasError() && !templates.hasValue()) {
        templateArea_->pack_start(*plainText("Could not load saved templates: " + templates.errorText(),
                                             "report_generation_templates_error", 12, scheme.error),
                                  false, false);
    } else if (const auto* list = templates.valueOrNull(); list && !list->empty()) {
        templates_ = *list;
        templateArea_->pack_start(*plainText("Saved template", "report_generation_template_label", 14,
                                             scheme.onSurface),
                                  false, false);
        picker_ = Gtk::manage(new Gtk::ComboBoxText());
        picker_->set_name("report_generation_template");
        picker_->set_margin_top(4);
        for (Gtk::CellRenderer* cell : picker_->get_cells()) {
            if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
                text->property_ellipsize() = Pango::ELLIPSIZE_END;
            }
        }
        picker_->append("", "No saved template");
        for (const auto& entry : templates_) picker_->append(entry.id, entry.title.empty() ? entry.name : entry.title);
        picker_->set_active_id(selected_ ? selected_->id : "");
        picker_->signal_changed().connect([this] { chooseTemplate(picker_->get_active_id()); });
        templateArea_->pack_start(*picker_, false, false);
        description_ = plainText("", "report_generation_template_description", 12, scheme.onSurfaceVariant);
        description_->set_margin_top(4);
        description_->set_no_show_all(true);
        templateArea_->pack_start(*description_, false, false);
        auto* space = Gtk::manage(new Gtk::Box());
        space->set_size_request(-1, 12);
        templateArea_->pack_start(*space, false, false);
    } else {
        templates_.clear();
    }
    templateArea_->show_all();
    if (description_) {
        const bool has = selected_ && !selected_->description.empty();
        description_->set_text(has ? selected_->description : "");
        description_->set_visible(has);
    }
}

void ReportGenerationOptionsDialog::chooseTemplate(const std::string& id) {
    selected_.reset();
    for (const auto& entry : templates_) {
        if (!id.empty() && entry.id == id) {
            selected_ = entry;
            break;
        }
    }
    options_ = constrainForSelectedStyle(options_);
    if (description_) {
        const bool has = selected_ && !selected_->description.empty();
        description_->set_text(has ? selected_->description : "");
        description_->set_visible(has);
    }
}

bool ReportGenerationOptionsDialog::scopeOfWorks() const {
    return selected_ && usesScopeOfWorksLineItems(selected_->renderTemplate);
}

vondi::ReportLineItemDisplayOptions ReportGenerationOptionsDialog::constrainForSelectedStyle(
    const vondi::ReportLineItemDisplayOptions& o) const {
    return constrainReportLineItemOptions(o, scopeOfWorks());
}

vondi::ReportLineItemDisplayOptions ReportGenerationOptionsDialog::defaultsWithTax(const vondi::User* company) const {
    const vondi::UserPtr user = read(vondi::authControllerProvider.notifier())->currentUser();
    return reportOptionsWithTaxDefaults(assessment_.get(), company, user.get());
}

engine::Future<void> ReportGenerationOptionsDialog::applyCompanyTaxDefaults() {
    vondi::UserPtr company;
    try {
        company = co_await read(companyProvider.future());
    } catch (...) {
        vondi::logWarning("Failed to load company tax defaults for report options: " +
                          vondi::errorText(std::current_exception()));
        co_return;
    }
    if (!company) co_return;
    options_ = constrainForSelectedStyle(defaultsWithTax(company.get()));
}

void ReportGenerationOptionsDialog::generate() {
    close_(ReportGenerationOptions{.lineItemDisplayOptions = constrainForSelectedStyle(options_),
                                   .reportTemplate = selected_});
}

engine::Future<std::optional<ReportGenerationOptions>> ReportGenerationOptionsDialog::show(
    Gtk::Widget& context, engine::Ref ref, vondi::AssessmentPtr assessment) {
    auto closer = std::make_shared<Close>();
    auto* dialog = Gtk::manage(new ReportGenerationOptionsDialog(
        std::move(ref), std::move(assessment), [closer](std::optional<ReportGenerationOptions> result) {
            if (*closer) (*closer)(std::move(result));
        }));
    detail::styleDialogCard(context, *dialog, 16);
    return openEntryDialog<ReportGenerationOptions>(
        context, *dialog, {.name = "ReportGenerationOptionsDialog"},
        [closer](EntryClose<ReportGenerationOptions> close) { *closer = std::move(close); });
}

engine::Future<void> askAndStartReportGeneration(Gtk::Widget& host, WidgetHandle handle, engine::Ref ref,
                                                 vondi::AssessmentPtr assessment) {
    auto options = co_await ReportGenerationOptionsDialog::show(host, ref, assessment);
    if (!options || !handle.mounted()) co_return;
    std::exception_ptr failure;
    try {
        co_await startAssessmentReportGeneration(assessment, std::move(*options), ref);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (auto* widget = handle.get()) {
        BuildContextExtensions::showErrorToast(*widget, "Failed to start report generation: " + vondi::errorText(failure));
    }
}

}  // namespace quillory
