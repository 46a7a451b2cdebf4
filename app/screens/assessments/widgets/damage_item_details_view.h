#pragma once

// One damage item's details with its editable fields. This form shows the
// item's name and its close action; the full view keeps these inputs.

#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <string>

namespace quillory {

using FieldChanges = std::map<std::string, vondi::Json>;

struct DamageItemDetailsViewInputs {
    vondi::DamageItemPtr damageItem;
    std::function<void(FieldChanges)> onUpdate;
    std::function<void()> onCodeCompliance;
    std::function<void()> onClose;
    bool isReadOnly = false;
    std::function<void(const vondi::LineItemCitation&)> onCitationTap;
};

class DamageItemDetailsView : public engine::ui::View<Gtk::Box> {
public:
    DamageItemDetailsView(engine::Ref ref, DamageItemDetailsViewInputs inputs);
    ~DamageItemDetailsView() override;

    void setInputs(DamageItemDetailsViewInputs inputs);
    const DamageItemDetailsViewInputs& inputs() const { return inputs_; }

private:
    void refresh();

    DamageItemDetailsViewInputs inputs_;
    Gtk::Label* title_ = nullptr;
};

}  // namespace quillory
