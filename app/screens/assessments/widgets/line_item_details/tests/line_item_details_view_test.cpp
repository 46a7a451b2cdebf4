// The line-item details view hosted directly, inside a jump scope that
// records what it is asked to show, over the loopback backend.

#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"

#include "app/screens/assessments/widgets/line_item_details/measurement_preview_figure.h"
#include "app/screens/assessments/widgets/line_item_details/measurements_section.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/services/api/line_item_group_summary_api.h"
#include "app/services/providers/markdown_object_reference_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/async/listenable.h"
#include "engine/ui/widget_signals.h"
#include "line_item_details_fixture.h"
#include "plugins/clipboard/client/clipboard.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace quillory::details_testing {
namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::LineItem;
using vondi::RemoteUiMap;
using vondi::RemoteUiValue;

// The smallest useful document: one Text widget. Tests only need to see whether the authored part
// is there, not what it draws.
const char* const kDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Text", "args": {"text": "Authored framing"}}}})";

// The id also serves as identity key and annotation id, so an expected "a3" can be matched against
// any of them. Page 3 of file f1 gets the page id "f1-p3".
Json anchor(const std::string& id, const std::string& file, int page, const std::string& layer) {
    return Json::object({{"id", id},
                         {"identityKey", id},
                         {"kind", "pdf_annotation"},
                         {"annotationId", id},
                         {"fileId", file},
                         {"pageId", file + "-p" + std::to_string(page)},
                         {"pageNumber", page},
                         {"layer", layer},
                         {"colour", "#3366cc"},
                         {"normalizedBounds", Json::array({0.1, 0.1, 0.3, 0.3})}});
}

// The reference id gets the prefix "r-", so "m1" becomes "r-m1". That keeps measurement ids apart
// from the annotation ids of their anchors.
Json measurement(const std::string& id, Json anchors) {
    return Json::object(
        {{"id", "r-" + id}, {"label", "Wall " + id}, {"value", 4.5}, {"unit", "m2"}, {"sourceAnchors", anchors}});
}

// A leaf with marks on two pages, a jumpable citation and a warning.
Json leafJson() {
    // Marks a1 and a2 lie on page 3 and a3 on page 4 of the same file, all on one layer. Tests
    // below rely on this: a3 is alone on the second page, while a1 has a neighbour. Of the
    // citations, cit1 has a file to jump to and cit2 has none.
    return Json::object(
        {{"id", "li1"},
         {"name", "Gib board"},
         {"lineItemType", "MATERIAL"},
         {"updatedAt", "2026-01-01T00:00:00Z"},
         {"warningMessage", "Check the wall height"},
         {"citations", Json::array({Json::object({{"id", "cit1"}, {"label", "Plan A"}, {"fileId", "f1"}}),
                                    Json::object({{"id", "cit2"}, {"label", "Note"}})})},
         {"measurements", Json::array({measurement("m1", Json::array({anchor("a1", "f1", 3, "Walls")})),
                                       measurement("m2", Json::array({anchor("a2", "f1", 3, "Walls")})),
                                       measurement("m3", Json::array({anchor("a3", "f1", 4, "Walls")}))})}});
}

// What varies between hosted views. The defaults give an editable view with an assessment and a
// working jump, but no compliance callback.
struct Host {
    // This "a1" is an assessment id and appears in request paths; the mark a1 in the leaf's
    // anchors is unrelated.
    std::optional<std::string> assessmentId = std::string("a1");
    bool readOnly = false;
    bool jumpScope = true;
    bool compliance = false;
};

// Hosts one view at a time over a fake backend whose items live in fresh. What the view reports
// through its callbacks is collected in the lists below, which are not emptied between calls to
// host().
class DetailsViewTest : public DetailsBlocksTest {
protected:
    void SetUp() override {
        DetailsBlocksTest::SetUp();
        // Looks the item up when the request comes in, so a test changes what the server holds by
        // writing to fresh before the next fetch. An id that is not in the map answers 404, which
        // is how the load error is provoked.
        backend.on("GET", "/go-api/line-items/:id", [this](const LoggedRequest& request) {
            const std::string id = request.path.substr(request.path.rfind('/') + 1);
            auto found = fresh.find(id);
            if (found == fresh.end()) return Reply::json(404, Json::object({{"error", "missing"}}));
            return Reply::json(200, found->second);
        });
    }

    // Also used to give new inputs to a view that is already up, so a test can change the item and
    // keep the same callbacks.
    LineItemDetailsViewInputs inputs(const LineItemPtr& item, const Host& options = Host{}) {
        LineItemDetailsViewInputs in;
        in.lineItem = item;
        in.assessmentId = options.assessmentId;
        in.onUpdate = [](std::map<std::string, Json>) {};
        // Left unset unless asked for, because the view behaves differently when the host has no
        // compliance callback.
        if (options.compliance) in.onCodeCompliance = [this] { ++complianceOpened; };
        in.onCitationTap = [this](const vondi::LineItemCitation& citation) { citations.push_back(citation.id); };
        in.onOpenRelatedItem = [this](const std::string& id) { openedItems.push_back(id); };
        in.isReadOnly = options.readOnly;
        return in;
    }

