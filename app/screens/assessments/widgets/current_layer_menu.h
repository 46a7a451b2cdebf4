#pragma once

// The compact drop-down that chooses the measurement layer new shapes go to:
// the layers that hold measurements, "No layer", and "New layer..." with its
// naming dialog. It holds no state: the caller keeps the choice and passes
// it back in. Layer names come from the server and are shown as plain text.

#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One menu item's value: a layer's name, the empty text for "No layer", or "New layer...".
struct LayerChoice {
    bool isNew = false;
    std::string name;
    bool operator==(const LayerChoice&) const = default;
};

// The layers offered: every one but "Unlayered", in order, and the current
// layer last with no count or colour when no layer (not even "Unlayered") has its name.
// An empty current layer is none, here and in the menu.
std::vector<MeasurementLayer> visibleMeasurementLayers(const std::vector<MeasurementLayer>& layers,
                                                       const std::optional<std::string>& currentLayer);

// The new-layer dialog over the nearest dialog layer: the trimmed name, or
// none when cancelled or dismissed.
engine::Future<std::optional<std::string>> showNewLayerDialog(Gtk::Widget& opener);

class CurrentLayerMenu : public engine::ui::View<Gtk::Button> {
public:
    CurrentLayerMenu(engine::Ref ref, std::vector<MeasurementLayer> layers, std::optional<std::string> currentLayer,
                     std::function<void(std::string)> onChanged);
    void update(std::vector<MeasurementLayer> layers, std::optional<std::string> currentLayer);

    // Reports a choice; for "New layer..." after the dialog gives a name.
    engine::Future<void> onChoice(LayerChoice choice);

private:
    void rebuild();
    void openMenu();

    std::vector<MeasurementLayer> layers_;
    std::optional<std::string> currentLayer_;
    std::function<void(std::string)> onChanged_;
    MeasurementMenu menu_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillory
