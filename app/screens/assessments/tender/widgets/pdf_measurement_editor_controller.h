#pragma once

// The mark editor of one drawing page: a working copy of the page's marks
// with the current tool, the selection, the picks made for the server's
// drawing tools, whole-list undo and redo, and the server's disagreements.
// Every point handed in or out is a page fraction; pageSize is in PDF
// points and viewSize is the page's size on screen in logical pixels.
//
// Every change of the marks is one step: a snapshot of the list (the
// pointers, never the marks), the change, the listeners, then onChanged.
// Changes of view state (selection, tool, picks) only notify. Nothing here
// throws.

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_layer_target.h"
#include "app/services/api/drawing_disagreement.h"
#include "engine/async/listenable.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vondi {
struct SymbolInstance;
}  // namespace vondi

namespace quillory {

struct SnappedMeasurement;

// The editor's tools; compared by value only.
enum class PdfMeasureTool {
    select,
    line,
    rectangle,
    polygon,
    corner,
    space,
    candidates,
    magnetic,
    boundary,
    fill,
    alike,
    count,
    frame,
    combine,
    cutOut,
    arc,
    circle,
};

// An index into the marks; may lie outside the list (then it selects nothing).
using MarkIndex = std::ptrdiff_t;

// A mark whose geometry changed since the session opened.
struct ChangedShape {
    vondi::AnnotationPtr after;
    vondi::AnnotationPtr before;
};

// The ring of a picked mark with the holes stored in its metadata.
struct PickedShape {
    std::vector<std::vector<vondi::MarkPoint>> holes;
    std::vector<vondi::MarkPoint> points;
};

// What a copy of a mark changes; the geometry changes when any geometry
// field is given or delta is not zero.
struct MarkCloneOptions {
    std::optional<vondi::MarkPoint> startPoint;
    std::optional<vondi::MarkPoint> endPoint;
    std::optional<vondi::MarkRect> rectangle;
    std::optional<vondi::MarkRect> boundingRect;
    std::optional<std::vector<vondi::MarkPoint>> points;
    vondi::MarkPoint delta;
    std::optional<vondi::AnnotationPaint> paint;
    // Given: the new label, which may be none.
    std::optional<std::optional<std::string>> label;
    std::optional<vondi::Json> metadata;
};

// What a mark asks the snap tool: its points and whether they close.
struct SnapRequest {
    bool closed = false;
    std::vector<vondi::MarkPoint> points;

    bool operator==(const SnapRequest&) const = default;
};

class PdfMeasurementEditorController : public engine::ChangeNotifier {
public:
    using ReadLayerTarget = std::function<DrawingLayerTarget()>;
    using OnChanged = std::function<void()>;
    using OnShapeSettled = std::function<void(const vondi::AnnotationPtr&)>;
    using OnAwaitFiling = std::function<void(const std::vector<vondi::AnnotationPtr>&)>;

    // The eight colours new marks cycle through, 32-bit ARGB.
    static constexpr std::uint32_t kPalette[8] = {0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFFFB8C00,
                                                  0xFF8E24AA, 0xFF0097A7, 0xFFD81B60, 0xFF546E7A};
    static constexpr double kDefaultFillMM = 3.0;
    static constexpr float kNewStrokeWidth = 3.0f;

    PdfMeasurementEditorController(ReadLayerTarget readLayerTarget, OnChanged onChanged,
                                   OnShapeSettled onShapeSettled, OnAwaitFiling onAwaitFiling);

    const ReadLayerTarget readLayerTarget;
    const OnChanged onChanged;
    const OnShapeSettled onShapeSettled;
    const OnAwaitFiling onAwaitFiling;

    // Written by the viewer and the edit overlay directly, without notification.
    vondi::MarkSize pageSize;
    vondi::MarkSize viewSize;

    // ---- Sessions, tools, selection and undo ----

    void startSession(std::vector<vondi::AnnotationPtr> marks, std::optional<std::string> pdfPageId,
                      std::int64_t pageNumber, std::optional<std::string> paperFormat,
                      std::optional<std::string> measurementResultId, std::optional<double> scaleDenominator);
    void endSession();
    void setScale(std::optional<std::string> paperFormat, double scaleDenominator);
    // The page record that the session's page got after the session opened.
    void setPdfPageId(std::optional<std::string> pdfPageId) { pdfPageId_ = std::move(pdfPageId); }
    // The measurement result a save of the session's page created.
    void setMeasurementResultId(std::optional<std::string> id) { measurementResultId_ = std::move(id); }
    void setTool(PdfMeasureTool tool);

