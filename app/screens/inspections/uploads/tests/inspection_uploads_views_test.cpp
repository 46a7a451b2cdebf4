// The chip, the sheet and the section card over the real queues of a private
// support folder and the loopback site visit: counts, retry and save as record,
// discard with its undo offer, section membership and photo previews.
#include "app/screens/inspections/inspection_drawn_text.h"
#include "app/screens/inspections/uploads/inspection_uploads_chip.h"
#include "app/screens/inspections/uploads/inspection_uploads_sheet.h"
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"
#include "app/screens/inspections/uploads/section_waiting_captures.h"
#include "app/screens/inspections/uploads/upload_photo_preview.h"
#include "app/screens/inspections/uploads/upload_row_actions.h"

#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/tests/voice/recplat_voice_fixture.h"
#include "app/services/records/queue_files.h"
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/log_capture.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <atomic>

namespace quillory::voice_testing {
namespace {


// Drives the upload widgets with painted clicks and key presses, and checks the result in the
// widgets, the files on disk, the log and the calls the test server received. The larger fixture
// queues photos, notes and clips, keeps them waiting with 503 answers, and opens the chip, the
// section card or the sheet in a real window. Time is virtual there: waits nudge a clock forward,
// and a test that needs an undo offer to run out advances it explicitly. A smaller fixture
// replaces the queue listing with a future the test completes, and the last test uses the row
// actions widget with no providers.
const InspectionTarget kTarget{.record = "rec-1"};

// The row actions widget that holds the named action.
UploadRowActions* actionsWith(Gtk::Widget& root, std::string_view name) {
    // A row actions widget that lacks the name is not the end of the search: the walk goes on
    // through its siblings, so the first widget in depth-first order that holds the action wins.
    // Null means no row that is built at the moment offers it.
    if (auto* actions = dynamic_cast<UploadRowActions*>(&root)) {
        const auto names = actions->actionNames();
        if (std::find(names.begin(), names.end(), name) != names.end()) return actions;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (UploadRowActions* found = actionsWith(*child, name)) return found;
        }
    }
    return nullptr;
}

// Being found is not enough here: the widget must also be mapped, since a click needs a painted
// place to land on.
bool actionShown(Gtk::Widget& root, std::string_view name) {
    UploadRowActions* actions = actionsWith(root, name);
    return actions && actions->get_mapped();
}

// A pointer's click in the middle of the action where it is painted.
void pressAction(Gtk::Widget& root, std::string_view name) {
    // The assertions below return from this helper only, not from the test that called it, so a
    // missing action is recorded as a failure and the caller carries on.
    UploadRowActions* actions = actionsWith(root, name);
    ASSERT_NE(actions, nullptr) << name;
    const auto area = actions->actionArea(name);
    ASSERT_TRUE(area.has_value()) << name;
    auto input = testing_support::InputDriver::of(*actions);
    // The area is in the widget's own coordinates, so an action at x 100 that is 40 wide is
    // clicked at x 120.
    input.click(input.at(*actions, area->get_x() + area->get_width() / 2.0, area->get_y() + area->get_height() / 2.0));
}

// Fails the next store step of the given name, once, as a full disk would.
std::atomic<bool> failArmed{false};
std::string failStep;

// Fixture for a signed-in user whose captures stay on the device. A test queues uploads, calls
// open() for the chip and perhaps the card, then goes through openSheet() and press(). The widgets
// belong to the window, so pointers to them hold only until the window is reset or replaced.
class UploadsViewsTest : public QueueHelpers {
protected:
    std::unique_ptr<Gtk::Window> window;
    // Also serves as the widget from which a test opens the sheet when there is no chip to click.
    Gtk::Box* column = nullptr;

