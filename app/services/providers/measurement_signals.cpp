#include "app/services/providers/measurement_signals.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

const engine::CounterProvider measurementVersionProvider = engine::counterProvider("measurementVersionProvider");

void notifyMeasurementsChanged(const engine::Ref& ref) {
    ref.read(measurementVersionProvider.notifier())->increment();
}

void notifyMeasurementsChangedFromWidget(const engine::Ref& viewRef) { notifyMeasurementsChanged(viewRef); }

const engine::StateProviderFamily<std::optional<PdfShownShapes>, std::string> pdfShownShapesRequestProvider =
    engine::stateProviderFamily<std::string, std::optional<PdfShownShapes>>(
        "pdfShownShapesRequestProvider",
        [](engine::Ref&, const std::string&) { return std::optional<PdfShownShapes>(); });

namespace {

engine::Future<std::vector<AssessmentMeasurementListItem>> loadAssessmentMeasurements(engine::Ref& ref,
                                                                                       std::string assessmentId) {
    ref.watch(measurementVersionProvider);
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
    co_return co_await AssessmentMeasurementsApi(http).list(std::move(assessmentId));
}

}  // namespace

const engine::FutureProviderFamily<std::vector<AssessmentMeasurementListItem>, std::string> assessmentMeasurementsProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentMeasurementsProvider",
        [](engine::Ref& ref, const std::string& assessmentId) { return loadAssessmentMeasurements(ref, assessmentId); })
        .autoDispose().userScoped();

void TakeoffLeftPanelNotifier::show(TakeoffLeftPanelMode mode) { setState(mode); }

TakeoffLeftPanelMode TakeoffLeftPanelNotifier::build(const std::string&) { return TakeoffLeftPanelMode::summary; }

const engine::NotifierFamily<TakeoffLeftPanelNotifier> takeoffLeftPanelProvider =
    engine::notifierFamily<TakeoffLeftPanelNotifier>("takeoffLeftPanelProvider");

}  // namespace quillory
