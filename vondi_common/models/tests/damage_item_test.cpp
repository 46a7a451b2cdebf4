/*
 * Checks how a DamageItem is read from JSON, written back, turned into a map and partly updated.
 * Tests build their items through two helpers or DamageItem::fromJson: readDamageItem takes whole
 * JSON text, for when member order or a wrong top-level kind matters, and readWith adds the
 * members under test to a bare id. The expected results show two levels of strictness: some odd
 * values become null, zero or a default, while others end the read with TypeError or
 * FormatException. The tests share no state, so their order does not matter.
 */
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

DamageItemPtr readDamageItem(const std::string& text) { return DamageItem::fromJson(Json::parse(text)); }

// An item with the given members added to a bare id.
DamageItemPtr readWith(const Json& members) {
    // A read without a text id throws TypeError, so the id is supplied here to let a test fail
    // only for the member it is about. An id among the members would replace this one.
    Json json = {{"id", "d1"}};
    json.update(members);
    return DamageItem::fromJson(json);
}

TEST(DamageItemTest, RoundTripByteForByte) {
    const std::string wire =
        R"({"id":"d1","status":"SUCCEEDED","errorMessage":"partial","createdAt":"2024-03-05T04:07:09.120Z",)"
        R"("updatedAt":"2024-03-06T00:00:00.000Z","isChecked":false,"damageType":"MOISTURE_WATER",)"
        R"("damageCause":"WEARANDTEAR","damageZone":"Ceiling","materials":"Plasterboard","policyPayoutType":"SUDDEN",)"
        R"("codeCompliances":[{"id":"c1","code":"E2","category":"GENERAL","status":"COMPLIANT"}],)"
        R"("boundingBox":[0.1,0.2,0.75,1.0],"name":"Stain","severity":"moderate","fixMethod":"Replace",)"
        R"("fixArea":12.5,"description":"Water stain","explanation":"Leak above","detailsHtml":"<p>Stain</p>",)"
        R"("details":{"version":1,"surface":"damageItem.details","widgetApiVersion":2,"compilerVersion":"1.0",)"
        R"("source":"s","compiledBlob":"eHk=",)"
        R"("compiledSHA256":"769a4e6d0003189c7e96c5d9b7e810a0d11c3a12832527ec94b0f86d277f51ca",)"
        R"("bindings":["a"],"events":[],"widgets":["w"]},)"
        R"("detailsBodySHA256":"abc","detailsUpdatedAt":"2024-03-05T10:00:00.000","confidenceScore":0.8})";
    const DamageItemPtr item = readDamageItem(wire);
    // Comparing text rather than parsed values also holds the member order and the number format:
    // 1.0 in boundingBox must not shrink to 1. A new member in the wire text has to stand where
    // toJson writes it.
    EXPECT_EQ(item->toJson().dump(), wire);
    // The details time is written as held: a local time keeps no zone.
    EXPECT_FALSE(item->detailsUpdatedAt->isUtc());
}

TEST(DamageItemTest, MinimalItemAndEmptyLists) {
    // isChecked is true when absent and is written even then, while the other absent members are
    // left out.
    EXPECT_EQ(readDamageItem(R"({"id":"d1"})")->toJson().dump(), R"({"id":"d1","isChecked":true})");

    const auto item = readDamageItem(R"({"id":"d1","codeCompliances":[],"boundingBox":[],"lineItems":[]})");
    EXPECT_EQ(item->toJson().dump(), R"({"id":"d1","isChecked":true})");
    const AnyMap map = item->toMap();
    // The map tells apart what the JSON drops alike: an empty boundingBox becomes null, but empty
    // codeCompliances and lineItems stay as empty lists.
    EXPECT_TRUE(map.find("boundingBox")->isNull());
    EXPECT_EQ(*map.find("codeCompliances"), AnyValue(AnyList{}));
    EXPECT_EQ(*map.find("lineItems"), AnyValue(AnyList{}));
    EXPECT_EQ(item->status, std::nullopt);
}

