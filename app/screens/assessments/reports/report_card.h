#pragma once

// The card of one report in the reports tab. A stand-in until the report
// list kit builds the full card: it shows the name and the update time,
// opens on a tap and tells its owner when it changed the report.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <gtkmm/button.h>

#include <functional>

namespace quillory {

class ReportCard : public Gtk::Button {
public:
    using Changed = std::function<engine::Future<void>()>;
    ReportCard(vondi::ReportPtr report, std::function<void()> onTap, vondi::EntityCardLayout layout, bool mayChange,
               Changed onChanged);

    const vondi::ReportPtr& report() const { return report_; }
    vondi::EntityCardLayout layout() const { return layout_; }
    bool mayChange() const { return mayChange_; }
    // What the card's menu does after an edit, archive or delete.
    engine::Future<void> reportChanged() { return onChanged_(); }

private:
    vondi::ReportPtr report_;
    vondi::EntityCardLayout layout_;
    bool mayChange_;
    Changed onChanged_;
};

}  // namespace quillory
