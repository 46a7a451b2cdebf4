// The add dialog as its hosts open it: opening values, the margin and markup
// link, the cost preview and parent impact, validation, submit and rewrites.

#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_margin_markup.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"

#include <optional>

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

class AddDialogTest : public DialogTest {
protected:
    std::vector<LineItemPtr> added;
    std::vector<std::size_t> openWhenAdded;

    void open(LineItemPtr parent = nullptr, const std::string& symbol = "$") {
        openWindow(symbol);
        AddLineItemDialogInputs inputs;
        inputs.onAdd = [this](LineItemPtr item) {
            added.push_back(std::move(item));
            openWhenAdded.push_back(layer->openDialogs());
        };
        inputs.parentLineItem = std::move(parent);
        AddLineItemDialog::show(*content, screenRef(), std::move(inputs));
        settleUi();
    }
    void fillValid() {
        setEntry("add_item_name", "Studs");
        setView("add_item_description", "Wall studs");
    }
};

TEST_F(AddDialogTest, OpensWithDefaultsInTheScopesCurrency) {
    for (const char* symbol : {"$", "NZ$"}) {
        open(nullptr, symbol);
        EXPECT_EQ(entryText("add_item_quantity"), "1");
        for (const char* field : {"add_item_unit_price", "add_item_margin", "add_item_markup", "add_item_discount"}) {
            EXPECT_EQ(entryText(field), "0") << field;
        }
        EXPECT_EQ(chosen("add_item_type"), "Material");
        EXPECT_EQ(chosen("add_item_unit"), "each");
        EXPECT_EQ(text("add_item_new_cost"), std::string(symbol) + "0.00");
        EXPECT_EQ(text("add_item_unit_price_prefix"), std::string(symbol) + " ");
        EXPECT_FALSE(exists("add_item_parent_current"));
        EXPECT_EQ(named<Gtk::Entry>("add_item_name").get_placeholder_text(), "Enter item name");
        EXPECT_EQ(text("add_item_description_hint"), "Enter detailed description...");
        EXPECT_TRUE(named<Gtk::Label>("add_item_description_hint").get_visible());
        setView("add_item_description", "x");
        EXPECT_FALSE(named<Gtk::Label>("add_item_description_hint").get_visible());
        window.reset();
        settleUi();
    }
}

TEST_F(AddDialogTest, MarginAndMarkupWriteEachOtherWithoutEcho) {
    open();
    const struct {
        const char* field;
        const char* typed;
        const char* other;
        const char* expected;
    } cases[] = {
        {"add_item_margin", "20", "add_item_markup", "25"},   {"add_item_margin", "12.5", "add_item_markup", "14.29"},
        {"add_item_markup", "25", "add_item_margin", "20"},   {"add_item_markup", "50", "add_item_margin", "33.33"},
        {"add_item_markup", "0", "add_item_margin", "0"},
    };
    for (const auto& c : cases) {
        setEntry(c.field, c.typed);
        EXPECT_EQ(entryText(c.other), c.expected) << c.field << " " << c.typed;
        EXPECT_EQ(entryText(c.field), c.typed) << "no echo into " << c.field;
    }

    setEntry("add_item_markup", "25");
    named<Gtk::Entry>("add_item_margin").set_text("100");
    settleUi();
    EXPECT_EQ(entryText("add_item_markup"), "25");
    EXPECT_EQ(text("add_item_new_cost"), "$0.00");
    press("add_item_confirm");
    EXPECT_EQ(errorOf("add_item_margin"), "Must be 0\u2013<100");

    setEntry("add_item_unit_price", "10");
    setEntry("add_item_margin", "50");
    setEntry("add_item_margin", "");
    EXPECT_EQ(entryText("add_item_markup"), "100");
    EXPECT_EQ(text("add_item_new_cost"), "$10.00");
}

