// Arbitrary bytes as a stored mark list and a metadata object, through the
// measurement label texts, the overlay sources and the visual search, in
// both unit systems. The readers may reject a mark; the texts must never
// throw. The bytes are also a swatch's colour text: read exactly when they
// are "#" and six hexadecimal digits, and written back the same.
//
// Input: a JSON array of marks, or an object {"marks": [...], "metadata":
// {...}, "paper": text, "scale": number, "size": [w, h]}; the metadata
// object is laid over every other mark's own.

#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace vondi;

namespace {

const Json* member(const Json& root, std::string_view key) {
    return root.is_object() ? root.findMember(key) : nullptr;
}

void exercise(const std::vector<AnnotationPtr>& marks, const AnnotationOverlayData& data) {
    for (const char* unitSystem : {"metric", "imperial"}) {
        for (const AnnotationPtr& mark : data.annotations) {
            (void)annotationMeasurementText(*mark, data, unitSystem);
            (void)annotationSavedMeasurementText(*mark, unitSystem);
        }
        for (const AnnotationPtr& mark : data.indexAnnotations) (void)annotationMeasurementText(*mark, data, unitSystem);
        (void)annotationMeasurementTexts(data, unitSystem);
        (void)annotationGroupMeasurementText(data.annotations, data, unitSystem);
        (void)annotationGroupMeasurementText(marks, data, unitSystem);
    }
    for (const AnnotationPtr& mark : data.indexAnnotations) (void)visualSearchMatches(data, *mark);
    for (const AnnotationPtr& mark : marks) (void)visualSearchMatches(data, *mark);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void checkColourText(std::string_view text) {
    const std::optional<std::uint32_t> color = MeasurementSwatch::parseHex(std::string(text));
    const bool wellFormed =
        text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), isHexDigit);
    fuzzing::require(color.has_value() == wellFormed, "parseHex read a text it should not, or missed one",
                     std::string(text));
    if (!color) return;
    fuzzing::require((*color >> 24) == 0xFF, "parseHex gave a colour that is not opaque", std::string(text));
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'F' ? c + 32 : c; });
    fuzzing::require(MeasurementSwatch::hexOf(*color) == lower, "hexOf does not write back the text read",
                     std::string(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    checkColourText(text);
    checkColourText(text.substr(0, 7));
    Json root;
    try {
        root = Json::parse(text, JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const Json::exception&) {
        return 0;
    }
    const Json* stored = root.is_array() ? &root : member(root, "marks");
    std::vector<AnnotationPtr> marks;
    if (stored && stored->is_array()) {
        for (const Json& element : *stored) {
            fuzzing::guarded("Annotation::fromJson", [&] {
                if (AnnotationPtr mark = Annotation::fromJson(element)) marks.push_back(mark);
            });
        }
    }
    if (const Json* metadata = member(root, "metadata"); metadata && metadata->is_object()) {
        for (std::size_t i = 0; i < marks.size(); i += 2) {
            for (const auto& [key, value] : metadata->items()) marks[i]->metadata[key] = value;
        }
    }

    std::optional<std::string> paper = "A1";
    if (const Json* p = member(root, "paper")) paper = p->is_string() ? std::optional(p->stringRef()) : std::nullopt;
    std::optional<double> scale = 100;
    if (const Json* s = member(root, "scale")) scale = s->is_number() ? std::optional(s->get<double>()) : std::nullopt;
    MarkSize pageMM{841, 594};
    if (const Json* s = member(root, "size"); s && s->is_array() && s->size() == 2 && (*s)[0].is_number() &&
                                             (*s)[1].is_number()) {
        pageMM = {(*s)[0].get<double>(), (*s)[1].get<double>()};
    }

    fuzzing::mustNotThrow("measurement texts", [&] {
        auto first = std::make_shared<ImageMeasurementResult>("r1");
        auto second = std::make_shared<ImageMeasurementResult>("r2");
        for (std::size_t i = 0; i < marks.size(); ++i) (i % 3 == 2 ? second : first)->annotations.push_back(marks[i]);
        const AnnotationOverlayData data = annotationOverlayFromResults("page", {first, second}, paper, pageMM, scale);
        exercise(marks, data);
        AnnotationOverlayData paperOnly = data;
        paperOnly.physicalPageSizeMM.reset();
        exercise(marks, paperOnly);
        (void)indexAnnotations(marks);
        (void)cadDerivedAnnotationIds(marks);
        (void)symbolDetectorAnnotationIds(marks);
        AnnotationIdSet some;
        for (std::size_t i = 0; i < marks.size(); i += 2) some.insert(marks[i]->id);
        exercise(marks, filterAnnotationOverlay(data, some));
        if (scale) (void)formatScaleDenominator(*scale);
        (void)paperFormatKey(paper);
    });
    return 0;
}
