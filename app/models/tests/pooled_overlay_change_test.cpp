#include "app/models/pooled_overlay_change.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

TEST(PooledOverlayChange, ReadsOverlayChangesOnly) {
    const auto change = PooledOverlayChange::fromJson(Json::parse(R"({
      "id": "p1", "subjectType": "OVERLAY", "subjectUid": "0xA", "field": "lineItems",
      "proposedValue": "[\"b\"]", "state": "PROPOSED", "reasoning": "{}", "beforeValue": "[\"a\"]", "unit": "m",
      "directLineItemIds": [1, "a", "b"], "indirectLineItemIds": "c", "baseRevision": "r3",
      "sources": [{"documentType": "IMAGE", "documentUid": "img"}, 4,
                  {"documentType": "PDF_PAGE", "documentUid": "page-2", "locator": "page"}]
    })"));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->id, "p1");
    EXPECT_EQ(change->subjectUid, "0xA");
    EXPECT_TRUE(change->isOpen());
    EXPECT_EQ(change->beforeValue, "[\"a\"]");
    EXPECT_EQ(change->directLineItemIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(change->indirectLineItemIds.empty());
    EXPECT_EQ(change->documentUid, "page-2");
    EXPECT_EQ(change->locator, "page");

    const char* notOverlayChanges[] = {
        R"({"id":"p","subjectType":"overlay","subjectUid":"m"})",
        R"({"id":"p","subjectType":"LINE_ITEM","subjectUid":"m"})",
        R"({"id":"p","subjectUid":"m"})",
        R"({"id":"p","subjectType":"OVERLAY","subjectUid":""})",
        R"({"id":"p","subjectType":"OVERLAY"})",
        R"({"subjectType":"OVERLAY","subjectUid":"m"})",
    };
    for (const char* json : notOverlayChanges) EXPECT_FALSE(PooledOverlayChange::fromJson(Json::parse(json))) << json;

    const auto decided = PooledOverlayChange::fromJson(
        Json::parse(R"({"id":"p","subjectType":"OVERLAY","subjectUid":"m","state":"APPROVED","sources":"x"})"));
    ASSERT_TRUE(decided);
    EXPECT_FALSE(decided->isOpen());
    EXPECT_EQ(decided->documentUid, std::nullopt);

    const char* typeErrors[] = {
        R"({"id":7,"subjectType":"OVERLAY","subjectUid":"m"})",
        R"({"id":"p","subjectType":"OVERLAY","subjectUid":"m","state":1})",
        R"({"id":"p","subjectType":"OVERLAY","subjectUid":"m","baseRevision":2})",
        R"({"id":"p","subjectType":"OVERLAY","subjectUid":"m","sources":[{"documentType":"PDF_PAGE","locator":5}]})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(PooledOverlayChange::fromJson(Json::parse(json)), vondi::TypeError) << json;
    }
}

namespace {

using Ids = std::vector<std::string>;

PooledOverlayChange change(std::string field, std::string proposed, std::optional<std::string> before,
                           std::string reasoning) {
    PooledOverlayChange out;
    out.id = "p";
    out.subjectUid = "0xA";
    out.field = std::move(field);
    out.proposedValue = std::move(proposed);
    out.beforeValue = std::move(before);
    out.reasoning = std::move(reasoning);
    return out;
}

}  // namespace

TEST(PooledOverlayChange, WorksOutItsValuesFromTheRecordAndItsReasoning) {
    struct Row {
        const char* why;
        PooledOverlayChange change;
        Ids added;
        Ids removed;
        Ids proposed;
        const char* beforeText;
        const char* afterText;
    };
    const Row rows[] = {
        {"before and proposed lists", change("lineItems", R"(["b","c"])", R"(["a","b"])", ""), {"c"}, {"a"},
         {"b", "c"}, R"(["a","b"])", R"(["b","c"])"},
        {"values from the reasoning",
         change("lineItems", R"(["x"])", std::nullopt, R"({"beforeValue":["a"],"afterValue":["a","d"]})"), {"d"}, {},
         {"x"}, R"(["a"])", R"(["a","d"])"},
        {"another field", change("label", R"(["b"])", R"(["a"])", ""), {}, {}, {}, R"(["a"])", R"(["b"])"},
        {"a before value that is plain text", change("lineItems", R"(["a","b"])", "abc", ""), {"a", "b"}, {},
         {"a", "b"}, "abc", R"(["a","b"])"},
        {"an id listed twice", change("lineItems", R"(["c","c","a"])", R"(["a","b","b"])", ""), {"c"}, {"b"},
         {"c", "c", "a"}, R"(["a","b","b"])", R"(["c","c","a"])"},
        {"reasoning that is not JSON", change("lineItems", R"(["a"])", std::nullopt, "{beforeValue"), {"a"}, {}, {"a"},
         "", R"(["a"])"},
        {"a null after value in the reasoning", change("lineItems", R"(["a"])", std::nullopt, R"({"afterValue":null})"),
         {"a"}, {}, {"a"}, "", R"(["a"])"},
        {"a proposed value that is not a list", change("lineItems", "a", R"(["a"])", "[1]"), {}, {"a"}, {}, R"(["a"])",
         "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.change.addedLineItemIds(), row.added);
        EXPECT_EQ(row.change.removedLineItemIds(), row.removed);
        EXPECT_EQ(row.change.proposedLineItemIds(), row.proposed);
        EXPECT_EQ(row.change.effectiveBeforeValue(), row.beforeText);
        EXPECT_EQ(row.change.effectiveAfterValue(), row.afterText);
    }

    const PooledOverlayChange fromReasoning =
        change("lineItems", "[]", std::nullopt, R"({"beforeValue":["a"],"afterValue":["a","d"]})");
    EXPECT_EQ(fromReasoning.effectiveAfterJson(), Json::parse(R"(["a","d"])"));
    EXPECT_EQ(fromReasoning.effectiveBeforeJson(), Json::parse(R"(["a"])"));
    EXPECT_EQ(change("x", "null", "null", "").effectiveBeforeJson(), std::nullopt) << "JSON null is no value";
    EXPECT_EQ(change("x", "null", "null", "").effectiveAfterJson(), std::nullopt);
    EXPECT_EQ(change("x", "abc", std::nullopt, "").effectiveAfterJson(), Json("abc"));
    EXPECT_EQ(change("x", "", std::nullopt, "").effectiveBeforeJson(), std::nullopt);
}

TEST(PooledOverlayChange, ProposedTextUnquotesJsonTextsOnly) {
    EXPECT_EQ(change("label", R"("Wall 1")", std::nullopt, "").proposedText(), "Wall 1");
    EXPECT_EQ(change("label", "Wall 1", std::nullopt, "").proposedText(), "Wall 1");
    EXPECT_EQ(change("label", "42", std::nullopt, "").proposedText(), "42");
    EXPECT_EQ(change("label", R"(["a"])", std::nullopt, "").proposedText(), R"(["a"])");
    EXPECT_FALSE(change("label", "x", std::nullopt, "").changesLineItems());
    EXPECT_TRUE(change("lineItems", "x", std::nullopt, "").changesLineItems());

    EXPECT_EQ(decodeChangeValue("[1,2]"), Json::parse("[1,2]"));
    EXPECT_EQ(decodeChangeValue("[1,"), Json("[1,"));
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    EXPECT_EQ(decodeChangeValue(deep), Json(deep)) << "past the reader's limits: plain text";
}

TEST(PooledOverlayChange, FallsBackToTheReasoningForUnitAndLineItems) {
    PooledOverlayChange own = change("lineItems", "[]", std::nullopt,
                                     R"({"unit":"m2","directLineItemIds":["r",1],"indirectLineItemIds":"s"})");
    EXPECT_EQ(own.effectiveUnit(), "m2");
    EXPECT_EQ(own.effectiveDirectLineItemIds(), Ids{"r"});
    EXPECT_TRUE(own.effectiveIndirectLineItemIds().empty());
    own.unit = "m";
    own.directLineItemIds = {"d"};
    own.indirectLineItemIds = {"i"};
    EXPECT_EQ(own.effectiveUnit(), "m");
    EXPECT_EQ(own.effectiveDirectLineItemIds(), Ids{"d"});
    EXPECT_EQ(own.effectiveIndirectLineItemIds(), Ids{"i"});

    PooledOverlayChange notJson = own;
    notJson.reasoning = "not json";
    EXPECT_EQ(notJson.effectiveUnit(), "m");
    EXPECT_EQ(notJson.effectiveDirectLineItemIds(), Ids{"d"});
    notJson.unit.reset();
    notJson.directLineItemIds.clear();
    EXPECT_EQ(notJson.effectiveUnit(), std::nullopt);
    EXPECT_TRUE(notJson.effectiveDirectLineItemIds().empty());

    PooledOverlayChange numericUnit = change("lineItems", "[]", std::nullopt, R"({"unit":5})");
    EXPECT_THROW(numericUnit.effectiveUnit(), vondi::TypeError);
    numericUnit.unit = "m";
    EXPECT_EQ(numericUnit.effectiveUnit(), "m");
    EXPECT_EQ(change("x", "", std::nullopt, R"({"unit":null})").effectiveUnit(), std::nullopt);
    EXPECT_EQ(change("x", "", std::nullopt, R"(["unit"])").effectiveUnit(), std::nullopt);
}

TEST(PooledOverlayChange, ACopyGivenOtherReasoningReadsTheNewText) {
    const PooledOverlayChange first = change("lineItems", "[]", std::nullopt, R"({"unit":"m"})");
    EXPECT_EQ(first.effectiveUnit(), "m");
    PooledOverlayChange second = first;
    second.reasoning = R"({"unit":"kg"})";
    EXPECT_EQ(second.effectiveUnit(), "kg");
    EXPECT_EQ(first.effectiveUnit(), "m");
}
