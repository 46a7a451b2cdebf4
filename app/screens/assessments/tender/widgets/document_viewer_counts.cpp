// Counting the places a sheet repeats one symbol, and marking the members of
// a framing run, or of every run inside a box. Both are server picks.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/symbol_count_result.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"

namespace quillory {

namespace {

// Frees the pick slot on every way out, a cancelled pick too.
struct CountPickSlot {
    // Holding a shared pointer keeps the editor alive until the destructor has run, even if the
    // viewer lets go of it while the coroutine waits.
    std::shared_ptr<PdfMeasurementEditorController> editor;
    ~CountPickSlot() { editor->setPendingPick(std::nullopt); }
};

}  // namespace

// The future is both handed to spawn, which runs it, and returned, so a caller can wait for the
// same count instead of starting a second one.
engine::Future<void> DocumentViewer::countSymbols(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    engine::Future<void> task = runCount(point, box);
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::frameRun(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    engine::Future<void> task = runFrame(point, box);
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::runCount(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    // When beginPick refuses, the coroutine ends before a CountPickSlot exists, so a pick already
    // pending in the editor is not cleared by this call.
    const std::optional<ServerPick> pick = beginPick(point);
    if (!pick) co_return;
    // Declared outside the try block, the slot lives until the coroutine ends, so the pick stays
    // pending through both awaits and through the failure report.
    CountPickSlot slot{editor_};
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const vondi::SymbolCountResult reply =
            co_await PdfPagesApi(http).countSymbols(pick->assessmentId, pick->fileId, pick->pageNumber, point, box);
        // The viewer can change while the request is out, so the pick is tested again after the
        // wait. A reply that no longer applies is dropped without a toast.
        if (!pickReplyApplies(*pick)) co_return;
        // A refusal and a successful reply with no instances end the same way: the reply's own
        // message is shown and nothing is saved.
        if (!reply.success || reply.instances.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // What counts is the number of marks the editor returns, not the number of instances in
        // the reply. If 12 instances give 10 marks, the toast is built from 10.
        const std::size_t added =
            editor().addCountedSymbols(reply.instances, reply.identity, countName(reply), reply.picked).size();
        if (added == 0) {
            BuildContextExtensions::showInfoToast(*this, "The marks found have no outline that can be drawn on the sheet.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, countToast(reply, added));
    } catch (...) {
        failure = std::current_exception();
    }
    // Only an exception fills failure. The early exits above leave the coroutine at once and never
    // reach this line.
    if (failure) pickFailed("Could not count symbols on page ", "Could not count these marks", *pick, failure);
}

// Follows the same steps as runCount, but the reply holds whole runs: with a box all of them are
// marked, without one only the run the server picked.
engine::Future<void> DocumentViewer::runFrame(vondi::MarkPoint point, std::optional<vondi::MarkRect> box) {
    const std::optional<ServerPick> pick = beginPick(point);
    if (!pick) co_return;
    CountPickSlot slot{editor_};
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const PageFrame frame =
            co_await PdfPagesApi(http).readFrame(pick->assessmentId, pick->fileId, pick->pageNumber, point, box);
        if (!pickReplyApplies(*pick)) co_return;
        // The box case comes before the test of frame.picked, because marking every run doesn't
        // depend on a picked one.
        if (box) {
            markEveryRun(frame);
            co_return;
        }
        // The index comes from the server, so it is checked before use. With 3 runs, 0 to 2 pass,
        // while -1 or 3 leads to the toast. That toast shows the server's message if there are no
        // runs, and otherwise tells how many runs the sheet has.
        if (frame.picked < 0 || static_cast<std::size_t>(frame.picked) >= frame.runs.size()) {
            BuildContextExtensions::showInfoToast(
                *this, frame.runs.empty() ? frame.message
                                          : "Nothing is set out under that point. Click on a length of member itself — "
                                            "this sheet draws " + std::to_string(frame.runs.size()) + " runs of them.");
            co_return;
        }
        const FrameRun& run = frame.runs[static_cast<std::size_t>(frame.picked)];
        const std::size_t added = editor().addFramedRun(run, run.title()).size();
        if (added == 0) {
            BuildContextExtensions::showInfoToast(*this, "The lengths in this run have no outline that can be drawn on the sheet.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, frameToast(run, added));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed("Could not read the frame on page ", "Could not read the frame", *pick, failure);
}

// Runs inside runFrame's try block and its pick slot, so an exception thrown here is reported by
// runFrame.
void DocumentViewer::markEveryRun(const PageFrame& frame) {
    if (frame.runs.empty()) {
        BuildContextExtensions::showInfoToast(*this, frame.message.empty() ? std::string("Nothing is set out inside that box.")
                                                                           : frame.message);
        return;
    }
    // Names are made for the whole list at once and read below by the run's index, so
    // frameRunNames must return one name per run in the same order.
    const std::vector<std::string> names = frameRunNames(frame.runs);
    std::size_t runs = 0;
    std::size_t lengths = 0;
    double total = 0;
    for (std::size_t i = 0; i < frame.runs.size(); ++i) {
        const std::size_t added = editor().addFramedRun(frame.runs[i], names[i]).size();
        // Runs that gave no mark are left out of all three sums. If three runs add 4, 0 and 3
        // marks, the toast gets 2 runs, 7 lengths and the total of the first and third run.
        if (added == 0) continue;
        ++runs;
        lengths += added;
        total += frame.runs[i].totalLengthMm;
    }
    if (lengths == 0) {
        BuildContextExtensions::showInfoToast(*this, "The lengths inside that box have no outline that can be drawn on the sheet.");
        return;
    }
    // One save is scheduled after the loop for all the runs together, and none when nothing was
    // added.
    scheduleEditSave();
    BuildContextExtensions::showSuccessToast(*this, boxToast(runs, lengths, total));
}

// ---- Find similar ----

namespace {

// How far outside a symbol's box a tap still takes it, in pixels.
constexpr double kSymbolTapSlop = 6;

}  // namespace

// Both branches fall through to buildShell, which is needed because endFindSimilar only resets
// state and doesn't redraw.
void DocumentViewer::toggleVisualSearch() {
    if (findSimilar_) {
        endFindSimilar();
    } else {
        // Highlights left from earlier are cleared before the mode starts, so the first tap begins
        // with none. Reading the provider needs a mounted container.
        if (hasAssessment() && containerRef().mounted()) {
            try {
                read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->clearHighlightedAnnotations();
            } catch (const engine::SignedOutError&) {
                // Nobody is signed in: there is no highlight to clear.
            }
        }
        findSimilar_ = true;
        similarName_.reset();
        similarCount_ = 0;
    }
    buildShell();
}

void DocumentViewer::endFindSimilar() {
    // A leftover similarName_ is enough to go on, so its highlight is cleared even if the mode
    // flag is already off.
    if (!findSimilar_ && !similarName_) return;
    if (hasAssessment() && containerRef().mounted()) {
        try {
            read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->clearHighlightedAnnotations();
        } catch (const engine::SignedOutError&) {
            // Nobody is signed in: there is no highlight to clear.
        }
    }
    if (!containerRef().mounted()) return;
    findSimilar_ = false;
    similarName_.reset();
    similarCount_ = 0;
}

// Finds the detected symbol under the tap, highlights its matches, and stores the name and count
// before the shell is rebuilt.
void DocumentViewer::pickVisualSearchSymbol(int pageNumber, vondi::MarkSize drawnSize, vondi::MarkPoint tap) {
    if (!findSimilar_) return;
    const auto at = pageOverlays_.find(pageNumber);
    if (at == pageOverlays_.end() || !at->second) return;
    const vondi::AnnotationOverlayData& marks = *at->second;
    vondi::AnnotationPtr hit;
    // The mark drawn last lies on top.
    for (auto mark = marks.indexAnnotations.rbegin(); mark != marks.indexAnnotations.rend(); ++mark) {
        // Marks that no symbol detector made are passed over, so one lying on top of a symbol
        // doesn't block the tap.
        if (!*mark || !marks.symbolDetectorIds.contains((*mark)->id)) continue;
        const vondi::MarkRect box = (*mark)->getBoundingBox();
        // Boxes are stored as fractions of the page and the tap is in drawn pixels, so the box is
        // scaled first. On a page drawn 1000 wide, a box from 0.2 to 0.25 takes taps from x = 194
        // up to, but not including, 256.
        const double left = box.left * drawnSize.width - kSymbolTapSlop;
        const double right = box.right * drawnSize.width + kSymbolTapSlop;
        const double top = box.top * drawnSize.height - kSymbolTapSlop;
        const double bottom = box.bottom * drawnSize.height + kSymbolTapSlop;
        if (tap.x >= left && tap.x < right && tap.y >= top && tap.y < bottom) {
            hit = *mark;
            break;
        }
    }
    if (!hit) {
        BuildContextExtensions::showInfoToast(*this, "Tap a detected symbol to find matching instances");
        return;
    }
    const std::vector<vondi::AnnotationPtr> matches = vondi::visualSearchMatches(marks, *hit);
    // Leaving here keeps the highlight, name and count of the previous pick.
    if (matches.empty()) return;
    std::set<std::string> ids;
    for (const vondi::AnnotationPtr& match : matches) ids.insert(match->id);
    if (hasAssessment() && containerRef().mounted()) {
        try {
            read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->setHighlightedAnnotations(std::move(ids));
        } catch (const engine::SignedOutError&) {
            // Nobody is signed in: there is no highlight to set.
        }
    }
    // Cleared first, so a symbol without a label, or with a blank one, doesn't keep the name of
    // the previous pick.
    similarName_.reset();
    if (hit->label) {
        std::string name(vondi::trimWhitespace(*hit->label));
        if (!name.empty()) similarName_ = std::move(name);
    }
    similarCount_ = static_cast<int>(matches.size());
    buildShell();
}

}  // namespace quillory
