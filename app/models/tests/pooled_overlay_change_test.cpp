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
