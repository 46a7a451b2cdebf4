#pragma once

// Small measurement records for the link rules' and the panel views' cases.

#include "app/services/api/assessment_measurements_api.h"

#include <string>

namespace measurement_records_testing {

inline quillory::AssessmentMeasurementListItem measured(double value, std::string unit, std::string label = "x") {
    quillory::AssessmentMeasurementListItem m;
    m.value = value;
    m.hasValue = true;
    m.unit = std::move(unit);
    m.label = std::move(label);
    return m;
}

}  // namespace measurement_records_testing
