/*
 * Pins the exact text and JSON built for an edit of one block of a report: the label naming the
 * report, the prompt that carries such a label, and the metadata that ties the edit to its block.
 * Prompts and labels are compared whole, so a change of wording or punctuation fails here. The
 * last test stands apart and checks how the render payload parser treats its programmeStale flag.
 * The tests share no state.
 */
#include "app/screens/assessments/reports/report_html_prompt.h"

#include "app/services/report_renderer/render_payloads.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace quillory {
namespace {

using vondi::Json;

TEST(ReportHtmlPrompt, DocumentLabelTrimsTheNameAndFallsBackToTheId) {
    // A name of only spaces counts as no name. With a real name the id moves into brackets, so "
    // Q1 " on r7 gives report "Q1" (r7).
    const struct {
        std::optional<std::string> name;
        const char* expected;
    } cases[] = {
        {std::nullopt, "report r7"},
        {"   ", "report r7"},
        {" Q1 ", "report \"Q1\" (r7)"},
    };
    for (const auto& c : cases) {
        vondi::Report report("r7");
        report.name = c.name;
        EXPECT_EQ(reportDocumentLabel(report), c.expected) << c.name.value_or("<none>");
    }
    EXPECT_EQ(reportSessionKey("r7"), "report:r7");
}

TEST(ReportHtmlPrompt, AnchoredEditPromptConfinesToThePassageOnlyWhenGiven) {
    // The passage loses its outer spaces before it is quoted.
    EXPECT_EQ(anchoredEditPrompt("b-3", "report r7", "Shorten this.", "  the old roof  "),
              "Anchored edit on report r7. The user pointed at the pinned block \"b-3\" — read that anchor first, "
              "then apply this instruction inside it and nowhere else: Shorten this. Inside that block the user "
              "selected this exact passage — confine the change to it: \"the old roof\".");
    // A passage of only whitespace trims to nothing, so the whole closing sentence is dropped,
    // along with the space before it.
    EXPECT_EQ(anchoredEditPrompt("b-3", "report r7", "Shorten this.", " \n "),
              "Anchored edit on report r7. The user pointed at the pinned block \"b-3\" — read that anchor first, "
              "then apply this instruction inside it and nowhere else: Shorten this.");
}

TEST(ReportHtmlPrompt, MetadataKeysInOrderAndAssessmentOnlyWhenLinkedWithAnId) {
    const ReportAnchoredEdit edit{.instruction = "x", .anchor = "b-1", .reportUid = "r7", .blockId = "b-1"};
    const Json constraints = Json::object({{"report_edit", Json::object({{"reportUid", "r7"}, {"blockId", "b-1"}})}});

    vondi::Report report("r7");
    report.assessment = std::make_shared<vondi::Assessment>("a1");
    Json metadata = reportAnchoredEditMetadata(report, edit);
    // Collected in iteration order and compared as a list, so a reordered key fails as well as a
    // missing one.
    std::vector<std::string> keys;
    for (const auto& [key, value] : metadata.items()) keys.push_back(std::string(key));
    EXPECT_EQ(keys, (std::vector<std::string>{"report_id", "assessment_id", "tool_constraints"}));
    EXPECT_EQ(metadata["assessment_id"], Json("a1"));
    EXPECT_EQ(metadata["tool_constraints"], constraints);

    // A null link and an assessment with an empty id give the same result: the assessment_id key
    // is left out, not written as null or "".
    for (auto linked : {vondi::AssessmentPtr{}, std::make_shared<vondi::Assessment>("")}) {
        report.assessment = linked;
        EXPECT_EQ(reportAnchoredEditMetadata(report, edit),
                  Json::object({{"report_id", "r7"}, {"tool_constraints", constraints}}));
    }
}

TEST(ReportHtmlPrompt, ProgrammeStaleOnlyForTheJsonValueTrue) {
    const struct {
        std::optional<Json> value;  // none: the key is absent
        bool expected;
        // The string "true" and the number 1 are rejected, not converted, while null and a missing
        // key read as false. When this is set, expected is not looked at.
        bool refused;
    } cases[] = {
        {Json(true), true, false},   {Json(false), false, false}, {Json(nullptr), false, false},
        {Json("true"), false, true}, {Json(1), false, true},      {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        // Built afresh for each case so that one case's flag cannot carry into the next.
        Json json = render_testing::reportPayloadJson();
        if (c.value) json["programmeStale"] = *c.value;
        SCOPED_TRACE(json.dump());
        if (c.refused) {
            try {
                (void)ReportRenderPayload::fromJson(json);
                // Reached only if parsing did not throw. An exception of another type passes the
                // catch below and fails the test.
                ADD_FAILURE() << "accepted";
            } catch (const vondi::FormatException& e) {
                EXPECT_STREQ(e.what(), "Programme stale flag must be a boolean");
            }
            // Parsing the same payload again below would throw outside the try block.
            continue;
        }
        EXPECT_EQ(ReportRenderPayload::fromJson(json).programmeStale(), c.expected);
    }
}

}  // namespace
}  // namespace quillory
