// The server drawing tools that trace regions (at a point, along a fill
// stroke, the same material), and the pick slot every server pick takes:
// one pick at a time, replies dropped once the view or its page is gone.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/models/record_read.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/label.h>
#include <gtkmm/scale.h>

namespace quillory {

namespace {

// Carries each tracing pick from claim to saved mark, and builds the controls shown for the active
// tool. The three tracing tools share one course: claim the slot, get a client, send the trace,
// check that the page still applies, add the regions, schedule a save and report. They differ in
// the options sent and in how the reply is added. Failures are caught inside and reported through
// one method, after the try block. The tool controls are cached under a key, so a control is
// rebuilt when its key changes or its widget is destroyed.
struct PickTexts {
    const char* logPrefix;
    const char* failure;
};

// Each prefix ends in "page " because pickFailed appends the number: on page 4 the log reads
// "Could not trace a region on page 4: " and then the error.
constexpr PickTexts kTraceTexts{"Could not trace a region on page ", "Could not trace a shape here"};
constexpr PickTexts kFillTexts{"Could not fill regions on page ", "Could not fill along that stroke"};
constexpr PickTexts kAlikeTexts{"Could not take alike regions on page ", "Could not take the alike shapes"};

// Frees the pick slot on every way out of a pick, a cancelled one too.
class PickSlot {
public:
    // Create it straight after beginPick succeeds; it does not claim the slot itself, it only
    // frees it.
    explicit PickSlot(std::shared_ptr<PdfMeasurementEditorController> editor) : editor_(std::move(editor)) {}
    // A copy would free the slot when it died, while the first holder's request was still running.
    PickSlot(const PickSlot&) = delete;
    PickSlot& operator=(const PickSlot&) = delete;
    ~PickSlot() {
        if (editor_) editor_->setPendingPick(std::nullopt);
    }

private:
    std::shared_ptr<PdfMeasurementEditorController> editor_;
};

}  // namespace

// Returns true when the slot was free and is now held. A second pick is refused, not queued, and
// leaves the pending one as it is.
bool DocumentViewer::claimPick(vondi::MarkPoint point) {
    // There is no wait between this test and the set, so another pick cannot slip in between them.
    if (!editor().pendingPick()) {
        editor().setPendingPick(point);
        return true;
    }
    if (containerRef().mounted()) {
        BuildContextExtensions::showInfoToast(
            *this, "Still reading this page — the pick already made is coming back. The first pick on a sheet "
                   "takes longest; the ones after it are quick.");
    }
    return false;
}

// Returns what the request needs, with the slot already claimed: a caller that gets a value must
// see that the slot is freed.
std::optional<DocumentViewer::ServerPick> DocumentViewer::beginPick(vondi::MarkPoint point) {
    if (inputs_.assessmentId.empty()) return std::nullopt;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_) return std::nullopt;
    // Claimed last, so a missing assessment, page or file returns without leaving the slot taken.
    if (!claimPick(point)) return std::nullopt;
    return ServerPick{inputs_.assessmentId, *sessionFileId_, *page};
}

// Callers await this inside their try block, so failing to get a client is reported like a failed
// request.
engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> DocumentViewer::pickClient() {
    return read(vondi::httpClientProvider.future());
}

// Mounted is tested first, so the editor is not consulted for a closed view. A pick made on page 4
// is dropped if the editor now shows page 5 or has no page.
bool DocumentViewer::pickReplyApplies(const ServerPick& pick) {
    return containerRef().mounted() && editor().pageNumber() == pick.pageNumber;
}

// The log entry is written even when the view has gone; the message on screen needs a mounted
// widget.
void DocumentViewer::pickFailed(const char* logPrefix, const char* failureText, const ServerPick& pick,
                                const std::exception_ptr& error) {
    vondi::logWarning(logPrefix + std::to_string(pick.pageNumber) + ": " + vondi::errorText(error));
    if (containerRef().mounted()) showPickFailure(error, failureText);
}

