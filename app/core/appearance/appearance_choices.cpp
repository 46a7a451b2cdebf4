/*
 * Builds the appearance chooser as one widget with two views that replace each other: the main
 * choices and a builder for a custom gradient. Choices go out through the notifiers of the theme
 * and preferences controllers, and listeners bring the resulting state back to set chips and
 * marks. The builder edits its own working colours and direction, which reach the preferences
 * controller only when applied. Steps that may destroy the button whose handler is running are put
 * off to the idle loop, where a shared flag tells whether the chooser still exists.
 */
#include "app/core/appearance/appearance_choices.h"

#include "app/core/appearance/choose_color_dialog.h"
#include "app/core/ui_preferences_controller.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/appearance/gradient_config.h"
#include "vondi_common/theme/appearance/widgets/accent_color_picker.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/painted_box.h"
#include "vondi_common/theme/appearance/widgets/segmented_button.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

namespace {

using vondi::BoxPaint;
using vondi::GradientConfig;
using vondi::GradientDirection;
using vondi::PaintedBox;
using vondi::ThemeMode;
using vondi::ThemeRole;
namespace look = vondi::appearance;

// The popover's sizes and the dialog's larger ones.
struct ChoicesMetrics {
    // The preset tiles' side is worked out from this width, so changing it resizes them too.
    int mainWidth;
    int builderWidth;
    const char* titleRole;
    int swatch;
    int colorChip;
    int gridSpacing;
    // Used as it is between the theme chips, and less kBadgeReach between the builder's colour
    // chips.
    int chipSpacing;
    int preview;
};

// The values match the fields by position, so a new field needs its value at the same place in
// both rows.
constexpr ChoicesMetrics kPopoverMetrics{288, 328, "titleMedium", 28, 44, 8, 8, 80};
constexpr ChoicesMetrics kDialogMetrics{352, 352, "titleLarge", 32, 50, 10, 12, 100};

constexpr int kBadgeSide = 18;
constexpr int kBadgeReach = 6;  // how far the remove badge reaches beyond its chip

// This order is the order of the chips. showTheme pairs it by index with themeChips_, so both need
// the same length.
const std::array<std::pair<ThemeMode, const char*>, 3>& themeChoices() {
    static const std::array<std::pair<ThemeMode, const char*>, 3> choices{{
        {ThemeMode::light, "Light"},
        {ThemeMode::dark, "Dark"},
        {ThemeMode::system, "System"},
    }};
    return choices;
}

// The builder casts a segment's index to GradientDirection and back, so the segments have to stand
// in the order of its enumerators.
const std::vector<vondi::SegmentedButton::Segment>& directionSegments() {
    static const std::vector<vondi::SegmentedButton::Segment> segments{
        {"arrow_downward", "", "Vertical", "appearance_direction_vertical"},
        {"arrow_forward", "", "Horizontal", "appearance_direction_horizontal"},
        {"south_east", "", "Diagonal (TL-BR)", "appearance_direction_diagonalTLBR"},
        {"south_west", "", "Diagonal (TR-BL)", "appearance_direction_diagonalTRBL"},
    };
    return segments;
}

// As the state's when(): an error wins unless a reload still shows a value.
template <typename T>
const T* shownValue(const engine::AsyncValue<T>& state) {
    // A plain error gives null even if an old value is left; an error during a reload with a value
    // still gives that value. Callers keep the state in a local while they use the pointer, which
    // may point into it.
    if (state.hasError() && !(state.isLoading() && state.hasValue())) return nullptr;
    return state.valueOrNull();
}

// A tappable colour or gradient face with a white check mark while marked.
class MarkedFace : public Gtk::Button {
public:
    MarkedFace(const std::string& name, BoxPaint paint, int side, int checkSize) : paint_(std::move(paint)) {
        set_name(name);
        look::addPanelClass(*this, look::kPlainButton);
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        box_.set_size_request(side, side);
        overlay_.add(box_);
        mark_ = look::makeIcon("check", checkSize, {look::kOnSwatch});
        mark_->set_name("appearance_mark");
        mark_->set_halign(Gtk::ALIGN_CENTER);
        mark_->set_valign(Gtk::ALIGN_CENTER);
        // The chooser calls show_all once it is built, which would reveal every check mark. This
        // leaves the mark's visibility to setMarked alone.
        mark_->set_no_show_all(true);
        overlay_.add_overlay(*mark_);
        add(overlay_);
        // Also gives the box its first paint, since the constructor has only stored it in paint_
        // so far.
        setMarked(false);
    }

