#pragma once

// One page of a PDF drawing of an assessment file, where quantities are
// measured. The host owns the page index: the viewer asks for another page
// through onPageChanged and follows the index it is given.

#include "app/models/mark_filing.h"
#include "app/screens/assessments/tender/widgets/drawing_layer_target.h"
#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/screens/assessments/tender/widgets/pdf_rendering_scale.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"

typedef struct _cairo cairo_t;

#include <gtkmm/box.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Overlay;
class Widget;
}

namespace vondi {
class AssessmentFile;
class MeasurementCanvas;
struct CanvasRect;
class HttpClientWrapper;
class LineItem;
class LinkedLineItemsIndex;
using LineItemPtr = std::shared_ptr<LineItem>;
}

namespace engine::ui {
class OverlayLayer;
}

namespace engine::ui::pdf {
struct ViewRect;
class Document;
class DocumentRef;
class PdfPageView;
class PdfViewController;
}

namespace quillory {

class DirectSelectOverlay;
class MeasureToolbar;
enum class PdfMeasureTool;
struct DrawingCandidate;
struct PageSpace;
struct PageFrame;
class MeasurementMenu;
class PdfMeasurementEditorController;
class PdfViewControllerViewer;
class ToolStripScroll;
struct DrawPresetRequest;
struct MarkReading;
struct TakeoffSchedule;
struct TakeoffScheduleMark;
struct TakeoffUpdateResult;
struct TakeoffOverlayVisibility;
struct TakeoffOverlayScope;
struct PageAnnotationEntry;
struct AnnotationMutationResult;
struct DrawingDisagreement;
struct MarkSaveLink;
struct ScaleEditResult;
struct ScaleSaveOutcome;
class TenderAssessmentState;

struct DocumentViewerInputs {
    std::string assessmentId;
    std::shared_ptr<const vondi::AssessmentFile> file;
    int pageIndex = 0;  // 0-based
    std::function<void(int pageIndex)> onPageChanged;
    bool followsNavigation = true;
    std::optional<std::string> focusAnnotationId;
};

// Physical page size in millimetres.
struct PageSizeMM {
    double width = 0;
    double height = 0;
    bool operator==(const PageSizeMM&) const = default;
};

class DocumentViewer : public engine::ui::View<Gtk::Box> {
public:
    DocumentViewer(engine::Ref ref, DocumentViewerInputs inputs);
    ~DocumentViewer() override;

    // The host rebuilt the viewer with new inputs.
    void setInputs(DocumentViewerInputs inputs);

