#pragma once

// The lookups behind the tender workspace's jumps, apart from the controller:
// where a citation, a measurement or a line-item id leads among the loaded
// files, photos and line items. Synchronous and side-effect free.

#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/platform_api/bim_previews_api.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
struct LineItemCitation;
}

namespace quillory {

// The building-model view a citation names: trimmed and lower-cased, matched
// against iso, top, north, south, east, west in that order; none otherwise.
std::optional<vondi::BimPreviewView> bimPreviewViewFor(const std::optional<std::string>& text);

// Depth-first, each item before its children and the children before the next
// sibling; the first match wins. Null when no item has the id.
vondi::LineItemPtr findLineItemDepthFirst(const std::vector<vondi::LineItemPtr>& items, const std::string& id);

// {id} when the id is set and not empty, else empty.
std::set<std::string> markSetOf(const std::optional<std::string>& annotationId);

// The anchor a measurement reference without one of its own stands for:
// a photo mark, a drawing mark or a whole page, with the id "legacy_<mark>".
vondi::SourceAnchor legacyAnchorFor(const vondi::MeasurementRef& reference);

// The photo-mark anchor of a citation that names a photo and no file, with
// the id "citation_<citation id>".
vondi::SourceAnchor citationPhotoAnchor(const vondi::LineItemCitation& citation);

// Null when the assessment is null or holds no photo with the id.
vondi::AssessmentImagePtr findAssessmentPhoto(const vondi::AssessmentPtr& assessment, const std::string& imageId);

// Both hashes present and different; a missing one cannot show a change.
bool photoSourceIsStale(const vondi::AssessmentImage& photo, const vondi::SourceAnchor& anchor);

// The first file with the id; null entries are skipped.
vondi::AssessmentFilePtr findFileById(const std::vector<vondi::AssessmentFilePtr>& files, const std::string& id);

}  // namespace quillory