    void setMarked(bool marked) {
        // Works on a copy, so paint_ keeps the unmarked look. A preset tile gets its thin outline
        // back when its mark goes.
        BoxPaint paint = paint_;
        if (marked) {
            // The outline in the on-surface colour.
            paint.borderWidth = 2.5;
            paint.borderRole = ThemeRole::surface;
            paint.borderOpacity = 1;
        }
        box_.setPaint(paint);
        mark_->set_visible(marked);
    }

private:
    BoxPaint paint_;
    Gtk::Overlay overlay_;
    PaintedBox box_;
    Gtk::Widget* mark_ = nullptr;
};

// The remove badge: a white cross on the error colour.
class RemoveBadge : public Gtk::DrawingArea {
public:
    RemoveBadge() { set_size_request(kBadgeSide, kBadgeSide); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        cairo_t* cr = context->cobj();
        const double r = kBadgeSide / 2.0;
        // The centre is at 9 and the radius is 8.5: the half pixel left over keeps the smoothed
        // edge inside the 18-pixel square.
        cairo_arc(cr, r, r, r - 0.5, 0, 2 * M_PI);
        // The colour is looked up at each draw, so a redraw after a theme change picks up the new
        // one.
        look::setSourceRgba(cr, look::roleColor(*this, ThemeRole::errorFill, true));
        cairo_fill(cr);
        // The cross runs from 5.5 to 12.5 in both directions, well within the disc even with its
        // round caps.
        const double arm = 3.5;
        cairo_set_line_width(cr, 1.8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, r - arm, r - arm);
        cairo_line_to(cr, r + arm, r + arm);
        cairo_move_to(cr, r + arm, r - arm);
        cairo_line_to(cr, r - arm, r + arm);
        cairo_stroke(cr);
        return true;
    }
};

// The raw widget pointers kept here refer to managed children, which their containers own. Those
// of the main view last as long as the chooser, while those of the builder are replaced each time
// it opens.
class AppearanceChoices : public engine::ui::View<Gtk::Box> {
public:
    AppearanceChoices(const engine::Ref& ref, AppearanceChoicesOptions options)
        : View(ref, Gtk::ORIENTATION_VERTICAL),
          options_(std::move(options)),
          metrics_(options_.mobile ? kDialogMetrics : kPopoverMetrics) {
        set_name("appearance_choices");
        buildMain();
        pack_start(*main_, false, false);
        // The builder's working values are made afresh each time it opens.
        builderHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        // Keeps the show_all below from revealing the empty holder beside the main view;
        // openBuilder shows it explicitly.
        builderHolder_->set_no_show_all(true);
        pack_start(*builderHolder_, false, false);
        show_all();
        // Comes last because the listeners fire at once and touch the theme row, the swatches and
        // the tiles, which must exist by then.
        mount();
    }

    // Clears the flag before any member is destroyed, so a callback that runs during the teardown
    // stops as well. Afterwards the weak pointers to it no longer lock.
    ~AppearanceChoices() override { *alive_ = false; }

private:
    void onMount() override {
        // The value passed in is ignored: showTheme reads the provider itself, so chooseThemeMode
        // can call it too.
        listen(themeControllerProvider, [this](const engine::AsyncValue<ThemeSettings>&) { showTheme(); },
               {.fireImmediately = true});
        listen(uiPreferencesControllerProvider,
               [this](const engine::AsyncValue<AppUIPreferences>&) { showMarks(); }, {.fireImmediately = true});
    }

