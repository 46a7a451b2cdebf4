// What the viewer paints over each page (the compared outline, the saved
// marks and the agent's shapes) and what it lays over each page: the edit
// overlay of the page being measured, or a tap region.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/document_viewer_painting.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>
#include <glibmm/main.h>
#include <gtkmm/eventbox.h>

#include <cmath>
#include <utility>

namespace quillory {

namespace {

constexpr std::uint32_t kHighlightHalo = 0xFFE6007Eu;

// Copies the ids into the set type that the annotation painter takes.
vondi::AnnotationIdSet idSet(const std::set<std::string>& ids) {
    vondi::AnnotationIdSet out;
    for (const std::string& id : ids) out.insert(id);
    return out;
}

// Gives null for an empty set, so the painter gets no filter rather than an empty one. The pointer
// refers to the caller's set, which must outlive the paint call.
const vondi::AnnotationIdSet* orNone(const vondi::AnnotationIdSet& set) { return set.empty() ? nullptr : &set; }

// The edit overlay's counterpart of orNone: an empty set becomes no value, and a filled one is
// copied so the overlay owns it.
std::optional<vondi::AnnotationIdSet> optionalSet(const std::set<std::string>& ids) {
    if (ids.empty()) return std::nullopt;
    return idSet(ids);
}

// Scales about the origin, so the position moves along with the size: 10, 20, 30, 40 at k = 2
// becomes 20, 40, 60, 80.
vondi::CanvasRect scaled(const vondi::CanvasRect& r, double k) { return {r.left * k, r.top * k, r.right * k, r.bottom * k}; }

}  // namespace

// What a page was painted from: a page painted again only when one of these changed.
struct DocumentViewer::PaintBasis {
    TakeoffOverlayVisibility visibility;
    std::set<std::string> highlighted;
    // Shapes and schedule are compared by address and never read through these pointers; another
    // object in their place counts as a change.
    const void* shapes = nullptr;
    const void* schedule = nullptr;
    bool showAll = false;
    // Kept because the set of used marks is worked out from this tree.
    std::vector<vondi::LineItemPtr> tree;
    std::optional<int> editedPage;
    std::optional<std::string> unitSystem;
    // For each page number, the annotations and the index annotations, so that a change in one
    // page's marks repaints that page alone.
    std::map<int, std::pair<std::vector<vondi::AnnotationPtr>, std::vector<vondi::AnnotationPtr>>> marks;
};

TakeoffOverlayScope DocumentViewer::overlayScope() const {
    return {inputs_.assessmentId, inputs_.file ? inputs_.file->id : std::string()};
}

TakeoffOverlayVisibility DocumentViewer::overlayVisibility() {
    // Providers can't be read without a mounted container, so default visibility stands in.
    if (!containerRef().mounted()) return {};
    return read(takeoffOverlayVisibilityProvider(overlayScope()));
}

// The mark belongs to the schedule, so the pointer is for immediate use; pagePaint copies the mark
// into its snapshot. Null when there is no schedule or no mark is being compared.
const TakeoffScheduleMark* DocumentViewer::comparedMark() {
    if (!takeoffSchedule_) return nullptr;
    const TakeoffOverlayVisibility visibility = overlayVisibility();
    if (!visibility.comparedMarkId) return nullptr;
    return takeoffSchedule_->markById(*visibility.comparedMarkId);
}

// No value covers four cases alike: no assessment, not mounted, nobody signed in, and nothing
// highlighted. Callers therefore never get an empty set.
std::optional<std::set<std::string>> DocumentViewer::highlightedOnSheet() {
    if (!hasAssessment() || !containerRef().mounted()) return std::nullopt;
    try {
        const std::set<std::string>& ids = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).highlightedAnnotationIds;
        if (ids.empty()) return std::nullopt;
        return ids;
    } catch (const engine::SignedOutError&) {
        return std::nullopt;
    }
}

