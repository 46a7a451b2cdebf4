#pragma once

// One line item's details document with its editable fields. This form
// shows the item's name; the full view keeps these inputs.

#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quillory {

struct LineItemDetailsViewInputs {
    vondi::LineItemPtr lineItem;
    std::optional<std::string> assessmentId;
    std::function<void(std::map<std::string, vondi::Json>)> onUpdate;
    std::function<void()> onCodeCompliance;
    std::function<void(const vondi::LineItemCitation&)> onCitationTap;
    std::function<void(const std::string& itemId)> onOpenRelatedItem;
    bool isReadOnly = false;
};

class LineItemDetailsView : public engine::ui::View<Gtk::Box> {
public:
    LineItemDetailsView(engine::Ref ref, LineItemDetailsViewInputs inputs);
    ~LineItemDetailsView() override;

    void setInputs(LineItemDetailsViewInputs inputs);
    const LineItemDetailsViewInputs& inputs() const { return inputs_; }

private:
    void refresh();

    LineItemDetailsViewInputs inputs_;
    Gtk::Label* title_ = nullptr;
};

}  // namespace quillory
