#pragma once

// The two small dialogs of the measuring tools: naming a mark, and the pitch
// of a closed mark on a plan (a roof or raking ceiling). Both open on the
// nearest dialog layer and complete with none when cancelled or dismissed.

#include "engine/async/future.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// The pitch chosen; no degrees: the mark is to have no pitch.
struct PitchChoice {
    std::optional<double> degrees;
};

// The trimmed name typed (possibly empty), or none when cancelled.
engine::Future<std::optional<std::string>> showRenameMeasurementDialog(Gtk::Widget& context,
                                                                       std::optional<std::string> currentName,
                                                                       std::optional<std::string> hintText = {});

engine::Future<std::optional<PitchChoice>> showSetPitchDialog(Gtk::Widget& context,
                                                              std::optional<double> initialDegrees = {});

// The field's first text for a pitch: whole degrees when within 0.05 of a
// whole number, else one decimal (24.96 -> "25", 22.62 -> "22.6").
std::string trimmedPitchDegrees(double degrees);

// The pitch dialog's status line for a field text: the text and whether it is an error.
struct PitchStatus {
    std::string text;
    bool error = false;
    bool canSubmit = true;
    std::optional<double> degrees;
};
PitchStatus pitchStatusFor(const std::string& fieldText);

}  // namespace quillory