    // Builds a new view on each call and points view and scope at it. A test that hosts twice
    // first removes the old scope from content, since this does not. The reference returned is
    // good only until that removal, which destroys the view.
    LineItemDetailsView& host(const Json& itemJson, const Host& options = Host{}) {
        item_ = LineItem::fromJson(itemJson);
        view = Gtk::manage(new LineItemDetailsView(screenRef(), inputs(item_, options)));
        view->set_size_request(520, 800);
        // Stays null when no jump is wanted: the scope widget is still there, but it has no action
        // to offer.
        vondi::MeasurementJumpActionPtr action;
        if (options.jumpScope) {
            action = std::make_shared<const vondi::MeasurementJumpAction>(
                [this](const vondi::MeasurementRef& ref, const std::set<std::string>& ids) { jumps.emplace_back(ref, ids); });
        }
        scope = Gtk::manage(new vondi::LineItemMeasurementJumpScope(view, action));
        place(scope);
        // place() shows only the widget it is given, so the view inside the scope has to be shown
        // here.
        scope->show_all();
        settleUi();
        return *view;
    }
    // Server errors are retried after a wait on the clock: time is moved on until the work ends.
    void finish(const engine::Future<void>& work) {
        // Bounds the wait at 240 steps of 2 seconds, 480 seconds on the test clock, so work that
        // never ends fails the assertion instead of hanging.
        for (int i = 0; i < 240 && !work.isDone(); ++i) {
            // Also stops when no request is pending, because work that is then still open can only
            // be waiting for the clock, which moves further down.
            pumpUntil([&] { return work.isDone() || backend.pendingCount() == 0; });
            settleUi();
            if (!work.isDone()) clock->advance(std::chrono::seconds(2));
        }
        ASSERT_TRUE(work.isDone());
    }
    // Waits for the answers and then for the rebuilds they cause. It does not move the clock, so a
    // timed retry would not happen in here.
    void settleFetches() {
        pumpUntil([&] { return backend.pendingCount() == 0; });
        settleUi();
    }
    // Counts the fetches of one item since the test began, over all the views it has hosted.
    std::size_t gets(const std::string& id = "li1") { return backend.requestsTo("GET", "/go-api/line-items/" + id).size(); }
    // A widget that exists but is not mapped counts as not shown. Where a test must prove that
    // something was not even built, it uses findByName instead.
    bool shows(const std::string& name) {
        Gtk::Widget* widget = findByName(*view, name);
        return widget && widget->get_mapped();
    }
    std::vector<std::string> sectionTitles() {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : testing_support::widgetTree(*view)) {
            if (auto* section = dynamic_cast<vondi::DocSection*>(widget); section && section->get_mapped()) {
                out.push_back(section->title().visibleText());
            }
        }
        return out;
    }
    static RemoteUiMap args(std::initializer_list<std::pair<std::string, RemoteUiValue>> entries) {
        return RemoteUiMap(entries.begin(), entries.end());
    }

    // The server's items by id. Empty at the start, so a test that sets nothing gets 404 answers.
    std::map<std::string, Json> fresh;
    LineItemDetailsView* view = nullptr;
    vondi::LineItemMeasurementJumpScope* scope = nullptr;
    std::vector<std::pair<vondi::MeasurementRef, std::set<std::string>>> jumps;
    std::vector<std::string> citations;
    std::vector<std::string> openedItems;
    int complianceOpened = 0;

private:
    LineItemPtr item_;
};

// The item has children and a record entry on purpose. With an assessment these would lead to the
// group detail and the evidence slot; without one the view must pass over both.
TEST_F(DetailsViewTest, WithoutAnAssessmentTheViewRunsReduced) {
    Json json = leafJson();
    json["childLineItems"] = Json::array({Json::object({{"id", "c1"}, {"name", "Child"}})});
    json["recordEntries"] = Json::array({Json::object({{"id", "e1"}, {"inspectionId", "v1"}})});
    fresh["li1"] = json;
    auto& v = host(json, {.assessmentId = std::nullopt});
    settleFetches();
    EXPECT_FALSE(v.effectiveAssessmentId());
    ASSERT_TRUE(v.takeoffDetail());  // the leaf path even with children
    EXPECT_FALSE(v.groupDetail());
    EXPECT_FALSE(shows("line_item_details_slot_evidence"));
    const auto& in = v.takeoffDetail()->inputs();
    // These callbacks and the related list all depend on an assessment, so they must be empty here
    // rather than present and failing when used.
    EXPECT_FALSE(in.explain);
    EXPECT_FALSE(in.onOpenResourceWindow);
    EXPECT_TRUE(in.related.empty());
    EXPECT_TRUE(shows("line_item_details_check_item"));
    EXPECT_TRUE(testing_support::findLabelByText(*view, "Check the wall height") ||
                !labels(*findByName(*view, "line_item_details_check_item")).empty());
    // No assessment: the last-change actions and unlock send nothing.
    const std::size_t before = backend.requests().size();
    finish(v.undoLastChangeLink(LineItem::fromJson(json)));
    finish(v.dismissLastChange(LineItem::fromJson(json)));
    finish(v.unlock(LineItem::fromJson(json)));
    settleUi();
    // The three futures do complete, but without a request and, as the next check shows, without a
    // message to the user.
    EXPECT_EQ(backend.requests().size(), before);
    EXPECT_TRUE(toastTexts().empty());
}

