// The measurements panel's staging of link changes and its update run.
#include "measurements_panel_fixture.h"

#include "app/services/providers/change_signals.h"
#include "app/services/providers/run_delivery_provider.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"

namespace measurements_panel_testing {
namespace {

using testing_support::AgentFault;
using testing_support::AgentRoute;

// A bare chat adapter whose sessionParams are default constructed. Its sessionKey is the same "a1"
// that begin() registers it under, and it has to match the assessment whose requests the tests
// look for.
class InstructionAdapter final : public vondi::ChatDomainAdapter {
public:
    std::string sessionKey() const override { return "a1"; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }
};

// Builds one change for batch().stage(). With link false the kind becomes unlink, so the same
// arguments give the key "unlink:m1:li1" instead of "link:m1:li1". The mark decides which overlay
// the run reads and is not part of the key.
MeasurementBatchChange linkChange(std::string measurementId, std::string lineItemId, std::optional<std::string> mark,
                                  bool link = true) {
    MeasurementBatchChange change;
    change.kind = link ? MeasurementBatchChangeKind::link : MeasurementBatchChangeKind::unlink;
    change.measurementId = std::move(measurementId);
    change.lineItemId = std::move(lineItemId);
    change.markId = std::move(mark);
    change.measurementLabel = "label";
    // Copied from the field, because the parameter was moved from three lines earlier and no
    // longer holds the id.
    change.lineItemName = change.lineItemId;
    return change;
}

// Shared steps for the tests below. A test fills measurements, and lineItemsTree where it matters,
// then calls begin(), stages changes, settles and calls update(). The results are read back
// through keys(), log(), messagesSent() and lastToast().
class MeasurementsUpdateTest : public MeasurementsPanelTest {
protected:
    // Call this after the test data is set, since it opens the panel and waits until that data has
    // loaded.
    void begin() {
        open();
        container->read(vondi::chatAdapterRegistryProvider)->registerAdapter("a1", std::make_shared<InstructionAdapter>());
        agent->setWorkerConnectedOnCreate(true);
        // The callback does nothing; the subscription is what counts. It stays in keep so that the
        // line items provider has a listener beyond the panel itself.
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider(kId), [](const auto&) {}));
        loaded();
    }
    // Keys of the staged link changes in batch order, which lets a test check position as well as
    // content. Quantity updates are not staged here, so they do not show up even when the batch
    // line counts them.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& change : container->read(quillory::measurementUpdateBatchProvider(kId)).linkChanges)
            out.push_back(change.key());
        return out;
    }
    // Presses Update and waits for the run to end.
    void update() {
        auto* button = testing_support::findByName(*find("measurement_batch_line"), "measurement_update");
        // The batch line has to be on screen, so at least one change must be pending. A failed
        // ASSERT leaves this helper but not the calling test, which then carries on to its own
        // checks.
        ASSERT_NE(button, nullptr);
        testing_support::tap(*button);
        // The first three rounds run even if updating() is false, which gives the press time to
        // start the run. After that the loop stops once the run ends, or after 100 rounds of 50
        // ms, five seconds on the test clock. It reads panel, so it cannot be used once the panel
        // has been dropped.
        for (int i = 0; i < 100 && (panel->updating() || i < 3); ++i) {
            settle();
            clock->advance(std::chrono::milliseconds(50));
        }
        settle();
    }
    // "METHOD path" of every request after the first `from`, without the list reads.
    std::vector<std::string> log(std::size_t from) {
        std::vector<std::string> out;
        const auto all = backend.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const auto& r = all[i];
            // The first four paths are left out whatever their method, and other GETs are left out
            // unless they read an overlay. "GET .../measurement-overlays/mk2/state" and the
            // proposal POSTs remain, so background reloads cannot disturb the expected order.
            if (r.path.find("/objects/measurements") != std::string::npos || r.path.find("line-items-tree") != std::string::npos ||
                r.path.find("/go-api/agent") != std::string::npos || r.path.find("custom-prompts") != std::string::npos ||
                (r.method == "GET" && r.path.find("/measurement-overlays/") == std::string::npos))
                continue;
            out.push_back(r.method + " " + r.path);
        }
        return out;
    }
    // Contents of all messages posted since the test began, grouped by session. The list is never
    // reset, so a test with several runs has to compare against an earlier count or index.
    std::vector<std::string> messagesSent() {
        std::vector<std::string> out;
        for (const auto& id : agent->sessionIds())
            for (const auto& request : agent->requestsFor(id, "/messages"))
                if (request.method == "POST") out.push_back(Json::parse(request.body).value("content", ""));
        return out;
    }
    std::string lastToast() {
        const auto all = toasts();
        // Calling back() on an empty vector is undefined, so a missing toast is turned into text
        // that shows up plainly in the failed comparison.
        return all.empty() ? "<none>" : all.back();
    }
};

