#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/tests/line_item_paths.h"
#include "vondi_common/models/tests/record_fixtures.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/json_text_writer.h"

#include <chrono>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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

// Nested line items and the order of the tree keys.
constexpr const char* kTree =
    R"({"id":"g","isChecked":true,"isSelected":false,"lineItemType":"GROUP","cost":150.0,)"
    R"("parentLineItem":{"id":"p","isChecked":true,"isSelected":false,"orderKey":null},)"
    R"("childLineItems":[{"id":"c1","isChecked":true,"isSelected":false,"cost":100.0,"orderKey":1},)"
    R"({"id":"c2","isChecked":true,"isSelected":false,"cost":50.0,"orderKey":2}],)"
    R"("dependencyLineItems":[{"id":"d","isChecked":true,"isSelected":false,"orderKey":null}],"orderKey":null})";

TEST(LineItemRead, RoundTripIsByteExact) {
    EXPECT_EQ(roundTrip(kFull), Json::parse(kFull).dump());
    EXPECT_EQ(roundTrip(kTree), Json::parse(kTree).dump());
}

constexpr const char* kLoose =
    R"({"quantity":3,"confidenceScore":"0.8","pdfExtractionConfidence":1,"pdfBoundingBox":[0,0.25,1,0.5],)"
    R"("assessmentImage":{"location":"Kitchen"},"pdfPage":{"id":"p1"},"durationDays":2.9,)"
    R"("costType":"nonsense","details":"not json","facts":[1],"costCode":"cc","lastChange":7})";

