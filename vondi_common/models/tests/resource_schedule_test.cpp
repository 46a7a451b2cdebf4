/*
 * Checks how the material and labour records of a resource schedule are read from JSON text. Two
 * large fixtures hold well-formed members next to stray list items, and the first tests compare
 * the parsed records with them member by member. Smaller inline texts then cover defaults, the
 * flag for a known quantity and the unassigned merchant. The last test runs a table of wrongly
 * typed members through one reader per record type and expects TypeError from each. Together they
 * fix the tolerance of the readers: null or absent members take defaults, stray list items are
 * dropped, and a member of the wrong type fails the whole read.
 */
#include "vondi_common/models/resource_schedule.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {


// Text, a number and a null sit among the purchases and children on purpose, so the expected sizes
// below are smaller than the raw arrays: two purchases give one, three children give one. The
// purchase inside li1 states a quantity of 4 and also quantityKnown false, which puts the two in
// conflict.
constexpr const char* kGroup = R"({
  "key": "g1", "label": "Colorbond sheet", "displayLabel": "Colorbond sheet 0.42", "tier": "PARSED", "kind": "sundry",
  "category": "roofing", "categoryLabel": "Roofing", "family": "sheet", "familyLabel": "Sheet", "unit": "m2",
  "netQuantity": 100, "grossQuantity": 110.5, "wasteFactor": 0.105, "sellCost": 4200.75,
  "minRate": 38, "maxRate": 41.5,
  "suppliedBy": {"bunnings": 60, "unassigned": 50.5},
  "purchaseTotal": 3100, "purchaseQuantity": 12,
  "purchases": [
    {"supplier": "Bunnings", "productId": "P-1", "packSize": "10", "unit": "pack", "quantity": 4, "unitPrice": 250.5,
     "total": 1002, "sourceUrl": "https://shop.example/p1", "materialName": "Sheet", "brand": "Lysaght"},
    "not a purchase"
  ],
  "children": [
    3, null,
    {"uid": "li1", "name": "Roof sheeting", "usedIn": "Main roof", "quantity": 100, "sellCost": 4200.75,
     "calculated": 98, "set": 100, "drifted": true, "calculatedAtSet": 97, "merchantKey": "bunnings",
     "supplierId": null, "purchaseTotal": 1002, "labourHours": 0,
     "purchases": [{"supplier": "Bunnings", "quantityKnown": false, "quantity": 4}]}
  ],
  "calculated": 1, "set": null, "calculatedAtSet": 2, "drifted": null
})";

// The first row is filled in and the second has only a trade, so one read covers both given and
// defaulted splits. Within the first, nonProductive lacks a cost, setup is an empty object and
// children ends in a bare text.
constexpr const char* kLabour = R"({
  "groups": [
    {"trade": "Roofer", "grade": "Tradesperson", "hours": 16, "personDays": 2, "cost": 1600, "averageRate": 100,
     "costShare": 0.8, "productive": {"hours": 14, "cost": 1400}, "nonProductive": {"hours": 2},
     "timeTypes": {"travel": {"hours": 1, "cost": 100}, "setup": {}},
     "notInHours": [{"uid": "li9", "name": "Call-out"}], "children": [{"uid": "li1"}, "x"],
     "calculated": 16, "drifted": false},
    {"trade": "Labourer"}
  ],
  "labourCost": 2000, "groupCost": 1900, "costDelta": 100, "nonProductiveCostShare": 0.1,
  "findings": [{"code": "RATE"}, "text"]
})";

}  // namespace

TEST(MaterialListGroup, ReadsEveryMember) {
    const MaterialListGroup group = MaterialListGroup::fromJson(parse(kGroup));
    EXPECT_EQ(group.key, "g1");
    EXPECT_EQ(group.displayLabel, "Colorbond sheet 0.42");
    EXPECT_EQ(group.tier, "PARSED");
    EXPECT_EQ(group.kind, "sundry");
    EXPECT_EQ(group.familyLabel, "Sheet");
    EXPECT_EQ(group.unit, "m2");
    // Numbers are compared exactly, without a tolerance, so the reader has to hand over the value
    // as written and may not round it.
    EXPECT_EQ(group.netQuantity, 100.0);
    EXPECT_EQ(group.grossQuantity, 110.5);
    EXPECT_EQ(group.wasteFactor, 0.105);
    EXPECT_EQ(group.sellCost, 4200.75);
    EXPECT_EQ(group.minRate, 38.0);
    EXPECT_EQ(group.maxRate, 41.5);
    // The size is asserted, not just expected, because the next line dereferences begin().
    ASSERT_EQ(group.suppliedBy.size(), 2u);
    EXPECT_EQ(group.suppliedBy.begin()->first, "bunnings");
    EXPECT_EQ(group.suppliedBy.at("unassigned"), 50.5);
    EXPECT_EQ(group.purchaseQuantity, 12.0);

    // Two array items give one purchase: the bare text is dropped without an error and without
    // leaving an empty record behind.
    ASSERT_EQ(group.purchases.size(), 1u);
    const MaterialPurchase& purchase = group.purchases[0];
    EXPECT_EQ(purchase.packSize, "10");
    EXPECT_EQ(purchase.unitPrice, 250.5);
    EXPECT_EQ(purchase.total, 1002.0);
    EXPECT_EQ(purchase.sourceUrl, "https://shop.example/p1");
    EXPECT_EQ(purchase.brand, "Lysaght");
    // This purchase has no quantityKnown member; the answer follows from its quantity of 4.
    EXPECT_TRUE(purchase.quantityKnown);

    // The number and the null among the lines are skipped.
    ASSERT_EQ(group.children.size(), 1u);
    const MaterialUsage& usage = group.children[0];
    EXPECT_EQ(usage.usedIn, "Main roof");
    EXPECT_EQ(usage.set, 100.0);
    EXPECT_TRUE(usage.drifted);
    EXPECT_EQ(usage.calculatedAtSet, 97.0);
    EXPECT_EQ(usage.merchantKey, "bunnings");
    // The zero is written out in the fixture. Compare the empty usage in the next test, where
    // labourHours is absent and has to test false.
    EXPECT_EQ(usage.labourHours, 0.0);
    ASSERT_EQ(usage.purchases.size(), 1u);
    // The explicit false wins over the quantity of 4 beside it.
    EXPECT_FALSE(usage.purchases[0].quantityKnown);
}

