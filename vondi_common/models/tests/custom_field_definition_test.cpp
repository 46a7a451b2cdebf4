#include "vondi_common/models/custom_field_definition.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

const char* const kDefinition =
    R"({"id":"cf1","createdAt":"2024-03-05T04:07:09.000Z","updatedAt":"2024-03-06T00:00:00.000Z",)"
    R"("name":"Priority","fieldType":"SINGLE_SELECT",)"
    R"("options":"[{\"id\":\"o1\",\"label\":\"High\",\"color\":\"#f00\"},{\"id\":\"o2\",\"label\":\"Low\"}]",)"
    R"("orderKey":3})";

TEST(CustomFieldDefinitionRecord, RoundTripIsByteExactAndOptionsReadFromTheirText) {
    const CustomFieldDefinition definition = CustomFieldDefinition::fromJson(Json::parse(kDefinition));
    EXPECT_EQ(definition.toJson().dump(), kDefinition);
    EXPECT_EQ(definition.fieldType, CustomFieldType::SINGLE_SELECT);
    EXPECT_EQ(definition.optionsList(),
              (std::vector<CustomFieldOption>{{"o1", "High", "#f00"}, {"o2", "Low", std::nullopt}}));
    EXPECT_EQ(definition.optionsList()[1].toJson().dump(), R"({"id":"o2","label":"Low"})");

    const AnyMap map = definition.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "createdAt", "updatedAt", "name", "fieldType", "options",
                                                    "orderKey"}));
    EXPECT_EQ(map.find("fieldType")->asEnum<CustomFieldType>(), CustomFieldType::SINGLE_SELECT);
    EXPECT_EQ(map.find("orderKey")->asInt(), 3);
}

TEST(CustomFieldDefinitionRecord, MissingValuesTakeDefaults) {
    const CustomFieldDefinition bare = CustomFieldDefinition::fromJson(Json::parse(R"({"fieldType":null})"));
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.toJson().dump(), R"({"id":"","name":"","fieldType":"TEXT"})");
    EXPECT_TRUE(bare.toMap().find("options")->isNull());
    EXPECT_TRUE(bare.optionsList().empty());
}

TEST(CustomFieldDefinitionRecord, TypeReadingTable) {
    const std::pair<const char*, CustomFieldType> cases[] = {
        {"TEXT", CustomFieldType::TEXT},
        {"number", CustomFieldType::NUMBER},
        {"Date", CustomFieldType::DATE},
        {"single_select", CustomFieldType::SINGLE_SELECT},
        {"MULTI_select", CustomFieldType::MULTI_SELECT},
        {"people", CustomFieldType::PEOPLE},
        {"", CustomFieldType::TEXT},
        {"SINGLE-SELECT", CustomFieldType::TEXT},
        {" PEOPLE", CustomFieldType::TEXT},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CustomFieldType::fromString(std::string(text)), expected) << text;
        const Json json = {{"fieldType", text}};
        EXPECT_EQ(CustomFieldDefinition::fromJson(json).fieldType, expected) << text;
    }
    EXPECT_EQ(CustomFieldType::fromString(std::nullopt), CustomFieldType::TEXT);
    EXPECT_EQ(CustomFieldType(CustomFieldType::MULTI_SELECT).toString(), "CustomFieldType.MULTI_SELECT");
    ASSERT_EQ(CustomFieldType::values().size(), 6u);
    EXPECT_EQ(CustomFieldType::values()[5].wireText(), "PEOPLE");
}

TEST(CustomFieldDefinitionRecord, WrongTypesFailTheRead) {
    const char* typeErrors[] = {
        R"([])",
        R"({"id":1})",
        R"({"name":false})",
        R"({"fieldType":3})",
        R"({"options":["a"]})",
        R"({"orderKey":"1"})",
        R"({"orderKey":1.5})",
        R"({"createdAt":5})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(CustomFieldDefinition::fromJson(Json::parse(json)), TypeError) << json;
    }
    EXPECT_THROW(CustomFieldDefinition::fromJson(Json::parse(R"({"updatedAt":"yesterday"})")), FormatException);
}

TEST(CustomFieldDefinitionRecord, UpdateKeepsNullNameAndTypeButClearsNullOptionsAndOrder) {
    CustomFieldDefinition definition = CustomFieldDefinition::fromJson(Json::parse(kDefinition));
    definition.updateFromJson(Json::parse(R"({"name":null,"fieldType":null,"options":null,"orderKey":null})"));
    EXPECT_EQ(definition.toJson().dump(),
              R"({"id":"cf1","createdAt":"2024-03-05T04:07:09.000Z","updatedAt":"2024-03-06T00:00:00.000Z",)"
              R"("name":"Priority","fieldType":"SINGLE_SELECT"})");

    definition.updateFromJson(
        Json::parse(R"({"id":"cf2","name":"Owner","fieldType":"people","orderKey":9,"updatedAt":null})"));
    EXPECT_EQ(definition.toJson().dump(),
              R"({"id":"cf2","createdAt":"2024-03-05T04:07:09.000Z","name":"Owner","fieldType":"PEOPLE",)"
              R"("orderKey":9})");

    // Absent keys leave the fields alone.
    definition.updateFromJson(Json::parse(R"({"options":"[]"})"));
    EXPECT_EQ(definition.name, "Owner");
    EXPECT_EQ(definition.options, "[]");
    EXPECT_EQ(definition.orderKey, 9);
    EXPECT_THROW(definition.updateFromJson(Json::parse(R"({"orderKey":"x"})")), TypeError);
}

TEST(CustomFieldDefinitionRecord, OptionsListIsEmptyWhenAnythingIsUnreadable) {
    const std::pair<std::optional<std::string>, std::size_t> cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {"not json", 0},
        {R"({"id":"o1","label":"A"})", 0},
        // Non-objects are skipped.
        {R"([1,{"id":"o1","label":"A"},"x",null])", 1},
        // One bad option empties the whole list.
        {R"([{"id":"o1","label":"A"},{"id":"o2"}])", 0},
        {R"([{"id":"o1","label":"A"},{"id":2,"label":"B"}])", 0},
        {R"([{"id":"o1","label":"A","color":7}])", 0},
        {R"([{"id":"o1","label":"A","color":null}])", 1},
        {std::string(200, '[') + std::string(200, ']'), 0},
    };
    for (const auto& [text, size] : cases) {
        CustomFieldDefinition definition("cf");
        definition.options = text;
        EXPECT_EQ(definition.optionsList().size(), size) << text.value_or("<none>");
    }
}

TEST(CustomFieldOptionRecord, ReadsAndWritesItsJson) {
    const CustomFieldOption option = CustomFieldOption::fromJson(Json::parse(R"({"label":"High","id":"o1"})"));
    EXPECT_EQ(option.toJson().dump(), R"({"id":"o1","label":"High"})");
    for (const char* json : {R"({"id":"o1"})", R"({"label":"x"})", R"({"id":null,"label":"x"})", R"("o1")"}) {
        EXPECT_THROW(CustomFieldOption::fromJson(Json::parse(json)), TypeError) << json;
    }
}

}  // namespace
