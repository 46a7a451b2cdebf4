#pragma once

// Takeoff signals the assessment holders raise: the measurement counter that
// measurement views watch, the shapes the agent asked a drawing page to
// show, the assessment's measurement list and the tender screen's left panel.

#include "app/services/api/assessment_measurements_api.h"
#include "engine/state/state.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class FreeformAnnotation;
class HttpClientWrapper;
}

namespace quillory {

// Kept for the container's life; only a change of the value means anything.
extern const engine::CounterProvider measurementVersionProvider;

// Bumps the measurement counter, so measurement views refetch: from code that
// holds a provider reference, and from a view (its containerRef()).
void notifyMeasurementsChanged(const engine::Ref& ref);
void notifyMeasurementsChangedFromWidget(const engine::Ref& viewRef);

// Raised whenever the storey planes of a 3D model change, so the model
// reloads; kept for the container's life, starting at 0.
extern const engine::CounterProvider twinPlanesVersionProvider;
void notifyTwinPlanesChanged(const engine::Ref& ref);

// For lists that change with marks and line items: watches the measurement
// and line-item counters (a raise of either builds the caller again) and the
// shared HTTP client, whose future it returns.
engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> watchMarkListSources(engine::Ref& ref);

// One shape the agent asked to show, in page fractions.
struct PdfShownShape {
    std::string key;
    std::vector<vondi::MarkPoint> points;
    // Taken over as they came; none when the shape had no list of them.
    std::optional<vondi::Json> pieces;

    // One entry of PdfShownShapes::shapes; none without a text "key" or with
    // fewer than 2 points of two numbers each.
    static std::optional<PdfShownShape> fromJson(const vondi::Json& shape);
    // A temporary freeform mark "shown:" + key, stroked 3 wide in the colour
    // (32-bit ARGB), labelled with the key.
    std::shared_ptr<vondi::FreeformAnnotation> toAnnotation(std::uint32_t color) const;
};

// Shapes the agent asked to show on one page of a drawing.
struct PdfShownShapes {
    std::string fileUid;
    // 1-based.
    std::int64_t pageNum = 1;
    // As the agent sent them.
    std::vector<vondi::Json> shapes;
};

// Keyed by assessment id: the latest request, or none. Kept.
extern const engine::StateProviderFamily<std::optional<PdfShownShapes>, std::string> pdfShownShapesRequestProvider;

// Keyed by assessment id: its measurement objects (at most 10,000), fetched
// again on every bump of the counter; dropped when unwatched.
extern const engine::FutureProviderFamily<std::vector<AssessmentMeasurementListItem>, std::string>
    assessmentMeasurementsProvider;

enum class TakeoffLeftPanelMode { summary, files, todos };

class TakeoffLeftPanelNotifier : public engine::Notifier<TakeoffLeftPanelMode, std::string> {
public:
    void show(TakeoffLeftPanelMode mode);

protected:
    TakeoffLeftPanelMode build(const std::string& assessmentId) override;
};

// Keyed by assessment id; starts at summary and is kept.
extern const engine::NotifierFamily<TakeoffLeftPanelNotifier> takeoffLeftPanelProvider;

}  // namespace quillory
