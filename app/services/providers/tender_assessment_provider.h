#pragma once

// The takeoff workspace of a tender or rapid assessment: the assessment, its
// files, the line-item tree, the agent's summary, what the document pane
// shows and the highlights and navigation requests between the panes. One
// controller per assessment follows the server through a 5 s poll while
// something processes, the assessment's event stream, the chat session's
// runtime status and the files provider.
//
// The controller is defined over several files: loading and live updates
// here (tender_assessment_provider.cpp), uploads and indexing
// (tender_assessment_files.cpp), navigation (tender_assessment_navigation.cpp)
// and line-item edits (tender_assessment_edits.cpp).

#include "app/core/source_anchors/source_anchor_navigation.h"
#include "app/services/api/agent_service.h"
#include "vondi_common/utils/latest_call.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/platform_api/bim_previews_api.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
class PlatformFile;
struct AssessmentEntityChangedEventData;
struct GoAgentEvent;
class SessionRuntimeStatus;
}  // namespace vondi

namespace quillory {

struct AssessmentSummaryResponse;
struct PdfShownShapes;
class ProjectTaskChangeStream;

// --- navigation records ---

enum class AssessmentNavTarget {
    measure,    // the document pane with its marks
    lineItems,  // the line-item list
};

// A request to bring a pane forward; the number tells a new request from one
// a pane has handled already (it rises across both targets).
struct AssessmentNavRequest {
    AssessmentNavTarget target = AssessmentNavTarget::measure;
    std::int64_t sequence = 0;
    bool operator==(const AssessmentNavRequest&) const = default;
};

enum class CitationJumpResult {
    highlightedMeasurement,  // marks are highlighted (drawing, photo or current page)
    documentPage,            // a file is shown at the cited page
    documentFile,            // a file is shown from its first page (also a building model)
    lineItem,                // a line item is highlighted in the list
    missingFile,             // the cited file is not among the assessment's files
    unsupportedImage,        // the cited photo is not among the assessment's photos
    missingTarget,           // the citation names nothing that can be shown
};

// A file dropped on the workspace: its path, and its bytes when the drop
// carried them in memory.
struct DroppedFile {
    std::string path;
    std::optional<vondi::Bytes> bytes;
};

// --- state ---

// Fields that copyWith can set back to none take a nested optional (or an
// optional pointer): an absent outer value keeps the field, an inner none
// clears it.
template <typename T>
using Clearable = std::optional<std::optional<T>>;

struct TenderAssessmentStateChanges;

class TenderAssessmentState {
public:
    // None before the first load and while a load runs.
    vondi::AssessmentPtr assessment;
    // In the order of the files provider.
    std::vector<vondi::AssessmentFilePtr> files;
    vondi::AssessmentFilePtr selectedFile;
    // 0-based, within selectedFile.
    std::int64_t selectedPage = 0;
    // The top-level items of the shared tree; children hang below them.
    std::vector<vondi::LineItemPtr> lineItems;
    std::optional<std::string> allFilesSummary;
    std::optional<SummaryHtmlRenderPayload> summaryRenderPayload;
    std::optional<vondi::RemoteUiDocument> summaryDocument;
    std::optional<vondi::Json> summaryDocumentData;
    std::optional<std::string> summaryContentFormat;
    std::optional<std::string> summaryBodySha256;
    std::optional<vondi::DateTime> summaryUpdatedAt;
    std::optional<std::string> boundProgrammeProjectId;
    // A load, upload or attach is under way.
    bool isLoading = false;
    // An immediate summary run was started and its result has not arrived.
    bool isSummaryGenerating = false;
    // The text of the last failed load, upload or attach.
    std::optional<std::string> error;
    std::int64_t currentTabIndex = 0;
    vondi::AssessmentFilePtr measurementFile;
    std::optional<std::int64_t> measurementPage;
    std::set<std::string> highlightedAnnotationIds;
    // Null when none; shared, never changed once made.
    std::shared_ptr<const PdfShownShapes> shownShapes;
    std::set<std::string> highlightedLineItemIds;
    // Raised by 1 whenever the line-item list must scroll to its highlight.
    std::int64_t lineItemScrollToken = 0;
    std::optional<AssessmentNavRequest> navigationRequest;
    std::optional<vondi::SourceAnchor> activeSourceAnchor;
    std::optional<vondi::BimPreviewView> activeBimView;
    // A photo open as the source instead of a file.
    vondi::AssessmentImagePtr activeSourceImage;
    std::optional<SourceAnchorNavigationStatus> sourceNavigationStatus;

    // Some file is queued, in pre-processing, in progress or indexing.
    bool hasProcessingFiles() const;
    // Files are ready (one succeeded) but the tree has no line items yet.
    bool hasIndexedFilesWithoutScope() const;

