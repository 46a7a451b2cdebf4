// The price list picker, the client pricing controller and its section.
#include "app/widgets/shared/client_pricing_controller.h"
#include "app/widgets/shared/components/client_pricing_section.h"
#include "app/widgets/shared/components/price_list_picker_dialog.h"

#include "vondi_common/widgets/crm/finance_contact_picker_field.h"
#include "vondi_common/widgets/crm/tests/contacts_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quillory;
using vondi::Json;
using vondi::crm_testing::LoggedRequest;
using vondi::crm_testing::Reply;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::tap;
using testing_support::typeInto;

namespace {

using Ids = std::vector<std::string>;

const vondi::DateTime kReferenceDate = vondi::DateTime::local(2026, 6, 15, 12);

Json listJson(const std::string& id, const std::string& name, Json extra = Json::object()) {
    Json list = Json::object({{"id", id}, {"name", name}});
    for (const auto& [key, value] : extra.items()) list[key] = value;
    return list;
}

vondi::PriceList list(const std::string& id, Json extra = Json::object()) {
    return vondi::PriceList::fromJson(listJson(id, "List " + id, std::move(extra)));
}

// Client A (c1) has two valid lists, one shared with B, and three it may not use on the day.
std::vector<vondi::PriceList> clientALists() {
    return {list("a1"),
            list("s1"),
            list("a-del", Json::object({{"deleted", true}})),
            list("a-ended", Json::object({{"validTo", "2026-06-14"}})),
            list("a-later", Json::object({{"validFrom", "2026-06-16"}})),
            list("a2", Json::object({{"validFrom", "2026-06-15"}, {"validTo", "2026-06-15"}}))};
}
std::vector<vondi::PriceList> clientBLists() { return {list("b1"), list("s1")}; }

Json listsReply(const std::vector<vondi::PriceList>& lists) {
    Json array = Json::array();
    for (const vondi::PriceList& l : lists) array.push_back(l.toJson());
    return Json::object({{"priceLists", array}});
}

TEST(ClientPricingController, PrefilledListsFollowTheClientAndHandAddedOnesStay) {
    using Step = std::function<void(ClientPricingController&)>;
    const Step applyA = [](ClientPricingController& c) { c.applyClientLists(usableClientLists(clientALists(), kReferenceDate)); };
    const Step applyB = [](ClientPricingController& c) { c.applyClientLists(usableClientLists(clientBLists(), kReferenceDate)); };
    const auto addByHand = [](const std::string& id) { return Step([id](ClientPricingController& c) { c.add(list(id)); }); };
    const Step clear = [](ClientPricingController& c) { c.clearPrefilled(); };
    const Step removeA1 = [](ClientPricingController& c) { c.remove("a1"); };
    struct Case {
        const char* what;
        std::vector<vondi::PriceList> initial;
        std::vector<Step> steps;
        Ids ids;
        std::set<std::string> prefilled;
    };
    const std::vector<Case> cases = {
        {"client A attaches its lists valid on the day", {}, {applyA}, {"a1", "s1", "a2"}, {"a1", "s1", "a2"}},
        {"B replaces A's prefilled lists, hand-added ones stay", {},
         {addByHand("h1"), applyA, addByHand("h2"), applyB}, {"h1", "h2", "b1", "s1"}, {"b1", "s1"}},
        {"a hand-added list that A also has is not prefilled", {}, {addByHand("s1"), applyA, applyB},
         {"s1", "b1"}, {"b1"}},
        {"clearing the client keeps hand-added lists", {}, {addByHand("h1"), applyA, clear}, {"h1"}, {}},
        {"an edited assessment's lists count as added by hand", {list("s1"), list("s1")}, {applyA, clear},
         {"s1"}, {}},
        {"removing a prefilled list drops its mark", {}, {applyA, removeA1}, {"s1", "a2"}, {"s1", "a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientPricingController controller(std::nullopt, c.initial);
        for (const Step& step : c.steps) step(controller);
        EXPECT_EQ(controller.priceListIds(), c.ids);
        EXPECT_EQ(controller.prefilledIds(), c.prefilled);
    }

    ClientPricingController controller(vondi::Contact::fromJson(Json::object({{"displayName", " Ann "}})), {list("x")});
    EXPECT_EQ(controller.clientText(), "Ann");
    int told = 0;
    auto listening = controller.addListener([&] { ++told; });
    controller.add(list("x"));
    EXPECT_EQ(told, 0) << "an attached id changes nothing";
    EXPECT_EQ(controller.priceListIds(), Ids{"x"});
    controller.applyClientLists({list("y"), list("z")});
    EXPECT_EQ(told, 1) << "told once";
    EXPECT_EQ(ClientPricingController().clientText(), "");
}

class ClientPricingTest : public vondi::crm_testing::ContactsTest {
protected:
    // The company's lists, and each customer's (by contact id).
    std::vector<vondi::PriceList> companyLists;
    std::map<std::string, std::vector<vondi::PriceList>> customerLists = {{"c1", clientALists()},
                                                                          {"c2", clientBLists()}};
    int listsStatus = 200;
    bool holdCustomerLists = false;

    void SetUp() override {
        ContactsTest::SetUp();
        backend.on("GET", "/go-api/price-lists", [this](const LoggedRequest& request) {
            if (listsStatus != 200) return Reply::json(listsStatus, Json::object({{"error", "rate book offline"}}));
            const auto customer = request.queryValue("customer");
            if (!customer) return Reply::json(200, listsReply(companyLists));
            if (holdCustomerLists) return Reply::never();
            return Reply::json(200, listsReply(customerLists[*customer]));
        });
    }

    PriceListPicker* picker() { return dynamic_cast<PriceListPicker*>(findByName(layer, "price_list_picker")); }
    bool customerRequest(const LoggedRequest& request, const std::string& id) {
        return request.queryValue("customer") == id;
    }
    std::size_t listRequests() { return requestCount("GET", "/go-api/price-lists"); }

    ClientPricingSection& section(std::shared_ptr<ClientPricingController> controller, bool hint = false,
                                  bool enabled = true) {
        return add(new ClientPricingSection(scope->ref(), std::move(controller), kReferenceDate, hint, enabled));
    }
    void chooseClient(ClientPricingSection& s, const std::string& typed, const std::string& id) {
        auto& field = s.clientField();
        ASSERT_TRUE(pumpUntil([&] { return !field.options().empty(); }));
        field.entry().grab_focus();
        field.entry().set_text("");
        typeInto(field.entry(), typed);
        // The keyboard's submit picks the first suggestion; taps at one place
        // in quick succession would make a double click.
        ASSERT_TRUE(field.options().front().contact);
        ASSERT_EQ(field.options().front().contact->uid, id);
        testing_support::InputDriver::of(field).key(GDK_KEY_Return);
    }
    // The names of the wrap's children, in order.
    static Ids wrapNames(ClientPricingSection& s) {
        Ids names;
        auto* wrap = static_cast<Gtk::FlowBox*>(findByName(s, "assessment_price_lists"));
        for (Gtk::Widget* child : wrap->get_children()) {
            names.push_back(static_cast<Gtk::FlowBoxChild*>(child)->get_child()->get_name());
        }
        return names;
    }
};

TEST_F(ClientPricingTest, ThePickerFiltersTheCompanyListsAndAnswersWhatWasTapped) {
    companyLists = {vondi::PriceList::fromJson(listJson("roof", "Roofing 2025", Json::object({{"enforcement", "REQUIRED"}}))),
                    vondi::PriceList::fromJson(listJson("drains", "Drainage", Json::object({{"description", "roof drains"}}))),
                    vondi::PriceList::fromJson(listJson("old", "Old <i>rates</i>", Json::object({{"validTo", "2025-01-01"}})))};
    struct Case {
        const char* what;
        std::string query;
        std::set<std::string> excluded;
        bool allowGeneral;
        std::optional<std::string> currentId;
        Ids shown;
        std::string message;  // when no row shows
        std::string tapped;
        std::optional<std::optional<std::string>> answer;  // none: cancelled; a selection, with or without a list
    };
    const std::vector<Case> cases = {
        {"an empty query shows every list not excluded", "", {"drains"}, false, "old", {"roof", "old"}, "",
         "price_list_picker_row_old", std::optional<std::string>("old")},
        {"the query is trimmed, any case, names only", " ROOF ", {}, false, std::nullopt, {"roof"}, "",
         "price_list_picker_row_roof", std::optional<std::string>("roof")},
        {"every list excluded", "", {"roof", "drains", "old"}, false, std::nullopt, {}, "No price lists found.",
         "price_list_picker_cancel", std::nullopt},
        {"general selected without a current list", "zzz", {}, true, std::nullopt, {}, "No price lists found.",
         "price_list_picker_general", std::optional<std::string>()},
        {"a tap outside cancels", "", {}, true, "roof", {"roof", "drains", "old"}, "",
         "price_list_picker_overlay-scrim", std::nullopt},
    };
    std::size_t sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = PriceListPickerDialog::show(content, scope->ref(),
                                                  {.excludedIds = c.excluded,
                                                   .allowGeneral = c.allowGeneral,
                                                   .currentId = c.currentId,
                                                   .referenceDate = kReferenceDate});
        ASSERT_TRUE(pumpUntil([&] { return picker() && !picker()->shownIds().empty() ||
                                           static_cast<Gtk::Label*>(findByName(layer, "price_list_picker_message"))
                                                   ->get_mapped(); }));
        EXPECT_EQ(static_cast<Gtk::Label*>(findByName(layer, "price_list_picker_title"))->get_text(), "Add price list");
        EXPECT_EQ(window.get_focus(), findByName(layer, "price_list_picker_search")) << "focused on open";
        if (!c.query.empty()) typeInto(layer, "price_list_picker_search", c.query);
        EXPECT_EQ(picker()->shownIds(), c.shown);
        auto* message = static_cast<Gtk::Label*>(findByName(layer, "price_list_picker_message"));
        EXPECT_EQ(message->get_mapped() ? std::string(message->get_text()) : std::string(), c.message);
        Gtk::Widget* general = findByName(layer, "price_list_picker_general");
        EXPECT_EQ(general != nullptr, c.allowGeneral);
        if (general) EXPECT_EQ(general->get_style_context()->has_class("selected"), !c.currentId);
        for (const std::string& id : c.shown) {
            EXPECT_EQ(findByName(layer, "price_list_picker_row_" + id)->get_style_context()->has_class("selected"),
                      c.currentId == id);
        }
        tap(*findByName(layer, c.tapped));
        ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
        const std::optional<PriceListSelection> got = testing_support::runUntilComplete(answer);
        ASSERT_EQ(got.has_value(), c.answer.has_value());
        if (got) {
            EXPECT_EQ(got->priceList ? std::optional(got->priceList->id) : std::nullopt, *c.answer);
        }
        testing_support::pumpUntilIdle();
        EXPECT_EQ(picker(), nullptr) << "closed";
        EXPECT_EQ(listRequests(), ++sessions) << "one GET for the whole session of typing";
    }

    // Names are plain text in the rows.
    auto answer = PriceListPickerDialog::show(content, scope->ref());
    ASSERT_TRUE(pumpUntil([&] { return picker() && !picker()->shownIds().empty(); }));
    EXPECT_NE(testing_support::findLabelByText(*findByName(layer, "price_list_picker_row_old"), "Old <i>rates</i>"),
              nullptr);
    EXPECT_EQ(findByName(layer, "price_list_picker_general"), nullptr);
    testing_support::InputDriver::of(content).key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
    EXPECT_FALSE(testing_support::runUntilComplete(answer).has_value()) << "Escape cancels";
}

TEST_F(ClientPricingTest, ThePickerBuildsRowsAPageAtATimeAsTheListScrolls) {
    for (int i = 0; i < 100; ++i) companyLists.push_back(list("p" + std::to_string(i)));
    auto answer = PriceListPickerDialog::show(content, scope->ref());
    ASSERT_TRUE(pumpUntil([&] { return picker() && !picker()->shownIds().empty(); }));
    EXPECT_EQ(picker()->shownIds().size(), 100u);
    EXPECT_NE(findByName(layer, "price_list_picker_row_p39"), nullptr);
    EXPECT_EQ(findByName(layer, "price_list_picker_row_p40"), nullptr);
    auto driver = testing_support::InputDriver::of(content);
    Gtk::Widget& rows = *findByName(layer, "price_list_picker_list");
    ASSERT_TRUE(pumpUntil([&] {
        driver.scroll(driver.at(*findByName(layer, "price_list_picker_results")), 0, 20);
        return findByName(layer, "price_list_picker_row_p99") != nullptr;
    }));
    auto* scroller = static_cast<Gtk::ScrolledWindow*>(rows.get_parent()->get_parent());
    ASSERT_TRUE(pumpUntil([&] {
        driver.scroll(driver.at(*findByName(layer, "price_list_picker_results")), 0, 20);
        auto adjustment = scroller->get_vadjustment();
        return adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size();
    }));
    tap(*findByName(rows, "price_list_picker_row_p99"));
    ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
    const auto got = testing_support::runUntilComplete(answer);
    ASSERT_TRUE(got && got->priceList);
    EXPECT_EQ(got->priceList->id, "p99");
}

TEST_F(ClientPricingTest, ThePickerShowsALoadFailure) {
    listsStatus = 500;
    auto answer = PriceListPickerDialog::show(content, scope->ref());
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(findByName(layer, "price_list_picker_spinner")->get_mapped());
    auto* message = static_cast<Gtk::Label*>(findByName(layer, "price_list_picker_message"));
    ASSERT_TRUE(settleUntil([&] { return message->get_mapped(); }));
    const std::string text = message->get_text();
    EXPECT_EQ(text.rfind("Could not load price lists: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Could not load price lists: ").size());
    tap(*findByName(layer, "price_list_picker_cancel"));
    ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
}

TEST_F(ClientPricingTest, TheSectionShowsChipsTheAddActionAndDisabledState) {
    auto controller = std::make_shared<ClientPricingController>();
    auto& s = section(controller);
    EXPECT_EQ(wrapNames(s), (Ids{"assessment_price_lists_empty", "assessment_add_price_list"}));
    EXPECT_NE(testing_support::findLabelByText(s, "None attached — the general rate book is used."), nullptr);
    EXPECT_NE(testing_support::findLabelByText(s, "Price lists"), nullptr);
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(s, "assessment_client_label"))->get_text(), "Client");

