/*
 * Turns a source anchor and a list of files into one navigation result. Anchors with no kind and
 * photo marks with no file id are turned away first; the rest are looked up by file id. Only a
 * found file gets the hash comparison and a page index. No state is kept between calls.
 */
#include "app/core/source_anchors/source_anchor_navigation.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/sha256.h"

#include <algorithm>

namespace quillory {

namespace {

// An absent id and an empty one both give an empty set, so the result never holds a blank id.
std::set<std::string> annotationsOf(const vondi::SourceAnchor& anchor) {
    if (anchor.annotationId && !anchor.annotationId->empty()) return {*anchor.annotationId};
    return {};
}

// A missing hash on either side cannot show a change; an empty or malformed one is missing.
bool isStale(const vondi::AssessmentFile& file, const vondi::SourceAnchor& anchor) {
    return file.file && vondi::contentHashesDiffer(file.file->fileHash, anchor.sourceContentHash);
}

// The page number wins over the sheet number, and with neither the first page is taken. Page 3
// gives index 2.
std::int64_t pageIndexOf(const vondi::SourceAnchor& anchor) {
    const std::int64_t page = anchor.pageNumber.value_or(anchor.cadSheetNumber.value_or(1));
    // Compared before subtracting: the lowest 64-bit number from a reply must not wrap.
    return page < 1 ? 0 : page - 1;
}

}  // namespace

const SourceAnchorNavigator& SourceAnchorNavigator::instance() {
    static const SourceAnchorNavigator navigator;
    return navigator;
}

SourceAnchorNavigation SourceAnchorNavigator::resolve(const vondi::SourceAnchor& anchor,
                                                      const std::vector<vondi::AssessmentFilePtr>& files) const {
    using Status = SourceAnchorNavigationStatus;
    if (!anchor.kind) return {Status::unsupportedKind, nullptr, 0, {}};
    // Has to come before the search: with no file id nothing can match, and the mark would end as
    // missingFile without its annotation.
    if (*anchor.kind == vondi::SourceAnchorKind::assessmentImageAnnotation && !anchor.fileId) {
        return {Status::unsupportedImage, nullptr, 0, annotationsOf(anchor)};
    }
    const auto found = std::find_if(files.begin(), files.end(), [&](const vondi::AssessmentFilePtr& file) {
        return file && anchor.fileId && file->id == *anchor.fileId;
    });
    if (found == files.end()) return {Status::missingFile, nullptr, 0, {}};
    const vondi::AssessmentFilePtr& file = *found;
    return {isStale(*file, anchor) ? Status::staleSource : Status::ready, file, pageIndexOf(anchor),
            annotationsOf(anchor)};
}

}  // namespace quillory
