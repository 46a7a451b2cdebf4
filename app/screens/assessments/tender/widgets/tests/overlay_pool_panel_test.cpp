// The overlay pool panel against a loopback backend: what its cards say, its
// edit dialogs, discards and the send to Oxa.
#include "app/screens/assessments/tender/widgets/overlay_pool_panel.h"
#include "tender_kit_fixture.h"

#include "app/services/providers/overlay_pool_notifier.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinner.h>

namespace assessment_views_testing {
namespace {

using namespace quillory;

const char* const kPool = "/go-api/pm/projects/a1/proposals";
const char* const kDecisions = "/go-api/pm/projects/a1/proposals/decisions";

Json proposal(const std::string& id, const std::string& field, const std::string& proposed,
              std::optional<std::string> before, Json extra = Json::object()) {
    Json out{{"id", id},         {"subjectType", "OVERLAY"}, {"subjectUid", "mark-" + id},
             {"field", field},   {"proposedValue", proposed}, {"state", "PROPOSED"}};
    if (before) out["beforeValue"] = *before;
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

Json threeChanges() {
    return Json::array({
        proposal("p1", "label", "\"Wall B\"", "\"Wall A\"",
                 {{"reasoning", "Renamed to match the schedule"},
                  {"sources", Json::array({Json{{"documentType", "PDF_PAGE"}, {"documentUid", "d1"}, {"locator", "A-101"}}})}}),
        proposal("p2", "lineItems", "[\"li1\"]", "[]", {{"directLineItemIds", Json::array({"li1"})}}),
        proposal("p3", "quantity", "14.5", "12", {{"unit", "m2"}, {"indirectLineItemIds", Json::array({"li2"})}}),
    });
}

PooledOverlayChange change(const Json& json) { return *PooledOverlayChange::fromJson(json); }

class OverlayPoolPanelTest : public TenderKitTest {
protected:
    std::shared_ptr<Json> pool = std::make_shared<Json>(threeChanges());
    std::shared_ptr<int> poolStatus = std::make_shared<int>(200);
    // How long the pool read takes, on the virtual clock.
    std::shared_ptr<engine::Duration> poolDelay = std::make_shared<engine::Duration>(0);
    Json tree = Json::object({{"allItems", Json::array({Json{{"id", "li1"}, {"name", "Brickwork"},
                                                             {"childLineItems", Json::array({Json{{"id", "li2"}, {"name", "Mortar"}}})}},
                                                        Json{{"id", "li3"}}})}});
    OverlayPoolPanel* panel = nullptr;
    std::vector<std::string> opened;

    void SetUp() override {
        backend.on("GET", "/go-api/assessments/a1/line-items-tree", [this](const LoggedRequest&) { return Reply::json(200, tree); });
        backend.on("GET", kPool, [pool = pool, status = poolStatus, delay = poolDelay](const LoggedRequest&) {
            Reply reply = *status == 200 ? Reply::json(200, *pool) : Reply::json(*status, {{"error", "pool offline"}});
            reply.after(*delay);
            return reply;
        });
        TenderKitTest::SetUp();
    }
    void show() {
        start(900, 700);
        panel = Gtk::manage(new OverlayPoolPanel(root->ref(), "a1",
                                                 [this](const PooledOverlayChange& c) { opened.push_back(c.id); }));
        panel->set_size_request(600, 600);
        place(panel);
        settle();
        pumpUntil([&] { return !backend.requestsTo("GET", kPool).empty(); });
        // The pool's reply can come a turn after its request.
        pumpUntil([&] { settle(); return find("overlay_pool_count") != nullptr; });
    }
    std::size_t poolReads() const { return backend.requestsTo("GET", kPool).size(); }
    bool sensitive(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->is_sensitive();
    }
    // Edits the change in the text dialog and keeps the text.
    void keepText(const std::string& id, const std::string& value) {
        tap("overlay_pool_edit_" + id);
        settle();
        auto* field = dynamic_cast<Gtk::Entry*>(find("overlay_pool_name_field"));
        ASSERT_NE(field, nullptr);
        field->set_text(value);
        tap("overlay_pool_name_keep");
        settle();
    }
    void waitForToast() {
        pumpUntil([&] { clock->advance(engine::Duration(0)); return !toasts().empty(); });
    }
};

TEST(OverlayPoolTexts, SayWhatEachChangeDoes) {
    OverlayPoolLineItemNames names;
    names.byId = {{"li1", "Brickwork"}, {"li2", "Mortar"}};
    struct Case {
        const char* what;
        Json change;
        std::optional<std::string> edit;
        std::string summary;
        std::string impact;
    };
    const std::vector<Case> cases{
        {"no line items left", proposal("c1", "lineItems", "[]", "[\"li1\"]"), std::nullopt,
         "Leaves this mark backing no line item", ""},
        {"line items by name, unknown ids as themselves", proposal("c2", "lineItems", "[\"li1\",\"li9\"]", "[]"),
         std::nullopt, "Makes this mark the evidence for Brickwork, li9", ""},
        {"an edited line-item list", proposal("c3", "lineItems", "[\"li1\"]", "[]"), "[\"li2\", 4]",
         "Makes this mark the evidence for Mortar", ""},
        {"a quantity with its unit", proposal("c4", "quantity", "14.5", "12", {{"unit", "m2"}}), std::nullopt,
         "quantity: 12 m2 → 14.5 m2", "Unit: m2"},
        {"a quantity without a unit", proposal("c5", "quantity", "14.5", "12"), std::nullopt, "quantity: 12 → 14.5",
         ""},
        {"an edited quantity", proposal("c6", "quantity", "14.5", "12"), "16", "quantity: 12 → 16", ""},
        {"a label with an edit", proposal("c7", "label", "\"X\"", "\"A\""), "\"B\"", "Label: A → B", ""},
        {"a label edit that is no JSON", proposal("c8", "label", "\"X\"", "\"A\""), "B raw", "Label: A → B raw", ""},
        {"a before value that is not JSON", proposal("c9", "width", "[1,2]", "{12"), std::nullopt, "width: {12 → 1, 2",
         ""},
        {"an object shows as its text", proposal("c10", "style", "{\"a\":1}", "true"), std::nullopt,
         "style: true → {\"a\":1}", ""},
        {"indirect items and a unit", proposal("c11", "area", "3", "2", {{"unit", "m2"}, {"indirectLineItemIds", Json::array({"li1", "li2"})}}),
         std::nullopt, "area: 2 m2 → 3 m2", "Indirect: Brickwork, Mortar • Unit: m2"},
        {"direct items, the unit from the reasoning", proposal("c12", "area", "3", "2", {{"directLineItemIds", Json::array({"li2"})}, {"reasoning", "{\"unit\":\"m\"}"}}),
         std::nullopt, "area: 2 m → 3 m", "Direct: Mortar • Unit: m"},
        {"a reasoning unit that is no text", proposal("c13", "area", "3", "2", {{"reasoning", "{\"unit\":5}"}, {"unit", Json()}}),
         std::nullopt, "area: 2 → 3", ""},
        {"a blank unit", proposal("c14", "area", "3", "2", {{"unit", "  "}}), std::nullopt, "area: 2    → 3   ", ""},
    };
    for (const auto& c : cases) {
        const PooledOverlayChange pooled = change(c.change);
        EXPECT_EQ(OverlayPoolTexts::summarize(pooled, names, c.edit), c.summary) << c.what;
        EXPECT_EQ(OverlayPoolTexts::impact(pooled, names), c.impact) << c.what;
    }
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_EQ(OverlayPoolTexts::displayValue(deep), deep) << "past the reader's depth it stays raw";
    EXPECT_TRUE(OverlayPoolTexts::stagedLineItemIds(change(proposal("c", "lineItems", "[]", "[]")), deep).empty());
}

TEST_F(OverlayPoolPanelTest, LoadingFailureRetryAndAnEmptyPool) {
    *poolStatus = 400;
    *poolDelay = std::chrono::seconds(1);
    start(900, 700);
    panel = Gtk::manage(new OverlayPoolPanel(root->ref(), "a1", {}));
    place(panel);
    pumpUntil([&] { return poolReads() == 1; });
    settle();
    EXPECT_NE(dynamic_cast<Gtk::Spinner*>(find("overlay_pool_loading")), nullptr) << "a spinner while the pool loads";
    clock->advance(std::chrono::seconds(1));
    pumpUntil([&] { settle(); return find("overlay_pool_retry") != nullptr; });
    EXPECT_EQ(text("overlay_pool_message_title"), "Could not read the pool");
    EXPECT_NE(text("overlay_pool_message_body").find("pool offline"), std::string::npos) << text("overlay_pool_message_body");
    EXPECT_EQ(poolReads(), 1u);

    *poolStatus = 200;
    *pool = Json::array();
    tap("overlay_pool_retry");
    pumpUntil([&] { return poolReads() == 2; });
    settle();
    EXPECT_NE(find("overlay_pool_loading"), nullptr) << "a spinner while the pool is read again";
    clock->advance(std::chrono::seconds(1));
    pumpUntil([&] { settle(); return text("overlay_pool_message_title") == "Nothing staged"; });
    EXPECT_EQ(poolReads(), 2u);
    EXPECT_EQ(text("overlay_pool_message_body"),
              "Changes to the take-off wait here before they are applied, so a whole revision can be read and landed "
              "in one go.");
    EXPECT_EQ(find("overlay_pool_retry"), nullptr);
}

TEST_F(OverlayPoolPanelTest, CardsSayWhatIsStagedAndATapOpensTheChange) {
    show();
    pumpUntil([&] { settle(); return text("overlay_pool_summary_p2") == "Makes this mark the evidence for Brickwork"; });
    EXPECT_EQ(text("overlay_pool_count"), "3 staged");
    EXPECT_EQ(text("overlay_pool_send_text"), "Send changes to Oxa (3)");
    EXPECT_EQ(text("overlay_pool_summary_p1"), "Label: Wall A → Wall B");
    EXPECT_EQ(text("overlay_pool_reasoning_p1"), "Renamed to match the schedule");
    EXPECT_EQ(text("overlay_pool_locator_p1"), "Drawn on A-101");
    EXPECT_EQ(text("overlay_pool_impact_p2"), "Direct: Brickwork");
    EXPECT_EQ(text("overlay_pool_summary_p3"), "quantity: 12 m2 → 14.5 m2");
    EXPECT_EQ(text("overlay_pool_impact_p3"), "Indirect: Mortar • Unit: m2");
    EXPECT_EQ(find("overlay_pool_locator_p2"), nullptr);
    EXPECT_EQ(find("overlay_pool_edited_p1"), nullptr);

    tap("overlay_pool_summary_p3");
    EXPECT_EQ(opened, std::vector<std::string>{"p3"});
}

TEST_F(OverlayPoolPanelTest, EditingTheStagedName) {
    show();
    tap("overlay_pool_edit_p1");
    settle();
    EXPECT_EQ(text("overlay_pool_name_title"), "Edit the staged name");
    EXPECT_EQ(text("overlay_pool_name_caption"), "Name of the mark");
    auto* field = dynamic_cast<Gtk::Entry*>(find("overlay_pool_name_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "Wall B");
    EXPECT_EQ(static_cast<Gtk::Button*>(find("overlay_pool_name_cancel"))->get_label(), "Cancel");
    field->set_text("   ");
    tap("overlay_pool_name_keep");
    settle();
    EXPECT_TRUE(panel->edits().empty()) << "keeping an empty name edits nothing";
    EXPECT_EQ(find("overlay_pool_edited_p1"), nullptr);

    tap("overlay_pool_edit_p1");
    settle();
    field = dynamic_cast<Gtk::Entry*>(find("overlay_pool_name_field"));
    ASSERT_NE(field, nullptr);
    field->set_text("");
    testing_support::typeInto(*field, " Wall \"C\" ");
    tap("overlay_pool_name_keep");
    settle();
    EXPECT_EQ(panel->edits().at("p1"), R"("Wall \"C\"")");
    EXPECT_EQ(text("overlay_pool_summary_p1"), "Label: Wall A → Wall \"C\"");
    EXPECT_EQ(text("overlay_pool_edited_p1"), "edited");

    tap("overlay_pool_edit_p1");
    settle();
    tap("overlay_pool_name_cancel");
    settle();
    EXPECT_EQ(panel->edits().at("p1"), R"("Wall \"C\"")") << "cancel keeps the earlier edit";
}

TEST_F(OverlayPoolPanelTest, EditingTheLinkedItemsKeepsStagedIdsFirst) {
    show();
    pumpUntil([&] { settle(); return text("overlay_pool_summary_p2") == "Makes this mark the evidence for Brickwork"; });
    tap("overlay_pool_edit_p2");
    settle();
    EXPECT_EQ(text("overlay_pool_items_title"), "Which line items this mark answers for");
    auto check = [&](const std::string& id) { return dynamic_cast<Gtk::CheckButton*>(find("overlay_pool_item_" + id)); };
    ASSERT_NE(check("li3"), nullptr);
    EXPECT_TRUE(check("li1")->get_active());
    EXPECT_FALSE(check("li2")->get_active());
    std::vector<Gtk::Widget*> rows;
    for (auto* widget : testing_support::widgetTree(*window))
        if (dynamic_cast<Gtk::CheckButton*>(widget)) rows.push_back(widget);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->get_name(), "overlay_pool_item_li1");
    EXPECT_EQ(rows[1]->get_name(), "overlay_pool_item_li2") << "children follow their parent";
    tap("overlay_pool_item_li3");
    tap("overlay_pool_item_li2");
    tap("overlay_pool_items_keep");
    settle();
    EXPECT_EQ(panel->edits().at("p2"), R"(["li1","li3","li2"])");
    EXPECT_EQ(text("overlay_pool_summary_p2"), "Makes this mark the evidence for Brickwork, li3, Mortar");

    tap("overlay_pool_edit_p2");
    settle();
    tap("overlay_pool_item_li1");
    tap("overlay_pool_item_li3");
    tap("overlay_pool_item_li2");
    tap("overlay_pool_items_keep");
    settle();
    EXPECT_EQ(panel->edits().at("p2"), "[]");
    EXPECT_EQ(text("overlay_pool_summary_p2"), "Leaves this mark backing no line item");
}

TEST_F(OverlayPoolPanelTest, AnAssessmentWithoutLineItemsSaysSo) {
    tree = Json::object({{"allItems", Json::array()}});
    show();
    tap("overlay_pool_edit_p2");
    settle();
    EXPECT_EQ(text("overlay_pool_items_empty"), "This assessment has no line items yet.");
    tap("overlay_pool_items_cancel");
    settle();
    EXPECT_TRUE(panel->edits().empty());
}

TEST_F(OverlayPoolPanelTest, DiscardRejectsOneChangeDropsItsEditAndRereads) {
    show();
    keepText("p1", "Wall D");
    ASSERT_EQ(panel->edits().size(), 1u);

    backend.on("POST", kDecisions, Reply::json(200, {{"appliedCount", 1}}).after(std::chrono::seconds(1)));
    const std::size_t reads = poolReads();
    tap("overlay_pool_discard_p1");
    pumpUntil([&] { return !backend.requestsTo("POST", kDecisions).empty(); });
    EXPECT_TRUE(panel->busy());
    EXPECT_FALSE(sensitive("overlay_pool_send")) << "no send while a discard runs";
    EXPECT_FALSE(sensitive("overlay_pool_edit_p2"));
    EXPECT_EQ(text("overlay_pool_send_text"), "Send changes to Oxa (3)");
    settle(panel->discard(change(threeChanges()[1])));
    EXPECT_EQ(backend.requestsTo("POST", kDecisions).size(), 1u) << "a second discard waits for nothing";

    *pool = Json::array({threeChanges()[1], threeChanges()[2]});
    clock->advance(std::chrono::seconds(1));
    pumpUntil([&] { settle(); return !panel->busy() && poolReads() > reads; });
    EXPECT_EQ(backend.requestsTo("POST", kDecisions)[0].body, R"({"decisions":[{"proposalId":"p1","gesture":"REJECT"}]})");
    EXPECT_TRUE(panel->edits().empty());
    pumpUntil([&] { settle(); return text("overlay_pool_count") == "2 staged"; });
    EXPECT_TRUE(sensitive("overlay_pool_send"));
}

TEST_F(OverlayPoolPanelTest, AFailedDiscardToastsAndFreesThePanel) {
    show();
    backend.on("POST", kDecisions, Reply::json(500, {{"error", "locked"}}));
    tap("overlay_pool_discard_p3");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Could not discard: locked"});
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(text("overlay_pool_count"), "3 staged");
}

TEST_F(OverlayPoolPanelTest, ADiscardTheServerRefusesToastsAndKeepsTheEdit) {
    show();
    keepText("p1", "Wall D");
    ASSERT_EQ(panel->edits().size(), 1u);
    backend.on("POST", kDecisions,
               Reply::json(200, {{"appliedCount", 0},
                                 {"results", Json::array({Json{{"proposalId", "p1"}, {"error", "under review"}}})}}));
    tap("overlay_pool_discard_p1");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Could not discard: under review"});
    EXPECT_EQ(panel->edits().at("p1"), R"("Wall D")");
    EXPECT_FALSE(panel->busy());
}

TEST_F(OverlayPoolPanelTest, AReplyAfterThePanelWentShowsNothing) {
    show();
    backend.on("POST", kDecisions, Reply::json(500, {{"error", "late"}}).after(std::chrono::seconds(1)));
    tap("overlay_pool_send");
    pumpUntil([&] { return !backend.requestsTo("POST", kDecisions).empty(); });
    drop(panel);
    clock->advance(std::chrono::seconds(1));
    settle();
    settle();
    EXPECT_TRUE(toasts().empty()) << "the failure of a send the panel outlived nobody sees";
}

TEST_F(OverlayPoolPanelTest, ALongPoolBuildsItsCardsAsTheListNearsItsEnd) {
    *pool = Json::array();
    for (int i = 0; i < 70; ++i) pool->push_back(proposal("q" + std::to_string(i), "quantity", "2", "1"));
    show();
    layout();
    EXPECT_EQ(text("overlay_pool_count"), "70 staged");
    EXPECT_EQ(panel->builtCardCount(), OverlayPoolPanel::kCardsPerPage);
    EXPECT_EQ(find("overlay_pool_card_q30"), nullptr);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(find("overlay_pool_list"));
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    for (int round = 0; round < 4 && panel->builtCardCount() < 70; ++round) {
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        layout();
    }
    EXPECT_EQ(panel->builtCardCount(), 70u);
    EXPECT_EQ(text("overlay_pool_summary_q69"), "quantity: 1 → 2");
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    layout();
    backend.on("POST", kDecisions, Reply::json(200, {{"appliedCount", 1}}));
    testing_support::click(*window, "overlay_pool_discard_q69");
    pumpUntil([&] { settle(); return !panel->busy(); });
    EXPECT_EQ(backend.requestsTo("POST", kDecisions).size(), 1u) << "later cards work as the first";
}

class OverlayPoolSend : public OverlayPoolPanelTest {
protected:
    // Shows the pool with p3's quantity edited to 16.
    void showWithAnEdit() {
        show();
        settle(panel->sendToOxa({}));
        EXPECT_TRUE(backend.requestsTo("POST", kDecisions).empty()) << "nothing to send sends nothing";
        // The quantity dialog is the name dialog; its text becomes the edit.
        keepText("p3", "16");
        ASSERT_EQ(panel->edits().count("p3"), 1u);
    }
    std::string sentBody() const { return backend.requestsTo("POST", kDecisions).at(0).body; }
};

TEST_F(OverlayPoolSend, SendingApprovesAndAdjustsInThePoolsOrder) {
    showWithAnEdit();
    backend.on("POST", kDecisions, Reply::json(200, {{"appliedCount", 3}}));
    const std::size_t reads = poolReads();
    tap("overlay_pool_send");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Sent 3 changes to Oxa."});
    EXPECT_EQ(sentBody(),
              R"({"decisions":[{"proposalId":"p1","gesture":"APPROVE"},{"proposalId":"p2","gesture":"APPROVE"},)"
              R"({"proposalId":"p3","gesture":"ADJUST","adjustedValue":"\"16\""}]})");
    EXPECT_GT(poolReads(), reads);
    EXPECT_TRUE(panel->edits().empty());
    EXPECT_FALSE(panel->busy());
}

TEST_F(OverlayPoolSend, OneChangeSentReadsSingular) {
    *pool = Json::array({threeChanges()[0]});
    show();
    backend.on("POST", kDecisions, Reply::json(200, {{"appliedCount", 1}}));
    tap("overlay_pool_send");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Sent 1 change to Oxa."});
}

TEST_F(OverlayPoolSend, APartlyAppliedSendKeepsTheEdits) {
    showWithAnEdit();
    backend.on("POST", kDecisions,
               Reply::json(200, {{"appliedCount", 2},
                                 {"results", Json::array({Json{{"proposalId", "p3"}, {"error", "stale"}}})}}));
    tap("overlay_pool_send");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"2 changes applied; 1 remain for review."});
    EXPECT_EQ(panel->edits().at("p3"), "\"16\"");
    EXPECT_FALSE(panel->busy());
}

TEST_F(OverlayPoolSend, AFailedSendToastsAndKeepsTheEdits) {
    showWithAnEdit();
    backend.on("POST", kDecisions, Reply::json(500, {{"error", "down"}}));
    tap("overlay_pool_send");
    waitForToast();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Could not apply: down"});
    EXPECT_EQ(panel->edits().size(), 1u);
    EXPECT_TRUE(sensitive("overlay_pool_send"));
}

}  // namespace
}  // namespace assessment_views_testing
