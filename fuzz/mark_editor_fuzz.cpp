// Arbitrary bytes as a page for the mark editor: 16 bytes of numbers (a
// pointer position, an overlay size, a selection box, a scale, a pitch and
// choices), then a stored mark list whose metadata may hold anything
// ("drawingAgreement", "group", "holes", "pitchDegrees", "pieces", ...). The
// marks open a session; the reads, the picks, the property edits, the
// reconciliation, the hit functions, undo and redo all run. Nothing may
// throw.

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/annotation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

using namespace vondi;
using quillory::PdfMeasurementEditorController;

namespace {

// Most bytes give a number on a scale; the top ones the awkward values.
double number(std::uint8_t byte, double scale) {
    switch (byte) {
    case 255: return std::numeric_limits<double>::quiet_NaN();
    case 254: return std::numeric_limits<double>::infinity();
    case 253: return -1;
    case 252: return 0;
    default: return (static_cast<double>(byte) - 16) * scale;
    }
}

std::vector<AnnotationPtr> readMarks(std::string_view text) {
    std::vector<AnnotationPtr> marks;
    Json root;
    try {
        root = Json::parse(text, JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const std::exception&) {
        return marks;
    }
    if (!root.is_array()) return marks;
    for (const Json& element : root) {
        fuzzing::guarded("Annotation::fromJson", [&] {
            if (AnnotationPtr mark = Annotation::fromJson(element)) marks.push_back(mark);
        });
    }
    return marks;
}

void exercise(const std::uint8_t* d, const std::vector<AnnotationPtr>& marks) {
    const MarkPoint pointer{number(d[0], 8), number(d[1], 8)};
    const MarkSize overlay{number(d[2], 8), number(d[3], 8)};
    const MarkRect box{number(d[4], 1.0 / 200), number(d[5], 1.0 / 200), number(d[6], 1.0 / 200),
                       number(d[7], 1.0 / 200)};
    const double scale = number(d[8], 4);
    const double pitch = number(d[9], 0.5);
    const std::uint8_t choice = d[10];

    PdfMeasurementEditorController editor([&] { return quillory::DrawingLayerTarget{"L", std::nullopt}; }, [] {},
                                          [](const AnnotationPtr&) {}, [](const std::vector<AnnotationPtr>&) {});
    editor.pageSize = {number(d[11], 4), number(d[12], 4)};
    editor.viewSize = overlay;
    const std::optional<double> sessionScale = choice & 1 ? std::optional(scale) : std::nullopt;
    editor.startSession(marks, "page", 1, "A1", "result", sessionScale);

    (void)editor.disagreements();
    (void)editor.changedShapes();
    (void)editor.boundaryPaths();
    for (const AnnotationPtr& mark : marks) {
        (void)PdfMeasurementEditorController::enclosedRing(*mark);
        editor.toggleCombinePick(mark->id);
        (void)quillory::annotationHitKindAt(*mark, pointer, overlay);
        (void)quillory::annotationVertexAt(*mark, pointer, overlay);
        (void)quillory::draggableAnnotationHandles(*mark, overlay);
    }
    (void)editor.combinePickedShapes();
    (void)quillory::topmostAnnotationHit(marks, pointer, overlay);

    // Property edits on a selection and on the box picks, each a step.
    const auto index = static_cast<quillory::MarkIndex>(d[13]) - 2;
    editor.select(index);
    (void)editor.selectedPitchDegrees();
    (void)editor.selectedEnclosesArea();
    editor.setSelectedPitchDegrees(choice & 2 ? std::optional(pitch) : std::nullopt);
    editor.setDrawColor(0xFF000000u | d[14]);
    editor.renameSelected(choice & 4 ? std::optional<std::string>("Run") : std::nullopt);
    editor.setFillMM(pitch);
    (void)editor.thicknessPx(pitch);
    (void)editor.pickIn(box);
    (void)editor.renameBoxPicks("Box");
    (void)editor.groupBoxPicks(std::nullopt);
    if (choice & 8) (void)editor.deleteBoxPicks();
    editor.select(index);
    editor.deleteSelected();
    if (!marks.empty()) editor.replaceAnnotation(marks[d[15] % marks.size()]->id, marks.front());

    // The reply of a save: local ids adopted, the marks as sent adopted back.
    std::vector<std::pair<std::string, std::string>> ids;
    for (const AnnotationPtr& mark : marks) ids.emplace_back(mark->id, "0x" + mark->id);
    editor.adoptAnnotationIds(ids);
    std::vector<AnnotationPtr> sent = editor.annotations();
    (void)editor.adoptSavedAnnotations(marks, sent, "A1", sessionScale);
    quillory::DrawingDisagreement disagreement;
    disagreement.kept = choice & 16;
    editor.flagDisagreement({marks.empty() ? std::string() : marks.back()->id}, disagreement);
    editor.setScale("A1", scale);

    for (int i = 0; i < 3; ++i) {
        editor.undo();
        (void)editor.disagreements();
        (void)editor.changedShapes();
    }
    editor.redo();
    (void)editor.disagreements();
    (void)editor.changedShapes();
    (void)quillory::topmostAnnotationHit(editor.annotations(), pointer, overlay);
    editor.endSession();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kNumbers = 16;
    if (size < kNumbers) return 0;
    const std::vector<AnnotationPtr> marks =
        readMarks(std::string_view(reinterpret_cast<const char*>(data) + kNumbers, size - kNumbers));
    fuzzing::mustNotThrow("mark editor", [&] { exercise(data, marks); });
    return 0;
}
