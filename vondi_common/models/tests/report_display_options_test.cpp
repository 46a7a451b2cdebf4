/*
 * Checks how display options for report line items become the hide map stored with a report. The
 * options record what is shown, while line_item_fields records what is hidden, so the field flags
 * are inverted on writing. copyWith and withFieldVisibility return changed copies, and
 * mergeIntoHideItems writes the result over an existing map. The total with tax depends on both a
 * tax rate and a visible total price, which several tests combine.
 */
#include "vondi_common/models/report_line_item_display_options.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

using Options = ReportLineItemDisplayOptions;

// True under line_item_fields means hidden, so name and total_price are false by default. The two
// members after it are not inverted: false there means off.
TEST(ReportLineItemDisplayOptions, DefaultsHideEverythingButNameAndTotal) {
    const Options options;
    EXPECT_EQ(options.mergeIntoHideItems().dump(),
              R"({"line_item_fields":{"level":true,"name":false,"type":true,"quantity":true,"unit":true,)"
              R"("unit_price":true,"discount":true,"total_price":false,"source":true,"margin":true},)"
              R"("hide_leaf_items":false,"include_total_with_tax":false})");
}

TEST(ReportLineItemDisplayOptions, TotalWithTaxNeedsARateAndTheTotalPrice) {
    const Options noRate = Options().copyWith({.includeTotalWithTax = true});
    // The flag was requested, but without a rate the getter still answers false.
    EXPECT_FALSE(noRate.includeTotalWithTax());

    const Options taxed = Options().copyWith({.includeTotalWithTax = true, .taxRate = 0.15, .taxName = " GST "});
    EXPECT_TRUE(taxed.includeTotalWithTax());
    const Json map = taxed.mergeIntoHideItems();
    EXPECT_EQ(map["include_total_with_tax"], true);
    // Comparing the dumped text also catches a rate that was rounded or converted on the way.
    EXPECT_EQ(map["tax_rate"].dump(), "0.15");
    EXPECT_EQ(map["tax_name"], "GST");

    // Hiding the total price takes the total with tax with it, for good.
    const Options hidden = taxed.withFieldVisibility(ReportLineItemField::totalPrice, false);
    EXPECT_FALSE(hidden.includeTotalWithTax());
    // Showing the total price again does not bring the tax total back, so the flag itself was
    // cleared and not just masked.
    EXPECT_FALSE(hidden.withFieldVisibility(ReportLineItemField::totalPrice, true).includeTotalWithTax());
    EXPECT_EQ(hidden.mergeIntoHideItems()["include_total_with_tax"], false);
    EXPECT_EQ(hidden.mergeIntoHideItems()["line_item_fields"]["total_price"], true);

    // A rate and a name stay when not given.
    const Options kept = taxed.copyWith({.showLevel = true});
    EXPECT_EQ(kept.taxRate(), 0.15);
    // The name is stored with its blanks; trimming happens on writing, where the same options give
    // "GST".
    EXPECT_EQ(kept.taxName(), " GST ");
    EXPECT_TRUE(kept.includeTotalWithTax());
}

// Shows one field at a time and looks at the seven listed ones after each change, 49 comparisons
// in all. A flag wired to the wrong key would leave its own key hidden and reveal another.
TEST(ReportLineItemDisplayOptions, EachFieldMapsToItsOwnFlagAndKey) {
    const std::pair<ReportLineItemField, const char*> cases[] = {
        {ReportLineItemField::level, "level"},          {ReportLineItemField::type, "type"},
        {ReportLineItemField::quantity, "quantity"},    {ReportLineItemField::unit, "unit"},
        {ReportLineItemField::unitPrice, "unit_price"}, {ReportLineItemField::discount, "discount"},
        {ReportLineItemField::source, "source"},
    };
    for (const auto& [field, key] : cases) {
        EXPECT_EQ(field.key(), key);
        const Json fields = Options().withFieldVisibility(field, true).mergeIntoHideItems()["line_item_fields"];
        for (const auto& [other, otherKey] : cases) {
            // The expected value is the hidden state: false for the field just shown, true for the
            // other six.
            EXPECT_EQ(fields[otherKey], other != field) << key << " shown, " << otherKey;
        }
        EXPECT_EQ(fields["total_price"], false) << key;
    }
    // The name has no flag: always shown, and the copy is unchanged.
    EXPECT_EQ(Options().withFieldVisibility(ReportLineItemField::name, false), Options());
    EXPECT_EQ(ReportLineItemField(ReportLineItemField::unitPrice).toString(), "ReportLineItemField.unitPrice");
    EXPECT_EQ(ReportLineItemField(ReportLineItemField::totalPrice).key(), "total_price");
    // Nine fields can be switched, while the written map has ten keys. The extra one is margin,
    // which has no enum value.
    ASSERT_EQ(ReportLineItemField::values().size(), 9u);
    EXPECT_EQ(ReportLineItemField::values()[1], ReportLineItemField::name);
}

TEST(ReportLineItemDisplayOptions, TaxNameIsTrimmedAndBlankNamesAreLeftOut) {
    const std::pair<const char*, const char*> cases[] = {{"  ", nullptr}, {"", nullptr}, {" GST ", "GST"},
                                                         {"\u00a0VAT\n", "VAT"}};
    for (const auto& [name, expected] : cases) {
        const Json map = Options().copyWith({.taxName = name}).mergeIntoHideItems();
        // A null expectation means the key must be absent, which is stricter than an empty
        // tax_name. The no-break space in the last row is trimmed like an ordinary one.
        if (expected) {
            EXPECT_EQ(map["tax_name"], expected) << name;
        } else {
            EXPECT_FALSE(map.contains("tax_name")) << name;
        }
    }
}

TEST(ReportLineItemDisplayOptions, MergeKeepsUnrelatedKeysAndReplacesStaleOnes) {
    const Json existing = Json::parse(
        R"({"title":"keep","line_item_fields":{"total_cost":true,"custom":false,"level":false,"margin":false},)"
        R"("tax_rate":0.2,"tax_name":"VAT","include_total_with_tax":true,"hide_leaf_items":true})");
    // Keys already present keep their position and get new values, so level follows custom, and
    // new keys are appended. Of the old entries, total_cost, tax_rate and tax_name are removed
    // because these options supply none, while title and custom survive. Showing the unit gives
    // "unit":false.
    EXPECT_EQ(Options().copyWith({.showUnit = true}).mergeIntoHideItems(existing).dump(),
              R"({"title":"keep","line_item_fields":{"custom":false,"level":true,"margin":true,"name":false,)"
              R"("type":true,"quantity":true,"unit":false,"unit_price":true,"discount":true,"total_price":false,)"
              R"("source":true},"include_total_with_tax":false,"hide_leaf_items":false})");

    // A field map that is not an object starts afresh; so does a non-object map.
    const Json odd = Json::parse(R"({"line_item_fields":"all","other":1})");
    const Json merged = Options().mergeIntoHideItems(odd);
    EXPECT_EQ(merged["other"], 1);
    // The text "all" gives way to the complete set of ten field keys, while the unrelated member
    // beside it is kept.
    EXPECT_EQ(merged["line_item_fields"].size(), 10u);
    EXPECT_EQ(Options().mergeIntoHideItems(Json::array()), Options().mergeIntoHideItems());
}

}  // namespace
