// Arbitrary bytes as a drawing page's save reply (its saved marks, drawing
// disagreements and quantity changes) and, after the first NUL byte, as the
// reply of a scale save. The save reply then goes through the id adoption,
// the editor's adoption of saved marks, the disagreement flags and the new
// fingerprints of a 50-mark session. Readers may refuse with the records'
// failures; nothing after them may throw. The returned marks' save inputs
// must be the same written straight as made through their values.

#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/annotation_mutation_result.h"
#include "app/services/api/api_reply.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace vondi;
using namespace quillory;

namespace {

// Half of them saved ("0x<i>"), half local, of every shape.
std::vector<AnnotationPtr> session() {
    std::vector<AnnotationPtr> marks;
    for (int i = 0; i < 50; ++i) {
        const std::string id = i % 2 ? "annotation_" + std::to_string(i) + "_0" : "0x" + std::to_string(i);
        const double x = 0.01 * i;
        switch (i % 3) {
        case 0:
            marks.push_back(std::make_shared<LinearAnnotation>(id, AnnotationPaint{}, MarkPoint{x, 0.1},
                                                               MarkPoint{x + 0.2, 0.1}, AnnotationType::line));
            break;
        case 1:
            marks.push_back(std::make_shared<RectangleAnnotation>(id, AnnotationPaint{}, MarkRect{x, 0.2, x + 0.1, 0.3},
                                                                  AnnotationType::rectangle));
            break;
        default: {
            auto shape = std::make_shared<FreeformAnnotation>(
                id, AnnotationPaint{}, std::vector<MarkPoint>{{x, 0.4}, {x + 0.1, 0.5}, {x, 0.6}}, AnnotationType::freeform);
            shape->isClosed = true;
            marks.push_back(shape);
        }
        }
    }
    return marks;
}

Json parsed(std::string_view text) {
    try {
        return Json::parse(text, JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const std::exception&) {
        return Json();
    }
}

// The marks' save inputs, with each mark's wire form written straight, must be
// those made through the marks' values, or fail with the same words.
void sameInputsBothWays(const std::vector<AnnotationPtr>& returned) {
    std::vector<AnnotationPtr> marks;
    for (const AnnotationPtr& mark : returned) {
        if (mark) marks.push_back(mark);
    }
    const MarkSize page{2384, 1684};
    std::vector<MarkSaveInput> inputs;
    std::vector<Json> payloads;
    std::string straight;
    std::string byValue;
    try {
        inputs = buildMarkSaveInputs(marks, {}, page, std::string("A1"), 100.0, std::nullopt);
    } catch (const std::exception& e) {
        straight = e.what();
    }
    try {
        const MarkFigures figures = buildFiguresInput(marks, customNamesFromLabels(marks), {}, page, std::string("A1"),
                                                      std::nullopt, 100.0, std::nullopt);
        payloads = buildAnnotationsInput(marks, figures);
    } catch (const std::exception& e) {
        byValue = e.what();
    }
    if (straight != byValue) std::abort();
    if (!straight.empty()) return;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (inputs[i].payload.dump() != payloads[i].dump() || inputs[i].fingerprint != markFingerprint(payloads[i])) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::size_t split = text.find('\0');
    const Json reply = parsed(text.substr(0, split));
    const Json scaleReply = split == std::string_view::npos ? Json() : parsed(text.substr(split + 1));

    ImageMeasurementResultPtr result;
    std::vector<DrawingDisagreement> disagreements;
    AnnotationMutationResult mutation;
    fuzzing::guarded("save reply", [&] {
        if (!reply.is_object()) throw FormatException("not an object");
        result = ImageMeasurementResult::fromJson(reply);
        disagreements = memberList(reply, "drawingDisagreements", ListStyle::strict, DrawingDisagreement::fromBody);
        mutation = AnnotationMutationResult::fromJson(reply);
    });
    fuzzing::guarded("scale reply", [&] { (void)scaleSaveOutcomeOf(scaleReply); });
    if (result) sameInputsBothWays(result->annotations);

    fuzzing::mustNotThrow("mark save", [&] {
        (void)mutation.summary();
        // The session's save inputs and saved fingerprints are the same for every input.
        static const MarkSaveContext context{{2384, 1684}, std::string("A1"), 100.0, std::nullopt,
                                             pdfPhysicalPageSizeMM({2384, 1684})};
        static const std::vector<MarkSaveInput> inputs = markSaveInputsOf(session(), {}, context);
        static const SavedMarks held = [] {
            std::vector<AnnotationPtr> marks = session();
            SavedMarks state(std::vector<AnnotationPtr>(marks.begin(), marks.begin() + 30), std::string("A1"), 100.0);
            ensureFingerprints(state, context);
            return state;
        }();
        static const MarkSaveSelection selection = selectMarksToSave(inputs, *held.fingerprints, {}, context);

        PdfMeasurementEditorController editor([] { return DrawingLayerTarget{}; }, [] {},
                                              [](const AnnotationPtr&) {}, [](const std::vector<AnnotationPtr>&) {});
        editor.pageSize = context.pageSize;
        editor.viewSize = {1000, 706};
        editor.startSession(session(), std::string("p1"), 2, std::string("A1"), std::string("r1"), 100.0);
        std::vector<AnnotationPtr> snapshot = editor.annotations();
        const std::vector<AnnotationPtr> returned = result ? result->annotations : std::vector<AnnotationPtr>{};
        const auto renamed = adoptServerAnnotationIds(snapshot, returned, inputs);
        editor.adoptAnnotationIds(renamed);
        std::vector<AnnotationPtr> sent = snapshot;
        const std::vector<std::string> adopted = editor.adoptSavedAnnotations(returned, sent, std::string("A1"), 100.0);
        const std::unordered_set<std::string> adoptedIds(adopted.begin(), adopted.end());
        for (const DrawingDisagreement& disagreement : disagreements) {
            std::vector<std::string> ids;
            for (const std::string& id : disagreement.annotationIds)
                if (adoptedIds.contains(id)) ids.push_back(id);
            if (!ids.empty()) editor.flagDisagreement(ids, disagreement);
        }
        (void)editor.disagreements();
        // New fingerprints only when the reply changed what the session holds.
        if (returned.empty()) return;
        SavedMarks state = held;
        for (const AnnotationPtr& mark : returned) {
            if (mark) state.measurementsByMark.insert_or_assign(mark->id, mark->measurements);
        }
        const std::vector<MarkSaveInput> after = markSaveInputsOf(snapshot, state.measurementsByMark, context);
        const MarkFingerprints renewed = renewedFingerprints(after, inputs, *state.fingerprints, selection.held);
        if (renewed.size() > snapshot.size()) std::abort();
    });
    return 0;
}
