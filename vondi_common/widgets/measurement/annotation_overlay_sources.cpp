/*
 * Splits the marks of a page's measurement results into the page's own and those of the drawing
 * index, and merges index detections that share one instance key. annotationOverlayFromResults
 * builds the overlay data from the results, and filterAnnotationOverlay and visualSearchMatches
 * later select from such data by id. The id sets in the data speak about marks in its lists, so a
 * step that drops marks has to narrow the detector ids with them. Nothing is kept between calls,
 * and null results and marks are skipped.
 */
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <unordered_map>

namespace vondi {

namespace {

constexpr std::string_view kIndexSource = "file_index";
constexpr std::string_view kCadPrefix = "cad-";

// A mark without a source counts as the page's own.
bool isIndexMark(const Annotation& mark) { return mark.source && *mark.source == kIndexSource; }

bool hasSymbolDetection(const Annotation& mark) {
    return std::any_of(mark.measurements.begin(), mark.measurements.end(), isSymbolDetection);
}

// The shortest text that reads back the same, −0 written as 0 so that equal
// values always give equal texts.
std::string coordinateText(double value) { return marks::doubleText(value + 0.0); }

MarkRect instanceBox(const Annotation& mark) {
    if (const auto* rectangle = dynamic_cast<const RectangleAnnotation*>(&mark)) return rectangle->rectangle;
    if (const auto* oval = dynamic_cast<const OvalAnnotation*>(&mark)) return oval->boundingRect;
    return mark.getBoundingBox();
}

}  // namespace

// Strips one prefix only: "cad-area" gives "area", and "cad-cad-area" gives "cad-area".
std::optional<std::string> baseMeasurementMethod(const MarkMeasurement& measurement) {
    if (!measurement.method) return std::nullopt;
    std::string_view method = *measurement.method;
    if (method.starts_with(kCadPrefix)) method.remove_prefix(kCadPrefix.size());
    return std::string(method);
}

// An empty optional equals no text, so a measurement without a method is no detection. The name
// counts with and without "cad-" in front.
bool isSymbolDetection(const MarkMeasurement& measurement) {
    return baseMeasurementMethod(measurement) == "kez4-symbol-detector";
}

// A blank group reads as none, so marks whose group is only spaces are never matched with each
// other.
std::optional<std::string> visualSearchGroup(const Annotation& mark) {
    const Json* group = mark.metadata.is_object() ? mark.metadata.findMember("visualSearchGroup") : nullptr;
    if (!group || !group->is_string()) return std::nullopt;
    std::string trimmed(trimWhitespace(group->stringRef()));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// The parts are joined as type:label:left:top:right:bottom. A missing label and a blank one give
// the same key, as do " Door " and "door". Coordinates are compared exactly, so boxes that differ
// by the smallest amount stay two instances.
std::string symbolInstanceKey(const Annotation& mark) {
    const MarkRect box = instanceBox(mark);
    std::string key(mark.type.name());
    key += ':';
    if (mark.label) key += lowerCaseForMatching(trimWhitespace(*mark.label));
    for (double coordinate : {box.left, box.top, box.right, box.bottom}) {
        key += ':';
        key += coordinateText(coordinate);
    }
    return key;
}

std::vector<AnnotationPtr> indexAnnotations(const std::vector<AnnotationPtr>& marks) {
    std::vector<AnnotationPtr> out;
    std::unordered_map<std::string, std::size_t> positions;
    for (const AnnotationPtr& mark : marks) {
        if (!mark) continue;
        if (!hasSymbolDetection(*mark)) {
            out.push_back(mark);
            continue;
        }
        // out.size() is the slot the mark takes if its key is new. For a known key emplace changes
        // nothing and found gives the slot of the mark already kept.
        auto [found, added] = positions.emplace(symbolInstanceKey(*mark), out.size());
        if (added) {
            out.push_back(mark);
            continue;
        }
        AnnotationPtr& kept = out[found->second];
        // The later mark takes over the slot, so the order and the stored positions stay right. Of
        // three equal detections with no group, group "a" and group "b", the second ends up in the
        // first one's place and the third is dropped.
        if (!visualSearchGroup(*kept) && visualSearchGroup(*mark)) kept = mark;
    }
    return out;
}

AnnotationIdSet cadDerivedAnnotationIds(const std::vector<AnnotationPtr>& marks) {
    AnnotationIdSet ids;
    for (const AnnotationPtr& mark : marks) {
        if (!mark) continue;
        const bool cad = std::any_of(mark->measurements.begin(), mark->measurements.end(), [](const MarkMeasurement& m) {
            return m.method && m.method->starts_with(kCadPrefix);
        });
        if (cad) ids.insert(mark->id);
    }
    return ids;
}

// Both conditions are needed: a detection without a group has nothing to be matched by and is left
// out.
AnnotationIdSet symbolDetectorAnnotationIds(const std::vector<AnnotationPtr>& marks) {
    AnnotationIdSet ids;
    for (const AnnotationPtr& mark : marks) {
        if (mark && hasSymbolDetection(*mark) && visualSearchGroup(*mark)) ids.insert(mark->id);
    }
    return ids;
}

AnnotationOverlayData annotationOverlayFromResults(const std::string& pageId,
                                                   const std::vector<ImageMeasurementResultPtr>& results,
                                                   const std::optional<std::string>& paperFormat,
                                                   const MarkSize& pageSizeMM,
                                                   std::optional<double> scaleDenominator) {
    AnnotationOverlayData data;
    data.pageUid = pageId;
    data.scaleDenominator = scaleDenominator;
    data.paperFormat = paperFormat;
    data.physicalPageSizeMM = pageSizeMM;
    std::vector<AnnotationPtr> indexList;
    for (const ImageMeasurementResultPtr& result : results) {
        if (!result) continue;
        // An id once set is not replaced by those of later results.
        if (!data.resultId) data.resultId = result->id;
        for (const AnnotationPtr& mark : result->annotations) {
            if (!mark) continue;
            (isIndexMark(*mark) ? indexList : data.annotations).push_back(mark);
        }
    }
    data.indexAnnotations = indexAnnotations(indexList);
    AnnotationIdSet kept;
    for (const AnnotationPtr& mark : data.indexAnnotations) kept.insert(mark->id);
    data.cadDerivedIds = cadDerivedAnnotationIds(indexList);
    // The ids were gathered before merging, so those of detections that were merged away are taken
    // out here.
    data.symbolDetectorIds = symbolDetectorAnnotationIds(indexList).intersection(kept);
    return data;
}

// The result includes the mark itself when the index list holds it, and is empty for a mark that
// is not in the detector ids.
std::vector<AnnotationPtr> visualSearchMatches(const AnnotationOverlayData& data, const Annotation& mark) {
    if (!data.symbolDetectorIds.contains(mark.id)) return {};
    const std::optional<std::string> group = visualSearchGroup(mark);
    if (!group) return {};
    std::vector<AnnotationPtr> matches;
    for (const AnnotationPtr& candidate : data.indexAnnotations) {
        if (candidate && data.symbolDetectorIds.contains(candidate->id) && visualSearchGroup(*candidate) == group) {
            matches.push_back(candidate);
        }
    }
    return matches;
}

// Page fields are copied unchanged, while both mark lists and both id sets are cut down to the
// given ids. Ids that match no mark have no effect on the lists, whose order stays.
AnnotationOverlayData filterAnnotationOverlay(const AnnotationOverlayData& data, const AnnotationIdSet& ids) {
    AnnotationOverlayData out;
    out.pageUid = data.pageUid;
    out.scaleDenominator = data.scaleDenominator;
    out.paperFormat = data.paperFormat;
    out.physicalPageSizeMM = data.physicalPageSizeMM;
    out.resultId = data.resultId;
    const auto keep = [&](const std::vector<AnnotationPtr>& marks) {
        std::vector<AnnotationPtr> kept;
        for (const AnnotationPtr& mark : marks) {
            if (mark && ids.contains(mark->id)) kept.push_back(mark);
        }
        return kept;
    };
    out.annotations = keep(data.annotations);
    out.indexAnnotations = keep(data.indexAnnotations);
    out.cadDerivedIds = data.cadDerivedIds.intersection(ids);
    out.symbolDetectorIds = data.symbolDetectorIds.intersection(ids);
    return out;
}

}  // namespace vondi
