#pragma once

// The bar above a signed-off site visit: create an assessment from it (on no
// assessment yet), or generate one with the agent and then open it, and
// download the visit's record as a PDF. It follows the visit's session and is
// disabled while the session is busy.

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct SignedOffActionsInputs {
    InspectionTarget target;
    // "View assessment": the screen closes its route with the generation's result.
    std::function<void(InspectionRouteResult)> onView;
};

class SignedOffActions : public engine::ui::View<Gtk::Box> {
public:
    SignedOffActions(engine::Ref ref, SignedOffActionsInputs inputs);
    ~SignedOffActions() override;

    // What the bar keeps for as long as it lives.
    struct Kept {
        // Sent with every generation of this bar, also after a failure.
        std::optional<std::string> requestId;
        std::optional<InspectionRouteResult> generated;
    };

protected:
    void onMount() override;

private:
    void show(const InspectionSession& session);
    void generate();
    void download();

    SignedOffActionsInputs inputs_;
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
    std::optional<std::string> shownKey_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
};

}  // namespace quillory