const std::set<std::string>& DocumentViewer::usedIds() {
    // Static, so that the reference returned for the empty cases stays valid after the call.
    static const std::set<std::string> none;
    if (!hasAssessment() || !containerRef().mounted()) return none;
    try {
        const std::vector<vondi::LineItemPtr>& tree = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).lineItems;
        // The walk goes over the whole tree: done once per tree value.
        if (!usedIdsKnown_ || tree != usedIdsTree_) {
            // The tree is stored beside its result as the key for the next call. usedIdsKnown_
            // makes the first call do the walk even when the tree equals the still empty
            // usedIdsTree_.
            usedIdsTree_ = tree;
            usedIds_ = usedAnnotationIds(tree);
            usedIdsKnown_ = true;
        }
        return usedIds_;
    } catch (const engine::SignedOutError&) {
        return none;
    }
}

// Everything a page's painting reads, copied: it may be painted on a worker.
struct DocumentViewer::PagePaint {
    vondi::CanvasRect pageRect;
    double zoom = 1;
    std::uint32_t errorColor = 0;
    std::uint32_t areaColor = 0;
    std::uint32_t lengthColor = 0;
    std::uint32_t primaryColor = 0;
    // A copy, so the painting does not depend on the schedule staying alive.
    std::optional<TakeoffScheduleMark> compared;
    std::optional<vondi::AnnotationOverlayData> marks;
    vondi::AnnotationIdSet highlighted, used, hiddenLayers, hidden, shown, focused;
    bool showAllIndex = false;
    vondi::MeasurementLabelDetail labelDetail{};
    std::optional<std::string> unitSystem;
    vondi::AnnotationOverlayData shapes;
    // Ids of the agent's shapes; passed as the highlighted set, so every shape is drawn as
    // highlighted, in the primary color.
    vondi::AnnotationIdSet shapeIds;

    // Paints from the bottom up: the compared outline, the saved marks, then the agent's shapes. A
    // null visible rectangle means no clipping.
    void paint(vondi::MeasurementCanvas& canvas, const vondi::CanvasRect* visible) const {
        if (compared) {
            canvas.save();
            // The canvas shrinks by the zoom while the rectangles grow by it, so the outline lands
            // in the same place but its line widths count in screen units. At zoom 2 a page 600
            // wide is drawn as 1200 on a halved canvas, and a line of width 2 covers 1 page unit.
            // The division needs a zoom above zero, which pagePaint ensures.
            canvas.scale(1 / zoom, 1 / zoom);
            std::optional<vondi::CanvasRect> seen;
            if (visible) seen = scaled(*visible, zoom);
            // seen holds the scaled rectangle for the length of the call, since the painter takes
            // its address.
            paintComparedOutline(canvas, scaled(pageRect, zoom), *compared, errorColor, seen ? &*seen : nullptr);
            canvas.restore();
        }
        if (marks) {
            vondi::AnnotationOverlayFilters filters;
            // The filters point into this object's own sets, which stay unchanged while it paints.
            filters.focusedAnnotationIds = orNone(focused);
            filters.hiddenAnnotationIds = orNone(hidden);
            filters.hiddenLayers = orNone(hiddenLayers);
            filters.shownAnnotationIds = orNone(shown);
            filters.usedIndexAnnotationIds = orNone(used);
            filters.showAllIndexAnnotations = showAllIndex;
            if (visible) filters.clip = *visible;
            vondi::AnnotationOverlayPainter::paint(canvas, pageRect, areaColor, *marks, lengthColor, kHighlightHalo, zoom,
                                                   orNone(highlighted), labelDetail, unitSystem, filters);
        }
        // No filters go with the shapes, so hidden layers and hidden marks do not affect them.
        if (!shapes.annotations.empty())
            vondi::AnnotationOverlayPainter::paint(canvas, pageRect, areaColor, shapes, lengthColor, primaryColor, zoom,
                                                   &shapeIds, labelDetail, unitSystem);
    }
};

