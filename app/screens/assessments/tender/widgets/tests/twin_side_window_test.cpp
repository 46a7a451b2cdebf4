// The side window beside the model: its header, the drawing it needs, the
// mark's component read and saved in place, and when it reads again.
#include "app/screens/assessments/tender/widgets/twin_side_window.h"

#include "app/screens/assessments/tender/widgets/tests/twin_model_fixture.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

using namespace quillory;
using namespace quillory::twin_model_testing;

namespace {

// One mark as the takeoff reply lists it. Tests pass "m1" or leave it out, so a window asked for
// another id finds no component in the reply.
Json scheduleMarkJson(const std::string& id) {
    return Json::object(
        {{"id", id},
         {"page", 3},
         {"name", "Wall " + id},
         {"component",
          Json::object({{"kind", "wall"},
                        {"mark", "W1"},
                        {"section", Json::object({{"basis", "assumed"},
                                                  {"layers", Json::array({Json::object({{"material", "brick"},
                                                                                        {"thickness_mm", 110},
                                                                                        {"basis", "drawing"}})})}})}})}});
}

// The callbacks handed to the window only count or record their calls here, so a test can check
// what the window asked its owner to do without a real owner.
class TwinSideWindowTest : public TwinModelTest {
protected:
    TwinSideWindow* side = nullptr;
    int closes = 0;
    int opens = 0;
    std::vector<int> pagesChanged;
    Reply schedule = Reply::json(200, Json{{"layers", Json::array({Json{{"marks", Json::array({scheduleMarkJson("m1")})}}})}});

