#pragma once

// the material list of an assessment: a placeholder showing its inputs until the tab is built here.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

struct MaterialListTabInputs {
    std::string assessmentId;
    std::function<void(const std::string&)> onOpenItem;
};

class MaterialListTab : public engine::ui::View<Gtk::Box> {
public:
    MaterialListTab(engine::Ref ref, MaterialListTabInputs inputs);

    const MaterialListTabInputs& inputs() const { return inputs_; }

private:
    MaterialListTabInputs inputs_;
};

}  // namespace quillory
