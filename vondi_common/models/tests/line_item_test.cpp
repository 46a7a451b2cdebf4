#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vondi;

namespace {

std::string roundTrip(const char* json) { return readLineItem(json)->toJson().dump(); }

TEST(LineItemRead, EmptyObjectGivesDefaultsAndTheSmallestWireForm) {
    LineItemPtr item = readLineItem("{}");
    EXPECT_EQ(item->id, "");
    EXPECT_TRUE(item->isChecked);
    EXPECT_FALSE(item->isSelected);
    EXPECT_FALSE(item->codeCompliances.has_value());
    EXPECT_FALSE(item->cost().has_value());
    EXPECT_TRUE(item->childLineItems.empty() && item->assignedUser.empty() && item->measurements.empty());
    EXPECT_EQ(item->toJson().dump(), R"({"id":"","isChecked":true,"isSelected":false,"orderKey":null})");
    // Null truth values take the defaults too.
    LineItemPtr nulls = readLineItem(R"({"id":"a","isChecked":null,"isSelected":null,"orderKey":null})");
    EXPECT_TRUE(nulls->isChecked);
    EXPECT_FALSE(nulls->isSelected);
}

// Every key that survives a round trip, in the writer's order, with floats
// and whole numbers kept apart.
constexpr const char* kFull =
    R"({"id":"li1","status":"SUCCEEDED","errorMessage":"none","createdAt":"2024-03-05T04:07:09.120Z",)"
    R"("updatedAt":"2024-03-06T00:00:00.000Z","workflowStatusId":"wf1","isChecked":false,"isSelected":true,)"
    R"("name":"Plasterboard","lineItemType":"MATERIAL","costType":"MATERIALS",)"
    R"("costCode":{"id":"cc1","code":"100","costType":"LABOUR","description":"Walls","isTimeSheetCost":false,"active":true},)"
    R"("supplier":{"id":"s1","name":"Acme"},"ledgerCategoryRef":"L1","isLocked":true,"unitPrice":10.0,)"
    R"("quantity":3.0,"unit":"m2","pricingMode":"rateBased","margin":0.25,"discount":0.1,"cost":36.0,)"
    R"("costBeforeMargin":27.0,"codeCompliances":[{"id":"c1","code":"B1","category":"GENERAL","status":"REQUIRED"}],)"
    R"("explanation":"e","inclusions":"i","exclusions":"x","costExplanation":"ce","detailsHtml":"<p>d</p>",)"
    R"("detailsBodySHA256":"abc","detailsUpdatedAt":"2024-03-05T04:07:09.120456Z","qtyGrounding":"qg",)"
    R"("costGrounding":"cg","costSource":"cs","qtySource":"qs","sourceRef":"sr","locationRef":"lr",)"
    R"("groupCost":5.0,"description":"desc","confidenceScore":0.8,"materialName":"mn","brand":"b",)"
    R"("sourceUrl":"https://example.com/p","sourceName":"sn","recordEntries":[{"id":"e1"}],"pdfPageId":"p1",)"
    R"("extractedFromPdfPage":true,"pdfPageNumber":4,"pdfBoundingBox":[0.0,0.25,1.0,0.5],)"
    R"("pdfExtractionConfidence":0.9,"tags":"a,b","priority":"HIGH","customFieldValues":"{\"v\":1}",)"
    R"("orderKey":7,"timeStart":"2024-03-05","timeEnd":"2024-03-09","durationDays":4,"warningMessage":"w",)"
    R"("reviewStatus":"OPEN","timeSpent":1.5,"timeEstimated":8.0,"isTimerRunning":false,)"
    R"("citations":[{"id":"ct1","type":"document","fileId":"f1","pageNumber":2}],)"
    R"("measurements":[{"id":"m1","label":"Wall","value":12.5,"unit":"m2"}],)"
    R"("lastChange":{"before":1.0,"after":3.0,"seen":true},)"
    R"("editState":{"locked":true,"source":"agent","byName":null,"byUserId":null,"at":null},)"
    R"("findings":[{"type":"LUMP_SUM_NOT_SPLIT","madeOf":["labour","materials"]}]})";

TEST(LineItemRead, RoundTripIsByteExact) {
    EXPECT_EQ(roundTrip(kFull), Json::parse(kFull).dump());
    // Nested line items and the order of the tree keys.
    constexpr const char* tree =
        R"({"id":"g","isChecked":true,"isSelected":false,"lineItemType":"GROUP","cost":150.0,)"
        R"("parentLineItem":{"id":"p","isChecked":true,"isSelected":false,"orderKey":null},)"
        R"("childLineItems":[{"id":"c1","isChecked":true,"isSelected":false,"cost":100.0,"orderKey":1},)"
        R"({"id":"c2","isChecked":true,"isSelected":false,"cost":50.0,"orderKey":2}],)"
        R"("dependencyLineItems":[{"id":"d","isChecked":true,"isSelected":false,"orderKey":null}],"orderKey":null})";
    EXPECT_EQ(roundTrip(tree), Json::parse(tree).dump());
}

TEST(LineItemRead, NumbersTextsAndOptionalObjects) {
    LineItemPtr item = readLineItem(
        R"({"quantity":3,"confidenceScore":"0.8","pdfExtractionConfidence":1,"pdfBoundingBox":[0,0.25,1,0.5],)"
        R"("assessmentImage":{"location":"Kitchen"},"pdfPage":{"id":"p1"},"durationDays":2.9,)"
        R"("costType":"nonsense","details":"not json","facts":[1],"costCode":"cc","lastChange":7})");
    EXPECT_EQ(item->quantity, 3.0);
    EXPECT_EQ(item->confidenceScore, 0.8);
    EXPECT_EQ(item->pdfExtractionConfidence, 1.0);
    EXPECT_EQ(item->pdfBoundingBox, (std::vector<double>{0.0, 0.25, 1.0, 0.5}));
    // The photo has no id, so it is not read, but its location is kept.
    EXPECT_EQ(item->assessmentImage, nullptr);
    EXPECT_EQ(item->location, "Kitchen");
    // Without "pdfPageId" the page's id stands in.
    EXPECT_EQ(item->pdfPageId, "p1");
    ASSERT_NE(item->pdfPage, nullptr);
    EXPECT_EQ(item->durationDays, 2);
    // Lenient members give none instead of failing.
    EXPECT_FALSE(item->costType || item->details || item->facts || item->costCode || item->lastChange);
    const std::string written = item->toJson().dump();
    EXPECT_NE(written.find(R"("quantity":3.0)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("pdfBoundingBox":[0.0,0.25,1.0,0.5])"), std::string::npos) << written;
    EXPECT_EQ(written.find("location"), std::string::npos) << written;

    EXPECT_EQ(readLineItem(R"({"pdfPageId":"own","pdfPage":{"id":"p1"}})")->pdfPageId, "own");
    EXPECT_EQ(readLineItem(R"({"costType":"  LABOUR "})")->costType, CostType::labour);
}

TEST(LineItemRead, ListsFilterDropOrFailAsEachKeyDoes) {
    LineItemPtr item = readLineItem(
        R"({"assignedUser":[{"id":"u1","firstName":"Ann"},{"firstName":"no id"},{"id":null},"u3"],)"
        R"("recordEntries":[{"id":"e1","record":{"id":"r1"}},{"id":""},{"id":5},{"name":"x"}],)"
        R"("measurements":[{"id":"m1"},3,"x"],"findings":[null,{"type":"T"}]})");
    ASSERT_EQ(item->assignedUser.size(), 1u);
    EXPECT_EQ(item->assignedUser[0]->id, "u1");
    ASSERT_EQ(item->recordEntries.size(), 1u);
    EXPECT_EQ(item->recordEntries[0].recordId, "r1");
    ASSERT_EQ(item->measurements.size(), 1u);
    ASSERT_EQ(item->findings.size(), 1u);
    EXPECT_EQ(item->findings[0].type, "T");
    // Nested line items and the other strict lists do not skip.
    EXPECT_THROW(readLineItem(R"({"childLineItems":[{"id":"c"},3]})"), TypeError);
    EXPECT_THROW(readLineItem(R"({"recordEntries":["e1"]})"), TypeError);
    EXPECT_THROW(readLineItem(R"({"citations":[null]})"), TypeError);
}

TEST(LineItemRead, WronglyTypedMembersFailWithTheirError) {
    struct Case {
        const char* json;
        bool format;  // FormatException, else TypeError
    };
    const Case cases[] = {
        {R"([])", false},
        {R"({"id":5})", false},
        {R"({"status":3})", false},
        {R"({"name":5})", false},
        {R"({"isChecked":"yes"})", false},
        {R"({"quantity":"3"})", false},
        {R"({"orderKey":1.5})", false},
        {R"({"pdfPageNumber":1e2})", false},
        {R"({"durationDays":"3"})", false},
        {R"({"durationDays":1e300})", true},
        {R"({"durationDays":18446744073709551615})", true},
        {R"({"orderKey":18446744073709551615})", true},
        {R"({"createdAt":5})", false},
        {R"({"createdAt":"yesterday"})", true},
        {R"({"detailsUpdatedAt":"2024-13-45Tx"})", true},
        {R"({"timeStart":3})", false},
        {R"({"confidenceScore":"high"})", true},
        {R"({"confidenceScore":true})", false},
        {R"({"pdfBoundingBox":[1,"a"]})", false},
        {R"({"pdfBoundingBox":{}})", false},
        {R"({"codeCompliances":{}})", false},
        {R"({"damageItem":3})", false},
        {R"({"parentLineItem":"p1"})", false},
        {R"({"assessmentFile":[]})", false},
        {R"({"assignedUser":{"id":"u1"}})", false},
        {R"({"childLineItems":{}})", false},
        {R"({"assessmentImage":{"location":3}})", false},
        // A nested record's failure fails the whole read.
        {R"({"childLineItems":[{"id":"c","updatedAt":"soon"}]})", true},
        {R"({"parentLineItem":{"id":"p","name":1}})", false},
        {R"({"messages":[{"text":"no id"}]})", false},
    };
    for (const Case& c : cases) {
        if (c.format) {
            EXPECT_THROW(readLineItem(c.json), FormatException) << c.json;
        } else {
            EXPECT_THROW(readLineItem(c.json), TypeError) << c.json;
        }
    }
}

TEST(LineItemRead, HostileInputFailsCleanlyOrReads) {
    // A parent chain far deeper than any real reply: refused, not a stack overflow.
    Json deep = Json{{"id", "leaf"}};
    for (int i = 0; i < 100000; ++i) {
        Json outer = Json{{"id", std::to_string(i)}};
        outer["parentLineItem"] = std::move(deep);
        deep = std::move(outer);
    }
    EXPECT_THROW(LineItem::fromJson(deep), FormatException);
    // A failed deep read leaves the depth count balanced for the next one.
    EXPECT_NO_THROW(readLineItem(R"({"parentLineItem":{"id":"p"}})"));

    // Wide lists are read in a loop, not by recursion; a record takes some
    // 3.5 kB, so 20,000 children show it without a gigabyte of test memory.
    Json wide = Json{{"id", "group"}, {"childLineItems", Json::array()}};
    for (int i = 0; i < 20000; ++i) {
        wide["childLineItems"].push_back(Json{{"id", std::to_string(i)}, {"cost", 1}});
    }
    LineItemPtr group = LineItem::fromJson(wide);
    EXPECT_EQ(group->childLineItems.size(), 20000u);
    EXPECT_EQ(group->cost(), 20000.0);

    std::string huge(50 * 1024 * 1024, 'x');
    LineItemPtr big = LineItem::fromJson(Json{{"name", huge}});
    EXPECT_EQ(big->name->size(), huge.size());
}

TEST(LineItemCost, Cases) {
    struct Case {
        const char* json;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {R"({"unitPrice":10,"quantity":3,"discount":0.1,"margin":0.25})", 36.0},
        {R"({"unitPrice":10,"quantity":3,"margin":1.0})", 0.0},
        {R"({"unitPrice":10,"quantity":3,"margin":1.5})", 0.0},
        {R"({"quantity":3,"margin":0.2})", std::nullopt},
        {R"({"unitPrice":3})", std::nullopt},
        {R"({"unitPrice":10,"quantity":3,"cost":5})", 5.0},
        // Children win; product lines are not summed.
        {R"({"unitPrice":1,"quantity":1,"cost":9,"childLineItems":[{"cost":100},{"unitPrice":25,"quantity":2},)"
         R"({"lineItemType":"PRODUCT","cost":30}]})",
         150.0},
        // Children without a cost: the group's stored cost, then its own price.
        {R"({"cost":9,"childLineItems":[{"name":"a"},{"lineItemType":"PRODUCT","cost":30}]})", 9.0},
        {R"({"unitPrice":2,"quantity":4,"childLineItems":[{"name":"a"}]})", 8.0},
        // Nested groups sum recursively.
        {R"({"childLineItems":[{"childLineItems":[{"cost":1},{"cost":2}]},{"cost":4}]})", 7.0},
    };
    for (const Case& c : cases) {
        auto cost = readLineItem(c.json)->cost();
        ASSERT_EQ(cost.has_value(), c.expected.has_value()) << c.json;
        if (cost) {
            EXPECT_NEAR(*cost, *c.expected, 1e-9) << c.json;
        }
    }
    // The wire form carries the computed value.
    EXPECT_NE(roundTrip(R"({"cost":5})").find(R"("cost":5.0)"), std::string::npos);
    LineItem group("g");
    group.storedCost = 1;
    group.childLineItems = {readLineItem(R"({"cost":2})"), readLineItem(R"({"cost":3})")};
    EXPECT_EQ(group.toJson()["cost"], 5.0);
    EXPECT_EQ(group["cost"].asDouble(), 5.0);
}

TEST(LineItemMaps, ToMapKeysAndLookups) {
    LineItemPtr item = readLineItem(kFull);
    const AnyMap map = item->toMap();
    const std::vector<std::string> keys = map.keys();
    // The base keys, then the record's own 64.
    ASSERT_EQ(keys.size(), 5u + 64u);
    EXPECT_EQ(keys[0], "id");
    EXPECT_EQ(keys[5], "isChecked");
    EXPECT_EQ(keys.back(), "citations");
    EXPECT_TRUE(map.contains("detailsBodySha256"));
    EXPECT_FALSE(map.contains("detailsBodySHA256"));
    EXPECT_EQ((*item)["costType"].asEnum<CostType>(), CostType::materials);
    EXPECT_EQ((*item)["cost"].asDouble(), 36.0);
    EXPECT_EQ((*item)["timeStart"].asDateTime(), DateTime::local(2024, 3, 5));
    EXPECT_TRUE((*item)["brand"].isString());
    EXPECT_EQ((*item)["orderKey"].asInt(), 7);
    // Fields without a map key are not reachable by name.
    for (const char* hidden : {"workflowStatusId", "supplier", "measurements", "findings", "location"}) {
        EXPECT_TRUE((*item)[hidden].isNull()) << hidden;
    }
    // Unset fields are present as null.
    EXPECT_TRUE(readLineItem("{}")->toMap().find("name")->isNull());
}

TEST(LineItemMaps, RoundTripDropsWhatTheWireFormDoesNotCarry) {
    LineItemPtr item = readLineItem(
        R"({"id":"a","assessmentImage":{"location":"Hall"},"facts":{"why":"because"},)"
        R"("createdBy":{"id":"u1"},"relatedAssessment":{"id":"as1"},"codeCompliances":[],)"
        R"("unitPrice":2,"quantity":3})");
    EXPECT_TRUE(item->location && item->facts && item->createdBy && item->relatedAssessment);
    EXPECT_TRUE(item->codeCompliances && item->codeCompliances->empty());
    LineItemPtr again = LineItem::fromJson(item->toJson());
    EXPECT_FALSE(again->location || again->facts || again->createdBy || again->relatedAssessment);
    EXPECT_FALSE(again->codeCompliances.has_value());
    EXPECT_EQ(again->storedCost, 6.0);
    EXPECT_EQ(*item, *again);
}

}  // namespace
