#include "app/services/providers/measurement_signals.h"

namespace quillory {

const engine::CounterProvider measurementsVersionProvider = engine::counterProvider("measurementsVersionProvider");

void notifyMeasurementsChanged(const engine::Ref& ref) {
    ref.read(measurementsVersionProvider.notifier())->increment();
}

const engine::StateProviderFamily<std::optional<PdfShownShapes>, std::string> pdfShownShapesRequestProvider =
    engine::stateProviderFamily<std::string, std::optional<PdfShownShapes>>(
        "pdfShownShapesRequestProvider",
        [](engine::Ref&, const std::string&) { return std::optional<PdfShownShapes>(); });

}  // namespace quillory