TEST_F(AddDialogTest, NumberFieldsKeepTheLeadingDecimalAndThePreviewFollows) {
    open();
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"1.2.3", "1.2"}, {"-5", ""}, {"12abc", "12"}, {"3", "3"}};
    // Each text inserted at once, as a paste is.
    for (const auto& c : cases) {
        auto& quantity = named<Gtk::Entry>("add_item_quantity");
        quantity.set_text("");
        int at = 0;
        quantity.insert_text(c.typed, -1, at);
        settleUi();
        EXPECT_EQ(entryText("add_item_quantity"), c.kept) << c.typed;
    }
    // Key by key, each insertion is filtered in turn.
    setEntry("add_item_discount", "-1x0");
    EXPECT_EQ(entryText("add_item_discount"), "10");
    setEntry("add_item_unit_price", "10");
    setEntry("add_item_margin", "25");
    EXPECT_EQ(text("add_item_new_cost"), "$36.00");
    EXPECT_EQ(decimalInputPrefix("1e5"), "1");
    // What the filter lets through reads as the number it plainly is, a point at either end included.
    setEntry("add_item_margin", "0");
    setEntry("add_item_discount", "0");
    setEntry("add_item_unit_price", ".5");
    setEntry("add_item_quantity", "4.");
    EXPECT_EQ(text("add_item_new_cost"), "$2.00");
    const struct {
        const char* text;
        std::optional<double> value;
    } reads[] = {{".5", 0.5}, {"5.", 5.0}, {" -.25 ", -0.25}, {"+.5", 0.5}, {".", std::nullopt},
                 {"", std::nullopt}, {"-.", std::nullopt}, {"..5", std::nullopt}, {"1.5", 1.5}, {"1e3", 1000.0}};
    for (const auto& r : reads) EXPECT_EQ(readDecimalField(r.text), r.value) << "'" << r.text << "'";
}

TEST_F(AddDialogTest, TypeChoiceSetsThePriceLabelAndDefaultUnit) {
    open();
    EXPECT_EQ(comboTexts("add_item_type"),
              (std::vector<std::string>{"SOQ", "Material", "Product", "Labour", "Equipment", "Subcontract", "Overhead",
                                        "Site Service", "Group"}));
    const struct {
        const char* type;
        const char* label;
        const char* unit;
    } cases[] = {{"Labour", "Hourly Rate", "hours"}, {"Overhead", "Unit Price", "%"}, {"Product", "Unit Price", "each"}};
    for (const auto& c : cases) {
        choose("add_item_unit", "m");
        choose("add_item_type", c.type);
        EXPECT_EQ(text("add_item_unit_price_label"), c.label) << c.type;
        EXPECT_EQ(chosen("add_item_unit"), c.unit) << c.type;
    }
}

TEST_F(AddDialogTest, ValidatesOnlyOnAddItemWithTheFieldsMessages) {
    open();
    setEntry("add_item_quantity", "");
    EXPECT_EQ(errorOf("add_item_quantity"), "") << "nothing is checked before Add Item";
    // The description's done key submits, and so checks.
    named<Gtk::TextView>("add_item_description").grab_focus();
    testing_support::InputDriver::of(named<Gtk::TextView>("add_item_description")).key(GDK_KEY_Return);
    settleUi();
    EXPECT_EQ(errorOf("add_item_quantity"), "Required");
    EXPECT_EQ(viewText("add_item_description"), "");
    const struct {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"add_item_name", "", "Name is required"},      {"add_item_name", "   ", ""},
        {"add_item_quantity", "", "Required"},          {"add_item_quantity", "0", "Must be > 0"},
        {"add_item_unit_price", "0", ""},               {"add_item_unit_price", "", "Required"},
        {"add_item_discount", "100", ""},               {"add_item_discount", "100.5", "Must be 0-100"},
        {"add_item_description", "", "Description is required"},
    };
    for (const auto& c : cases) {
        fillValid();
        setEntry("add_item_quantity", "1");
        setEntry("add_item_unit_price", "0");
        setEntry("add_item_discount", "0");
        if (std::string(c.field) == "add_item_description") {
            setView(c.field, c.value);
        } else {
            setEntry(c.field, c.value);
        }
        if (std::string(c.message).empty()) continue;  // a valid case would close the dialog
        press("add_item_confirm");
        EXPECT_EQ(errorOf(c.field), c.message) << c.field << " '" << c.value << "'";
        EXPECT_TRUE(added.empty());
    }
    // The valid values above pass together: spaces for a name, 100 % discount, price 0.
    setEntry("add_item_name", "   ");
    setEntry("add_item_discount", "100");
    setView("add_item_description", "x");
    press("add_item_confirm");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->name, "   ");
}

