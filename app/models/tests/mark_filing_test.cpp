#include "app/models/mark_filing.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

TEST(MarkFiling, WritesTheBodyByMode) {
    MarkFiling into;
    into.mode = MarkFilingMode::intoItem;
    into.lineItemId = "li-1";
    EXPECT_EQ(into.toJson().dump(), R"({"mode":"into_item","lineItemId":"li-1"})");

    MarkFiling heightOnly = into;
    heightOnly.height = 2400;
    EXPECT_EQ(heightOnly.toJson().dump(),
              R"({"mode":"into_item","lineItemId":"li-1","component":{"z":{"height_mm":2400.0,"basis":"person"}}})");

    MarkFiling sibling;
    sibling.mode = MarkFilingMode::likeSibling;
    sibling.kind = MarkKind::opening;
    sibling.width = 89.5;
    sibling.placement = MarkPlacement::edge;
    EXPECT_EQ(sibling.toJson().dump(),
              R"({"mode":"like_sibling","siblingId":null,"component":{"kind":"opening",)"
              R"("section":{"width_mm":89.5,"basis":"person"}},"placement":"edge"})");

    MarkFiling fresh;
    fresh.mode = MarkFilingMode::newItem;
    fresh.name = "Wall framing";
    fresh.unit = "m";
    EXPECT_EQ(fresh.toJson().dump(), R"({"mode":"new_item","name":"Wall framing","parentId":null,"unit":"m"})");
}

TEST(MarkFilingResult, ReadsTheReplyAndRefusesWrongTypes) {
    const MarkFilingResult result = MarkFilingResult::fromJson(Json::parse(R"({
      "message": "Filed", "reading": {"value": 3, "unit": "m2"}, "notes": ["n"],
      "rows": [{"lineItemName": "Wall", "item": "Stud", "unit": "m", "value": null, "formula": "a*b",
                "heightWritten": ["2.4"], "lineItemId": "li"}],
      "removed": [{"item": "Old", "lineItemNames": ["x"]}],
      "annotationId": "0x1", "groupName": "G", "preview": true
    })"));
    EXPECT_EQ(result.message, "Filed");
    ASSERT_TRUE(result.reading);
    EXPECT_EQ(result.reading->value, 3.0);
    EXPECT_EQ(result.reading->unit, "m2");
    EXPECT_TRUE(result.lineItemIds.empty());
    EXPECT_EQ(result.rows[0].value, std::nullopt);
    EXPECT_EQ(result.rows[0].formula, "a*b");
    EXPECT_EQ(result.removed[0].value, 0.0);
    EXPECT_EQ(result.removed[0].lineItemNames, std::vector<std::string>{"x"});

    EXPECT_FALSE(MarkFilingResult::fromJson(Json::parse(R"({"reading": 3})")).reading);
    EXPECT_EQ(MarkFilingResult::fromJson(Json::object()).message, "");

    const char* typeErrors[] = {
        R"({"notes": ["a", 1]})",
        R"({"lineItemIds": "li"})",
        R"({"reading": {"unit": "m"}})",
        R"({"reading": {"value": "3"}})",
        R"({"message": 1})",
        R"({"preview": "yes"})",
        R"({"groupName": 2})",
        R"({"rows": [{"value": "1"}]})",
        R"({"rows": ["r"]})",
        R"({"removed": [{"value": true}]})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(MarkFilingResult::fromJson(Json::parse(json)), vondi::TypeError) << json;
    }
}
