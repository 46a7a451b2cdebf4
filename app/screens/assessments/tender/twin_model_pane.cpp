#include "app/screens/assessments/tender/twin_model_pane.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

TwinModelPane::TwinModelPane(engine::Ref ref, TwinModelPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("TwinModelPane");
    fillNamedStandIn(*this, "TwinModelPane",
                     {{"assessment", inputs_.assessmentId}, {"readOnly", inputs_.readOnly ? "true" : "false"}});
}

}  // namespace quillory