    // No range check: an index outside the list selects nothing.
    void select(std::optional<MarkIndex> index);
    void selectById(const std::string& id);
    // None when the stored index lies outside the list.
    std::optional<MarkIndex> selectedIndex() const;
    vondi::AnnotationPtr selectedAnnotation() const;

    std::vector<vondi::AnnotationPtr> annotations() const { return annotations_; }
    // The marks without a copy, for readers of every pointer event; valid
    // until the next change.
    const std::vector<vondi::AnnotationPtr>& annotationsNow() const { return annotations_; }
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    void undo();
    void redo();
    bool hasDraft() const;
    void cancelDrafts();
    void replaceAnnotation(const std::string& id, vondi::AnnotationPtr mark);
    void deleteSelected();
    // A real length in millimetres drawn on screen, in logical pixels; 0
    // without candidates or when their scale or the page width is not above 0.
    double thicknessPx(double mm) const;

    PdfMeasureTool tool() const { return tool_; }
    std::optional<std::int64_t> pageNumber() const { return pageNumber_; }
    const std::optional<std::string>& pdfPageId() const { return pdfPageId_; }
    const std::optional<std::string>& measurementResultId() const { return measurementResultId_; }
    std::optional<double> scaleDenominator() const { return scaleDenominator_; }
    const std::optional<std::string>& paperFormat() const { return paperFormat_; }
    double fillMM() const { return fillMM_; }

    // ---- Colours, layers and properties ----

    // The colour of the next new mark.
    std::uint32_t drawColor() const;
    // Recolours the selected group, or picks the colour for new marks.
    void setDrawColor(std::uint32_t color);
    // Clamped to 0.5 .. 20 mm; a value that is not finite changes nothing.
    void setFillMM(double mm);
    void renameSelected(std::optional<std::string> label);
    std::size_t renameBoxPicks(std::optional<std::string> label);
    std::size_t groupBoxPicks(std::optional<std::string> label);
    std::size_t deleteBoxPicks();
    // None clears it; a pitch that is not finite changes nothing.
    void setSelectedPitchDegrees(std::optional<double> degrees);
    std::optional<double> selectedPitchDegrees() const;

    // ---- Disagreements and reconciliation ----

    // The disagreements still current, in list order: each mark is still the
    // shape the server judged.
    std::vector<std::pair<std::string, DrawingDisagreement>> disagreements() const;
    void flagDisagreement(const std::vector<std::string>& annotationIds, const DrawingDisagreement& disagreement);
    std::vector<ChangedShape> changedShapes() const;
    // Old id to new id, applied in order, everywhere the editor holds a mark.
    void adoptAnnotationIds(const std::vector<std::pair<std::string, std::string>>& ids);
    // Replaces the marks untouched since they were sent by their saved
    // versions; `sent` is changed in place to hold the saved ones. Answers the
    // adopted ids in adoption order.
    std::vector<std::string> adoptSavedAnnotations(const std::vector<vondi::AnnotationPtr>& saved,
                                                   std::vector<vondi::AnnotationPtr>& sent,
                                                   const std::optional<std::string>& paperFormat,
                                                   const std::optional<double>& scaleDenominator);
    std::vector<std::vector<vondi::MarkPoint>> boundaryPaths() const;

    // ---- Picks of candidates, spaces and shapes ----

    const std::optional<DrawingCandidatesResult>& candidates() const { return candidates_; }
    void setCandidates(std::optional<DrawingCandidatesResult> candidates);
    const std::optional<PageSpacesResult>& pageSpaces() const { return pageSpaces_; }
    void setPageSpaces(std::optional<PageSpacesResult> spaces);
    bool wallsView() const { return wallsView_; }
    void setWallsView(bool on);
    const std::optional<vondi::MarkPoint>& pendingPick() const { return pendingPick_; }
    void setPendingPick(std::optional<vondi::MarkPoint> point);

    std::vector<std::string> candidatePicks() const { return candidatePicks_; }
    std::vector<std::int64_t> spacePicks() const { return spacePicks_; }
    std::vector<std::string> combinePicks() const { return combinePicks_; }
    std::vector<std::string> boxPicks() const { return boxPicks_; }