    void SetUp() override {
        QueueHelpers::SetUp();
        // The record has two sections and one finished entry in the first, set before signing in.
        // Tests rely on these ids: s-1 is the default section for queued photos, and e-1 is the
        // entry that later moves to s-2.
        siteVisit->record()["sections"] = Json::parse(
            R"([{"id": "s-1", "title": "Kitchen", "position": 0}, {"id": "s-2", "title": "Hall", "position": 1}])");
        siteVisit->record()["entries"] =
            Json::parse(R"([{"id": "e-1", "sectionId": "s-1", "status": "DONE", "updatedAt": "v1"}])");
        signInAnn();
        recorderReady();
        // Lets the drain finish while the services still answer, so that no earlier upload work
        // overlaps with the refusals set up next.
        settle(voice()->drainPendingUploads());
        summarizeOnline = false;
        bucket->online = false;
        // Captures stay waiting: the site visit's uploads and filings answer 503.
        for (int i = 0; i < 200; ++i) {
            // Uploads and actions take their answers from separate lists, so each gets its own 200
            // refusals. A 503 is a temporary failure, which leaves a capture waiting and not
            // refused.
            siteVisit->uploadReplies.push_back(Reply::json(503, Json::object({{"message", "Unavailable"}})));
            siteVisit->actionReplies.push_back(Reply::json(503, Json::object({{"message", "Unavailable"}})));
        }
    }
    void TearDown() override {
        // The hook is global and would outlive the test. Clearing it here also covers a test that
        // stopped at a failed assertion with the hook still set.
        setQueueStepHook(nullptr);
        failArmed = false;
        // The widgets go first, and the loop then runs whatever their destruction queued while the
        // base fixture is still standing.
        window.reset();
        testing_support::pumpUntilIdle();
        QueueHelpers::TearDown();
    }