    // assessment, files, selectedPage, lineItems, the two flags, the tab, the
    // highlight sets and the scroll token cannot be set back to none: an
    // absent value keeps them. Every other field is cleared by an explicit none.
    TenderAssessmentState copyWith(const TenderAssessmentStateChanges& changes) const;
};

struct TenderAssessmentStateChanges {
    // Null keeps the assessment.
    vondi::AssessmentPtr assessment;
    std::optional<std::vector<vondi::AssessmentFilePtr>> files;
    // A null pointer inside clears the selection.
    std::optional<vondi::AssessmentFilePtr> selectedFile;
    std::optional<std::int64_t> selectedPage;
    std::optional<std::vector<vondi::LineItemPtr>> lineItems;
    Clearable<std::string> allFilesSummary;
    Clearable<SummaryHtmlRenderPayload> summaryRenderPayload;
    Clearable<vondi::RemoteUiDocument> summaryDocument;
    Clearable<vondi::Json> summaryDocumentData;
    Clearable<std::string> summaryContentFormat;
    Clearable<std::string> summaryBodySha256;
    Clearable<vondi::DateTime> summaryUpdatedAt;
    Clearable<std::string> boundProgrammeProjectId;
    std::optional<bool> isLoading;
    std::optional<bool> isSummaryGenerating;
    Clearable<std::string> error;
    std::optional<std::int64_t> currentTabIndex;
    std::optional<vondi::AssessmentFilePtr> measurementFile;
    Clearable<std::int64_t> measurementPage;
    std::optional<std::set<std::string>> highlightedAnnotationIds;
    std::optional<std::shared_ptr<const PdfShownShapes>> shownShapes;
    std::optional<std::set<std::string>> highlightedLineItemIds;
    std::optional<std::int64_t> lineItemScrollToken;
    Clearable<AssessmentNavRequest> navigationRequest;
    Clearable<vondi::SourceAnchor> activeSourceAnchor;
    Clearable<vondi::BimPreviewView> activeBimView;
    std::optional<vondi::AssessmentImagePtr> activeSourceImage;
    Clearable<SourceAnchorNavigationStatus> sourceNavigationStatus;
};

// --- the programme summary refresh ---

// Debounces summary refreshes caused by task changes of the bound project.
class ProgrammeSummaryRefreshDebouncer {
public:
    static constexpr engine::Duration delay = std::chrono::milliseconds(300);

    using CurrentProjectGetter = std::function<std::optional<std::string>()>;

    // Nothing (a pending refresh stays) when the getter does not give the
    // project id; otherwise restarts the 300 ms timer, which refreshes only
    // when the getter still gives the id then.
    void schedule(CurrentProjectGetter currentProjectId, const std::string& projectId, std::function<void()> refresh);
    void dispose();
    bool isPending() const { return timer_.isActive(); }

private:
    engine::Timer timer_;
};

// --- the controller ---

class TenderAssessmentController : public engine::Notifier<TenderAssessmentState, std::string> {
public:
    TenderAssessmentController();
    ~TenderAssessmentController() override;

    static constexpr engine::Duration pollInterval = std::chrono::seconds(5);
    static constexpr engine::Duration lineItemHighlightDuration = std::chrono::seconds(3);

    // --- loading and live updates ---

    // Never fails: a failure lands in `error`. When loads overlap, the one
    // started last decides the state; earlier ones stop at their next wait.
    engine::Future<void> loadAssessment(vondi::AssessmentPtr assessment);
    engine::Future<void> refresh();
    engine::Future<void> refreshLineItems();
    engine::Future<void> refreshSummary();
    // None when nothing was started; never fails.
    engine::Future<std::optional<AssessmentRunDispatch>> regenerateSummary(vondi::ChatDeliverySelection delivery);
    void scheduleProgrammeRefresh(const std::string& projectId);

    // --- uploads and indexing ---

    // Fails only on a batch-level failure; per-file failures land in `error`.
    // Runs to its end when the caller goes first (a screen closing mid-batch).
    engine::Future<void> uploadFiles(std::vector<std::shared_ptr<const vondi::PlatformFile>> files);
    engine::Future<void> uploadXFiles(std::vector<DroppedFile> files);
    engine::Future<void> attachExistingFiles(std::vector<vondi::AssessmentFilePtr> files);
    engine::Future<void> indexFile(std::string fileId);
    engine::Future<void> retryIndexFile(vondi::AssessmentFilePtr file);
    engine::Future<void> deleteFile(vondi::AssessmentFilePtr file);

    // --- navigation and highlights (synchronous) ---

    CitationJumpResult jumpToCitation(const vondi::LineItemCitation& citation);
    CitationJumpResult jumpToLineItem(const std::string& lineItemId);
    SourceAnchorNavigationStatus openSourceAnchor(const vondi::SourceAnchor& anchor);
    void jumpToMeasurement(const vondi::MeasurementRef& reference,
                           std::optional<std::set<std::string>> annotationIds = std::nullopt);
    void showPdfShapes(const PdfShownShapes& shapes);
    void selectFile(vondi::AssessmentFilePtr file);
    void selectPage(std::int64_t pageIndex);
    void openImage(vondi::AssessmentImagePtr image);
    void openMeasurement(vondi::AssessmentFilePtr file);
    void closeMeasurement();
    void setCurrentTab(std::int64_t index);
    void highlightLineItems(std::set<std::string> ids);
    void setHighlightedAnnotations(std::set<std::string> ids);
    void clearHighlightedAnnotations();

