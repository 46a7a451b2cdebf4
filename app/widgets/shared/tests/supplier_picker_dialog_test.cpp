// The supplier picker on screen against a loopback backend: the texts in place
// of rows, the rows of ranked and unranked contacts, "No supplier" worded for
// its use, the page of 100, and typing that keeps the row widgets.

#include "app/widgets/shared/supplier_picker_dialog.h"

#include "app/screens/quotes/tests/comparison_fixture.h"
#include "vondi_common/crm/contacts_providers.h"

namespace quillory::comparison_testing {
namespace {

constexpr const char* kContacts = "/go-api/marketing/contacts";

Json supplier(const std::string& uid, const std::string& name, Json extra = Json::object()) {
    Json c = Json::object({{"uid", uid}, {"displayName", name}, {"stage", "LEAD"}, {"status", "NEW"},
                           {"category", "SUPPLIER"}, {"createdAt", "2026-01-05T09:00:00Z"},
                           {"updatedAt", "2026-01-05T09:00:00Z"}});
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

class SupplierPickerScreenTest : public ComparisonTest {
protected:
    Json contacts = Json::array();
    engine::Future<std::optional<SupplierSelection>> result;

    void SetUp() override {
        ComparisonTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", kContacts, [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"items", contacts}, {"total", contacts.size()}, {"offset", 0},
                                                  {"limit", 100}}));
        });
    }
    void open(SupplierPickerArgs args) {
        result = SupplierPickerDialog::show(*host, root->ref(), std::move(args));
        waitFor([&] {
            auto* spinner = find("supplier-picker-loading");
            return spinner && !spinner->get_visible();
        });
        settle();
    }
    void type(const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find("supplier-picker-search"))->set_text(text);
        settle();
    }
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->get_visible() && w->get_mapped();
    }
    void press(const std::string& name) {
        testing_support::click(*dynamic_cast<Gtk::Button*>(find(name)));
        settle();
    }
    // The contact rows in the order shown.
    std::vector<std::string> rowOrder() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<Gtk::ListBox*>(find("supplier-picker-rows"));
        for (int i = 0; auto* row = list->get_row_at_index(i); ++i) {
            if (row->get_mapped()) out.push_back(row->get_child()->get_name());
        }
        return out;
    }
};

TEST_F(SupplierPickerScreenTest, EmptyTextsAndNoSupplier) {
    open({.title = "Supplier for \"Roof tiles\""});
    EXPECT_EQ(textOf("supplier_picker_title"), "Supplier for \"Roof tiles\"");
    EXPECT_EQ(find("supplier_picker_context"), nullptr);
    EXPECT_FALSE(find("supplier-picker-search")->is_focus());
    EXPECT_EQ(textOf("supplier-picker-message"),
              "No suppliers or subcontractors yet. Add them in Contacts, or upload a subcontractor list during "
              "calibration.");
    type("  zz ");
    EXPECT_EQ(textOf("supplier-picker-message"), "No supplier matches \"  zz \".");
    EXPECT_EQ(textOf("supplier-picker-none-subtitle"), "Remove the attribution from this rate");
    press("supplier-picker-none");
    ASSERT_TRUE(result.isDone());
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->supplierId, std::nullopt);
    EXPECT_EQ(result.value()->supplierName, std::nullopt);

    open({.title = "Assign merchant", .context = "2 selected line items · Acme"});
    EXPECT_EQ(textOf("supplier_picker_context"), "2 selected line items · Acme");
    EXPECT_EQ(textOf("supplier-picker-none-subtitle"),
              "Clear the assigned merchant; retain sourced products and prices");
    press("supplier_picker_cancel");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
}

