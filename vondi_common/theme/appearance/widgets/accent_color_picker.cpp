/*
 * Builds the accent colour control from a current swatch with hex text, a button that opens the
 * colour dialog, and a row of quick picks. A quick pick or a confirmed dialog colour only calls
 * onChanged_; the display itself changes when the owner answers with setColor. That method
 * repaints the swatch, the text and the quick picks together, so they agree on one colour.
 */
#include "vondi_common/theme/appearance/widgets/accent_color_picker.h"

#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/overlay.h>

#include <cctype>
#include <utility>

namespace vondi {

// Built once on first use, and the reference stays valid afterwards. The order matters: setColor
// matches swatches to entries by index.
const std::vector<AccentPaletteEntry>& accentPalette() {
    static const std::vector<AccentPaletteEntry> palette{
        {"teal", 0xFF009688u},   {"blue", 0xFF2196F3u}, {"orange", 0xFFFF9800u}, {"purple", 0xFF9C27B0u},
        {"green", 0xFF4CAF50u},  {"red", 0xFFF44336u},  {"indigo", 0xFF3F51B5u}, {"pink", 0xFFE91E63u},
    };
    return palette;
}

// A 40 by 40 tappable swatch; the current colour has a primary border and a check.
class AccentColorPicker::QuickColorSwatch : public Gtk::Button {
public:
    QuickColorSwatch(const AccentPaletteEntry& entry, std::function<void(std::uint32_t)> onTap)
        : color_(entry.color) {
        std::string tooltip = entry.name;
        // Capitalises the first letter for display, "teal" becoming "Teal", while the widget name
        // keeps the palette spelling. The unsigned cast is needed because toupper is undefined for
        // negative char values.
        if (!tooltip.empty()) tooltip[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(tooltip[0])));
        set_tooltip_text(tooltip);
        set_name(std::string("accent_quick_") + entry.name);
        appearance::addPanelClass(*this, appearance::kPlainButton);
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_START);
        box_.set_size_request(40, 40);
        overlay_.add(box_);
        check_ = appearance::makeIcon("check", 20, {appearance::kOnSwatch});
        check_->set_halign(Gtk::ALIGN_CENTER);
        check_->set_valign(Gtk::ALIGN_CENTER);
        // Without this, a show_all() on a parent, which the settings panel calls, would reveal the
        // check on every swatch. Visibility is left to setCurrent.
        check_->set_no_show_all(true);
        overlay_.add_overlay(*check_);
        add(overlay_);
        signal_clicked().connect([this, onTap = std::move(onTap)] { onTap(color_); });
    }

    void setCurrent(bool current) {
        BoxPaint paint{.color = color_, .radius = AppShape::smBorder.topLeft};
        paint.borderWidth = current ? 2 : 1;
        paint.borderRole = current ? ThemeRole::primary : ThemeRole::outline;
        paint.borderOpacity = current ? 1.0 : 0.5;
        box_.setPaint(paint);
        check_->set_visible(current);
    }

private:
    std::uint32_t color_;
    Gtk::Overlay overlay_;
    PaintedBox box_;
    Gtk::Widget* check_ = nullptr;
};

AccentColorPicker::AccentColorPicker(std::uint32_t color, std::function<void(std::uint32_t)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), color_(color), onChanged_(std::move(onChanged)) {
    set_halign(Gtk::ALIGN_FILL);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    swatch_.set_name("accent_current_swatch");
    swatch_.set_size_request(48, 48);
    swatch_.set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(swatch_, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*appearance::makeText("Current Color", "bodyMedium", 500), false, false);
    hexText_ = appearance::makeText("", "bodySmall");
    hexText_->set_name("accent_hex_text");
    appearance::addPanelClass(*hexText_, appearance::kMutedText);
    // Tabular figures keep the hex text from shifting as it changes.
    Pango::AttrList attributes;
    auto tabular = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(tabular);
    hexText_->set_attributes(attributes);
    texts->pack_start(*hexText_, false, false);
    row->pack_start(*texts, true, true);
    auto* change = Gtk::manage(new Gtk::Button("Change Color"));
    change->set_name("accent_change_color");
    change->set_valign(Gtk::ALIGN_CENTER);
    change->signal_clicked().connect([this] { openDialog(); });
    row->pack_start(*change, false, false);
    pack_start(*row, false, false);

    auto* quickTitle = appearance::makeSizedText("Quick Picks", 14, 500);
    quickTitle->set_margin_top(16);
    quickTitle->set_margin_bottom(12);
    pack_start(*quickTitle, false, false);
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_row_spacing(12);
    flow->set_column_spacing(12);
    // More than the number of quick picks, so the available width decides where the row wraps, not
    // this limit.
    flow->set_max_children_per_line(32);
    flow->set_homogeneous(false);
    flow->set_halign(Gtk::ALIGN_FILL);
    for (const AccentPaletteEntry& entry : accentPalette()) {
        // The flow box owns the managed swatches; quickSwatches_ just keeps plain pointers to them
        // for repainting.
        auto* swatch = Gtk::manage(new QuickColorSwatch(entry, [this](std::uint32_t picked) {
            if (onChanged_) onChanged_(picked);
        }));
        flow->add(*swatch);
        quickSwatches_.push_back(swatch);
    }
    pack_start(*flow, false, false);
    // Has to come last, since it writes to hexText_ and walks quickSwatches_, both filled in
    // above. It does not call onChanged_, so building the picker reports no change.
    setColor(color);
}

AccentColorPicker::~AccentColorPicker() = default;

void AccentColorPicker::setColor(std::uint32_t color) {
    color_ = color;
    swatch_.setPaint(BoxPaint{.color = color, .radius = AppShape::smBorder.topLeft, .borderWidth = 1});
    hexText_->set_text(appearance::formatColorToHex(color));
    for (std::size_t i = 0; i < quickSwatches_.size(); ++i) {
        // Compares the full value, alpha included. 0xFF009688 marks teal alone, while a custom
        // colour outside the palette leaves every quick pick unmarked.
        quickSwatches_[i]->setCurrent(accentPalette()[i].color == color);
    }
}

void AccentColorPicker::openDialog() {
    // Starts from the colour shown now. Opening again replaces the dialog held before, which
    // destroys it. An empty result means no colour was chosen, so nothing is reported.
    dialog_ = std::make_unique<ColorPickerDialog>(*this, "Choose Accent Color", "Apply", color_,
                                                  [this](std::optional<std::uint32_t> picked) {
                                                      if (picked && onChanged_) onChanged_(*picked);
                                                  });
    dialog_->set_name("accent_color_dialog");
    dialog_->show();
}

}  // namespace vondi
