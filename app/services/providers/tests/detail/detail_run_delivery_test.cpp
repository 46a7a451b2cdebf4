#include "app/services/providers/tests/detail/detail_fixture.h"

#include "app/services/providers/run_delivery_provider.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"

namespace detail_testing {
namespace {

using quillory::AssessmentSummaryAnchoredEdit;
using quillory::isCurrentAssessmentSummaryEditScope;

AssessmentSummaryAnchoredEdit edit(std::string assessment, std::string anchor, std::string block,
                                   std::string instruction = "shorter", std::string selected = "text") {
    return AssessmentSummaryAnchoredEdit{std::move(instruction), std::move(anchor), std::move(selected),
                                         {std::move(assessment), std::move(block)}};
}

TEST(SummaryEditScope, SameAssessmentAnchorAndBlock) {
    const auto sent = edit("a1", "h2", "b1");
    struct Case {
        const char* label;
        std::optional<AssessmentSummaryAnchoredEdit> current;
        bool same;
    };
    const Case cases[] = {
        {"no current edit", std::nullopt, false},
        {"the same edit", sent, true},
        {"only instruction and selection differ", edit("a1", "h2", "b1", "longer", "other"), true},
        {"another block", edit("a1", "h2", "b2"), false},
        {"another anchor", edit("a1", "h3", "b1"), false},
        {"another assessment", edit("a2", "h2", "b1"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCurrentAssessmentSummaryEditScope(c.current, sent), c.same) << c.label;
    }
    EXPECT_EQ(sent.toolConstraints().dump(), R"({"assessment_summary_edit":{"assessmentUid":"a1","blockId":"b1"}})");
}

class RunDeliveryTest : public DetailTest {};

TEST_F(RunDeliveryTest, FollowsTheEffectiveDeliveryAndKeepsTheScopePerAssessment) {
    auto delivery = [&] { return await(c().read(quillory::assessmentRunDeliveryProvider("a1").future())); };
    EXPECT_EQ(delivery(), vondi::ChatDeliverySelection(vondi::ChatDeliveryImmediate{}));
    const vondi::ChatDeliverySelection later = vondi::ChatDeliveryDelay{vondi::AgentTriggerDelay{.value = 5}};
    c().read(vondi::chatDeliverySelectionControllerProvider("a1").notifier())->select(later);
    EXPECT_EQ(delivery(), later);

    auto scope = c().read(quillory::assessmentSummaryEditScopeProvider("a1").notifier());
    scope->setState(edit("a1", "h2", "b1"));
    EXPECT_TRUE(c().read(quillory::assessmentSummaryEditScopeProvider("a1")));
    EXPECT_FALSE(c().read(quillory::assessmentSummaryEditScopeProvider("a2")));
}

}  // namespace
}  // namespace detail_testing
