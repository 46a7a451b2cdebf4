// The Takeoff tab's shell: layouts by width, the views built for each tab,
// optional tabs, the details tab, labels, the document sync, the keyboard
// layer and the switcher, the panels' menus and the status bar.

#include "app/screens/assessments/tender/takeoff_status_bar.h"
#include "app/screens/assessments/tender/takeoff_workspace_panel.h"
#include "app/screens/assessments/tender/tests/takeoff_workspace_fixture.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/core/ui_preferences_controller.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>

namespace takeoff_testing {
namespace {

using quillory::TakeoffWorkspaceLayout;

TEST(TakeoffWorkspaceLayoutFor, WidthThresholds) {
    const struct {
        double width;
        TakeoffWorkspaceLayout layout;
    } cases[] = {{1280, TakeoffWorkspaceLayout::desktop}, {800, TakeoffWorkspaceLayout::desktop},
                 {799.9, TakeoffWorkspaceLayout::narrow}, {600, TakeoffWorkspaceLayout::narrow},
                 {599, TakeoffWorkspaceLayout::compact}, {0, TakeoffWorkspaceLayout::compact}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(quillory::takeoffWorkspaceLayoutFor(c.width), c.layout);
    }
}

TEST(TakeoffTabPresentation, DocumentLabels) {
    quillory::TenderAssessmentState state;
    state.files = {std::make_shared<vondi::AssessmentFile>("f1", std::string("plan.pdf")),
                   std::make_shared<vondi::AssessmentFile>("f2")};
    auto assessment = std::make_shared<vondi::Assessment>("t1");
    auto named = std::make_shared<vondi::AssessmentImage>("i1");
    named->name = "site.jpg";
    assessment->images = {named, std::make_shared<vondi::AssessmentImage>("i2")};
    const auto withImages = [&] {
        auto s = state;
        s.assessment = assessment;
        return s;
    }();
    const struct {
        const char* what;
        const quillory::TenderAssessmentState& state;
        TakeoffWorkTab tab;
        std::string label;
    } cases[] = {
        {"a kind", state, TakeoffWorkTab(TakeoffWorkTabKind::materialList), "Material List"},
        {"a named file", state, fileTab("f1"), "plan.pdf"},
        {"an unnamed file", state, fileTab("f2"), "Unnamed file"},
        {"a deleted file", state, fileTab("f9"), "Missing document"},
        {"images before the assessment loads", state, imageTab("i1"), "Missing document"},
        {"a named image", withImages, imageTab("i1"), "site.jpg"},
        {"an unnamed image", withImages, imageTab("i2"), "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quillory::TabPresentation::of(c.state).label(c.tab), c.label);
    }
}

TEST(StatusBarState, EqualForTheSameKindsInAnyOrderAndTheSameFocusedTab) {
    const auto a = W({P("p", {files, lineItems}), P("q", {fileTab("f1"), measurements})}, "p");
    const auto b = W({P("p", {measurements, lineItems}).active(lineItems), P("q", {files})}, "p");
    auto sa = quillory::StatusBarState::of(a);
    auto sb = quillory::StatusBarState::of(b);
    EXPECT_TRUE(sa.contains(files));
    EXPECT_FALSE(sa.contains(model));
    EXPECT_NE(sa, sb);  // files against files
    sb.focusedTab = TakeoffWorkTab(files);
    EXPECT_EQ(sa, sb);
}

// Each tab is the view it should be.
TEST_F(WorkspaceTest, EveryTabShowsItsView) {
    open(inputs(true, true, true));
    const std::vector<TakeoffWorkTab> tabs = {files, lineItems, TakeoffWorkTabKind::materialList,
                                              TakeoffWorkTabKind::labour, measurements, model,
                                              TakeoffWorkTabKind::takeoffSchedule, TakeoffWorkTabKind::review,
                                              TakeoffWorkTabKind::guided, TakeoffWorkTabKind::todos,
                                              TakeoffWorkTabKind::pool, TakeoffWorkTabKind::summary};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.key());
        workbench()->show(tab, {.panelId = "primary"});
        frames(3);
        // Shown where it opened: in the first panel, or where the default layout holds it.
        auto* panel = find("takeoff_panel_content_" + layout().panelFor(tab)->id);
        ASSERT_NE(panel, nullptr);
        auto mapped = [&](const char* name) {
            auto* w = testing_support::findByName(*panel, name);
            return w && w->get_mapped();
        };
        switch (*tab.kind()) {
        case TakeoffWorkTabKind::measurements:
            EXPECT_NE(testing_support::findByType<quillory::AssessmentMeasurementsPanel>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::model:
            EXPECT_NE(testing_support::findByType<quillory::TwinModelPane>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::takeoffSchedule:
            EXPECT_NE(testing_support::findByType<quillory::DockedTakeoffSchedulePane>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::review:
            EXPECT_NE(testing_support::findByType<quillory::ReviewItemsPanel>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::lineItems: {
            auto* host = testing_support::findByType<vondi::TakeoffDetailsHost>(*panel);
            ASSERT_NE(host, nullptr);
            EXPECT_NE(testing_support::findByName(*host, "view_line_items"), nullptr);
            break;
        }
        default: {
            const std::string name = "view_" + quillory::takeoffTabId(tab);
            EXPECT_TRUE(mapped(name.c_str())) << name;
        }
        }
    }
}

}  // namespace
}  // namespace takeoff_testing