    // Adding by hand: the picker leaves out what is attached.
    companyLists = {list("h1"), list("h2")};
    controller->add(list("h1"));
    testing_support::pumpUntilIdle();
    tap(*findByName(s, "assessment_add_price_list"));
    ASSERT_TRUE(pumpUntil([&] { return picker() && !picker()->shownIds().empty(); }));
    EXPECT_EQ(picker()->shownIds(), Ids{"h2"});
    tap(*findByName(layer, "price_list_picker_row_h2"));
    ASSERT_TRUE(pumpUntil([&] { return controller->priceListIds().size() == 2; }));
    EXPECT_TRUE(controller->prefilledIds().empty()) << "added by hand";
    testing_support::pumpUntilIdle();
    EXPECT_EQ(wrapNames(s), (Ids{"price_list_chip_h1", "price_list_chip_h2", "assessment_add_price_list"}));

    // A chip's remove button takes its list off.
    tap(*findByName(*findByName(s, "price_list_chip_h1"), "price-list-chip-remove"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(controller->priceListIds(), Ids{"h2"});
    EXPECT_EQ(wrapNames(s), (Ids{"price_list_chip_h2", "assessment_add_price_list"}));

    s.setEnabled(false);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(s, "price-list-chip-remove"), nullptr);
    EXPECT_FALSE(findByName(s, "assessment_add_price_list")->is_sensitive());
    EXPECT_FALSE(s.clientField().entry().is_sensitive());
}

TEST_F(ClientPricingTest, ChoosingAClientAttachesItsValidListsAndTheHintOffersTheRest) {
    auto controller = std::make_shared<ClientPricingController>(std::nullopt, std::vector{list("h1")});
    auto& s = section(controller, true);
    chooseClient(s, "acme", "c1");
    ASSERT_TRUE(pumpUntil([&] { return controller->priceListIds().size() == 4; }));
    EXPECT_EQ(controller->priceListIds(), (Ids{"h1", "a1", "s1", "a2"}));
    ASSERT_TRUE(controller->client());
    EXPECT_EQ(controller->client()->uid, "c1");
    EXPECT_EQ(controller->clientText(), "Acme");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(s, "price_list_hint_a1"), nullptr) << "attached lists are not offered";

