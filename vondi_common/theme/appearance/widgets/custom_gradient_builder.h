#pragma once

// An expandable builder for a gradient of 2 to 6 colours: a preview, colour
// chips (edit, remove, add) and the direction; applying hands over a new
// GradientConfig with no stops and no preset name.

#include "vondi_common/theme/appearance/gradient_config.h"
#include "vondi_common/theme/appearance/widgets/color_picker_dialog.h"
#include "vondi_common/theme/appearance/widgets/painted_box.h"
#include "vondi_common/theme/appearance/widgets/segmented_button.h"

#include <gtkmm/box.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class CustomGradientBuilder : public Gtk::Expander {
public:
    static constexpr std::uint32_t kAddedColor = 0xFF2196F3u;

    CustomGradientBuilder(std::optional<GradientConfig> initial, std::function<void(const GradientConfig&)> onApply,
                          std::string applyLabel);
    ~CustomGradientBuilder() override;

    // Starts again from a gradient that differs from the previous one; unapplied edits go.
    void setInitialGradient(std::optional<GradientConfig> initial);

    const std::vector<std::uint32_t>& colors() const { return colors_; }
    GradientDirection direction() const { return direction_; }

    // Opens the chip's "Choose Color" dialog; the open dialog, if any (tests).
    void openChipDialog(std::size_t index);
    ColorPickerDialog* dialog() { return dialog_.get(); }

private:
    void initFromGradient();
    void setColors(std::vector<std::uint32_t> colors);
    void rebuild();

    std::optional<GradientConfig> initial_;
    std::function<void(const GradientConfig&)> onApply_;
    std::vector<std::uint32_t> colors_;
    GradientDirection direction_ = GradientDirection::vertical;

    Gtk::Box content_;
    PaintedBox preview_;
    Gtk::Label* countText_ = nullptr;
    Gtk::FlowBox chips_;
    std::unique_ptr<SegmentedButton> directions_;
    std::unique_ptr<ColorPickerDialog> dialog_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vondi
