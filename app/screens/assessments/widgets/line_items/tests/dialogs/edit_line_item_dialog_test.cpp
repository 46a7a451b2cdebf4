// The edit dialog as its hosts open it: the texts it opens with, the change
// map an untouched or edited save sends, group rules, cost codes, types, the
// order of the save checks, and saving with its failure.

#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "vondi_common/api/api_error.h"

#include <optional>

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

Json costCodeJson(const std::string& id, const std::string& code, std::optional<std::string> type,
                  const std::string& description) {
    Json json = Json::object({{"id", id}, {"code", code}, {"description", description}});
    if (type) json["costType"] = *type;
    return json;
}

// Every field set as the dialog shows it: an untouched save changes nothing.
Json completeItem() {
    return Json::object({{"name", "Studs"}, {"description", "Wall studs"}, {"lineItemType", "MATERIAL"},
                         {"unit", "m"}, {"quantity", 2}, {"unitPrice", 10}, {"cost", 20}, {"margin", 0},
                         {"discount", 0}});
}

Json with(Json json, const Json& fields) {
    for (const auto& member : fields.items()) json[member.key()] = member.value();
    return json;
}

class EditDialogTest : public DialogTest {
protected:
    std::vector<std::string> saved;  // each change map's JSON text
    std::optional<engine::Completer<void>> held;
    std::exception_ptr failWith;
    bool costCodesFail = false;

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/cost-codes", [this](const vondi::session_testing::LoggedRequest&) {
            if (costCodesFail) return Reply::empty(403);
            return Reply::json(200, Json::object({{"costCodes", Json::array({costCodeJson("cc1", "100", "LABOUR", "Site labour"),
                                                                             costCodeJson("cc2", "200", std::nullopt, "Misc")})},
                                                  {"total", 2}}));
        });
    }
    void open(const Json& fields, std::optional<std::string> unitSystem = std::nullopt) {
        openWindow();
        EditLineItemDialogInputs inputs;
        inputs.lineItem = item("li1", fields);
        inputs.unitSystem = std::move(unitSystem);
        inputs.onSave = [this](LineItemPtr, Json changes) -> engine::Future<void> {
            saved.push_back(changes.dump());
            if (failWith) {
                engine::Completer<void> failing;
                failing.completeError(failWith);
                return failing.future();
            }
            if (held) return held->future();
            return engine::makeReadyFuture();
        };
        EditLineItemDialog::show(*content, screenRef(), std::move(inputs));
        ASSERT_TRUE(pumpUntil([&] { return named<Gtk::ComboBoxText>("edit_item_cost_code").get_visible(); }));
    }
    bool isOpen() { return layer->openDialogs() == 1; }
    void reset() {
        window.reset();
        saved.clear();
        settleUi();
    }
    std::string unitText() { return entryText("line_item_unit_entry"); }
    // Toasts queue behind the one showing; every one reaches the log as it is asked for.
    bool toasted(const std::string& message) { return loggedStartingWith("User-visible error: " + message); }
};

TEST(EditDialogTexts, ResolvesTheShownName) {
    const struct {
        Json fields;
        const char* name;
    } cases[] = {
        {Json::object({{"costExplanation", "Timber framing @ 45/m"}}), "Timber framing"},
        {Json::object({{"costExplanation", "Wall: studs - 90x45"}}), "Wall"},
        {Json::object({{"costExplanation", ":Fixings only "}}), ":Fixings only"},
        {Json::object({{"costExplanation", " :Fixings"}}), ""},
        {Json::object({{"materialName", "Pine"}, {"costExplanation", "Oak @ 5"}}), "Pine"},
        {Json::object({{"name", "Own"}, {"materialName", "Pine"}}), "Own"},
        {Json::object({{"costExplanation", "2 \u00d7 4 studs"}}), "2"},
        {Json::object(), ""},
    };
    for (const auto& c : cases) {
        Json json = c.fields;
        json["id"] = "x";
        EXPECT_EQ(EditLineItemDialog::resolveDisplayName(*LineItem::fromJson(json)), c.name) << c.fields.dump();
    }
    auto explained = LineItem::fromJson(Json::object({{"id", "x"}, {"costExplanation", "Why"}}));
    EXPECT_EQ(EditLineItemDialog::resolveDescription(*explained), "Why");
}