// Takes the snapshot that PagePaint::paint later works from. All provider, theme and controller
// reads happen here, so that the painting itself needs none of them. Null means the viewer has
// nothing to paint on this page.
std::shared_ptr<const DocumentViewer::PagePaint> DocumentViewer::pagePaint(const vondi::CanvasRect& pageRect, int pageNumber) {
    // The editing layers draw the page being edited.
    if (pageDrawnByEditor() == pageNumber) return nullptr;
    auto out = std::make_shared<PagePaint>();
    out->pageRect = pageRect;
    double zoom = pdfController_->ready() ? pdfController_->transform().scale : 1.0;
    // A zoom that is NaN, infinite, zero or negative would break the 1 / zoom in paint, so it
    // falls back to 1.
    if (!std::isfinite(zoom) || !(zoom > 0)) zoom = 1;
    out->zoom = zoom;
    const auto& theme = viewers::themeOf(*this);
    const vondi::AppSemanticColors semantic = vondi::semanticColors(*this);
    out->errorColor = theme.colorScheme.error;
    out->areaColor = semantic.statusPending;
    out->lengthColor = semantic.statusOpen;
    out->primaryColor = theme.colorScheme.primary;
    const TakeoffOverlayVisibility visibility = overlayVisibility();
    out->labelDetail = visibility.labelDetail;
    out->unitSystem = resolvedUnitSystem();

    // The outline is wanted only on the mark's own page, and only if the mark has a rival outline
    // to compare.
    if (const TakeoffScheduleMark* mark = comparedMark(); mark && mark->hasRivalOutline() && mark->page == pageNumber)
        out->compared = *mark;

    const TenderAssessmentState* state = nullptr;
    if (hasAssessment() && containerRef().mounted()) {
        try {
            state = &read(tenderAssessmentControllerProvider(inputs_.assessmentId));
            out->highlighted = idSet(state->highlightedAnnotationIds);
        } catch (const engine::SignedOutError&) {
            // With nobody signed in, highlights and the agent's shapes are dropped, while the
            // saved marks below are still painted from pageOverlays_.
            state = nullptr;
        }
    }

    const auto at = pageOverlays_.find(pageNumber);
    if (at != pageOverlays_.end() && at->second && at->second->hasAnnotations()) {
        // The overlay data is copied into the snapshot, so the physical size added next does not
        // alter the data held in pageOverlays_.
        vondi::AnnotationOverlayData& data = out->marks.emplace(*at->second);
        if (const auto size = pageSizesMM_.find(pageNumber); size != pageSizesMM_.end())
            data.physicalPageSizeMM = vondi::MarkSize{size->second.width, size->second.height};
        // These sets steer the saved marks alone, so they are filled only when the page has some.
        out->used = idSet(usedIds());
        out->hiddenLayers = idSet(visibility.hiddenLayers);
        out->hidden = idSet(visibility.hiddenOverlayIds);
        out->shown = idSet(visibility.shownOverlayIds);
        out->focused = idSet(visibility.focusedOverlayIds);
        out->showAllIndex = showAllIndexMarks_;
    }

    // The shapes name one file and one page; on any other file or page they are left out.
    if (state && state->shownShapes && inputs_.file && state->shownShapes->fileUid == inputs_.file->id &&
        state->shownShapes->pageNum == pageNumber) {
        out->shapes.pageUid = "shown-" + std::to_string(pageNumber);
        for (const vondi::Json& json : state->shownShapes->shapes) {
            const std::optional<PdfShownShape> shape = PdfShownShape::fromJson(json);
            // A shape that cannot be read from its JSON is skipped, and the rest are still
            // painted.
            if (!shape) continue;
            auto mark = shape->toAnnotation(theme.colorScheme.primary);
            // The id is taken before the next line moves the mark away.
            out->shapeIds.insert(mark->id);
            out->shapes.annotations.push_back(std::move(mark));
        }
    }
    // With none of the three layers present the caller gets null and can skip the page's painting
    // altogether.
    if (!out->compared && !out->marks && out->shapes.annotations.empty()) return nullptr;
    return out;
}

