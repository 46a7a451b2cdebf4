/*
 * Drives the takeoff file library widget inside a test screen against a scripted backend and reads
 * the outcome from the workspace state, the widget tree and the request log. The fixture registers
 * its routes first; open() then starts the screen, signs in, loads the assessment and places the
 * library, so a test that needs other data or overrides sets them before calling open(). Taps go
 * through the library into the workspace notifier, and shownAs() turns the resulting panels into
 * one word that can be compared. Time comes from the test clock, which lets the limit between one
 * activation and a repeat be checked to the millisecond.
 */
#include "app/screens/assessments/tender/takeoff_file_library.h"

#include "app/models/takeoff_workbench.h"
#include "app/screens/assessments/tender/widgets/file_list_panel.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/preferences.h"

#include <gtkmm/scrolledwindow.h>

namespace assessment_views_testing {
namespace {

using quillory::TakeoffDocumentSource;
using quillory::TakeoffDocumentTab;
using quillory::TakeoffFileLibrary;

class TakeoffFileLibraryTest : public ViewsTest {
protected:
    // The second file has no contentType, so the rows are also built from a record with that field
    // left out. The files route reads this member when a request comes in, so a test may replace
    // it before open().
    Json files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}}),
                              Json::object({{"id", "f2"}, {"name", "notes.docx"}})});
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    TakeoffFileLibrary* library = nullptr;
    // Ids handed to onDownloadFile, in call order. The library gets a callback that only records,
    // so a download tap fetches nothing here.
    std::vector<std::string> downloads;

    // The base fixture is set up first because the routes below are added to its backend. The
    // preferences are in memory and installed process-wide, which is why TearDown() takes them out
    // again.
    void SetUp() override {
        ViewsTest::SetUp();
        vondi::Preferences::setInstance(store);
        backend.on("GET", "/go-api/assessments/:id", [](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"id", "t1"}, {"name", "School"}, {"category", "tender"}}));
        });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });
        // The reply leaves the files member as it is, so a new GET would still list both files.
        // When a test sees the count drop to one, that change comes from the controller's own
        // state.
        backend.on("DELETE", "/go-api/assessment/:id/file/:file",
                   [](const LoggedRequest&) { return Reply::json(200, Json::object({{"success", true}})); });
    }
    // The base goes down first, while the preferences instance is still installed, so widgets and
    // providers that end there can still reach it.
    void TearDown() override {
        ViewsTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    std::shared_ptr<quillory::TakeoffWorkspaceNotifier> workbench() {
        return container->read(quillory::takeoffWorkspaceProvider("t1").notifier());
    }
    const quillory::TakeoffWorkspaceState& layoutState() { return container->read(quillory::takeoffWorkspaceProvider("t1")); }

    // Loads the assessment through the controller, as a page would do for the library. The given
    // record carries an id and a category but no name, so the "School" that tests look for can
    // only have come from the backend's reply.
    void load() {
        // Held as the page holds it.
        keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider("t1"), [](const auto&) {}));
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        settle(controller()->loadAssessment(given));
        settle();
    }
    // With loaded set to false the library is built while the controller still has no assessment;
    // the test then calls load() itself. The returned pointer is not owned: Gtk::manage leaves the
    // widget to the container it is placed in.
    TakeoffFileLibrary* open(bool readOnly = false, bool loaded = true) {
        start(900, 700);
        signIn();
        if (loaded) load();
        library = Gtk::manage(new TakeoffFileLibrary(
            screen->scopes().ref(),
            {.assessmentId = "t1",
             .onDownloadFile = [this](const vondi::AssessmentFilePtr& f) { downloads.push_back(f->id); },
             .readOnly = readOnly}));
        library->set_size_request(-1, 600);
        place(library);
        // A list without rows can never show f1, so a row count of zero ends the wait as well.
        // Without that half, a test with no files would wait in vain.
        pumpUntil([&] { return library->fileList()->list()->rowCount() == 0 || find("takeoff_file_f1") != nullptr; });
        settle();
        return library;
    }

    static TakeoffDocumentTab fileTab(const std::string& id) { return {.source = TakeoffDocumentSource::file, .id = id}; }
    // "preview", "normal" or "closed".
    std::string shownAs(const TakeoffDocumentTab& tab) {
        const auto& state = layoutState();
        // The preview slots are checked before contains(). So "normal" means the state holds the
        // tab and no panel has it as its preview, and "closed" means neither is the case.
        for (const auto& panel : state.panels) {
            if (panel.preview && *panel.preview == tab) return "preview";
        }
        return state.contains(tab) ? "normal" : "closed";
    }
    // Reads the marks from the widget tree instead of from state. The mark is a child widget of
    // the row, so the row's key is taken from its parent; with no mark the result is an empty
    // vector.
    std::vector<std::string> marked() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*window, "takeoff_file_selected")) {
            out.push_back(engine::ui::testKeyOf(*widget->get_parent()));
        }
        return out;
    }
};