TEST_F(EditDialogTest, OpensWithTheItemsValues) {
    const struct {
        Json fields;
        const char *margin, *markup, *quantity, *unit;
    } cases[] = {
        {Json::object({{"margin", 0.2}, {"quantity", 2}, {"unit", "m"}}), "20.0", "25", "2.0", "m"},
        {Json::object({{"margin", 0}, {"lineItemType", "LABOUR"}}), "0.0", "0", "", "hours"},
        {Json::object({{"lineItemType", "OVERHEAD"}}), "0.0", "0", "", "%"},
    };
    for (const auto& c : cases) {
        open(c.fields);
        EXPECT_EQ(entryText("edit_item_margin"), c.margin);
        EXPECT_EQ(entryText("edit_item_markup"), c.markup);
        EXPECT_EQ(entryText("edit_item_quantity"), c.quantity);
        EXPECT_EQ(unitText(), c.unit);
        EXPECT_EQ(text("edit_item_unit_price_prefix"), "$ ");
        reset();
    }
}

TEST_F(EditDialogTest, AnUntouchedSaveSendsOnlyWhatTheShownTextsChanged) {
    const struct {
        const char* what;
        Json fields;
        const char* sent;  // empty: closes with no call
    } cases[] = {
        {"all set", completeItem(), ""},
        {"name from the material name", with(completeItem(), Json::object({{"name", nullptr}, {"materialName", "Pine"}})),
         R"({"name":"Pine"})"},
        {"description from the explanation",
         with(completeItem(), Json::object({{"description", nullptr}, {"costExplanation", "Why"}})),
         R"({"description":"Why"})"},
        {"no unit", with(completeItem(), Json::object({{"unit", nullptr}, {"lineItemType", "LABOUR"}})),
         R"({"unit":"hours"})"},
        {"lower-case type", with(completeItem(), Json::object({{"lineItemType", "material"}})),
         R"({"lineItemType":"MATERIAL"})"},
        // The shown 0.0 of an item without cost is no cost the user entered.
        {"no cost", Json::object({{"name", "Studs"}, {"description", "d"}, {"lineItemType", "MATERIAL"}, {"unit", "m"},
                                  {"unitPrice", 10}}),
         ""},
    };
    for (const auto& c : cases) {
        open(c.fields);
        press("edit_item_confirm");
        if (std::string(c.sent).empty()) {
            EXPECT_TRUE(saved.empty()) << c.what;
        } else {
            EXPECT_EQ(saved, std::vector<std::string>{c.sent}) << c.what;
        }
        EXPECT_FALSE(isOpen()) << c.what;
        reset();
    }
}

TEST_F(EditDialogTest, AnItemWithoutCostSendsATotalTheUserTyped) {
    open(Json::object({{"name", "Studs"}, {"description", "d"}, {"lineItemType", "MATERIAL"}, {"unit", "m"}}));
    setEntry("edit_item_total", "0");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"cost":0.0})"});
}

TEST_F(EditDialogTest, GroupRules) {
    const Json group = with(completeItem(), Json::object({{"childLineItems", Json::array({Json::object(
                                                               {{"id", "c1"}, {"lineItemType", "MATERIAL"}, {"cost", 20}})})}}));
    open(group);
    EXPECT_EQ(text("edit_item_group_note"),
              "Group prices are distributed to child items in proportion to their current costs.");
    EXPECT_FALSE(named<Gtk::Entry>("edit_item_discount").get_sensitive());
    setEntry("edit_item_quantity", "0");
    press("edit_item_confirm");
    EXPECT_TRUE(toasted("Group quantity must be greater than 0"));
    setEntry("edit_item_quantity", "2.0");
    setEntry("edit_item_margin", "10");
    setEntry("edit_item_unit_price", "12");
    press("edit_item_confirm");
    EXPECT_TRUE(toasted("Save group margin separately from cost, quantity, or unit price"));
    EXPECT_TRUE(saved.empty());
    setEntry("edit_item_unit_price", "10.0");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"margin":0.1})"});
    reset();

    // Product children only: no group.
    open(with(completeItem(), Json::object({{"childLineItems", Json::array({Json::object(
                                                {{"id", "c1"}, {"lineItemType", "PRODUCT"}})})}})));
    EXPECT_FALSE(exists("edit_item_group_note"));
    EXPECT_TRUE(named<Gtk::Entry>("edit_item_discount").get_sensitive());
    setEntry("edit_item_quantity", "0");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"quantity":0.0})"});
}

// 0.007 opens as 0.7000000000000001, whose hundredth is not 0.007 again: the
// text as opened is no change, so a group's price edit is not refused for it.
TEST_F(EditDialogTest, AMarginOrDiscountLeftAsOpenedIsNoChange) {
    const Json child = Json::object({{"id", "c1"}, {"lineItemType", "MATERIAL"}, {"cost", 20}});
    open(with(completeItem(), Json::object({{"margin", 0.007}, {"childLineItems", Json::array({child})}})));
    setEntry("edit_item_unit_price", "12");
    press("edit_item_confirm");
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(saved, std::vector<std::string>{R"({"unitPrice":12.0})"});
    reset();

    open(with(completeItem(), Json::object({{"margin", 0.007}, {"discount", 0.007}})));
    press("edit_item_confirm");
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(isOpen());
}

