/*
 * Installs preferences and backend routes, loads an assessment and puts a workspace on the screen,
 * then drives it and reads back what it shows. The JSON records are shared with the routes, which
 * read them at each request, so a test can change them and refresh the controller. A stored layout
 * must be written before open(), since restoring it is part of opening. After a change to the
 * workbench a test runs frames(), because some work waits for virtual time or for a painted frame.
 */
#pragma once

// The Takeoff tab alone over the loopback backend: an assessment with files
// and images loaded into the tender controller, stand-in views for the
// screen's tabs, the real workbench holder over in-memory preferences, and
// the virtual clock.

#include "app/models/takeoff_workspace_layout.h"
#include "app/models/tests/takeoff_workbench_testing.h"
#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/frame_wait.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/preferences.h"

#include <gtkmm.h>

#include <map>
#include <string>

namespace takeoff_testing {

using assessment_views_testing::Json;
using assessment_views_testing::LoggedRequest;
using assessment_views_testing::Reply;
using namespace workbench_testing;

inline constexpr const char* kId = "t1";

// An absent name or page count leaves its key out of the record, which is how tests reach the
// unnamed file and the file without a count.
inline Json fileJson(const std::string& id, std::optional<std::string> name, const std::string& contentType,
                     std::optional<int> pages = std::nullopt) {
    Json file = Json::object({{"id", id}, {"contentType", contentType}});
    if (name) file["name"] = *name;
    if (pages) file["totalPages"] = *pages;
    return file;
}

class WorkspaceTest : public assessment_views_testing::ViewsTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusChanges;
    // Outlives a SetUp and TearDown pair. A test that runs them again assigns a new store in
    // between, so no layout carries over to the next case.
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    Json imageRecords = Json::array({Json::object({{"id", "i1"}, {"name", "site.jpg"}}), Json::object({{"id", "i2"}})});
    Json fileRecords = Json::array({fileJson("f1", std::string("plan.pdf"), "application/pdf", 4),
                              fileJson("f2", std::string("notes.pdf"), "application/pdf"),
                              fileJson("f3", std::nullopt, "application/pdf")});
    TakeoffWorkspaceInputs given;
    // Null until open(), then owned by the screen. frames() relies on the null to skip waiting for
    // a paint.
    quillory::TakeoffWorkspace* workspace = nullptr;
    // Counts calls of onRevealChat. SetUp does not reset it.
    int chatReveals = 0;

    void SetUp() override {
        ViewsTest::SetUp();
        vondi::Preferences::setInstance(store);
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"id", kId}, {"name", "School"}, {"category", "tender"},
                                                  {"images", imageRecords}}));
        });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", imageRecords}, {"files", fileRecords}}));
        });
    }
    // The base goes first, while the preferences are still installed, so whatever it takes down
    // can still reach them.
    void TearDown() override {
        ViewsTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    // The name doubles as the label's text, and the container that takes the managed widget owns
    // it.
    static Gtk::Widget* standIn(const std::string& name) {
        auto* label = Gtk::manage(new Gtk::Label(name));
        label->set_name(name);
        return label;
    }
    // The screen's views, each a named label; guided and summary as asked.
    TakeoffWorkspaceInputs inputs(bool guided = true, bool summary = false, bool pool = false) {
        // Views not asked for stay null, which is how the workspace learns that the guided,
        // summary or staged changes view is not there.
        TakeoffWorkspaceInputs in;
        in.assessmentId = kId;
        in.fileLibrary = standIn("view_files");
        in.lineItems = standIn("view_line_items");
        in.materialList = standIn("view_material_list");
        in.labourSummary = standIn("view_labour");
        if (guided) in.guided = standIn("view_guided");
        in.todos = standIn("view_todos");
        if (pool) in.stagedChanges = standIn("view_pool");
        in.lineItemDetails = standIn("view_details");
        if (summary) in.summary = standIn("view_summary");
        in.onRevealChat = [this] { ++chatReveals; };
        in.readOnly = false;
        return in;
    }

    void storeLayout(const TakeoffWorkspaceState& state) {
        testing_support::runUntilComplete(
            store->setString(quillory::takeoffWorkspaceStorageKey(kId), quillory::encodeTakeoffWorkspaceLayout(state)));
    }
    // Empty as long as nothing has been written, so it also tells whether a change was saved.
    std::optional<std::string> storedLayout() {
        return testing_support::runUntilComplete(store->getString(quillory::takeoffWorkspaceStorageKey(kId)));
    }

    // The workspace at a width, the controller loaded first.
    quillory::TakeoffWorkspace* open(TakeoffWorkspaceInputs in, int width = 1280, int height = 720) {
        start(width, height);
        signIn();
        auto assessment = std::make_shared<vondi::Assessment>(kId);
        assessment->category = "tender";
        // Held as the screen holds it, so the loaded controller is the one the workspace reads.
        keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider(kId), [](const auto&) {}));
        settle(controller()->loadAssessment(assessment));
        // A copy is kept before the move, so a test can alter one view and hand the rest back
        // unchanged to setInputs.
        given = in;
        workspace = Gtk::manage(new quillory::TakeoffWorkspace(screen->scopes().ref(), std::move(in)));
        screen->pack_start(*workspace, true, true);
        workspace->show_all();
        frames(6);
        return workspace;
    }
    void resizeTo(int width, int height = 720) {
        window->resize(width, height);
        // The window's resize takes effect later, so the workspace's own width is awaited. Call
        // this only after open().
        pumpUntil([&] { return workspace->get_allocated_width() == width; });
        frames(4);
    }
    // Each frame: 16 ms on the virtual clock and a painted frame, so work put after a frame runs.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock->advance(engine::milliseconds(16));
            testing_support::pumpUntilIdle();
            // Without a mapped workspace no paint would come and the wait below would run out. The
            // virtual clock has still moved.
            if (!workspace || !workspace->get_mapped()) continue;
            bool painted = false;
            auto wait = engine::ui::afterNextPaint(GTK_WIDGET(workspace->gobj()), [&] { painted = true; });
            // Asks for a redraw so that a frame is sure to follow the request above, even if
            // nothing changed.
            workspace->queue_draw();
            pumpUntil([&] { return painted; });
            testing_support::pumpUntilIdle();
        }
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider(kId).notifier());
    }
    std::shared_ptr<quillory::TakeoffWorkspaceNotifier> workbench() {
        return container->read(quillory::takeoffWorkspaceProvider(kId).notifier());
    }
    const quillory::TakeoffWorkspaceState& layout() { return container->read(quillory::takeoffWorkspaceProvider(kId)); }
    // A view kept in a tab that is not active can be found but is not mapped, and counts as not
    // shown.
    bool shown(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    testing_support::InputDriver driver() { return testing_support::InputDriver(*window); }
    // A failed assertion leaves only this helper; the calling test runs on after it.
    void tapNamed(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        frames(2);
    }
};

}  // namespace takeoff_testing
