/*
 * Edits a working copy of a gradient, colors_ and direction_, and hands it out only when the apply
 * button is clicked. Each edit, whether from a chip, a badge, the add tile, the colour dialog or
 * the direction buttons, changes that copy and ends in rebuild(), which repaints the preview and
 * makes the chips anew. The chip handlers hold plain indexes into colors_, so a change to the list
 * that skipped rebuild() would leave them pointing at the wrong colour. initial_ keeps the last
 * gradient given by the host and is not touched by edits.
 */
#include "vondi_common/theme/appearance/widgets/custom_gradient_builder.h"

#include "engine/ui/widget_signals.h"

#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include <utility>

namespace vondi {

namespace {

constexpr int kChipSide = 60;
// Also the margin left above and to the right of each chip, and the amount taken off the spacing
// between chips.
constexpr int kBadgeReach = 8;  // how far the remove badge reaches beyond the chip
// 14 + 2 * 4 + 2 * 2 = 26.
constexpr int kBadgeSide = 26;  // 14 icon, 4 of space around it, 2 border

// The remove badge: an error-coloured circle ringed in the surface colour.
class RemoveBadge : public Gtk::DrawingArea {
public:
    RemoveBadge() { set_size_request(kBadgeSide, kBadgeSide); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        cairo_t* cr = context->cobj();
        const double r = kBadgeSide / 2.0;
        // The radius is 13 - 1 = 12, so the 2 px ring covers 11 to 13 and ends exactly at the
        // widget's edge instead of being clipped.
        cairo_arc(cr, r, r, r - 1, 0, 2 * M_PI);
        // The colours are looked up at each draw, so a repaint after a theme change picks up the
        // new ones.
        appearance::setSourceRgba(cr, appearance::roleColor(*this, ThemeRole::errorFill, true));
        // Keeps the circle's path for the stroke below; a plain fill would clear it and the ring
        // would be missing.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        appearance::setSourceRgba(cr, appearance::roleColor(*this, ThemeRole::surface, true));
        cairo_stroke(cr);
        return true;
    }
};

// The position in this list is cast straight to GradientDirection and back, so the order must
// match the enum's values. A new direction needs its segment at the same index.
const std::vector<SegmentedButton::Segment>& directionSegments() {
    static const std::vector<SegmentedButton::Segment> segments{
        {"arrow_downward", "", "Vertical", "gradient_direction_vertical"},
        {"arrow_forward", "", "Horizontal", "gradient_direction_horizontal"},
        {"south_east", "", "Diagonal (TL-BR)", "gradient_direction_diagonalTLBR"},
        {"south_west", "", "Diagonal (TR-BL)", "gradient_direction_diagonalTRBL"},
    };
    return segments;
}

}  // namespace

CustomGradientBuilder::CustomGradientBuilder(std::optional<GradientConfig> initial,
                                             std::function<void(const GradientConfig&)> onApply,
                                             std::string applyLabel)
    : initial_(std::move(initial)), onApply_(std::move(onApply)), content_(Gtk::ORIENTATION_VERTICAL) {
    set_name("custom_gradient_builder");
    set_expanded(false);
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    heading->pack_start(*appearance::makeText("Custom Gradient Builder", "bodyMedium", 600), false, false);
    auto* subtitle = appearance::makeText("Advanced: Create your own gradient", "bodySmall");
    appearance::addPanelClass(*subtitle, appearance::kMutedText);
    heading->pack_start(*subtitle, false, false);
    heading->show_all();
    set_label_widget(*heading);

    content_.set_border_width(16);
    content_.pack_start(*appearance::makeText("Preview", "bodyMedium", 600), false, false);
    preview_.set_name("custom_gradient_preview");
    preview_.set_size_request(-1, 150);
    preview_.set_margin_top(12);
    content_.pack_start(preview_, false, false);

    auto* colorsRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    colorsRow->set_margin_top(24);
    countText_ = appearance::makeText("", "bodyMedium", 600);
    countText_->set_name("custom_gradient_count");
    colorsRow->pack_start(*countText_, true, true);
    auto* range = appearance::makeText("2-6 colors", "bodySmall");
    appearance::addPanelClass(*range, appearance::kMutedText);
    colorsRow->pack_end(*range, false, false);
    content_.pack_start(*colorsRow, false, false);

    chips_.set_selection_mode(Gtk::SELECTION_NONE);
    // Each chip already carries an 8 px margin above and to its right, so 12 - 8 = 4 here gives a
    // visible gap of 12.
    chips_.set_row_spacing(12 - kBadgeReach);
    chips_.set_column_spacing(12 - kBadgeReach);
    chips_.set_max_children_per_line(16);
    chips_.set_halign(Gtk::ALIGN_FILL);
    chips_.set_margin_top(12 - kBadgeReach);
    content_.pack_start(chips_, false, false);

    auto* directionTitle = appearance::makeText("Direction", "bodyMedium", 600);
    directionTitle->set_margin_top(24);
    directionTitle->set_margin_bottom(12);
    content_.pack_start(*directionTitle, false, false);
    // Index 0 is only a starting value; initFromGradient() at the end of the constructor selects
    // the real direction.
    directions_ = std::make_unique<SegmentedButton>(directionSegments(), 0, [this](int index) {
        direction_ = static_cast<GradientDirection>(index);
        rebuild();
    });
    directions_->set_halign(Gtk::ALIGN_START);
    content_.pack_start(*directions_, false, false);

    auto* apply = Gtk::manage(new Gtk::Button(applyLabel));
    apply->set_name("custom_gradient_apply");
    apply->set_margin_top(24);
    appearance::addPanelClass(*apply, appearance::kTallButton);
    apply->signal_clicked().connect([this] {
        // Builds the same configuration the preview paints. initial_ stays as it is; it changes
        // only when the host calls setInitialGradient().
        if (onApply_) onApply_(GradientConfig{colors_, std::nullopt, direction_, std::nullopt});
    });
    content_.pack_start(*apply, false, false);
    content_.show_all();
    add(content_);
    // Comes last because it uses directions_, countText_ and the other parts built above.
    initFromGradient();
}

CustomGradientBuilder::~CustomGradientBuilder() { *alive_ = false; }

// Compares with the last gradient the host gave, not with the edited colours. A host that passes
// the same record again, say after a change of theme mode, therefore leaves unapplied edits alone.
void CustomGradientBuilder::setInitialGradient(std::optional<GradientConfig> initial) {
    if (initial == initial_) return;
    initial_ = std::move(initial);
    initFromGradient();
}

void CustomGradientBuilder::initFromGradient() {
    // A preset is not edited in place: the builder starts from its own pair.
    if (!initial_ || initial_->presetName) {
        colors_ = {0xFF667EEAu, 0xFF4299E1u};
        direction_ = GradientDirection::vertical;
    } else {
        colors_ = initial_->colors;
        direction_ = initial_->direction;
    }
    directions_->select(static_cast<int>(direction_));
    rebuild();
}

// The common end of every change to the colour list. Callers edit a copy and move it in; the
// direction and initial_ stay as they are.
void CustomGradientBuilder::setColors(std::vector<std::uint32_t> colors) {
    colors_ = std::move(colors);
    rebuild();
}

// Brings the preview, the count and the chips in line with colors_ and direction_. The chips are
// made from scratch, so their names, indexes and the presence of badges and the add tile always
// follow the current list.
void CustomGradientBuilder::rebuild() {
    preview_.setPaint(BoxPaint{.gradient = GradientConfig{colors_, std::nullopt, direction_, std::nullopt}
                                               .toLinearGradient(),
                               .radius = AppShape::mdBorder.topLeft,
                               .borderWidth = 1,
                               .borderOpacity = 0.3});
    countText_->set_text("Colors (" + std::to_string(colors_.size()) + ")");

    // The old chips go on the idle turn: this runs inside a chip button's own click.
    engine::ui::destroyChildrenOnIdle(chips_);
    // Keeps at least two colours: with three each chip has a badge, and after one removal none
    // has.
    const bool removable = colors_.size() > 2;
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        // Room above and to the right for the badge that reaches beyond the chip.
        auto* cell = Gtk::manage(new Gtk::Overlay());
        // Without start alignment the flow box would stretch the cell, and the badge, which sits
        // in the cell's corner, would move away from its chip.
        cell->set_halign(Gtk::ALIGN_START);
        cell->set_valign(Gtk::ALIGN_START);
        auto* chip = Gtk::manage(new Gtk::Button());
        chip->set_name("gradient_chip_" + std::to_string(i));
        appearance::addPanelClass(*chip, appearance::kPlainButton);
        // With these margins the cell is 68 by 68 around a 60 px chip. The badge in the cell's top
        // right corner thus reaches 8 px beyond the chip and covers 18 px of it.
        chip->set_margin_top(kBadgeReach);
        chip->set_margin_end(kBadgeReach);
        auto* chipFace = Gtk::manage(new Gtk::Overlay());
        auto* box = Gtk::manage(
            new PaintedBox(BoxPaint{.color = colors_[i], .radius = AppShape::smBorder.topLeft, .borderWidth = 1}));
        box->set_size_request(kChipSide, kChipSide);
        chipFace->add(*box);
        Gtk::Widget* edit = appearance::makeIcon("edit", 20, {appearance::kOnSwatchSoft});
        edit->set_halign(Gtk::ALIGN_CENTER);
        edit->set_valign(Gtk::ALIGN_CENTER);
        chipFace->add_overlay(*edit);
        chip->add(*chipFace);
        chip->signal_clicked().connect([this, i] { openChipDialog(i); });
        cell->add(*chip);
        if (removable) {
            auto* badge = Gtk::manage(new Gtk::Button());
            badge->set_name("gradient_chip_remove_" + std::to_string(i));
            appearance::addPanelClass(*badge, appearance::kPlainButton);
            badge->set_halign(Gtk::ALIGN_END);
            badge->set_valign(Gtk::ALIGN_START);
            auto* face = Gtk::manage(new Gtk::Overlay());
            face->add(*Gtk::manage(new RemoveBadge()));
            Gtk::Widget* close = appearance::makeIcon("close", 14, {appearance::kOnSwatch});
            close->set_halign(Gtk::ALIGN_CENTER);
            close->set_valign(Gtk::ALIGN_CENTER);
            face->add_overlay(*close);
            badge->add(*face);
            // The index is right only for the chips of this rebuild: removing 1 from {a, b, c}
            // leaves {a, c}, and the rebuild in setColors() numbers c as 1.
            badge->signal_clicked().connect([this, i] {
                std::vector<std::uint32_t> next = colors_;
                next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
                setColors(std::move(next));
            });
            cell->add_overlay(*badge);
        }
        chips_.add(*cell);
    }
    // At six colours the add tile is left out, which is what holds the upper limit while editing.
    if (colors_.size() < 6) {
        auto* add = Gtk::manage(new Gtk::Button());
        add->set_name("gradient_chip_add");
        appearance::addPanelClass(*add, appearance::kPlainButton);
        // The same margins as a chip's, so the tile lines up with the chips beside it.
        add->set_margin_top(kBadgeReach);
        add->set_margin_end(kBadgeReach);
        add->set_valign(Gtk::ALIGN_START);
        add->set_halign(Gtk::ALIGN_START);
        auto* face = Gtk::manage(new Gtk::Overlay());
        auto* box = Gtk::manage(new PaintedBox(BoxPaint{.fillRole = ThemeRole::surfaceContainerHighest,
                                                        .radius = AppShape::smBorder.topLeft,
                                                        .borderWidth = 1}));
        box->set_size_request(kChipSide, kChipSide);
        face->add(*box);
        Gtk::Widget* plus = appearance::makeIcon("add", 28);
        applyThemeRole(plus->gobj(), ThemeRole::primary);
        plus->set_halign(Gtk::ALIGN_CENTER);
        plus->set_valign(Gtk::ALIGN_CENTER);
        face->add_overlay(*plus);
        add->add(*face);
        add->signal_clicked().connect([this] {
            std::vector<std::uint32_t> next = colors_;
            next.push_back(kAddedColor);
            setColors(std::move(next));
        });
        chips_.add(*add);
    }
    chips_.show_all();
}

// Opens the dialog on the chip's current colour and writes the picked one back at the same index.
// An index past the end opens nothing.
void CustomGradientBuilder::openChipDialog(std::size_t index) {
    if (index >= colors_.size()) return;
    // Held weakly so that the callback does not keep the flag going itself; the pointer expires
    // when the builder's alive_ is destroyed.
    std::weak_ptr<bool> alive = alive_;
    // The builder owns at most one dialog; assigning a new one destroys the one before. A finished
    // dialog is only hidden and stays here until then.
    dialog_ = std::make_unique<ColorPickerDialog>(
        *this, "Choose Color", "Select", colors_[index], [this, alive, index](std::optional<std::uint32_t> picked) {
            // Only while the builder is still shown, and the chip still there.
            if (!picked || alive.expired() || index >= colors_.size()) return;
            // Works on a copy, so colors_ changes in one step together with the rebuild.
            std::vector<std::uint32_t> next = colors_;
            next[index] = *picked;
            setColors(std::move(next));
        });
    dialog_->set_name("chip_color_dialog");
    dialog_->show();
}

}  // namespace vondi