std::function<void(cairo_t*)> DocumentViewer::pagePainting(int pageIndex, const engine::ui::pdf::ViewRect& rect) {
    // Turns origin and size into edges, and the index into a page number: x 10, y 20, width 100,
    // height 50 become 10, 20, 110, 70.
    std::shared_ptr<const PagePaint> paint = pagePaint({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, pageIndex + 1);
    if (!paint) return {};
    // The closure owns the snapshot and does not capture the viewer, so it can run on a worker
    // while the viewer changes.
    return [paint = std::move(paint)](cairo_t* cr) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The clip extents come in the context's current coordinates and tell which part is being
        // drawn, so that painting can leave out the rest.
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        const vondi::CanvasRect visible{x0, y0, x1, y1};
        // The canvas lives inside the callback because it uses the lent cache and must not outlast
        // the loan.
        vondi::LabelLayoutCache::lendWorkerCache([&](vondi::LabelLayoutCache& layouts) {
            vondi::CairoMeasurementCanvas canvas(cr, layouts);
            paint->paint(canvas, &visible);
        });
    };
}

// Paints the same snapshot directly onto a given canvas. Nothing is drawn when pagePaint finds
// nothing for the page.
void DocumentViewer::paintPageOverlay(vondi::MeasurementCanvas& canvas, const vondi::CanvasRect& pageRect, int pageNumber,
                                      const vondi::CanvasRect* visible) {
    if (const std::shared_ptr<const PagePaint> paint = pagePaint(pageRect, pageNumber)) paint->paint(canvas, visible);
}

// Tells which page the editing layers draw, so that pagePaint leaves it out and its marks are not
// painted twice. No value when neither measuring nor selecting directly.
std::optional<int> DocumentViewer::pageDrawnByEditor() const {
    if (!(measuring_ || directSelect_) || !editor_) return std::nullopt;
    const std::optional<int> page = editor_->pageNumber();
    // While a worker still prepares the overlay's first image, the viewer keeps painting the saved
    // marks; otherwise the page would show none until the image arrives. Direct selection does not
    // wait for this. The test on page keeps two empty values from counting as a match.
    if (!directSelect_ && page && page == editorMarksPendingOn_) return std::nullopt;
    return page;
}

// Records what the pages depend on now, compares it with the previous record and repaints the
// pages that differ. It has to be called after a change, as it watches nothing itself.
void DocumentViewer::invalidateChangedPages() {
    if (!pageView_ || !containerRef().mounted()) return;
    auto basis = std::make_shared<PaintBasis>();
    basis->visibility = overlayVisibility();
    if (hasAssessment()) {
        try {
            const TenderAssessmentState& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
            basis->highlighted = state.highlightedAnnotationIds;
            basis->shapes = state.shownShapes.get();
        } catch (const engine::SignedOutError&) {
        }
    }
    basis->schedule = takeoffSchedule_.get();
    basis->showAll = showAllIndexMarks_;
    // Called for its effect: it brings usedIdsTree_ up to date before the next line copies it.
    usedIds();
    basis->tree = usedIdsTree_;
    basis->editedPage = pageDrawnByEditor();
    basis->unitSystem = resolvedUnitSystem();
    for (const auto& [page, data] : pageOverlays_) {
        if (data) basis->marks[page] = {data->annotations, data->indexAnnotations};
    }
    // The new basis is stored before comparing. The first call has nothing to compare with, so it
    // only leaves its record for the next one.
    const std::shared_ptr<PaintBasis> before = std::exchange(paintedBasis_, basis);
    if (!before) return;
    // A change in any of these can alter every page, so all of them are repainted.
    const bool everything = before->visibility != basis->visibility || before->highlighted != basis->highlighted ||
                            before->shapes != basis->shapes || before->schedule != basis->schedule ||
                            before->showAll != basis->showAll || before->unitSystem != basis->unitSystem ||
                            before->tree != basis->tree;
    for (int index = 0; index < pageCount_; ++index) {
        const int page = index + 1;
        // True when the page was drawn by the editor before or is now, but not both. Moving the
        // editing from page 2 to page 5 repaints 2 and 5 and leaves the others.
        const bool edited = (before->editedPage == page) != (basis->editedPage == page);
        const auto a = before->marks.find(page);
        const auto b = basis->marks.find(page);
        // Marks that came or went are caught by the first half, which also ensures that b is valid
        // whenever the second half reads it. A page without marks both times compares as
        // unchanged.
        const bool marks = (a == before->marks.end()) != (b == basis->marks.end()) ||
                           (a != before->marks.end() && a->second != b->second);
        if (everything || edited || marks) pageView_->invalidatePage(index);
    }
}