TEST(DamageItemTest, LenientNumbers) {
    // Number texts are parsed and whole numbers widened. Anything else, a boolean or a list
    // included, gives no value instead of an error.
    const std::vector<std::pair<Json, std::optional<double>>> fixAreas = {
        {"12.5", 12.5}, {3, 3.0}, {"n/a", std::nullopt}, {true, std::nullopt}, {Json::array({1}), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [value, expected] : fixAreas) {
        EXPECT_EQ(readWith({{"fixArea", value}})->fixArea, expected) << value.dump();
    }
    // A whole number is written back as a real number.
    EXPECT_EQ(readWith({{"fixArea", 3}})->toJson()["fixArea"].dump(), "3.0");

    const std::vector<std::pair<Json, std::optional<double>>> scores = {
        {"0.8", 0.8}, {"high", std::nullopt}, {1, 1.0}, {nullptr, std::nullopt},
    };
    for (const auto& [value, expected] : scores) {
        EXPECT_EQ(readWith({{"confidenceScore", value}})->confidenceScore, expected) << value.dump();
    }
    // Here confidenceScore is stricter than fixArea: text that is no number gives null in both,
    // but a boolean throws.
    EXPECT_THROW(readWith({{"confidenceScore", true}}), TypeError);

    // Unreadable elements become 0.0 instead of being dropped, so five elements in give five out
    // and each coordinate keeps its position.
    EXPECT_EQ(readWith({{"boundingBox", Json::parse(R"([0.1,"0.2",null,"x",{}])")}})->boundingBox,
              (std::vector<double>{0.1, 0.2, 0.0, 0.0, 0.0}));
    // A box that is not a list is treated as absent and does not fail the item.
    EXPECT_EQ(readWith({{"boundingBox", "0.1,0.2"}})->boundingBox, std::nullopt);
    EXPECT_EQ(readWith({{"boundingBox", {{"x", 1}}}})->boundingBox, std::nullopt);
}

TEST(DamageItemTest, EnumerationsUpperCaseWithExactSeparators) {
    EXPECT_EQ(readWith({{"damageType", "moisture_water"}})->damageType, DamageType::moistureWater);
    // Only the case is adjusted before matching. "moisture_water" becomes MOISTURE_WATER and
    // matches, but with a space it matches nothing and falls back to abrasion.
    EXPECT_EQ(readWith({{"damageType", "moisture water"}})->damageType, DamageType::abrasion);
    EXPECT_EQ(readWith({{"damageType", "WATER"}})->damageType, DamageType::abrasion);
    // Null and absent stay empty on the item; the fallback is for text that is present but
    // unknown.
    EXPECT_EQ(readWith({{"damageType", nullptr}})->damageType, std::nullopt);
    EXPECT_EQ(readWith(Json::object())->damageType, std::nullopt);

    // The wire name is WEARANDTEAR, without separators, so upper-casing "WearAndTear" is enough,
    // while the spaced and underscored spellings fall back to accidental.
    EXPECT_EQ(readWith({{"damageCause", "WearAndTear"}})->damageCause, DamageCause::wearAndTear);
    EXPECT_EQ(readWith({{"damageCause", "wear and tear"}})->damageCause, DamageCause::accidental);
    EXPECT_EQ(readWith({{"damageCause", "WEAR_AND_TEAR"}})->damageCause, DamageCause::accidental);
    EXPECT_EQ(readWith({{"policyPayoutType", "sudden"}})->policyPayoutType, PolicyPayoutType::sudden);
    // The leading space is not trimmed, so this takes the fallback, gradual.
    EXPECT_EQ(readWith({{"policyPayoutType", " SUDDEN"}})->policyPayoutType, PolicyPayoutType::gradual);
    EXPECT_EQ(readWith({{"status", "pending"}})->status, ProcessingStatus::queued);

    // Called directly with no text, fromString gives the fallback. The null seen on an item above
    // therefore has to be decided before fromString is reached.
    EXPECT_EQ(DamageType::fromString(std::nullopt), DamageType::abrasion);
    EXPECT_EQ(DamageCause::fromString(std::nullopt), DamageCause::accidental);
    EXPECT_EQ(PolicyPayoutType::fromString(std::nullopt), PolicyPayoutType::gradual);
    // The three toString forms differ: damage types give a display label, the other two a
    // qualified name.
    EXPECT_EQ(DamageType(DamageType::expansionContraction).toString(), "Expansion & Contraction");
    EXPECT_EQ(DamageCause(DamageCause::wearAndTear).toString(), "DamageCause.wearAndTear");
    EXPECT_EQ(PolicyPayoutType(PolicyPayoutType::sudden).toString(), "PolicyPayoutType.sudden");
}

TEST(DamageItemTest, WrongKindsFailTheRead) {
    const std::vector<std::string> typeErrors = {
        R"({})",
        R"({"id":7})",
        R"({"id":"d1","isChecked":"true"})",
        R"({"id":"d1","name":5})",
        R"({"id":"d1","damageType":1})",
        R"({"id":"d1","codeCompliances":{"id":"c1"}})",
        R"({"id":"d1","codeCompliances":[1]})",
        R"({"id":"d1","codeCompliances":[{"id":2}]})",
        R"({"id":"d1","lineItems":"none"})",
        R"({"id":"d1","lineItems":[5]})",
        R"({"id":"d1","assessmentImage":"img1"})",
        R"({"id":"d1","detailsUpdatedAt":5})",
        R"({"id":"d1","status":3})",
        R"([])",
    };
    // Each text is valid JSON, so the TypeError comes from reading the model and not from the
    // parser. One bad nested element, such as the 1 in codeCompliances, fails the whole item.
    for (const auto& text : typeErrors) EXPECT_THROW(readDamageItem(text), TypeError) << text;
    // Text is the right kind for a time, so bad content gives FormatException, where the number 5
    // above gives TypeError.
    EXPECT_THROW(readDamageItem(R"({"id":"d1","detailsUpdatedAt":"soon"})"), FormatException);
    EXPECT_THROW(readDamageItem(R"({"id":"d1","createdAt":"soon"})"), FormatException);
}

TEST(DamageItemTest, HostileNestingFailsCleanly) {
    // A damage item's line item holding a damage item, over and over.
    Json json = {{"id", "deepest"}};
    // Each pass wraps the previous document in a line item and a new damage item, so 200 passes
    // give 201 damage items inside one another. The extra braces make lineItems a list of one
    // object.
    for (int i = 0; i < 200; ++i) json = {{"id", "d"}, {"lineItems", {{{"id", "l"}, {"damageItem", json}}}}};
    // The kinds are all right at each level, so the depth alone has to cause this exception.
    EXPECT_THROW(DamageItem::fromJson(json), FormatException);
}

TEST(DamageItemTest, DetailsAreReadLeniently) {
    const Json document = Json::parse(R"({"version":1,"surface":"damageItem.details","widgetApiVersion":2,)"
                                      R"("compilerVersion":"1.0","source":"s","compiledBlob":"eHk=",)"
                                      R"("compiledSHA256":"769a4e6d0003189c7e96c5d9b7e810a0d11c3a12832527ec94b0f86d277f51ca"})");
    EXPECT_EQ(readWith({{"details", document}})->details->surface, "damageItem.details");
    // The same document is also accepted as a string holding JSON text.
    EXPECT_EQ(readWith({{"details", document.dump()}})->details->surface, "damageItem.details");
    // Unusable details are dropped and the rest of the item is still read, unlike a wrong kind in
    // name or lineItems.
    for (const Json& bad : {Json("not json"), Json("  "), Json(5), Json({{"version", "one"}})}) {
        EXPECT_EQ(readWith({{"details", bad}})->details, std::nullopt) << bad.dump();
    }
}

TEST(DamageItemTest, NestedLineItemsAndImage) {
    const auto item = readDamageItem(R"({"id":"d1","lineItems":[{"id":"li1"},{"id":"li2"}],"assessmentImage":{"id":"img1"}})");
    ASSERT_TRUE(item->lineItems);
    ASSERT_EQ(item->lineItems->size(), 2u);
    EXPECT_EQ((*item->lineItems)[1]->id, "li2");
    ASSERT_TRUE(item->assessmentImage);
    EXPECT_EQ(item->assessmentImage->id, "img1");

    // Line items go back under the singular key.
    const Json json = item->toJson();
    EXPECT_FALSE(json.contains("lineItems"));
    ASSERT_TRUE(json.contains("lineItem"));
    // The parent embeds the same form that the child writes for itself.
    EXPECT_EQ(json["lineItem"][0], (*item->lineItems)[0]->toJson());
    EXPECT_EQ(json["assessmentImage"], item->assessmentImage->toJson());
}

TEST(DamageItemTest, MapFormAndLookup) {
    const auto item = readDamageItem(R"({"id":"d1","status":"QUEUED","damageType":"FIRE","description":"Scorched",)"
                           R"("boundingBox":[1,2],"detailsUpdatedAt":"2024-03-05T10:00:00Z"})");
    const AnyMap map = item->toMap();
    // The keys are compared in order, and they are present even where the item has no value, as
    // with damageCause. The base members errorMessage, createdAt and updatedAt are not among them.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{
                              "id", "status", "isChecked", "damageType", "damageCause", "damageZone",
                              "policyPayoutType", "codeCompliances", "boundingBox", "lineItems", "materials", "name",
                              "severity", "fixMethod", "fixArea", "description", "explanation", "detailsHtml",
                              "details", "detailsBodySHA256", "detailsUpdatedAt", "confidenceScore",
                              "assessmentImage"}));
    // Lookup gives typed values, not wire text: an enumeration, a list of doubles made from whole
    // numbers, a UTC time.
    EXPECT_EQ((*item)["damageType"], AnyValue(DamageType(DamageType::fire)));
    EXPECT_EQ((*item)["description"], AnyValue("Scorched"));
    EXPECT_EQ((*item)["boundingBox"], AnyValue(std::vector<double>{1.0, 2.0}));
    EXPECT_EQ((*item)["detailsUpdatedAt"], AnyValue(DateTime::utc(2024, 3, 5, 10)));
    EXPECT_TRUE((*item)["damageCause"].isNull());
    EXPECT_EQ((*item)["status"], AnyValue(ProcessingStatus(ProcessingStatus::queued)));
}

