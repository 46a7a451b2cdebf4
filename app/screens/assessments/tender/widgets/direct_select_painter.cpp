/*
 * Paints the marks of an editing session by filling an AnnotationOverlayData from the controller
 * on each paint and handing it to the annotation overlay painter, then drawing the selected mark's
 * handles on top. Both public entry points end in paintMarks and differ in which marks they pass
 * and whether the selection counts. The painter keeps just colours, units and label detail of its
 * own; the controller is held by reference and has to outlive it.
 */
#include "app/screens/assessments/tender/widgets/direct_select_painter.h"

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <numbers>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::MarkSize;

DirectSelectPainter::DirectSelectPainter(const PdfMeasurementEditorController& controller,
                                         std::optional<std::string> unitSystem, std::uint32_t areaLabelColor,
                                         std::uint32_t lengthLabelColor, std::uint32_t highlightColor,
                                         vondi::MeasurementLabelDetail labelDetail)
    : controller_(controller),
      unitSystem_(std::move(unitSystem)),
      areaLabelColor_(areaLabelColor),
      lengthLabelColor_(lengthLabelColor),
      highlightColor_(highlightColor),
      labelDetail_(labelDetail) {}

void DirectSelectPainter::paint(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    paintMarks(canvas, size, controller_.annotations(), controller_.selectedAnnotation(), true);
}

void DirectSelectPainter::paintOnly(vondi::MeasurementCanvas& canvas, MarkSize size,
                                    const std::vector<AnnotationPtr>& marks, bool handles) const {
    AnnotationPtr selected = controller_.selectedAnnotation();
    // Compares pointers, not ids: a selected mark that is not this very object in the list is
    // treated as unselected, so it gets neither highlight nor handles.
    if (std::find(marks.begin(), marks.end(), selected) == marks.end()) selected = nullptr;
    paintMarks(canvas, size, marks, selected, handles);
}

void DirectSelectPainter::paintMarks(vondi::MeasurementCanvas& canvas, MarkSize size, std::vector<AnnotationPtr> marks,
                                     const AnnotationPtr& selected, bool handles) const {
    // No page number means no session is open, so there is nothing to describe to the overlay
    // painter.
    if (!controller_.pageNumber() || marks.empty()) return;
    vondi::AnnotationOverlayData data;
    data.pageUid = controller_.pdfPageId().value_or("");
    data.scaleDenominator = controller_.scaleDenominator();
    data.paperFormat = controller_.paperFormat();
    data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(controller_.pageSize);
    data.annotations = std::move(marks);
    vondi::AnnotationIdSet highlighted;
    if (selected) highlighted.insert(selected->id);
    vondi::AnnotationOverlayPainter::paint(canvas, {0, 0, size.width, size.height}, areaLabelColor_, data,
                                           lengthLabelColor_, highlightColor_, 1, selected ? &highlighted : nullptr,
                                           labelDetail_, unitSystem_);
    // Handles come after the marks so that no line or label covers them.
    if (selected && handles) paintHandles(canvas, size, *selected);
}

// Handle positions follow the given size, while the disc radius stays at 5, so handles do not grow
// when the page is drawn larger.
void DirectSelectPainter::paintHandles(vondi::MeasurementCanvas& canvas, MarkSize size,
                                       const vondi::Annotation& mark) const {
    const vondi::CanvasStroke ring{.color = 0xFFFFFFFFu, .width = kHandleRingWidth};
    for (const vondi::MarkPoint& handle : draggableAnnotationHandles(mark, size)) {
        vondi::CanvasPath disc;
        disc.arc(handle.x, handle.y, kHandleRadius, 0, 2 * std::numbers::pi);
        disc.close();
        canvas.fillPath(disc, highlightColor_);
        // Stroked after the fill, or the disc would cover the inner half of its ring.
        canvas.strokePath(disc, ring);
    }
}

}  // namespace quillory
