// The tools that read a whole page or a set of corners: the page's spaces,
// the walls, openings and rooms read from it and filed as take-off types,
// and outlines run along the ink between clicked corners.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/candidate_filing_dialog.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/swept_regions.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

Gtk::Button* toolTextButton(const char* name, const std::string& text, bool withCheck) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    if (withCheck) {
        // GTK may leave images off buttons that have a text, depending on the desktop's settings;
        // set_always_show_image makes the check mark appear regardless.
        button->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
        button->set_always_show_image(true);
    }
    return button;
}

}  // namespace

// Rebuilds the measure toolbar so that its status texts and buttons follow the busy flags and
// picks. Without a measure toolbar there is nothing to do.
void DocumentViewer::refreshToolControl() {
    if (measureToolbar_) measureToolbar_->rebuild();
}

// ---- Page spaces ----

engine::Future<void> DocumentViewer::segmentPage() {
    // The same task is spawned and returned, so a button handler can drop the result and the work
    // still runs, while another caller can await it. The other tools in this file are started in
    // the same way.
    engine::Future<void> task = runSegment();
    spawn(task);
    return task;
}

// Asks the server to divide the page and hands the answer to the editor. The segmenting_ flag lets
// one request run at a time and drives the status text, so the toolbar is refreshed both when it
// is set and when it is cleared.
engine::Future<void> DocumentViewer::runSegment() {
    if (inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_ || segmenting_) co_return;
    // Records which assessment, file and page the request is for. The user may turn the page
    // during the wait, so the reply is checked against this and not against whatever is shown by
    // then.
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    segmenting_ = true;
    refreshToolControl();
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        PageSpacesResult reply = co_await PdfPagesApi(http).segmentPage(asked.assessmentId, asked.fileId, asked.pageNumber);
        if (pickReplyApplies(asked)) {
            // Both values are taken before the reply is moved into the editor on success, after
            // which it must not be read.
            const bool found = reply.success && !reply.spaces.empty();
            const std::string message = reply.message;
            // A refused reply is stored as an empty result, so spaces from an earlier reading do
            // not stay on the page.
            editor().setPageSpaces(reply.success ? std::move(reply) : PageSpacesResult{});
            if (!found) BuildContextExtensions::showInfoToast(*this, message);
        }
    } catch (...) {
        // The exception is kept and dealt with after the try, so success and failure both go on to
        // the code that clears the busy flag.
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("Could not divide page " + std::to_string(asked.pageNumber) +
                          " into its spaces: " + vondi::errorText(failure));
        if (containerRef().mounted()) showPickFailure(failure, "Could not read this page's spaces");
    }
    // The viewer may have gone during the wait, so this test comes before its fields and toolbar
    // are touched again.
    if (!containerRef().mounted()) co_return;
    segmenting_ = false;
    refreshToolControl();
}

// The editor refuses a space whose outline encloses no area; that is logged and nothing is saved.
// The save is scheduled only once the space has been added.
void DocumentViewer::measurePageSpace(const PageSpace& space) {
    if (!editor().addPageSpace(space)) {
        vondi::logWarning("Page space " + std::to_string(space.index) + " has too few vertices to enclose an area: " +
                          std::to_string(space.points.size()));
        return;
    }
    scheduleEditSave();
    if (containerRef().mounted()) BuildContextExtensions::showSuccessToast(*this, pageSpaceToast(space));
}

engine::Future<void> DocumentViewer::combinePickedSpaces() {
    engine::Future<void> task = runCombineSpaces();
    spawn(task);
    return task;
}