TEST_F(EditDialogTest, OffersTheCompanysCostCodesAndSendsTheChoice) {
    const Json own = costCodeJson("cc9", "900", "MATERIALS", "Retired <b>code</b>");
    open(with(completeItem(), Json::object({{"costCode", own}})));
    auto requests = backend.requestsTo("GET", "/go-api/cost-codes");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{
                                     {"offset", "0"}, {"limit", "500"}, {"active", "true"}}));
    EXPECT_EQ(comboTexts("edit_item_cost_code"),
              (std::vector<std::string>{"Unassigned", "100 \u00b7 Labour \u00b7 Site labour",
                                        "200 \u00b7 Unallocated \u00b7 Misc",
                                        "900 \u00b7 Materials \u00b7 Retired <b>code</b>"}));
    EXPECT_EQ(chosen("edit_item_cost_code"), "900 \u00b7 Materials \u00b7 Retired <b>code</b>");

    choose("edit_item_cost_code", "Unassigned");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"removeCostCode":true})"});
    reset();

    open(completeItem());
    choose("edit_item_cost_code", "100 \u00b7 Labour \u00b7 Site labour");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"costCodeId":"cc1","costType":"LABOUR"})"});
    reset();

    costCodesFail = true;
    open(with(completeItem(), Json::object({{"costCode", own}})));
    EXPECT_EQ(comboTexts("edit_item_cost_code"),
              (std::vector<std::string>{"Unassigned", "900 \u00b7 Materials \u00b7 Retired <b>code</b>"}));
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(EditDialogTest, TypesKeepAnAgileTypeAndLabourRelabelsThePrice) {
    open(with(completeItem(), Json::object({{"lineItemType", "TASK"}})));
    auto types = comboTexts("edit_item_type");
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(types.back(), "Task");
    EXPECT_EQ(chosen("edit_item_type"), "Task");
    choose("edit_item_type", "Labour");
    EXPECT_EQ(text("edit_item_unit_price_label"), "Hourly Rate");
    EXPECT_EQ(unitText(), "m");
    choose("edit_item_type", "Task");
    press("edit_item_confirm");
    EXPECT_TRUE(saved.empty());
}

TEST_F(EditDialogTest, ReportsTheFirstFailingCheckAlone) {
    const struct {
        const char* field;
        const char* value;
        const char* toast;
    } cases[] = {
        {"edit_item_margin", "100", "Margin must be below 100%"},
        {"edit_item_margin", "abc", "Enter a valid margin"},
        {"edit_item_unit_price", "-1", "Enter a valid unit price"},
        {"edit_item_total", "x", "Enter a valid total cost"},
        {"edit_item_quantity", "abc", "Enter a valid quantity"},
    };
    for (const auto& c : cases) {
        open(completeItem());
        // A bad margin too: the earlier check alone is reported.
        if (std::string(c.field) != "edit_item_margin") setEntry("edit_item_margin", "abc");
        setEntry(c.field, c.value);
        press("edit_item_confirm");
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.toast}) << c.field << " " << c.value;
        EXPECT_TRUE(saved.empty());
        EXPECT_TRUE(isOpen());
        reset();
    }
    open(completeItem());
    setEntry("edit_item_margin", "100");
    EXPECT_EQ(errorOf("edit_item_margin"), "Must be 0\u2013<100");
    setEntry("edit_item_total", "x");
    EXPECT_EQ(errorOf("edit_item_total"), "Enter a valid total");
    setEntry("edit_item_markup", "");
    EXPECT_EQ(errorOf("edit_item_markup"), "");
    reset();

    open(completeItem());
    setEntry("edit_item_discount", "150");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{R"({"discount":1.5})"});
}