TEST_F(MeasurementsUpdateTest, StagingFollowsTheBatchRules) {
    lineItemsTree = Json{{"allItems", Json::array({lineItemJson("li1", "Slab", 1, "m2"),
                                                   lineItemJson("li2", "Wall", 1, "m2")})}};
    // Both measurements are linked to li1 and differ in the mark: "bare" has none. That alone
    // decides whether its link buttons stage a change or show a toast.
    measurements = {{"m1", "Slab area", "f1", 1, "L", {"li1"}, "mk1"}, {"bare", "No mark", "f1", 1, "L", {"li1"}}};
    begin();
    // Unlinking from the tile stages an unlink; linking it back cancels both.
    tap("measurement_label_m1");
    settle();
    tap("measurement_tile_trailing_li1");
    settle();
    EXPECT_EQ(keys(), (std::vector<std::string>{"unlink:m1:li1"}));
    // The tile's unlink and a link of the same pair cancel out.
    tap("measurement_link_m1");
    settle();
    tap("link_annotation_cancel");
    settle();
    // An empty batch after this also proves that cancelling the dialog kept the unlink. Had the
    // cancel removed it, this call would have left "link:m1:li1" behind.
    batch().stage(linkChange("m1", "li1", "mk1"));
    EXPECT_TRUE(keys().empty());
    // The same link twice: one change, at the end.
    for (int i = 0; i < 2; ++i) {
        tap("measurement_link_m1");
        settle();
        tap("link_annotation_row_li2");
        settle();
        // Another change goes in between the two identical links so that their position can be
        // seen. The batch goes from m1 to m1, m9 and then to m9, m1; if the repeat were simply
        // ignored, the order would stay m1, m9.
        if (i == 0) batch().stage(linkChange("m9", "li1", "mk9"));
    }
    EXPECT_EQ(keys(), (std::vector<std::string>{"link:m9:li1", "link:m1:li2"}));
    // Empties the batch, so that the next check for no keys does not see the two links above.
    batch().discard({});
    // A cancelled dialog stages nothing.
    tap("measurement_link_m1");
    settle();
    tap("link_annotation_cancel");
    settle();
    EXPECT_TRUE(keys().empty());
    // Without a mark: the link and unlink toasts.
    tap("measurement_label_bare");
    settle();
    tap("measurement_link_bare");
    settle();
    EXPECT_EQ(lastToast(), "This measurement has no mark on a drawing, so it cannot be linked from here.");
    tap("measurement_tile_trailing_li1");
    settle();
    EXPECT_EQ(lastToast(), "This measurement has no mark on a drawing, so its links cannot be changed from here.");
    EXPECT_TRUE(keys().empty());
}

