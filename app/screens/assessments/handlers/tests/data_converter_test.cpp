// Damage tags and image data as the chips and the image viewer show them,
// and the line-item create body.
#include "app/screens/assessments/handlers/damage_item_handler.h"
#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "engine/async/clock.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::DamageItemHandler;
using quillory::DamageTag;
using quillory::DataConverter;
using vondi::Json;

vondi::DamageItemPtr damage(Json json) { return vondi::DamageItem::fromJson(json); }

std::vector<int> keysOf(const std::vector<DamageTag>& tags) {
    std::vector<int> out;
    for (const auto& tag : tags) out.push_back(tag.key);
    return out;
}

TEST(DamageTagList, SuddenPayoutsFirstKeyedByListPosition) {
    const struct {
        std::vector<std::optional<std::string>> payouts;
        std::vector<int> keys;
    } cases[] = {
        {{"GRADUAL", "SUDDEN"}, {1, 0}},
        // A missing payout counts as gradual; equal ranks keep their order.
        {{std::nullopt, "SUDDEN", "GRADUAL", "SUDDEN"}, {1, 3, 0, 2}},
        {{"SUDDEN", "SUDDEN"}, {0, 1}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<vondi::DamageItemPtr> items;
        for (std::size_t i = 0; i < c.payouts.size(); ++i) {
            Json json = Json::object({{"id", "d" + std::to_string(i)}});
            if (c.payouts[i]) json["policyPayoutType"] = *c.payouts[i];
            items.push_back(damage(json));
        }
        const auto tags = DataConverter::convertToDamageTagList(items);
        EXPECT_EQ(keysOf(tags), c.keys);
        // Each tag names the item at its key.
        for (const auto& tag : tags) EXPECT_EQ(tag.id, items[static_cast<std::size_t>(tag.key)]->id);
    }
}

TEST(DamageTagList, TheFirstChipOfGradualThenSuddenSelectsTheSecondItem) {
    std::vector<vondi::DamageItemPtr> items{damage(Json::object({{"id", "g"}, {"policyPayoutType", "GRADUAL"}})),
                                            damage(Json::object({{"id", "s"}, {"policyPayoutType", "SUDDEN"}}))};
    const auto tags = DataConverter::convertToDamageTagList(items);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(DamageItemHandler::findDamageItemByTag(tags[0], items)->id, "s");
    // The selected item's chip is the one marked.
    EXPECT_TRUE(DataConverter::getSelectedDamageTag(items[1], items) == tags[0]);
    EXPECT_FALSE(DataConverter::getSelectedDamageTag(items[1], items) == tags[1]);
}

TEST(DamageTag, FieldsFromTheItem) {
    const struct {
        Json item;
        int index;
        std::string title, type, severity, description;
    } cases[] = {
        {Json::object({{"id", "d1"}}), 2, "Damage 3", "Unknown", "Unknown", ""},
        {Json::object({{"id", "d1"}, {"name", ""}}), 2, "Damage 3", "Unknown", "Unknown", ""},
        {Json::object({{"id", "d1"}, {"name", "Crack"}, {"damageType", "EXPANSION_CONTRACTION"},
                       {"severity", "High"}, {"description", "Wide"}}),
         0, "Crack", "expansionContraction", "High", "Wide"},
        {Json::object({{"id", "d1"}, {"damageType", "MOISTURE_WATER"}}), 0, "Damage 1", "moistureWater", "Unknown",
         ""},
        {Json::object({{"id", "d1"}, {"damageType", "FIRE"}}), 4, "Damage 5", "fire", "Unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.dump());
        auto item = damage(c.item);
        const DamageTag tag = DataConverter::convertToDamageTag(*item, c.index);
        EXPECT_EQ(tag.key, c.index);
        EXPECT_EQ(tag.id, "d1");
        EXPECT_EQ(tag.title, c.title);
        EXPECT_EQ(tag.type, c.type);
        EXPECT_EQ(tag.severity, c.severity);
        EXPECT_EQ(tag.description, c.description);
        EXPECT_DOUBLE_EQ(tag.confidence, 0.85);
        EXPECT_EQ(tag.color.rgb(), item->color().rgb());
        EXPECT_FALSE(tag.payoutType.has_value());
    }
}

TEST(DamageTag, EqualByKeyAlone) {
    DamageTag a{.key = 1, .id = "x", .title = "A"};
    DamageTag b{.key = 1, .id = "y", .title = "B"};
    DamageTag c{.key = 2, .id = "x", .title = "A"};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

TEST(DamageTag, SelectedTagAndLookUpByKey) {
    std::vector<vondi::DamageItemPtr> items{damage(Json::object({{"id", "a"}})), damage(Json::object({{"id", "b"}}))};
    // By id: another record of the same item is found at its position.
    auto sameAsB = damage(Json::object({{"id", "b"}, {"name", "other copy"}}));
    auto selected = DataConverter::getSelectedDamageTag(sameAsB, items);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->key, 1);
    EXPECT_EQ(selected->title, "other copy") << "the tag of the item given, at its position in the list";
    EXPECT_FALSE(DataConverter::getSelectedDamageTag(nullptr, items));
    EXPECT_FALSE(DataConverter::getSelectedDamageTag(damage(Json::object({{"id", "zz"}})), items));

    for (const auto& [key, id] : std::vector<std::pair<int, std::string>>{{0, "a"}, {1, "b"}, {-1, ""}, {2, ""}}) {
        auto found = DamageItemHandler::findDamageItemByTag(DamageTag{.key = key}, items);
        EXPECT_EQ(found ? found->id : "", id) << key;
    }
}

TEST(ImageData, BareImageAndFullImage) {
    auto bare = vondi::AssessmentImage::fromJson(Json::object({{"id", "p1"}}));
    const auto data = DataConverter::convertToImageData(*bare);
    EXPECT_EQ(data.url, "/placeholder.jpg");
    EXPECT_DOUBLE_EQ(data.authenticity, 95);
    EXPECT_FALSE(data.isChecked);
    EXPECT_EQ(data.source, "User");
    EXPECT_EQ(data.date, "Unknown");

    auto full = vondi::AssessmentImage::fromJson(
        Json::object({{"id", "p2"},
                      {"image", Json::object({{"id", "o1"}, {"key", "p2.jpg"}, {"url", "https://files.example/p2.jpg"}})},
                      {"authenticity", 42.5},
                      {"isChecked", true}}));
    const auto fullData = DataConverter::convertToImageData(*full);
    EXPECT_EQ(fullData.url, "https://files.example/p2.jpg");
    EXPECT_DOUBLE_EQ(fullData.authenticity, 42.5);
    EXPECT_TRUE(fullData.isChecked);
}

TEST(ImageData, DateIsTheLocalCalendarDay) {
    struct ZoneReset {
        ~ZoneReset() { vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt); }
    } reset;
    auto image = vondi::AssessmentImage::fromJson(Json::object({{"id", "p1"}, {"createdAt", "2026-03-01T23:30:00Z"}}));
    vondi::DateTime::setLocalTimeZoneForTesting("+05:00");
    EXPECT_EQ(DataConverter::convertToImageData(*image).date, "2026-03-02");
    vondi::DateTime::setLocalTimeZoneForTesting("UTC");
    EXPECT_EQ(DataConverter::convertToImageData(*image).date, "2026-03-01");
}

TEST(LineItemCreateBody, KeysInOrderWithDefaults) {
    const struct {
        Json item;
        std::string body;
    } cases[] = {
        {Json::object({{"id", "l1"}, {"name", "Wall"}, {"lineItemType", "LABOUR"}, {"description", "Patch"}}),
         R"({"name":"Wall","lineItemType":"LABOUR","description":"Patch","quantity":0,"unit":"hours",)"
         R"("unitPrice":null,"margin":null,"discount":null,"isChecked":true})"},
        {Json::object({{"id", "l1"}, {"lineItemType", "overhead"}}),
         R"({"name":null,"lineItemType":"overhead","description":null,"quantity":0,"unit":"%",)"
         R"("unitPrice":null,"margin":null,"discount":null,"isChecked":true})"},
        {Json::object({{"id", "l1"}, {"name", "Tiles"}, {"lineItemType", "MATERIALS"}, {"quantity", 3.5},
                       {"unitPrice", 12.0}, {"margin", 0.2}, {"discount", 0.1}}),
         R"({"name":"Tiles","lineItemType":"MATERIALS","description":null,"quantity":3.5,"unit":"each",)"
         R"("unitPrice":12.0,"margin":0.2,"discount":0.1,"isChecked":true})"},
        {Json::object({{"id", "l1"}, {"unit", "m2"}, {"lineItemType", "LABOUR"}}),
         R"({"name":null,"lineItemType":"LABOUR","description":null,"quantity":0,"unit":"m2",)"
         R"("unitPrice":null,"margin":null,"discount":null,"isChecked":true})"},
    };
    for (const auto& c : cases) {
        auto item = vondi::LineItem::fromJson(c.item);
        EXPECT_EQ(quillory::buildLineItemCreateData(*item, nullptr).dump(), c.body);
    }
}

TEST(LineItemCreateBody, ModifiedByOnlyWithAUserAtOneUtcTime) {
    engine::ScopedVirtualClock clock;
    clock->advance(std::chrono::minutes(90));
    auto item = vondi::LineItem::fromJson(Json::object({{"id", "l1"}, {"name", "Wall"}}));
    vondi::User user("u7", std::string("u7@example.com"), std::nullopt, std::nullopt, vondi::UserType::contractor);
    const Json body = quillory::buildLineItemCreateData(*item, &user);
    ASSERT_TRUE(body.contains("modifiedBy"));
    EXPECT_EQ(body["modifiedBy"].dump(),
              R"([{"user":{"id":"u7"},"createdAt":"2026-01-01T01:30:00.000Z","updatedAt":"2026-01-01T01:30:00.000Z"}])");
    // Last, after "isChecked".
    std::string last;
    for (const auto& [key, value] : body.items()) last = key;
    EXPECT_EQ(last, "modifiedBy");
    EXPECT_FALSE(quillory::buildLineItemCreateData(*item, nullptr).contains("modifiedBy"));
}

}  // namespace