// Sends the outlines of the picked spaces to be joined and swaps the result in for the picks. The
// picks are copied before the first wait, so choosing others meanwhile does not change what is
// sent. Fewer than two picks end the call without a message, as the button is disabled then too.
engine::Future<void> DocumentViewer::runCombineSpaces() {
    if (inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_) co_return;
    const std::vector<PageSpace> picked = editor().pickedSpaces();
    if (picked.size() < 2) co_return;
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    std::vector<RegionShape> shapes;
    // The holes go along with each outline, so the areas cut out of a space are known when the
    // shapes are joined.
    for (const PageSpace& space : picked) shapes.push_back({space.points, space.holes});
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const TracedRegionResult reply = co_await PdfPagesApi(http).combineRegions(
            asked.assessmentId, false, asked.fileId, asked.pageNumber, std::move(shapes));
        if (!pickReplyApplies(asked)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // The name comes from the first picked space and its first label only. Picks labelled
        // "Kitchen" and "Hall" give "Kitchen"; if the first pick has no label the name stays
        // empty, even when the second has one.
        const std::vector<std::string>& labels = picked.front().labels;
        std::optional<std::string> name;
        if (!labels.empty() && !labels.front().empty()) name = labels.front();
        // An empty result means that none of the returned pieces could be measured. The user is
        // told so, and no save is scheduled.
        if (editor().replaceWithCombined(reply.regions, name).empty()) {
            vondi::logWarning("Spaces combined on page " + std::to_string(asked.pageNumber) +
                              " came back with no piece big enough to measure: " + regionPointCounts(reply.regions));
            BuildContextExtensions::showWarningToast(
                *this, "The result came back with no piece big enough to measure, so nothing was put on the sheet.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, reply.message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed("Could not combine page spaces on page ", "Could not measure these spaces as one", asked, failure);
}

// The order of the tests sets which text wins: a running read, then no spaces, then the picks. A
// page not read yet gives the same text as one without spaces. With 12 spaces and no picks it
// gives the count and a hint, with 2 picks "2 chosen to measure as one".
std::string DocumentViewer::pageSpacesStatus() {
    if (segmenting_) return "Reading the page…";
    const std::optional<PageSpacesResult>& spaces = editor().pageSpaces();
    if (!spaces || spaces->spaces.empty()) return "No spaces enclosed on this page";
    const std::size_t picks = editor().spacePicks().size();
    if (picks == 0)
        return std::to_string(spaces->spaces.size()) + " spaces — click one to measure it, or hold alt to choose several";
    return std::to_string(picks) + " chosen to measure as one";
}

// The row shows the state at the moment it is made and does not follow later changes; it has to be
// made again for those.
Gtk::Widget* DocumentViewer::pageSpacesControl() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_name("spaces-control");
    auto* status = Gtk::manage(new Gtk::Label(pageSpacesStatus()));
    status->set_name("spaces-status");
    row->pack_start(*status, false, false);
    const std::size_t picks = editor().spacePicks().size();
    if (!segmenting_ && picks > 0) {
        auto* asOne = toolTextButton("spaces-measure-as-one", "Measure as one", true);
        // With a single pick the button is shown but disabled, in step with the minimum of two in
        // runCombineSpaces.
        asOne->set_sensitive(picks >= 2);
        asOne->signal_clicked().connect([this] { combinePickedSpaces(); });
        auto* clear = toolTextButton("spaces-clear", "Clear", false);
        // The handler holds the editor weakly, so the button does not keep it alive, and a click
        // after the editor has gone does nothing.
        std::weak_ptr<PdfMeasurementEditorController> weak = editor_;
        clear->signal_clicked().connect([weak] {
            if (auto editor = weak.lock()) editor->clearSpacePicks();
        });
        row->pack_start(*asOne, false, false);
        row->pack_start(*clear, false, false);
    }
    return row;
}

// ---- Drawing candidates ----

engine::Future<void> DocumentViewer::loadCandidates() {
    engine::Future<void> task = runLoadCandidates();
    spawn(task);
    return task;
}

// Reads the page's walls, openings and rooms into the editor. candidatesBusy_ is shared with
// runFileWalls, so a page is never read while walls are being filed, nor the other way round.
engine::Future<void> DocumentViewer::runLoadCandidates() {
    if (inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_ || candidatesBusy_) co_return;
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    candidatesBusy_ = true;
    refreshToolControl();
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        DrawingCandidatesResult reply =
            co_await PdfPagesApi(http).pageCandidates(asked.assessmentId, asked.fileId, asked.pageNumber);
        if (pickReplyApplies(asked)) {
            const bool tell = reply.isEmpty() && !reply.message.empty();
            const std::string message = reply.message;
            // An empty reply is stored as well. The page then counts as read, and toggleWallsView
            // does not ask for it again each time the view is switched on.
            editor().setCandidates(std::move(reply));
            if (tell) BuildContextExtensions::showInfoToast(*this, message);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed("Could not read the candidates on page ", "Could not read this page's walls", asked, failure);
    if (!containerRef().mounted()) co_return;
    candidatesBusy_ = false;
    refreshToolControl();
}

void DocumentViewer::explainRefusedCandidate(const DrawingCandidate& candidate) {
    if (containerRef().mounted()) BuildContextExtensions::showInfoToast(*this, refusedCandidateText(candidate.kind));
}

engine::Future<void> DocumentViewer::fileChosenWalls() {
    engine::Future<void> task = runFileWalls();
    spawn(task);
    return task;
}

// Fetches the take-off types, lets the user choose in a dialog how to file the picks, then sends
// the filing. The busy flag stays set all the while, including the time the dialog is open, so a
// second click starts nothing. Each wait is followed by a mounted test before the viewer is used
// again.
engine::Future<void> DocumentViewer::runFileWalls() {
    if (inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_) co_return;
    std::vector<DrawingCandidate> picked = editor().pickedCandidates();
    if (picked.empty() || candidatesBusy_) co_return;
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    candidatesBusy_ = true;
    refreshToolControl();
    std::exception_ptr failure;
    std::optional<std::string> notFiled;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const DrawingComponentsApi components(http);
        const TakeoffTypes types = co_await components.takeoffTypes(asked.assessmentId);
        if (!containerRef().mounted()) co_return;
        const std::optional<ComponentFiling> filing =
            co_await showCandidateFilingDialog(*this, asked.pageNumber, types, std::move(picked));
        // Without a filing from the dialog nothing is sent and no toast is shown; the picks stay
        // chosen, and the busy flag is cleared below.
        if (filing) {
            const ComponentFilingResult result = co_await components.fileComponents(asked.assessmentId, asked.fileId, *filing);
            if (!containerRef().mounted()) co_return;
            // The picks are cleared once the server has answered, even when the answer reports no
            // success, so they have to be chosen again for another try.
            editor().clearCandidatePicks();
            refreshAfterFiling();
            // With 3 filed and 1 known before, this reads "3 filed, 1 already filed". It is used
            // only when the reply brings no message of its own.
            std::string summary = std::to_string(result.filed.size()) + " filed";
            if (!result.alreadyFiled.empty()) summary += ", " + std::to_string(result.alreadyFiled.size()) + " already filed";
            const std::string text = result.message.empty() ? summary : result.message;
            if (result.success) BuildContextExtensions::showSuccessToast(*this, text);
            else BuildContextExtensions::showWarningToast(*this, text);
        }
    } catch (const vondi::ValidationError& error) {
        // A validation error carries a reason the user can act on, so it is shown as a warning
        // with its own text and is not logged as a failure. This handler has to stand before the
        // catch-all, which would otherwise take it.
        notFiled = error.message();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!containerRef().mounted()) co_return;
    if (notFiled) BuildContextExtensions::showWarningToast(*this, "Not filed: " + *notFiled);
    if (failure) {
        vondi::logError("Filing walls on page " + std::to_string(asked.pageNumber) + " failed: " + vondi::errorText(failure));
        showPickFailure(failure, "Could not file these walls");
    }
    candidatesBusy_ = false;
    refreshToolControl();
}

// Switching the view on reads the page only if the editor holds no result for it; switching it off
// leaves the result in place, so the next switch needs no request.
void DocumentViewer::toggleWallsView() {
    const bool on = !editor().wallsView();
    editor().setWallsView(on);
    if (on && !editor().candidates()) loadCandidates();
}

// A missing result and an empty one get different texts here: not read yet, or read with nothing
// found. Without picks the three kinds are counted; with picks only their number is given, "1 wall
// chosen" or "2 walls chosen".
std::string DocumentViewer::candidatesStatus() {
    if (candidatesBusy_) return "Working…";
    const std::optional<DrawingCandidatesResult>& read = editor().candidates();
    if (!read) return "Page not read yet";
    if (read->isEmpty()) return "No walls, openings or rooms found on this page";
    const std::size_t picks = editor().candidatePicks().size();
    if (picks == 0)
        return std::to_string(read->count(CandidateKind::wall)) + " walls, " +
               std::to_string(read->count(CandidateKind::opening)) + " openings, " +
               std::to_string(read->count(CandidateKind::space)) + " rooms";
    return std::to_string(picks) + (picks == 1 ? " wall" : " walls") + " chosen";
}

Gtk::Widget* DocumentViewer::candidatesControl() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_name("candidates-control");
    auto* status = Gtk::manage(new Gtk::Label(candidatesStatus()));
    status->set_name("candidates-status");
    row->pack_start(*status, false, false);
    if (!editor().candidatePicks().empty()) {
        auto* file = toolTextButton("candidates-file-as", "File as…", true);
        // Filing is off while a read or another filing runs. Clear stays usable, since a running
        // filing works on its own copy of the picks.
        file->set_sensitive(!candidatesBusy_);
        file->signal_clicked().connect([this] { fileChosenWalls(); });
        auto* clear = toolTextButton("candidates-clear", "Clear", false);
        std::weak_ptr<PdfMeasurementEditorController> weak = editor_;
        clear->signal_clicked().connect([weak] {
            if (auto editor = weak.lock()) editor->clearCandidatePicks();
        });
        row->pack_start(*file, false, false);
        row->pack_start(*clear, false, false);
    }
    return row;
}

// ---- Corner outlines ----

engine::Future<void> DocumentViewer::outlineFromCorners(std::vector<vondi::MarkPoint> corners) {
    // The corners are moved into the coroutine's own parameter, so they last across its waits
    // whatever the caller does with its list.
    engine::Future<void> task = runOutline(std::move(corners));
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::runOutline(std::vector<vondi::MarkPoint> corners) {
    // Two corners make only a line, so at least three are needed; fewer end the call without a
    // message.
    if (inputs_.assessmentId.empty() || corners.size() <= 2) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_) co_return;
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    // Read before the first wait, so the request uses the snap radius in force at the click.
    // Without one the reach is 0.
    const double reach = snapRadiusMM().value_or(0);
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const OutlinedCornersResult reply = co_await PdfPagesApi(http).outlineFromCorners(
            asked.assessmentId, std::move(corners), asked.fileId, asked.pageNumber, reach);
        if (!pickReplyApplies(asked)) co_return;
        if (!reply.success || reply.points.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // Points can come back and still enclose no area. The editor then refuses them, the user
        // is told that nothing was added, and no save is scheduled.
        if (!editor().addOutlinedCorners(reply)) {
            vondi::logWarning("Outline from corners on page " + std::to_string(asked.pageNumber) +
                              " has too few vertices to enclose an area: " + std::to_string(reply.points.size()));
            BuildContextExtensions::showWarningToast(*this, "Those corners did not close a shape, so nothing was added.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, outlinedCornersToast(reply));
    } catch (...) {
        failure = std::current_exception();
    }
    // Only exceptions arrive here with failure set; the refusals above have already shown their
    // own message and returned.
    if (failure) pickFailed("Could not outline corners on page ", "Could not outline those corners", asked, failure);
}

}  // namespace quillory