    // The chip and, for the section, the card in a window with its overlay and toast layers.
    void open(InspectionTarget target = kTarget, std::optional<std::string> section = std::nullopt,
              bool compact = false) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        // The nesting is window, toast layer, overlay layer, column. The sheet opens in the
        // overlay layer above the column, and toasts lie outside that layer, so both can be found
        // by a search from the window.
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        column->pack_start(*Gtk::make_managed<InspectionUploadsChip>(screenRef(), InspectionUploadsChipInputs{target}),
                           false, false);
        if (section) {
            // controller() has already waited for the record, so the empty one is used only for a
            // target without a record or when the load did not finish in time.
            auto record = controller(target)->state().record.value_or(vondi::InspectionRecord{});
            card = Gtk::make_managed<SectionWaitingCaptures>(
                screenRef(), SectionWaitingCapturesInputs{target, record, *section, compact});
            column->pack_start(*card, false, false);
        }
        layer->setContent(*column);
        toasts->setContent(*layer);
        window->add(*toasts);
        window->show_all();
        idle();
    }
    // Returns the controller once its record is loaded. Calling it runs the loop and may move the
    // clock, so it is more than a plain getter.
    std::shared_ptr<InspectionController> controller(InspectionTarget target = kTarget) {
        // Held open, as the site-visit screen holds it.
        if (!watched) {
            // Watched once per test, however often this is called. A test that changes the target
            // must clear the held watches and reset the flag first, or the new target is read
            // without being held.
            watch(inspectionProvider(target));
            watched = true;
        }
        auto c = container->read(inspectionProvider(target).notifier());
        // A target without a record has nothing to load, and waiting for one would only use up the
        // full time limit.
        if (target.record) pumpUntil([&] { return c->state().record.has_value(); });
        return c;
    }
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    bool shown(std::string_view name) {
        Gtk::Widget* w = find(name);
        // A widget can exist yet be hidden, itself or through a parent, so existence alone does
        // not count as shown.
        return w && w->is_visible() && w->get_mapped();
    }
    std::string text(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
        if (auto* drawn = dynamic_cast<InspectionDrawnText*>(widget)) return drawn->shownText(name).value_or("<none>");
        return "<none>";
    }
    // A row's title or subtitle as the row draws it.
    std::string rowText(const std::string& id, std::string_view part) {
        Gtk::Widget* row = find("uploads-row-" + id);
        // The texts widget has the same name in each row, so the search starts at the row and not
        // at the window.
        auto* texts = row ? dynamic_cast<InspectionDrawnText*>(testing_support::findByName(*row, "uploads-row-texts")) : nullptr;
        return texts ? texts->shownText(part).value_or("<none>") : std::string("<none>");
    }
    // Sums up the controller, the rows, the chip and the server calls for a failure message. It is
    // streamed into an assertion, so it runs only when that assertion fails.
    std::string debug() {
        auto c = controller();
        const auto& rows = container->read(inspectionWaitingUploadsProvider("rec-1"));
        return "record " + std::to_string(c->state().record.has_value()) + " loading " + std::to_string(c->state().loading) +
               " error " + c->state().error.value_or("-") + " rows " + std::to_string(rows.size()) + " chip " +
               std::to_string(find("inspection-uploads-chip") != nullptr) + " " + text("inspection-uploads-chip-text") + " calls " + [&] { std::string all; for (auto& x : siteVisit->calls()) all += x + "; "; return all; }();
    }
    bool chipShown() { return shown("inspection-uploads-chip"); }
    // Clicks an action of the sheet's rows once its row is built and shown.
    void press(const std::string& name) {
        // Rows are built by the loop after the data changes, so an action may be absent for a
        // moment. Waiting for it to be mapped keeps the click from coming too early.
        ASSERT_TRUE(pumpUntil([&] { return actionShown(*window, name); })) << name;
        pressAction(*window, name);
    }
    // Checks that the action is offered, mapped or not. A negative answer means something only
    // after the row has been built, so tests wait for the rows first.
    bool hasAction(const std::string& name) { return window && actionsWith(*window, name) != nullptr; }
    void openSheet() {
        // The chip appears only when something waits, so an upload has to be queued before this is
        // called.
        ASSERT_TRUE(pumpUntil([&] { return chipShown(); })) << debug();
        testing_support::click(*window, "inspection-uploads-chip");
        ASSERT_TRUE(pumpUntil([&] { return find("inspection-uploads-sheet") != nullptr; }));
        idle();
    }
    // Needs an open sheet, because the result of the search is dereferenced without a check.
    InspectionUploadsSheet& sheet() { return dynamic_cast<InspectionUploadsSheet&>(*find("inspection-uploads-sheet")); }
    std::vector<std::string> sheetIds() {
        std::vector<std::string> ids;
        for (const auto& row : sheet().rows()) ids.push_back(row.id);
        return ids;
    }
    // Refused by the server for good, as the uploader marks it.
    void refuseCapture(const std::string& id) {
        // The drain an enqueue starts writes its failed attempt over the capture it read:
        // one still under way would put back the capture as it was before the refusal.
        settle(captures()->drain());
        for (auto capture : capturesOnDisk()) {
            // Saving under the same id replaces the waiting capture with its refused form. An id
            // that matches nothing on disk leaves the queue as it was.
            if (capture.id == id) settle(captures()->store()->save(capture.refused("Photo too large", std::nullopt)));
        }
        // The store was written directly, past the provider, so the provider has to be told to
        // read the queue again before the widgets can show the refusal.
        container->invalidate(pendingCapturesProvider);
        capturesCaughtUp();
    }
    // Queues a photo backed by a real file, for tests where a preview or the removal of the file
    // matters. The section is used only without an entry id; with one, the photo belongs wherever
    // its entry is.
    PendingCapture queueRealPhoto(const std::string& id, std::optional<std::string> entryId, const std::string& bytes,
                                  const std::string& sectionId = "s-1") {
        const fs::path photo = support / "picked" / (id + ".jpg");
        fs::create_directories(photo.parent_path());
        std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;
        // The byte buffer is left empty and the path given instead, so the picture's content
        // exists only in the file written above.
        auto file = std::make_shared<vondi::LocalPlatformFile>(vondi::Bytes{}, id + ".jpg", photo.string());
        std::optional<Json> entry;
        // A photo for an entry joins it; one without files a new observation.
        if (!entryId) {
            entry = noteEntry("key-" + id, "Photo " + id);
            (*entry)["kind"] = "PHOTO";
            (*entry)["sectionId"] = sectionId;
        }
        // The entry id is moved here, which is why the check for its absence has to come before
        // this call.
        return settle(captures()->enqueuePhoto(std::move(entryId), id, entry, file, "rec-1"));
    }
    void later(int seconds) {
        // Moves virtual time in one jump and then lets the timers that came due run. Nothing
        // really sleeps, so nine seconds cost almost nothing.
        clock->advance(engine::seconds(seconds));
        idle();
    }

    SectionWaitingCaptures* card = nullptr;
    // Tells controller() that the provider is already held; it has to be reset together with the
    // held watches.
    bool watched = false;

    // Runs the loop until cond holds, moving virtual time on by small steps
    // while nothing happens (requests wait on the clock); at most 3 s of it.
    template <typename F>
    bool pumpUntil(F cond) {
        // Each round waits up to 30 ms of real time, and the clock moves by 100 ms only if the
        // loop has nothing ready, so pending work is not overtaken by timers. Thirty rounds make 3
        // s at most, less than the 8 s of an undo offer, so a single wait cannot end a fresh one.
        for (int i = 0; i < 30; ++i) {
            if (testing_support::pumpUntil(cond, std::chrono::milliseconds(30))) return true;
            if (!testing_support::loopHasReadyWork()) clock->advance(std::chrono::milliseconds(100));
        }
        // A last wait in real time with the clock standing still, for work that the final step set
        // off.
        return testing_support::pumpUntil(cond, std::chrono::milliseconds(300));
    }
};