// Decides between the authored document and the facts for a group. Facts marked explanation_only
// do not count as a replacement, so the document stays; full facts take its place. In no case may
// it appear twice.
TEST_F(DetailsViewTest, AGroupShowsTheGroupDetailAndItsDocumentOnce) {
    const struct {
        const char* name;
        std::optional<Json> freshFacts;
        bool authored;
    } cases[] = {
        {"no facts", std::nullopt, true},
        {"explanation only", Json::object({{"why", Json::array({"w"})}, {"explanation_only", true}}), true},
        {"facts", Json::object({{"why", Json::array({"w"})}, {"explanation_only", false}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = leafJson();
        json["childLineItems"] = Json::array({Json::object({{"id", "c1"}, {"name", "Child"}})});
        json["details"] = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"}).toJson();
        // The host's copy never has facts. Only the served one does, so the outcome shows that the
        // view judges by the fetched item.
        Json served = json;
        if (c.freshFacts) served["facts"] = *c.freshFacts;
        fresh["li1"] = served;
        // Holds the answer back so that the loading state lasts long enough to be checked.
        backend.holdAnswers("GET", "/go-api/line-items/:id");
        auto& v = host(json);
        // No document for a group until its fresh copy is in.
        EXPECT_TRUE(shows("line_item_details_loading"));
        EXPECT_FALSE(shows("line_item_authored_details"));
        EXPECT_FALSE(v.groupDetail());
        backend.stopHoldingAnswers();
        backend.releaseHeldAnswers();
        settleFetches();
        EXPECT_TRUE(v.groupDetail());
        EXPECT_FALSE(v.takeoffDetail());
        EXPECT_EQ(findAllByName(*view, "line_item_authored_details").size(), c.authored ? 1u : 0u);
        EXPECT_FALSE(findByName(*view, "line_item_recorded_details"));
        content->remove(*scope);
        settleUi();
        // All the cases use the id li1. Without this the next view could be given the copy fetched
        // for the case before it, with the wrong facts.
        screenRef().invalidate(lineItemByUidProvider("li1"));
        settleUi();
    }
}

// A leaf differs from a group here: its document shows from the host's copy while the fetch is
// still running. Only the takeoff detail waits for the fresh item.
TEST_F(DetailsViewTest, WhileTheFreshItemLoadsOnlyTheEarlyBlocksShow) {
    Json json = leafJson();
    json["recordEntries"] = Json::array({Json::object({{"id", "e1"}, {"inspectionId", "v1"}})});
    json["details"] = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"}).toJson();
    fresh["li1"] = json;
    backend.holdAnswers("GET", "/go-api/line-items/:id");
    auto& v = host(json);
    EXPECT_TRUE(v.loading());
    EXPECT_TRUE(shows("line_item_details_slot_evidence"));
    EXPECT_TRUE(shows("line_item_details_loading"));
    EXPECT_TRUE(shows("line_item_authored_details"));
    EXPECT_FALSE(v.takeoffDetail());
    EXPECT_FALSE(shows("line_item_recorded_details"));  // it has a document
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    settleFetches();
    EXPECT_FALSE(shows("line_item_details_loading"));
    EXPECT_TRUE(v.takeoffDetail());
    EXPECT_TRUE(engine::ui::hasTestKey(*v.takeoffDetail(), "compact_details_li1"));
}

// The counterpart for an item that has prose but no document: the prose takes the document's place
// at once. The server has no such item, but the answer is held, so the error never shows.
TEST_F(DetailsViewTest, RecordedProseShowsWithoutADocumentEvenWhileLoading) {
    Json json = leafJson();
    json["description"] = "Supply and fix";
    json["inclusions"] = "- Fixings";
    backend.holdAnswers("GET", "/go-api/line-items/:id");
    host(json);
    EXPECT_TRUE(shows("line_item_details_loading"));
    EXPECT_TRUE(shows("line_item_recorded_details"));
    EXPECT_EQ(sectionTitles(), std::vector<std::string>{"Original details"});
    backend.stopHoldingAnswers();
}

TEST_F(DetailsViewTest, ALoadErrorOffersARetryAndThePanelStillShows) {
    auto& v = host(leafJson());  // the first fetch fails: nothing is served yet
    settleFetches();
    ASSERT_TRUE(shows("line_item_details_load_error"));
    auto& callout = named<vondi::DocCallout>("line_item_details_load_error");
    EXPECT_EQ(callout.title()->visibleText(), "Some details could not be loaded");
    ASSERT_TRUE(v.takeoffDetail());
    // The name can only have come from the host's copy, since the fetch returned nothing.
    EXPECT_EQ(v.takeoffDetail()->inputs().item.name, std::optional<std::string>("Gib board"));
    // Must be set before the press, or the retry would get a 404 as well.
    fresh["li1"] = leafJson();
    press("line_item_details_retry");
    settleFetches();
    // One failed fetch and one from the button, so the 404 was not tried again on its own.
    EXPECT_EQ(gets(), 2u);
    EXPECT_FALSE(shows("line_item_details_load_error"));
}

TEST_F(DetailsViewTest, FreshFactsHideTheDocumentAndReachTheTakeoffDetail) {
    Json json = leafJson();
    json["description"] = "Filled prose";
    json["details"] = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"}).toJson();
    Json served = json;
    // There is no explanation_only key here, and the facts still count as full ones and hide the
    // document.
    served["facts"] = Json::object({{"why", Json::array({"Because"})}, {"quantity_formula", "2 × 3"}});
    fresh["li1"] = served;
    auto& v = host(json);
    // Until this point the view has only the host's copy, which has a document and no facts.
    settleFetches();
    EXPECT_FALSE(v.showAuthoredDocument());
    EXPECT_FALSE(findByName(*view, "line_item_authored_details"));
    EXPECT_FALSE(findByName(*view, "line_item_recorded_details"));  // a document item never shows its prose
    ASSERT_TRUE(v.takeoffDetail());
    // Compared with the facts parsed from the served JSON, so the whole value must arrive, not
    // just a part of it.
    EXPECT_EQ(v.takeoffDetail()->inputs().facts, *LineItem::fromJson(served)->facts);
}

// Events come from a document by name with loosely typed arguments, so each handler checks them
// against the item first. A call that fails the check is dropped without an error, and the lists
// show which ones got through.
TEST_F(DetailsViewTest, DocumentEventsReachOnlyTheHandlersThatMayTakeThem) {
    Json json = leafJson();
    // Makes dep1 a known relation of the item, which is what lets openItem accept it.
    json["dependencyLineItems"] = Json::array({Json::object({{"id", "dep1"}})});
    fresh["li1"] = json;
    auto& v = host(json);
    settleFetches();

    // Of the three calls, the first names an item with no relation to this one and the second
    // passes a number where an id is expected. Only dep1 reaches the host.
    v.handleRemoteUiEvent("openItem", args({{"itemId", RemoteUiValue(std::string("sibling"))}}));
    v.handleRemoteUiEvent("openItem", args({{"itemId", RemoteUiValue(3)}}));
    v.handleRemoteUiEvent("openItem", args({{"itemId", RemoteUiValue(std::string("dep1"))}}));
    EXPECT_EQ(openedItems, std::vector<std::string>{"dep1"});

    v.handleRemoteUiEvent("openCitation", args({{"sourceId", RemoteUiValue(std::string("cit2"))}}));  // not jumpable
    // A citationId of the wrong type stops the event even though the sourceId beside it is good.
    // One "cit1" is expected in the list, and it comes from the next call.
    v.handleRemoteUiEvent("openCitation", args({{"citationId", RemoteUiValue(1)}, {"sourceId", RemoteUiValue(std::string("cit1"))}}));
    v.handleRemoteUiEvent("openCitation", args({{"sourceId", RemoteUiValue(std::string("cit1"))}}));
    EXPECT_EQ(citations, std::vector<std::string>{"cit1"});

    // The host gave no compliance callback, and the view must not make up for that by opening the
    // dialog itself.
    v.handleRemoteUiEvent("openCompliance", {});
    settleUi();
    EXPECT_FALSE(dialogOpen());  // not the built-in dialog

    v.handleRemoteUiEvent("focusMeasurement", args({{"annotationId", RemoteUiValue(std::string("a3"))}}));
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].first.annotationId, "a3");
    // The set holds the marks to show along with the target. Mark a3 is the only one on page 4, so
    // it is alone in it.
    EXPECT_EQ(jumps[0].second, std::set<std::string>{"a3"});
    v.handleRemoteUiEvent("focusMeasurement", args({{"measurementId", RemoteUiValue(std::string("r-m1"))}}));
    ASSERT_EQ(jumps.size(), 2u);
    // Measurement r-m1 is marked by a1 on page 3. Its neighbour a2 on that page and layer comes
    // along, while a3 on page 4 stays out.
    EXPECT_EQ(jumps[1].second, (std::set<std::string>{"a1", "a2"}));
    v.handleRemoteUiEvent("unknown", {});

    // Without a jump scope, and with the compliance callback.
    content->remove(*scope);
    settleUi();
    // A second view for the two cases the first could not cover. The jump count carries over from
    // it, so it must stay at 2.
    auto& plain = host(json, {.jumpScope = false, .compliance = true});
    plain.handleRemoteUiEvent("focusMeasurement", args({{"annotationId", RemoteUiValue(std::string("a3"))}}));
    EXPECT_EQ(jumps.size(), 2u);
    plain.handleRemoteUiEvent("openCompliance", {});
    EXPECT_EQ(complianceOpened, 1);
}

// The updatedAt stamp decides whether new inputs for the same item cause a fetch: an equal stamp
// does not, a later one does, once. Another item is fetched under its own id.
TEST_F(DetailsViewTest, ANewerCopyOfTheSameItemIsFetchedAgainOnce) {
    fresh["li1"] = leafJson();
    fresh["li2"] = Json::object({{"id", "li2"}, {"name", "Other"}});
    auto& v = host(leafJson());
    settleFetches();
    EXPECT_EQ(gets(), 1u);
    // The item is parsed again and is a new object, so the view must compare the stamp and not the
    // pointer.
    v.setInputs(inputs(LineItem::fromJson(leafJson())));  // same stamp
    settleFetches();
    EXPECT_EQ(gets(), 1u);
    Json newer = leafJson();
    newer["updatedAt"] = "2026-01-02T00:00:00Z";
    v.setInputs(inputs(LineItem::fromJson(newer)));
    settleFetches();
    EXPECT_EQ(gets(), 2u);
    // Kept only to be compared with the panel of the next item.
    Gtk::Widget* leaf = v.takeoffDetail();
    v.setInputs(inputs(LineItem::fromJson(fresh["li2"])));
    settleFetches();
    // Still 2: moving on to li2 does not fetch li1 again.
    EXPECT_EQ(gets(), 2u);
    EXPECT_EQ(gets("li2"), 1u);
    // Another item gets a panel of its own.
    EXPECT_NE(v.takeoffDetail(), leaf);
    EXPECT_TRUE(engine::ui::hasTestKey(*v.takeoffDetail(), "compact_details_li2"));
}

// A user may be reading when the item is fetched again, so the update must go into the widgets
// that are there. Both folds are moved away from their starting state first, since a rebuilt
// section would go back to it.
TEST_F(DetailsViewTest, ARefetchKeepsTheScrollAndTheOpenFolds) {
    Json json = leafJson();
    json["description"] = "Supply and fix";
    fresh["li1"] = json;
    auto& v = host(json);
    settleFetches();
    auto* recorded = dynamic_cast<vondi::DocSection*>(findByName(*view, "line_item_recorded_details"));
    ASSERT_TRUE(recorded);
    recorded->controller().expand();
    auto* measurements = dynamic_cast<vondi::DocSection*>(findByName(*view, "line_item_details_measurement_refs"));
    ASSERT_TRUE(measurements);
    measurements->controller().collapse();
    settleUi();
    auto adjustment = v.scroller().get_vadjustment();
    // Aims for 40 but no further than the content can scroll, which is the upper bound less the
    // page size.
    adjustment->set_value(std::min(40.0, adjustment->get_upper() - adjustment->get_page_size()));
    // Read back rather than assumed, because the adjustment keeps its value within its own range.
    const double scrolled = adjustment->get_value();
    Gtk::Widget* leaf = v.takeoffDetail();

    // Makes the provider fetch again with the view still up, as any change to the item would.
    screenRef().invalidate(lineItemByUidProvider("li1"));
    settleFetches();
    EXPECT_EQ(gets(), 2u);
    // The same widget, not an equal one: a new panel would have lost its own state.
    EXPECT_EQ(v.takeoffDetail(), leaf);
    EXPECT_EQ(adjustment->get_value(), scrolled);
    EXPECT_EQ(findByName(*view, "line_item_recorded_details"), recorded);
    EXPECT_TRUE(recorded->expanded());
    auto* again = dynamic_cast<vondi::DocSection*>(findByName(*view, "line_item_details_measurement_refs"));
    ASSERT_TRUE(again);
    EXPECT_EQ(&again->controller(), &measurements->controller()) << (again == measurements);
    EXPECT_FALSE(again->expanded());
}

TEST_F(DetailsViewTest, ResourcesSheetsAndTheWorkbench) {
    // One path serves both schedules and the kind in the query tells them apart. Anything but
    // "labour" gets the material answer.
    backend.on("GET", "/go-api/assessments/a1/resource-schedule", [](const LoggedRequest& request) {
        if (request.queryValue("kind") == std::optional<std::string>("labour")) {
            return Reply::json(200, Json::object({{"groups", Json::array({Json::object(
                                                                 {{"trade", "Carpenter"},
                                                                  {"children", Json::array({Json::object({{"uid", "lab1"}, {"name", "Framing"}})})}})})}}));
        }
        // Group g1 holds the item itself and li9. The item must be left out of its own related
        // list, so one entry remains, while its own usage is the li1 entry named "Gib".
        return Reply::json(
            200, Json::object({{"groups", Json::array({Json::object(
                                              {{"key", "g1"},
                                               {"children", Json::array({Json::object({{"uid", "li1"}, {"name", "Gib"}}),
                                                                         Json::object({{"uid", "li9"}, {"name", "Gib too"}})})}})})}}));
    });
    fresh["li1"] = leafJson();
    auto& v = host(leafJson());
    settleFetches();
    const LineItemPtr material = LineItem::fromJson(leafJson());
    const auto related = v.relatedByMaterial("a1", *material);
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0].uid, "li9");
    ASSERT_TRUE(v.ownResourceUsage("a1", *material));
    EXPECT_EQ(v.ownResourceUsage("a1", *material)->name, "Gib");
    EXPECT_EQ(v.takeoffDetail()->inputs().related.size(), 1u);
    Json other = leafJson();
    other["lineItemType"] = "LABOUR";
    // The item is in the material schedule all the same, so it is the LABOUR type that leaves the
    // list empty.
    EXPECT_TRUE(v.relatedByMaterial("a1", *LineItem::fromJson(other)).empty());

    // The labour kind opens the labour tab, anything else the material list.
    const auto shownKind = [&] {
        // Reads the workspace state of assessment a1 on each call, so it gives the tab that is in
        // front at that moment.
        return screenRef().read(takeoffWorkspaceProvider("a1")).focusedActiveTab()->kind();
    };
    v.openResourceWindow("a1", *material);
    EXPECT_EQ(shownKind(), TakeoffWorkTabKind::materialList);
    Json labour = leafJson();
    labour["customFieldValues"] = R"({"labourKind":"trade"})";
    if (LineItem::fromJson(labour)->labourKind()) {
        v.openResourceWindow("a1", *LineItem::fromJson(labour));
        EXPECT_EQ(shownKind(), TakeoffWorkTabKind::labour);
    }

    v.openSheet(GroupSheetEvidence{.fileId = "f1", .page = 3, .label = "Level 1", .markCount = 2});
    ASSERT_EQ(jumps.size(), 1u);
    const vondi::MeasurementRef& sheet = jumps[0].first;
    // A sheet is a page and not a mark, so the set of marks and the annotation id are both empty.
    // The target is carried by the anchor alone.
    EXPECT_TRUE(jumps[0].second.empty());
    EXPECT_EQ(sheet.annotationId, "");
    EXPECT_EQ(sheet.label, std::optional<std::string>("Level 1"));
    ASSERT_TRUE(sheet.sourceAnchor);
    // Put together as "sheet:", the file and the page, so file f1 and page 3 give "sheet:f1:3".
    EXPECT_EQ(sheet.sourceAnchor->id, "sheet:f1:3");
    EXPECT_EQ(sheet.sourceAnchor->identityKey, "sheet:f1:3");
    EXPECT_EQ(sheet.sourceAnchor->kind, vondi::SourceAnchorKind::pdfPage);
    EXPECT_EQ(sheet.sourceAnchor->pageNumber, std::optional<std::int64_t>(3));
}

