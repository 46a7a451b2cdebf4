// Arbitrary bytes as two stored mark lists: the photo's current marks, and
// (after the first NUL byte) the marks as last saved, which become the held
// marks. Both go through the conversion to drawables and back, the scaling,
// the figures, the save inputs and the plan. Nothing may throw, and every
// payload and fingerprint must read back as JSON.
//
// Each part: a JSON array of marks, or {"marks": [...], "size": [w, h],
// "paper": text, "scale": number, "units": text}.

#include "app/screens/assessments/widgets/measurement_annotation_converter.h"
#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/screens/assessments/widgets/measurement_scaling_helper.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/annotation.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace vondi;

namespace {

struct Part {
    std::vector<AnnotationPtr> marks;
    MarkSize size{4000, 3000};
    std::optional<std::string> paper = "A4";
    std::optional<double> scale = 100;
    std::optional<std::string> units;
};

const Json* member(const Json& root, std::string_view key) {
    return root.is_object() ? root.findMember(key) : nullptr;
}

Part readPart(std::string_view text) {
    Part part;
    Json root;
    try {
        root = Json::parse(text, JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const std::exception&) {
        return part;
    }
    const Json* stored = root.is_array() ? &root : member(root, "marks");
    if (stored && stored->is_array()) {
        for (const Json& element : *stored) {
            fuzzing::guarded("Annotation::fromJson", [&] {
                if (AnnotationPtr mark = Annotation::fromJson(element)) part.marks.push_back(mark);
            });
        }
    }
    if (const Json* s = member(root, "size"); s && s->is_array() && s->size() == 2 && (*s)[0].is_number() &&
                                             (*s)[1].is_number()) {
        part.size = {(*s)[0].get<double>(), (*s)[1].get<double>()};
    }
    if (const Json* p = member(root, "paper")) part.paper = p->is_string() ? std::optional(p->stringRef()) : std::nullopt;
    if (const Json* s = member(root, "scale")) part.scale = s->is_number() ? std::optional(s->get<double>()) : std::nullopt;
    if (const Json* u = member(root, "units"); u && u->is_string()) part.units = u->stringRef();
    return part;
}

bool readsBack(const std::string& text) {
    try {
        (void)Json::parse(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void checkInputs(const std::vector<MarkSaveInput>& inputs) {
    for (const MarkSaveInput& input : inputs) {
        fuzzing::require(readsBack(input.fingerprint), "fingerprint is not JSON", input.fingerprint);
        // The fingerprint written while building equals the one taken from the payload alone.
        fuzzing::require(markFingerprint(input.payload) == input.fingerprint, "fingerprints differ", input.fingerprint);
        const std::string payload = input.payload.dump();
        fuzzing::require(readsBack(payload), "payload is not JSON", payload);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::size_t split = text.find('\0');
    const Part current = readPart(text.substr(0, split));
    const Part saved = split == std::string_view::npos ? current : readPart(text.substr(split + 1));

    fuzzing::mustNotThrow("photo marks", [&] {
        const MarkSize image = current.size;
        const MarkRect fitted = MeasurementScalingHelper::calculateImageRect(image, {800, 600});
        std::vector<painter::Drawable> drawables =
            MeasurementAnnotationConverter::annotationsToDrawables(current.marks, image);
        drawables = MeasurementScalingHelper::scaleDrawables(drawables, image, image, {800, 600});
        drawables = MeasurementScalingHelper::scaleDrawables(drawables, image, {800, 600}, {333, 1200});
        const std::vector<AnnotationPtr> back =
            MeasurementAnnotationConverter::drawablesToAnnotations(drawables, image, fitted);
        (void)MeasurementAnnotationConverter::drawablesToAnnotations(drawables, image, std::nullopt);

        std::vector<HeldMark> held;
        const std::vector<MarkSaveInput> savedInputs =
            buildMarkSaveInputs(saved.marks, {}, saved.size, saved.paper, saved.scale, saved.units);
        checkInputs(savedInputs);
        for (std::size_t i = 0; i < saved.marks.size(); ++i) {
            held.push_back({savedInputs[i].annotationId, markGeometryKey(*saved.marks[i]), savedInputs[i].fingerprint,
                            saved.marks[i]->measurements});
        }

        for (const std::vector<AnnotationPtr>* marks : {&current.marks, &back}) {
            MeasurementsByMark measurements;
            const std::vector<std::optional<HeldMark>> matched = matchHeldMarks(*marks, held);
            for (std::size_t i = 0; i < marks->size(); ++i) {
                if (matched[i]) measurements[(*marks)[i]->id] = matched[i]->measurements;
                else measurements[(*marks)[i]->id] = (*marks)[i]->measurements;
            }
            for (const std::optional<MarkSize>& physical : {std::optional<MarkSize>(), std::optional(MarkSize{297, 210})}) {
                const std::vector<MarkSaveInput> inputs = buildMarkSaveInputs(
                    *marks, measurements, image, current.paper, current.scale, current.units, {.physicalPageSizeMM = physical});
                checkInputs(inputs);
                const MarkSavePlan plan = planMarkSave(*marks, inputs, held);
                for (const Json& payload : plan.upserts(inputs)) {
                    fuzzing::require(readsBack(payload.dump()), "upsert is not JSON", payload.dump());
                }
                (void)editsHeldForWantOfScale(inputs, current.paper, physical, current.scale);
            }
            for (const AnnotationPtr& mark : *marks) {
                const std::string key = markGeometryKey(*mark);
                fuzzing::require(readsBack(key), "geometry key is not JSON", key);
            }
        }
    });
    return 0;
}
