/*
 * Merges changes into a copy of the workspace state, answers two questions about its files and
 * delays summary refreshes. State values are replaced, not edited: copyWith copies the current
 * value and overwrites the fields for which the changes carry one. The pointers inside are copied
 * as they are, so the old and the new state share files, line items and shapes. The debouncer
 * stands apart and holds nothing but a timer.
 */
#include "app/services/providers/tender_assessment_provider.h"

#include "vondi_common/models/assessment_file.h"

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

// A file without a status counts as idle, as does a status not listed here, so a new enum value
// must be added to the list if it is to count as processing.
bool isProcessingFile(const vondi::AssessmentFilePtr& file) {
    if (!file || !file->status) return false;
    switch (*file->status) {
        case vondi::ProcessingStatus::queued:
        case vondi::ProcessingStatus::inProgress:
        case vondi::ProcessingStatus::inPreProcessing:
        case vondi::ProcessingStatus::indexing:
            return true;
        default:
            return false;
    }
}

template <typename T>
void keepUnlessGiven(T& field, const std::optional<T>& given) {
    if (given) field = *given;
}

// Assigning std::nullopt to a Clearable makes the outer value absent and so keeps the field;
// clearing takes an outer value that holds an empty std::optional<T>.
template <typename T>
void setOrClear(std::optional<T>& field, const Clearable<T>& given) {
    if (given) field = *given;
}

}  // namespace

bool TenderAssessmentState::hasProcessingFiles() const {
    return std::any_of(files.begin(), files.end(), isProcessingFile);
}

// Can hold together with hasProcessingFiles: with one file succeeded, another queued and an empty
// tree, both are true.
bool TenderAssessmentState::hasIndexedFilesWithoutScope() const {
    if (files.empty() || !lineItems.empty()) return false;
    return std::any_of(files.begin(), files.end(), [](const vondi::AssessmentFilePtr& file) {
        return file && file->status && *file->status == vondi::ProcessingStatus::succeeded;
    });
}

TenderAssessmentState TenderAssessmentState::copyWith(const TenderAssessmentStateChanges& c) const {
    TenderAssessmentState next = *this;
    if (c.assessment) next.assessment = c.assessment;
    keepUnlessGiven(next.files, c.files);
    keepUnlessGiven(next.selectedFile, c.selectedFile);
    keepUnlessGiven(next.selectedPage, c.selectedPage);
    keepUnlessGiven(next.lineItems, c.lineItems);
    setOrClear(next.allFilesSummary, c.allFilesSummary);
    setOrClear(next.summaryRenderPayload, c.summaryRenderPayload);
    setOrClear(next.summaryDocument, c.summaryDocument);
    setOrClear(next.summaryDocumentData, c.summaryDocumentData);
    setOrClear(next.summaryContentFormat, c.summaryContentFormat);
    setOrClear(next.summaryBodySha256, c.summaryBodySha256);
    setOrClear(next.summaryUpdatedAt, c.summaryUpdatedAt);
    setOrClear(next.boundProgrammeProjectId, c.boundProgrammeProjectId);
    keepUnlessGiven(next.isLoading, c.isLoading);
    keepUnlessGiven(next.isSummaryGenerating, c.isSummaryGenerating);
    setOrClear(next.error, c.error);
    keepUnlessGiven(next.currentTabIndex, c.currentTabIndex);
    keepUnlessGiven(next.measurementFile, c.measurementFile);
    setOrClear(next.measurementPage, c.measurementPage);
    keepUnlessGiven(next.highlightedAnnotationIds, c.highlightedAnnotationIds);
    keepUnlessGiven(next.shownShapes, c.shownShapes);
    keepUnlessGiven(next.highlightedLineItemIds, c.highlightedLineItemIds);
    keepUnlessGiven(next.lineItemScrollToken, c.lineItemScrollToken);
    setOrClear(next.navigationRequest, c.navigationRequest);
    setOrClear(next.activeSourceAnchor, c.activeSourceAnchor);
    setOrClear(next.activeBimView, c.activeBimView);
    keepUnlessGiven(next.activeSourceImage, c.activeSourceImage);
    setOrClear(next.sourceNavigationStatus, c.sourceNavigationStatus);
    return next;
}

void ProgrammeSummaryRefreshDebouncer::schedule(CurrentProjectGetter currentProjectId, const std::string& projectId,
                                                std::function<void()> refresh) {
    // An empty optional never equals an id, so having no bound project also ends here. Returning
    // before the timer is touched keeps a late event for the previous project from cancelling the
    // current one's refresh.
    if (currentProjectId() != projectId) return;
    // Calls at 0 ms and 200 ms give one refresh, at 500 ms.
    timer_.start(delay, [currentProjectId = std::move(currentProjectId), projectId, refresh = std::move(refresh)] {
        if (currentProjectId() == projectId) refresh();
    });
}

void ProgrammeSummaryRefreshDebouncer::dispose() { timer_.cancel(); }

}  // namespace quillory
