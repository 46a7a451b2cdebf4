// The tender workspace's jumps between panes: citations, source anchors,
// measurements, the agent's shapes, and the plain selections and highlights.
// All synchronous; every change goes through updateState.

#include "app/services/providers/tender_assessment_provider.h"

#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_navigation_rules.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"

#include <memory>
#include <utility>

namespace quillory {

namespace {

// The meaning of a missing file depends on the caller: a citation with its own anchor passes
// missingFile, one that only names a photo passes missingTarget.
CitationJumpResult citationResultOf(SourceAnchorNavigationStatus status, CitationJumpResult forMissingFile) {
    switch (status) {
        case SourceAnchorNavigationStatus::ready:
        case SourceAnchorNavigationStatus::staleSource:
            // A stale source still counts as a successful jump, because its target is opened all
            // the same.
            return CitationJumpResult::highlightedMeasurement;
        case SourceAnchorNavigationStatus::missingFile:
            return forMissingFile;
        case SourceAnchorNavigationStatus::unsupportedImage:
            return CitationJumpResult::unsupportedImage;
        case SourceAnchorNavigationStatus::unsupportedKind:
            return CitationJumpResult::missingTarget;
    }
    // Reached only for a value outside the enumerators. Without a default label, compilers can
    // warn when a new status is not handled above.
    return CitationJumpResult::missingTarget;
}

// 1-based page numbers from the server; compared before subtracting so the
// lowest 64-bit value cannot wrap.
std::int64_t citationPageIndex(std::optional<std::int64_t> pageNumber) {
    // No page means the first one. Examples: none, 0 and -3 all give index 0, page 1 gives 0 and
    // page 5 gives 4.
    const std::int64_t page = pageNumber.value_or(1);
    return page < 1 ? 0 : page - 1;
}

}  // namespace

AssessmentNavRequest TenderAssessmentController::nextNav(AssessmentNavTarget target) {
    // The counter goes up with every request, so two jumps in a row to the same pane still produce
    // different requests.
    return AssessmentNavRequest{target, ++navigationCounter_};
}

SourceAnchorNavigationStatus TenderAssessmentController::openSourceAnchor(const vondi::SourceAnchor& anchor) {
    if (disposed()) return SourceAnchorNavigationStatus::unsupportedKind;
    // An image annotation without an image id does not qualify and goes on to the navigator below.
    if (anchor.kind == vondi::SourceAnchorKind::assessmentImageAnnotation && anchor.imageId) {
        vondi::AssessmentImagePtr photo = findAssessmentPhoto(state().assessment, *anchor.imageId);
        // Returns before any patch, so an unknown photo leaves the current view as it was.
        if (!photo) return SourceAnchorNavigationStatus::unsupportedImage;
        // Staleness is only recorded; the photo still opens.
        const SourceAnchorNavigationStatus shown = photoSourceIsStale(*photo, anchor)
                                                       ? SourceAnchorNavigationStatus::staleSource
                                                       : SourceAnchorNavigationStatus::ready;
        // The selected file and page are not part of this patch and keep their values behind the
        // photo.
        patchState({.highlightedAnnotationIds = markSetOf(anchor.annotationId),
                     .navigationRequest = std::optional(nextNav(AssessmentNavTarget::measure)),
                     .activeSourceAnchor = std::optional(anchor),
                     .activeBimView = std::optional<vondi::BimPreviewView>(),
                     .activeSourceImage = photo,
                     .sourceNavigationStatus = std::optional(shown)});
        // Returns ready for a stale photo too; the staleness can be read only from
        // sourceNavigationStatus in the state.
        return SourceAnchorNavigationStatus::ready;
    }

    SourceAnchorNavigation target = SourceAnchorNavigator::instance().resolve(anchor, state().files);
    // Without a file only the marks, the anchor and the status are recorded. There is no
    // navigation request, so the pane does not change, and the selected file, page and open photo
    // stay.
    if (!target.file) {
        patchState({.highlightedAnnotationIds = std::move(target.annotationIds),
                     .activeSourceAnchor = std::optional(anchor),
                     .activeBimView = std::optional<vondi::BimPreviewView>(),
                     .sourceNavigationStatus = std::optional(target.status)});
        return target.status;
    }
    // File, page, marks and request change in one patch, so no observer sees the new file with the
    // old page. The empty image closes a photo that was open.
    patchState({.selectedFile = target.file,
                 .selectedPage = target.pageIndex,
                 .highlightedAnnotationIds = std::move(target.annotationIds),
                 .navigationRequest = std::optional(nextNav(AssessmentNavTarget::measure)),
                 .activeSourceAnchor = std::optional(anchor),
                 .activeBimView = std::optional<vondi::BimPreviewView>(),
                 .activeSourceImage = vondi::AssessmentImagePtr(),
                 .sourceNavigationStatus = std::optional(target.status)});
    return target.status;
}

CitationJumpResult TenderAssessmentController::jumpToCitation(const vondi::LineItemCitation& citation) {
    if (disposed()) return CitationJumpResult::missingTarget;
    // The targets are tried from the most specific down: source anchor, line item, BIM page, photo
    // or bare marks, and last a file page. The first one present decides, even if the jump to it
    // then fails.
    if (citation.sourceAnchor) {
        return citationResultOf(openSourceAnchor(*citation.sourceAnchor), CitationJumpResult::missingFile);
    }
    // The dereference relies on hasLineItemTarget() being true only when the id is set.
    if (citation.hasLineItemTarget()) return jumpToLineItem(*citation.lineItemId);

    std::set<std::string> marks = markSetOf(citation.annotationId);
    // A missing id becomes an empty one, so both cases take the same branch below.
    const std::string fileId = citation.fileId.value_or("");

    if (citation.hasBimPageTarget()) {
        vondi::AssessmentFilePtr file = findFileById(state().files, fileId);
        // An unknown file returns before the patch; selection and highlight stay as they were.
        if (!file) {
            vondi::logWarning("jumpToCitation: BIM file " + citation.fileId.value_or("null") + " not found in state");
            return CitationJumpResult::missingFile;
        }
        // A model has no page to jump to, so the index is 0 and the view in activeBimView says
        // what to show. Anchor and photo are emptied because either would belong to an earlier
        // jump.
        patchState({.selectedFile = file,
                     .selectedPage = 0,
                     .highlightedAnnotationIds = std::move(marks),
                     .navigationRequest = std::optional(nextNav(AssessmentNavTarget::measure)),
                     .activeSourceAnchor = std::optional<vondi::SourceAnchor>(),
                     .activeBimView = std::optional(bimPreviewViewFor(citation.bimView)),
                     .activeSourceImage = vondi::AssessmentImagePtr()});
        return CitationJumpResult::documentFile;
    }

    if (fileId.empty()) {
        if (!citation.imageId || citation.imageId->empty()) {
            // Noted before marks is moved into the patch, since the result depends on it.
            const bool any = !marks.empty();
            // An empty set clears the highlight.
            patchState({.highlightedAnnotationIds = std::move(marks)});
            return any ? CitationJumpResult::highlightedMeasurement : CitationJumpResult::missingTarget;
        }
        // The photo is wrapped in an anchor, so that it opens by the same route as a real image
        // anchor, stale check included.
        return citationResultOf(openSourceAnchor(citationPhotoAnchor(citation)), CitationJumpResult::missingTarget);
    }

    vondi::AssessmentFilePtr file = findFileById(state().files, fileId);
    if (!file) {
        vondi::logWarning("jumpToCitation: file " + fileId + " not found in state");
        return CitationJumpResult::missingFile;
    }
    patchState({.selectedFile = file,
                 .selectedPage = citationPageIndex(citation.pageNumber),
                 .highlightedAnnotationIds = std::move(marks),
                 .navigationRequest = std::optional(nextNav(AssessmentNavTarget::measure))});
    // Tells whether the citation named a page. Without one the file opens at index 0 and the
    // result is documentFile.
    return citation.pageNumber ? CitationJumpResult::documentPage : CitationJumpResult::documentFile;
}

CitationJumpResult TenderAssessmentController::jumpToLineItem(const std::string& lineItemId) {
    if (disposed()) return CitationJumpResult::missingTarget;
    // The search covers nested items too. An unknown id changes nothing in the state.
    if (!findLineItemDepthFirst(state().lineItems, lineItemId)) {
        vondi::logWarning("jumpToLineItem: line item " + lineItemId + " not found in state");
        return CitationJumpResult::missingTarget;
    }
    // The token goes up on each jump, so a second jump to the same item still differs from the
    // first and can scroll again.
    patchState({.highlightedLineItemIds = std::set<std::string>{lineItemId},
                 .lineItemScrollToken = state().lineItemScrollToken + 1,
                 .navigationRequest = std::optional(nextNav(AssessmentNavTarget::lineItems))});

    // Neither a later jump nor disposal cancels it: a replaced highlight is
    // left alone, and a controller that went away is not touched.
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    // The lambda captures nothing and takes its values as parameters on purpose: parameters are
    // kept in the coroutine frame, while captures would die with the temporary lambda at the end
    // of this statement, long before the delay is over.
    engine::unawaited([](std::weak_ptr<TenderAssessmentController> weak, std::string id) -> engine::Future<void> {
        co_await engine::delay(lineItemHighlightDuration);
        auto self = weak.lock();
        // If another item was highlighted during the delay, this id is no longer in the set and
        // the newer highlight remains.
        if (!self || self->disposed() || !self->state().highlightedLineItemIds.contains(id)) co_return;
        self->patchState({.highlightedLineItemIds = std::set<std::string>{}});
    }(std::move(weak), lineItemId));
    return CitationJumpResult::lineItem;
}

void TenderAssessmentController::jumpToMeasurement(const vondi::MeasurementRef& reference,
                                                   std::optional<std::set<std::string>> annotationIds) {
    if (disposed()) return;
    // A reference with its own anchor is opened as it stands; annotationIds is used only on the
    // legacy route below.
    if (reference.sourceAnchor) {
        openSourceAnchor(*reference.sourceAnchor);
        return;
    }
    openSourceAnchor(legacyAnchorFor(reference));
    // Must follow openSourceAnchor, which sets marks of its own and would overwrite these. A
    // missing or empty set leaves the anchor's marks in place.
    if (annotationIds && !annotationIds->empty()) patchState({.highlightedAnnotationIds = std::move(*annotationIds)});
}

void TenderAssessmentController::showPdfShapes(const PdfShownShapes& shapes) {
    if (disposed()) return;
    // A temporary reference that carries just the page and the file, so the shapes' page opens by
    // the same route as a measurement.
    vondi::MeasurementRef page("");
    page.pageNumber = shapes.pageNum;
    page.fileId = shapes.fileUid;
    jumpToMeasurement(page);
    // Kept even when the file is not loaded.
    patchState({.shownShapes = std::make_shared<const PdfShownShapes>(shapes)});
}

void TenderAssessmentController::selectFile(vondi::AssessmentFilePtr file) {
    // Fields left out of a patch keep their value, so whatever belonged to the previous document
    // is emptied explicitly here. The navigation request is left out: selecting a file does not
    // switch panes. A null file clears the selection.
    patchState({.selectedFile = std::move(file),
                 .selectedPage = 0,
                 .highlightedAnnotationIds = std::set<std::string>{},
                 .shownShapes = std::shared_ptr<const PdfShownShapes>(),
                 .activeSourceAnchor = std::optional<vondi::SourceAnchor>(),
                 .activeBimView = std::optional<vondi::BimPreviewView>(),
                 .activeSourceImage = vondi::AssessmentImagePtr(),
                 .sourceNavigationStatus = std::optional<SourceAnchorNavigationStatus>()});
}

// The index is 0-based, unlike a citation's page number, and is stored without a range check.
void TenderAssessmentController::selectPage(std::int64_t pageIndex) {
    // An open photo stays open.
    patchState({.selectedPage = pageIndex,
                 .highlightedAnnotationIds = std::set<std::string>{},
                 .shownShapes = std::shared_ptr<const PdfShownShapes>(),
                 .activeSourceAnchor = std::optional<vondi::SourceAnchor>(),
                 .activeBimView = std::optional<vondi::BimPreviewView>(),
                 .sourceNavigationStatus = std::optional<SourceAnchorNavigationStatus>()});
}

// The counterpart of selectFile: the photo takes the place of the file, so the file selection is
// emptied and the page goes back to 0.
void TenderAssessmentController::openImage(vondi::AssessmentImagePtr image) {
    // The agent's shapes stay.
    patchState({.selectedFile = vondi::AssessmentFilePtr(),
                 .selectedPage = 0,
                 .highlightedAnnotationIds = std::set<std::string>{},
                 .activeSourceAnchor = std::optional<vondi::SourceAnchor>(),
                 .activeBimView = std::optional<vondi::BimPreviewView>(),
                 .activeSourceImage = std::move(image),
                 .sourceNavigationStatus = std::optional<SourceAnchorNavigationStatus>()});
}

void TenderAssessmentController::openMeasurement(vondi::AssessmentFilePtr file) {
    // The measurement has its own file and page, separate from the selected ones, so opening it
    // leaves the document selection alone. Page 0 is the first page; no value, as set by
    // closeMeasurement, means that none is open.
    patchState({.measurementFile = std::move(file), .measurementPage = std::optional<std::int64_t>(0)});
}

void TenderAssessmentController::closeMeasurement() {
    patchState({.measurementFile = vondi::AssessmentFilePtr(), .measurementPage = std::optional<std::int64_t>()});
}

void TenderAssessmentController::setCurrentTab(std::int64_t index) { patchState({.currentTabIndex = index}); }

void TenderAssessmentController::highlightLineItems(std::set<std::string> ids) {
    // The same members: no new state, so nothing rebuilds.
    if (disposed() || state().highlightedLineItemIds == ids) return;
    patchState({.highlightedLineItemIds = std::move(ids)});
}

// Replaces the whole set and leaves the agent's shapes in place; clearHighlightedAnnotations
// removes both.
void TenderAssessmentController::setHighlightedAnnotations(std::set<std::string> ids) {
    patchState({.highlightedAnnotationIds = std::move(ids)});
}

void TenderAssessmentController::clearHighlightedAnnotations() {
    patchState({.highlightedAnnotationIds = std::set<std::string>{},
                 .shownShapes = std::shared_ptr<const PdfShownShapes>()});
}

}  // namespace quillory
