#pragma once

// The site-visit options menu of the screen's app bar: "Import audio file"
// while the visit is not signed off, then one item per job action.

#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/menubutton.h>

#include <functional>
#include <vector>

namespace quillory {

struct InspectionOptionsMenuInputs {
    bool signedOff = false;
    // The icon's colour, the app bar's ink.
    vondi::Argb ink{};
    std::vector<InspectionJobAction> actions;
    std::function<void()> onImportAudio;
    std::function<void(InspectionJobAction)> onAction;
};

// Item names: "inspection_options_import_audio", "inspection_options_<action>"
// (share, create_assessment, attach, move, detach).
std::string inspectionJobActionKey(InspectionJobAction action);

class InspectionOptionsMenu : public Gtk::MenuButton {
public:
    explicit InspectionOptionsMenu(InspectionOptionsMenuInputs inputs);
};

}  // namespace quillory
