#pragma once

// Paints the direct-select overlay while a session is open: the editor's
// marks through the annotation overlay painter, the selected one highlighted,
// and its handles as discs in the highlight colour under a white ring.
// Nothing in reading mode or without marks.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class MeasurementCanvas;
}

namespace quillory {

class PdfMeasurementEditorController;

class DirectSelectPainter {
public:
    static constexpr double kHandleRadius = 5;
    static constexpr double kHandleRingWidth = 1.5;

    DirectSelectPainter(const PdfMeasurementEditorController& controller, std::optional<std::string> unitSystem,
                        std::uint32_t areaLabelColor, std::uint32_t lengthLabelColor, std::uint32_t highlightColor,
                        vondi::MeasurementLabelDetail labelDetail);

    // Repaints on every controller notification, whatever changed.
    bool shouldRepaint() const { return true; }

    void paint(vondi::MeasurementCanvas& canvas, vondi::MarkSize size) const;
    // Only the given marks, with the handles of the selected one when it is
    // among them: what a drag paints over the kept image of the others.
    void paintOnly(vondi::MeasurementCanvas& canvas, vondi::MarkSize size,
                   const std::vector<vondi::AnnotationPtr>& marks, bool handles) const;

private:
    void paintMarks(vondi::MeasurementCanvas& canvas, vondi::MarkSize size, std::vector<vondi::AnnotationPtr> marks,
                    const vondi::AnnotationPtr& selected, bool handles) const;
    void paintHandles(vondi::MeasurementCanvas& canvas, vondi::MarkSize size, const vondi::Annotation& mark) const;

    const PdfMeasurementEditorController& controller_;
    std::optional<std::string> unitSystem_;
    std::uint32_t areaLabelColor_;
    std::uint32_t lengthLabelColor_;
    std::uint32_t highlightColor_;
    vondi::MeasurementLabelDetail labelDetail_;
};

}  // namespace quillory