TEST_F(AddDialogTest, ShowsTheParentsCostImpact) {
    auto product = [](const std::string& id) {
        return Json::object({{"id", id}, {"lineItemType", "PRODUCT"}, {"unitPrice", 5}, {"quantity", 2}});
    };
    const struct {
        const char* what;
        Json parent;
        const char* type;
        const char* price;
        const char* name, *current, *after, *change;
    } cases[] = {
        {"product children and a product", Json::object({{"name", "Doors"}, {"cost", 80},
                                                         {"childLineItems", Json::array({product("c1"), product("c2")})}}),
         "Product", "30", "Doors", "$80.00", "$80.00", "$0.00"},
        {"childless parent and a material", Json::object({{"name", "Frame"}, {"cost", 500}}), "Material", "100", "Frame",
         "$500.00", "$100.00", "-$400.00"},
        {"blank name, a rise", Json::object({{"name", "  "}, {"cost", 50}}), "Material", "80", "Parent line item",
         "$50.00", "$80.00", "+$30.00"},
    };
    for (const auto& c : cases) {
        open(item("p1", c.parent));
        choose("add_item_type", c.type);
        setEntry("add_item_unit_price", c.price);
        EXPECT_EQ(text("add_item_parent_name"), c.name) << c.what;
        EXPECT_EQ(text("add_item_parent_current"), c.current) << c.what;
        EXPECT_EQ(text("add_item_parent_after"), c.after) << c.what;
        EXPECT_EQ(text("add_item_parent_change"), c.change) << c.what;
        window.reset();
        settleUi();
    }
}

TEST_F(AddDialogTest, SubmitClosesThenHandsTheNewItemOverOnce) {
    open();
    clock->advance(std::chrono::milliseconds(1234));
    const std::string expectedId = std::to_string(clock->wallNowMicros() / 1000);
    setEntry("add_item_name", " Studs ");
    setEntry("add_item_quantity", "3");
    setEntry("add_item_unit_price", "12.5");
    setEntry("add_item_margin", "20");
    setEntry("add_item_discount", "10");
    choose("add_item_unit", "m");
    setView("add_item_description", "Wall studs");
    press("add_item_confirm");
    EXPECT_FALSE(exists("add_item_confirm"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(openWhenAdded[0], 0u);
    const LineItem& made = *added[0];
    EXPECT_EQ(made.id, expectedId);
    EXPECT_EQ(made.name, " Studs ");
    EXPECT_EQ(made.lineItemType, "MATERIAL");
    EXPECT_EQ(made.quantity, 3.0);
    EXPECT_EQ(made.unitPrice, 12.5);
    EXPECT_EQ(made.unit, "m");
    EXPECT_DOUBLE_EQ(*made.margin, 0.2);
    EXPECT_DOUBLE_EQ(*made.discount, 0.1);
    EXPECT_EQ(made.description, "Wall studs");
    EXPECT_FALSE(made.storedCost.has_value());
}

TEST_F(AddDialogTest, RewritesReplaceTheTextAndFailuresChangeNothing) {
    open();
    press("add_item_name_rewrite");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Please enter some text before using AI rewrite"});
    setEntry("add_item_name", "   ");
    press("add_item_name_rewrite");
    EXPECT_EQ(rewriteCalls(), 0u);

    backend.onSequence("POST", "/go-api/ai/rewrite",
                       {Reply::json(200, Json::object({{"rewrittenText", "Timber studs 90x45"}})), Reply::empty(500)});
    setEntry("add_item_name", "studs");
    press("add_item_name_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return entryText("add_item_name") == "Timber studs 90x45"; }));

    setView("add_item_description", "wall");
    press("add_item_description_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return rewriteCalls() == 2u && named<Gtk::Button>("add_item_name_rewrite").get_sensitive(); }));
    EXPECT_EQ(viewText("add_item_description"), "wall");
    EXPECT_EQ(toastTexts().size(), 1u) << "a failed rewrite shows nothing";
}

TEST_F(AddDialogTest, AddItemDuringARewriteAddsTheTextAsItStood) {
    open();
    backend.on("POST", "/go-api/ai/rewrite", Reply::never());
    fillValid();
    press("add_item_description_rewrite");
    ASSERT_TRUE(pumpUntil([&] { return rewriteCalls() == 1u; }));
    EXPECT_FALSE(named<Gtk::Button>("add_item_name_rewrite").get_sensitive());
    EXPECT_FALSE(named<Gtk::Button>("add_item_description_rewrite").get_sensitive());
    EXPECT_FALSE(named<Gtk::Entry>("add_item_name").get_editable());
    EXPECT_FALSE(named<Gtk::TextView>("add_item_description").get_editable());
    press("add_item_confirm");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->description, "Wall studs");
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", "Late"}})));
    settleUi();
    EXPECT_EQ(added.size(), 1u);
}

}  // namespace
}  // namespace quillory::dialog_testing