TEST(MaterialListGroup, MissingMembersTakeTheirDefaults) {
    // A null counts as an absent member: kind becomes "material" instead of an empty text, and
    // suppliedBy becomes an empty map.
    const MaterialListGroup group = MaterialListGroup::fromJson(parse(R"({"kind":null,"suppliedBy":null})"));
    EXPECT_EQ(group.kind, "material");
    EXPECT_EQ(group.key, "");
    EXPECT_EQ(group.netQuantity, 0.0);
    EXPECT_FALSE(group.minRate);
    EXPECT_TRUE(group.suppliedBy.empty());
    EXPECT_TRUE(group.children.empty());

    const MaterialUsage usage = MaterialUsage::fromJson(parse("{}"));
    EXPECT_FALSE(usage.labourHours);
    EXPECT_FALSE(usage.set);
    EXPECT_FALSE(usage.drifted);
    EXPECT_FALSE(usage.purchaseTotal);
}

// A quantityKnown that is true or false decides by itself. When it is absent or null, the quantity
// is known exactly if the quantity member is there and not null. So a quantity of 0 is known, {}
// is not, and 4 with a null flag falls back to the quantity and is known.
TEST(MaterialPurchase, QuantityKnown) {
    const struct {
        const char* json;
        bool known;
    } cases[] = {
        {R"({"quantity":4})", true},
        {R"({"quantity":0})", true},
        {R"({})", false},
        {R"({"quantity":null})", false},
        {R"({"quantity":4,"quantityKnown":false})", false},
        {R"({"quantityKnown":true})", true},
        {R"({"quantity":4,"quantityKnown":null})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MaterialPurchase::fromJson(parse(c.json)).quantityKnown, c.known) << c.json;
}

TEST(MaterialMerchant, ReadsAndKnowsTheUnassignedOne) {
    // The fractional itemCount of 3.7 and the 2 and null among the groupKeys must not make the
    // read throw; the type rules for these members are looser than for text such as "3".
    const MaterialMerchant merchant = MaterialMerchant::fromJson(
        parse(R"({"key":"bunnings","contactId":"ct1","name":"Bunnings","itemCount":3.7,"purchaseTotal":10,)"
              R"("sellTotal":12.5,"groupKeys":["g1",2,null]})"));
    EXPECT_EQ(merchant.contactId, "ct1");
    EXPECT_EQ(merchant.name, "Bunnings");
    EXPECT_FALSE(merchant.isUnassigned());
    // The key is compared exactly, case included, so "Unassigned" is an ordinary merchant, and so
    // is one with no key.
    EXPECT_TRUE(MaterialMerchant::fromJson(parse(R"({"key":"unassigned"})")).isUnassigned());
    EXPECT_FALSE(MaterialMerchant::fromJson(parse(R"({"key":"Unassigned"})")).isUnassigned());
    EXPECT_FALSE(MaterialMerchant::fromJson(parse(R"({})")).isUnassigned());
}

TEST(LabourSummary, ReadsRowsAndSplits) {
    const LabourSummary summary = LabourSummary::fromJson(parse(kLabour));
    EXPECT_EQ(summary.labourCost, 2000.0);
    EXPECT_EQ(summary.nonProductiveCostShare, 0.1);
    ASSERT_EQ(summary.groups.size(), 2u);

    const LabourSummaryRow& roofer = summary.groups[0];
    EXPECT_EQ(roofer.grade, "Tradesperson");
    EXPECT_EQ(roofer.personDays, 2.0);
    EXPECT_EQ(roofer.costShare, 0.8);
    EXPECT_EQ(roofer.productive.hours, 14.0);
    EXPECT_EQ(roofer.productive.cost, 1400.0);
    EXPECT_EQ(roofer.nonProductive.hours, 2.0);
    // Only hours are given for this split, so the cost defaults to zero on its own.
    EXPECT_EQ(roofer.nonProductive.cost, 0.0);
    ASSERT_EQ(roofer.timeTypes.size(), 2u);
    // The entries keep the order of the document: travel is written before setup, while sorting by
    // key would put setup first.
    EXPECT_EQ(roofer.timeTypes.begin()->first, "travel");
    EXPECT_EQ(roofer.timeTypes.at("travel").cost, 100.0);
    // An empty object still makes an entry, with zeros in it; the key is not dropped.
    EXPECT_EQ(roofer.timeTypes.at("setup").hours, 0.0);
    ASSERT_EQ(roofer.notInHours.size(), 1u);
    EXPECT_EQ(roofer.notInHours[0].name, "Call-out");
    EXPECT_EQ(roofer.children.size(), 1u);

    // Splits are plain members, not optional ones, so a row without them can be read directly and
    // gives zeros.
    const LabourSummaryRow& labourer = summary.groups[1];
    EXPECT_EQ(labourer.productive.hours, 0.0);
    EXPECT_EQ(labourer.productive.cost, 0.0);
    EXPECT_TRUE(labourer.timeTypes.empty());

    const LabourSummary empty = LabourSummary::fromJson(parse(R"({"groups":null,"findings":null})"));
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_EQ(empty.labourCost, 0.0);
}

// The table marks where tolerance ends. A list item that is no object is skipped, but an object
// with a wrongly typed member inside it, such as a child with quantity "2", fails the outer read
// as well. Maps are stricter than lists: {"travel":1} fails, and so does a null amount under
// suppliedBy, although a null suppliedBy is accepted.
TEST(ResourceSchedule, ReadingFailures) {
    using Reader = std::function<void(const Json&)>;
    // The lambdas drop the returned record, which gives readers of different result types one
    // common signature for the table.
    const Reader group = [](const Json& j) { MaterialListGroup::fromJson(j); };
    const Reader usage = [](const Json& j) { MaterialUsage::fromJson(j); };
    const Reader purchase = [](const Json& j) { MaterialPurchase::fromJson(j); };
    const Reader merchant = [](const Json& j) { MaterialMerchant::fromJson(j); };
    const Reader summary = [](const Json& j) { LabourSummary::fromJson(j); };
    const Reader row = [](const Json& j) { LabourSummaryRow::fromJson(j); };
    const Reader split = [](const Json& j) { LabourTimeSplit::fromJson(j); };
    // Each case points at one of the readers above, so those have to outlive the table.
    const struct {
        const Reader* read;
        const char* json;
    } cases[] = {
        {&group, R"({"key":1})"},
        {&group, R"({"kind":true})"},
        {&group, R"({"netQuantity":"100"})"},
        {&group, R"({"minRate":"1"})"},
        {&group, R"({"suppliedBy":[]})"},
        {&group, R"({"suppliedBy":{"a":"1"}})"},
        {&group, R"({"suppliedBy":{"a":null}})"},
        {&group, R"({"purchases":{}})"},
        {&group, R"({"children":"li1"})"},
        {&group, R"({"children":[{"quantity":"2"}]})"},
        {&group, R"({"calculated":"1"})"},
        {&group, R"({"drifted":"no"})"},
        {&usage, R"({"drifted":1})"},
        {&usage, R"({"calculated":true})"},
        {&usage, R"({"supplierId":5})"},
        {&usage, R"({"labourHours":"n/a"})"},
        {&usage, R"({"purchases":[{"total":"5"}]})"},
        {&purchase, R"({"quantityKnown":"yes"})"},
        {&purchase, R"({"packSize":10})"},
        {&purchase, R"({"unitPrice":"9.5"})"},
        {&merchant, R"({"itemCount":"3"})"},
        {&merchant, R"({"sellTotal":false})"},
        {&merchant, R"({"groupKeys":"g1"})"},
        {&merchant, R"({"name":["x"]})"},
        {&summary, R"({"groups":{}})"},
        {&summary, R"({"findings":{}})"},
        {&summary, R"({"costDelta":"1"})"},
        {&summary, R"({"groups":[{"timeTypes":{"travel":1}}]})"},
        {&row, R"({"productive":[]})"},
        {&row, R"({"nonProductive":"none"})"},
        {&row, R"({"timeTypes":[]})"},
        {&row, R"({"productive":{"hours":"2"}})"},
        {&row, R"({"averageRate":"100"})"},
        {&row, R"({"drifted":0})"},
        {&row, R"({"notInHours":{}})"},
        {&split, R"({"cost":"1"})"},
        {&split, R"([])"},
    };
    // The JSON text is added to the message, since all cases share this one line.
    for (const auto& c : cases) EXPECT_THROW((*c.read)(parse(c.json)), TypeError) << c.json;
}