    // Taken off by hand, a valid list is offered again; the unusable ones never are.
    tap(*findByName(*findByName(s, "price_list_chip_a1"), "price-list-chip-remove"));
    testing_support::pumpUntilIdle();
    for (const char* id : {"a-del", "a-ended", "a-later", "s1"}) {
        EXPECT_EQ(findByName(s, std::string("price_list_hint_") + id), nullptr) << id;
    }
    Gtk::Widget* hint = findByName(s, "price_list_hint_a1");
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(testing_support::findLabelByText(*hint, "Client is on List a1 — not attached"), nullptr);
    tap(*findByName(s, "assessment_attach_price_list_a1"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(controller->priceListIds(), (Ids{"h1", "s1", "a2", "a1"}));
    EXPECT_EQ(findByName(s, "price_list_hint_a1"), nullptr);

    // Clearing the client keeps the hand-added lists; a1 was attached again by hand.
    s.clientField().entry().grab_focus();
    s.clientField().entry().set_text("");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(controller->priceListIds(), (Ids{"h1", "a1"}));
    EXPECT_FALSE(controller->client());
}

TEST_F(ClientPricingTest, OnlyTheLatestClientLoadChangesTheListsOrShowsAnError) {
    holdCustomerLists = true;
    auto controller = std::make_shared<ClientPricingController>();
    auto& s = section(controller);
    chooseClient(s, "acme", "c1");
    ASSERT_TRUE(pumpUntil([&] { return listRequests() == 1; }));
    chooseClient(s, "bea", "c2");
    ASSERT_TRUE(pumpUntil([&] { return listRequests() == 2; }));
    ASSERT_TRUE(backend.releaseOldestPending([&](const LoggedRequest& r) { return customerRequest(r, "c2"); },
                                             Reply::json(200, listsReply(clientBLists()))));
    ASSERT_TRUE(pumpUntil([&] { return controller->priceListIds() == Ids{"b1", "s1"}; }));
    ASSERT_TRUE(backend.releaseOldestPending([&](const LoggedRequest& r) { return customerRequest(r, "c1"); },
                                             Reply::json(200, listsReply(clientALists()))));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(controller->priceListIds(), (Ids{"b1", "s1"})) << "A's late reply is dropped";

    // A's failure released after B's lists: no error.
    chooseClient(s, "acme", "c1");
    ASSERT_TRUE(pumpUntil([&] { return listRequests() == 3; }));
    chooseClient(s, "bea", "c2");
    ASSERT_TRUE(pumpUntil([&] { return listRequests() == 4; }));
    ASSERT_TRUE(backend.releaseOldestPending([&](const LoggedRequest& r) { return customerRequest(r, "c2"); },
                                             Reply::json(200, listsReply(clientBLists()))));
    ASSERT_TRUE(pumpUntil([&] { return controller->priceListIds() == Ids{"b1", "s1"}; }));
    ASSERT_TRUE(backend.releaseOldestPending([&](const LoggedRequest& r) { return customerRequest(r, "c1"); },
                                             Reply::json(400, Json::object({{"error", "no"}}))));
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Failed to load price lists for client c1: "); }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(s.loadError());
    EXPECT_FALSE(findByName(s, "assessment_price_lists_error")->get_visible());
    EXPECT_EQ(controller->priceListIds(), (Ids{"b1", "s1"}));

    // The latest load failing shows the error and leaves the lists.
    chooseClient(s, "carl", "c3");
    ASSERT_TRUE(pumpUntil([&] { return backend.releaseOldestPending(
        [&](const LoggedRequest& r) { return customerRequest(r, "c3"); }, Reply::json(400, Json::object({{"error", "no"}}))); }));
    ASSERT_TRUE(pumpUntil([&] { return s.loadError().has_value(); }));
    auto* error = static_cast<Gtk::Label*>(findByName(s, "assessment_price_lists_error"));
    EXPECT_TRUE(error->get_visible());
    EXPECT_EQ(error->get_text(), "Could not load the client's price lists.");
    EXPECT_TRUE(loggedStartingWith("Failed to load price lists for client c3: "));
    EXPECT_EQ(controller->priceListIds(), Ids{}) << "the edit away from B cleared its lists";

    // A load finishing after the section went away changes nothing.
    chooseClient(s, "eve", "c5");
    ASSERT_TRUE(pumpUntil([&] { return listRequests() == 6; }));
    EXPECT_FALSE(s.loadError()) << "a new client clears the error";
    content.remove(s);
    testing_support::pumpUntilIdle();
    backend.releasePending(Reply::json(200, listsReply({list("late")})));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(controller->priceListIds(), Ids{});
}

}  // namespace

TEST_F(ClientPricingTest, KeyboardMovesThroughThePickerPastItsFirstPage) {
    for (int i = 0; i < 100; ++i) companyLists.push_back(list("p" + std::to_string(i)));
    auto answer = PriceListPickerDialog::show(content, scope->ref());
    ASSERT_TRUE(pumpUntil([&] { return findByName(layer, "price_list_picker_row_p0") != nullptr; }));
    auto driver = testing_support::InputDriver::of(content);
    findByName(layer, "price_list_picker_row_p0")->grab_focus();
    for (int i = 0; i < 60; ++i) {
        driver.key(GDK_KEY_Down);
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* focused = static_cast<Gtk::Window*>(content.get_toplevel())->get_focus();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->get_name(), "price_list_picker_row_p60");
    driver.key(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
    const auto got = testing_support::runUntilComplete(answer);
    ASSERT_TRUE(got && got->priceList);
    EXPECT_EQ(got->priceList->id, "p60");
}
