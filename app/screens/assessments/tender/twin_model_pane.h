#pragma once

// The workspace's 3D model tab in its least form: its name and inputs, until
// the model pane is built in its place.

#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace vondi {
struct SourceAnchor;
}

namespace quillory {

struct TwinModelPaneInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const vondi::SourceAnchor&)> onOpenMeasurementSource;
};

class TwinModelPane : public engine::ui::View<Gtk::Box> {
public:
    TwinModelPane(engine::Ref ref, TwinModelPaneInputs inputs);
    const TwinModelPaneInputs& inputs() const { return inputs_; }

private:
    TwinModelPaneInputs inputs_;
};

}  // namespace quillory
