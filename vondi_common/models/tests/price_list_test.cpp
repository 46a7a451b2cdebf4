#include "vondi_common/models/price_list.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {


constexpr const char* kList =
    R"({"id":"pl1","name":"Trade rates 2025","description":"Preferred suppliers","priority":5,)"
    R"("priceBasis":"SELL","enforcement":"REQUIRED","validFrom":"2025-03-01T00:00:00.000Z",)"
    R"("validTo":"2025-03-31T00:00:00.000Z","customers":[{"id":"c1","name":"Acme"}],)"
    R"("assessments":[{"id":"a1","name":"Elm Street"},{"id":"a2","name":""}],"assessmentCount":2,"rateCount":140,)"
    R"("createdAt":"2025-01-01T08:00:00.000Z","updatedAt":"2025-02-01T08:00:00.000Z",)"
    R"("deletedAt":"2025-04-01T08:00:00.000Z","deleted":true})";

TEST(PriceList, RoundTripKeepsEveryKeyInOrder) {
    const PriceList list = PriceList::fromJson(parse(kList));
    EXPECT_EQ(list.toJson().dump(), kList);
    EXPECT_EQ(list.priceBasis, PriceBasis::sell);
    EXPECT_EQ(list.enforcement, PriceEnforcement::required);
    ASSERT_EQ(list.assessments.size(), 2u);
    EXPECT_EQ(list.assessments[1].id, "a2");
}

TEST(PriceList, DefaultsCountsAndDeletion) {
    // Customers are always written, assessments only when there are some.
    EXPECT_EQ(PriceList::fromJson(parse("{}")).toJson().dump(),
              R"({"id":"","name":"","priority":0,"priceBasis":"COST","enforcement":"PREFERRED","customers":[],)"
              R"("assessmentCount":0,"rateCount":0,"deleted":false})");

    const PriceList truncated =
        PriceList::fromJson(parse(R"({"priority":2.9,"assessmentCount":-1.5,"rateCount":7,"validFrom":""})"));
    EXPECT_EQ(truncated.priority, 2);
    EXPECT_EQ(truncated.assessmentCount, -1);
    EXPECT_EQ(truncated.rateCount, 7);
    EXPECT_EQ(truncated.validFrom, std::nullopt);

    const struct {
        const char* json;
        bool deleted;
    } deletion[] = {
        {R"({"deletedAt":"2025-04-01T00:00:00Z"})", true},
        {R"({"deletedAt":"2025-04-01T00:00:00Z","deleted":false})", false},
        {R"({"deletedAt":"2025-04-01T00:00:00Z","deleted":null})", true},
        {R"({"deletedAt":""})", false},
        {R"({"deleted":true})", true},
        {R"({})", false},
    };
    for (const auto& c : deletion) EXPECT_EQ(PriceList::fromJson(parse(c.json)).deleted, c.deleted) << c.json;
}

TEST(PriceList, EnumerationsMatchTheWireTextExactly) {
    const struct {
        std::optional<std::string> text;
        PriceBasis expected;
    } bases[] = {
        {"SELL", PriceBasis::sell}, {"sell", PriceBasis::cost}, {" SELL", PriceBasis::cost},
        {"COST", PriceBasis::cost}, {"", PriceBasis::cost},     {std::nullopt, PriceBasis::cost},
    };
    for (const auto& c : bases) EXPECT_EQ(PriceBasis::fromString(c.text), c.expected) << c.text.value_or("<none>");

    const struct {
        std::optional<std::string> text;
        PriceEnforcement expected;
    } enforcements[] = {
        {"REQUIRED", PriceEnforcement::required},
        {"required", PriceEnforcement::preferred},
        {"REQUIRED ", PriceEnforcement::preferred},
        {std::nullopt, PriceEnforcement::preferred},
    };
    for (const auto& c : enforcements) {
        EXPECT_EQ(PriceEnforcement::fromString(c.text), c.expected) << c.text.value_or("<none>");
    }

    EXPECT_EQ(PriceBasis(PriceBasis::sell).toString(), "PriceBasis.sell");
    EXPECT_EQ(PriceEnforcement(PriceEnforcement::required).toString(), "PriceEnforcement.required");
    EXPECT_EQ(PriceBasis(PriceBasis::sell).toJson(), Json("SELL"));

    const PriceList lower = PriceList::fromJson(parse(R"({"priceBasis":"sell","enforcement":"REQUIRED"})"));
    EXPECT_EQ(lower.priceBasis, PriceBasis::cost);
    EXPECT_EQ(lower.enforcement, PriceEnforcement::required);
}