TEST_F(EditDialogTest, TheChangeMapKeepsItsKeyOrder) {
    open(with(completeItem(), Json::object({{"costCode", costCodeJson("cc2", "200", std::nullopt, "Misc")}})));
    setEntry("edit_item_discount", "5");
    setEntry("edit_item_margin", "10");
    setEntry("edit_item_total", "30");
    setEntry("edit_item_unit_price", "15");
    choose("edit_item_cost_code", "100 \u00b7 Labour \u00b7 Site labour");
    choose("edit_item_type", "Subcontract");
    setEntry("line_item_unit_entry", "m2");
    setEntry("edit_item_quantity", "3");
    setView("edit_item_description", " New description ");
    setEntry("edit_item_name", " New name ");
    press("edit_item_confirm");
    EXPECT_EQ(saved, std::vector<std::string>{
                         R"({"name":"New name","description":"New description","quantity":3.0,"unit":"m2",)"
                         R"("lineItemType":"SUBCONTRACT","costCodeId":"cc1","costType":"LABOUR","unitPrice":15.0,)"
                         R"("cost":30.0,"margin":0.1,"discount":0.05})"});
}

TEST_F(EditDialogTest, SavingDisablesTheFormAndAFailureReEnablesIt) {
    held.emplace();
    open(completeItem());
    setEntry("edit_item_name", "Renamed");
    press("edit_item_confirm");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(named<Gtk::Spinner>("edit_item_saving").get_visible());
    for (const char* name : {"edit_item_confirm", "edit_item_cancel", "edit_item_name_rewrite",
                             "edit_item_description_rewrite"}) {
        EXPECT_FALSE(named<Gtk::Widget>(name).get_sensitive()) << name;
    }
    named<Gtk::Button>("edit_item_confirm").clicked();  // a press that reaches it all the same
    settleUi();
    EXPECT_EQ(saved.size(), 1u);
    held->complete();
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    reset();
    held.reset();

    const struct {
        std::exception_ptr error;
        const char* toast;
    } cases[] = {
        {std::make_exception_ptr(vondi::ApiError("Forbidden")), "Error updating line item: Forbidden"},
        {std::make_exception_ptr(std::runtime_error("disk full")), "Error updating line item: disk full"},
    };
    for (const auto& c : cases) {
        failWith = c.error;
        open(completeItem());
        setEntry("edit_item_name", "Renamed");
        press("edit_item_confirm");
        ASSERT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.toast});
        EXPECT_TRUE(isOpen());
        EXPECT_TRUE(named<Gtk::Widget>("edit_item_confirm").get_sensitive());
        EXPECT_FALSE(named<Gtk::Spinner>("edit_item_saving").get_visible());
        EXPECT_TRUE(loggedStartingWith("Error updating line item: "));
        EXPECT_TRUE(loggedStartingWith(R"(Updates that failed: {"name":"Renamed"})"));
        EXPECT_TRUE(loggedStartingWith("Stack trace: "));
        reset();
    }
}

// Escape or a barrier tap can close the dialog while its save runs: the
// host's save still runs to its end, once, and a failure is still logged.
TEST_F(EditDialogTest, ASaveOutlivesTheDialogClosedWhileItRuns) {
    for (const bool fails : {false, true}) {
        engine::Completer<void> server;
        int finished = 0;
        openWindow();
        EditLineItemDialogInputs inputs;
        inputs.lineItem = item("li1", completeItem());
        inputs.onSave = [&](LineItemPtr, Json changes) -> engine::Future<void> {
            saved.push_back(changes.dump());
            co_await server.future();
            ++finished;
        };
        EditLineItemDialog::show(*content, screenRef(), std::move(inputs));
        ASSERT_TRUE(pumpUntil([&] { return named<Gtk::ComboBoxText>("edit_item_cost_code").get_visible(); }));
        setEntry("edit_item_name", "Renamed");
        press("edit_item_confirm");
        ASSERT_EQ(saved.size(), 1u);
        layer->closeTop();
        settleUi();
        ASSERT_FALSE(isOpen());
        if (fails) {
            server.completeError(std::make_exception_ptr(vondi::ApiError("Forbidden")));
            ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith(R"(Updates that failed: {"name":"Renamed"})"); }));
            EXPECT_TRUE(loggedStartingWith("Stack trace: "));
            EXPECT_EQ(finished, 0);
        } else {
            server.complete();
            ASSERT_TRUE(pumpUntil([&] { return finished == 1; }));
        }
        EXPECT_EQ(saved.size(), 1u);
        EXPECT_TRUE(toastTexts().empty());
        reset();
    }
}

TEST_F(EditDialogTest, ARewriteFailureIsLoggedAndChangesNothing) {
    backend.on("POST", "/go-api/ai/rewrite", Reply::empty(500));
    open(completeItem());
    press("edit_item_name_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Error rewriting line item name: "); }));
    ASSERT_TRUE(pumpUntil([&] { return named<Gtk::Widget>("edit_item_confirm").get_sensitive(); }));
    EXPECT_EQ(entryText("edit_item_name"), "Studs");
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
}  // namespace quillory::dialog_testing