    // Runs after the handler that asked for it has returned: a close or a
    // rebuild destroys the very button whose handler is running.
    void later(std::function<void(AppearanceChoices&)> step) {
        // The weak pointer lets a waiting step outlive the chooser without keeping the flag alive.
        // If two steps wait and the first destroys the chooser, the second finds the flag gone and
        // does not touch it.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
            if (auto on = alive.lock(); on && *on) step(*this);
        });
    }

    // Deferred because the owner's callback may destroy this widget. Without a callback, nothing
    // happens and the chooser stays as it is.
    void close() {
        later([](AppearanceChoices& self) {
            if (self.options_.close) self.options_.close(self);
        });
    }

    std::shared_ptr<UIPreferencesController> preferences() { return read(uiPreferencesControllerProvider.notifier()); }

    // The record the marks show: the loaded one, or the defaults until then.
    AppUIPreferences shownRecord() {
        const auto state = read(uiPreferencesControllerProvider);
        // Takes whatever value the state still holds, without the error test of shownValue. It
        // returns a copy, so the result does not depend on the local state.
        if (const AppUIPreferences* record = state.valueOrNull()) return *record;
        return AppUIPreferences::defaults();
    }

    Gtk::Label* sectionLabel(const std::string& text) {
        auto* label = look::makeText(text, "labelLarge", 600);
        look::addPanelClass(*label, look::kMutedText);
        return label;
    }

    // Runs once, from the constructor, and fills the chip, swatch and tile lists that showTheme
    // and showMarks walk. No choice is marked yet; the first listener calls do that.
    void buildMain() {
        main_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        main_->set_name("appearance_main_view");
        main_->set_size_request(metrics_.mainWidth, -1);

        auto* title = look::makeText("Appearance", metrics_.titleRole, 600);
        title->set_name("appearance_title");
        main_->pack_start(*title, false, false);

        themeRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, metrics_.chipSpacing));
        themeRow_->set_name("appearance_theme_row");
        themeRow_->set_homogeneous(true);
        // The row stays hidden until showTheme has settings to display, whatever show_all does
        // around it.
        themeRow_->set_no_show_all(true);
        for (std::size_t i = 0; i < themeChoices().size(); ++i) {
            const auto [mode, text] = themeChoices()[i];
            auto* chip = Gtk::manage(new Gtk::ToggleButton(text));
            chip->set_name(std::string("appearance_theme_") + std::string(vondi::themeModeName(mode)));
            chip->signal_clicked().connect([this, mode] {
                // Changing a toggle from code also emits clicked. Without this test, showTheme
                // would store the mode it is only displaying, and chooseThemeMode would call
                // showTheme again.
                if (syncing_) return;
                chooseThemeMode(mode);
            });
            // show_all stops at the row because of its flag, so each chip has to be shown by
            // itself.
            chip->show();
            themeRow_->pack_start(*chip, true, true);
            themeChips_[i] = chip;
        }
        main_->pack_start(*themeRow_, false, false);

        main_->pack_start(*sectionLabel("Accent Color"), false, false);
        auto* swatches = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        swatches->set_name("appearance_swatches");
        swatches->set_homogeneous(true);
        for (const vondi::AccentPaletteEntry& entry : vondi::accentPalette()) {
            const std::uint32_t color = entry.color;
            // Half the side as radius makes the swatch a circle. The popover's 28 pixels give a
            // radius of 14 and a check of 16; the dialog's 32 give 16 and 20.
            auto* swatch = Gtk::manage(new MarkedFace(
                std::string("appearance_swatch_") + entry.name,
                BoxPaint{.color = color, .radius = metrics_.swatch / 2.0}, metrics_.swatch, metrics_.swatch - 12));
            swatch->signal_clicked().connect([this, color] { chooseAccent(color); });
            swatches->pack_start(*swatch, true, true);
            swatches_.emplace_back(color, swatch);
        }
        main_->pack_start(*swatches, false, false);

        main_->pack_start(*sectionLabel("Gradients"), false, false);
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_name("appearance_presets");
        grid->set_row_spacing(metrics_.gridSpacing);
        grid->set_column_spacing(metrics_.gridSpacing);
        grid->set_column_homogeneous(true);
        constexpr int kColumns = 5;
        // The popover has (288 - 4 * 8) / 5 = 51 and the dialog (352 - 4 * 10) / 5 = 62. Integer
        // division drops the remainder, so the tiles and gaps never exceed the width.
        const int side = (metrics_.mainWidth - (kColumns - 1) * metrics_.gridSpacing) / kColumns;
        const auto& presets = vondi::GradientPresets::allPresets();
        for (std::size_t i = 0; i < presets.size(); ++i) {
            const GradientConfig& preset = presets[i];
            // The name serves as tooltip, as part of the widget name and as the key showMarks
            // compares, so presets sharing a name would be marked together.
            const std::string name = preset.presetName.value_or("");
            auto* tile = Gtk::manage(new MarkedFace(
                "appearance_preset_" + name,
                BoxPaint{.gradient = preset.toLinearGradient(), .radius = vondi::AppShape::sm, .borderWidth = 1,
                         .borderRole = ThemeRole::outline, .borderOpacity = 0.15},
                side, 20));
            tile->set_tooltip_text(name);
            // Captures a copy of the preset, so the handler does not rely on the loop's reference.
            tile->signal_clicked().connect([this, preset] { choosePreset(preset); });
            // Fills row by row: the preset at index 7 lands in column 2 of row 1, both counted
            // from zero.
            grid->attach(*tile, static_cast<int>(i % kColumns), static_cast<int>(i / kColumns));
            tiles_.emplace_back(name, tile);
        }
        main_->pack_start(*grid, false, false);

        auto* customize = Gtk::manage(new Gtk::Button("Customize..."));
        customize->set_name("appearance_customize");
        customize->get_style_context()->add_class("flat");
        customize->set_halign(Gtk::ALIGN_END);
        // Needs no deferral: opening the builder only hides the main view, so this button survives
        // its own handler.
        customize->signal_clicked().connect([this] { openBuilder(); });
        main_->pack_start(*customize, false, false);
    }

    // The theme row shows once the theme settings are there, never after a failure.
    void showTheme() {
        const auto state = read(themeControllerProvider);
        const ThemeSettings* settings = shownValue(state);
        themeRow_->set_visible(settings != nullptr);
        if (!settings) return;
        // Marks the changes below as coming from code, so that the chips' handlers ignore them. It
        // has to be reset after the loop, or real clicks would be ignored too.
        syncing_ = true;
        for (std::size_t i = 0; i < themeChoices().size(); ++i) {
            themeChips_[i]->set_active(themeChoices()[i].first == settings->themeMode);
        }
        syncing_ = false;
    }

    void showMarks() {
        const AppUIPreferences record = shownRecord();
        // In gradient mode no swatch is marked, even if the stored accent is in the palette. An
        // accent from outside the palette marks none either.
        for (auto& [color, swatch] : swatches_) swatch->setMarked(!record.useGradient && record.accentColor == color);
        // A custom gradient has no name and so marks no tile.
        const std::optional<std::string> current =
            record.useGradient && record.gradientConfig ? record.gradientConfig->presetName : std::nullopt;
        for (auto& [name, tile] : tiles_) tile->setMarked(current && *current == name);
    }

    // Both holders, without waiting; the choices stay open.
    void chooseThemeMode(ThemeMode mode) {
        // GTK has already flipped the clicked chip by now. Clicking Dark while dark is set turns
        // that chip off, and showTheme below turns it on again from the settings.
        engine::unawaited(read(themeControllerProvider.notifier())->setThemeMode(mode));
        engine::unawaited(preferences()->setThemeMode(mode));
        // The chips follow the holder, not the click.
        showTheme();
    }

    void chooseAccent(std::uint32_t color) {
        const auto state = read(uiPreferencesControllerProvider);
        // Until a record is loaded nothing is written, so the defaults shown in the meantime are
        // not saved as if they were the user's. The chooser closes either way.
        if (const AppUIPreferences* record = state.valueOrNull()) {
            // Gradient mode must go off with the new accent; otherwise getActiveGradient would go
            // on returning a valid stored gradient and showMarks would mark no swatch.
            engine::unawaited(preferences()->updatePreferences(
                record->copyWith({.accentColor = color, .useGradient = false})));
        }
        close();
    }

    void choosePreset(const GradientConfig& preset) {
        // The preset goes in whole, with its name, which is how showMarks finds its tile later.
        engine::unawaited(preferences()->setGradient(preset));
        close();
    }

    void openBuilder() {
        const AppUIPreferences record = shownRecord();
        // useGradient is not consulted, so a custom gradient can be edited again even while a
        // plain accent is in use. A stored one with three colours opens with those three; a named
        // preset does not.
        const auto& gradient = record.gradientConfig;
        // Only a custom gradient the builder can hold is edited; a preset starts from the pair.
        if (gradient && !gradient->presetName && gradient->colors.size() >= 2 && gradient->colors.size() <= 6) {
            // These are copies: edits leave the stored record alone until applyGradient, and going
            // back drops them.
            colors_ = gradient->colors;
            direction_ = gradient->direction;
        } else {
            colors_ = {kBuilderFirstColor, kBuilderSecondColor};
            direction_ = GradientDirection::vertical;
        }
        // Reads colors_ and direction_ while it builds, so both have to be set before this call.
        buildBuilder();
        main_->hide();
        builderHolder_->show();
        repaintAround();
    }

    // Only hides the builder. Its widgets remain valid until the next opening, so a colour dialog
    // that answers late can still update them.
    void backToMain() {
        builderHolder_->hide();
        main_->show();
        repaintAround();
    }

    // The frame's shadow reaches beyond its box: where the larger view stood
    // must be drawn again once the frame shrinks.
    void repaintAround() {
        // get_toplevel returns the topmost ancestor even when that is not a window, as before the
        // chooser is placed in one, hence the second test.
        if (Gtk::Widget* top = get_toplevel(); top && top->get_is_toplevel()) top->queue_draw();
    }

    void buildBuilder() {
        // Deleting a child removes it from the holder; the loop is unaffected because get_children
        // returned a separate list. From here preview_, count_ and chips_ dangle until they are
        // assigned again below, so nothing may use them in between.
        for (Gtk::Widget* child : builderHolder_->get_children()) delete child;
        auto* builder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        builder->set_name("appearance_gradient_builder");
        builder->set_size_request(metrics_.builderWidth, -1);

        auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        auto* back = Gtk::manage(new Gtk::Button());
        back->set_name("appearance_builder_back");
        back->get_style_context()->add_class("image-button");
        back->add(*look::makeIcon("arrow_back", 20));
        back->signal_clicked().connect([this] { backToMain(); });
        heading->pack_start(*back, false, false);
        auto* title = look::makeText("Custom Gradient", metrics_.titleRole, 600);
        title->set_name("appearance_builder_title");
        heading->pack_start(*title, false, false);
        builder->pack_start(*heading, false, false);

        preview_ = Gtk::manage(new PaintedBox());
        preview_->set_name("appearance_builder_preview");
        preview_->set_size_request(-1, metrics_.preview);
        builder->pack_start(*preview_, false, false);

        auto* countRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        // Starts empty; showWorkingGradient writes the number once all the widgets exist.
        count_ = look::makeText("", "labelLarge", 600);
        count_->set_name("appearance_builder_count");
        countRow->pack_start(*count_, true, true);
        auto* hint = look::makeText("2-6 colors", "bodySmall");
        hint->set_name("appearance_builder_hint");
        look::addPanelClass(*hint, look::kMutedText);
        countRow->pack_end(*hint, false, false);
        builder->pack_start(*countRow, false, false);

        // Each chip already has a margin of kBadgeReach at its end, which is taken off the
        // spacing. In the popover 2 + 6 gives the intended gap of 8, in the dialog 6 + 6 gives 12.
        chips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, metrics_.chipSpacing - kBadgeReach));
        chips_->set_name("appearance_builder_chips");
        builder->pack_start(*chips_, false, false);

        builder->pack_start(*sectionLabel("Direction"), false, false);
        auto* directions = Gtk::manage(
            new vondi::SegmentedButton(directionSegments(), static_cast<int>(direction_), [this](int index) {
                direction_ = static_cast<GradientDirection>(index);
                // Repainting the preview is enough, as the chips do not depend on the direction.
                // The segmented button is not rebuilt, so this can run inside its own callback.
                showWorkingGradient();
            }));
        directions->set_name("appearance_builder_directions");
        builder->pack_start(*directions, false, false);

        auto* apply = Gtk::manage(new Gtk::Button("Apply Custom Gradient"));
        apply->set_name("appearance_apply_gradient");
        apply->get_style_context()->add_class("filled");
        apply->set_margin_top(4);
        apply->signal_clicked().connect([this] { applyGradient(); });
        builder->pack_start(*apply, false, false);

        // Called on the builder itself, because show_all on the holder would do nothing while its
        // no-show-all flag is set.
        builder->show_all();
        builderHolder_->pack_start(*builder, false, false);
        // Both calls need the preview, count and chip row made above.
        showWorkingGradient();
        showChips();
    }

    void showWorkingGradient() {
        // Uses the same four values that applyGradient sends, so the preview matches what would be
        // stored.
        preview_->setPaint(BoxPaint{.gradient = GradientConfig{colors_, std::nullopt, direction_, std::nullopt}
                                                    .toLinearGradient(),
                                    .radius = vondi::AppShape::md,
                                    .borderWidth = 1,
                                    .borderRole = ThemeRole::outline,
                                    .borderOpacity = 0.2});
        count_->set_text("Colors (" + std::to_string(colors_.size()) + ")");
    }

    // The index is fixed in the handlers when the chip is made. After the colour at 1 is removed,
    // the one at 2 moves to 1, so the whole row has to be rebuilt for the handlers to stay right.
    Gtk::Widget* colorChip(std::size_t index, bool removable) {
        // Room above and to the right for the badge that reaches beyond the chip.
        auto* cell = Gtk::manage(new Gtk::Overlay());
        cell->set_valign(Gtk::ALIGN_START);
        auto* chip = Gtk::manage(new Gtk::Button());
        chip->set_name("appearance_color_chip_" + std::to_string(index));
        look::addPanelClass(*chip, look::kPlainButton);
        chip->set_margin_top(kBadgeReach);
        chip->set_margin_end(kBadgeReach);
        auto* face = Gtk::manage(new Gtk::Overlay());
        auto* box = Gtk::manage(new PaintedBox(BoxPaint{.color = colors_[index],
                                                        .radius = vondi::AppShape::sm,
                                                        .borderWidth = 1,
                                                        .borderRole = ThemeRole::outline,
                                                        .borderOpacity = 0.3}));
        box->set_size_request(metrics_.colorChip, metrics_.colorChip);
        face->add(*box);
        // Gives 44 / 2 - 4 = 18 in the popover and 50 / 2 - 4 = 21 in the dialog.
        Gtk::Widget* edit = look::makeIcon("edit", metrics_.colorChip / 2 - 4, {look::kOnSwatchSoft});
        edit->set_halign(Gtk::ALIGN_CENTER);
        edit->set_valign(Gtk::ALIGN_CENTER);
        face->add_overlay(*edit);
        chip->add(*face);
        chip->signal_clicked().connect([this, index] { editColor(index); });
        cell->add(*chip);
        if (removable) {
            // A separate button over the cell, not inside the chip, so that clicking it does not
            // also open the colour dialog.
            auto* badge = Gtk::manage(new Gtk::Button());
            badge->set_name("appearance_color_remove_" + std::to_string(index));
            look::addPanelClass(*badge, look::kPlainButton);
            // Aligned to the corner of the cell. The chip's margins hold it back from that corner,
            // which puts the badge partly outside the chip.
            badge->set_halign(Gtk::ALIGN_END);
            badge->set_valign(Gtk::ALIGN_START);
            badge->add(*Gtk::manage(new RemoveBadge()));
            badge->signal_clicked().connect([this, index] {
                later([index](AppearanceChoices& self) {
                    // Checked again when the step runs, because clicks can queue up. With three
                    // colours and two waiting removals, the first leaves two and the second stops
                    // here.
                    if (index >= self.colors_.size() || self.colors_.size() <= 2) return;
                    self.colors_.erase(self.colors_.begin() + static_cast<std::ptrdiff_t>(index));
                    self.workingColorsChanged();
                });
            });
            cell->add_overlay(*badge);
        }
        return cell;
    }

    void showChips() {
        // Destroys every chip and badge, including one that was just clicked, so the handlers of
        // this row may reach this method only through later.
        for (Gtk::Widget* child : chips_->get_children()) delete child;
        // With two colours left no chip gets a badge, which keeps the minimum visible to the user.
        const bool removable = colors_.size() > 2;
        for (std::size_t i = 0; i < colors_.size(); ++i) chips_->pack_start(*colorChip(i, removable), false, false);
        // The add button takes the place of the missing sixth chip, so the row never holds more
        // than six cells.
        if (colors_.size() < 6) {
            auto* add = Gtk::manage(new Gtk::Button());
            add->set_name("appearance_color_add");
            look::addPanelClass(*add, look::kPlainButton);
            // The same margins as on the colour chips, so that the button lines up with them
            // although it has no badge.
            add->set_margin_top(kBadgeReach);
            add->set_margin_end(kBadgeReach);
            add->set_valign(Gtk::ALIGN_START);
            auto* face = Gtk::manage(new Gtk::Overlay());
            auto* box = Gtk::manage(new PaintedBox(BoxPaint{.fillRole = ThemeRole::surfaceContainerHigh,
                                                            .radius = vondi::AppShape::sm,
                                                            .borderWidth = 1,
                                                            .borderRole = ThemeRole::outline,
                                                            .borderOpacity = 0.4}));
            box->set_size_request(metrics_.colorChip, metrics_.colorChip);
            face->add(*box);
            Gtk::Widget* plus = look::makeIcon("add", metrics_.colorChip / 2);
            vondi::applyThemeRole(plus->gobj(), ThemeRole::primary);
            plus->set_halign(Gtk::ALIGN_CENTER);
            plus->set_valign(Gtk::ALIGN_CENTER);
            face->add_overlay(*plus);
            add->add(*face);
            add->signal_clicked().connect([this] {
                later([](AppearanceChoices& self) {
                    // Repeats the limit for queued clicks: with five colours and two waiting
                    // steps, only the first adds one.
                    if (self.colors_.size() >= 6) return;
                    self.colors_.push_back(kBuilderAddedColor);
                    self.workingColorsChanged();
                });
            });
            chips_->pack_start(*add, false, false);
        }
        // New GTK widgets start hidden, and a rebuild after the builder has opened gets no other
        // show_all.
        chips_->show_all();
    }

    // For changes to the colours themselves: preview, count and chips all depend on them. A change
    // of direction needs only the first call.
    void workingColorsChanged() {
        showWorkingGradient();
        showChips();
    }

    void editColor(std::size_t index) {
        // Guards the read of the current colour that opens the dialog.
        if (index >= colors_.size()) return;
        showChooseColorDialog(*this, colors_[index],
                              [this, index, alive = std::weak_ptr<bool>(alive_)](std::optional<std::uint32_t> picked) {
                                  // Only while these choices are still open and the chip still there.
                                  auto on = alive.lock();
                                  // The order matters: the flag is tested before colors_, which
                                  // belongs to an object that may be gone. An empty result leaves
                                  // the colour as it was.
                                  if (!picked || !on || !*on || index >= colors_.size()) return;
                                  colors_[index] = *picked;
                                  workingColorsChanged();
                              });
    }

    void applyGradient() {
        // The number of colours is not checked here because the builder keeps it between two and
        // six: openBuilder starts within that range, and removing and adding stop at its ends.
        engine::unawaited(preferences()->setGradient(GradientConfig{colors_, std::nullopt, direction_, std::nullopt}));
        close();
    }

    // Has to stay before metrics_, since members are initialised in this order and metrics_ reads
    // options_.mobile.
    AppearanceChoicesOptions options_;
    ChoicesMetrics metrics_;
    // Shared with callbacks that can run after the chooser is gone. They hold it weakly, and only
    // the destructor sets it to false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Gtk::Box* main_ = nullptr;
    Gtk::Box* themeRow_ = nullptr;
    std::array<Gtk::ToggleButton*, 3> themeChips_{};
    // True only while showTheme sets the chips from code.
    bool syncing_ = false;
    // Filled once by buildMain; each colour is the key that showMarks compares with the record's
    // accent.
    std::vector<std::pair<std::uint32_t, MarkedFace*>> swatches_;
    std::vector<std::pair<std::string, MarkedFace*>> tiles_;

    Gtk::Box* builderHolder_ = nullptr;
    // The builder's working colours, kept apart from the stored record. openBuilder sets them
    // afresh, so they mean nothing before the first opening.
    std::vector<std::uint32_t> colors_;
    GradientDirection direction_ = GradientDirection::vertical;
    // Null until the builder is first opened, like count_ and chips_ below.
    PaintedBox* preview_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Box* chips_ = nullptr;
};

}  // namespace

Gtk::Widget* makeAppearanceChoices(const engine::Ref& ref, AppearanceChoicesOptions options) {
    // A managed widget belongs to the container it is added to, so the caller has to place it in
    // one and not delete it separately.
    return Gtk::manage(new AppearanceChoices(ref, std::move(options)));
}

}  // namespace quillory
