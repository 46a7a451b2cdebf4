#pragma once

// The quantity block of the take-off detail panel: which measurements explain
// the stored quantity, their calculations as ladders of tappable step lines,
// and how much of them was measured off the drawing.

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/models/assessment_measurement.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
struct AppThemeData;
class LineItem;
}  // namespace vondi

namespace quillory {

// How the item's quantity was measured, and what disagrees with it.
struct QuantityBasis {
    std::vector<vondi::AssessmentMeasurement> measurements;
    std::optional<std::string> disagreement;
};

// The measurements with steps that explain the item's stored quantity.
QuantityBasis quantityBasisOf(const vondi::LineItem& item, const QsFormat& format);

// "+" → "+", "-" → "−", "*" → "×", "/" → "÷", anything else nothing.
std::string quantityOpSymbol(const std::optional<std::string>& op);
std::string quantityStepLabel(const vondi::QuantityStep& step);

struct HowSolidCounts {
    int measured = 0;
    int trusted = 0;
};
HowSolidCounts howSolidCounts(const std::vector<vondi::AssessmentMeasurement>& measurements);
// "3 of 5 terms measured off the drawing; check the other 2 before you order."
std::string howSolidSummary(HowSolidCounts counts);

struct QuantityLadderInputs {
    const std::vector<vondi::AssessmentMeasurement>* basis = nullptr;
    const std::vector<vondi::MeasurementRef>* references = nullptr;
    QsFormat format{false};
    std::optional<std::string> selectedStep;
    // A pending last change highlights the result lines.
    bool highlighted = false;
    // The tapped line's key, or none when the selected line was tapped again.
    std::function<void(std::optional<std::string>)> onSelect;
    std::function<void(const vondi::MeasurementRef&)> onJumpToMeasurement;
    // Which folded lists are open, kept by the panel so a rebuild (a tap on a
    // step) leaves them as the user left them.
    std::shared_ptr<std::map<std::string, bool>> openFolds;
};

// The ladders of the basis and, for several, the "Total" line (managed).
std::vector<Gtk::Widget*> howManyChildren(const QuantityLadderInputs& inputs, const vondi::AppThemeData& theme);
// Shows `key` (or nothing) as the selected step of the ladders built under
// `root`: only the steps that held or now hold the selection are built again.
void selectLadderStep(Gtk::Widget& root, const std::optional<std::string>& key);
// The value of the "How many" fold's summary.
std::string howManySummary(const std::vector<vondi::AssessmentMeasurement>& basis, const QsFormat& format);
// The bar, the tags and the summary, keyed "takeoff_detail_how_solid" (managed).
Gtk::Widget* howSolidContent(HowSolidCounts counts, const vondi::AppThemeData& theme);
// The warning band that replaces the folds (managed).
Gtk::Widget* quantityDisagreementBand(const std::string& text);

}  // namespace quillory
