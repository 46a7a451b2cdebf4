// Staging links of marks to line items against a loopback backend.
#include "app/screens/assessments/widgets/annotation_link_staging.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include "app/models/pooled_overlay_change.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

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

Json linkedMeasurement(std::string id, std::string annotationId, std::vector<std::string> lineItemIds,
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
        backend.on("POST", kChangesPath, [this](const LoggedRequest&) {
            if (postQueue.empty()) return postReply;
            Reply next = postQueue.front();
            postQueue.erase(postQueue.begin());
            return next;
        });
        backend.on("GET", kMeasurementsPath,
                   [this](const LoggedRequest&) { return Reply::json(200, Json{{"objects", measurementsReply}}); });
    }
    void TearDown() override {
        scope.reset();
        TakeoffStateTest::TearDown();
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
    std::vector<Reply> postQueue;
    Json measurementsReply = Json::array();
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
    measurementsReply = Json::array({linkedMeasurement("m1", "0xA", {"li1"}), linkedMeasurement("m2", "0xA", {"li5"})});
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
        // A conflict without a JSON object is no refusal: it fails like any other error reply.
        {"conflict as text", Reply::text(409, "boom"), "Staging the link change failed: ", 0},
        {"conflict as a list", Reply::json(409, Json::array({"boom"})), "Staging the link change failed: ", 0},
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


// A picker that records what it was asked and answers from a queue.
struct FakePicker {
    std::vector<std::vector<std::string>> asked;
    std::vector<bool> links;
    std::vector<std::optional<std::string>> answers;
    bool shown = true;

    MeasurementChoice choice() {
        return {.stillShown = [this] { return shown; },
                .pick = [this](std::vector<MeasurementCandidate> candidates,
                               bool link) -> engine::Future<std::optional<std::string>> {
                    std::vector<std::string> texts;
                    for (const auto& c : candidates) texts.push_back(measurementCandidateKey(c) + " " + measurementCandidateText(c));
                    asked.push_back(std::move(texts));
                    links.push_back(link);
                    std::optional<std::string> answer;
                    if (!answers.empty()) {
                        answer = answers.front();
                        answers.erase(answers.begin());
                    }
                    return engine::makeReadyFuture(std::move(answer));
                }};
    }
};

TEST_F(LinkStaging, TheMeasurementIsChosenBeforeOrAfterARefusal) {
    const Json ambiguous = Json{{"code", "ambiguous_measurement"},
                                {"error", "Which?"},
                                {"candidates", Json::array({Json{{"measurementId", "w1"}, {"label", "Wall"}, {"value", 12.345}, {"unit", "m"}},
                                                            Json{{"measurementId", "w2"}, {"label", ""}, {"value", 4}, {"unit", ""}}})}};
    struct Case {
        const char* name;
        Json measurements;  // null: not loaded
        std::vector<std::optional<std::string>> answers;
        std::vector<Reply> postReplies;
        bool closeBeforeRefusal;
        std::vector<std::vector<std::string>> asked;
        std::vector<std::optional<std::string>> postedIds;
        bool cancelled;
    } cases[] = {
        {"one on the mark", Json::array({linkedMeasurement("m1", "0xA", {"li1"}), linkedMeasurement("m9", "0xB", {})}), {},
         {Reply::json(200, Json::object())}, false, {}, {std::nullopt}, false},
        {"two, chosen", Json::array({linkedMeasurement("m1", "0xA", {"li1"}), linkedMeasurement("m2", "0xA", {}, "Area", 12, "m")}),
         {"m2"}, {Reply::json(200, Json::object())}, false,
         {{"measurement_candidate_m1 Area — 12 m", "measurement_candidate_m2 Area — 12 m"}}, {"m2"}, false},
        {"two, dismissed", Json::array({linkedMeasurement("m1", "0xA", {"li1"}), linkedMeasurement("m2", "0xA", {})}),
         {std::nullopt}, {}, false, {{"measurement_candidate_m1 Area — 12 m", "measurement_candidate_m2 Area — 12 m"}}, {},
         true},
        {"not loaded, refused, chosen", nullptr, {"w1"},
         {Reply::json(409, ambiguous), Reply::json(200, Json::object())}, false,
         {{"measurement_candidate_w1 Wall — 12.35 m", "measurement_candidate_w2 Measurement — 4"}}, {std::nullopt, "w1"},
         false},
        {"refused, choice dismissed", nullptr, {std::nullopt}, {Reply::json(409, ambiguous)}, false,
         {{"measurement_candidate_w1 Wall — 12.35 m", "measurement_candidate_w2 Measurement — 4"}}, {std::nullopt}, true},
        {"refused after the view closed", nullptr, {"w1"}, {Reply::json(409, ambiguous)}, true, {}, {std::nullopt}, true},
    };
    for (auto& c : cases) {
        scope.reset();
        start();
        scope = std::make_unique<engine::ListenerScope>(*container);
        postQueue = c.postReplies;
        postReply = Reply::json(500, Json{{"error", "unexpected"}});
        using Keep = decltype(container->listen(assessmentMeasurementsProvider("a1"), [](const auto&) {}));
        std::optional<Keep> keep;
        if (!c.measurements.is_null()) {
            measurementsReply = c.measurements;
            keep.emplace(container->listen(assessmentMeasurementsProvider("a1"), [](const auto&) {}));
            testing_support::settleOnVirtualClock(*clock, container->read(assessmentMeasurementsProvider("a1").future()));
        }
        seen = backend.requests().size();
        FakePicker picker;
        picker.answers = c.answers;
        auto choice = picker.choice();
        if (c.closeBeforeRefusal) choice.stillShown = [] { return false; };
        const auto outcome = testing_support::settleOnVirtualClock(
            *clock, stageLinkChoosingMeasurement(scope->ref(), {.assessmentId = "a1", .annotationId = "0xA", .lineItemId = "li7"},
                                                 std::move(choice)));
        EXPECT_EQ(outcome.cancelled, c.cancelled) << c.name;
        if (!c.cancelled) EXPECT_TRUE(outcome.staged()) << c.name << " " << outcome.error.value_or("");
        EXPECT_EQ(picker.asked, c.asked) << c.name;
        for (bool link : picker.links) EXPECT_TRUE(link) << c.name;
        std::vector<std::optional<std::string>> postedIds;
        for (const auto* post : posts()) {
            const Json change = Json::parse(post->body)["changes"][0];
            postedIds.push_back(change.contains("measurementId") ? std::optional(change["measurementId"].get<std::string>())
                                                                 : std::nullopt);
        }
        EXPECT_EQ(postedIds, c.postedIds) << c.name;
        if (c.asked.empty() == false && c.postedIds.empty()) EXPECT_EQ(backend.requests().size(), seen) << c.name;
    }
}

TEST(LinkTexts, FiguresTitlesAndPendingLinks) {
    struct ValueCase {
        std::optional<double> value;
        std::optional<std::string> unit;
        std::optional<std::string> expected;
    } values[] = {
        {2.5, "m2", "2.50 m²"}, {1200, "mm", "1.20 m"}, {3, "ft", "3.00 ft"}, {20, "sqft", "20.0 sqft"},
        {2.5, "each", "2.50 each"}, {2.5, std::nullopt, "2.50"}, {2.5, "", "2.50"}, {std::nullopt, "m2", std::nullopt},
    };
    for (const auto& c : values) {
        vondi::MeasurementRef ref("0xA");
        ref.value = c.value;
        ref.unit = c.unit;
        EXPECT_EQ(measurementRefValueText(ref), c.expected) << c.unit.value_or("(none)");
    }

    auto item = AssessmentMeasurementListItem::fromJson(linkedMeasurement("m1", "0xA", {}, "Area", 12, "m"));
    EXPECT_EQ(measurementPickerFigure(item), "12 m");
    item.unit = "";
    item.value = 12.345;
    EXPECT_EQ(measurementPickerFigure(item), "12.35");
    EXPECT_EQ(measurementCandidatePickerTitle(true), "Which measurement should back the line item?");
    EXPECT_EQ(measurementCandidatePickerTitle(false), "Which measurement should stop backing the line item?");

    const auto change = [](std::string subject, std::string state, std::string field, Json before, Json after) {
        PooledOverlayChange made;
        made.id = "p-" + subject;
        made.subjectUid = subject;
        made.state = state;
        made.field = field;
        made.beforeValue = before.dump();
        made.proposedValue = after.dump();
        return made;
    };
    const auto pending = pendingLinksForLineItem(
        {change("0x1", "PROPOSED", "lineItems", ids({}), ids({"li1"})),
         change("0x2", "PROPOSED", "lineItems", ids({"li1"}), ids({})),
         change("0x3", "APPROVED", "lineItems", ids({}), ids({"li1"})),
         change("0x4", "PROPOSED", "label", ids({}), ids({"li1"})),
         change("0x1", "PROPOSED", "lineItems", ids({}), ids({"li1", "li2"}))},
        "li1");
    EXPECT_EQ(pending.pendingLink, std::vector<std::string>{"0x1"});
    EXPECT_EQ(pending.pendingUnlink, std::vector<std::string>{"0x2"});
}

TEST(LinkTexts, TheDialogListIsTheFlatTreeFilteredByName) {
    const auto item = [](std::string id, std::optional<std::string> name, std::vector<vondi::LineItemPtr> children = {}) {
        auto made = std::make_shared<vondi::LineItem>(std::move(id));
        made->name = std::move(name);
        made->childLineItems = std::move(children);
        return made;
    };
    const auto tree = flatLineItems({item("g", "Flooring", {item("c1", "carpet tiles", {item("c2", "Ögee trim")}),
                                                            item("c3", std::nullopt)}),
                                     item("r2", "Walls")});
    const auto titles = [](const std::vector<vondi::LineItemPtr>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(lineItemTitle(*i));
        return out;
    };
    EXPECT_EQ(titles(tree), (std::vector<std::string>{"Flooring", "carpet tiles", "Ögee trim", "c3", "Walls"}));
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"Flooring", "carpet tiles", "Ögee trim", "c3", "Walls"}},
        {"CARPET", {"carpet tiles"}},
        {"öGEE", {"Ögee trim"}},
        {"c3", {}},
        {" walls", {}},
        {"l", {"Flooring", "carpet tiles", "Walls"}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(lineItemsMatching(tree, c.query)), c.expected) << c.query;

    EXPECT_EQ(linkDialogEmptyNote(true, " Tiles "), "No line item matches \" Tiles \".");
    EXPECT_EQ(linkDialogEmptyNote(false, ""),
              "This assessment has no line items yet. Add one in Material List, then link the measurement to it.");
    EXPECT_EQ(linkStagedMessage(true), "Staged for review: this measurement will back that line item");
    EXPECT_EQ(linkStagedMessage(false), "Staged for review: this measurement will stop backing that line item");
}

}  // namespace