// Jumping needs a jump scope, and editing also needs a view that is not read-only. The three cases
// go from both to neither, but the preview and its reaction to the hover must work in all of them.
TEST_F(DetailsViewTest, TheMeasurementsHostJumpsEditsAndFollowsTheHover) {
    fresh["li1"] = leafJson();
    const struct {
        const char* name;
        Host host;
        bool jump;
        bool edit;
    } cases[] = {{"editable", {}, true, true},
                 {"read-only", {.readOnly = true}, true, false},
                 {"reference frame", {.readOnly = true, .jumpScope = false}, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list outlives each case, and the editable one leaves a jump in it.
        jumps.clear();
        auto& v = host(leafJson(), c.host);
        settleFetches();
        auto* section = testing_support::findByType<MeasurementsSection>(*view);
        ASSERT_TRUE(section);
        EXPECT_EQ(static_cast<bool>(section->inputs().onJump), c.jump);
        EXPECT_EQ(section->inputs().canEdit, c.edit);
        auto* preview = testing_support::findByType<MeasurementPreviewFigure>(*view);
        ASSERT_TRUE(preview);
        ASSERT_TRUE(preview->figure()) << preview->get_realized() << " " << preview->pages().size();
        // The preview may open a page only where the rows may jump, so both must agree.
        EXPECT_EQ(static_cast<bool>(preview->figure()->figure().inputs().onOpen), c.jump);
        if (c.edit) {
            named<Gtk::Button>("line_item_details_measurement_edit_a3").clicked();
            settleUi();
            ASSERT_EQ(jumps.size(), 1u);
            // The mark's own identity key is "a3". The prefix is what tells the receiver to open
            // it for editing instead of just showing it.
            EXPECT_EQ(jumps[0].first.sourceAnchor->identityKey, "edit:a3");
            EXPECT_EQ(jumps[0].second, std::set<std::string>{"a3"});
        }
        // The hover turns the preview to the mark's page.
        section->inputs().onHover("a3");
        settleUi();
        EXPECT_EQ(v.focusedMarkId().value(), std::optional<std::string>("a3"));
        // The pages are 3 and 4 in that order, so the page of a3 has index 1.
        EXPECT_EQ(preview->shownIndex(), 1);
        content->remove(*scope);
        settleUi();
    }
}

// --- Lock, menu, modified-by and the last change ---

TEST_F(DetailsViewTest, TheLockBadgeShowsForALockAndUnlocksUnlessReadOnly) {
    Json locked = leafJson();
    locked["editState"] = Json::object({{"locked", true}, {"source", "person"}, {"byName", "Ann"}});
    // Never served or hosted, only handed to lockBadge() below.
    Json open = leafJson();
    open["editState"] = Json::object({{"locked", false}, {"byName", "Ann"}, {"at", "2026-01-01T00:00:00Z"}});
    fresh["li1"] = locked;
    auto& v = host(locked);
    settleFetches();
    EXPECT_FALSE(v.lockBadge(LineItem::fromJson(open)));
    EXPECT_TRUE(findByName(*view, "edited_lock_badge_button"));
    content->remove(*scope);
    settleUi();
    host(locked, {.readOnly = true});
    settleFetches();
    EXPECT_TRUE(findByName(*view, "line_item_details_lock_badge"));
    EXPECT_FALSE(findByName(*view, "edited_lock_badge_button"));  // no unlock entry
}

TEST_F(DetailsViewTest, UnlockSendsOneBatchEditAndFetchesTheItemAgain) {
    fresh["li1"] = leafJson();
    // The first request succeeds and the second is refused, so one test covers both outcomes in a
    // fixed order.
    backend.onSequence("PUT", "/go-api/line-items/batch-edit",
                       {Reply::json(200, Json::object({{"items", Json::array({Json::object({{"uid", "li1"}})})}})),
                        Reply::json(400, Json::object({{"error", "refused"}}))});
    auto& v = host(leafJson());
    settleFetches();
    // The item passed in only says what to unlock. Its stamp is the same as before, so the fetch
    // below comes from the unlock itself.
    finish(v.unlock(LineItem::fromJson(leafJson())));
    settleFetches();
    const auto puts = backend.requestsTo("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(puts.size(), 1u);
    const Json body = Json::parse(puts[0].body);
    ASSERT_EQ(body["items"].size(), 1u);
    EXPECT_EQ(body["items"][0]["uid"], "li1");
    // Sent as an explicit false. A body without the field would say nothing about the lock.
    EXPECT_EQ(body["items"][0]["isLocked"], false);
    // The load and one fetch after the unlock.
    EXPECT_EQ(gets(), 2u);
    // A failing unlock is the controller's to report: no refetch.
    finish(v.unlock(LineItem::fromJson(leafJson())));
    settleFetches();
    EXPECT_EQ(backend.requestsTo("PUT", "/go-api/line-items/batch-edit").size(), 2u);
    EXPECT_EQ(gets(), 2u);
}

// The last entry of modifiedBy is the one that counts, so "Old" must never appear. The name wins
// over the email, and blank parts are dropped: "  " and "Ngata" give "Ngata", with no space in
// front. When the email is blank too there is no label.
TEST_F(DetailsViewTest, TheModifiedByLabelNamesTheLastEditor) {
    const struct {
        Json user;
        std::optional<std::string> label;
    } cases[] = {
        {Json::object({{"id", "u1"}, {"firstName", "  "}, {"lastName", "Ngata"}, {"email", "x@y"}}), "Ngata"},
        {Json::object({{"id", "u1"}, {"firstName", "Ann"}, {"lastName", "Ngata"}}), "Ann Ngata"},
        {Json::object({{"id", "u1"}, {"email", " ann@example.com "}}), "ann@example.com"},
        {Json::object({{"id", "u1"}, {"email", "  "}}), std::nullopt},
    };
    for (const auto& c : cases) {
        Json json = leafJson();
        json["modifiedBy"] = Json::array({Json::object({{"id", "e0"}, {"user", Json::object({{"id", "u0"}, {"firstName", "Old"}})}}),
                                          Json::object({{"id", "e1"}, {"user", c.user}})});
        fresh["li1"] = json;
        auto& v = host(json);
        settleFetches();
        EXPECT_EQ(v.modifiedByLabel(), c.label) << c.user.dump();
        content->remove(*scope);
        settleUi();
        // Done after the view is gone, so that it does not fetch again while the next case's item
        // is being prepared.
        screenRef().invalidate(lineItemByUidProvider("li1"));
    }
}

// Stands in for the system clipboard: keeps each text it is given, and reads back as empty.
struct ClipboardSpy : clipboard::ClipboardPlatform {
    std::vector<std::string> texts;
    engine::Future<void> setText(std::string text) override {
        texts.push_back(std::move(text));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        return engine::makeReadyFuture(std::optional<std::string>());
    }
};

TEST_F(DetailsViewTest, CopyUidCopiesTheHostsItemId) {
    auto spy = std::make_shared<ClipboardSpy>();
    clipboard::ClipboardPlatform::setInstance(spy);
    Json served = leafJson();
    served["id"] = "li1";
    // Only the name differs from the host's copy, so the fresh item is clearly loaded when the
    // entry is pressed.
    served["name"] = "Fresh name";
    fresh["li1"] = served;
    auto& v = host(leafJson());
    settleFetches();
    EXPECT_TRUE(findByName(*view, "line_item_details_menu"));
    // Built a second time, apart from the menu found in the view. This one is never put in a
    // container, so the test owns it and deletes it at the end.
    Gtk::Widget* menu = v.buildHeaderMenu();
    auto* popover = dynamic_cast<Gtk::MenuButton*>(menu)->get_popover();
    ASSERT_TRUE(popover);
    auto* entry = dynamic_cast<Gtk::Button*>(findByName(*popover, "line_item_details_menu_copy_uid"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(testing_support::findLabelByText(*entry, "Copy UID"));
    // The popover is never opened; the button's signal is enough to run the entry.
    entry->clicked();
    settleUi();
    EXPECT_EQ(spy->texts, std::vector<std::string>{"li1"});
    delete menu;
}

// Both actions follow one pattern: a post, then a fetch on success, or a toast and a log record on
// failure. The table holds only what differs between them.
TEST_F(DetailsViewTest, UndoAndDismissPostAndFetchAgainOrReportTheFailure) {
    const struct {
        const char* path;
        bool undo;
        const char* log;
        const char* toast;
    } cases[] = {
        {"/go-api/assessments/a1/line-items/li1/last-change/undo", true, "Undo link li1 failed: ",
         "Could not undo the link: "},
        {"/go-api/assessments/a1/line-items/li1/last-change/seen", false, "Dismiss last change li1 failed: ",
         "Could not clear the change notice: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fresh["li1"] = leafJson();
        // The first post is answered with success and the second with a server error, matching the
        // two calls of act().
        backend.onSequence("POST", c.path, {Reply::json(200, leafJson()), Reply::json(500, Json::object({{"error", "boom"}}))});
        auto& v = host(leafJson());
        settleFetches();
        // Taken after the load because the count goes on from the case before, so only the
        // difference means anything.
        const std::size_t fetched = gets();
        const auto act = [&] {
            auto item = LineItem::fromJson(leafJson());
            finish(c.undo ? v.undoLastChangeLink(item) : v.dismissLastChange(item));
            settleFetches();
        };
        act();
        EXPECT_EQ(backend.requestsTo("POST", c.path).size(), 1u);
        EXPECT_EQ(gets(), fetched + 1);
        EXPECT_TRUE(toastTexts().empty());
        act();
        // Two in all, so the post that failed was not sent again.
        EXPECT_EQ(backend.requestsTo("POST", c.path).size(), 2u);
        // No fetch after a failure: the item has not changed on the server.
        EXPECT_EQ(gets(), fetched + 1);
        ASSERT_EQ(toastTexts().size(), 1u);
        // Checks the start only, as the text after the prefix depends on the error. rfind with
        // position 0 matches nowhere but at the beginning.
        EXPECT_EQ(toastTexts()[0].rfind(c.toast, 0), 0u) << toastTexts()[0];
        EXPECT_TRUE(anyRecordHolds(c.log));
        content->remove(*scope);
        settleUi();
        // Long enough for the toast to go away. Otherwise it would still be up when the next case
        // expects none.
        clock->advance(std::chrono::seconds(30));
        pumpUntil([&] { return toastTexts().empty(); });
    }
}

// The user may leave the item while a request is on its way. The answer must then be dropped:
// there is no view left to fetch for or to report to.
TEST_F(DetailsViewTest, ARequestThatOutlivesTheViewLeavesNoToastAndNoRefetch) {
    fresh["li1"] = leafJson();
    auto& v = host(leafJson());
    settleFetches();
    backend.holdAnswers("POST", "/go-api/assessments/a1/line-items/li1/last-change/undo");
    engine::Future<void> undo = v.undoLastChangeLink(LineItem::fromJson(leafJson()));
    ASSERT_TRUE(backend.waitForRequests(backend.requests().size()));
    // The view may go only once the post is held at the server, or the test would not cover an
    // answer that comes late.
    pumpUntil([&] { return backend.pendingCount() > 0; });
    // The scope is managed, so taking it out of the content destroys it together with the view
    // inside.
    content->remove(*scope);
    settleUi();
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    settleFetches();
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/line-items/li1/last-change/undo").size(), 1u);
    // Only the first load. The undo succeeded, so a view still alive would have fetched once more.
    EXPECT_EQ(gets(), 1u);
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
}  // namespace quillory::details_testing
