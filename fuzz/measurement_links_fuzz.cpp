#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quillory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string unit = input.ConsumeRandomLengthString(64);
    (void)measurementUnitToken(unit);
    (void)normalizeMeasurementUnit(unit);
    if (const auto row = measurementUnitDimension(unit)) {
        if (row->factor <= 0 || row->dimension < 0 || row->dimension > 4) std::abort();
    }

    const double a = input.ConsumeFloatingPoint<double>();
    const double b = input.ConsumeFloatingPoint<double>();
    const auto text = formatQuantity(a);
    if (text.empty() || text == "-0") std::abort();
    if (quantityMatchesFigure(a, b) != quantityMatchesFigure(b, a)) std::abort();

    std::vector<AssessmentMeasurementListItem> results;
    const auto count = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < count; ++i) {
        AssessmentMeasurementListItem m;
        m.id = std::to_string(input.ConsumeIntegralInRange<int>(0, 4));
        m.label = input.ConsumeRandomLengthString(16);
        m.unit = input.ConsumeRandomLengthString(16);
        m.value = input.ConsumeFloatingPoint<double>();
        m.hasValue = input.ConsumeBool();
        if (input.ConsumeBool()) m.method = input.ConsumeRandomLengthString(24);
        if (input.ConsumeBool()) m.derivedFromIds.push_back(std::to_string(input.ConsumeIntegralInRange<int>(0, 4)));
        results.push_back(std::move(m));
    }
    const auto kept = measurementResults(results);
    const auto total = measuredResultsTotal(unit, kept);
    if (total.total && total.mismatch) std::abort();
    if (total.total) (void)formatQuantity(*total.total);
    return 0;
}