// ---- Page overlays ----

Gtk::Widget* DocumentViewer::pageOverlayChild(int pageNumber) const {
    // Hosts are keyed by page index, so page 1 is looked up under 0.
    const auto at = pageOverlayHosts_.find(pageNumber - 1);
    if (at == pageOverlayHosts_.end()) return nullptr;
    const std::vector<Gtk::Widget*> children = at->second->get_children();
    // The last child is the current one: replaced children linger until the idle loop destroys
    // them, and new ones are packed behind them.
    return children.empty() ? nullptr : children.back();
}

Gtk::Widget* DocumentViewer::buildTapRegion(int pageNumber,
                                            std::function<void(double width, double height, double x, double y)> onTap) {
    auto* region = Gtk::manage(new Gtk::EventBox());
    region->set_name("page_tap_region_" + std::to_string(pageNumber));
    // Without a visible window the box takes clicks but paints no background, so the page beneath
    // stays in view.
    region->set_visible_window(false);
    region->set_hexpand(true);
    region->set_vexpand(true);
    region->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    region->signal_button_release_event().connect([region, onTap = std::move(onTap)](GdkEventButton* event) {
        // Other buttons return false, so the event goes on to further handlers; a primary click is
        // consumed.
        if (event->button != 1) return false;
        // The size is read at the click, so it matches the layout that the position belongs to.
        onTap(region->get_allocated_width(), region->get_allocated_height(), event->x, event->y);
        return true;
    });
    return region;
}

