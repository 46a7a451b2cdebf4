/*
 * Checks how Address is read from JSON and written back. Each test parses a literal, hands it to
 * fromJson and compares single fields, the dumped text of toJson or the exception thrown.
 * Comparing dumped text makes key order and number form part of the check. The full literal serves
 * as both input and expected output, so a new field must be added to it at the writer's position.
 */
#include "vondi_common/models/address.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {


// Every member, in the writer's order.
constexpr const char* kAddress = R"({"id":"a1","sourceId":"osm:42","houseNumber":"12","unitNumber":"3",)"
    R"("houseName":"Rose Cottage","streetName":"Elm Street","suburb":"Ponsonby","city":"Auckland",)"
    R"("state":"Auckland","postcode":"1011","country":"NZ","fullAddress":"3/12 Elm Street, Ponsonby, Auckland 1011",)"
    R"("displayAddress":"3/12 Elm Street","location":[-36.85,174.76],"building":"house","buildingLevels":2,)"
    R"("buildingMaterial":"timber","buildingColour":"white","buildingHeight":7.5,"buildingMinLevel":0,)"
    R"("buildingUse":"residential","roofMaterial":"tile","roofShape":"gabled","roofColour":"red","levels":2,)"
    R"("apartments":4,"constructionDate":"circa 1925","height":8.25,"maxLevel":1,"entrance":"main",)"
    R"("buildingArchitecture":"villa","buildingFireproof":false,"buildingFlats":4,"dataSource":"OpenStreetMap"})";

TEST(Address, RoundTripKeepsEveryKeyInOrder) {
    const Address address = Address::fromJson(parse(kAddress));
    EXPECT_EQ(address.toJson().dump(), kAddress);
    EXPECT_EQ(address.buildingLevels, 2);
    EXPECT_EQ(address.buildingFireproof, false);
}

TEST(Address, OnlyIdAndEmptyTexts) {
    // A null and a missing key read alike, as none, and neither is written back.
    EXPECT_EQ(Address::fromJson(parse(R"({"id":"a1","city":null,"location":null})")).toJson().dump(),
              R"({"id":"a1"})");
    // Only none is left out.
    EXPECT_EQ(Address::fromJson(parse(R"({"id":"a1","displayAddress":""})")).toJson().dump(),
              R"({"id":"a1","displayAddress":""})");
}

TEST(Address, HeightsTakeNumbersOrNumberText) {
    // Text that is not a number gives none here instead of an error, a leniency that levels, for
    // one, does not share.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {R"({"id":"a","buildingHeight":"7.5"})", 7.5},
        {R"({"id":"a","buildingHeight":"tall"})", std::nullopt},
        {R"({"id":"a","buildingHeight":9})", 9.0},
        {R"({"id":"a","buildingHeight":""})", std::nullopt},
    };
    for (const auto& [json, height] : cases) EXPECT_EQ(Address::fromJson(parse(json)).buildingHeight, height) << json;
    EXPECT_EQ(Address::fromJson(parse(R"({"id":"a","height":"3.25"})")).height, 3.25);
    // Number text is not kept as text: "4" is stored as a real and written as 4.0.
    EXPECT_EQ(Address::fromJson(parse(R"({"id":"a","buildingHeight":9,"height":"4"})")).toJson().dump(),
              R"({"id":"a","buildingHeight":9.0,"height":4.0})");
}

TEST(Address, LocationKeepsItsOrderAsReals) {
    // Whole numbers in the list become reals, and the pair is neither swapped nor sorted.
    const Address address = Address::fromJson(parse(R"({"id":"a","location":[-37,175]})"));
    EXPECT_EQ(address.location, (std::vector<double>{-37.0, 175.0}));
    EXPECT_EQ(address.toJson().dump(), R"({"id":"a","location":[-37.0,175.0]})");
}

TEST(Address, ReaderErrorsAreTypeErrors) {
    // A fractional level count is refused, not cut to 2. An array as buildingHeight fails,
    // although unreadable text there only gives none.
    const char* const cases[] = {
        R"("a1")",
        R"({})",
        R"({"id":null})",
        R"({"id":5})",
        R"({"id":"a","city":7})",
        R"({"id":"a","buildingLevels":2.5})",
        R"({"id":"a","levels":"2"})",
        R"({"id":"a","buildingFireproof":"yes"})",
        R"({"id":"a","location":"-36.8,174.7"})",
        R"({"id":"a","location":[-36.8,"174.7"]})",
        R"({"id":"a","buildingHeight":[7]})",
    };
    for (const char* json : cases) EXPECT_THROW(Address::fromJson(parse(json)), TypeError) << json;
}

}  // namespace
