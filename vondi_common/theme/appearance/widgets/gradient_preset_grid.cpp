/*
 * Lays the gradient presets out as square tiles and reports the one that was clicked. A click does
 * not move the highlight: it only calls onChosen_, and the mark changes when the host answers with
 * setSelectedName(). Gtk::Grid holds the tiles, but their final size and place come from
 * on_size_allocate(), which uses the same side length as the height request. sideFor() and
 * heightFor() must therefore stay in step with that placement, or tiles would overlap or be cut
 * off.
 */
#include "vondi_common/theme/appearance/widgets/gradient_preset_grid.h"

#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/painted_box.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <utility>

namespace vondi {

// One preset drawn as a painted box, with its name over the bottom edge and a check badge in the
// top right corner. It keeps its own copy of the preset and passes that to the callback.
class GradientPresetGrid::PresetTile : public Gtk::Button {
public:
    PresetTile(GradientConfig preset, std::function<void(const GradientConfig&)> onTap)
        : preset_(std::move(preset)) {
        const std::string name = preset_.presetName.value_or("Custom");
        set_name("gradient_preset_" + name);
        appearance::addPanelClass(*this, appearance::kPlainButton);
        overlay_.add(box_);

        auto* caption = appearance::makeSizedText(name, 11, 600);
        caption->set_xalign(0.5);
        caption->set_ellipsize(Pango::ELLIPSIZE_END);
        caption->set_lines(1);
        appearance::addPanelClass(*caption, appearance::kCaptionBar);
        caption->set_halign(Gtk::ALIGN_FILL);
        caption->set_valign(Gtk::ALIGN_END);
        overlay_.add_overlay(*caption);

        badge_.set_name("gradient_preset_badge");
        appearance::addPanelClass(badge_, appearance::kSelectedBadge);
        Gtk::Widget* check = appearance::makeIcon("check", 14);
        applyThemeRole(check->gobj(), ThemeRole::primary);
        badge_.add(*check);
        badge_.set_halign(Gtk::ALIGN_END);
        badge_.set_valign(Gtk::ALIGN_START);
        badge_.set_margin_top(6);
        badge_.set_margin_end(6);
        // Keeps a show_all() on a parent from revealing the badge on unselected tiles. That call
        // then skips the badge's content too, so the check icon is shown by hand below.
        badge_.set_no_show_all(true);
        check->show();
        overlay_.add_overlay(badge_);
        add(overlay_);
        setSelected(false);
        signal_clicked().connect([this, onTap = std::move(onTap)] { onTap(preset_); });
    }

    // Starts from a fresh paint each time, so deselecting drops the border and the glow without
    // resetting them one by one.
    void setSelected(bool selected) {
        selected_ = selected;
        BoxPaint paint{.gradient = preset_.toLinearGradient(), .radius = AppShape::mdBorder.topLeft};
        if (selected) {
            paint.borderWidth = 3;
            paint.borderRole = ThemeRole::primary;
            paint.glow = true;
        }
        box_.setPaint(paint);
        badge_.set_visible(selected);
    }
    const GradientConfig& preset() const { return preset_; }
    bool selected() const { return selected_; }

private:
    GradientConfig preset_;
    Gtk::Overlay overlay_;
    PaintedBox box_;
    Gtk::EventBox badge_;
    bool selected_ = false;
};

GradientPresetGrid::GradientPresetGrid(std::optional<std::string> selectedName,
                                       std::function<void(const GradientConfig&)> onChosen)
    : onChosen_(std::move(onChosen)) {
    set_row_spacing(kSpacing);
    set_column_spacing(kSpacing);
    set_column_homogeneous(true);
    const auto& presets = GradientPresets::allPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* tile = Gtk::manage(new PresetTile(presets[i], [this](const GradientConfig& preset) {
            if (onChosen_) onChosen_(preset);
        }));
        // Column and row follow from the index, so tile 7 goes to column 2, row 1.
        // on_size_allocate() repeats this sum and must agree with it.
        attach(*tile, static_cast<int>(i % kColumns), static_cast<int>(i / kColumns));
        tiles_.push_back(tile);
    }
    setSelectedName(std::move(selectedName));
}

void GradientPresetGrid::setSelectedName(std::optional<std::string> selectedName) {
    // The first test matters when nothing is selected: two empty optionals compare equal, so a
    // preset without a name would otherwise be highlighted.
    for (PresetTile* tile : tiles_) tile->setSelected(selectedName && tile->preset().presetName == selectedName);
}

std::vector<std::string> GradientPresetGrid::highlightedNames() const {
    std::vector<std::string> names;
    for (const PresetTile* tile : tiles_) {
        if (tile->selected()) names.push_back(tile->preset().presetName.value_or("Custom"));
    }
    return names;
}

// Takes the four gaps off the width and shares out the rest: 432 gives (432 - 32) / 5 = 80. A
// remainder stays free at the right, and widths too small for the gaps give 1 rather than a
// negative side.
int GradientPresetGrid::sideFor(int width) { return std::max(1, (width - (kColumns - 1) * kSpacing) / kColumns); }

int GradientPresetGrid::heightFor(int width) const {
    // Rounds up, so a part-filled last row counts: 12 tiles give (12 + 4) / 5 = 3 rows, and at
    // width 432 a height of 3 * 80 + 2 * 8 = 256. No tiles give 0.
    const int rows = static_cast<int>((tiles_.size() + kColumns - 1) / kColumns);
    return rows * sideFor(width) + std::max(0, rows - 1) * kSpacing;
}

Gtk::SizeRequestMode GradientPresetGrid::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void GradientPresetGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minWidth = 0;
    int naturalWidth = 0;
    // With no width given, the height is worked out for the narrowest width the grid accepts.
    get_preferred_width(minWidth, naturalWidth);
    minimum = natural = heightFor(minWidth);
}

void GradientPresetGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = heightFor(width);
}

void GradientPresetGrid::on_size_allocate(Gtk::Allocation& allocation) {
    // The grid lays out its own parts first; the tiles are then placed square.
    Gtk::Grid::on_size_allocate(allocation);
    const int side = sideFor(allocation.get_width());
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        PresetTile& tile = *tiles_[i];
        int minimum = 0;
        int natural = 0;
        // The results are not used. GTK expects a widget to be measured before it is allocated and
        // warns otherwise.
        tile.get_preferred_width(minimum, natural);
        tile.get_preferred_height_for_width(side, minimum, natural);
        const int column = static_cast<int>(i % kColumns);
        const int row = static_cast<int>(i / kColumns);
        // The allocation's origin is added because child positions are not relative to the grid.
        // At width 432 tile 7 lands 2 * 88 = 176 to the right and 88 down.
        Gtk::Allocation cell(allocation.get_x() + column * (side + kSpacing),
                             allocation.get_y() + row * (side + kSpacing), side, side);
        tile.size_allocate(cell);
    }
}

}  // namespace vondi
