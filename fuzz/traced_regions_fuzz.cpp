// The first byte picks a drawing tool's reply; the rest is its body. Each
// reply that decodes goes through the matching adder, or snapping, on an
// open page, then undo, redo and a move. Every mark must keep finite points
// on the page and a written form that reads back as written.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/pdf_pages_api.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/symbol_count_result.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

using namespace quillory;
using vondi::AnnotationPtr;
using vondi::Json;
using vondi::MarkPoint;

namespace {

void checkMarks(const PdfMeasurementEditorController& editor) {
    for (const AnnotationPtr& mark : editor.annotations()) {
        for (const MarkPoint& p : mark->getDefininingPoints()) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1) std::abort();
        }
        const std::string written = mark->toJson().dump();
        const AnnotationPtr read = vondi::Annotation::fromJson(Json::parse(written));
        if (!read || read->toJson().dump() != written) std::abort();
    }
}

std::shared_ptr<vondi::FreeformAnnotation> outline(std::string id, std::vector<MarkPoint> points, bool closed) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{}, std::move(points),
                                                            vondi::AnnotationType::freeform);
    mark->isClosed = closed;
    return mark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int tool = data[0] % 8;
    const Json body = Json::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), nullptr, false);
    if (body.is_discarded()) return 0;

    PdfMeasurementEditorController editor([] { return DrawingLayerTarget{std::string("Walls"), std::nullopt}; }, [] {},
                                          [](const AnnotationPtr&) {}, [](const std::vector<AnnotationPtr>&) {});
    editor.pageSize = {600, 800};
    std::vector<AnnotationPtr> marks{
        std::make_shared<vondi::LinearAnnotation>("l", vondi::AnnotationPaint{}, MarkPoint{0.1, 0.1},
                                                  MarkPoint{0.4, 0.2}, vondi::AnnotationType::line),
        std::make_shared<vondi::RectangleAnnotation>("r", vondi::AnnotationPaint{}, vondi::MarkRect{0.5, 0.5, 0.7, 0.6},
                                                     vondi::AnnotationType::rectangle),
        outline("f", {{0.2, 0.6}, {0.3, 0.6}, {0.3, 0.7}}, true), outline("o", {{0.6, 0.1}, {0.7, 0.2}}, false)};
    editor.startSession(marks, "page", 1, "A1", "result", 100);
    editor.toggleCombinePick("f");

    try {
        switch (tool) {
            case 0:
            case 1: {
                const auto reply = TracedRegionResult::fromJson(body);
                if (tool == 0) {
                    if (!reply.regions.empty()) editor.addTracedRegion(reply.regions.front());
                    editor.addTracedRegions(reply.regions);
                } else {
                    editor.replaceWithCombined(reply.regions, std::string("Combined"));
                }
                break;
            }
            case 2:
                for (const PageSpace& space : PageSpacesResult::fromJson(body).spaces) editor.addPageSpace(space);
                break;
            case 3:
                editor.addOutlinedCorners(OutlinedCornersResult::fromJson(body));
                break;
            case 4:
                for (const FrameRun& run : PageFrame::fromJson(body).runs) editor.addFramedRun(run, run.title());
                break;
            case 5: {
                const auto count = vondi::SymbolCountResult::fromJson(body);
                editor.addCountedSymbols(count.instances, count.identity, "Count", count.picked);
                break;
            }
            default: {
                const auto reply = SnappedMeasurement::fromJson(body);
                for (const AnnotationPtr& mark : editor.annotations()) editor.applySnappedGeometry(mark, reply);
                break;
            }
        }
    } catch (const std::exception&) {
        return 0;
    }
    checkMarks(editor);
    editor.undo();
    editor.redo();
    editor.select(static_cast<MarkIndex>(editor.annotations().size()) - 1);
    editor.beginMove();
    editor.translateSelected({0.3, -0.2});
    editor.resizeSelectedHandle(1, {0.9, 0.9});
    editor.dragBulgeHandle(0, {0.5, 0.5});
    editor.moveLabelBy(0, {0.05, 0.05});
    editor.endMove();
    checkMarks(editor);
    return 0;
}