TEST(DamageItemTest, PartialUpdateChangesOnlyTheBaseFields) {
    const auto item = readDamageItem(R"({"id":"d1","name":"Stain"})");
    // name is ignored here although fromJson reads it. The wire text FAILED becomes errored.
    item->updateFromJson({{"name", "Other"}, {"status", "FAILED"}, {"errorMessage", "no"}});
    EXPECT_EQ(item->name, "Stain");
    EXPECT_EQ(item->status, ProcessingStatus::errored);
    EXPECT_EQ(item->errorMessage, "no");
}

TEST(DamageItemTest, ColourComesFromTheIdAndIsKept) {
    const auto first = readDamageItem(R"({"id":"d1"})");
    const auto again = readDamageItem(R"({"id":"d1"})");
    const auto other = readDamageItem(R"({"id":"d2"})");
    EXPECT_EQ(first->color(), getColor(16));
    EXPECT_EQ(first->color(), again->color());
    EXPECT_EQ(other->color(), getColor(5));
    // An empty id is still a valid source for a colour.
    EXPECT_EQ(readDamageItem(R"({"id":""})")->color(), getColor(12));

    // Worked out once: a later change of id keeps the colour.
    first->id = "d2";
    // The other item with id d2 has getColor(5), so getColor(16) here can only be the kept value.
    EXPECT_EQ(first->color(), getColor(16));
    EXPECT_FALSE(first->toJson().contains("color"));
}

}  // namespace
