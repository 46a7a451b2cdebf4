#pragma once

// The details of the selected line item on the damage page: a placeholder
// showing its inputs until the damage line-item panel is built here.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

struct DamageLineItemDetailsPanelInputs {
    std::string assessmentId;
    bool readOnly = false;
    std::function<void(vondi::LineItemPtr, vondi::Json)> onUpdate;
    std::function<void(const std::string&)> onOpenRelated;
    std::function<void()> onClose;
};

class DamageLineItemDetailsPanel : public engine::ui::View<Gtk::Box> {
public:
    DamageLineItemDetailsPanel(engine::Ref ref, DamageLineItemDetailsPanelInputs inputs);

    const DamageLineItemDetailsPanelInputs& inputs() const { return inputs_; }

private:
    DamageLineItemDetailsPanelInputs inputs_;
};

}  // namespace quillory