TEST(LineItemRead, NumbersTextsAndOptionalObjects) {
    LineItemPtr item = readLineItem(kLoose);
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

constexpr const char* kFiltered =
    R"({"assignedUser":[{"id":"u1","firstName":"Ann"},{"firstName":"no id"},{"id":null},"u3"],)"
    R"("recordEntries":[{"id":"e1","record":{"id":"r1"}},{"id":""},{"id":5},{"name":"x"}],)"
    R"("measurements":[{"id":"m1"},3,"x"],"findings":[null,{"type":"T"}]})";

TEST(LineItemRead, ListsFilterDropOrFailAsEachKeyDoes) {
    LineItemPtr item = readLineItem(kFiltered);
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

struct WrongTypeCase {
    const char* json;
    bool format;  // FormatException, else TypeError
};
const WrongTypeCase kWrongTypeCases[] = {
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

TEST(LineItemRead, WronglyTypedMembersFailWithTheirError) {
    for (const WrongTypeCase& c : kWrongTypeCases) {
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

struct CostCase {
    const char* json;
    std::optional<double> expected;
};
const CostCase kCostCases[] = {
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

TEST(LineItemCost, Cases) {
    for (const CostCase& c : kCostCases) {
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

constexpr const char* kDropped =
    R"({"id":"a","assessmentImage":{"location":"Hall"},"facts":{"why":"because"},)"
    R"("createdBy":{"id":"u1"},"relatedAssessment":{"id":"as1"},"codeCompliances":[],)"
    R"("unitPrice":2,"quantity":3})";

TEST(LineItemMaps, RoundTripDropsWhatTheWireFormDoesNotCarry) {
    LineItemPtr item = readLineItem(kDropped);
    EXPECT_TRUE(item->location && item->facts && item->createdBy && item->relatedAssessment);
    EXPECT_TRUE(item->codeCompliances && item->codeCompliances->empty());
    LineItemPtr again = LineItem::fromJson(item->toJson());
    EXPECT_FALSE(again->location || again->facts || again->createdBy || again->relatedAssessment);
    EXPECT_FALSE(again->codeCompliances.has_value());
    EXPECT_EQ(again->storedCost, 6.0);
    EXPECT_EQ(*item, *again);
}

TEST(LineItemText, DirectTextIsTheValueTreesTextForEveryFixture) {
    std::vector<const char*> fixtures = {"{}", kFull, kTree, kLoose, kFiltered, kDropped};
    for (const CostCase& c : kCostCases) fixtures.push_back(c.json);
    for (const char* fixture : fixtures) {
        LineItemPtr item = readLineItem(fixture);
        EXPECT_EQ(item->toJsonText(), item->toJson().dump()) << fixture;
    }
}

// Every member set, every nested record present, null entries in the lists.
TEST(LineItemText, RichLineWithEveryMember) {
    Json wire = Json::parse(kFull);
    Json extra = Json::parse(
        R"({"deletedAt":"2024-03-07T00:00:00.000Z","damageItem":{"id":"d1","name":"Stain","boundingBox":[0.1,0.2]},)"
        R"("assessmentImage":{"id":"img","location":"Hall"},"assessmentFile":{"id":"af1","name":"a.pdf"},)"
        R"("pdfPage":{"id":"p1"},)"
        R"("details":{"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"1.0",)"
        R"("source":"s","compiledBlob":"eHk=",)"
        R"("compiledSHA256":"769a4e6d0003189c7e96c5d9b7e810a0d11c3a12832527ec94b0f86d277f51ca",)"
        R"("bindings":["a"],"events":[],"widgets":["w"]},)"
        R"("facts":{"why":"because"},"parentLineItem":{"id":"p","name":"Parent","orderKey":1},)"
        R"("childLineItems":[{"id":"c1","cost":2,"supplier":{"id":"s","name":"S"},)"
        R"("childLineItems":[{"id":"gc","unitPrice":1.5,"quantity":2}]},{"id":"c2","lineItemType":"PRODUCT","cost":1}],)"
        R"("dependencyLineItems":[{"id":"d"}],"assignedUser":[{"id":"u1","firstName":"Ann"},{"id":"u2"}],)"
        R"("createdBy":{"id":"u1"},"relatedAssessment":{"id":"as1"},"messages":[{"id":"msg1","text":"hi"}],)"
        R"("attachments":[{"id":"af2"}],"approvedBy":[{"id":"log1","user":{"id":"u1"}}],)"
        R"("modifiedBy":[{"id":"log2","createdAt":"2024-03-01T16:45:00.000Z"}],)"
        R"("citations":[{"id":"c1","type":"pdf","label":"Drawings p.3","excerpt":"",)"
        R"("sourceUrl":"https://example.com/drawings","fileId":"f1","fileName":"drawings.pdf","pageId":"p3",)"
        R"("pageNumber":3,"bimPageId":"b1","bimView":"3d","imageId":"i1","annotationId":"a1","lineItemId":"l1",)"
        R"("chunkNumber":7,"confidence":0.75,)"
        R"("sourceAnchor":{"id":"s1","identityKey":"k","kind":"pdf_page","pdfPage":{"id":"p3"}}},{}],)"
        R"("lastChange":{"link":{"plannedRowUid":"r1","measurementUids":["m1"]},"changedByName":"Ann",)"
        R"("changedByKind":"person","changedByUserId":"u1","before":2.0,"after":3.5,"costBefore":10.0,)"
        R"("costAfter":17.5,"markIds":["k1","k2"],"source":"link_rows_undo","at":"2024-03-05T04:07:09.120Z",)"
        R"("seen":true}})");
    for (const auto& [key, value] : extra.items()) wire[key] = value;
    LineItemPtr item = LineItem::fromJson(wire);
    ASSERT_TRUE(item->damageItem && item->assessmentImage && item->assessmentFile && item->pdfPage && item->details &&
                item->parentLineItem && item->lastChange && item->lastChange->link && item->editState);
    ASSERT_EQ(item->childLineItems.size(), 2u);
    ASSERT_EQ(item->citations.size(), 2u);
    item->childLineItems.push_back(nullptr);
    item->assignedUser.push_back(nullptr);
    EXPECT_EQ(item->toJsonText(), item->toJson().dump());
}

TEST(LineItemText, HostileValuesAreWrittenAsTheValueTreeWritesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    LineItem item("\xFF id");
    item.errorMessage = std::string("\0\x01\x1f\x7f\"\\\n\b/", 9);
    item.name = "\xE2\x80\xA8 line separator";
    item.description = "cut short \xE2\x82";
    item.unit = "\xED\xA0\x80";
    item.tags = "\xF4\x90\x80\x80\xC0\xAF";
    item.customFieldValues = "{\"a\":\"\xFF\"}";
    item.unitPrice = nan;
    item.quantity = inf;
    item.margin = -0.0;
    item.discount = 1e21;
    item.groupCost = 1e-7;
    item.timeSpent = -inf;
    item.timeEstimated = 5e-324;
    item.costBeforeMargin = 123456789.123;
    item.storedCost = nan;
    item.orderKey = std::numeric_limits<std::int64_t>::min();
    item.pdfPageNumber = std::numeric_limits<std::int64_t>::max();
    item.pdfBoundingBox = std::vector<double>{nan, -0.0, 1e300, 0.1};
    item.supplier = LineItemSupplier("\xC0\xAF", std::string("Acme \x01\0", 7));
    LineItemCitation citation("\x80");
    citation.label = "\t\xFF";
    citation.confidence = nan;
    citation.pageNumber = std::numeric_limits<std::int64_t>::min();
    item.citations = {citation};
    LineItemLastChange change;
    change.before = inf;
    change.markIds = {"\xFF", "ok\n"};
    change.source = "\x1b[0m";
    item.lastChange = change;
    item.childLineItems = {readLineItem(R"({"id":"c","quantity":1e308})"), nullptr};
    item.childLineItems[0]->name = "\xFE";
    // Nested records written through their value tree meet the same rules.
    item.assignedUser = {User::fromJson(Json{{"id", "u"}, {"firstName", "\xFF\x01"}})};

    const std::string text = item.toJsonText();
    EXPECT_EQ(text, treeText(item));
    EXPECT_NE(text.find(R"("unitPrice":null,"quantity":null)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("orderKey":-9223372036854775808)"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xFF"), std::string::npos);
    EXPECT_NO_THROW(Json::parse(text));
}

TEST(LineItemText, ListsOfLines) {
    const std::vector<LineItemPtr> lines = {readLineItem(kFull), nullptr, readLineItem(kTree)};
    Json tree = Json::array({lines[0]->toJson(), nullptr, lines[2]->toJson()});
    EXPECT_EQ(LineItem::toJsonText(lines), tree.dump());
    EXPECT_EQ(LineItem::toJsonText({}), "[]");
    // A long list whose lines grow far beyond the first ones' size.
    std::vector<LineItemPtr> many;
    Json manyTree = Json::array();
    for (int i = 0; i < 200; ++i) {
        many.push_back(i % 50 == 49 ? nullptr : readLineItem(i < 100 ? "{}" : kFull));
        if (many.back()) many.back()->description = std::string(static_cast<std::size_t>(i) * 40, 'x');
        manyTree.push_back(many.back() ? many.back()->toJson() : Json());
    }
    EXPECT_EQ(LineItem::toJsonText(many), manyTree.dump());
    // A line written inside other text takes its place as one value.
    std::string out;
    JsonTextWriter writer(out);
    writer.beginObject();
    writer.member("n", 1);
    writer.key("line");
    lines[2]->writeJson(writer);
    writer.member("after", true);
    writer.endObject();
    EXPECT_EQ(out, R"({"n":1,"line":)" + lines[2]->toJson().dump() + R"(,"after":true})");
}

// The nested records a line writes straight to text, against their value trees.
template <typename R>
std::pair<std::string, std::string> bothTexts(const R& record) {
    std::string direct;
    JsonTextWriter writer(direct);
    record.writeJson(writer);
    return {direct, record.toJson().dump(-1, ' ', false, Json::error_handler_t::replace)};
}

template <typename R>
std::function<std::pair<std::string, std::string>(const Json&)> viaFromJson() {
    return [](const Json& json) {
        if constexpr (requires { *R::fromJson(json); }) {
            return bothTexts(*R::fromJson(json));
        } else {
            return bothTexts(R::fromJson(json));
        }
    };
}

// Invalid UTF-8 (a stray byte, an overlong form, a surrogate, a cut
// sequence), controls, DEL, quotes and backslashes, U+2028 and a NUL.
const std::vector<std::string> kHostileTexts = {
    "\xFF\xFE", "q\"\\ \x01\x1F\x7F", "line\xE2\x80\xA8sep", "\xC0\xAF\xED\xA0\x80", std::string("nul\0end", 7),
    "ok then cut \xE2\x82", "\xF0\x9F\x98\x80 emoji", "\t\n\r\b\f",
};

const std::string& hostile(std::size_t n) { return kHostileTexts[n % kHostileTexts.size()]; }

constexpr const char* kRichCitation =
    R"({"id":"c1","type":"pdf","label":"Drawings p.3","excerpt":"","sourceUrl":"https://example.com/drawings",)"
    R"("fileId":"f1","fileName":"drawings.pdf","pageId":"p3","pageNumber":3,"bimPageId":"b1","bimView":"3d",)"
    R"("imageId":"i1","annotationId":"a1","lineItemId":"l1","chunkNumber":7,"confidence":0.75,)"
    R"("sourceAnchor":{"id":"s1","identityKey":"k","kind":"pdf_page","pdfPage":{"id":"p3"}}})";

constexpr const char* kRichLastChange =
    R"({"link":{"plannedRowUid":"r1","measurementUids":["m1"]},"changedByName":"Ann","changedByKind":"person",)"
    R"("changedByUserId":"u1","before":2.0,"after":3.5,"costBefore":10.0,"costAfter":17.5,"markIds":["k1","k2"],)"
    R"("source":"link_rows_undo","at":"2024-03-05T04:07:09.120Z","seen":true})";

// Every text member hostile, every optional member set, awkward numbers and times.
UserPtr hostileUser() {
    UserPtr user = User::fromJson(Json::parse(kFullUserText));
    std::size_t n = 0;
    // The members differ in type (some are boxed): set each in turn.
    const auto set = [&n](auto&... texts) { ((texts = hostile(n++)), ...); };
    set(user->cognitoId, user->email, user->firstName, user->lastName, user->telephone, user->address, user->description, user->legalName, user->industry, user->companySize, user->website, user->taxName, user->taxNumber, user->currencySymbol, user->currency, user->country, user->postCode, user->tutorialCompleted);
    user->id = hostile(n++);
    user->labourRate = std::numeric_limits<double>::quiet_NaN();
    user->marginRate = -0.0;
    user->materialRate = 1e21;
    user->taxRate = 1e-7;
    user->weekStartsOn = std::numeric_limits<std::int64_t>::min();
    user->allowedEmailDomains = kHostileTexts;
    user->userRoles.push_back(nullptr);
    user->createdAt = DateTime::utc(10000, 1, 2, 3, 4, 5, 6, 7);
    user->updatedAt = DateTime::local(-12, 3, 4, 5, 6, 7);
    return user;
}

SourceAnchor hostileAnchor() {
    SourceAnchor anchor(hostile(0), hostile(1));
    anchor.kind = SourceAnchorKind::bimQuery;
    std::size_t n = 2;
    // The members differ in type (some are boxed): set each in turn.
    const auto set = [&n](auto&... texts) { ((texts = hostile(n++)), ...); };
    set(anchor.sourceContentHash, anchor.fileId, anchor.fileName, anchor.pageId, anchor.imageId, anchor.annotationId, anchor.cadSheetName, anchor.normalizedQuery, anchor.queryFingerprint, anchor.colour, anchor.layer, anchor.origin);
    anchor.pageNumber = std::numeric_limits<std::int64_t>::max();
    anchor.cadSheetNumber = -1;
    anchor.normalizedBounds = {std::numeric_limits<double>::infinity(), -0.0, 123456789.123, 5e-324};
    anchor.cadEntityIds = kHostileTexts;
    anchor.cadLayers = {hostile(3)};
    anchor.bimGlobalIds = {"", hostile(4)};
    return anchor;
}

AssessmentMeasurement hostileMeasurement() {
    AssessmentMeasurement m = AssessmentMeasurement::fromJson(Json::parse(kFullMeasurementText));
    m.id = hostile(0);
    m.label = hostile(1);
    m.unit = hostile(2);
    m.value = std::numeric_limits<double>::quiet_NaN();
    std::size_t n = 3;
    // The members differ in type (some are boxed): set each in turn.
    const auto set = [&n](auto&... texts) { ((texts = hostile(n++)), ...); };
    set(m.identityKey, m.method, m.measuredBy, m.tier, m.basis, m.gap, m.formula, m.clause, m.contextFact);
    m.confidence = std::numeric_limits<std::int64_t>::min();
    m.steps[0].kind = hostile(5);
    m.steps[0].steps[0].op = hostile(6);
    m.steps[0].steps[0].running = 1e300;
    m.sourceAnchors.push_back(hostileAnchor());
    m.derivedFromUIDs = kHostileTexts;
    m.derivedFrom[0].derivedFrom = {m.derivedFrom[0]};
    return m;
}

TEST(RecordText, NestedRecordsWriteTheBytesOfTheirTrees) {
    struct Case {
        const char* what;
        std::function<std::pair<std::string, std::string>(const Json&)> read;
        const char* json;
    };
    const Case fromFixtures[] = {
        {"user", viaFromJson<User>(), kFullUserText},
        {"user", viaFromJson<User>(), R"({"id":"u1"})"},
        {"user", viaFromJson<User>(),
         R"({"id":"u1","labourRate":85,"weekStartsOn":1.0,"userType":"company","allowedEmailDomains":[]})"},
        {"edit log", viaFromJson<EditLog>(),
         R"({"deletedAt":null,"user":{"id":"u1","email":"a@b.c"},"createdAt":"2024-05-06T07:08:09",)"
         R"("updatedAt":"2024-05-06T07:08:09+02:00","id":"e1"})"},
        {"edit log", viaFromJson<EditLog>(), R"({"id":"e1","user":{"id":null,"email":"x"}})"},
        {"cost code", viaFromJson<CostCode>(),
         R"({"id":"cc1","externalId":"x-9","code":"01-100","costType":"LABOUR","description":"Site labour",)"
         R"("generalLedgerAccount":"5100","isTimeSheetCost":true,"active":false,)"
         R"("createdAt":"2024-03-05T04:07:09.120Z","updatedAt":"2024-03-06T10:00:00.000"})"},
        {"cost code", viaFromJson<CostCode>(), "{}"},
        {"measurement", viaFromJson<AssessmentMeasurement>(), kFullMeasurementText},
        {"measurement", viaFromJson<AssessmentMeasurement>(), "{}"},
        {"measurement", viaFromJson<AssessmentMeasurement>(), R"({"id":null,"label":null,"value":5,"confidence":87.9})"},
        {"quantity step", viaFromJson<QuantityStep>(), R"({"value":2,"steps":null})"},
        {"source anchor", viaFromJson<SourceAnchor>(),
         R"({"id":"s","fileId":"f1","fileName":"a.pdf","pageId":"p1","imageId":"i1","annotationId":"a1",)"
         R"("assessmentFile":{"id":"ignored","name":"ignored.pdf"},"pdfPage":{"id":"ignored"}})"},
        {"source anchor", viaFromJson<SourceAnchor>(), R"({"fileName":"lost.pdf"})"},
        {"citation", viaFromJson<LineItemCitation>(), kRichCitation},
        {"citation", viaFromJson<LineItemCitation>(), "{}"},
        {"last change", viaFromJson<LineItemLastChange>(), kRichLastChange},
        {"last change", viaFromJson<LineItemLastChange>(),
         R"({"before":2,"markIds":["k1",3,null,"k2"],"seen":null,"changedByName":"Bot","link":"x"})"},
        {"supplier", viaFromJson<LineItemSupplier>(), R"({"id":"s1","name":"Acme"})"},
    };
    for (const Case& c : fromFixtures) {
        const auto [direct, tree] = c.read(Json::parse(c.json));
        EXPECT_EQ(direct, tree) << c.what << ": " << c.json;
    }

    const UserPtr user = hostileUser();
    EditLog log(hostile(2), user);
    log.createdAt = DateTime::local(2024, 5, 6, 7, 8, 9);
    log.updatedAt = DateTime::utc(2024, 5, 6, 7, 8, 9, 10, 11);
    log.deletedAt = DateTime::utc(-10000, 1, 1);
    CostCode code(hostile(3));
    code.externalId = hostile(4);
    code.code = hostile(5);
    code.description = hostile(6);
    code.generalLedgerAccount = hostile(7);
    code.createdAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6, 7);
    code.updatedAt = DateTime::utc(1969, 12, 31, 23, 59, 59, 999, 999);
    LineItemCitation citation = LineItemCitation::fromJson(Json::parse(kRichCitation));
    citation.label = hostile(1);
    citation.excerpt = hostile(2);
    citation.confidence = -std::numeric_limits<double>::infinity();
    citation.sourceAnchor = hostileAnchor();
    LineItemLastChange change = LineItemLastChange::fromJson(Json::parse(kRichLastChange));
    change.changedByName = hostile(0);
    change.source = hostile(2);
    change.markIds = kHostileTexts;
    change.at = DateTime::local(2024, 3, 5, 4, 7, 9, 120, 456);
    const LineItemSupplier supplier(hostile(3), hostile(4));

    const std::pair<const char*, std::pair<std::string, std::string>> rich[] = {
        {"user", bothTexts(*user)},
        {"edit log", bothTexts(log)},
        {"cost code", bothTexts(code)},
        {"measurement", bothTexts(hostileMeasurement())},
        {"source anchor", bothTexts(hostileAnchor())},
        {"citation", bothTexts(citation)},
        {"last change", bothTexts(change)},
        {"supplier", bothTexts(supplier)},
    };
    for (const auto& [what, texts] : rich) {
        EXPECT_EQ(texts.first, texts.second) << what;
        EXPECT_NO_THROW(Json::parse(texts.first)) << what;
        EXPECT_EQ(texts.first.find("\xFF"), std::string::npos) << what;
    }
    // A line holding them writes them the same way.
    LineItem item("li");
    item.assignedUser = {user, nullptr};
    item.modifiedBy = {std::make_shared<EditLog>(log), nullptr};
    item.costCode = code;
    item.measurements = {hostileMeasurement()};
    item.citations = {citation};
    item.lastChange = change;
    item.timeStart = DateTime::local(12345, 6, 7);
    item.timeEnd = DateTime::local(-5, 1, 2);
    item.detailsUpdatedAt = DateTime::local(2024, 3, 5, 4, 7, 9);
    EXPECT_EQ(item.toJsonText(), treeText(item));
}

// The tape reader the list replies use against the value reader, on every
// fixture above and on the forms only the tape tells apart: repeated keys,
// integers past 64 bits, nulls, texts with escapes, lists of every kind.
TEST(LineItemTape, GivesTheValueReadersLinesAndErrors) {
    std::vector<std::string> lines = {"{}", kFull, kTree, kLoose, kFiltered, kDropped};
    for (const CostCase& c : kCostCases) lines.push_back(c.json);
    for (const WrongTypeCase& c : kWrongTypeCases) lines.push_back(c.json);
    const std::string user = kFullUserText;
    const std::string measurement = kFullMeasurementText;
    lines.push_back(R"({"assignedUser":[)" + user + R"(,{"id":null}],"createdBy":)" + user +
                    R"(,"modifiedBy":[{"id":"log","user":)" + user + R"(}],"measurements":[)" + measurement + "]}");
    const char* const forms[] = {
        R"({"name":"first","name":"last","id":"a","id":"b"})",
        R"({"name":"kept","name":null})",
        R"({"childLineItems":[{"id":"c"}],"childLineItems":null})",
        R"({"orderKey":123456789012345678901234567890})",
        R"({"orderKey":9223372036854775807,"pdfPageNumber":9223372036854775808})",
        R"({"quantity":18446744073709551615,"unitPrice":123456789012345678901234567890})",
        R"({"durationDays":-3.99,"timeSpent":-0.0,"margin":1e-320})",
        R"({"confidenceScore":"0.5","pdfExtractionConfidence":"x"})",
        R"({"pdfBoundingBox":[1,2.5,18446744073709551615,123456789012345678901234567890]})",
        R"({"pdfBoundingBox":[1,null]})",
        R"({"name":"a\"b\u00e9\ud83d\ude00","description":"\/\n"})",
        R"({"id":"x","status":"NOPE","costType":"labour","lineItemType":null})",
        R"({"costType":" MATERIALS\t"})",
        R"({"costType":5})",
        R"({"costType":true,"costType":"PLANT"})",
        R"({"createdAt":"2024-03-05T04:07:09Z","timeStart":"2024-02-30","timeEnd":"x"})",
        R"({"assignedUser":null,"citations":[],"measurements":null,"findings":[1,{"type":"T"}]})",
        R"({"pdfPage":{"id":7},"assessmentImage":{"id":"i","location":"Hall"}})",
        R"({"parentLineItem":{"id":null,"name":5},"dependencyLineItems":[]})",
        R"({"facts":{"a":1},"details":{"type":"doc"},"editState":{"locked":"yes"}})",
        R"({"costCode":{"id":1},"supplier":[],"lastChange":{"before":"x"}})",
        // The records a line holds, each read from the tape too.
        R"({"assignedUser":[{"id":"u","email":5}]})",
        R"({"assignedUser":[{"id":"u","avatar":"x"}]})",
        R"({"assignedUser":[{"id":"u","userRoles":{}}]})",
        R"({"assignedUser":[{"id":"u","userRoles":[{"id":"r","role":"OWNER"},3]}]})",
        R"({"assignedUser":[{"id":"u","weekStartsOn":1e300,"labourRate":"5","createdAt":"never"}]})",
        R"({"assignedUser":[{"id":"u","allowedEmailDomains":["a",1],"firstName":"a","firstName":null}]})",
        R"({"createdBy":{"id":"u","userType":"nobody","records":[{"id":"f"}]}})",
        R"({"modifiedBy":[{"id":"l","user":"u"}]})",
        R"({"modifiedBy":[{"id":"l","user":{"id":null}},{"id":7}]})",
        R"({"modifiedBy":[{"user":{"id":"u","email":"e"},"createdAt":"2024-03-01T16:45:00Z","createdAt":5}]})",
        R"({"citations":[{"id":5}]})",
        R"({"citations":[{"pageNumber":"2"}]})",
        R"({"citations":[{"pageNumber":2.7,"chunkNumber":18446744073709551615,"confidence":true}]})",
        R"({"citations":[{"sourceAnchor":[],"label":"l"},{"sourceAnchor":{"id":"s","kind":"cad_query"}}]})",
        R"({"measurements":[{"id":"m","value":"12"}]})",
        R"({"measurements":[{"confidence":2.5,"steps":[{"kind":"bad"}],"steps":{}}]})",
        R"({"measurements":[{"sourceAnchors":{"id":"a"}}]})",
        R"({"measurements":[{"sourceAnchors":[{"assessmentFile":"f"}]}]})",
        R"({"measurements":[{"sourceAnchors":[{"pdfPage":{"id":"p"},"annotation":{"id":5}},1]}]})",
        R"({"measurements":[{"sourceAnchors":[{"normalizedBounds":[1,"x"],"cadLayers":"L"}]}]})",
        R"({"measurements":[{"derivedFromUIDs":["a",null],"derivedFrom":[{"id":"d","derivedFrom":[{"id":"e"}]},2]}]})",
        R"({"costCode":{"uid":"u","createdAt":"2024-01-01","updatedAt":5,"costType":"LABOUR","active":"no"}})",
        R"({"costCode":{"id":null,"uid":"u","isTimeSheetCost":1}})",
        R"({"supplier":{"id":5}})",
        R"({"lastChange":{"markIds":"m","seen":"yes"}})",
        R"({"lastChange":{"markIds":["m",3],"link":{"measurementUids":["u"]},"at":"x"}})",
    };
    for (const char* form : forms) lines.emplace_back(form);
    // Linked tasks given by their id alone, and chains of them past the depth limit.
    lines.emplace_back(R"({"dependencyLineItems":[{"id":5},{"id":"d"},{"ID":"x"},{"id":null},{"id":""}]})");
    lines.emplace_back(R"({"parentLineItem":{"id":"p"},"dependencyLineItems":[{"id":"a\"b"},{"\u0069d":"k"},{"id":[]}]})");
    for (int depth : {63, 64, 65}) {
        std::string chain = R"({"id":"tip"})";
        for (int i = 0; i < depth; ++i) chain = R"({"parentLineItem":)" + chain + "}";
        lines.push_back(chain);
    }

    using testing_paths::readByTape;
    using testing_paths::readByValue;
    for (const std::string& line : lines) {
        const std::string list = "[" + line + "]";
        EXPECT_EQ(readByTape(list), readByValue(list)) << list;
        // Twice in one list: the second line is read from a reused tape.
        const std::string twice = "[" + line + "," + line + "]";
        EXPECT_EQ(readByTape(twice), readByValue(twice)) << twice;
    }
    // The list itself: not a list, not JSON, too deep, too many keys, empty.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    std::string keys = "[{";
    for (int i = 0; i < 20001; ++i) keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    keys += "}]";
    std::string deepLine = "[{\"id\":\"d\",\"facts\":" + std::string(450, '[') + std::string(450, ']') + "}]";
    // Lines read from the tape before a too-deep one, and a failure among them.
    const std::string deepFacts = "\"facts\":" + std::string(450, '[') + std::string(450, ']');
    const std::string afterTape = "[{\"id\":\"a\"},{\"id\":\"d\"," + deepFacts + "},{\"id\":\"c\"}]";
    const std::string failedBefore = "[{\"id\":5},{\"id\":\"d\"," + deepFacts + "}]";
    const std::string bodies[] = {"", "{}", "3", "null", "[", "[1,", "[{}] x", "[{\"a\":1e999}]", deep, keys,
                                  deepLine, afterTape, failedBefore, "\xEF\xBB\xBF[{\"id\":\"bom\"}]", "[{\"id\":5},{\"id\":\"ok\"}]",
                                  "[{\"id\":5},[1,]", "[{\"childLineItems\":[{\"id\":1}]},3]"};
    for (const std::string& body : bodies) {
        EXPECT_EQ(readByTape(body), readByValue(body)) << body.substr(0, 80);
    }
}

}  // namespace

// Both readers take the backend's plain date form on a short path; every
// text must still give what the general date reader gives, in a zone whose
// local midnight is skipped on the day daylight-saving time starts too.
TEST(LineItemRead, CalendarDatesReadAsTheGeneralDateReaderReadsThem) {
    const char* const texts[] = {"2024-04-02", "2024-02-29", "2023-02-29", "2024-04-31", "2024-12-31", "2024-13-01",
                                 "2024-00-10", "2024-04-00", "0999-12-31", "1000-01-01", "9999-12-31", "2024-4-02",
                                 "2024/04/02", "2024-04-0x", " 2024-04-02", "2024-04-02 ", "2018-11-04", "2024-03-10",
                                 "+2024-04-02", "20240402", "2024-04-02T00:00:00Z", ""};
    // Dates already read are kept per zone: each zone is read twice and the
    // first again after the others, every reading as the general reader's.
    for (const char* zone : {"UTC", "America/Sao_Paulo", "America/Havana", "UTC", "America/Sao_Paulo"}) {
        DateTime::setLocalTimeZoneForTesting(std::string(zone));
        for (int pass = 0; pass < 2; ++pass) {
            for (const char* text : texts) {
                const std::string line = std::string(R"({"timeStart":")") + text + "\"}";
                const std::optional<DateTime> expected = parseCalendarDate(std::string(text));
                EXPECT_EQ(LineItem::fromJson(Json::parse(line))->timeStart, expected) << zone << " " << text;
                RecordListSink<LineItemPtr, LineItemReader> tape{LineItemReader{}};
                forEachElementTape("[" + line + "]", JsonLimits{}, tape);
                ASSERT_EQ(tape.records.size(), 1u);
                EXPECT_EQ(tape.records[0]->timeStart, expected) << zone << " " << text;
            }
        }
    }
    // Every day of two Sao Paulo years whose clocks went forward at midnight,
    // and a run of days long enough to replace what was kept.
    DateTime::setLocalTimeZoneForTesting(std::string("America/Sao_Paulo"));
    for (int pass = 0; pass < 2; ++pass) {
        for (DateTime day = DateTime::utc(2017, 1, 1); day.isBefore(DateTime::utc(2019, 1, 1));
             day = day.add(std::chrono::hours(24))) {
            const std::string text = formatCalendarDate(day);
            const std::string line = R"({"timeEnd":")" + text + "\"}";
            RecordListSink<LineItemPtr, LineItemReader> tape{LineItemReader{}};
            forEachElementTape("[" + line + "]", JsonLimits{}, tape);
            ASSERT_EQ(tape.records.size(), 1u);
            EXPECT_EQ(tape.records[0]->timeEnd, parseCalendarDate(text)) << text;
        }
    }
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

// Trees built in memory have no reader's depth limit.
TEST(LineItemLifetime, DeepChainsGoWithoutRecursionAndSharedItemsKeepTheirLinks) {
    auto root = std::make_shared<vondi::LineItem>("root");
    vondi::LineItem* tip = root.get();
    for (int depth = 0; depth < 100000; ++depth) {
        auto next = std::make_shared<vondi::LineItem>("child");
        vondi::LineItem* raw = next.get();
        (depth % 2 ? tip->dependencyLineItems : tip->childLineItems).push_back(std::move(next));
        tip = raw;
    }
    auto kept = std::make_shared<vondi::LineItem>("kept");
    kept->childLineItems.push_back(std::make_shared<vondi::LineItem>("kept-child"));
    root->childLineItems.push_back(kept);
    root.reset();
    ASSERT_EQ(kept->childLineItems.size(), 1u);
    EXPECT_EQ(kept->childLineItems[0]->id, "kept-child");
}