    // False, changing nothing, when the candidate files into no wall.
    bool toggleCandidatePick(const DrawingCandidate& candidate);
    void toggleSpacePick(const PageSpace& space);
    void toggleCombinePick(const std::string& annotationId);
    void clearCandidatePicks();
    void clearSpacePicks();
    void clearBoxPicks();
    // Takes every mark wholly inside the box (right and bottom edges
    // exclusive) with its whole group; answers the number of box picks.
    std::size_t pickIn(const vondi::MarkRect& box);

    std::optional<DrawingCandidate> fileableWallOf(const DrawingCandidate& candidate) const;
    std::optional<DrawingCandidate> candidateAt(vondi::MarkPoint point) const;
    std::optional<CandidateSnap> candidateSnapAt(vondi::MarkPoint point) const;
    std::optional<PageSpace> spaceAt(vondi::MarkPoint point) const;
    std::optional<MarkIndex> markIndexOfWall(const DrawingCandidate& candidate) const;
    std::vector<DrawingCandidate> pickedCandidates() const;
    std::vector<PageSpace> pickedSpaces() const;
    std::vector<PickedShape> combinePickedShapes() const;
    // The outline a mark encloses: a rectangle's corners clockwise from the
    // top-left, a closed or polygon freeform mark's points; none otherwise.
    static std::optional<std::vector<vondi::MarkPoint>> enclosedRing(const vondi::Annotation& mark);
    bool selectedEnclosesArea() const;

    // ---- Drafts ----
    // Each commit is one step that appends one mark and then settles it.

    void beginDraft(vondi::MarkPoint point);
    void updateDraft(vondi::MarkPoint point);
    // The line, rectangle or boundary tool's dragged draft.
    void commitDraft();
    // None, keeping the draft, on an unusable page size or a zero radius.
    vondi::AnnotationPtr commitCircleDraft(vondi::MarkPoint centre, vondi::MarkPoint rim);
    // A polygon's vertex or a corner of the corner tool.
    void addPolygonVertex(vondi::MarkPoint point);
    void updatePolygonCursor(vondi::MarkPoint point);
    void closePolygon();
    // A joint, then alternately a through point and the next joint.
    void addArcPoint(vondi::MarkPoint point);
    bool canCloseArcChain() const;
    bool canCloseArcChainOnFirstJoint() const;
    bool canFinishArcChain() const;
    void closeArcChain();
    void closeArcChainOnFirstJoint();
    // Discards the chain when it cannot be finished open.
    void finishArcChain();
    std::vector<vondi::MarkPoint> draftCorners() const { return draftPoints_; }
    // Empty, keeping them, with fewer than 3 corners.
    std::vector<vondi::MarkPoint> takeDraftCorners();

    const std::optional<vondi::MarkPoint>& draftStart() const { return draftStart_; }
    const std::optional<vondi::MarkPoint>& draftEnd() const { return draftEnd_; }
    const std::optional<vondi::MarkPoint>& draftCursor() const { return cursor_; }
    const std::vector<vondi::AnnotationPiece>& draftPieces() const { return draftPieces_; }
    const std::optional<vondi::MarkPoint>& pendingArcPoint() const { return pendingArcPoint_; }

    // ---- Marks from the server's drawing tools ----
    // Each adder that makes marks is one step and selects the last of them;
    // outlines with fewer than 3 usable points make nothing.

    vondi::AnnotationPtr addPageSpace(const PageSpace& space);
    vondi::AnnotationPtr addOutlinedCorners(const OutlinedCornersResult& outline);
    std::vector<vondi::AnnotationPtr> addFramedRun(const FrameRun& run, const std::string& name);
    // In reading order; the symbol at pickedIndex of the kept ones carries the label.
    std::vector<vondi::AnnotationPtr> addCountedSymbols(const std::vector<vondi::SymbolInstance>& instances,
                                                        const std::string& symbolIdentity, const std::string& name,
                                                        std::int64_t pickedIndex);
    vondi::AnnotationPtr addTracedRegion(const TracedRegion& region);
    std::vector<vondi::AnnotationPtr> addTracedRegions(const std::vector<TracedRegion>& regions);
    // Removes the combine picks and adds the regions in their place.
    std::vector<vondi::AnnotationPtr> replaceWithCombined(const std::vector<TracedRegion>& regions,
                                                          const std::optional<std::string>& name = std::nullopt);

    // ---- Snapping marks to the drawing ----

