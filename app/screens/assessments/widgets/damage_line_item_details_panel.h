#pragma once

// The details of the line item selected in a damage assessment: follows the
// assessment's line-item selection and shows it in the shared details panel.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

class FlexibleDetailsPanel;

struct DamageLineItemDetailsPanelInputs {
    std::string assessmentId;
    bool isSnapshot = false;
    std::function<void(vondi::LineItemPtr, vondi::Json)> onLineItemUpdated;
    std::function<void(const std::string&)> onOpenRelatedItem;
    std::function<void()> onClose;
};

class DamageLineItemDetailsPanel : public engine::ui::View<Gtk::Box> {
public:
    DamageLineItemDetailsPanel(engine::Ref ref, DamageLineItemDetailsPanelInputs inputs);
    ~DamageLineItemDetailsPanel() override;

    const DamageLineItemDetailsPanelInputs& inputs() const { return inputs_; }
    FlexibleDetailsPanel* panel() const { return panel_; }

private:
    void onMount() override;
    void show(const vondi::LineItemPtr& item);

    DamageLineItemDetailsPanelInputs inputs_;
    FlexibleDetailsPanel* panel_ = nullptr;
};

}  // namespace quillory
