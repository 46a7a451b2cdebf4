#include "vondi_common/models/product.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace vondi;

namespace {

constexpr const char* kFullProduct =
    R"({"id":"p1","sourceId":"s-9","sourceSite":"bunnings.co.nz","country":"NZ","name":"Pine 90x45",)"
    R"("brand":"Pinex","category":"Timber","price":12.5,"stock":40,"listType":"RATE","url":"https://shop.example/p",)"
    R"("description":"H3.2 treated","specifications":"MSG8","citation":"Catalogue p4","reason":"Cheapest",)"
    R"("imageUrl":"https://img.example/p.png","unit":"m","company_id":"co-1","supplierId":"sup-1",)"
    R"("supplierName":"Timber Co","source":"catalogue","sourceRef":"row 12","observedAt":"2025-02-03T04:05:06.000Z",)"
    R"("priceListId":"pl-1","priceListName":"Trade","itemCode":"PX-9045","costCodeId":"cc-1",)"
    R"("costCodeName":"Framing","createdAt":"2025-01-01T00:00:00.000Z","updatedAt":"2025-01-02T00:00:00.000Z",)"
    R"("deletedAt":"2025-01-03T00:00:00.000Z"})";

TEST(Product, RoundTripsEveryMemberInWireOrder) {
    const Product product = Product::fromJson(parse(kFullProduct));
    EXPECT_EQ(product.toJson().dump(), kFullProduct);
    EXPECT_EQ(Product::fromJson(product.toJson()).toJson().dump(), kFullProduct);

    // The map form names every key, unset ones as null, and serves lookup by name.
    const AnyMap map = Product("p2").toMap();
    EXPECT_EQ(map.size(), 31u);
    EXPECT_EQ(map.keys().front(), "id");
    EXPECT_TRUE(map.find("costCodeName")->isNull());
    EXPECT_EQ(product["unit"], AnyValue("m"));
    EXPECT_TRUE(product["observedAt"].isDateTime());
}

TEST(Product, AnIdAloneWritesOnlyTheId) {
    EXPECT_EQ(Product("p1").toJson().dump(), R"({"id":"p1"})");
    EXPECT_EQ(Product::fromJson(parse(R"({"id":"p1","name":null,"stock":null})")).toJson().dump(), R"({"id":"p1"})");
}

TEST(Product, ReaderNeedsATextIdAndTypedMembers) {
    for (const char* text : {R"({})", R"({"id":null})", R"({"id":5})", R"({"id":"p","name":3})",
                             R"({"id":"p","stock":"4"})", R"({"id":"p","price":true})", R"([])"}) {
        EXPECT_THROW(Product::fromJson(parse(text)), TypeError) << text;
    }
    EXPECT_THROW(Product::fromJson(parse(R"({"id":"p","observedAt":"yesterday"})")), FormatException);
    EXPECT_EQ(Product::fromJson(parse(R"({"id":"p","observedAt":""})")).observedAt, std::nullopt);
}

// The reader and the partial update differ on numbers; both drop empty cost codes.
TEST(Product, ReaderAgainstPartialUpdate) {
    using Check = std::function<void(const Product&)>;
    const auto price = [](std::optional<double> v) -> Check {
        return [v](const Product& p) { EXPECT_EQ(p.price, v); };
    };
    const auto stock = [](std::optional<std::int64_t> v) -> Check {
        return [v](const Product& p) { EXPECT_EQ(p.stock, v); };
    };
    const auto costCode = [](std::optional<std::string> v) -> Check {
        return [v](const Product& p) { EXPECT_EQ(p.costCodeId, v); };
    };
    const Check fails;
    const struct {
        const char* members;
        Check read;    // fromJson of {"id":"p1", members}; empty: the read fails
        Check update;  // updateFromJson of {members} on the full product
    } cases[] = {
        {R"("price":12)", price(12.0), price(12.0)},
        {R"("price":"12.50")", fails, price(12.5)},
        {R"("price":"cheap")", fails, price(std::nullopt)},
        {R"("price":null)", price(std::nullopt), price(std::nullopt)},
        {R"("stock":3)", stock(3), stock(3)},
        {R"("stock":3.9)", fails, stock(3)},
        {R"("stock":-3.9)", fails, stock(-3)},
        {R"("stock":"3.9")", fails, stock(std::nullopt)},
        {R"("stock":" 7 ")", fails, stock(7)},
        {R"("costCodeId":"")", costCode(std::nullopt), costCode(std::nullopt)},
        {R"("costCodeId":42)", costCode(std::nullopt), costCode(std::nullopt)},
        {R"("costCodeId":" ")", costCode(" "), costCode(" ")},
        {R"("priceListId":null)",
         [](const Product& p) { EXPECT_EQ(p.priceListId, std::nullopt); },
         [](const Product& p) {
             EXPECT_EQ(p.priceListId, std::nullopt);
             EXPECT_EQ(p.priceListName, "Trade");
         }},
        {R"("priceListId":"pl-2","priceListName":"Retail")",
         [](const Product& p) { EXPECT_EQ(p.priceListName, "Retail"); },
         [](const Product& p) {
             Product expected = Product::fromJson(parse(kFullProduct));
             expected.priceListId = "pl-2";
             expected.priceListName = "Retail";
             EXPECT_EQ(p.toJson().dump(), expected.toJson().dump());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        const Json members = parse(std::string("{") + c.members + "}");
        const Json withId = parse(std::string(R"({"id":"p1",)") + c.members + "}");
        if (c.read) {
            c.read(Product::fromJson(withId));
        } else {
            EXPECT_THROW(Product::fromJson(withId), TypeError);
        }
        Product updated = Product::fromJson(parse(kFullProduct));
        updated.updateFromJson(members);
        c.update(updated);
        EXPECT_EQ(updated.name, "Pine 90x45");  // keys that are absent stay
    }

    Product product = Product::fromJson(parse(kFullProduct));
    EXPECT_THROW(product.updateFromJson(parse(R"({"price":true})")), TypeError);
    EXPECT_THROW(product.updateFromJson(parse(R"({"stock":[]})")), TypeError);
}

TEST(Product, OwningCompanyTravelsInSnakeCaseEverywhere) {
    Product product = Product::fromJson(parse(R"({"id":"p1","company_id":"co-1","companyId":"ignored"})"));
    EXPECT_EQ(product.companyId, "co-1");
    EXPECT_EQ(product.toJson().dump(), R"({"id":"p1","company_id":"co-1"})");
    EXPECT_EQ(*product.toMap().find("company_id"), AnyValue("co-1"));
    EXPECT_FALSE(product.toMap().contains("companyId"));
    product.updateFromJson(parse(R"({"companyId":"co-x"})"));
    EXPECT_EQ(product.companyId, "co-1");
    product.updateFromJson(parse(R"({"company_id":"co-2"})"));
    EXPECT_EQ(product.companyId, "co-2");
}

}  // namespace
