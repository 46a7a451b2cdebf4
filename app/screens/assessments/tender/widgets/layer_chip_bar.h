#pragma once

// A one-line bar of layer chips: a tap hides or shows a layer on every drawing
// the bar serves, a hold isolates it, and "All" and "None" switch every layer
// of the bar. The bar keeps nothing: the hidden layers are each drawing's
// overlay visibility.

#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct LayerChipEntry {
    std::string name;
    // "#rrggbb", or none.
    std::optional<std::string> colour;
    std::int64_t count = 0;
};

enum class LayerChipVisibility { shown, partlyHidden, hidden };

// "LayerChipVisibility." and the value's name.
std::string toString(LayerChipVisibility visibility);
std::string_view layerChipTooltip(LayerChipVisibility visibility);

class LayerChip;

class LayerChipBar : public engine::ui::View<Gtk::Box> {
public:
    LayerChipBar(engine::Ref ref, std::vector<LayerChipEntry> entries, std::vector<TakeoffOverlayScope> scopes);
    ~LayerChipBar() override;

    // Shown when no scope hides it, hidden when every scope does; shown on a bar without scopes.
    LayerChipVisibility visibilityOf(const std::string& layerName) const;
    // Shows or hides every layer of the bar; layers it does not list stay as they are.
    void setAll(bool visible);
    // Hides every other layer of the bar and shows this one, on every scope.
    void isolate(const std::string& layerName);
    // How often the chips were brought up to date with the hidden layers.
    int rebuildCount() const { return rebuilds_; }

private:
    void onMount() override;
    void refresh();
    void setLayer(const std::string& layerName, bool show);
    std::vector<std::string> entryNames() const;

    std::vector<LayerChipEntry> entries_;
    std::vector<TakeoffOverlayScope> scopes_;
    std::vector<LayerChip*> chips_;
    int rebuilds_ = 0;
};

}  // namespace quillory