    // For the owner's tests and the later concerns of the viewer.
    bool loading() const { return loading_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    int pageCount() const { return pageCount_; }
    const std::map<int, PageSizeMM>& pageSizesMM() const { return pageSizesMM_; }
    const std::shared_ptr<engine::ui::pdf::DocumentRef>& documentRef() const { return documentRef_; }
    bool rangeRetryDone() const { return rangeRetryDone_; }
    double zoom() const { return zoom_; }
    engine::ui::pdf::PdfViewController& pdfController() { return *pdfController_; }

    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;

    bool hasAssessment() const { return !inputs_.assessmentId.empty(); }
    bool measuring() const { return measuring_; }
    bool jumpingToPage() const { return jumpingToPage_; }
    // Times the toolbar and page bar were built.
    int rebuilds() const { return rebuilds_; }
    PdfMeasurementEditorController& editor();
    const std::optional<std::string>& sessionFileId() const { return sessionFileId_; }
    const std::set<std::string>& linkedIds() const { return linkedIds_; }
    const std::optional<ArmedFiling>& armedFiling() const { return armedFiling_; }
    const std::optional<ArmedFiling>& pendingArmedFiling() const { return pendingArmedFiling_; }
    void setPendingArmedFiling(std::optional<ArmedFiling> filing) { pendingArmedFiling_ = std::move(filing); }

    // The layer new marks go into, with its colour; empty without an assessment.
    DrawingLayerTarget drawingLayerTarget();
    // The layers of the assessment's measurements; empty while they load or failed.
    std::vector<MeasurementLayer> drawingLayers();

    // Where the saved-marks loader puts a page's marks (none: the page has no record).
    void adoptPageOverlay(int pageNumber, std::optional<vondi::AnnotationOverlayData> overlay);
    // Opens an editing session of the editor on that page, flushing the pending save first.
    engine::Future<void> startEditingPage(int pageNumber, bool resolveMissingScale);
    // Gives the editor its page record id after a scale change.
    engine::Future<void> refreshEditorPageId(int pageNumber);
    void toggleMeasureMode();

    // Measure mode (document_viewer_measure_mode.cpp).
    MeasureToolbar* measureToolbar() const { return measureToolbar_; }
    const std::shared_ptr<ToolStripScroll>& toolStripScroll() const { return toolStripScroll_; }
    engine::Future<void> exitMeasureMode();
    void deleteSelectedOrBatch();
    engine::Future<void> renameSelectedAnnotation();
    engine::Future<void> setSelectedAnnotationPitch();

    // Direct selection of saved marks (document_viewer_direct_select.cpp).
    bool directSelect() const { return directSelect_; }
    bool ensureDirectSelectSession(int pageNumber);
    engine::Future<void> exitDirectSelect();
    void deleteSelectedDirectly(int pageNumber);
    void toggleOverlayFocus(const std::string& markId);
    DirectSelectOverlay* directSelectOverlay() const { return directSelectOverlay_; }

    // Filing and line-item links (document_viewer_filing.cpp).
    void awaitFiling(const std::vector<vondi::AnnotationPtr>& marks);
    const std::set<std::string>& awaitingFilingIds() const { return awaitingFilingIds_; }
    bool filingOpen() const { return filingOpen_; }
    engine::Future<void> fileMark(std::string markId, std::string label, std::optional<MarkReading> reading = {});
    engine::Future<void> fileArmed(std::string markId, ArmedFiling filing);
    std::vector<vondi::LineItemPtr> lineItemsForMark(const std::string& markId);
    engine::Future<void> showLinkAnnotationDialog(std::string markId);
    engine::Future<void> highlightLineItem(std::optional<std::string> lineItemId);
    const std::set<std::string>& lineItemHighlightIds() const { return lineItemHighlightIds_; }

    // Revealing, editing and deleting marks (document_viewer_reveal.cpp).
    const std::set<std::string>& pendingRevealIds() const { return pendingRevealIds_; }
    engine::Future<void> revealLinkedAnnotations(std::set<std::string> ids);
    engine::Future<void> editPageAnnotation(vondi::AnnotationPtr mark);
    engine::Future<void> deleteAnnotation(vondi::AnnotationPtr mark);
    engine::Future<void> keepMineOnServer(std::string markId);
    // The zoom that shows a target of that size at about 60 % of the view, within the zoom limits.
    static double frameZoom(double viewWidth, double viewHeight, double targetWidth, double targetHeight);

    // Saving (document_viewer_saving.cpp).
    engine::Future<void> loadPageOverlay(int pageNumber);
    // Queues a save of the editor's marks; completes when it has run.
    engine::Future<void> persistEditorAnnotations(std::map<std::string, DrawingDisagreement> keepMine = {});
    void syncOverlayCache(std::vector<vondi::AnnotationPtr> marks, std::optional<std::string> resultId,
                          std::optional<std::string> pageId, int pageNumber, std::optional<std::string> paperFormat,
                          std::optional<double> scaleDenominator);
    // The error toast prefix + ": " + the server's message, or prefix + ".".
    void showPickFailure(const std::exception_ptr& error, const std::string& prefix);
    const std::map<int, std::optional<vondi::AnnotationOverlayData>>& pageOverlays() const { return pageOverlays_; }
    const std::set<int>& failedOverlayPages() const { return failedOverlayPages_; }
    bool editSavePending() const;
    // For the save chain, while this viewer lives.
    void showQuantityOutcome(const AnnotationMutationResult& result, const std::string& action);
    bool showsFile(const std::string& fileId) const;
    void afterMarksSaved();
    void offerFilingForSavedMarks(const std::vector<std::pair<std::string, std::string>>& renamed);

    // The server drawing tools the edit overlay calls (document_viewer_tracing.cpp).
    // One server pick runs at a time: the slot is the editor's pending pick.
    bool claimPick(vondi::MarkPoint point);
    engine::Future<void> traceRegionAt(vondi::MarkPoint point);
    engine::Future<void> fillRegions(std::vector<vondi::MarkPoint> stroke);
    engine::Future<void> traceAlike(vondi::MarkPoint point, std::optional<vondi::MarkRect> box = std::nullopt);
    // The fill tool's size: the label "Sweep", a slider and the size in millimetres.
    Gtk::Widget* fillSizeControl();
    // Sweeps and combined areas (document_viewer_sweeps.cpp).
    engine::Future<void> traceRegionsAlongPath(std::vector<vondi::MarkPoint> stroke, bool asOneTakeOff);
    engine::Future<void> combinePickedRegions(bool cutOut);
    // The picks' status, "Combine" or "Cut out", and "Clear".
    Gtk::Widget* combineFinishControl(bool cutOut);
    // Page spaces, drawing candidates and corner outlines (document_viewer_spaces.cpp).
    bool segmenting() const { return segmenting_; }
    bool candidatesBusy() const { return candidatesBusy_; }
    engine::Future<void> segmentPage();
    void measurePageSpace(const PageSpace& space);
    engine::Future<void> combinePickedSpaces();
    engine::Future<void> loadCandidates();
    void explainRefusedCandidate(const DrawingCandidate& candidate);
    engine::Future<void> fileChosenWalls();
    void toggleWallsView();
    engine::Future<void> outlineFromCorners(std::vector<vondi::MarkPoint> corners);
    Gtk::Widget* pageSpacesControl();
    Gtk::Widget* candidatesControl();
    // Symbol counts and frame runs (document_viewer_counts.cpp).
    engine::Future<void> countSymbols(vondi::MarkPoint point, std::optional<vondi::MarkRect> box = std::nullopt);
    engine::Future<void> frameRun(vondi::MarkPoint point, std::optional<vondi::MarkRect> box = std::nullopt);
    // Find similar, outside measure mode: a tap on a detected symbol highlights its group.
    bool findSimilar() const { return findSimilar_; }
    const std::optional<std::string>& similarName() const { return similarName_; }
    int similarCount() const { return similarCount_; }
    void toggleVisualSearch();
    // The tap of find similar at a position of the page drawn at that size, both in pixels.
    void pickVisualSearchSymbol(int pageNumber, vondi::MarkSize drawnSize, vondi::MarkPoint tap);
    // Hand-drawn shapes placed on the line work, the drawing's outline taken,
    // and box picks reported (document_viewer_placement.cpp).
    void shapeSettled(const vondi::AnnotationPtr& mark);
    engine::Future<void> placeShapeOnDrawing(vondi::AnnotationPtr mark);
    engine::Future<void> useDrawingOutline(std::string markId, DrawingDisagreement disagreement);
    void reportBoxSelection(std::size_t taken);
    void reportBoxDeletion(std::size_t removed);
    const std::set<vondi::AnnotationPtr>& placingShapes() const { return placingShapes_; }

    // Scale (document_viewer_scale.cpp).
    const std::optional<int>& scaleResolvingPage() const { return scaleResolvingPage_; }
    const std::optional<std::string>& scaleStatus() const { return scaleStatus_; }
    engine::Future<void> resolveScale(int pageNumber);
    engine::Future<void> editScale();
    engine::Future<void> applyEditedScale(int pageNumber, ScaleEditResult result);
    std::optional<double> snapRadiusMM();
    std::optional<double> calibrationReferenceFraction();
    std::optional<std::string> resolvedUnitSystem();

    // The take-off schedule of the file (document_viewer_schedule.cpp). One read
    // is kept while it runs and after it succeeded; a failed one is forgotten.
    using ScheduleRead = engine::Future<std::shared_ptr<TakeoffSchedule>>;
    ScheduleRead readTakeoffSchedule(bool refresh = false);
    engine::Future<void> loadTakeoffSchedule(bool refresh = false);
    const std::shared_ptr<TakeoffSchedule>& takeoffSchedule() const { return takeoffSchedule_; }
    bool scheduleScope() const { return popoverScheduleScope_; }
    void setScheduleScope(bool wholeDrawing);
    void openMarkFromSchedule(const TakeoffScheduleMark& mark, const std::set<std::string>& ids);
    void compareMarkWithDrawing(const TakeoffScheduleMark& mark);
    void showMarkOnSheet(std::int64_t pageNumber, std::set<std::string> ids);

    // Page painting and the page overlays (document_viewer_page_painting.cpp).
    TakeoffOverlayScope overlayScope() const;
    TakeoffOverlayVisibility overlayVisibility();
    // Paints what the page shows besides the page itself on a canvas in document
    // space; the visible part, when known, in the same coordinates.
    void paintPageOverlay(vondi::MeasurementCanvas& canvas, const vondi::CanvasRect& pageRect, int pageNumber,
                          const vondi::CanvasRect* visible = nullptr);
    const TakeoffScheduleMark* comparedMark();
    std::optional<std::set<std::string>> highlightedOnSheet();
    // A tap on a page that is not being measured moves measuring there.
    void measureOnPage(int pageNumber);
    const std::optional<std::pair<int, PdfMeasureTool>>& pendingTool() const { return pendingTool_; }
    // The widget laid over the page now; none without one.
    Gtk::Widget* pageOverlayChild(int pageNumber) const;

    // The marks popover (document_viewer_popover.cpp).
    void toggleAnnotationsPopover();
    // A page without marks opens on the whole drawing, unless the scope was just chosen.
    void openAnnotationsPopover(bool keepScope = false);
    void closeAnnotationsPopover();
    void rebuildAnnotationsPopover();
    bool popoverOpen() const { return marksPopover_.has_value(); }
    std::optional<std::vector<PageAnnotationEntry>> currentPageAnnotationEntries();
    // The links of the tree, made again only for another tree.
    std::shared_ptr<const vondi::LinkedLineItemsIndex> linkedIndexFor(const std::vector<vondi::LineItemPtr>& tree);
    std::vector<vondi::AnnotationPtr> marksOnPage(int pageNumber, const vondi::AnnotationOverlayData& data);
    std::set<std::string> combinationIds(const std::string& markId);
    void toggleOverlay(const std::string& markId, bool hidden);
    void toggleLayer(const std::string& layerName);
    void setAllOverlaysVisible(bool visible, const std::vector<PageAnnotationEntry>& entries);

    // Take-off update (document_viewer_takeoff_update.cpp).
    bool updatingTakeoff() const { return updatingTakeoff_; }
    engine::Future<void> updateTakeoff();
    static std::string takeoffUpdateFailureMessage(const std::exception_ptr& error);

private:
    void onMount() override;

    // The shell (document_viewer_shell.cpp): toolbar, page bar, zoom and pages.
    void buildShell();
    void updateToolbar();
    void makeToolbar(std::string frame);
    Gtk::Widget* marksButton() const;
    void buildPageBar();
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();
    void resetZoom();
    void zoomAroundCentre(double zoom);
    const vondi::AnnotationOverlayData* currentOverlay() const;

    // Editing (document_viewer_editing.cpp): sessions, measure mode, the layer
    // target and the selection pushed to the line items.
    void syncSelectedMarkToRows();
    engine::Future<void> enterMeasureMode();
    void armPendingFiling();

    // Measure mode (document_viewer_measure_mode.cpp).
    // Measure mode on, the scale status cleared and a session opened on the page.
    engine::Future<void> measureOnPage(int pageNumber, bool resolveMissingScale);
    engine::Future<void> tearDownMeasureSession();
    engine::Future<void> awaitMeasureTeardown();
    void placeMeasureToolbar();
    engine::Future<void> groupBoxPicks();
    // Floating chips over the page: the armed filing and direct selection.
    void placePageChips();

    // Direct selection (document_viewer_direct_select.cpp).
    Gtk::Widget* buildPageOverlay(int pageIndex);
    void refreshDirectSelectOverlay();
    // The edit overlay or a tap region of each page host (document_viewer_page_painting.cpp).
    void refreshPageOverlayHosts();
    Gtk::Widget* buildEditOverlay(int pageNumber);
    Gtk::Widget* buildTapRegion(int pageNumber, std::function<void(double width, double height, double x, double y)> onTap);
    // What a page's painting needs, read on the main loop; none when the page shows nothing of the viewer's.
    struct PagePaint;
    std::shared_ptr<const PagePaint> pagePaint(const vondi::CanvasRect& pageRect, int pageNumber);
    // The page's painting for a worker: what it needs taken now, painted there.
    std::function<void(cairo_t*)> pagePainting(int pageIndex, const engine::ui::pdf::ViewRect& pageRect);
    // Repaints the pages whose painted inputs changed since they were painted.
    void invalidateChangedPages();
    // The page whose marks the editing layers draw, the page's own painting leaving them out.
    std::optional<int> pageDrawnByEditor() const;
    const std::set<std::string>& usedIds();
    // The editor's page size in points, from the document.
    void sizeEditorToPage(int pageNumber);

    // Filing (document_viewer_filing.cpp).
    engine::Future<void> armDrawPreset(ArmedFiling filing, std::optional<std::string> fileId);
    void refreshAfterFiling();
    void refreshLinks();
    ScheduleRead fetchTakeoffSchedule(std::string assessmentId, std::string fileId);
    void disarmFiling();
    Gtk::Widget* markLineItemsButton(const std::string& markId);
    void openLineItem(const vondi::LineItem& item);

    // Reveal (document_viewer_reveal.cpp).
    int navigatedPageNumber();
    void selectLinkedAnnotation();
    void frameAnnotation(const vondi::AnnotationPtr& mark, int pageNumber);
    void applyPendingFrame();

    // Requests of other views (document_viewer_requests.cpp).
    void listenToProviders();
    // Listens anew when the host gave another assessment or file.
    void followInputSources();
    void onNavigationRequest(const TenderAssessmentState* previous, const TenderAssessmentState& next);
    void handlePendingNavigation();
    void followCurrentDrawPreset();
    void followDrawPreset(const DrawPresetRequest& request);
    void revealMarks(const std::set<std::string>& ids);
    void revealFocus();

    // Server picks (document_viewer_tracing.cpp).
    struct ServerPick {
        std::string assessmentId;
        std::string fileId;
        std::int64_t pageNumber = 0;
    };
    // The preconditions and the claim; none when the pick does not run.
    std::optional<ServerPick> beginPick(vondi::MarkPoint point);
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> pickClient();
    // The viewer is shown and the editor still on the page asked.
    bool pickReplyApplies(const ServerPick& pick);
    // Logs the prefix, page and error; toasts the failure text with the server's message.
    void pickFailed(const char* logPrefix, const char* failureText, const ServerPick& pick,
                    const std::exception_ptr& error);
    engine::Future<void> runTraceAt(vondi::MarkPoint point);
    engine::Future<void> runFill(std::vector<vondi::MarkPoint> stroke);
    engine::Future<void> runAlike(vondi::MarkPoint point, std::optional<vondi::MarkRect> box);
    engine::Future<void> runSweep(std::vector<vondi::MarkPoint> stroke, bool asOneTakeOff);
    engine::Future<void> runCombine(bool cutOut);
    engine::Future<void> runSegment();
    engine::Future<void> runCombineSpaces();
    engine::Future<void> runLoadCandidates();
    engine::Future<void> runFileWalls();
    engine::Future<void> runOutline(std::vector<vondi::MarkPoint> corners);
    std::string pageSpacesStatus();
    std::string candidatesStatus();
    engine::Future<void> runCount(vondi::MarkPoint point, std::optional<vondi::MarkRect> box);
    engine::Future<void> runFrame(vondi::MarkPoint point, std::optional<vondi::MarkRect> box);
    void markEveryRun(const PageFrame& frame);
    engine::Future<void> runPlacement(vondi::AnnotationPtr mark);
    engine::Future<void> runUseOutline(std::string markId, DrawingDisagreement disagreement);
    // The measure toolbar asks for the current tool's control again.
    void refreshToolControl();
    // The current tool's control for the measure toolbar, kept while its state stays.
    Gtk::Widget* toolControl(PdfMeasureTool tool);

    // Document loading (document_viewer_loading.cpp).
    engine::Future<void> loadPdf();
    engine::Future<void> retryPdf();
    void buildDocumentContent();
    Gtk::Widget* buildPageView();
    Gtk::Widget* buildErrorView(const std::string& title, const std::optional<std::string>& detail, const char* name);
    void showProgress(std::int64_t received, std::optional<std::int64_t> total);
    void onViewReady(const std::shared_ptr<engine::ui::pdf::Document>& document);
    void onViewPageChanged(std::optional<int> pageNumber);
    void onViewSizeChanged();
    void onRenderingFailure(const std::string& error, const std::string& stackText);
    void onRenderingRecovered();

    // Concerns that later work fills; they do nothing yet.
    void requestPageOverlays(int pageNumber);
    void refreshPageOverlays();
    void endFindSimilar();
    void onControllerChanged();
    engine::Future<void> flushEditSave();
    void scheduleEditSave();
    void highlightLineItemMarks(const std::optional<std::string>& lineItemId);

    // Saving (document_viewer_saving.cpp).
    engine::Future<void> doLoadPageOverlay(int pageNumber);
    void startPendingSaveOnDispose();

    // Scale (document_viewer_scale.cpp).
    engine::Future<void> resolveStatedScale(int pageNumber, bool readSavedFirst);
    engine::Future<void> refreshSavedScale(int pageNumber);
    engine::Future<void> readSheetScale(int pageNumber);
    void cacheScale(int pageNumber, std::optional<std::string> pageId, std::string paperFormat, double denominator);
    void clearScaleResolving(int pageNumber);
    Gtk::Widget* buildScaleStatus();
    engine::Future<ScaleSaveOutcome> saveScaleToBackend(int pageNumber, std::string paperFormat, double denominator);
    bool editorHasUsableScale();
    bool editorOnPage(int pageNumber);
    vondi::MarkSize physicalSizeOf(int pageNumber) const;

    DocumentViewerInputs inputs_;

    double zoom_ = 1.0;
    std::shared_ptr<engine::ui::pdf::PdfViewController> pdfController_;
    std::shared_ptr<engine::ui::pdf::DocumentRef> documentRef_;
    std::map<int, PageSizeMM> pageSizesMM_;
    bool rangeRetryDone_ = false;
    int pageCount_ = 0;
    bool loading_ = true;
    std::optional<std::string> loadError_;
    bool jumpingToPage_ = false;
    // A page's saved marks; a key without a value: the page has no record.
    std::map<int, std::optional<vondi::AnnotationOverlayData>> pageOverlays_;
    std::map<int, engine::Future<void>> overlayLoads_;
    int overlayGeneration_ = 0;
    std::shared_ptr<PdfMeasurementEditorController> editor_;
    bool measuring_ = false;
    // The page whose edit overlay shows its marks, and the page whose overlay
    // still paints its first image of them on a worker (its own painting shows them meanwhile).
    std::optional<int> editorShowsMarksOn_;
    std::optional<int> editorMarksPendingOn_;
    bool updatingTakeoff_ = false;
    bool directSelect_ = false;
    bool showAllIndexMarks_ = false;
    bool findSimilar_ = false;
    bool segmenting_ = false;
    // Held, not only named: a mark's identity never meets a freed and reused address.
    std::set<vondi::AnnotationPtr> placingShapes_;
    bool candidatesBusy_ = false;
    std::optional<std::string> similarName_;
    int similarCount_ = 0;
    std::optional<int> scaleResolvingPage_;
    std::optional<std::string> scaleStatus_;
    std::optional<std::string> sessionFileId_;
    std::set<std::string> linkedIds_;
    std::set<std::string> pendingRevealIds_;
    std::optional<ArmedFiling> pendingArmedFiling_;
    std::optional<ArmedFiling> armedFiling_;
    std::set<std::string> lineItemHighlightIds_;
    std::optional<std::string> syncedMarkId_;
    std::set<int> failedOverlayPages_;
    engine::Future<void> measureTeardown_;
    std::optional<std::int64_t> revealedNavSequence_;
    std::shared_ptr<ToolStripScroll> toolStripScroll_;
    MeasureToolbar* measureToolbar_ = nullptr;
    // The tool control shown, with the tool and state it was built for.
    Gtk::Widget* toolControl_ = nullptr;
    std::string toolControlKey_;
    engine::Subscription toolControlGone_;
    Gtk::Box* pageChips_ = nullptr;
    std::map<int, Gtk::Box*> pageOverlayHosts_;
    DirectSelectOverlay* directSelectOverlay_ = nullptr;
    // What the direct-select overlay was built from: built again from the same,
    // it would forget the first tap of a double tap.
    struct DirectSelectBasis {
        bool active = false;
        std::vector<vondi::AnnotationPtr> saved;
        int labelDetail = 0;
        std::optional<std::string> unitSystem;
        std::uint32_t highlight = 0;
        bool operator==(const DirectSelectBasis&) const = default;
    };
    DirectSelectBasis directSelectBasis_;
    std::set<std::string> awaitingFilingIds_;
    bool filingOpen_ = false;
    std::shared_ptr<TakeoffSchedule> takeoffSchedule_;
    std::optional<ScheduleRead> takeoffScheduleRead_;
    bool popoverScheduleScope_ = false;
    std::optional<std::uint64_t> marksPopover_;
    engine::ui::OverlayLayer* marksPopoverLayer_ = nullptr;
    std::optional<std::pair<int, PdfMeasureTool>> pendingTool_;
    // The used-id walk, kept while the tree is the same value.
    std::vector<vondi::LineItemPtr> usedIdsTree_;
    std::shared_ptr<const vondi::LinkedLineItemsIndex> linkedIndex_;
    std::vector<vondi::LineItemPtr> linkedIndexTree_;
    std::set<std::string> usedIds_;
    bool usedIdsKnown_ = false;
    // What the pages were last painted from; a page whose basis changes is painted again.
    struct PaintBasis;
    std::shared_ptr<PaintBasis> paintedBasis_;
    // What each page host's child was built for.
    std::map<int, std::string> hostKeys_;
    std::shared_ptr<PdfViewControllerViewer> editOverlayViewer_;
    Gtk::Box* bottomChips_ = nullptr;
    std::unique_ptr<MeasurementMenu> lineItemsMenu_;
    std::optional<std::pair<vondi::AnnotationPtr, int>> pendingFrame_;
    engine::Timer frameTimer_;
    engine::Timer pendingFrameTimer_;

    engine::Timer jumpTimer_;
    engine::Timer editSaveTimer_;
    std::shared_ptr<MarkSaveLink> saveLink_;
    // Expires with the viewer, before its task scope ends.
    std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
    engine::Subscription controllerListener_;
    engine::Subscription editorListener_;
    engine::Subscription firstFrame_;
    std::vector<engine::ListenerHandle> providerListeners_;
    std::string listenedAssessmentId_;
    std::string listenedFileId_;
    bool listenedToProviders_ = false;
    // The measurements' layers, grouped once per value of the list (a shell build asks
    // for them several times, and grouping thousands of marks takes milliseconds).
    std::optional<std::vector<MeasurementLayer>> layersMemo_;
    int rebuilds_ = 0;
    // The toolbar, built once per file and theme; a page turn or an overlay that
    // arrives sets its parts in place (document_viewer_shell.cpp).
    struct ToolbarParts;
    std::shared_ptr<ToolbarParts> toolbar_;
    Gtk::Box* toolbarSlot_ = nullptr;
    Gtk::Box* measureToolbarSlot_ = nullptr;
    Gtk::Box* pageBarSlot_ = nullptr;
    // The page bar as built for this look (page count and theme); a page turn sets its text in place.
    std::string pageBarLook_;
    Gtk::Label* pageBarLabel_ = nullptr;
    Gtk::Widget* pageBarPrevious_ = nullptr;
    Gtk::Widget* pageBarNext_ = nullptr;
    engine::Subscription retryAfterFrame_;
    std::uint64_t loadGeneration_ = 0;
    Gtk::Box* content_ = nullptr;
    Gtk::Overlay* pageArea_ = nullptr;
    engine::ui::pdf::PdfPageView* pageView_ = nullptr;
    // Held while the page view built last is the one shown: a replaced view lives on
    // until idle (past this viewer, too), and its reports must not reach here.
    std::shared_ptr<bool> pageViewToken_;
    Gtk::Label* progress_ = nullptr;
    Gtk::Widget* renderError_ = nullptr;
};

}  // namespace quillory
