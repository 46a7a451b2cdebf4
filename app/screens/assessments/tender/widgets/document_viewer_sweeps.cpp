// Sweeps through several areas with the trace tool, joined into one
// take-off or parted so that no lap is measured twice; and combining or
// cutting out the marks picked on the sheet.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/swept_regions.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

namespace quillory {

namespace {

// Runs a sweep from the traced stroke to saved marks, and combines or cuts the shapes already
// picked, with the area geometry done by server requests. A sweep claims the pick slot, traces the
// stroke, then either joins the regions or parts them before they reach the editor. Joining and
// parting fall back to the regions as swept when a request fails, so a failed second step does not
// lose the trace. After the trace reply and again after the second step, the page is checked
// before the editor is touched. The page identity captured at the start travels with every
// request, so a later page change cannot redirect one.
struct PageAsked {
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::string assessmentId;
    std::string fileId;
    std::int64_t pageNumber = 0;
};

// Copies the outline and holes out of the region, so the region itself stays whole for the paths
// that fall back to it.
RegionShape shapeOf(const TracedRegion& region) { return {region.points, region.holes}; }

std::string pageText(const PageAsked& page) { return std::to_string(page.pageNumber); }

// The united area, or the swept regions and false when they could not be joined.
engine::Future<std::pair<std::vector<TracedRegion>, bool>> joinSweptRegions(PageAsked page,
                                                                            std::vector<TracedRegion> regions) {
    // With fewer than two regions there is nothing to join and no request is sent. The false also
    // sends a single region down the plain add path in runSweep.
    if (regions.size() < 2) co_return std::pair{std::move(regions), false};
    std::vector<RegionShape> shapes;
    for (const TracedRegion& region : regions) shapes.push_back(shapeOf(region));
    std::string failure;
    try {
        // The false in second place asks for a union; regionMinus passes true in the same place to
        // cut.
        const TracedRegionResult joined = co_await PdfPagesApi(page.http).combineRegions(
            page.assessmentId, false, page.fileId, page.pageNumber, std::move(shapes));
        // Success with an empty list counts as not joined, because the caller would otherwise have
        // nothing to add.
        if (joined.success && !joined.regions.empty()) co_return std::pair{joined.regions, true};
        vondi::logWarning("Sweep on page " + pageText(page) + " could not be joined: " + joined.message);
        co_return std::pair{std::move(regions), false};
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    vondi::logWarning("Could not join the sweep on page " + pageText(page) + ": " + failure);
    // Only the copied shapes were handed to the request, so the regions are still intact here
    // after an exception.
    co_return std::pair{std::move(regions), false};
}

// Cuts the overlapping areas out of one region. Each way of failing returns that region uncut, so
// a failed request costs the cut but not the area.
engine::Future<TracedRegion> regionMinus(PageAsked page, TracedRegion region, std::vector<TracedRegion> overlapping) {
    // The area being cut must come first; the shapes after it are what is taken away.
    std::vector<RegionShape> shapes{shapeOf(region)};
    for (const TracedRegion& other : overlapping) shapes.push_back(shapeOf(other));
    std::string failure;
    try {
        const TracedRegionResult cut = co_await PdfPagesApi(page.http).combineRegions(
            page.assessmentId, true, page.fileId, page.pageNumber, std::move(shapes));
        if (!cut.success || cut.regions.empty()) co_return region;
        // A cut can leave several pieces, so their areas are summed before the comparison: pieces
        // of 6 and 3 are weighed as 9 against the swept area.
        double left = 0;
        for (const TracedRegion& piece : cut.regions) left += piece.areaM2;
        if (cutLeavesAreaAsSwept(region.areaM2, left)) co_return region;
        co_return cut.regions.front();
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    vondi::logWarning("Could not take the lap off a swept area on page " + pageText(page) + ": " + failure);
    co_return region;
}

// Largest first; each later area has the laps with those kept before it cut out, one request after another.
engine::Future<std::vector<TracedRegion>> partSweptRegions(PageAsked page, std::vector<TracedRegion> regions) {
    if (regions.size() < 2) co_return regions;
    // Areas of 4, 10 and 7 become 10, 7, 4: the 10 stays whole, the 7 loses its lap with the 10,
    // and the 4 loses its laps with both. The stable sort keeps areas of equal size in the order
    // the server sent them.
    std::stable_sort(regions.begin(), regions.end(),
                     [](const TracedRegion& a, const TracedRegion& b) { return a.areaM2 > b.areaM2; });
    std::vector<TracedRegion> kept{regions.front()};
    for (std::size_t i = 1; i < regions.size(); ++i) {
        // Bounds are a cheap first test that spares a request for areas lying well apart.
        // Overlapping bounds do not prove a real lap; the cut request settles that.
        const auto bounds = boundsOf(regions[i].points);
        std::vector<TracedRegion> overlapping;
        for (const TracedRegion& earlier : kept)
            if (boundsOverlap(bounds, boundsOf(earlier.points))) overlapping.push_back(earlier);
        if (overlapping.empty()) {
            kept.push_back(regions[i]);
        } else {
            // The cut must finish before the next area is looked at, since later areas are
            // compared with the kept list including this result.
            kept.push_back(co_await regionMinus(page, regions[i], std::move(overlapping)));
        }
    }
    co_return kept;
}

}  // namespace

// The same task goes to spawn and to the caller, so the sweep runs whether or not the caller waits
// for it.
engine::Future<void> DocumentViewer::traceRegionsAlongPath(std::vector<vondi::MarkPoint> stroke, bool asOneTakeOff) {
    engine::Future<void> task = runSweep(std::move(stroke), asOneTakeOff);
    spawn(task);
    return task;
}

engine::Future<void> DocumentViewer::combinePickedRegions(bool cutOut) {
    engine::Future<void> task = runCombine(cutOut);
    spawn(task);
    return task;
}

// Traces the stroke, joins or parts the reply, then adds the outcome to the editor as one edit to
// save.
engine::Future<void> DocumentViewer::runSweep(std::vector<vondi::MarkPoint> stroke, bool asOneTakeOff) {
    // This must stay ahead of beginPick, because back() on an empty stroke is undefined.
    if (stroke.empty()) co_return;
    const std::optional<ServerPick> pick = beginPick(stroke.back());
    if (!pick) co_return;
    // Held across the trace and the join or cut requests.
    std::shared_ptr<PdfMeasurementEditorController> slotEditor = editor_;
    // The destructor frees the slot at each co_return and on exceptions. It owns a share of the
    // editor, so the editor is still there to be cleared if the viewer has let go of it meanwhile.
    struct Release {
        std::shared_ptr<PdfMeasurementEditorController> editor;
        ~Release() { editor->setPendingPick(std::nullopt); }
    } slot{slotEditor};
    std::exception_ptr failure;
    try {
        PageAsked page{co_await pickClient(), pick->assessmentId, pick->fileId, pick->pageNumber};
        const TracedRegionResult reply = co_await PdfPagesApi(page.http).traceRegion(
            pick->assessmentId, editor().boundaryPaths(), pick->fileId, pick->pageNumber, {.path = stroke});
        // The view may have closed or turned to another page during the wait, so this comes before
        // any toast or edit.
        if (!pickReplyApplies(*pick)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        std::vector<TracedRegion> final;
        bool joined = false;
        if (asOneTakeOff) {
            // When the join fails, final holds the separate regions and joined is false, so they
            // are still added one by one below.
            std::tie(final, joined) = co_await joinSweptRegions(page, reply.regions);
        } else {
            final = co_await partSweptRegions(page, reply.regions);
        }
        // Joining or parting waited on the server again, so the earlier check no longer holds.
        if (!pickReplyApplies(*pick)) co_return;
        const std::size_t added =
            joined ? editor().replaceWithCombined(final).size() : editor().addTracedRegions(final).size();
        // Counts what the editor accepted, not what the server sent. With zero accepted there is
        // no edit, so no save is scheduled.
        if (added == 0) {
            BuildContextExtensions::showInfoToast(*this,
                                                  "Nothing the sweep passed through has enough corners to enclose an area.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, sweepToast(reply.regions, final, asOneTakeOff, joined));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed("Could not sweep regions on page ", "Could not sweep this page", *pick, failure);
}

// Sends the picked shapes for a union or a cut and swaps the result in. It does not go through
// beginPick, so it makes its own page and file checks.
engine::Future<void> DocumentViewer::runCombine(bool cutOut) {
    if (inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> pageNumber = editor().pageNumber();
    if (!pageNumber || !sessionFileId_) co_return;
    std::vector<RegionShape> shapes;
    // Pick order is carried into the request, which matters for a cut: the first shape is the one
    // cut into.
    for (PickedShape& picked : editor().combinePickedShapes()) shapes.push_back({std::move(picked.points), std::move(picked.holes)});
    if (shapes.size() < 2) co_return;
    // Fixes the assessment, file and page before the first wait, for the request and for checking
    // the reply against the current page.
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *pageNumber};
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const TracedRegionResult reply = co_await PdfPagesApi(http).combineRegions(
            asked.assessmentId, cutOut, asked.fileId, asked.pageNumber, std::move(shapes));
        if (!pickReplyApplies(asked)) co_return;
        if (!reply.success || reply.regions.empty()) {
            BuildContextExtensions::showInfoToast(*this, reply.message);
            co_return;
        }
        // An empty return means no piece could be used; the picked shapes then stay and nothing is
        // saved.
        if (editor().replaceWithCombined(reply.regions).empty()) {
            vondi::logWarning("Combined result on page " + std::to_string(asked.pageNumber) +
                              " has no piece with enough vertices to enclose an area: " + regionPointCounts(reply.regions));
            BuildContextExtensions::showWarningToast(
                *this, "The result came back with no piece big enough to measure, so the shapes were left as they are.");
            co_return;
        }
        scheduleEditSave();
        BuildContextExtensions::showSuccessToast(*this, reply.message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) pickFailed("Could not combine regions on page ", "Could not combine these shapes", asked, failure);
}

// Builds the row from the pick count at this moment. It does not update itself; toolControl puts
// the count in its key, so a changed count gets a new row.
Gtk::Widget* DocumentViewer::combineFinishControl(bool cutOut) {
    const std::size_t picks = editor().combinePicks().size();
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_name("measure-combine");
    const std::string status = picks > 0 ? std::to_string(picks) + " picked"
                               : cutOut  ? "Click the area being cut into first"
                                         : "Click the areas to add together";
    auto* label = Gtk::manage(new Gtk::Label(status));
    label->set_name("measure-combine-status");
    row->pack_start(*label, false, false);
    auto* finish = Gtk::manage(new Gtk::Button(cutOut ? "Cut out" : "Combine"));
    finish->set_name("measure-combine-finish");
    finish->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
    finish->set_always_show_image(true);
    // Matches the minimum of two shapes in runCombine, so one pick cannot start a request that
    // would end at once.
    finish->set_sensitive(picks >= 2);
    finish->signal_clicked().connect([this, cutOut] { combinePickedRegions(cutOut); });
    row->pack_start(*finish, false, false);
    if (picks > 0) {
        auto* clear = Gtk::manage(new Gtk::Button("Clear"));
        clear->set_name("measure-combine-clear");
        // A weak pointer keeps the button from prolonging the editor's life; a click after the
        // editor is gone does nothing.
        std::weak_ptr<PdfMeasurementEditorController> weak = editor_;
        clear->signal_clicked().connect([weak] {
            if (auto editor = weak.lock()) editor->cancelDrafts();
        });
        row->pack_start(*clear, false, false);
    }
    return row;
}

}  // namespace quillory
