#pragma once

// The details pane of an assessment's selected line item: the details panel
// over the selection, rebuilt on every line-item change. Edits are saved
// through the tender controller; closing clears the selection.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace vondi {
struct LineItemCitation;
struct MeasurementRef;
}  // namespace vondi

namespace quillory {

class FlexibleDetailsPanel;

struct LineItemDetailsPaneInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>&)> onJumpToMeasurement;
    std::function<void(const std::string& itemId)> onOpenRelatedItem;
    // Run after the close has cleared the selection.
    std::function<void()> onClose;
};

class LineItemDetailsPane : public engine::ui::View<Gtk::Box> {
public:
    LineItemDetailsPane(engine::Ref ref, LineItemDetailsPaneInputs inputs);
    ~LineItemDetailsPane() override;

    const LineItemDetailsPaneInputs& inputs() const { return inputs_; }
    FlexibleDetailsPanel* panel() const { return panel_; }
    // The close action: clears the selection, then calls onClose.
    void close();
    // Saves the changed fields of item; a failure toasts while the pane is shown and reaches the caller.
    engine::Future<void> persist(vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes);

private:
    void onMount() override;
    void show();

    LineItemDetailsPaneInputs inputs_;
    FlexibleDetailsPanel* panel_ = nullptr;
};

}  // namespace quillory
