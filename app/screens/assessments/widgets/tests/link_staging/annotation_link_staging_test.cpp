// Staging links of marks to line items against a loopback backend.
#include "app/screens/assessments/widgets/annotation_link_staging.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include "app/models/pooled_overlay_change.h"
#include "app/services/api/assessment_measurements_api.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/assessment_measurement.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

constexpr const char* kStatePath = "/go-api/assessments/:a/measurement-overlays/:o/state";
constexpr const char* kChangesPath = "/go-api/assessments/:a/measurement-changes";
constexpr const char* kMeasurementsPath = "/go-api/assessments/:a/objects/measurements";

Json overlay(std::vector<std::string> lineItemIds, Json extra = Json{{"pageId", "pg1"}, {"pageNumber", 2}}) {
    Json state{{"id", "0xA"}, {"revision", "r7"}, {"lineItemIds", Json::array()}};
    for (const auto& id : lineItemIds) state["lineItemIds"].push_back(id);
    for (auto it = extra.begin(); it != extra.end(); ++it) state[it.key()] = it.value();
    return state;
}

Json ids(std::vector<std::string> list) {
    Json out = Json::array();
    for (const auto& id : list) out.push_back(id);
    return out;
}

Json measurement(std::string id, std::string annotationId, std::vector<std::string> lineItemIds,
                 std::string label = "Area", double value = 12, std::string unit = "m") {
    return Json{{"id", id},       {"label", label},          {"value", value},
                {"unit", unit},   {"annotationId", annotationId}, {"lineItemIds", ids(lineItemIds)}};
}

