// Navigation and highlights between the panes of the tender workspace.
// Placeholders until the real operations land.

#include "app/services/providers/tender_assessment_provider.h"

namespace quillory {

AssessmentNavRequest TenderAssessmentController::nextNav(AssessmentNavTarget target) {
    return {.target = target, .sequence = ++navigationCounter_};
}

CitationJumpResult TenderAssessmentController::jumpToCitation(const vondi::LineItemCitation&) {
    return CitationJumpResult::missingTarget;
}
CitationJumpResult TenderAssessmentController::jumpToLineItem(const std::string&) {
    return CitationJumpResult::missingTarget;
}
SourceAnchorNavigationStatus TenderAssessmentController::openSourceAnchor(const vondi::SourceAnchor&) {
    return SourceAnchorNavigationStatus::unsupportedKind;
}
void TenderAssessmentController::jumpToMeasurement(const vondi::MeasurementRef&, std::optional<std::set<std::string>>) {}
void TenderAssessmentController::showPdfShapes(const PdfShownShapes&) {}
void TenderAssessmentController::selectFile(vondi::AssessmentFilePtr) {}
void TenderAssessmentController::selectPage(std::int64_t) {}
void TenderAssessmentController::openImage(vondi::AssessmentImagePtr) {}
void TenderAssessmentController::openMeasurement(vondi::AssessmentFilePtr) {}
void TenderAssessmentController::closeMeasurement() {}
void TenderAssessmentController::setCurrentTab(std::int64_t) {}
void TenderAssessmentController::highlightLineItems(std::set<std::string>) {}
void TenderAssessmentController::setHighlightedAnnotations(std::set<std::string>) {}
void TenderAssessmentController::clearHighlightedAnnotations() {}

}  // namespace quillory