TEST_F(TakeoffFileLibraryTest, ActivationsToDocumentTabs) {
    struct Step {
        std::string file;
        // Milliseconds since the previous step, not since the start of the case.
        int afterMs;
        // How the step leaves the file's tab.
        std::string shown;
        // The tab is closed before this step (the memory of the last activation stays).
        bool closedBefore = false;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The limit is inclusive: 300 ms after the last activation is a repeat and gives a normal tab,
    // 301 ms is not and stays a preview. In the third case the last tap comes 500 ms after the
    // first but 250 ms after the second, and still counts as a repeat. The fourth case has its
    // last tap at 601 ms, 300 ms after the one before. A tap on another file never makes a repeat.
    const Case cases[] = {
        {"the same file 300 ms apart", {{"f1", 0, "preview"}, {"f1", 300, "normal"}}},
        {"the same file 301 ms apart", {{"f1", 0, "preview"}, {"f1", 301, "preview"}}},
        {"a third activation 250 ms after the second is a repeat",
         {{"f1", 0, "preview"}, {"f1", 250, "normal"}, {"f1", 250, "normal", true}}},
        {"a repeat is measured from the last activation", {{"f1", 0, "preview"}, {"f1", 301, "preview"}, {"f1", 300, "normal"}}},
        {"two files in quick succession", {{"f1", 0, "preview"}, {"f2", 10, "preview"}}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tabs are closed between cases, since a normal tab left over from one case would
        // make a later "preview" step read "normal". The 1000 ms that follow keep the first tap
        // from counting as a repeat of the last case's tap.
        for (const auto& id : {"f1", "f2"}) workbench()->hide(fileTab(id));
        // Well apart from the last case.
        clock->advance(engine::milliseconds(1000));
        settle();
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.file + " after " + std::to_string(step.afterMs));
            if (step.closedBefore) workbench()->hide(fileTab(step.file));
            clock->advance(engine::milliseconds(step.afterMs));
            tap("takeoff_file_" + step.file);
            settle();
            EXPECT_EQ(shownAs(fileTab(step.file)), step.shown);
        }
    }
    // The second preview replaced the first.
    EXPECT_EQ(shownAs(fileTab("f1")), "closed");
}

