#pragma once

// The modal dialog in which the user sets a drawing page's scale: a typed or
// chosen ratio 1:N, the paper format it holds on, or N solved from the true
// length of the selected line mark. It makes no request; the opener saves.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/annotation_geometry.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class ToggleButton;
class Widget;
}

namespace quillory {

struct ScaleEditResult {
    double denominator = 0;
    std::string format;
    bool operator==(const ScaleEditResult&) const = default;
};

struct ScaleEditDialogInputs {
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    vondi::MarkSize physicalPageSizeMM;
    // The selected line's length as a fraction of the page's longer side.
    std::optional<double> referenceFraction;
    std::optional<std::string> unitSystem;
};

// Completes with none when cancelled, dismissed, or without a dialog layer above context.
engine::Future<std::optional<ScaleEditResult>> showScaleEditDialog(Gtk::Widget& context, ScaleEditDialogInputs inputs);

// 100 gives "100", 62.5 gives "62.5": the shortest text that reads back as the number.
std::string editableScaleDenominator(double value);
// A decimal number in the "C" locale, blanks around it ignored; none for any
// other text. Not-finite readings ("inf", "1e999") come back as such.
std::optional<double> parseScaleNumber(std::string_view text);
// The paper-format list's entry of a table key: "A1  (841 x 594 mm)".
std::string paperFormatEntryText(const std::string& key, const vondi::MarkSize& sizeMM);

// The true-length part of the dialog; holds no state of its own.
class CalibrationSection : public Gtk::Box {
public:
    struct Inputs {
        std::optional<double> referenceFraction;
        Gtk::Entry* knownLength = nullptr;  // owned by the dialog, placed here
        std::string unit;
        std::function<void(const std::string&)> onUnit;
        std::optional<double> solved;
        std::function<void(double)> onUse;
    };
    explicit CalibrationSection(Inputs inputs);
    // Texts of the status line and the button after a change of the length or unit.
    void update(const std::string& knownLengthText, std::optional<double> solved);

private:
    std::string status(const std::string& knownLengthText) const;

    Inputs inputs_;
    Gtk::Label* status_ = nullptr;
    Gtk::Button* use_ = nullptr;
};

class ScaleEditDialog : public engine::ui::View<Gtk::Box> {
public:
    ScaleEditDialog(ScaleEditDialogInputs inputs, std::function<void(std::optional<ScaleEditResult>)> done);

    // Millimetres per unit of the true length; units in the list's order.
    static double millimetresPer(const std::string& unit);
    std::optional<double> calibratedDenominator() const;
    const std::optional<std::string>& chosenFormat() const { return chosenFormat_; }
    const std::string& knownUnit() const { return knownUnit_; }
    // "Apply": closes with the field's number when it is finite and above 0.
    void apply();
    void cancel();

private:
    void onDenominatorChanged();
    void onCalibrationChanged();

    ScaleEditDialogInputs inputs_;
    std::function<void(std::optional<ScaleEditResult>)> done_;
    std::string knownUnit_;
    std::optional<std::string> chosenFormat_;
    Gtk::Entry* denominator_ = nullptr;
    Gtk::Entry* knownLength_ = nullptr;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> chips_;
    CalibrationSection* calibration_ = nullptr;
    bool settingChips_ = false;
};

}  // namespace quillory
