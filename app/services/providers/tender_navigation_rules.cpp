/*
 * Resolves what citations, measurements and anchors refer to: it looks up line items, files and
 * photos by id, builds source anchors from older kinds of reference and reads a building view from
 * text. The functions keep no state and change none of their arguments. A failed lookup is
 * reported as a null pointer or none, not as an exception, so callers must test the result before
 * using it.
 */
#include "app/services/providers/tender_navigation_rules.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quillory {

// Blank text counts as no view. Only whole names match once trimmed and lower-cased: " North "
// gives north, while "n" or "northeast" gives none.
std::optional<vondi::BimPreviewView> bimPreviewViewFor(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = vondi::trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    const std::string wanted = vondi::lowerCaseForMatching(trimmed);
    // The views' own names, in the order they are tried; kept here so the
    // holders need not link the preview client for six words.
    static constexpr std::pair<std::string_view, vondi::BimPreviewView::Value> kViews[] = {
        {"iso", vondi::BimPreviewView::iso},     {"top", vondi::BimPreviewView::top},
        {"north", vondi::BimPreviewView::north}, {"south", vondi::BimPreviewView::south},
        {"east", vondi::BimPreviewView::east},   {"west", vondi::BimPreviewView::west},
    };
    for (const auto& [name, view] : kViews) {
        if (name == wanted) return vondi::BimPreviewView(view);
    }
    return std::nullopt;
}

// Visits a parent before its children and the children before the next sibling: for A with
// children B and C, and D below B, the order is A, B, D, C. If an id occurs twice, the first in
// that order wins. The stack points into the tree's own vectors, so they must not change during
// the walk.
vondi::LineItemPtr findLineItemDepthFirst(const std::vector<vondi::LineItemPtr>& items, const std::string& id) {
    // An explicit stack: a tree from the server may nest deeper than the call
    // stack allows. Plain pointers keep the walk of a large tree cheap.
    struct Level {
        // The next sibling to visit and the end of its list; the two being equal means the level
        // is finished.
        const vondi::LineItemPtr* next;
        const vondi::LineItemPtr* end;
    };
    std::vector<Level> stack;
    stack.reserve(16);
    stack.push_back({items.data(), items.data() + items.size()});
    const std::string_view wanted = id;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.end) {
            stack.pop_back();
            continue;
        }
        // Advancing before the descent lets the level resume at the next sibling once the children
        // are done. The item refers to the tree's vector, not to the stack, so it stays valid when
        // a push moves the levels; `level` does not and must not be used after one.
        const vondi::LineItemPtr& item = *level.next++;
        if (!item) continue;
        if (std::string_view(item->id) == wanted) return item;
        const std::vector<vondi::LineItemPtr>& children = item->childLineItems;
        if (!children.empty()) stack.push_back({children.data(), children.data() + children.size()});
    }
    return nullptr;
}

// An empty id is treated like an absent one, so the set never holds an empty id.
std::set<std::string> markSetOf(const std::optional<std::string>& annotationId) {
    if (annotationId && !annotationId->empty()) return {*annotationId};
    return {};
}

// Mark "7" gives the id "legacy_7". Without a mark the id is just "legacy_" whatever the page, so
// it does not identify a page by itself.
vondi::SourceAnchor legacyAnchorFor(const vondi::MeasurementRef& reference) {
    const std::string id = "legacy_" + reference.annotationId;
    vondi::SourceAnchor anchor(id, id);
    // The photo is tested first: a reference with both a photo and a mark points into the photo,
    // not into a PDF.
    if (reference.imageId) {
        anchor.kind = vondi::SourceAnchorKind::assessmentImageAnnotation;
    } else if (!reference.annotationId.empty()) {
        anchor.kind = vondi::SourceAnchorKind::pdfAnnotation;
    } else {
        anchor.kind = vondi::SourceAnchorKind::pdfPage;
    }
    anchor.fileId = reference.fileId;
    anchor.pageId = reference.pageId;
    anchor.imageId = reference.imageId;
    anchor.annotationId = reference.annotationId;
    anchor.pageNumber = reference.pageNumber;
    return anchor;
}

// Sets no file or page, and keeps the photo kind even when the citation names no mark.
vondi::SourceAnchor citationPhotoAnchor(const vondi::LineItemCitation& citation) {
    const std::string id = "citation_" + citation.id;
    vondi::SourceAnchor anchor(id, id);
    anchor.kind = vondi::SourceAnchorKind::assessmentImageAnnotation;
    anchor.imageId = citation.imageId;
    anchor.annotationId = citation.annotationId;
    return anchor;
}

vondi::AssessmentImagePtr findAssessmentPhoto(const vondi::AssessmentPtr& assessment, const std::string& imageId) {
    if (!assessment) return nullptr;
    for (const auto& photo : assessment->images) {
        if (photo && photo->id == imageId) return photo;
    }
    return nullptr;
}

// A photo without an image record is never reported as stale, as there is no hash to compare.
bool photoSourceIsStale(const vondi::AssessmentImage& photo, const vondi::SourceAnchor& anchor) {
    return photo.image && vondi::contentHashesDiffer(photo.image->fileHash, anchor.sourceContentHash);
}

// Null entries are skipped, and the first match wins.
vondi::AssessmentFilePtr findFileById(const std::vector<vondi::AssessmentFilePtr>& files, const std::string& id) {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const vondi::AssessmentFilePtr& file) { return file && file->id == id; });
    return found == files.end() ? nullptr : *found;
}

}  // namespace quillory
