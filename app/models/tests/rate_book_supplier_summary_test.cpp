#include "app/models/rate_book_supplier_summary.h"
#include "app/models/tests/record_read_table.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::model_testing;

TEST(RateBookSupplierSummary, ReadsCountsAndSkipsElementsThatAreNotObjects) {
    RateBookSupplierSummary summary;
    summary.total = 12;
    summary.unattributed = 3;
    summary.sources = {{"manual", 4}, {"", 0}};
    SupplierRateCoverage supplier;
    supplier.supplierId = "s1";
    supplier.supplierName = "Acme";
    supplier.count = 9;
    supplier.preferenceRank = 2;
    supplier.preferenceScope = {"timber", "1"};
    supplier.lastObservedAt = vondi::DateTime::utc(2026, 5, 1, 8);
    summary.suppliers = {supplier};

    expectReadings<RateBookSupplierSummary>({
        {R"({"total":12.9,"unattributed":3,"sources":[{"source":"manual","count":4.5},5,{}],
             "suppliers":["x",{"supplierId":"s1","supplierName":"Acme","count":9,"preferenceRank":2.2,
             "preferenceScope":["timber",1],"lastObservedAt":"2026-05-01T08:00:00Z"}]})",
         summary},
        {R"({})", RateBookSupplierSummary{}},
        {R"({"total":"12"})", typeError},
        {R"({"sources":{"source":"manual"}})", typeError},
        {R"({"sources":[{"count":"4"}]})", typeError},
        {R"({"suppliers":[{"supplierName":5}]})", typeError},
        {R"({"suppliers":[{"preferred":"yes"}]})", typeError},
    });
}

TEST(SupplierRateCoverage, DefaultsAndTimesThatDoNotParse) {
    const SupplierRateCoverage bare = SupplierRateCoverage::fromJson(vondi::Json::parse(R"({"lastObservedAt":"soon"})"));
    EXPECT_TRUE(bare.contactExists);
    EXPECT_FALSE(bare.preferred);
    EXPECT_EQ(bare.preferenceRank, std::nullopt);
    EXPECT_EQ(bare.lastObservedAt, std::nullopt);
    EXPECT_EQ(SupplierRateCoverage::fromJson(vondi::Json::parse(R"({"lastObservedAt":17})")).lastObservedAt, std::nullopt);
    EXPECT_FALSE(SupplierRateCoverage::fromJson(vondi::Json::parse(R"({"contactExists":false})")).contactExists);
}