class LinkStaging : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("GET", kStatePath, [this](const LoggedRequest&) { return stateReply; });
        backend.on("POST", kChangesPath, [this](const LoggedRequest&) { return postReply; });
    }
    void TearDown() override {
        scope.reset();
        TakeoffStateTest::TearDown();
    }
    void serveMeasurements(Json objects) {
        backend.on("GET", kMeasurementsPath, Reply::json(200, Json{{"objects", std::move(objects)}}));
    }
    std::vector<const LoggedRequest*> posts() const {
        std::vector<const LoggedRequest*> out;
        const auto& all = backend.requests();
        for (std::size_t i = seen; i < all.size(); ++i) {
            if (all[i].method == "POST") out.push_back(&all[i]);
        }
        return out;
    }
    // The one change of a POST body, with its generated id checked and removed.
    Json postedChange(const LoggedRequest& request, const std::string& lineItemId) const {
        Json body = Json::parse(request.body);
        EXPECT_EQ(body.size(), 1u);
        Json change = body["changes"][0];
        const std::string changeId = change["changeId"].get<std::string>();
        EXPECT_TRUE(std::regex_match(changeId, std::regex("link-0xA-" + lineItemId +
                                                          R"(-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
            << changeId;
        return change;
    }

    std::unique_ptr<engine::ListenerScope> scope;
    Reply stateReply = Reply::json(200, overlay({}));
    Reply postReply = Reply::json(200, Json{{"proposalIds", ids({"p1"})}});
    std::size_t seen = 0;
};

TEST_F(LinkStaging, OneChangeIsBuiltFromTheStateReadJustBefore) {
    const Json pageTwo{{"documentUid", "pg1"}, {"pageNumber", 2}};
    const Json pageOnly{{"documentUid", "f1"}, {"locator", "page"}};
    struct Case {
        const char* name;
        Reply state;
        bool link;
        std::string lineItemId;
        std::optional<std::string> measurementId;
        // The change posted without its id, or null when nothing is posted.
        Json change;
        std::string error;  // empty: staged
    } cases[] = {
        {"no state", Reply::json(200, Json::array()), true, "li1", {}, nullptr,
         "Could not read what this measurement currently backs, so the change was not staged. Reload the drawing "
         "and try again."},
        {"empty revision", Reply::json(200, Json{{"id", "0xA"}, {"revision", ""}, {"pageId", "pg1"}}), true, "li1", {},
         nullptr,
         "Could not read what this measurement currently backs, so the change was not staged. Reload the drawing "
         "and try again."},
        {"not anchored", Reply::json(200, overlay({}, Json{{"pageId", ""}})), true, "li1", {}, nullptr,
         "This measurement is not anchored to a page, so a change to it cannot be traced back to the drawing."},
        {"existing link", Reply::json(200, overlay({"li1"})), true, "li1", {}, nullptr,
         "This measurement already backs that line item."},
        {"missing unlink", Reply::json(200, overlay({"li1"})), false, "li2", {}, nullptr,
         "This measurement does not back that line item."},
        {"link appended, affected before first", Reply::json(200, overlay({"li2", "li1"})), true, "li3", {},
         Json{{"subjectOverlayId", "0xA"},
              {"field", "lineItems"},
              {"baseRevision", "r7"},
              {"beforeValue", ids({"li2", "li1"})},
              {"afterValue", ids({"li2", "li1", "li3"})},
              {"pageSource", pageTwo},
              {"affectedLineItemIds", ids({"li2", "li1", "li3"})}},
         ""},
        {"duplicate linked again", Reply::json(200, overlay({"li1", "li1"})), true, "li1", {},
         Json{{"subjectOverlayId", "0xA"},
              {"field", "lineItems"},
              {"baseRevision", "r7"},
              {"beforeValue", ids({"li1", "li1"})},
              {"afterValue", ids({"li1"})},
              {"pageSource", pageTwo},
              {"affectedLineItemIds", ids({"li1"})}},
         ""},
        {"unlink removes every occurrence, page 0 reads as a page",
         Reply::json(200, overlay({"li1", "li2", "li1"}, Json{{"fileId", "f1"}, {"pageNumber", 0}})), false, "li1", {},
         Json{{"subjectOverlayId", "0xA"},
              {"field", "lineItems"},
              {"baseRevision", "r7"},
              {"beforeValue", ids({"li1", "li2", "li1"})},
              {"afterValue", ids({"li2"})},
              {"pageSource", pageOnly},
              {"affectedLineItemIds", ids({"li1", "li2"})}},
         ""},
        {"one measurement's items", Reply::json(200, overlay({"li1", "li9"}, Json{{"fileId", "f1"}})), true, "li3", "m2",
         Json{{"subjectOverlayId", "0xA"},
              {"measurementId", "m2"},
              {"field", "lineItems"},
              {"baseRevision", "r7"},
              {"beforeValue", ids({"li5"})},
              {"afterValue", ids({"li5", "li3"})},
              {"pageSource", pageOnly},
              {"affectedLineItemIds", ids({"li5", "li3"})}},
         ""},
    };
    serveMeasurements(Json::array({measurement("m1", "0xA", {"li1"}), measurement("m2", "0xA", {"li5"})}));
    for (auto& c : cases) {
        stateReply = c.state;
        seen = backend.requests().size();
        const auto outcome = testing_support::settleOnVirtualClock(*clock, stageAnnotationLinkChange(
            scope->ref(), {.assessmentId = "a/1", .annotationId = "0xA", .lineItemId = c.lineItemId, .link = c.link,
                           .measurementId = c.measurementId}));
        EXPECT_EQ(outcome.error.value_or(""), c.error) << c.name;
        EXPECT_FALSE(outcome.cancelled) << c.name;
        EXPECT_FALSE(outcome.refusal) << c.name;
        EXPECT_EQ(backend.requests()[seen].path, "/go-api/assessments/a%2F1/measurement-overlays/0xA/state") << c.name;
        const auto sent = posts();
        if (c.change.is_null()) {
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]->path, "/go-api/assessments/a%2F1/measurement-changes") << c.name;
        Json change = postedChange(*sent[0], c.lineItemId);
        change.erase("changeId");
        // Key order matters to the reviewers' diff: compare as text.
        EXPECT_EQ(change.dump(), c.change.dump()) << c.name;
    }
}

TEST_F(LinkStaging, RefusalsAndFailuresBecomeOutcomes) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;
        size_t candidates;
    } cases[] = {
        {"ambiguous", Reply::json(409, Json{{"code", "ambiguous_measurement"}, {"error", "Which?"},
                                            {"candidates", Json::array({Json{{"measurementId", "w1"}, {"value", 3}}})}}),
         "", 1},
        {"stale", Reply::json(409, Json{{"code", "stale_revision"}, {"error", "old"}}),
         "This measurement changed while the dialog was open. Reload and make the change again.", 0},
        {"server error", Reply::json(500, Json{{"error", "boom"}}), "Staging the link change failed: ", 0},
    };
    for (auto& c : cases) {
        postReply = c.reply;
        const auto outcome = testing_support::settleOnVirtualClock(*clock, stageAnnotationLinkChange(
            scope->ref(), {.assessmentId = "a1", .annotationId = "0xA", .lineItemId = "li1"}));
        EXPECT_FALSE(outcome.cancelled) << c.name;
        if (c.candidates) {
            ASSERT_TRUE(outcome.refusal) << c.name;
            EXPECT_EQ(outcome.refusal->candidates.size(), c.candidates);
            EXPECT_FALSE(outcome.error);
        } else if (c.error.ends_with(": ")) {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_TRUE(outcome.error->starts_with(c.error)) << *outcome.error;
            EXPECT_GT(outcome.error->size(), c.error.size()) << c.name;
            EXPECT_NE(outcome.error->find("boom"), std::string::npos) << *outcome.error;
            EXPECT_EQ(outcome.error->find("Authorization"), std::string::npos) << *outcome.error;
        } else {
            EXPECT_EQ(outcome.error.value_or(""), c.error) << c.name;
        }
    }
    // A transport failure of the state read is caught too.
    stateReply = Reply::drop();
    const auto dropped = testing_support::settleOnVirtualClock(*clock, 
        stageAnnotationLinkChange(scope->ref(), {.assessmentId = "a1", .annotationId = "0xA", .lineItemId = "li1"}));
    ASSERT_TRUE(dropped.error);
    EXPECT_TRUE(dropped.error->starts_with("Staging the link change failed: ")) << *dropped.error;
}

}  // namespace
