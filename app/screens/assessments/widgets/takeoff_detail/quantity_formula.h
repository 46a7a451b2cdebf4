#pragma once

// How an item's quantity is calculated: its formula with every measurement
// variable ("{0x…}") replaced by the measurement's name, and a chip per
// variable that opens the measurement's reference.

#include "vondi_common/models/assessment_measurement.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct QuantityFormulaInputs {
    std::string formula;
    std::vector<vondi::AssessmentMeasurement> measurements;
    std::vector<vondi::MeasurementRef> references;
    std::function<void(const vondi::MeasurementRef&)> onOpen;
};

class QuantityFormula : public Gtk::Box {
public:
    explicit QuantityFormula(QuantityFormulaInputs inputs);
    ~QuantityFormula() override;

    // The distinct variable ids ("0x…") of text, in order of first appearance.
    static std::vector<std::string> variableIds(std::string_view text);
    // The formula with every variable named in the form that fits where it
    // stands: TeX-escaped inside math, markdown-escaped in prose.
    static std::string nameVariables(std::string_view formula,
                                     const std::vector<vondi::AssessmentMeasurement>& measurements);
    // The trimmed label of the first measurement with id whose label is not blank.
    static std::optional<std::string> labelOf(const std::string& id,
                                              const std::vector<vondi::AssessmentMeasurement>& measurements);

private:
    void buildChips();

    QuantityFormulaInputs inputs_;
    std::string trimmed_;
    Gtk::Widget* chips_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