    // None for an oval or any mark the snap tool cannot place.
    static std::optional<SnapRequest> snapRequest(const vondi::Annotation& mark);
    // Puts the snapped geometry in the place of this very mark object, within
    // the step that made or moved it. False, changing nothing, when the mark
    // is gone or changed, asks nothing, or the reply does not fit it.
    bool applySnappedGeometry(const vondi::AnnotationPtr& mark, const SnappedMeasurement& reply);

    // ---- Moving and reshaping marks ----
    // A drag is one step from beginMove to its end call, recorded only when
    // something moved; inside it marks change with a notification only.

    void beginMove();
    // Ends a drag of shapes, handles, vertices or bulges; places the selected mark again.
    void endMove();
    void endLabelMove();
    // Moves the selected group, kept on the page.
    void translateSelected(vondi::MarkPoint shift);
    // Line ends; rectangle and oval corners top-left, top-right, bottom-left,
    // bottom-right; a freeform mark's joints, or its vertices.
    void resizeSelectedHandle(std::ptrdiff_t handle, vondi::MarkPoint position);
    // One per side of the selected freeform mark.
    std::vector<vondi::MarkPoint> bulgeHandleMidpoints() const;
    void dragBulgeHandle(std::ptrdiff_t side, vondi::MarkPoint position);
    void moveLabelBy(MarkIndex index, vondi::MarkPoint shift);
    // Each is one step of its own.
    void insertVertexOnEdge(std::ptrdiff_t edge, vondi::MarkPoint position);
    void deleteVertex(std::ptrdiff_t vertex);

private:
    friend struct PdfMeasurementEditorControllerAccess;

    using Snapshot = std::vector<vondi::AnnotationPtr>;

    // Mutation protocol.
    void snapshot_();
    void afterMutation_();
    std::string newId_() const;
    void clearDrafts_();
    // Selection, candidates, page spaces, drafts, picks and history: what a
    // session starts and ends without.
    void resetPageState_();
    std::vector<std::size_t> selectedGroupIndices_() const;
    std::vector<std::size_t> groupIndices_(std::optional<MarkIndex> index) const;
    static vondi::AnnotationPtr clone_(const vondi::AnnotationPtr& mark, const MarkCloneOptions& options);
    static vondi::Json withoutSnapRecord_(const vondi::Json& metadata);
    static vondi::MarkPoint clamped_(vondi::MarkPoint point);
    // The selected index when it lies within the list.
    std::optional<std::size_t> validSelection_() const;
    // Restores one snapshot from `from`, keeping the current list on `to`.
    void stepHistory_(std::vector<Snapshot>& from, std::vector<Snapshot>& to);

    // Colours and layers.
    DrawingLayerTarget layerTarget_() const;
    bool pickWins_() const;
    void advancePalette_();
    vondi::AnnotationPaint newPaint_();
    static vondi::AnnotationPtr withPaintColor_(const vondi::AnnotationPtr& mark, std::uint32_t color);
    vondi::Json withCurrentLayer_(const vondi::Json& metadata) const;

    // Disagreements.
    void rememberOpeningShapes_();
    void hydrateDisagreement_(const vondi::AnnotationPtr& mark);
    void recordDisagreement_(const vondi::AnnotationPtr& mark, DrawingDisagreement disagreement);
    void rememberOpeningObjects_();
    std::string reviewDefinition_(const vondi::Annotation& mark) const;
    static std::string adoptionDefinition_(const vondi::Annotation& mark);

    // Picks.
    static std::optional<vondi::MarkRect> normalizedBounds_(const vondi::Annotation& mark);
    void setBoxPicks_(std::vector<std::string> ids);

    // Drafts and marks of the drawing tools.
    std::shared_ptr<vondi::FreeformAnnotation> newFreeform_(std::vector<vondi::MarkPoint> points, bool closed,
                                                            vondi::Json metadata);
    // Appends a drawn mark after its snapshot, with the palette step and,
    // once the draft is cleared by clearDraft, the notification and settle.
    void commitDrawn_(vondi::AnnotationPtr mark, void (PdfMeasurementEditorController::*clearDraft)());
    void clearDragDraft_();
    void clearPointDraft_();
    void clearArcChain_();
    void commitClosedArcChain_(const std::vector<vondi::AnnotationPiece>& pieces);
    std::vector<vondi::MarkPoint> flattenedHandPieces_(const std::vector<vondi::AnnotationPiece>& pieces,
                                                       bool closed) const;
    vondi::AnnotationPiece pieceThrough_(vondi::MarkPoint start, vondi::MarkPoint through,
                                         vondi::MarkPoint end) const;
    vondi::AnnotationPtr annotationFor_(const TracedRegion& region);
    std::vector<vondi::AnnotationPtr> commitRegions_(const std::vector<const TracedRegion*>& regions,
                                                     const std::optional<std::string>& group = std::nullopt);
    // Snapping.
    static vondi::AnnotationPtr asClosedPath_(const vondi::RectangleAnnotation& mark,
                                              std::vector<vondi::MarkPoint> points, vondi::Json metadata);
    static vondi::MarkRect bounds_(const std::vector<vondi::MarkPoint>& points);

