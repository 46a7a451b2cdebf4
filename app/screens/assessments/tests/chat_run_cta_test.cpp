#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/custom_prompts_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentChatRunCta;

class CtaTest : public ViewsTest {
protected:
    vondi::AssessmentPtr assessment() {
        auto record = std::make_shared<vondi::Assessment>("a1");
        record->category = "general";
        return record;
    }
    void setDetailAssessment(vondi::AssessmentPtr record) {
        auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
        controller->setState(controller->state().copyWith({.assessment = std::move(record)}));
        settle();
    }
    std::shared_ptr<vondi::GoAgentSessionController> sessionController() {
        return container->read(vondi::goAgentSessionControllerProvider("a1").notifier());
    }
    bool barShown() {
        auto* bar = find("assessment-chat-run-bar");
        return bar && bar->get_mapped();
    }
};

TEST_F(CtaTest, ShownOnlyForAnEmptyIdleChatWithoutLineItems) {
    start();
    auto* cta = place(Gtk::manage(new AssessmentChatRunCta(screen->scopes().ref(), "a1")));
    settle();
    // No assessment yet.
    EXPECT_FALSE(barShown());
    setDetailAssessment(assessment());
    EXPECT_TRUE(barShown());
    EXPECT_EQ(text("assessment-chat-run-label"), "Run Assessment");

    struct Case {
        std::string name;
        std::function<void()> change;
    };
    auto withStatus = [&](vondi::SessionRuntimeStatus status) {
        return [&, status] {
            sessionController()->setState(sessionController()->state().copyWith({.runtimeStatus = status}));
        };
    };
    const vondi::GoAgentSessionState idle = sessionController()->state();
    const std::vector<Case> cases{
        {"first message",
         [&] {
             vondi::ChatMessage message;
             message.id = "m1";
             message.role = "user";
             message.content = "hi";
             sessionController()->setState(
                 idle.copyWith({.messages = vondi::makeSharedList<vondi::ChatMessage>({message})}));
         }},
        {"running", withStatus(vondi::SessionRuntimeStatus::running)},
        {"queued", withStatus(vondi::SessionRuntimeStatus::queued)},
        {"waiting", withStatus(vondi::SessionRuntimeStatus::waiting)},
        {"first line item",
         [&] {
             auto items = container->read(quillory::assessmentLineItemsProvider("a1").notifier());
             quillory::LineItemsGroupedData tree;
             tree.allItems.push_back(vondi::LineItem::fromJson(Json::object({{"id", "li1"}, {"name", "Wall"}})));
             items->setData(tree);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        settle();
        EXPECT_FALSE(barShown());
        // Back to an idle, empty chat with no line items.
        sessionController()->setState(idle);
        container->read(quillory::assessmentLineItemsProvider("a1").notifier())->setData({});
        settle();
        EXPECT_TRUE(barShown());
    }
    (void)cta;
}

TEST_F(CtaTest, DocumentModeReadsTheTenderAssessmentAndOpensUpward) {
    promptsReply =
        Reply::json(200, Json::object({{"customPrompts", Json::array({promptJson("p1", "Roof", "Roof only")})}}));
    start(1280, 800);
    auto* spacer = place(Gtk::manage(new Gtk::Box()));
    spacer->set_size_request(-1, 500);
    place(Gtk::manage(new AssessmentChatRunCta(screen->scopes().ref(), "a1", vondi::ChatPanelMode::document)));
    settle();
    // The damage screen's state alone does not show it in document mode.
    setDetailAssessment(assessment());
    EXPECT_FALSE(barShown());
    auto tender = container->read(quillory::tenderAssessmentControllerProvider("a1").notifier());
    quillory::TenderAssessmentStateChanges changes;
    changes.assessment = assessment();
    tender->setState(tender->state().copyWith(changes));
    settle();
    ASSERT_TRUE(barShown());

    auto* button = find("run-menu-button");
    ASSERT_NE(button, nullptr);
    // A tap before the saved prompts arrive runs at once, without a menu.
    ASSERT_EQ(settle(container->read(quillory::customPromptsProvider.future())).size(), 1u);
    settle();
    const auto menuShown = [&] {
        auto* shown = find("overlay-menu-panel");
        return shown && shown->get_mapped() && shown->get_allocated_width() > 1;
    };
    // Under load a tap can land while the bar is still being laid out: it is made again.
    for (int attempt = 0; attempt < 3 && !menuShown(); ++attempt) {
        tap("run-menu-button");
        testing_support::pumpUntil(menuShown, std::chrono::seconds(3));
    }
    ASSERT_TRUE(menuShown());
    button = find("run-menu-button");
    ASSERT_NE(button, nullptr);
    auto* panel = find("overlay-menu-panel");
    int px = 0, py = 0, bx = 0, by = 0;
    panel->translate_coordinates(*overlay, 0, 0, px, py);
    button->translate_coordinates(*overlay, 0, 0, bx, by);
    EXPECT_EQ(py + panel->get_allocated_height(), by - 4);
}

}  // namespace
}  // namespace assessment_views_testing