// The cases run one after another on the same fixture, so each one empties the queue, and the run
// number keeps its ids apart from the earlier ones, as in p1-0 and p2-0.
TEST_F(UploadsViewsTest, TheChipCountsWhatWaitsAndWhatWasRefused) {
    struct Case {
        const char* what;
        int photos;
        int refused;
        bool record;
        std::optional<std::string> text;
        const char* icon;
    };
    const std::vector<Case> cases = {
        {"none waiting", 0, 0, true, std::nullopt, nullptr},
        {"three waiting", 3, 0, true, "3 waiting to upload", "inspection-uploads-chip-upload"},
        {"one refused photo of three", 3, 1, true, "1 need attention · 3 on this device", "inspection-uploads-chip-error"},
        {"no record", 3, 0, false, std::nullopt, nullptr},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& capture : capturesOnDisk()) settle(captures()->discard(capture));
        for (int i = 0; i < c.photos; ++i) queuePhoto("p" + std::to_string(run) + "-" + std::to_string(i));
        // Refuses the first of the photos just queued and adds no new one. In the third case p2-0
        // is refused and the total stays three, hence "1 need attention · 3 on this device".
        for (int i = 0; i < c.refused; ++i) refuseCapture("p" + std::to_string(run) + "-" + std::to_string(i));
        capturesCaughtUp();
        open(c.record ? kTarget : InspectionTarget{});
        if (c.text) {
            // Chip and text are awaited together, because the chip can show an earlier count
            // before the queue has been read again.
            ASSERT_TRUE(pumpUntil([&] { return chipShown() && text("inspection-uploads-chip-text") == *c.text; }))
                << text("inspection-uploads-chip-text");
            EXPECT_NE(find(c.icon), nullptr);
        } else {
            idle();
            EXPECT_FALSE(chipShown());
        }
        window.reset();
        // Releases the watch of this case's target after its widgets are gone. With the flag reset
        // below, the next open() holds its own target, which matters for the last case, where
        // there is no record.
        keep.clear();
        watched = false;
        idle();
        ++run;
    }
}

TEST_F(UploadsViewsTest, TheSheetListsEachUploadWithItsActions) {
    open();
    // Nothing waits, so no chip: opened as the section card would.
    openInspectionUploadsSheet(*column, screenRef(), kTarget, "rec-1");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection-uploads-empty"); }));
    EXPECT_TRUE(shown("inspection-uploads-empty"));
    EXPECT_EQ(text("inspection-uploads-empty"), "Everything has been uploaded.");

    queueNote("n-1");
    // Puts a second of virtual time between the note and the clips; the order expected below has
    // the note first.
    later(1);
    PendingRecording refused = queueRecording("r-refused", "rec-1");
    // Marks the clip in the store without going through the server. The reason is given with its
    // HTTP status because the row is expected to show it unshortened.
    settle(recordingStore()->markRejected(refused, "The server rejected this recording (HTTP 404: no entry)", std::nullopt));
    queueRecording("r-waiting", "rec-1");
    // The clips reached the disk without the listing being told, so it has to be computed again.
    container->invalidate(inspectionQueuedUploadsProvider("rec-1"));
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 3; }));
    idle();
    EXPECT_EQ(sheetIds(), (std::vector<std::string>{"n-1", "r-refused", "r-waiting"}));
    EXPECT_TRUE(shown("inspection-uploads-intro"));
    EXPECT_EQ(text("inspection-uploads-intro"), "Kept on this device until the server has them.");
    EXPECT_TRUE(hasAction("uploads-discard-n-1"));
    EXPECT_TRUE(hasAction("uploads-save-as-record-r-refused"));
    EXPECT_FALSE(hasAction("uploads-save-as-record-r-waiting")) << "a waiting clip goes only to its site visit";
    EXPECT_FALSE(hasAction("uploads-save-as-record-n-1"));
    // The order matters as well as the set: retry first, discard last, with saving as a record
    // between them for a refused clip only.
    EXPECT_EQ(actionsWith(*window, "uploads-retry-r-refused")->actionNames(),
              (std::vector<std::string>{"uploads-retry-r-refused", "uploads-save-as-record-r-refused", "uploads-discard-r-refused"}));
    EXPECT_EQ(rowText("r-refused", "uploads-row-subtitle"), "Not accepted: The server rejected this recording (HTTP 404: no entry)");

    // Save as record: the refused clip goes again as a plain voice record.
    press("uploads-save-as-record-r-refused");
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : queued()) {
            // The clip keeps its uuid and stays queued, but without targets and without the
            // refusal. If it had vanished from the queue the loop would find nothing and the wait
            // would fail.
            if (r.uuid == "r-refused") return !r.hasTargets() && !r.isRefused();
        }
        return false;
    }));
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 2; })) << "no longer of this site visit";

    // Retry: the note is sent again at once.
    const auto before = siteVisit->actionBodies("file_entry").size();
    press("uploads-retry-n-1");
    EXPECT_TRUE(pumpUntil([&] { return siteVisit->actionBodies("file_entry").size() > before; }));
}