Gtk::Widget* DocumentViewer::buildEditOverlay(int pageNumber) {
    // Done first, so the editor knows this page's size before the overlay is built on it.
    sizeEditorToPage(pageNumber);
    const auto& theme = viewers::themeOf(*this);
    const vondi::AppSemanticColors semantic = vondi::semanticColors(*this);
    const TakeoffOverlayVisibility visibility = overlayVisibility();
    // Made once and reused by later overlays. The member keeps it alive, because the overlay is
    // given just the raw pointer.
    if (!editOverlayViewer_ && pageView_)
        editOverlayViewer_ = std::make_shared<PdfViewControllerViewer>(*pdfController_, *pageView_);
    PdfMeasurementEditOverlayFields fields;
    fields.controller = editor_;
    fields.viewer = editOverlayViewer_.get();
    fields.look.unitSystem = resolvedUnitSystem();
    fields.look.areaLabelColor = semantic.statusPending;
    fields.look.lengthLabelColor = semantic.statusOpen;
    fields.look.primaryColor = theme.colorScheme.primary;
    fields.look.labelDetail = visibility.labelDetail;
    fields.look.hiddenLayers = optionalSet(visibility.hiddenLayers);
    fields.look.hiddenAnnotationIds = optionalSet(visibility.hiddenOverlayIds);
    fields.look.shownAnnotationIds = optionalSet(visibility.shownOverlayIds);
    fields.look.focusedAnnotationIds = optionalSet(visibility.focusedOverlayIds);
    if (const auto highlighted = highlightedOnSheet()) fields.look.highlightedIds = idSet(*highlighted);
    // The callbacks capture this and may be called after the viewer is gone. Each asks live()
    // before touching a member, and the weak pointer does not itself prolong the token's life.
    const std::weak_ptr<bool> alive = aliveToken_;
    const auto live = [alive] { return !alive.expired(); };
    EditOverlayCallbacks& on = fields.callbacks;
    on.onTraceRegionAt = [this, live](vondi::MarkPoint p) {
        // Callbacks that start longer work hand the future to spawn, so the overlay does not wait
        // for it; those that just report or explain call straight through.
        if (live()) spawn(traceRegionAt(p));
    };
    on.onFillRegions = [this, live](const std::vector<vondi::MarkPoint>& stroke) {
        if (live()) spawn(fillRegions(stroke));
    };
    on.onTraceAlike = [this, live](vondi::MarkPoint p, std::optional<vondi::MarkRect> box) {
        if (live()) spawn(traceAlike(p, box));
    };
    on.onTraceRegionsAlongPath = [this, live](const std::vector<vondi::MarkPoint>& stroke, bool asOne) {
        if (live()) spawn(traceRegionsAlongPath(stroke, asOne));
    };
    on.onOutlineFromCorners = [this, live](const std::vector<vondi::MarkPoint>& corners) {
        if (live()) spawn(outlineFromCorners(corners));
    };
    on.onMeasurePageSpace = [this, live](const PageSpace& space) {
        if (live()) measurePageSpace(space);
    };
    on.onRefusedCandidate = [this, live](const DrawingCandidate& candidate) {
        if (live()) explainRefusedCandidate(candidate);
    };
    on.onCountSymbols = [this, live](vondi::MarkPoint p, std::optional<vondi::MarkRect> box) {
        if (live()) spawn(countSymbols(p, box));
    };
    on.onFrameRun = [this, live](vondi::MarkPoint p, std::optional<vondi::MarkRect> box) {
        if (live()) spawn(frameRun(p, box));
    };
    on.onBoxSelection = [this, live](std::size_t taken) {
        if (live()) reportBoxSelection(taken);
    };
    on.onBoxDeletion = [this, live](std::size_t removed) {
        if (live()) reportBoxDeletion(removed);
    };
    // Unlike the other callbacks this one returns the future, so the overlay can wait for the
    // result. If the viewer is gone it gets a finished one.
    fields.onKeepMine = [this, live](const std::string& markId) -> engine::Future<void> {
        if (!live()) return engine::makeReadyFuture();
        return keepMineOnServer(markId);
    };
    fields.onUseDrawingOutline = [this, live](const std::string& markId, const DrawingDisagreement& disagreement) {
        if (live()) spawn(useDrawingOutline(markId, disagreement));
    };
    // A first image of many marks comes from a worker, once a session per page;
    // a rebuilt overlay of a page whose marks it already showed paints at once.
    fields.firstImageOnWorker =
        editorShowsMarksOn_ != pageNumber && PdfMeasurementEditOverlay::paintsFirstImageOnWorker(*editor_);
    if (fields.firstImageOnWorker) {
        // Makes pageDrawnByEditor leave this page to the viewer until the overlay reports that its
        // marks are shown.
        editorMarksPendingOn_ = pageNumber;
        fields.onMarksShown = [this, live, pageNumber] {
            // Not from within the overlay's draw: the page is repainted on the next turn.
            Glib::signal_idle().connect_once([this, live, pageNumber] {
                // Asked again, because the viewer may have gone between the draw and this turn.
                if (!live()) return;
                editorShowsMarksOn_ = pageNumber;
                // Another page may have become the pending one meanwhile; its wait must not be
                // ended by this page's image.
                if (editorMarksPendingOn_ == pageNumber) editorMarksPendingOn_.reset();
                // pageDrawnByEditor now names this page, so the comparison finds it changed and
                // the repaint drops the viewer's own copy of the marks.
                invalidateChangedPages();
            });
        };
    } else {
        // The overlay paints its marks in its first draw, so the page counts as drawn by the
        // editor at once.
        editorShowsMarksOn_ = pageNumber;
        editorMarksPendingOn_.reset();
    }
    auto* overlay = Gtk::manage(new PdfMeasurementEditOverlay(containerRef(), std::move(fields)));
    // The same name that refreshPageOverlayHosts composes for a page being edited.
    overlay->set_name("pdf_measurement_edit_overlay_" + std::to_string(pageNumber));
    overlay->set_hexpand(true);
    overlay->set_vexpand(true);
    return overlay;
}