TEST_F(SupplierPickerScreenTest, RowsRankedFirstAndTheSelectedMarked) {
    contacts = Json::array({supplier("c-zed", "zed Supplies", Json::object({{"companyName", "zed Supplies"}})),
                            supplier("c-two", "Beta Timber", Json::object({{"supplierPreferenceRank", 2},
                                                                            {"supplierPreferenceScope",
                                                                             Json::array({"Roofing", "Paint"})}})),
                            supplier("c-one", "Gamma Steel", Json::object({{"supplierPreferenceRank", 1},
                                                                            {"email", "sales@gamma.test"}})),
                            supplier("c-alpha", "Alpha Sub", Json::object({{"category", "SUBCONTRACTOR"},
                                                                            {"companyName", "Alpha Ltd"}}))});
    open({.currentSupplierId = std::string("c-two"), .title = "Pick"});
    EXPECT_EQ(rowOrder(), (std::vector<std::string>{"supplier-picker-contact-c-one", "supplier-picker-contact-c-two",
                                                    "supplier-picker-contact-c-alpha",
                                                    "supplier-picker-contact-c-zed"}));
    EXPECT_EQ(textOf("supplier-picker-contact-c-one-subtitle"),
              "Supplier · sales@gamma.test · Preferred for all categories");
    EXPECT_EQ(textOf("supplier-picker-contact-c-two-subtitle"), "Supplier · Preferred: Roofing, Paint");
    EXPECT_EQ(textOf("supplier-picker-contact-c-alpha-subtitle"), "Subcontractor · Alpha Ltd");
    EXPECT_EQ(textOf("supplier-picker-contact-c-zed-subtitle"), "Supplier");
    EXPECT_EQ(std::string(find("supplier-picker-contact-c-two-preferred")->get_tooltip_text()),
              "Preferred supplier (rank 2) for Roofing, Paint");
    EXPECT_EQ(find("supplier-picker-contact-c-zed-preferred"), nullptr);
    // The end mark sits on the chosen contact's row only.
    Gtk::Widget* mark = find("supplier-picker-current");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->is_ancestor(*find("supplier-picker-contact-c-two")));

    type("ALPHA");
    EXPECT_EQ(rowOrder(), std::vector<std::string>{"supplier-picker-contact-c-alpha"});
    press("supplier-picker-contact-c-alpha");
    ASSERT_TRUE(result.isDone());
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->supplierId, std::optional<std::string>("c-alpha"));
    EXPECT_EQ(result.value()->supplierName, std::optional<std::string>("Alpha Sub"));
}

// One page of 100 is offered; the search filters within it and builds no row again.
TEST_F(SupplierPickerScreenTest, OnePageFilteredInPlace) {
    for (int n = 0; n < 120; ++n) contacts.push_back(supplier("c" + std::to_string(n), "Supplier " + std::to_string(n)));
    open({.title = "Pick"});
    const auto sent = backend.requestsTo("GET", kContacts);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().queryValue("category"), std::optional<std::string>("SUPPLIER,SUBCONTRACTOR"));
    EXPECT_EQ(sent.back().queryValue("limit"), std::optional<std::string>("100"));
    EXPECT_EQ(sent.back().queryValue("tags"), std::nullopt);
    // The first screenful comes with the first frame, the rest a frame later: on a loaded machine, later still.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return rowOrder().size() == 100u; }));
    EXPECT_EQ(rowOrder().size(), 100u);
    EXPECT_EQ(find("supplier-picker-contact-c100"), nullptr);
    Gtk::Widget* row = find("supplier-picker-contact-c7");
    type("supplier 10");
    EXPECT_EQ(rowOrder().size(), 1u);
    type("supplier 110");
    EXPECT_EQ(textOf("supplier-picker-message"), "No supplier matches \"supplier 110\".");
    type("");
    EXPECT_EQ(rowOrder().size(), 100u);
    EXPECT_FALSE(shown("supplier-picker-message"));
    EXPECT_EQ(find("supplier-picker-contact-c7"), row);
    press("supplier_picker_cancel");
}

}  // namespace
}  // namespace quillory::comparison_testing