TEST_F(UploadsViewsTest, AFailingRetryIsLoggedAndToasted) {
    // Has to exist before the retry, as the log lines are read from it at the end.
    testing_support::LogCapture logs;
    queueNote("n-1");
    open();

    openSheet();
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 1; }));
    // Every sidecar write fails while armed (a delivery attempt of its own may write one first).
    setQueueStepHook([](std::string_view step) -> int {
        // The flag is only read here, not cleared, so sidecar writes keep failing until the test
        // disarms it. A one-time failure could be used up by a background delivery attempt before
        // the retry gets there.
        if (step == "sidecar.temp-written" && failArmed) throw std::runtime_error("No space left on device");
        return 0;
    });
    failArmed = true;
    press("uploads-retry-n-1");
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findLabelByText(*window, "Could not retry: No space left on device"); }));
    failArmed = false;
    bool logged = false;
    for (const auto& line : logs.lines()) {
        // A find that must match at position 0 is a test for a prefix. The newline belongs to it:
        // the first line of the entry must end right after the message, and whatever follows is
        // left open.
        if (line.rfind("error: Queued upload action failed: No space left on device\n", 0) == 0) logged = true;
    }
    EXPECT_TRUE(logged) << logs.all();
}

TEST_F(UploadsViewsTest, DiscardHidesAtOnceOffersUndoAndCommitsLater) {
    queueRealPhoto("p-1", std::nullopt, testing_support::solidPicture(64, 48, "jpeg"));
    open(kTarget, "s-1");
    openSheet();
    // Waits for the sheet and the card together, since both must show the upload before its
    // disappearance proves anything.
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 1 && shown("section-waiting-captures-card"); }));
    EXPECT_EQ(text("inspection-uploads-chip-text"), "1 waiting to upload");

    // Discarding the last upload hides the row, the chip and the card at once.
    press("uploads-discard-p-1");
    idle();
    EXPECT_TRUE(sheet().rows().empty());
    EXPECT_TRUE(shown("inspection-uploads-empty"));
    EXPECT_FALSE(chipShown());
    EXPECT_FALSE(shown("section-waiting-captures-card"));
    // The offer lives in the controller's state and not in the sheet, which is why it can outlast
    // the sheet.
    ASSERT_TRUE(controller()->state().undo.has_value());
    EXPECT_EQ(controller()->state().undo->label, "Photo discarded");
    EXPECT_EQ(capturesOnDisk().size(), 1u) << "kept until the offer ends";

    // Undo brings it back everywhere.
    settle(controller()->runUndo());
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 1 && chipShown(); }));
    EXPECT_TRUE(shown("section-waiting-captures-card"));

    // Discarded again and left: the offer commits 8 s later and the sidecar goes.
    press("uploads-discard-p-1");
    idle();
    // Nine seconds pass the end of the 8 s offer, which started anew with the second discard.
    later(9);
    ASSERT_TRUE(pumpUntil([&] { return capturesOnDisk().empty(); }));
    idle();
    // Once the commit is done the id must leave the hidden set too, not just the disk.
    EXPECT_TRUE(container->read(inspectionDiscardingUploadsProvider).empty());
    // The queue is read again after the commit; a loaded machine takes longer to it.
    EXPECT_TRUE(pumpUntil([&] { return !chipShown(); }));
}

