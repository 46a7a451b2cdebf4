#pragma once

// The face of a job-system import dialog while its integration follows an
// import run: how far the run is, its counts, one row per result and per
// failure, and the buttons that cancel, hide, close, start over or open the
// assessment it made. Named "import_progress_…"; rows by their keys.

#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"
#include "vondi_common/models/integrations/integration_import_run.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Button;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace engine {
class Router;
}

namespace quillory {

class ImportRunRowsList;

struct IntegrationImportProgressHost {
    // Closes the dialog the view is the body of.
    std::function<void()> close;
    // The router to open an assessment with (taken before the dialog closes);
    // none: the router of the view's own page.
    std::function<std::shared_ptr<engine::Router>()> router;
};

// Closes the dialog, then opens "/assessments/<id>" with the host's router,
// else the router of from's page.
void openImportedAssessment(Gtk::Widget& from, const IntegrationImportProgressHost& host,
                            const std::string& assessmentId);

class IntegrationImportProgress : public engine::ui::View<Gtk::Box> {
public:
    IntegrationImportProgress(engine::Ref ref, std::string integrationId, std::string displayName, std::string runId,
                              std::string noun, IntegrationImportProgressHost host);

    // Shows one state of the run provider (what its listener passes on).
    void showReading(const engine::AsyncValue<vondi::IntegrationImportRun>& reading);

private:
    void onMount() override;
    void updateStatus(const engine::AsyncValue<vondi::IntegrationImportRun>& reading);
    void updateButtons();
    void setIndeterminate(bool indeterminate);
    engine::Future<void> cancel();
    void hideOrClose();
    void openAssessment(const std::string& assessmentId);
    std::string summary(const vondi::IntegrationImportRun& run) const;

    std::string integrationId_;
    std::string displayName_;
    std::string runId_;
    std::string noun_;
    IntegrationImportProgressHost host_;

    // The latest run read; none before the first reading.
    std::shared_ptr<const vondi::IntegrationImportRun> run_;
    bool cancelInFlight_ = false;
    std::string openableAssessment_;

    Gtk::Label* error_ = nullptr;
    Gtk::ProgressBar* bar_ = nullptr;
    Gtk::Label* summary_ = nullptr;
    Gtk::Box* chips_ = nullptr;
    Gtk::Label* chipLabels_[4] = {};
    Gtk::Label* lastError_ = nullptr;
    ImportRunRowsList* rows_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* importMore_ = nullptr;
    Gtk::Button* openOne_ = nullptr;
    Gtk::Button* close_ = nullptr;
    engine::Subscription pulsing_;
    engine::ListenerHandle reading_;
};

}  // namespace quillory
