#include "app/screens/assessments/assessment_chat_intent.h"
#include "app/screens/assessments/assessment_display.h"
#include "app/screens/assessments/widgets/run_assessment_wording.h"
#include "vondi_common/models/assessment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

TEST(AssessmentChatIntent, FromTheQuery) {
    using Query = std::map<std::string, std::string>;
    struct Case {
        Query query;
        std::optional<AssessmentChatIntent> intent;
    };
    const std::vector<Case> cases{
        {{{"chat", "1"}}, AssessmentChatIntent{true, std::nullopt}},
        {{{"chat", "true"}}, AssessmentChatIntent{true, std::nullopt}},
        {{{"chat", "yes"}}, std::nullopt},
        {{{"chat", "0"}}, std::nullopt},
        {{{"chat", "TRUE"}}, std::nullopt},
        {{}, std::nullopt},
        {{{"question", " \t "}}, std::nullopt},
        {{{"question", " q2 "}}, AssessmentChatIntent{true, "q2"}},
        {{{"chat", "0"}, {"question", " q2 "}}, AssessmentChatIntent{true, "q2"}},
        {{{"chat", "1"}, {"question", ""}}, AssessmentChatIntent{true, std::nullopt}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& [key, value] : c.query) shown += key + "=" + value + "&";
        EXPECT_EQ(AssessmentChatIntent::fromQueryParameters(c.query), c.intent) << shown;
    }
}

TEST(AssessmentChatIntent, TextFormEqualityAndEmptiness) {
    EXPECT_EQ((AssessmentChatIntent{true, std::nullopt}).toString(),
              "AssessmentChatIntent(openChat: true, questionId: null)");
    EXPECT_EQ((AssessmentChatIntent{false, "q7"}).toString(), "AssessmentChatIntent(openChat: false, questionId: q7)");
    EXPECT_EQ((AssessmentChatIntent{true, "q"}), (AssessmentChatIntent{true, "q"}));
    EXPECT_NE((AssessmentChatIntent{true, "q"}), (AssessmentChatIntent{false, "q"}));
    EXPECT_NE((AssessmentChatIntent{true, "q"}), (AssessmentChatIntent{true, "r"}));
    EXPECT_NE((AssessmentChatIntent{true, "q"}), (AssessmentChatIntent{true, std::nullopt}));
    EXPECT_TRUE(AssessmentChatIntent{}.isEmpty());
    EXPECT_FALSE((AssessmentChatIntent{false, "q"}).isEmpty());
}

TEST(AssessmentDisplay, CategoryLabelAndScreen) {
    struct Case {
        std::optional<std::string> category;
        std::string label;
        bool tenderScreen;
    };
    const std::vector<Case> cases{
        {"TENDER", "Tender Assessment", true},
        {"tender", "Tender Assessment", true},
        {"", "Unknown", false},
        {std::nullopt, "Unknown", false},
        {"general", "Damage & Maintenance Assessment", false},
        {"basicAssessment", "Rapid Assessment", true},
        {"basic", "Rapid Assessment", true},
        {"pm_orchestrator_agent", "Project Management", false},
        {"project_management", "Project Management", false},
        {"something new", "Damage & Maintenance Assessment", false},
    };
    for (const auto& c : cases) {
        vondi::Assessment assessment("a1");
        assessment.category = c.category;
        EXPECT_EQ(AssessmentDisplayExt::displayDamageType(assessment), c.label) << c.category.value_or("<none>");
        EXPECT_EQ(opensTenderScreen(c.category), c.tenderScreen) << c.category.value_or("<none>");
    }
}

TEST(RunWording, DeferredRun) {
    EXPECT_EQ(describeDeferredRun(vondi::ChatDeliveryFileIndex{}), "once every file has finished indexing");
    EXPECT_EQ(describeDeferredRun(vondi::ChatDeliveryDelay{{5, vondi::AgentTriggerDelayUnit::minutes}}), "in 5 minutes");
    EXPECT_EQ(describeDeferredRun(vondi::ChatDeliveryDelay{{1, vondi::AgentTriggerDelayUnit::hours}}), "in 1 hours");
    EXPECT_EQ(describeDeferredRun(vondi::ChatDeliveryImmediate{}), "when the current run finishes");
}

TEST(RunWording, ErrorMessage) {
    struct Case {
        std::string error;
        std::string message;
    };
    const std::vector<Case> cases{
        {R"(ApiError: request failed {"detail": "Worker pool exhausted", "code": 7} (code: 503))", "Worker pool exhausted"},
        {R"(x {"detail":"first"} y {"detail":"second"})", "first"},
        // The greedy search takes the last key of the first braces.
        {R"({"detail":"a","detail":"b"})", "b"},
        // A "}" ends the braces before the key: the next braces are tried.
        {R"({ "a": 1 } {"detail" : "late"})", "late"},
        // An empty value is no match; neither is one with no "}" after it.
        {R"({"detail":""})", R"({"detail":""})"},
        {R"(}{"detail":"open)", R"(}{"detail":"open)"},
        {"Exception: Failed to start run: 503 Service Unavailable", "503 Service Unavailable"},
        {"Exception: Failed to start run:   spaced", "spaced"},
        // A line break after the colon keeps the whole text.
        {"Exception: Failed to start run: 503\nmore", "Exception: Failed to start run: 503\nmore"},
        {"Exception: Failed to: x", "Exception: Failed to: x"},
        {"ClientException: Connection refused", "Connection refused"},
        {"Wrapped ClientException: reset", "Wrapped reset"},
        {"ClientException:x", "ClientException:x"},
        {"Something else went wrong", "Something else went wrong"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extractRunErrorMessage(c.error), c.message) << c.error;
}

TEST(RunWording, ErrorMessageStaysLinearOnManyOpenBraces) {
    // A search tried from every "{" would run for hours on this text.
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "{\"detail\":";
    text += "}";
    EXPECT_EQ(extractRunErrorMessage(text), text);
}

}  // namespace
}  // namespace quillory
