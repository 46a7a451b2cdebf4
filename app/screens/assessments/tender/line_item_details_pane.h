#pragma once

// The workspace's Line Item Details tab in its least form: the details view
// of the assessment's selected line item.

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <set>
#include <string>

namespace vondi {
struct LineItemCitation;
struct MeasurementRef;
}  // namespace vondi

namespace quillory {

class LineItemDetailsView;

struct LineItemDetailsPaneInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>&)> onJumpToMeasurement;
    std::function<void(const std::string& itemId)> onOpenRelatedItem;
};

class LineItemDetailsPane : public engine::ui::View<Gtk::Box> {
public:
    LineItemDetailsPane(engine::Ref ref, LineItemDetailsPaneInputs inputs);
    ~LineItemDetailsPane() override;

    const LineItemDetailsPaneInputs& inputs() const { return inputs_; }

private:
    void onMount() override;
    void show(const vondi::LineItemPtr& item);

    LineItemDetailsPaneInputs inputs_;
    LineItemDetailsView* view_ = nullptr;
    Gtk::Widget* empty_ = nullptr;
};

}  // namespace quillory