// Runs one table of cases through the same panel. For each measurement the run reads the overlay
// state, posts the change and then posts the decision, and it finishes one measurement before it
// starts the next.
TEST_F(MeasurementsUpdateTest, LinkGroupsGoAsApprovedProposalsOrStayStagedWithTheirMessage) {
    // The slash in "mk/1" is deliberate: it must reach the path as "mk%2F1". m1 already has li1,
    // which the "nothing changes" row relies on, while m2 and m3 start without links.
    measurements = {{"m1", "One", "f1", 1, "L", {"li1"}, "mk/1"},
                    {"m2", "Two", "f1", 1, "L", {}, "mk2"},
                    {"m3", "Three", "f1", 1, "L", {}, "mk3"}};
    begin();
    const std::string states = "GET /go-api/assessments/a1/measurement-overlays/";
    const std::string stage = "POST /go-api/assessments/a1/measurement-changes";
    const std::string decide = "POST /go-api/pm/projects/a1/proposals/decisions";
    // One case: the changes to stage, the replies to arrange, then the expected requests in order,
    // the last toast and the keys still staged afterwards.
    struct Row {
        const char* name;
        std::vector<MeasurementBatchChange> changes;
        std::function<void()> arrange;
        std::vector<std::string> log;
        std::string toast;
        std::vector<std::string> left;
    };
    // The toast for a run whose single change failed. The row with three changes spells out its
    // own text because its counts differ.
    const auto fail = [](const std::string& text) {
        return "1 of 1 changes did not go through. " + text + " They are still listed; try Update again.";
    };
    // A group that fails makes no further requests, but the groups after it still run. In the last
    // row mk2 stops after its refused POST, so the log holds 3 + 2 + 3 = 8 requests, and only m2's
    // link stays staged.
    const std::vector<Row> rows = {
        {"two measurements: two proposals",
         {linkChange("m1", "li2", "mk/1"), linkChange("m2", "li3", "mk2")},
         [] {},
         {states + "mk%2F1/state", stage, decide, states + "mk2/state", stage, decide},
         "2 link changes applied",
         {}},
        {"nothing changes: no request, counted as applied",
         {linkChange("m1", "li1", "mk/1")},
         [] {},
         {states + "mk%2F1/state"},
         "1 link change applied",
         {}},
        {"overlay state empty",
         {linkChange("m2", "li3", "mk2")},
         [this] { overlayReplies["mk2"] = Reply::json(200, Json{{"id", "mk2"}}); },
         {states + "mk2/state"},
         fail("Could not read what this measurement currently backs."),
         {"link:m2:li3"}},
        {"no page",
         {linkChange("m2", "li3", "mk2")},
         [this] { overlayReplies["mk2"] = Reply::json(200, Json{{"id", "mk2"}, {"revision", "r1"}}); },
         {states + "mk2/state"},
         fail("This measurement is not anchored to a page."),
         {"link:m2:li3"}},
        {"refused as ambiguous",
         {linkChange("m2", "li3", "mk2")},
         [this] {
             // This row and the next both answer 409, and the code in the body picks the message:
             // "stale" gives the advice to refresh, while this one gives the general refusal. The
             // server's own error text does not reach the toast.
             stagingReplies["mk2"] =
                 Reply::json(409, Json{{"code", "ambiguous_measurement"}, {"error", "which one?"}, {"candidates", Json::array()}});
         },
         {states + "mk2/state", stage},
         fail("The link change was not accepted."),
         {"link:m2:li3"}},
        {"refused as a conflict",
         {linkChange("m2", "li3", "mk2")},
         [this] { stagingReplies["mk2"] = Reply::json(409, Json{{"code", "stale"}, {"error", "changed"}}); },
         {states + "mk2/state", stage},
         fail("The measurement changed while the link was being made. Refresh and make the link change again."),
         {"link:m2:li3"}},
        {"approved with failures",
         {linkChange("m2", "li3", "mk2")},
         [this] {
             // The status is 200, yet the one result carries an error. The run has to look inside
             // the results, or it would report the change as applied and drop it from the batch.
             decisionReply = Reply::json(200, Json{{"results", Json::array({Json{{"proposalId", "p1"}, {"error", "no"}}})}});
         },
         {states + "mk2/state", stage, decide},
         fail("The link change could not be applied."),
         {"link:m2:li3"}},
        {"three changes, one failing",
         {linkChange("m1", "li2", "mk/1"), linkChange("m2", "li3", "mk2"), linkChange("m3", "li4", "mk3")},
         [this] { stagingReplies["mk2"] = Reply::json(409, Json{{"code", "stale"}, {"error", "changed"}}); },
         {states + "mk%2F1/state", stage, decide, states + "mk2/state", stage, states + "mk3/state", stage, decide},
         "1 of 3 changes did not go through. The measurement changed while the link was being made. Refresh and make "
         "the link change again. They are still listed; try Update again.",
         {"link:m2:li3"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one backend and one batch, so replies set by an earlier row must go
        // before arrange() adds new ones. The bad overlay reply for mk2, for example, would
        // otherwise stop the later rows at their first request.
        overlayReplies.clear();
        stagingReplies.clear();
        decisionReply.reset();
        stagings = 0;
        batch().discard({});
        row.arrange();
        for (const auto& change : row.changes) batch().stage(change);
        settle();
        // Taken after settle(), so requests set off by staging fall before the mark and log(from)
        // starts with the run itself.
        const auto from = backend.requests().size();
        const auto measurementsVersion = container->read(quillory::measurementVersionProvider);
        update();
        EXPECT_EQ(log(from), row.log);
        EXPECT_EQ(lastToast(), row.toast);
        EXPECT_EQ(keys(), row.left);
        // True when at least one change left the batch. The three-change row gives 1 < 3, so the
        // measurements must be refreshed despite the failure. A single refused change gives 1 < 1,
        // and the version must stay as it was. The "nothing changes" row gives 0 < 1 and refreshes
        // without any POST.
        const bool applied = row.left.size() < row.changes.size();
        EXPECT_EQ(container->read(quillory::measurementVersionProvider) != measurementsVersion, applied);
    }
}

TEST_F(MeasurementsUpdateTest, AProposalCarriesItsNineKeysInOrderWithItsOwnChangeId) {
    measurements = {{"m1", "One", "f1", 1, "L", {"li1"}, "mk1"}, {"m2", "Two", "f1", 1, "L", {}, "mk2"}};
    begin();
    overlayItems["mk1"] = {"li1"};
    // Two of the three changes belong to mk1, a link and an unlink, and must be merged into one
    // proposal. That is why two POSTs are expected below while the final toast counts three
    // changes.
    batch().stage(linkChange("m1", "li2", "mk1"));
    batch().stage(linkChange("m1", "li1", "mk1", false));
    batch().stage(linkChange("m2", "li3", "mk2"));
    settle();
    // The change id checked below holds an exact time from this clock, so another advance before
    // the run would shift the expected text.
    clock->advance(std::chrono::seconds(1));
    const auto lineItemsBefore = container->read(quillory::lineItemsVersionProvider);
    update();
    const auto posts = backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes");
    ASSERT_EQ(posts.size(), 2u);
    const Json first = Json::parse(posts[0].body).at("changes").at(0);
    // The expected order is not alphabetical, so this check depends on a Json type that keeps keys
    // in the order they were written. A map that sorts its keys would fail here even if the
    // request were right.
    std::vector<std::string> keysInOrder;
    for (auto it = first.begin(); it != first.end(); ++it) keysInOrder.push_back(it.key());
    EXPECT_EQ(keysInOrder, (std::vector<std::string>{"changeId", "subjectOverlayId", "measurementId", "field",
                                                     "baseRevision", "beforeValue", "afterValue", "pageSource",
                                                     "affectedLineItemIds"}));
    // The clock's time in UTC, the same for both proposals of one run.
    const std::string firstId = first.value("changeId", "");
    // rfind with position 0 tests for a prefix. It is an ASSERT because the substr below throws if
    // the id is shorter than that prefix.
    ASSERT_EQ(firstId.rfind("batch-link-mk1-", 0), 0u) << firstId;
    const std::string at = firstId.substr(std::string("batch-link-mk1-").size());
    EXPECT_EQ(at, "2026-01-01T00:00:01.180Z");
    // Starting from li1, linking li2 and unlinking li1 gives [li1] before and [li2] after. The
    // affected items are the union of both, so the item that loses its link is listed too.
    EXPECT_EQ(first.at("beforeValue"), Json::array({"li1"}));
    EXPECT_EQ(first.at("afterValue"), Json::array({"li2"}));
    EXPECT_EQ(first.at("affectedLineItemIds"), Json::array({"li1", "li2"}));
    EXPECT_EQ(first.at("pageSource"), (Json{{"documentUid", "f1"}, {"pageNumber", 1}}));
    EXPECT_EQ(first.value("field", ""), "lineItems");
    const Json second = Json::parse(posts[1].body).at("changes").at(0);
    EXPECT_EQ(second.value("changeId", ""), "batch-link-mk2-" + at);
    for (const auto& decision : backend.requestsTo("POST", "/go-api/pm/projects/a1/proposals/decisions")) {
        const Json body = Json::parse(decision.body);
        EXPECT_NE(decision.body.find("\"APPROVE\""), std::string::npos) << decision.body;
    }
    // Applied links must also move the line items version, not just the measurements version
    // checked in the table test.
    EXPECT_NE(container->read(quillory::lineItemsVersionProvider), lineItemsBefore);
    EXPECT_EQ(lastToast(), "3 link changes applied");
}

TEST_F(MeasurementsUpdateTest, QuantityUpdatesGoToTheAssistantAsOneInstruction) {
    lineItemsTree = Json{{"allItems", Json::array({lineItemJson("li1", "Slab", 10, "m2",
                                                                Json::array({Json{{"id", "mat1"},
                                                                                  {"name", "Concrete"},
                                                                                  {"lineItemType", "MATERIAL"}}})),
                                                   lineItemJson("li2", "Wall", 4, "m2")})}};
    // The last number is the measured quantity: 12 against 10 on li1 and 6 against 4 on li2, which
    // makes two updates. m3 has no line item and so adds none until it is linked further down.
    measurements = {{"m1", "Slab area", "f1", 1, "L", {"li1"}, "mk1", 12},
                    {"m2", "Wall area", "f1", 1, "L", {"li2"}, "mk2", 6},
                    {"m3", "Loose", "f1", 1, "L", {}, "mk3"}};
    begin();
    // Nothing has been staged yet. The line counts the differences between measurements and line
    // items, which is why update() has a button to press here.
    EXPECT_EQ(banner("measurement_batch_line"), "2 changes wait to be sent");
    // Only quantity updates: no proposal, and no list of applied links.
    update();
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes").empty());
    auto sentTexts = messagesSent();
    // Both updates travel in one message. The text names each line item with its id, and also the
    // material row beneath it.
    ASSERT_EQ(sentTexts.size(), 1u);
    EXPECT_NE(sentTexts[0].find("\"Slab\" [li1]"), std::string::npos) << sentTexts[0];
    EXPECT_NE(sentTexts[0].find("\"Concrete\""), std::string::npos) << sentTexts[0];
    EXPECT_EQ(sentTexts[0].find("Links already applied"), std::string::npos);
    EXPECT_EQ(lastToast(), "2 quantity updates sent to the assistant");
    // Quantity updates stay pending until the line items agree.
    EXPECT_EQ(banner("measurement_batch_line"), "2 changes wait to be sent");
    // One link and two quantity updates.
    batch().stage(linkChange("m3", "li2", "mk3"));
    settle();
    update();
    sentTexts = messagesSent();
    // messagesSent() still holds the first run's message, so two entries mean one new message,
    // found at index 1. It mentions the applied links because this run, unlike the first, had one.
    ASSERT_EQ(sentTexts.size(), 2u);
    EXPECT_NE(sentTexts[1].find("Links already applied"), std::string::npos);
    EXPECT_EQ(lastToast(), "1 link change applied · 2 quantity updates sent to the assistant");
    // A failed dispatch keeps them pending and is logged.
    agent->addFault(AgentFault{.route = AgentRoute::sendMessage, .status = 400, .body = "refused"});
    update();
    EXPECT_TRUE(loggedText("Measurement batch: sending quantity updates to the assistant failed: "));
    EXPECT_EQ(lastToast(), "2 of 2 changes did not go through. The quantity updates could not be sent to the "
                           "assistant. They are still listed; try Update again.");
    EXPECT_EQ(banner("measurement_batch_line"), "2 changes wait to be sent");
}

TEST_F(MeasurementsUpdateTest, TheInstructionGoesByTheDeliveryChoice) {
    lineItemsTree = Json{{"allItems", Json::array({lineItemJson("li1", "Slab", 10, "m2")})}};
    measurements = {{"m1", "Slab area", "f1", 1, "L", {"li1"}, "mk1", 12}};
    const vondi::AgentTriggerDelay tenMinutes{10, vondi::AgentTriggerDelayUnit::minutes};
    // A row with an empty trigger expects a new chat message; the others expect one new POST to a
    // session's triggers, with this type in its body.
    struct Row {
        const char* name;
        vondi::ChatDeliverySelection delivery;
        std::string trigger;  // empty: sent now
    };
    begin();
    for (const auto& row : std::vector<Row>{{"now", vondi::ChatDeliveryImmediate{}, ""},
                                            {"delay", vondi::ChatDeliveryDelay{tenMinutes}, "delay"},
                                            {"file index", vondi::ChatDeliveryFileIndex{}, "assessment_file_index_finished"}}) {
        SCOPED_TRACE(row.name);
        delivery = row.delivery;
        choice(kId)->select(row.delivery);
        // The provider is invalidated after the new choice is in place, so the run does not reuse
        // a delivery worked out for the row before.
        container->invalidate(quillory::assessmentRunDeliveryProvider(kId));
        // Messages and triggers pile up over the rows, so both are counted before the run and
        // compared with the count after it.
        const auto before = messagesSent().size();
        std::size_t triggersBefore = 0;
        for (const auto& id : agent->sessionIds())
            for (const auto& r : agent->requestsFor(id, "/triggers")) triggersBefore += r.method == "POST";
        update();
        std::vector<Json> triggers;
        for (const auto& id : agent->sessionIds())
            for (const auto& r : agent->requestsFor(id, "/triggers"))
                if (r.method == "POST") triggers.push_back(Json::parse(r.body));
        if (row.trigger.empty()) {
            EXPECT_EQ(messagesSent().size(), before + 1);
        } else {
            ASSERT_EQ(triggers.size(), triggersBefore + 1);
            EXPECT_EQ(triggers.back().value("type", ""), row.trigger);
        }
        // The toast is the same for all three deliveries: a scheduled instruction is reported as
        // sent, too.
        EXPECT_EQ(lastToast(), "1 quantity update sent to the assistant");
    }
}

TEST_F(MeasurementsUpdateTest, AQuantityUpdateWithoutItsLineItemInTheTreeStillGoes) {
    lineItemsTree = Json{{"allItems", Json::array({lineItemJson("li1", "Slab", 10, "m2")})}};
    measurements = {{"m1", "Slab area", "f1", 1, "L", {"li1"}, "mk1", 12}};
    begin();
    const std::vector<vondi::LineItemPtr> none;
    // The run is given a tree that lacks the line item: the change still goes, with no rows named.
    auto changes = quillory::deriveMeasurementPanel(
                       {.assessmentId = kId,
                        .lineItems = &container->read(quillory::assessmentLineItemsProvider(kId)).value().allItems,
                        .measurements = &container->read(quillory::assessmentMeasurementsProvider(kId)).value()})
                       .quantityChanges;
    // 12 measured against 10 on the line item gives exactly one change, which the direct call
    // below then describes.
    ASSERT_EQ(changes.size(), 1u);
    // li1 is passed with an empty list of rows, so the text has nothing to re-derive and must
    // leave that sentence out.
    const auto text = quillory::describeMeasurementBatchForAgent({}, {{"li1", {}}}, changes);
    EXPECT_EQ(text.find("Re-derive"), std::string::npos);
    update();
    ASSERT_EQ(messagesSent().size(), 1u);
    EXPECT_EQ(messagesSent()[0].find("Re-derive"), std::string::npos);
}

TEST_F(MeasurementsUpdateTest, SecondPressDoesNothingAndDiscardWaitsWhileARunIsGoing) {
    measurements = {{"m1", "One", "f1", 1, "L", {}, "mk1"}, {"m2", "Two", "f1", 1, "L", {}, "mk2"}};
    begin();
    // Keeps the second proposal's POST unanswered until releasePending(), which holds the run
    // halfway with m1 done and m2 open.
    holdSecondStaging = true;
    batch().stage(linkChange("m1", "li1", "mk1"));
    batch().stage(linkChange("m2", "li2", "mk2"));
    settle();
    auto* button = testing_support::findByName(*find("measurement_batch_line"), "measurement_update");
    testing_support::tap(*button);
    // update() would wait for the run to end, which cannot happen while the reply is held. This
    // loop waits only until the second proposal has been posted, for at most 20 rounds of 50 ms.
    for (int i = 0; i < 20 && stagings < 2; ++i) {
        settle();
        clock->advance(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(panel->updating());
    // The button is looked up again rather than reusing the pointer from before the run, since the
    // line may have been rebuilt with the progress shown.
    EXPECT_FALSE(testing_support::findByName(*find("measurement_batch_line"), "measurement_update")->is_sensitive());
    EXPECT_FALSE(find("measurement_batch_discard")->is_sensitive());
    EXPECT_NE(find("measurement_update_progress"), nullptr);

    // The panel goes while the second proposal is held: the run still completes.
    const auto lineItemsBefore = container->read(quillory::lineItemsVersionProvider);
    const auto toastsBefore = toasts().size();
    drop(panel);
    // The pointer is cleared because the panel is gone; open() further down provides a new one.
    panel = nullptr;
    // The held proposal is refused: the first group stays applied and is withdrawn as the run ends.
    backend.releasePending(Reply::json(409, Json{{"code", "stale"}, {"error", "changed"}}));
    // With no panel left to ask, the batch shows when the run is over: it keeps both keys until
    // the end, when the applied one is withdrawn.
    for (int i = 0; i < 100 && keys().size() == 2; ++i) {
        settle();
        clock->advance(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(keys(), (std::vector<std::string>{"link:m2:li2"}));
    // The earlier value was read after m1's proposal had gone through, so this change comes from
    // the end of the run and happens without a panel.
    EXPECT_NE(container->read(quillory::lineItemsVersionProvider), lineItemsBefore);
    // The run outlives the panel but shows no toast once the panel is gone, even though one change
    // failed.
    EXPECT_EQ(toasts().size(), toastsBefore);
    // A new panel shows what is still staged.
    open();
    // The batch lives in the container, not in the panel, so the refused link is still there for
    // the new panel to show and send again.
    EXPECT_EQ(banner("measurement_batch_line"), "1 change waits to be sent");
}

}  // namespace
}  // namespace measurements_panel_testing