TEST_F(UploadsViewsTest, TheNextActionCommitsAndAFailedDiscardBringsTheUploadBack) {
    testing_support::LogCapture logs;
    queueRealPhoto("p-1", std::nullopt, testing_support::solidPicture(64, 48, "jpeg"));
    queueNote("n-1");
    open();
    openSheet();
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 2; }));
    setQueueStepHook([](std::string_view step) -> int {
        // The exchange is reached only when the step name matches, so other steps do not use up
        // the flag. It fails exactly one removal: the photo's commit throws, and the note's own
        // later commit would go through.
        if (step == "capture.photo-removed" && failArmed.exchange(false)) throw std::runtime_error("Read-only file system");
        return 0;
    });
    failArmed = true;
    press("uploads-discard-p-1");
    idle();
    EXPECT_EQ(sheetIds(), std::vector<std::string>{"n-1"});
    // The note's discard is the next action: the photo's offer commits, and fails.
    press("uploads-discard-n-1");
    ASSERT_TRUE(pumpUntil([&] { return logs.mentions("Deferred inspection action failed: Read-only file system"); }))
        << logs.all();
    // The two changes cross: the photo returns because its discard failed, while the note is now
    // hidden by its own offer. The list therefore goes from n-1 alone to p-1 alone.
    ASSERT_TRUE(pumpUntil([&] { return sheetIds() == std::vector<std::string>{"p-1"}; }));
    // The failure of the older offer must not take away the newer one, which still belongs to the
    // note.
    EXPECT_EQ(controller()->state().undo->label, "Typed observation discarded");
}

TEST_F(UploadsViewsTest, ClosingTheSheetKeepsTheDiscardHiddenUntilTheOfferEnds) {
    queueNote("n-1");
    open();
    openSheet();
    ASSERT_TRUE(pumpUntil([&] { return sheet().rows().size() == 1; }));
    press("uploads-discard-n-1");
    idle();
    // The sheet closes; the upload stays hidden while the offer runs.
    auto* sheetWidget = find("inspection-uploads-sheet");
    ASSERT_NE(sheetWidget, nullptr);
    // A tap on the barrier closes it.
    testing_support::tap(*find("inspection-uploads-bottom-sheet-entry-scrim"));
    ASSERT_TRUE(pumpUntil([&] { return !shown("inspection-uploads-sheet"); }));
    // The capture is still on disk at this point, so the chip stays away only because the hidden
    // set outlives the sheet.
    EXPECT_FALSE(chipShown());
    later(9);
    ASSERT_TRUE(pumpUntil([&] { return capturesOnDisk().empty(); }));
}

TEST_F(UploadsViewsTest, TheSectionCardShowsTheCapturesOfItsSection) {
    queueRealPhoto("p-moved", "e-1", testing_support::solidPicture(64, 48, "jpeg"));
    queueRealPhoto("p-elsewhere", "e-unknown", testing_support::solidPicture(64, 48, "jpeg"));
    queueNote("n-1");
    // The entry moves to the hall after its photo was queued.
    (*siteVisit->entryById("e-1"))["sectionId"] = "s-2";
    controller();
    // The controller has to load the moved entry before open() copies the record into the card's
    // inputs; otherwise the card would be built from the old section.
    settle(controller()->refresh());

    open(kTarget, "s-2");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-waiting-captures-card"); }));
    // Of three queued captures only p-moved counts here: its entry is now in s-2, p-elsewhere has
    // an entry the record does not know, and the note belongs to s-1.
    EXPECT_EQ(text("section-waiting-captures-count"), "1 capture waiting to upload");
    EXPECT_NE(find("section-waiting-photo-p-moved"), nullptr);
    EXPECT_EQ(find("section-waiting-photo-p-elsewhere"), nullptr) << "its entry is not in the record";
    EXPECT_FALSE(shown("section-waiting-captures-refused"));
    window.reset();
    idle();

    open(kTarget, "s-1");
    ASSERT_TRUE(pumpUntil([&] { return shown("section-waiting-captures-card"); }));
    // The note alone is left for s-1. The moved photo is not counted a second time in the section
    // it came from.
    EXPECT_EQ(text("section-waiting-captures-count"), "1 capture waiting to upload");
    EXPECT_NE(find("section-waiting-chip-n-1"), nullptr);
    window.reset();
    idle();

    refuseCapture("n-1");
    // Refusing the note happens while no window is open, so the compact card is built with the
    // refusal already in place.
    open(kTarget, "s-1", /*compact=*/true);
    ASSERT_TRUE(pumpUntil([&] { return shown("section-waiting-captures-card"); }));
    EXPECT_EQ(find("section-waiting-captures-previews"), nullptr) << "compact shows only the count";
    EXPECT_EQ(text("section-waiting-captures-refused"), "Some were not accepted. Tap to review.");

    // A tap opens the sheet of the record.
    testing_support::tap(*find("section-waiting-captures-card"));
    EXPECT_TRUE(pumpUntil([&] { return find("inspection-uploads-sheet") != nullptr; }));
}

