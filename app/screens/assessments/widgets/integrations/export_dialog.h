#pragma once

// The assessment's export dialog: every export target (connected accounts
// and the server-made files), the chosen target's option panel, and the
// export itself, which runs on when the dialog is closed and reports through
// the success dialog or a toast.

#include "app/screens/assessments/widgets/integrations/export_options.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class ComboBoxText;
class Label;
class Spinner;
}  // namespace Gtk

namespace quillory {

// A Dizaredezed export the backend refused: the opportunity holds items.
struct DizaredezedRefusalRecord {
    std::optional<std::int64_t> existingItemCount;
    std::string opportunityId;
    bool operator==(const DizaredezedRefusalRecord&) const = default;
};

struct ExportPanelInputs {
    std::string assessmentId;
    std::optional<std::string> instanceId;
    OnExportOptionsChanged onOptionsChanged;
    std::optional<DizaredezedRefusalRecord> refusal;
};

// A system's option panel: its widget (managed) and, for Dizaredezed, where a
// new refusal goes.
struct ExportPanel {
    Gtk::Widget* widget = nullptr;
    std::function<void(const std::optional<DizaredezedRefusalRecord>&)> onRefusal;
};
using ExportPanelBuilder = std::function<ExportPanel(engine::Ref ref, const ExportPanelInputs& inputs)>;

// Installs the panel of an integration target; an empty builder removes it.
void registerExportPanel(const std::string& targetId, ExportPanelBuilder builder);

struct ExportPlan;

class ExportDialog : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kWidth = 500;

    ExportDialog(engine::Ref ref, std::string assessmentId, vondi::AssessmentPtr assessment,
                 std::function<void()> close);
    ~ExportDialog() override;

    // Opens the dialog over context; completes when it closes.
    static engine::Future<void> show(Gtk::Widget& context, engine::Ref ref, std::string assessmentId,
                                     vondi::AssessmentPtr assessment);

    struct Session;

private:
    void onMount() override;
    engine::Future<void> loadLinks();
    void refresh();
    void refreshTargets();
    void refreshOptions();
    void refreshButtons();
    void choose(const std::string& value);
    void setOptions(ExportOptions options);
    void handleExport();
    ExportTaxInputs tax() const;

    std::string assessmentId_;
    vondi::AssessmentPtr assessment_;
    std::function<void()> close_;
    std::shared_ptr<Session> session_;

    std::optional<ExportSelection> selection_;
    ExportOptions options_;
    std::optional<DizaredezedRefusalRecord> refusal_;
    std::optional<std::vector<vondi::AssessmentExportLink>> links_;
    std::optional<std::string> linksError_;
    std::vector<ExportTarget> targets_;
    bool initialScheduled_ = false;
    bool exporting_ = false;

    Gtk::Box* loading_ = nullptr;
    Gtk::Box* main_ = nullptr;
    Gtk::Label* linksErrorLabel_ = nullptr;
    Gtk::ComboBoxText* dropdown_ = nullptr;
    bool fillingDropdown_ = false;
    std::vector<std::string> dropdownValues_;
    Gtk::Box* optionsSection_ = nullptr;
    Gtk::Box* syncRow_ = nullptr;
    Gtk::Label* syncLabel_ = nullptr;
    Gtk::Box* panelHolder_ = nullptr;
    std::string panelKey_;
    ExportPanel panel_;
    Gtk::Widget* lineItemPanel_ = nullptr;
    Gtk::Box* backgroundRow_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* closeDuringRun_ = nullptr;
    Gtk::Button* mainButton_ = nullptr;
    Gtk::Label* mainLabel_ = nullptr;
    Gtk::Spinner* mainSpinner_ = nullptr;
    std::vector<engine::Subscription> frames_;

    friend engine::Future<void> runExportDialogExport(std::shared_ptr<Session> session, ExportPlan plan);
};

}  // namespace quillory