// Hands one task to both spawn and the caller, so the trace goes on even if the returned future is
// ignored.
engine::Future<void> DocumentViewer::traceRegionAt(vondi::MarkPoint point) {
    engine::Future<void> task = runTraceAt(point);
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::fillRegions(std::vector<vondi::MarkPoint> stroke) {
    engine::Future<void> task = runFill(std::move(stroke));
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::traceAlike(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    engine::Future<void> task = runAlike(point, box);
    spawn(task);
    return task;
}

// Traces the one region at a point. Only the first region of the reply is added, unlike the fill
// and alike tools, which add the whole list.
engine::Future<void> DocumentViewer::runTraceAt(vondi::MarkPoint point) {
    const std::optional<ServerPick> pick = beginPick(point);
    if (!pick) co_return;
    PickSlot slot(editor_);
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const TracedRegionResult reply = co_await PdfPagesApi(http).traceRegion(
            pick->assessmentId, editor().boundaryPaths(), pick->fileId, pick->pageNumber,
            {.point = point, .grow = true, .covering = true});
        // Checked after the waits and before the editor is touched, so a late reply cannot put
        // marks on another page.
        if (!pickReplyApplies(*pick)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        const TracedRegion& region = reply.regions.front();
        // The editor refuses an outline with too few vertices; returning here avoids scheduling a
        // save for no change.
        if (!editor().addTracedRegion(region)) {
            vondi::logWarning("Traced region on page " + std::to_string(pick->pageNumber) +
                              " has too few vertices to enclose an area: " + std::to_string(region.points.size()));
            BuildContextExtensions::showWarningToast(*this, "That outline did not close a shape, so nothing was added.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, tracedRegionToast(region));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed(kTraceTexts.logPrefix, kTraceTexts.failure, *pick, failure);
}

// Sends the whole stroke along with the current fill size, which the sweep request leaves out. The
// stroke's last point is what occupies the pick slot.
engine::Future<void> DocumentViewer::runFill(std::vector<vondi::MarkPoint> stroke) {
    // Guards the back() call below, which needs at least one point.
    if (stroke.empty()) co_return;
    const std::optional<ServerPick> pick = beginPick(stroke.back());
    if (!pick) co_return;
    PickSlot slot(editor_);
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const TracedRegionResult reply =
            co_await PdfPagesApi(http).traceRegion(pick->assessmentId, editor().boundaryPaths(), pick->fileId,
                                                   pick->pageNumber, {.path = stroke, .fillMM = editor().fillMM()});
        if (!pickReplyApplies(*pick)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // An empty return means the editor took none of the regions, so the server's success
        // message would be misleading here.
        if (editor().addTracedRegions(reply.regions).empty()) {
            BuildContextExtensions::showInfoToast(
                *this, "The spaces that stroke ran through have too few corners to enclose an area.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, reply.message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed(kFillTexts.logPrefix, kFillTexts.failure, *pick, failure);
}

// Works from a sample point; the optional box is passed on as it is, set or not.
engine::Future<void> DocumentViewer::runAlike(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    const std::optional<ServerPick> pick = beginPick(point);
    if (!pick) co_return;
    PickSlot slot(editor_);
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const TracedRegionResult reply = co_await PdfPagesApi(http).traceRegion(
            pick->assessmentId, editor().boundaryPaths(), pick->fileId, pick->pageNumber,
            {.point = point, .grow = true, .alike = true, .alikeWithin = box});
        if (!pickReplyApplies(*pick)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // The number the editor accepted goes to the toast beside the reply, so the message need
        // not rely on the reply's own count.
        const std::size_t added = editor().addTracedRegions(reply.regions).size();
        if (added == 0) {
            BuildContextExtensions::showInfoToast(*this, "Nothing drawn like that has enough corners to enclose an area.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, alikeToast(reply, added));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed(kAlikeTexts.logPrefix, kAlikeTexts.failure, *pick, failure);
}

Gtk::Widget* DocumentViewer::fillSizeControl() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_name("measure-fill-size");
    auto* title = Gtk::manage(new Gtk::Label("Sweep"));
    auto* slider = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
    slider->set_name("measure-fill-size-slider");
    // The range has to come before set_value, because the scale clamps a value to the range it has
    // at that time.
    slider->set_range(0.5, 20);
    slider->set_increments(0.5, 1);
    slider->set_draw_value(false);
    slider->set_size_request(110, -1);
    // Set before the handler is connected, so building the control does not write the size back to
    // the editor.
    slider->set_value(editor().fillMM());
    auto* value = Gtk::manage(new Gtk::Label(fixedText(editor().fillMM(), 1) + " mm"));
    value->set_name("measure-fill-size-value");
    // The slider and its text follow each other here, so a drag rebuilds nothing else.
    std::weak_ptr<PdfMeasurementEditorController> weak = editor_;
    slider->signal_value_changed().connect([weak, slider, value] {
        auto editor = weak.lock();
        if (!editor) return;
        editor->setFillMM(slider->get_value());
        // Reads the size back from the editor, so the text shows what was stored and not just
        // where the slider stands.
        value->set_text(fixedText(editor->fillMM(), 1) + " mm");
    });
    row->pack_start(*title, false, false);
    row->pack_start(*slider, false, false);
    row->pack_start(*value, false, false);
    return row;
}

// Returns the control for a tool, or null for a tool without one. The key names the tool plus the
// state its control shows; the same key gives back the same widget.
Gtk::Widget* DocumentViewer::toolControl(PdfMeasureTool tool) {
    std::string key;
    std::function<Gtk::Widget*()> build;
    switch (tool) {
        case PdfMeasureTool::fill:
            // The slider keeps its own text; only a new session's size builds it again.
            key = "fill";
            build = [this] { return fillSizeControl(); };
            break;
        case PdfMeasureTool::space:
            // The status text is part of the key, so a new status builds a new control.
            key = "space:" + pageSpacesStatus();
            build = [this] { return pageSpacesControl(); };
            break;
        case PdfMeasureTool::candidates:
            key = "candidates:" + candidatesStatus();
            build = [this] { return candidatesControl(); };
            break;
        case PdfMeasureTool::combine:
        case PdfMeasureTool::cutOut: {
            const bool cutOut = tool == PdfMeasureTool::cutOut;
            // Two picks give "cut-out:2" or "combine:2", so changing either the tool or the count
            // replaces the row.
            key = std::string(cutOut ? "cut-out:" : "combine:") + std::to_string(editor().combinePicks().size());
            build = [this, cutOut] { return combineFinishControl(cutOut); };
            break;
        }
        default:
            break;
    }
    // No builder means the tool has no control; the cached pointer and key are cleared together so
    // neither outlives the other.
    if (!build) {
        toolControlGone_ = {};
        toolControl_ = nullptr;
        toolControlKey_.clear();
        return nullptr;
    }
    // Reusing the widget keeps its state, such as a slider in the middle of a drag.
    if (toolControl_ && key == toolControlKey_) return toolControl_;
    toolControl_ = build();
    toolControlKey_ = key;
    // The widget can be destroyed from outside this method. Clearing the pointer then keeps the
    // next call from returning a dead widget, and makes it build a fresh one.
    toolControlGone_ = engine::ui::onWidgetDestroy(*toolControl_, [this] {
        toolControl_ = nullptr;
        toolControlKey_.clear();
    });
    return toolControl_;
}

}  // namespace quillory