TEST_F(UploadsViewsTest, APhotoThatCannotBeShownKeepsItsIcon) {
    struct Case {
        const char* what;
        std::string path;
        bool photo;
    };
    const fs::path good = support / "good.png";
    const fs::path huge = support / "huge.png";
    const fs::path damaged = support / "damaged.jpg";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a preview opens it.
    std::ofstream(good, std::ios::binary) << testing_support::solidPicture(300, 200);
    // The file is tiny but claims 20,000 by 20,000 pixels, which at four bytes each would need 1.6
    // GB once decoded. It shows that a small file can still stand for a picture too big to show.
    std::ofstream(huge, std::ios::binary) << testing_support::pngHeaderOnly(20000, 20000);
    std::ofstream(damaged, std::ios::binary) << "not a picture";
    const std::vector<Case> cases = {
        {"a readable photo", good.string(), true},
        {"no such file", (support / "missing.jpg").string(), false},
        {"a damaged file", damaged.string(), false},
        {"20,000 x 20,000", huge.string(), false},
    };
    window = std::make_unique<Gtk::Window>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    std::vector<UploadPhotoPreview*> previews;
    for (const auto& c : cases) {
        previews.push_back(Gtk::make_managed<UploadPhotoPreview>(screenRef(), c.path, 48, 24));
        box->pack_start(*previews.back(), false, false);
    }
    window->add(*box);
    window->show_all();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Without waiting for the preview to settle, the three cases that expect no photo would
        // pass before loading had even finished.
        ASSERT_TRUE(pumpUntil([&] { return previews[i]->settled(); }));
        EXPECT_EQ(previews[i]->showsPhoto(), cases[i].photo);
    }
    // The source is 300 by 200, so a result of 96 by 96 shows that the output is square whatever
    // the shape of the photo.
    auto square = decodeSquarePhoto(good.string(), 96);
    EXPECT_EQ(gdk_pixbuf_get_width(square.get()), 96);
    EXPECT_EQ(gdk_pixbuf_get_height(square.get()), 96);
}

TEST_F(UploadsViewsTest, SigningOutForgetsTheDiscardingSet) {
    // The id is put into the set directly, without an upload or an offer behind it, so only the
    // change of user can empty it.
    container->read(inspectionDiscardingUploadsProvider.notifier())->setState({"n-1"});
    signOut();
    signInBob();
    EXPECT_TRUE(container->read(inspectionDiscardingUploadsProvider).empty());
}

// The sheet alone over a queue listing the test answers.
class UploadsSheetListingTest : public ::testing::Test {
protected:
    engine::Completer<std::vector<QueuedUpload>> listing;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::unique_ptr<Gtk::Window> window;

    void SetUp() override {
        // The override captures a copy of the completer and not the fixture. Both share one
        // result, so completing the member in a test also answers the future handed to the sheet.
        auto answer = listing;
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {inspectionQueuedUploadsProvider.overrideWith(
                [answer](engine::Ref&, const std::string&) { return answer.future(); })}});
        container->setUserScope("u-ann");
        root = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 500);
        window->add(*Gtk::make_managed<InspectionUploadsSheet>(root->ref(),
                                                               InspectionUploadsSheetInputs{.target = kTarget, .recordId = "rec-1"}));
        window->show_all();
    }
    void TearDown() override {
        // The sheet uses the scope and the scope uses the container, so they are taken down in
        // that order, with the loop run in between for work left by the widgets.
        window.reset();
        testing_support::pumpUntilIdle();
        root.reset();
        container->dispose();
        testing_support::pumpUntilIdle();
    }
    bool shown(std::string_view name) {
        Gtk::Widget* w = testing_support::findByName(*window, name);
        return w && w->get_mapped();
    }
};

