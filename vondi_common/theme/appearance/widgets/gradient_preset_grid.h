#pragma once

// The presets as square tiles, 5 a row, 8 apart; the tile whose name is the
// selected name carries a primary border, a glow and a check badge.

#include "vondi_common/theme/appearance/gradient_config.h"

#include <gtkmm/grid.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class GradientPresetGrid : public Gtk::Grid {
public:
    static constexpr int kColumns = 5;
    static constexpr int kSpacing = 8;

    GradientPresetGrid(std::optional<std::string> selectedName, std::function<void(const GradientConfig&)> onChosen);

    void setSelectedName(std::optional<std::string> selectedName);
    // The names of the highlighted tiles (tests).
    std::vector<std::string> highlightedNames() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class PresetTile;

    std::vector<PresetTile*> tiles_;
    std::function<void(const GradientConfig&)> onChosen_;
    int tileSide_ = 0;
};

}  // namespace vondi
