/*
 * Builds the dialog that sets a drawing's scale, and opens it in an overlay as a future result.
 * The denominator entry is the one place the scale lives: ratio chips and the calibration section
 * write text into it, its change signal sets the chips to match, and apply parses it. Calibration
 * takes a typed length and unit, solves a denominator from the selected line, and hands it over
 * only when its button is pressed. Apply and cancel share one callback that is emptied on first
 * use, so the dialog reports at most one result.
 */
#include "app/screens/assessments/tender/widgets/scale_edit_dialog.h"

#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>

namespace quillory {

namespace {

// Each ratio is also the exact text its chip writes into the denominator entry and is later
// matched against.
constexpr std::array<int, 5> kRatioChips{20, 50, 100, 200, 500};
// These names double as combo box ids and as the keys millimetresPer looks up. A unit added here
// needs a case there, or it is converted as metres.
constexpr std::array<const char*, 4> kLengthUnits{"mm", "m", "ft", "in"};

Gtk::Label* fieldLabel(const std::string& text, const vondi::AppThemeData& theme) {
    auto* label = viewers::styledLabel(text, theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurfaceVariant);
    label->set_xalign(0);
    return label;
}

Gtk::Box* labelled(const std::string& text, Gtk::Widget& field, const vondi::AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->pack_start(*fieldLabel(text, theme), false, false);
    box->pack_start(field, false, false);
    return box;
}

// The input purpose is only a hint to on-screen keyboards and does not filter typing, so the text
// must still go through parseScaleNumber.
Gtk::Entry* numericEntry(const char* name, const char* hint) {
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_placeholder_text(hint);
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    return entry;
}

// Wrapped at the column's width: a scrolled column measures its child's
// height at the child's narrowest, where a free wrapping text is tallest.
void wrapInColumn(Gtk::Label& label) {
    label.set_line_wrap(true);
    label.set_width_chars(50);
    label.set_max_width_chars(50);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Blank text has to leave here, because substr with npos as its start would throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// The whole trimmed text must be one number: " +50 " gives 50, while "1:100", "100 mm" and "1,5"
// give nothing. from_chars ignores the locale, so the decimal mark is a point. It also reads "inf"
// and "nan", so a result can be non-finite and a caller has to test for that.
std::optional<double> parseScaleNumber(std::string_view text) {
    std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    std::string_view digits = value;
    // A leading "+" is allowed as in common number readers; from_chars does not take it.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        // from_chars would accept the minus in "+-5", so a second sign is refused here.
        if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    }
    double out = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // Tested before the error code because an out-of-range number still consumes all its
    // characters. "1e999" therefore goes on to the range handling, while "1e999x" is refused, as
    // is text that holds no number, where end stays at the start.
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero: either way no usable scale.
        const bool negative = digits.front() == '-';
        // Looks for a minus only from the exponent letter onwards, so the number's own sign does
        // not count: "1e-400" is tiny, "-1e400" is not and becomes negative infinity.
        const bool tiny = digits.find_first_of("eE") != std::string_view::npos &&
                          digits.find('-', digits.find_first_of("eE")) != std::string_view::npos;
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc()) return std::nullopt;
    return out;
}

// Whole values go through an integer because the shortest form of to_chars may use an exponent:
// 100000 would come out as "1e+05". The 1e15 bound keeps the cast within long long. Other values
// get the shortest text that reads back as the same double, such as "33.3".
std::string editableScaleDenominator(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return std::to_string(value);
    return std::string(buffer.data(), end);
}

// Sides are rounded to whole millimetres for display only: 215.9 by 279.4 reads "216 x 279 mm".
std::string paperFormatEntryText(const std::string& key, const vondi::MarkSize& sizeMM) {
    const auto whole = [](double side) { return std::to_string(static_cast<long long>(std::round(side))); };
    return key + "  (" + whole(sizeMM.width) + " x " + whole(sizeMM.height) + " mm)";
}

// ---- Calibration section ----

CalibrationSection::CalibrationSection(Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("calibration_section");
    const auto& theme = viewers::themeOf(*this);
    auto* heading = viewers::styledLabel("Calibrate from a known distance", theme.textTheme.titleSmall, 600,
                                         theme.colorScheme.onSurface);
    heading->set_xalign(0);
    heading->set_name("calibration_heading");
    pack_start(*heading, false, false);
    // With no reference line the section is just this hint. The early return leaves the status
    // label and button unbuilt, which is why update tests status_ before touching them.
    if (!inputs_.referenceFraction) {
        auto* text = viewers::styledLabel(
            "Draw a line along a dimension you know the true length of, select it, then reopen this dialog.",
            theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurfaceVariant);
        text->set_name("calibration_hint");
        text->set_xalign(0);
        wrapInColumn(*text);
        pack_start(*text, false, false);
        return;
    }
    auto* intro = viewers::styledLabel("Enter the real length of the selected line and the scale is solved for you.",
                                       theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurfaceVariant);
    intro->set_name("calibration_hint");
    intro->set_xalign(0);
    wrapInColumn(*intro);
    pack_start(*intro, false, false);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* length = labelled("True length", *inputs_.knownLength, theme);
    row->pack_start(*length, true, true);
    auto* unit = Gtk::manage(new Gtk::ComboBoxText());
    unit->set_name("calibration_unit_field");
    for (const char* name : kLengthUnits) unit->append(name, name);
    // Selected before the handler is connected, so setting the first unit is not reported as a
    // change.
    unit->set_active_id(inputs_.unit);
    unit->signal_changed().connect([this, unit] {
        if (inputs_.onUnit) inputs_.onUnit(unit->get_active_id());
    });
    auto* unitBox = labelled("Unit", *unit, theme);
    unitBox->set_size_request(92, -1);
    row->pack_start(*unitBox, false, false);
    pack_start(*row, false, false);

    auto* statusRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    status_ = Gtk::manage(new Gtk::Label());
    status_->set_name("calibration_status");
    status_->set_xalign(0);
    statusRow->pack_start(*status_, true, true);
    use_ = Gtk::manage(new Gtk::Button("Use this scale"));
    use_->set_name("calibration_use");
    viewers::setFill(*use_, theme.colorScheme.secondaryContainer, 8, 12, 6);
    // Reads inputs_.solved at the time of the click, so it passes on what the latest update stored
    // rather than the value given at construction.
    use_->signal_clicked().connect([this] {
        if (inputs_.solved && inputs_.onUse) inputs_.onUse(*inputs_.solved);
    });
    statusRow->pack_start(*use_, false, false);
    pack_start(*statusRow, false, false);
    // Sets the first status text and button state by the same path as later changes, so the two
    // cannot drift apart.
    update(inputs_.knownLength->get_text(), inputs_.solved);
}

// A solved scale takes precedence over the text. Otherwise blank text, spaces included, counts as
// nothing entered yet.
std::string CalibrationSection::status(const std::string& knownLengthText) const {
    if (inputs_.solved) return "Solves to 1:" + vondi::formatScaleDenominator(*inputs_.solved);
    if (trimmed(knownLengthText).empty()) return "Waiting for a length.";
    return "That length is not a number.";
}

// The value is stored first because the button's handler reads it from inputs_. The attribute list
// starts empty on each call, so the bold of a solved scale goes away once the length no longer
// solves.
void CalibrationSection::update(const std::string& knownLengthText, std::optional<double> solved) {
    inputs_.solved = solved;
    if (!status_) return;
    status_->set_text(status(knownLengthText));
    Pango::AttrList attributes;
    if (solved) {
        auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
        attributes.insert(bold);
    }
    status_->set_attributes(attributes);
    use_->set_sensitive(solved.has_value());
}

// ---- The dialog ----

double ScaleEditDialog::millimetresPer(const std::string& unit) {
    // Factors that turn a typed length into millimetres, the unit calibratedDenominator passes on.
    // An unknown unit counts as metres.
    if (unit == "mm") return 1;
    if (unit == "m") return 1000;
    if (unit == "ft") return vondi::kMillimetresPerFoot;
    if (unit == "in") return vondi::kMillimetresPerInch;
    return 1000;
}

// The order of construction matters: the page size is checked before the calibration section
// copies the reference, and the length entry exists before the first solve reads it. Texts set
// before their handlers are connected trigger nothing, so the chips are matched once at the end.
ScaleEditDialog::ScaleEditDialog(ScaleEditDialogInputs inputs, std::function<void(std::optional<ScaleEditResult>)> done)
    : View(engine::Ref{}, Gtk::ORIENTATION_VERTICAL, 16), inputs_(std::move(inputs)), done_(std::move(done)) {
    set_name("scale_edit_dialog");
    std::string system = inputs_.unitSystem.value_or("");
    // Makes the test below ignore case, so "Imperial" also starts in feet; any other or absent
    // system starts in metres. The cast to unsigned char is needed because tolower is undefined
    // for negative char values.
    for (char& c : system) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    knownUnit_ = system == "imperial" ? "ft" : "m";
    chosenFormat_ = vondi::paperFormatKey(inputs_.paperFormat);
    // Without the page's size on paper a selected line solves nothing.
    const vondi::MarkSize& size = inputs_.physicalPageSizeMM;
    // Zero, negative, infinite and NaN sides all fail this test. Dropping the reference makes the
    // calibration section show its hint instead of the length fields.
    if (!(std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0))
        inputs_.referenceFraction.reset();
    const auto& theme = viewers::themeOf(*this);

    auto* title = viewers::styledLabel("Set Drawing Scale", theme.textTheme.titleLarge, 600, theme.colorScheme.onSurface);
    title->set_name("scale_edit_title");
    title->set_xalign(0);
    pack_start(*title, false, false);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_size_request(380, -1);
    auto* intro = viewers::styledLabel(
        "Enter the effective scale on this PDF. A printed ratio at another paper size must be checked against a known "
        "length.",
        theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurfaceVariant);
    intro->set_name("scale_edit_intro");
    intro->set_xalign(0);
    wrapInColumn(*intro);
    column->pack_start(*intro, false, false);

    denominator_ = numericEntry("scale_denominator_field", "100");
    if (inputs_.scaleDenominator) denominator_->set_text(editableScaleDenominator(*inputs_.scaleDenominator));
    auto* prefixed = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* prefix = viewers::styledLabel("1:", theme.textTheme.bodyLarge, std::nullopt, theme.colorScheme.onSurface);
    prefix->set_name("scale_denominator_prefix");
    prefixed->pack_start(*prefix, false, false);
    prefixed->pack_start(*denominator_, true, true);
    column->pack_start(*labelled("Scale denominator", *prefixed, theme), false, false);
    // Connected after the initial text is set, while chips_ is still empty; the call at the end of
    // the constructor makes up for the missed change.
    denominator_->signal_changed().connect([this] { onDenominatorChanged(); });
    denominator_->signal_activate().connect([this] { apply(); });

    auto* chips = Gtk::manage(new Gtk::FlowBox());
    chips->set_name("scale_ratio_chips");
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_column_spacing(6);
    chips->set_row_spacing(6);
    chips->set_homogeneous(false);
    chips->set_max_children_per_line(5);
    // Measured in one row: a scrolled column asks for its narrowest height.
    chips->set_min_children_per_line(5);
    for (int ratio : kRatioChips) {
        const std::string number = std::to_string(ratio);
        auto* chip = Gtk::manage(new Gtk::ToggleButton("1:" + number));
        chip->set_name("scale_chip_" + number);
        chip->set_focus_on_click(false);
        // Pressing a chip writes its number into the entry, whose change signal then releases the
        // other chips. Pressing the chip already lit would switch it off although the text still
        // matches, so the other branch lights it again. settingChips_ keeps changes made by
        // onDenominatorChanged from coming back through here.
        chip->signal_toggled().connect([this, chip, number] {
            if (settingChips_) return;
            if (chip->get_active()) {
                denominator_->set_text(number);
            } else {
                onDenominatorChanged();  // a chip stays as the text says
            }
        });
        chips->add(*chip);
        chips_.emplace_back(number, chip);
    }
    column->pack_start(*chips, false, false);

    auto* formats = Gtk::manage(new Gtk::ComboBoxText());
    formats->set_name("paper_format_field");
    formats->set_hexpand(true);
    for (const auto& [key, size] : vondi::paperFormatDimensions()) formats->append(key, paperFormatEntryText(key, size));
    // With no known format nothing is selected and chosenFormat_ stays empty, in which case apply
    // reports "PDF".
    if (chosenFormat_) formats->set_active_id(*chosenFormat_);
    formats->signal_changed().connect([this, formats] {
        const std::string id = formats->get_active_id();
        // The id is empty when no entry is active; the last format chosen is then kept.
        if (!id.empty()) chosenFormat_ = id;
    });
    column->pack_start(*labelled("Paper format label (does not resize PDF)", *formats, theme), false, false);
    column->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    knownLength_ = numericEntry("calibration_length_field", "14.63");
    knownLength_->signal_changed().connect([this] { onCalibrationChanged(); });
    // The length entry is still empty here, so the first solve yields nothing and the button
    // starts disabled. Using a solved scale only fills the denominator entry, which lights a
    // matching chip; the dialog stays open until Apply. The section calls back through this, so it
    // must not outlive the dialog.
    calibration_ = Gtk::manage(new CalibrationSection(
        {.referenceFraction = inputs_.referenceFraction,
         .knownLength = knownLength_,
         .unit = knownUnit_,
         .onUnit =
             [this](const std::string& unit) {
                 if (unit.empty()) return;
                 knownUnit_ = unit;
                 onCalibrationChanged();
             },
         .solved = calibratedDenominator(),
         .onUse = [this](double solved) { denominator_->set_text(editableScaleDenominator(solved)); }}));
    column->pack_start(*calibration_, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("scale_edit_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller asks for its content's natural size up to the height cap below; taller content
    // scrolls vertically. The title and the action buttons are packed outside it and stay in view.
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    scroller->set_max_content_height(560);
    scroller->add(*column);
    pack_start(*scroller, true, true);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancelButton = Gtk::manage(new Gtk::Button("Cancel"));
    cancelButton->set_name("scale_edit_cancel");
    cancelButton->get_style_context()->add_class("flat");
    cancelButton->signal_clicked().connect([this] { cancel(); });
    auto* applyButton = Gtk::manage(new Gtk::Button("Apply"));
    applyButton->set_name("scale_edit_apply");
    applyButton->get_style_context()->add_class("suggested-action");
    applyButton->signal_clicked().connect([this] { apply(); });
    actions->pack_start(*cancelButton, false, false);
    actions->pack_start(*applyButton, false, false);
    pack_start(*actions, false, false);

    // Lights the chip that matches the initial scale, if there is one.
    onDenominatorChanged();
    // Focus waits for the map signal because the dialog is not yet placed in a window while it is
    // being built.
    signal_map().connect([this] { denominator_->grab_focus(); });
}

// Matches text, not value: "100" lights the 1:100 chip, while "100.0" lights none. The flag
// silences the toggle handlers, which would otherwise write to the entry or call this method again
// from within the loop.
void ScaleEditDialog::onDenominatorChanged() {
    const std::string text = denominator_->get_text();
    settingChips_ = true;
    for (auto& [number, chip] : chips_) chip->set_active(text == number);
    settingChips_ = false;
}

// Gives nothing without a reference line or a readable length. The length is converted first, so
// 14.63 with unit "m" is passed on as 14630 mm along with the page size and the line's fraction.
std::optional<double> ScaleEditDialog::calibratedDenominator() const {
    if (!inputs_.referenceFraction || !knownLength_) return std::nullopt;
    const std::optional<double> length = parseScaleNumber(knownLength_->get_text().raw());
    if (!length) return std::nullopt;
    return vondi::scaleDenominatorForKnownLength(inputs_.physicalPageSizeMM, *length * millimetresPer(knownUnit_),
                                                 *inputs_.referenceFraction);
}

// Runs on a change of either the length or the unit. The length handler is connected before the
// section exists, hence the null test.
void ScaleEditDialog::onCalibrationChanged() {
    if (calibration_) calibration_->update(knownLength_->get_text(), calibratedDenominator());
}

// An unreadable, non-finite, zero or negative scale is ignored: nothing is reported and the dialog
// stays open with the text as typed. The finite test is needed because the parser can return
// infinity or NaN.
void ScaleEditDialog::apply() {
    const std::optional<double> value = parseScaleNumber(denominator_->get_text().raw());
    if (!value || !std::isfinite(*value) || !(*value > 0)) return;
    // done_ is emptied before the call, so a second Apply or a later Cancel finds nothing to run.
    // The callback lives in a local variable, so it stays valid even if running it destroys the
    // dialog.
    if (auto done = std::exchange(done_, nullptr)) done(ScaleEditResult{*value, chosenFormat_.value_or("PDF")});
}

// Reports an empty result through the same one-time callback as apply, so whichever runs first
// decides.
void ScaleEditDialog::cancel() {
    if (auto done = std::exchange(done_, nullptr)) done(std::nullopt);
}

// Without an overlay layer around the context there is nowhere to show the dialog, and the caller
// gets an already completed empty result, the same as for a cancel.
engine::Future<std::optional<ScaleEditResult>> showScaleEditDialog(Gtk::Widget& context, ScaleEditDialogInputs inputs) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return engine::makeReadyFuture(std::optional<ScaleEditResult>());
    struct Open {
        engine::Completer<std::optional<ScaleEditResult>> completer;
        engine::ui::OverlayLayer* layer = nullptr;
        std::uint64_t entry = 0;
    };
    auto open = std::make_shared<Open>();
    open->layer = layer;
    // The dialog's callback holds the shared state weakly; the strong reference belongs to the
    // close callback given to the layer.
    std::weak_ptr<Open> weak = open;
    auto* dialog = Gtk::manage(new ScaleEditDialog(std::move(inputs), [weak](std::optional<ScaleEditResult> result) {
        // The lock keeps the state alive through the rest of this callback, even if closing the
        // entry drops the layer's reference to it.
        auto held = weak.lock();
        if (!held) return;
        if (held->layer) held->layer->closeEntry(held->entry);
        if (!held->completer.isCompleted()) held->completer.complete(std::move(result));
    }));
    auto* card = Gtk::manage(new vondi::AppCard(
        *dialog, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_name("scale_edit_card");
    card->show_all();
    // The close callback settles the future with an empty result when the entry closes before one
    // was given, so the caller is not left waiting. The returned id is stored for the dialog's
    // callback, which needs it to close this entry.
    open->entry = layer->openEntry(context, *card, {.name = "scale_edit_dialog_entry"}, [open] {
        if (!open->completer.isCompleted()) open->completer.complete(std::nullopt);
    });
    return open->completer.future();
}

}  // namespace quillory