TEST_F(UploadsSheetListingTest, NothingIsSaidUntilTheQueuesAreListed) {
    // Gives the sheet every chance to draw itself with the listing still pending, so the checks
    // below do not pass merely because nothing has run yet.
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shown("inspection-uploads-empty")) << "the queues are still being listed";
    EXPECT_FALSE(shown("inspection-uploads-intro"));
    // An empty answer differs from no answer: only now may the sheet say that everything is
    // uploaded.
    listing.complete({});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shown("inspection-uploads-empty"); }));
}

TEST_F(UploadsSheetListingTest, ListedRowsShowTheIntroAndTheirActions) {
    QueuedUpload note;
    note.id = "n-1";
    note.kind = QueuedUploadKind::note;
    listing.complete({note});
    // Once the action is mapped the row has been built, so the intro and the empty text can be
    // checked without another wait.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return actionShown(*window, "uploads-discard-n-1"); }));
    EXPECT_TRUE(shown("inspection-uploads-intro"));
    EXPECT_FALSE(shown("inspection-uploads-empty"));
}

// The row's actions in one widget: each reached by Tab and the arrows, run by a click on it or
// by Enter, and named to assistive tools as the one with the focus.
TEST(UploadRowActionsTest, EachActionIsReachedNamedAndRunOnItsOwn) {
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* before = Gtk::make_managed<Gtk::Entry>();
    auto* actions = Gtk::make_managed<UploadRowActions>();
    auto* after = Gtk::make_managed<Gtk::Button>("After");
    std::vector<std::string> ran;
    // The callbacks record into a local list by reference, which shows both which action ran and
    // how often.
    actions->setActions({{"a-retry", "Retry", false, [&] { ran.push_back("retry"); }},
                         {"a-save", "Save as record", false, [&] { ran.push_back("save"); }},
                         {"a-discard", "Discard", true, [&] { ran.push_back("discard"); }}});
    column->pack_start(*before, false, false);
    column->pack_start(*actions, false, false);
    column->pack_start(*after, false, false);
    window.add(*column);
    window.show_all();
    testing_support::pumpUntilIdle();
    // The entry before and the button after the row mark its ends, so the steps show where Tab
    // enters the widget and where it leaves.
    before->grab_focus();
    auto input = testing_support::InputDriver::of(*actions);
    const auto name = [&] { return std::string(actions->get_accessible()->get_name()); };

    struct Step {
        unsigned key;
        Gdk::ModifierType modifiers;
        std::optional<std::string> focused;
        const char* accessible;
    };
    // Tab and the arrows move the same position. From retry, Tab goes to save, Right to discard,
    // Left back to save, and Tab to discard again, which leaves the last action focused for Enter.
    const std::vector<Step> steps = {
        {GDK_KEY_Tab, Gdk::ModifierType(0), "a-retry", "Retry"},
        {GDK_KEY_Tab, Gdk::ModifierType(0), "a-save", "Save as record"},
        {GDK_KEY_Right, Gdk::ModifierType(0), "a-discard", "Discard"},
        {GDK_KEY_Left, Gdk::ModifierType(0), "a-save", "Save as record"},
        {GDK_KEY_Tab, Gdk::ModifierType(0), "a-discard", "Discard"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.accessible);
        input.key(step.key, step.modifiers);
        // For the window the focus stays on one widget throughout; which action has it is tracked
        // inside that widget and told to assistive tools through its accessible name.
        EXPECT_EQ(window.get_focus(), actions);
        EXPECT_EQ(actions->focusedAction(), step.focused);
        EXPECT_EQ(name(), step.accessible);
    }
    input.key(GDK_KEY_Return);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"discard"}) << "Enter runs the focused action only";

    // Past the last action the focus leaves the row.
    input.key(GDK_KEY_Tab);
    EXPECT_EQ(window.get_focus(), after);

    // A click runs the action under the pointer, and only it.
    ran.clear();
    pressAction(window, "a-save");
    EXPECT_EQ(ran, std::vector<std::string>{"save"});
    // The click also moves the inner focus, from discard, where the keys had left it, to save.
    EXPECT_EQ(actions->focusedAction(), std::optional<std::string>("a-save"));
    EXPECT_EQ(name(), "Save as record");
    const auto retry = actions->actionArea("a-retry");
    const auto save = actions->actionArea("a-save");
    ASSERT_TRUE(retry && save);
    EXPECT_LE(retry->get_x() + retry->get_width(), save->get_x()) << "side by side, apart";
}

}  // namespace
}  // namespace quillory::voice_testing