    // --- line-item edits ---

    // Applied to the shared tree at once, then saved; a failed save is rolled
    // back and passed on. A non-finite number fails with a ValidationError
    // before anything is applied or sent. Like the delete, it runs to its end
    // (the server's values applied, the tree settled) when the caller goes
    // first, as a row editor or dialog closing before the reply.
    engine::Future<void> updateLineItem(std::string lineItemId, vondi::Json edit);
    // True when the item was deleted; a failure is logged and gives false.
    engine::Future<bool> deleteLineItem(std::string lineItemId);

    // The navigation counter's current value (the last request's number).
    std::int64_t navigationSequence() const { return navigationCounter_; }

protected:
    TenderAssessmentState build(const std::string& assessmentId) override;

private:
    // Every state change goes through here; nothing happens once disposed.
    void updateState(const std::function<TenderAssessmentState(const TenderAssessmentState&)>& change);
    // updateState with current.copyWith(changes).
    void patchState(const TenderAssessmentStateChanges& changes);
    bool disposed() const;
    std::weak_ptr<TenderAssessmentController> weakSelf();

    // Loading.
    engine::Future<vondi::AssessmentPtr> fetchAssessment(vondi::AssessmentPtr given);
    engine::Future<std::vector<vondi::AssessmentFilePtr>> refreshFiles(std::string assessmentId);
    engine::Future<void> syncLineItemsFromProvider();
    engine::Future<void> refreshLineItemsFromApi();
    engine::Future<void> readLineItems(bool forceRefetch);
    void applyFiles(std::vector<vondi::AssessmentFilePtr> files);
    void onFileProcessingFinished();

    // Polling.
    void startPollingIfNeeded();
    void stopPolling();
    void onPollTick();
    engine::Future<void> pollProcessingStatus();

    // The event stream.
    engine::Future<void> startAssessmentSseStream(const std::string& assessmentId);
    void handleAssessmentSseEvent(const vondi::GoAgentEvent& event);
    engine::Future<void> handleTodoEvent(std::string assessmentId);
    engine::Future<void> handleLineItemEvent(vondi::AssessmentEntityChangedEventData data);
    engine::Future<void> handleSummaryEvent(std::string action);

    // The summary.
    engine::Future<std::optional<AssessmentSummaryResponse>> fetchAssessmentSummary(vondi::AssessmentPtr assessment);
    engine::Future<void> loadSummaryInBackground(vondi::AssessmentPtr assessment);
    void applySummary(const AssessmentSummaryResponse& summary, bool endGenerating);
    void handleChatRuntimeStatus(const vondi::SessionRuntimeStatus* previous, const vondi::SessionRuntimeStatus& next);

    // The programme project's task stream.
    void bindProjectTaskStream(const std::optional<std::string>& projectId);
    void onProjectTaskChanged(const std::string& projectId);

    // Line-item edits and uploads, as the public calls run them.
    engine::Future<void> saveLineItemEdit(std::string lineItemId, vondi::Json edit);
    engine::Future<bool> removeLineItem(std::string lineItemId);
    engine::Future<void> applyLineItemEditsLocally(std::vector<vondi::Json> items);
    engine::Future<void> uploadFileBatch(std::vector<std::shared_ptr<const vondi::PlatformFile>> files);

    // Navigation.
    AssessmentNavRequest nextNav(AssessmentNavTarget target);

    std::optional<engine::PeriodicTimer> pollTimer_;
    // A tick is running: later ticks wait for the next period.
    bool pollInFlight_ = false;
    ProgrammeSummaryRefreshDebouncer programmeRefresh_;
    std::shared_ptr<ProjectTaskChangeStream> projectTaskStream_;
    std::int64_t navigationCounter_ = 0;
    // A load that is no longer the latest drops its results.
    vondi::LatestCall loads_;
    // The latest load's ticket: a poll reply that a newer load overtook is dropped.
    vondi::LatestCall::Ticket loadTicket_;
    // Keeps the assessment's event stream member alive, and its events.
    std::optional<engine::ListenerHandle> eventStreamListener_;
    std::optional<engine::Subscription> eventSubscription_;
    std::optional<engine::Future<void>> eventStreamOpened_;

    // --- further members of the files and navigation operations ---
};

// Keyed by assessment id; disposed when no screen or holder watches it.
extern const engine::NotifierFamily<TenderAssessmentController> tenderAssessmentControllerProvider;

// For a "line_item" change: announces it (tree refresh, list, counter) and
// gives true. Anything else does nothing and gives false.
bool notifyTenderLineItemEntityChanged(const engine::Ref& ref, const vondi::AssessmentEntityChangedEventData& data);

}  // namespace quillory
