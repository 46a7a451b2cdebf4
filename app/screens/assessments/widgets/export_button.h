#pragma once

// The header's way into the assessment's exports: opens the export dialog.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/button.h>

#include <string>

namespace quillory {

class ExportButton : public Gtk::Button {
public:
    ExportButton(std::string assessmentId, vondi::AssessmentPtr assessment);

    // Opens the export dialog over context; completes when it closes.
    static engine::Future<void> showExportDialog(Gtk::Widget& context, std::string assessmentId,
                                                 vondi::AssessmentPtr assessment);

private:
    void paint();

    std::string assessmentId_;
    vondi::AssessmentPtr assessment_;
    engine::Subscription themeListener_;
};

}  // namespace quillory
