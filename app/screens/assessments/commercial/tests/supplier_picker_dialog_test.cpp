#include "app/widgets/shared/supplier_picker_dialog.h"
#include "app/screens/assessments/commercial/tests/commercial_fixture.h"

#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/models/contact.h"

namespace quillory::commercial_testing {
namespace {

constexpr const char* kContacts = "/go-api/marketing/contacts";

Json contact(const std::string& uid, const std::string& name, Json extra = Json::object()) {
    Json c = Json::object({{"uid", uid}, {"displayName", name}, {"stage", "LEAD"}, {"status", "NEW"},
                           {"createdAt", "2026-01-05T09:00:00Z"}, {"updatedAt", "2026-01-05T09:00:00Z"}});
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

class PickerTest : public CommercialTest {
protected:
    Json contacts = Json::array();
    int contactsStatus = 200;
    std::optional<engine::Future<std::optional<SupplierSelection>>> result;

    void SetUp() override {
        CommercialTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", kContacts, [this](const LoggedRequest&) {
            if (contactsStatus != 200) return Reply::json(contactsStatus, Json::object({{"message", "crm down"}}));
            return Reply::json(200, Json::object({{"items", contacts}, {"total", contacts.size()}, {"offset", 0},
                                                  {"limit", 100}}));
        });
    }
    void openPicker(std::optional<std::string> current = std::nullopt) {
        result = SupplierPickerDialog::show(*host, root->ref(), {.currentSupplierId = current, .title = "Pick one"});
        waitFor([&] { return find("supplier_picker") != nullptr; });
        waitFor([&] {
            auto* spinner = find("supplier-picker-loading");
            return spinner && !spinner->get_visible();
        });
        settle();
    }
    // A row the search filters out stays visible but is no longer mapped.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->get_visible() && w->get_mapped();
    }
    void type(const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find("supplier-picker-search"))->set_text(text);
        settle();
    }
    std::optional<SupplierSelection> answer() {
        waitFor([&] { return result->isDone(); });
        return result->value();
    }
};

TEST_F(PickerTest, AsksForSuppliersAndSubcontractorsAndFiltersAsTyped) {
    contacts = Json::array({contact("c1", "Deck Co", Json::object({{"companyName", "Decking Ltd"}})),
                            contact("c2", "Ann Lee", Json::object({{"email", "ann@mill.test"}})),
                            contact("c3", "Bo", Json::object({{"legalName", "Borough Timber Ltd"}}))});
    openPicker();
    const auto sent = backend.requestsTo("GET", kContacts);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("category"), std::optional<std::string>("SUPPLIER,SUBCONTRACTOR"));
    EXPECT_EQ(sent[0].queryValue("offset"), std::optional<std::string>("0"));
    EXPECT_EQ(sent[0].queryValue("limit"), std::optional<std::string>("100"));
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Entry*>(find("supplier-picker-search"))->get_placeholder_text()),
              "Search suppliers and subcontractors");
    struct Case {
        const char* query;
        std::vector<bool> visible;  // c1, c2, c3
        std::string message;
    };
    const Case cases[] = {
        {"", {true, true, true}, ""},
        {"  DECKING ", {true, false, false}, ""},
        {"MILL.TEST", {false, true, false}, ""},
        {"timber", {false, false, true}, ""},
        {"ltd", {true, false, true}, ""},
        {" Zed ", {false, false, false}, "No supplier matches \" Zed \"."},
    };
    Gtk::Widget* first = find("supplier-picker-contact-c1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        type(c.query);
        EXPECT_EQ((std::vector<bool>{shown("supplier-picker-contact-c1"), shown("supplier-picker-contact-c2"),
                                     shown("supplier-picker-contact-c3")}),
                  c.visible);
        EXPECT_EQ(shown("supplier-picker-message") ? textOf("supplier-picker-message") : "", c.message);
    }
    // Typing hides rows; none is built again.
    EXPECT_EQ(find("supplier-picker-contact-c1"), first);
    type("ann");
    click("supplier-picker-contact-c2");
    auto chosen = answer();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->supplierId, std::optional<std::string>("c2"));
    EXPECT_EQ(chosen->supplierName, std::optional<std::string>("Ann Lee"));
}

TEST_F(PickerTest, EmptyFailedClearingAndCancelled) {
    openPicker();
    EXPECT_EQ(textOf("supplier-picker-message"),
              "No suppliers or subcontractors yet. Add them in Contacts, or upload a subcontractor list during "
              "calibration.");
    click("supplier-picker-none");
    auto cleared = answer();
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->supplierId);
    EXPECT_FALSE(cleared->supplierName);

    openPicker();
    click("supplier_picker_cancel");
    EXPECT_EQ(answer(), std::nullopt);

    contactsStatus = 500;
    container->invalidate(vondi::contactsProvider);
    openPicker();
    waitFor([&] { return textOf("supplier-picker-message").starts_with("Could not load contacts: "); });
    EXPECT_NE(textOf("supplier-picker-message"), "Could not load contacts: ");
}

}  // namespace
}  // namespace quillory::commercial_testing