TEST_F(TakeoffFileLibraryTest, EntryActionsAndTheRowMenu) {
    open();
    // "Open" on the preview makes it a normal tab.
    tap("takeoff_file_f1");
    settle();
    ASSERT_EQ(shownAs(fileTab("f1")), "preview");
    // The entry is built by hand from the controller's first file, which is f1. It is therefore
    // the same document that was just opened as a preview.
    auto actions = library->entryActions(vondi::FilesEntry{.item = controller()->state().files[0]});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].label, "Open");
    EXPECT_EQ(actions[0].icon, 57545u);
    EXPECT_EQ(actions[1].label, "Open to the right");
    EXPECT_EQ(actions[1].icon, 57496u);
    // The action is called directly and checked without settle(), so the change to a normal tab
    // has to be in the workspace state when the call returns.
    actions[0].onSelected();
    EXPECT_EQ(shownAs(fileTab("f1")), "normal");

    // "Open to the right" through the row's context menu: a new panel beside the current document's.
    const auto panelsBefore = layoutState().panels.size();
    auto driver = testing_support::InputDriver::of(*find("takeoff_file_f2"));
    // Button 3 is the secondary mouse button, which opens the row's context menu.
    driver.click(driver.at(*find("takeoff_file_f2")), 3);
    settle();
    ASSERT_NE(find("files_entry_action_1"), nullptr);
    tap("files_entry_action_1");
    settle();
    EXPECT_EQ(shownAs(fileTab("f2")), "normal");
    EXPECT_EQ(layoutState().panels.size(), panelsBefore + 1);
    EXPECT_NE(layoutState().panelFor(fileTab("f2")), layoutState().panelFor(fileTab("f1")));

    // A long press opens the menu, and its release is no tap.
    workbench()->hide(fileTab("f2"));
    settle();
    auto* row = find("takeoff_file_f2");
    const auto at = driver.at(*row);
    // The press is held until the menu appears, and the release comes after it. If that release
    // still counted as a tap, f2 would be open as a preview at the next check instead of closed.
    driver.press(at);
    ASSERT_TRUE(pumpUntil([&] { return find("files_entry_action_0") != nullptr; }));
    driver.release(at);
    settle();
    EXPECT_EQ(shownAs(fileTab("f2")), "closed");
    tap("files_entry_action_0");
    settle();
    EXPECT_EQ(shownAs(fileTab("f2")), "normal");

    // A record that is no file or photo opens nothing and has no menu.
    const auto revision = workbench()->revision();
    // A shared pointer to an int plays the record of an unknown kind. The unchanged revision shows
    // that open() did not even write an equal state to the workspace.
    const vondi::FilesEntry::Item other = std::make_shared<const int>(7);
    library->open(other);
    EXPECT_EQ(workbench()->revision(), revision);
    EXPECT_TRUE(library->entryActions(vondi::FilesEntry{.item = other}).empty());
    EXPECT_EQ(TakeoffFileLibrary::documentFor(other), std::nullopt);
    auto image = std::make_shared<vondi::AssessmentImage>("p1");
    EXPECT_EQ(TakeoffFileLibrary::documentFor(image), (TakeoffDocumentTab{.source = TakeoffDocumentSource::image, .id = "p1"}));
}

// Runs the same checks for an editable and a read-only library. The delete button and the site
// visit section's editable input must both follow the flag, while download stays available in
// either mode.
TEST_F(TakeoffFileLibraryTest, TheListTheMarkAndTheEditRight) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        open(readOnly);
        EXPECT_EQ(text("file_list_title"), "Files (2)");
        EXPECT_EQ(find("file_delete_f1") != nullptr, !readOnly);
        auto* section = testing_support::findByType<quillory::SiteVisitCardsSection>(*library);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->inputs().editable, !readOnly);
        EXPECT_EQ(section->inputs().assessmentName, "School");
        EXPECT_EQ(marked(), std::vector<std::string>{});

        workbench()->openDocument(fileTab("f2"));
        settle();
        EXPECT_EQ(marked(), std::vector<std::string>{"takeoff_file_f2"});
        // A photo with the id of a file marks no row: this list holds files only.
        workbench()->openDocument({.source = TakeoffDocumentSource::image, .id = "f2"}, {.preview = false});
        settle();
        // Makes sure the photo really became the current document. Otherwise the empty mark list
        // below would also pass if nothing had been opened.
        ASSERT_EQ(layoutState().currentDocument()->source, TakeoffDocumentSource::image);
        EXPECT_EQ(marked(), std::vector<std::string>{});

        tap("file_download_f1");
        EXPECT_EQ(downloads, std::vector<std::string>{"f1"});
        downloads.clear();
        // The second pass needs a fresh screen and container, so the fixture is taken down and set
        // up by hand. The last SetUp() is matched by the TearDown() that the test framework runs
        // at the end. Members such as downloads live on across this, which is why it is cleared
        // above.
        TearDown();
        SetUp();
    }
}

