#pragma once

// "Generate report": the saved template a generated report follows, and the
// line-item options adjusted to it and to the tax settings found.

#include "app/services/providers/report_generation.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <vector>

namespace Gtk {
class ComboBoxText;
class Label;
}

namespace quillory {

class ReportGenerationOptionsDialog : public engine::ui::View<Gtk::Box> {
public:
    using Close = std::function<void(std::optional<ReportGenerationOptions>)>;
    ReportGenerationOptionsDialog(engine::Ref ref, vondi::AssessmentPtr assessment, Close close);

    // Modal; none when cancelled or dismissed by a tap outside.
    static engine::Future<std::optional<ReportGenerationOptions>> show(Gtk::Widget& context, engine::Ref ref,
                                                                       vondi::AssessmentPtr assessment);

    const vondi::ReportLineItemDisplayOptions& currentOptions() const { return options_; }

protected:
    // At most 420 px wide, however long a template's title.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    void onMount() override;
    void showTemplates(const engine::AsyncValue<std::vector<ReportTemplate>>& templates);
    void chooseTemplate(const std::string& id);
    bool scopeOfWorks() const;
    vondi::ReportLineItemDisplayOptions constrainForSelectedStyle(const vondi::ReportLineItemDisplayOptions& o) const;
    vondi::ReportLineItemDisplayOptions defaultsWithTax(const vondi::User* company) const;
    engine::Future<void> applyCompanyTaxDefaults();
    void generate();

    vondi::AssessmentPtr assessment_;
    Close close_;
    vondi::ReportLineItemDisplayOptions options_;
    std::optional<ReportTemplate> selected_;
    std::vector<ReportTemplate> templates_;
    Gtk::Box* templateArea_ = nullptr;
    Gtk::ComboBoxText* picker_ = nullptr;
    Gtk::Label* description_ = nullptr;
};

// "Generate report" from a screen: the options asked over host, then the
// generation started; a failure is toasted while the screen is still shown.
engine::Future<void> askAndStartReportGeneration(Gtk::Widget& host, WidgetHandle handle, engine::Ref ref,
                                                 vondi::AssessmentPtr assessment);

}  // namespace quillory
