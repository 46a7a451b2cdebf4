#include "app/services/providers/measurement_signals.h"

#include "app/services/providers/change_signals.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

const engine::CounterProvider measurementVersionProvider = engine::counterProvider("measurementVersionProvider");

void notifyMeasurementsChanged(const engine::Ref& ref) {
    ref.read(measurementVersionProvider.notifier())->increment();
}

void notifyMeasurementsChangedFromWidget(const engine::Ref& viewRef) { notifyMeasurementsChanged(viewRef); }

const engine::CounterProvider twinPlanesVersionProvider = engine::counterProvider("twinPlanesVersionProvider");

void notifyTwinPlanesChanged(const engine::Ref& ref) { ref.read(twinPlanesVersionProvider.notifier())->increment(); }

engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> watchMarkListSources(engine::Ref& ref) {
    ref.watch(measurementVersionProvider);
    ref.watch(lineItemsVersionProvider);
    return ref.watch(vondi::httpClientProvider.future());
}

const engine::StateProviderFamily<std::optional<PdfShownShapes>, std::string> pdfShownShapesRequestProvider =
    engine::stateProviderFamily<std::string, std::optional<PdfShownShapes>>(
        "pdfShownShapesRequestProvider",
        [](engine::Ref&, const std::string&) { return std::optional<PdfShownShapes>(); });

std::optional<PdfShownShape> PdfShownShape::fromJson(const vondi::Json& shape) {
    const vondi::Json* key = shape.findMember("key");
    const vondi::Json* points = shape.findMember("points");
    if (!key || !key->is_string() || !points || !points->is_array()) return std::nullopt;
    PdfShownShape out;
    out.key = key->get<std::string>();
    for (const vondi::Json& point : *points) {
        if (!point.is_array() || point.size() != 2 || !point.at(0).is_number() || !point.at(1).is_number()) continue;
        out.points.push_back({point.at(0).get<double>(), point.at(1).get<double>()});
    }
    if (out.points.size() < 2) return std::nullopt;
    if (const vondi::Json* pieces = shape.findMember("pieces"); pieces && pieces->is_array()) out.pieces = *pieces;
    return out;
}

std::shared_ptr<vondi::FreeformAnnotation> PdfShownShape::toAnnotation(std::uint32_t color) const {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(
        "shown:" + key, vondi::AnnotationPaint{color, 3.0f, vondi::PaintingStyle::stroke}, points,
        vondi::AnnotationType::freeform);
    mark->label = key;
    mark->metadata = vondi::Json::object();
    if (pieces) mark->metadata["pieces"] = *pieces;
    return mark;
}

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
