#pragma once

// The damage items of a photo as chips: one per tag, the selected one marked.
// A chip selects its item; its buttons open the details, the edit dialog
// (only when an edit action is given) and the delete confirmation.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace Gtk {
class FlowBox;
}

#include <functional>
#include <optional>
#include <vector>

namespace quillory {

using DamageTagAction = std::function<void(const DamageTag&)>;

struct DamageTagsInputs {
    std::vector<DamageTag> tags;
    std::optional<DamageTag> selectedTag;
    DamageTagAction onTagSelected;
    DamageTagAction onTagDetails;
    // None in a snapshot: no edit button.
    DamageTagAction onTagEdit;
    DamageTagAction onTagDelete;
};

class DamageTags : public engine::ui::View<Gtk::Box> {
public:
    DamageTags(engine::Ref ref, DamageTagsInputs inputs);
    ~DamageTags() override;

    void setInputs(DamageTagsInputs inputs);
    const DamageTagsInputs& inputs() const { return inputs_; }

private:
    void rebuild();

    DamageTagsInputs inputs_;
    Gtk::FlowBox* chips_ = nullptr;
};

}  // namespace quillory