    // Moving and reshaping.
    static vondi::MarkRect resizeRect_(const vondi::MarkRect& rect, std::ptrdiff_t handle, vondi::MarkPoint position);
    vondi::AnnotationPtr correctedByHand_(const vondi::AnnotationPtr& mark) const;
    vondi::AnnotationPtr withHandPieces_(const vondi::AnnotationPtr& mark,
                                         const std::vector<vondi::AnnotationPiece>& pieces) const;
    static vondi::Json withDrawnGeometryShifted_(const vondi::Json& metadata, vondi::MarkPoint shift);
    static vondi::Json pieceShifted_(const vondi::Json& piece, vondi::MarkPoint shift);
    static std::optional<std::vector<vondi::MarkPoint>> handJoints_(const vondi::Annotation& mark);
    static bool canDeleteVertexOf_(const vondi::Annotation& mark);
    // A change inside a drag: no snapshot, no save.
    void replaceInDrag_(std::size_t index, vondi::AnnotationPtr mark);
    void endDrag_(bool settle);
    // The selected freeform mark, when it is one, with its index.
    std::optional<std::size_t> selectedFreeform_() const;

    // Ends an adder's step: the last mark selected, the pending pick cleared.
    void finishAdding_(bool advance);

    std::optional<std::uint32_t> pickedColor_;
    // Meaningful only beside pickedColor_; none is a layer like any other.
    std::optional<std::string> pickedColorLayer_;
    std::uint64_t paletteIndex_ = 0;
    std::unordered_map<std::string, std::uint32_t> layerColors_;
    std::optional<std::int64_t> pageNumber_;
    std::optional<std::string> pdfPageId_;
    std::optional<std::string> measurementResultId_;
    std::optional<double> scaleDenominator_;
    std::optional<std::string> paperFormat_;
    PdfMeasureTool tool_ = PdfMeasureTool::select;
    double fillMM_ = kDefaultFillMM;
    std::vector<vondi::AnnotationPtr> annotations_;
    std::vector<std::string> combinePicks_;
    // Insertion-ordered set: the order found, with a membership index.
    std::vector<std::string> boxPicks_;
    std::unordered_set<std::string> boxPickSet_;
    std::optional<MarkIndex> selectedIndex_;
    std::optional<vondi::MarkPoint> draftStart_;
    std::optional<vondi::MarkPoint> draftEnd_;
    std::vector<vondi::MarkPoint> draftPoints_;
    std::optional<vondi::MarkPoint> cursor_;
    std::vector<vondi::AnnotationPiece> draftPieces_;
    std::optional<vondi::MarkPoint> pendingArcPoint_;
    std::vector<Snapshot> undoStack_;
    std::vector<Snapshot> redoStack_;
    std::optional<Snapshot> moveStart_;
    bool moved_ = false;
    std::unordered_map<std::string, vondi::AnnotationPtr> openingShapes_;
    // The objects of openingShapes_: a mark that is one of them is unchanged.
    std::unordered_set<const vondi::Annotation*> openingObjects_;
    // A disagreement with the review definition of the mark it was recorded
    // on, and that mark with the page's scale then: the same object on the
    // same scale needs no new definition.
    struct JudgedMark {
        DrawingDisagreement disagreement;
        std::string definition;
        vondi::AnnotationPtr mark;
        std::optional<double> scaleDenominator;
        std::optional<std::string> paperFormat;
    };
    std::unordered_map<std::string, JudgedMark> disagreements_;
    std::optional<PageSpacesResult> pageSpaces_;
    std::vector<std::int64_t> spacePicks_;
    std::optional<DrawingCandidatesResult> candidates_;
    bool wallsView_ = false;
    std::vector<std::string> candidatePicks_;
    std::optional<vondi::MarkPoint> pendingPick_;
};

}  // namespace quillory