    void SetUp() override {
        TwinModelTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is checked again
        // here before the backend is touched.
        if (IsSkipped()) return;
        // The handler captures this and reads schedule when a request arrives, so a test changes
        // the reply by assigning schedule before it shows the window.
        backend.on("GET", "/go-api/assessments/a1/files/f1/takeoff", [this](const LoggedRequest&) { return schedule; });
    }
    // pageIndex counts from zero: the default 2 is the page shown as "page 3".
    TwinSideWindowInputs inputsFor(TwinSideTool tool, std::string mark = "m1", int pageIndex = 2) {
        TwinSideWindowInputs in;
        in.assessmentId = "a1";
        in.tool = tool;
        in.selection = wall();
        in.markId = std::move(mark);
        in.pageIndex = pageIndex;
        in.onPageChanged = [this](int page) { pagesChanged.push_back(page); };
        in.onClose = [this] { ++closes; };
        in.onOpenInDocument = [this] { ++opens; };
        return in;
    }
    // Points side at a new window on each call, so a test that shows two in turn gets a fresh read
    // count with the second.
    void show(TwinSideWindowInputs in) {
        side = Gtk::manage(new TwinSideWindow(scope->ref(), std::move(in)));
        side->set_size_request(420, 700);
        showInWindow(*side, 500, 800);
        settleUi();
    }
};

TEST_F(TwinSideWindowTest, TheHeaderNamesTheToolAndItsPage) {
    show(inputsFor(TwinSideTool::drawing));
    EXPECT_EQ(textOf("twin_side_title"), "Wall 3");
    EXPECT_EQ(textOf("twin_side_subtitle"), "Edit on drawing · page 3");
    EXPECT_EQ(textOf("twin_side_message"), "The drawing this mark is on is not loaded.");
    dynamic_cast<Gtk::Button*>(find("twin_side_open_in_document"))->clicked();
    dynamic_cast<Gtk::Button*>(find("twin_side_close"))->clicked();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    closeWindow();

    // A pageIndex of 0 still gives "page 3" in the subtitle, so with the properties tool the page
    // named does not follow the viewer's index.
    show(inputsFor(TwinSideTool::properties, "m1", 0));
    EXPECT_EQ(textOf("twin_side_subtitle"), "Properties · page 3");
    EXPECT_EQ(find("twin_side_open_in_document"), nullptr);
}

TEST_F(TwinSideWindowTest, PropertiesReadTheMarkAndSayWhatIsMissing) {
    schedule = Reply::json(400, Json{{"error", "schedule down"}});
    show(inputsFor(TwinSideTool::properties));
    advanceUntil([&] { return find("twin_side_message") != nullptr; });
    // rfind with position 0 returns 0 only when the text starts with the prefix, which leaves the
    // error text after it open.
    EXPECT_EQ(textOf("twin_side_message").rfind("Could not read the mark: ", 0), 0u) << textOf("twin_side_message");
    EXPECT_TRUE(loggedContaining("TwinSideWindow: could not read the mark m1: "));
    closeWindow();

    // Here the read succeeds but lists no marks. That has to give a different message from the
    // failed read above.
    schedule = Reply::json(200, Json{{"layers", Json::array()}});
    show(inputsFor(TwinSideTool::properties));
    EXPECT_EQ(textOf("twin_side_message"), "This element has no component to set.");
    closeWindow();

    schedule = Reply::json(200, Json{{"layers", Json::array({Json{{"marks", Json::array({scheduleMarkJson("m1")})}}})}});
    show(inputsFor(TwinSideTool::properties));
    EXPECT_TRUE(shows("twin_side_properties_m1"));
    EXPECT_EQ(side->reads(), 1);
}

TEST_F(TwinSideWindowTest, AnotherMarkOrToolReadsAgainTheSameOneDoesNot) {
    show(inputsFor(TwinSideTool::properties));
    ASSERT_EQ(side->reads(), 1);
    // The same mark and tool with a new name: the title must follow the selection while the read
    // count stays at 1.
    auto same = inputsFor(TwinSideTool::properties);
    same.selection.name = "Wall 3 renamed";
    side->update(same);
    settleUi();
    EXPECT_EQ(side->reads(), 1);
    EXPECT_EQ(textOf("twin_side_title"), "Wall 3 renamed");
    // The reply holds only m1, so m2 is read (the count goes from 1 to 2) and then found to have
    // no component.
    side->update(inputsFor(TwinSideTool::properties, "m2"));
    settleUi();
    EXPECT_EQ(side->reads(), 2);
    EXPECT_EQ(textOf("twin_side_message"), "This element has no component to set.");
    // Changing to the drawing tool alters the subtitle but needs no component, so the count stays
    // at 2.
    side->update(inputsFor(TwinSideTool::drawing, "m2"));
    settleUi();
    EXPECT_EQ(side->reads(), 2);
    EXPECT_EQ(textOf("twin_side_subtitle"), "Edit on drawing · page 3");
}

TEST_F(TwinSideWindowTest, ASavedEditClosesTheWindowAFailedOneKeepsTheEntries) {
    // Captured by reference in the handler, so the one route refuses the first save and accepts
    // the second once status is set to 200.
    int status = 500;
    backend.on("PATCH", "/go-api/assessments/a1/component-sections", [&](const LoggedRequest&) {
        return status == 200 ? Reply::json(200, Json{{"updated", 1}}) : Reply::json(status, Json{{"error", "refused"}});
    });
    show(inputsFor(TwinSideTool::properties));
    ASSERT_TRUE(shows("twin_side_properties_m1"));
    testing_support::typeInto(*window, "component_properties_height", "2400");
    dynamic_cast<Gtk::Button*>(find("component_section_save"))->clicked();
    // Both conditions are needed: the request is logged before its reply has been dealt with, and
    // only the end of saving shows that the failure reached the window.
    advanceUntil([&] { return backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections").size() == 1 &&
                              !side->saving(); });
    settleUi();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(shows("twin_side_properties_m1"));
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("component_properties_height"))->get_text(), "2400");
    // The second save is sent without typing again, which works only if the entry kept 2400 after
    // the refusal.
    status = 200;
    dynamic_cast<Gtk::Button*>(find("component_section_save"))->clicked();
    advanceUntil([&] { return closes == 1; });
    EXPECT_EQ(closes, 1);
}

TEST_F(TwinSideWindowTest, APageTurnedInTheViewerSurvivesThePanesRebuild) {
    pane = Gtk::manage(new TwinModelPane(scope->ref(), {"a1", false, {}}));
    showInWindow(*pane, 1400, 800);
    advanceUntil([&] { return ready(); });
    pane->onEditOnDrawing(TwinEditRequest::of(wall()));
    settleUi();
    ASSERT_NE(pane->sideWindow(), nullptr);
    EXPECT_EQ(pane->sideWindow()->inputs().pageIndex, 2);
    // Calls the callback the pane put into the inputs, as a page turn in the viewer would, with 5
    // in place of the starting index 2.
    pane->sideWindow()->inputs().onPageChanged(5);
    // Raising the version makes the pane rebuild. The index must be 5 both in the pane and in the
    // inputs given to the side window; a rebuild that took it from the selection again would give
    // 2.
    container->read(measurementVersionProvider.notifier())->increment();
    settleUi();
    EXPECT_EQ(pane->sidePageIndex(), 5);
    EXPECT_EQ(pane->sideWindow()->inputs().pageIndex, 5);
}

}  // namespace