// Gives each page host the child it needs: the edit overlay on the page being measured, tap
// regions on the other pages while measuring, or one on the current page while finding similar
// symbols. Hosts already holding the right child are left alone.
void DocumentViewer::refreshPageOverlayHosts() {
    directSelectOverlay_ = nullptr;
    const std::optional<int> edited = measuring_ && editor_ ? editor_->pageNumber() : std::nullopt;
    const TakeoffOverlayVisibility visibility = overlayVisibility();
    // Collects into one string what the edit overlay's look is built from, so that a change there
    // gives another key. Detail 1, hidden layer walls, highlight a7 and unit metric give
    // "1|walls,|||ha7,metric".
    std::string look = std::to_string(static_cast<int>(visibility.labelDetail));
    for (const auto* set : {&visibility.hiddenLayers, &visibility.hiddenOverlayIds, &visibility.shownOverlayIds,
                            &visibility.focusedOverlayIds}) {
        // The bar separates the sets: an id that moves from hidden to shown changes the string
        // even though the ids are the same.
        look += '|';
        for (const std::string& id : set->items()) look += id + ',';
    }
    if (const auto highlighted = highlightedOnSheet())
        for (const std::string& id : *highlighted) look += "h" + id + ',';
    look += resolvedUnitSystem().value_or("");
    for (auto& [index, host] : pageOverlayHosts_) {
        const int pageNumber = index + 1;
        std::string want;
        if (measuring_) want = edited == pageNumber ? "pdf_measurement_edit_overlay_" : "page_tap_region_";
        else if (findSimilar_ && index == inputs_.pageIndex) want = "page_tap_region_";
        want += std::to_string(pageNumber);
        // Only the edit overlay's key carries the look. A tap region on page 3 has the key
        // "page_tap_region_3#", so a change of layers or highlights does not rebuild it.
        const std::string key = want + "#" + (want.rfind("pdf_", 0) == 0 ? look : std::string());
        const std::vector<Gtk::Widget*> children = host->get_children();
        if (!measuring_ && !(findSimilar_ && index == inputs_.pageIndex)) {
            for (Gtk::Widget* child : children) engine::ui::destroyOnIdle(*child);
            // A child waiting for the idle loop is still listed in the host. With its key left in
            // place, a quick return to measuring could take that dying widget for the current one.
            hostKeys_.erase(index);
            continue;
        }
        // A host seen for the first time gets an empty key here, which cannot match because a
        // built key contains "#".
        if (children.size() == 1 && hostKeys_[index] == key) continue;
        // Removal is left to the idle loop, since a tap on one of these very children can lead to
        // this refresh.
        for (Gtk::Widget* child : children) engine::ui::destroyOnIdle(*child);
        hostKeys_[index] = key;
        Gtk::Widget* child = nullptr;
        if (measuring_ && edited == pageNumber) {
            child = buildEditOverlay(pageNumber);
        } else if (measuring_) {
            // A tap on another page moves the measuring there; where on the page it fell does not
            // matter.
            child = buildTapRegion(pageNumber, [this, pageNumber](double, double, double, double) { measureOnPage(pageNumber); });
        } else {
            // Here the position counts, and the region's size goes with it so the point can be
            // related to the page.
            child = buildTapRegion(pageNumber, [this, pageNumber](double width, double height, double x, double y) {
                pickVisualSearchSymbol(pageNumber, {width, height}, {x, y});
            });
        }
        host->pack_start(*child, true, true);
        host->show_all();
    }
}

// Moves measuring to a tapped page by asking for a page change; it opens no editing session
// itself.
void DocumentViewer::measureOnPage(int pageNumber) {
    // The tool in use is noted together with the page it is meant for, before the page change is
    // requested.
    pendingTool_ = std::make_pair(pageNumber, editor().tool());
    endFindSimilar();
    if (containerRef().mounted())
        BuildContextExtensions::showInfoToast(*this, "Measuring page " + std::to_string(pageNumber) +
                                                         " now — click again to measure there.");
    // The callback takes an index from zero, so page 4 is reported as 3. It comes last, after the
    // pending tool is stored.
    if (inputs_.onPageChanged) inputs_.onPageChanged(pageNumber - 1);
}

}  // namespace quillory