TEST(PriceList, ReferencesSkipWhatIsNotAnObject) {
    EXPECT_TRUE(PriceList::fromJson(parse(R"({"customers":{"id":"c1","name":"Acme"}})")).customers.empty());
    EXPECT_TRUE(PriceList::fromJson(parse(R"({"customers":"c1"})")).customers.empty());

    const PriceList mixed = PriceList::fromJson(parse(R"({"customers":[{"id":"c1"},"c2",7,null,[]]})"));
    ASSERT_EQ(mixed.customers.size(), 1u);
    EXPECT_EQ(mixed.customers[0].id, "c1");
    EXPECT_EQ(mixed.customers[0].name, "");

    const std::vector<PriceListRef> refs = PriceList::refs(parse(R"([{"id":"a"},{"name":"B"}])"));
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].toJson().dump(), R"({"id":"","name":"B"})");
    EXPECT_TRUE(PriceList::refs(Json()).empty());
}

TEST(PriceList, ValidityIsByCalendarDayWithBothEndsIncluded) {
    // A zone far from UTC shows that each value is taken in its own zone.
    DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    PriceList march;
    march.validFrom = DateTime::local(2025, 3, 1);
    march.validTo = DateTime::local(2025, 3, 31);

    const struct {
        DateTime moment;
        bool valid;
        bool expired;
    } days[] = {
        {DateTime::local(2025, 3, 1), true, false},
        {DateTime::local(2025, 3, 1, 23, 59, 59, 999), true, false},
        {DateTime::local(2025, 3, 31, 23, 59, 59), true, false},
        {DateTime::local(2025, 2, 28, 23, 59, 59), false, false},
        {DateTime::local(2025, 4, 1), false, true},
        // Local 1 April 00:30 is still 31 March in UTC: a UTC moment goes by its UTC day.
        {DateTime::local(2025, 4, 1, 0, 30).toUtc(), true, false},
    };
    for (const auto& d : days) {
        EXPECT_EQ(march.isValidOn(d.moment), d.valid) << d.moment.toIso8601String();
        EXPECT_EQ(march.isExpiredOn(d.moment), d.expired) << d.moment.toIso8601String();
    }

    // A last day received as a UTC instant counts by its UTC date, even against
    // a local moment: local 1 April 10:00 comes before that instant, yet on a later day.
    const PriceList utcEnd = PriceList::fromJson(parse(R"({"validTo":"2025-03-31T23:00:00Z"})"));
    EXPECT_TRUE(utcEnd.isValidOn(DateTime::local(2025, 3, 31, 12)));
    EXPECT_FALSE(utcEnd.isValidOn(DateTime::local(2025, 4, 1, 10)));
    EXPECT_TRUE(utcEnd.isExpiredOn(DateTime::local(2025, 4, 1, 10)));

    const PriceList open;
    for (const DateTime& moment : {DateTime::utc(1900, 1, 1), DateTime::local(2099, 12, 31)}) {
        EXPECT_TRUE(open.isValidOn(moment));
        EXPECT_FALSE(open.isExpiredOn(moment));
    }
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

TEST(PriceListFilters, QueryOnlyForANonEmptyCustomer) {
    EXPECT_TRUE(PriceListFilters{}.toQueryParams().empty());
    EXPECT_TRUE(PriceListFilters{std::string()}.toQueryParams().empty());
    EXPECT_EQ(PriceListFilters{std::string("c-1")}.toQueryParams(), (QueryParameters{{"customer", "c-1"}}));
    EXPECT_EQ(PriceListFilters{std::string("c-1")}, PriceListFilters{std::string("c-1")});
    EXPECT_FALSE(PriceListFilters{std::string("c-1")} == PriceListFilters{});
}

TEST(PriceList, WrongTypesFailTheWholeRead) {
    const struct {
        const char* json;
        bool format;
    } cases[] = {
        {R"([])", false},
        {R"({"id":1})", false},
        {R"({"name":5})", false},
        {R"({"description":false})", false},
        {R"({"priority":"high"})", false},
        {R"({"rateCount":[]})", false},
        {R"({"priceBasis":1})", false},
        {R"({"enforcement":{}})", false},
        {R"({"deleted":1})", false},
        {R"({"validFrom":20250301})", false},
        {R"({"customers":[{"id":5}]})", false},
        {R"({"validTo":"end of March"})", true},
        {R"({"deletedAt":"yesterday"})", true},
        {R"({"priority":1e30})", true},
    };
    for (const auto& c : cases) {
        if (c.format) {
            EXPECT_THROW(PriceList::fromJson(parse(c.json)), FormatException) << c.json;
        } else {
            EXPECT_THROW(PriceList::fromJson(parse(c.json)), TypeError) << c.json;
        }
    }
}

}  // namespace

TEST(PriceListFilters, HashAgreesWithEqualityAndNamesTheCustomer) {
    const PriceListFilters a{.customer = std::string("c-1")};
    const PriceListFilters b{.customer = std::string("c-1")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, PriceListFilters{});
    EXPECT_NE(PriceListFilters{.customer = std::string()}, PriceListFilters{});
    EXPECT_EQ(a.toString(), "PriceListFilters(customer: c-1)");
    EXPECT_EQ(PriceListFilters{}.toString(), "PriceListFilters(customer: null)");
}
