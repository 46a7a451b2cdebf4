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
    // Square tiles: the grid's height follows its width.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class PresetTile;
    int heightFor(int width) const;
    static int sideFor(int width);

    std::vector<PresetTile*> tiles_;
    std::function<void(const GradientConfig&)> onChosen_;
};

}  // namespace vondi