TEST_F(TakeoffFileLibraryTest, BeforeTheAssessmentLoads) {
    files = Json::array();
    open(false, false);
    EXPECT_EQ(text("file_list_title"), "Files (0)");
    EXPECT_EQ(text("file_list_empty_text"), "No files uploaded");
    auto* section = testing_support::findByType<quillory::SiteVisitCardsSection>(*library);
    EXPECT_EQ(section->inputs().assessmentName, std::nullopt);
    load();
    // Looked up again because the load may have rebuilt the library and replaced the section found
    // before.
    section = testing_support::findByType<quillory::SiteVisitCardsSection>(*library);
    EXPECT_EQ(section->inputs().assessmentName, "School");
}

// The signed-in client the controller's writes go through.
class LibraryHttpClient : public vondi::HttpClientController {
protected:
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> build() override {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("views-token")); };
        co_return std::make_shared<vondi::HttpClientWrapper>(token, token);
    }
};

TEST_F(TakeoffFileLibraryTest, DeleteGoesThroughTheController) {
    // Added before open(), whose start() brings up the screen and its providers. The controller's
    // delete then goes out through a client with a fixed token.
    extraOverrides.push_back(
        vondi::httpClientControllerProvider.overrideWith([] { return std::make_shared<LibraryHttpClient>(); }));
    open();
    tap("file_delete_f1");
    tap("file_delete_confirm");
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return controller()->state().files.size() == 1;
    }));
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/assessment/t1/file/f1").size(), 1u);
    settle();
    EXPECT_EQ(text("file_list_title"), "Files (1)");
}

TEST_F(TakeoffFileLibraryTest, RebuildsOnlyOnWhatItWatches) {
    open();
    // The baseline is taken after open() has settled, so the rebuilds of the first load are not
    // counted. The three changes that follow must add none, and opening a document must add
    // exactly one.
    const int rebuilds = library->rebuilds();
    // Other fields of the controller and the workbench.
    controller()->setHighlightedAnnotations({"m0"});
    controller()->selectPage(1);
    workbench()->show(quillory::TakeoffWorkTabKind::review);
    settle();
    EXPECT_EQ(library->rebuilds(), rebuilds);
    workbench()->openDocument(fileTab("f1"));
    settle();
    EXPECT_EQ(library->rebuilds(), rebuilds + 1);
}

TEST_F(TakeoffFileLibraryTest, ALongSiteVisitSectionScrollsInItsBox) {
    open();
    auto* section = testing_support::findByType<quillory::SiteVisitCardsSection>(*library);
    ASSERT_NE(section, nullptr);
    // Visits taller than the box.
    auto* tall = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // A child of 600 pixels is more than the box's 240, so the section has to scroll. The box must
    // keep its height while the adjustment's upper bound grows past it.
    tall->set_size_request(-1, 600);
    section->pack_start(*tall, false, false);
    // GTK ignores show_all() on a widget that has no-show-all set, so the flag is cleared first.
    // Otherwise the section and the tall child could stay hidden and take no height.
    section->set_no_show_all(false);
    section->show_all();
    settle();
    window->check_resize();
    settle();
    auto* box = library->siteVisitBox();
    EXPECT_EQ(box->get_allocated_height(), 240);
    EXPECT_GT(box->get_vadjustment()->get_upper(), 240);
    EXPECT_EQ(box->get_margin_start(), 12);
    EXPECT_EQ(box->get_margin_end(), 12);
}

}  // namespace
}  // namespace assessment_views_testing
