#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// A line with something in most fields the update can touch.
constexpr const char* kLine =
    R"({"id":"li","name":"Wall","quantity":2,"unit":"m2","priority":"HIGH","costType":"LABOUR",)"
    R"("costCode":{"id":"cc"},"supplier":{"id":"s","name":"Acme"},"damageItem":{"id":"d1"},)"
    R"("assessmentImage":{"id":"img","location":"Hall"},"pdfPage":{"id":"p1"},"pdfPageId":"p1",)"
    R"("parentLineItem":{"id":"parent"},"childLineItems":[{"id":"c"}],"recordEntries":[{"id":"e1"}],)"
    R"("codeCompliances":[{"id":"cc1","code":"B1"}],"assignedUser":[{"id":"u1"}],"isChecked":false,"isSelected":true,)"
    R"("facts":{"why":"w"},"measurements":[{"id":"m"}],"sourceUrl":"https://example.com"})";

LineItemPtr line() { return LineItem::fromJson(Json::parse(kLine)); }

void update(LineItem& item, const char* json) { item.updateFromJson(Json::parse(json)); }

std::vector<std::string> assigneeIds(const LineItem& item) {
    std::vector<std::string> ids;
    for (const UserPtr& user : item.assignedUser) ids.push_back(user->id);
    return ids;
}

TEST(LineItemUpdate, OnlyPresentKeysChange) {
    LineItemPtr item = line();
    const std::string before = item->toJson().dump();
    update(*item, "{}");
    EXPECT_EQ(item->toJson().dump(), before);

    // Keys the update never applies, even when present.
    update(*item, R"({"facts":null,"measurements":[],"location":"Roof","sourceUrl":null,"createdBy":{"id":"u9"},)"
                  R"("relatedAssessment":{"id":"a"},"groupCost":3,"materialName":"m","brand":"b"})");
    EXPECT_EQ(item->toJson().dump(), before);
    EXPECT_TRUE(item->facts && item->location == "Hall" && item->createdBy == nullptr);

    update(*item, R"({"quantity":4})");
    EXPECT_EQ(item->quantity, 4.0);
    update(*item, R"({"quantity":"2.5","unitPrice":"3","timeSpent":"1.5"})");
    EXPECT_EQ(item->quantity, 2.5);
    EXPECT_EQ(item->unitPrice, 3.0);
    EXPECT_EQ(item->timeSpent, 1.5);
    update(*item, R"({"quantity":null,"priority":null,"orderKey":3,"durationDays":2.7,"timeStart":"2024-03-05"})");
    EXPECT_FALSE(item->quantity || item->priority);
    EXPECT_EQ(item->orderKey, 3);
    EXPECT_EQ(item->durationDays, 2);
    EXPECT_EQ(item->timeStart, DateTime::local(2024, 3, 5));
}

TEST(LineItemUpdate, NullsClearResetOrAreIgnoredAsEachKeyDoes) {
    LineItemPtr item = line();
    update(*item, R"({"isChecked":null,"isSelected":null,"recordEntries":null,"childLineItems":null,)"
                  R"("codeCompliances":null,"damageItem":null,"costCode":null,"supplier":null,"costType":null,)"
                  R"("pdfPage":null,"parentLineItem":null,"assessmentImage":null,"assignedUser":null})");
    EXPECT_TRUE(item->isChecked);
    EXPECT_FALSE(item->isSelected);
    EXPECT_TRUE(item->recordEntries.empty() && item->childLineItems.empty());
    EXPECT_FALSE(item->codeCompliances || item->costCode || item->supplier || item->costType);
    EXPECT_EQ(item->damageItem, nullptr);
    // Page, parent and photo stay; the photo's location goes.
    ASSERT_NE(item->pdfPage, nullptr);
    EXPECT_EQ(item->pdfPage->id, "p1");
    ASSERT_NE(item->parentLineItem, nullptr);
    ASSERT_NE(item->assessmentImage, nullptr);
    EXPECT_FALSE(item->location);
    EXPECT_EQ(assigneeIds(*item), std::vector<std::string>{"u1"});
}

TEST(LineItemUpdate, NestedRecordsWithoutIdKeepAndFailedReadsClear) {
    LineItemPtr item = line();
    update(*item, R"({"pdfPage":{"id":null},"parentLineItem":{"name":"no id"},"assessmentImage":{"location":"Attic"}})");
    EXPECT_EQ(item->pdfPage->id, "p1");
    EXPECT_EQ(item->parentLineItem->id, "parent");
    EXPECT_EQ(item->assessmentImage->id, "img");
    EXPECT_EQ(item->location, "Attic");

    // An id is present but the record does not read: the field becomes none, no error.
    update(*item, R"({"parentLineItem":{"id":"p2","createdAt":"not a date"},"pdfPage":{"id":"p2","createdAt":7}})");
    EXPECT_EQ(item->parentLineItem, nullptr);
    EXPECT_EQ(item->pdfPage, nullptr);
    update(*item, R"({"parentLineItem":{"id":"p3"},"pdfPageId":"x"})");
    EXPECT_EQ(item->parentLineItem->id, "p3");
    EXPECT_EQ(item->pdfPageId, "x");

    // A compliance list with one bad element is dropped as a whole, silently.
    update(*item, R"({"codeCompliances":[{"id":"a"},{"id":5}]})");
    EXPECT_FALSE(item->codeCompliances);
    update(*item, R"({"codeCompliances":[{"id":"a","code":"B2"}]})");
    ASSERT_TRUE(item->codeCompliances);
    EXPECT_EQ(item->codeCompliances->at(0).code, "B2");
    // No fallback to the page's id here, unlike a full read.
    update(*item, R"({"pdfPage":{"id":"p9"}})");
    EXPECT_EQ(item->pdfPageId, "x");
}

TEST(LineItemUpdate, AssigneesAreMergedNeverRemoved) {
    struct Case {
        const char* incoming;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"([{"id":"u2"},{"id":"u1"}])", {"u1", "u2"}},
        {R"(null)", {"u1"}},
        {R"([])", {"u1"}},
        {R"({"id":"u3"})", {"u1", "u3"}},
        {R"([{"id":"u4"},{"id":"u4"},{"id":null},{"name":"x"},"u5",7])", {"u1", "u4"}},
        {R"("u6")", {"u1"}},
    };
    for (const Case& c : cases) {
        LineItemPtr item = line();
        item->updateFromJson(Json{{"assignedUser", Json::parse(c.incoming)}});
        EXPECT_EQ(assigneeIds(*item), c.expected) << c.incoming;
    }
}

TEST(LineItemUpdate, CostTypeAndDetailsNeverFail) {
    LineItemPtr item = line();
    update(*item, R"({"costType":"PLANT"})");
    EXPECT_EQ(item->costType, CostType::plant);
    update(*item, R"({"costType":"plant"})");
    EXPECT_FALSE(item->costType);
    update(*item, R"({"costType":{"x":1},"details":"{broken"})");
    EXPECT_FALSE(item->costType || item->details);
}

TEST(LineItemUpdate, WrongTypesFailAndEarlierKeysStayApplied) {
    struct Case {
        const char* json;
        bool format;  // FormatException, else TypeError
    };
    const Case cases[] = {
        {R"([])", false},
        {R"({"id":null})", false},
        {R"({"name":5})", false},
        {R"({"isChecked":"yes"})", false},
        {R"({"quantity":true})", false},
        {R"({"quantity":"lots"})", true},
        {R"({"pdfPageNumber":2.0})", false},
        {R"({"orderKey":"1"})", false},
        {R"({"durationDays":"2"})", false},
        {R"({"detailsUpdatedAt":"later"})", true},
        {R"({"timeEnd":5})", false},
        {R"({"pdfBoundingBox":[1,null]})", false},
        {R"({"damageItem":"d"})", false},
        {R"({"assessmentImage":"img"})", false},
        {R"({"assessmentFile":5})", false},
        {R"({"parentLineItem":[]})", false},
        {R"({"childLineItems":[5]})", false},
        {R"({"findings":{}})", false},
        {R"({"recordEntries":[null]})", false},
        // Errors inside rule-O records reach the caller.
        {R"({"lastChange":{"markIds":"m"}})", false},
    };
    for (const Case& c : cases) {
        LineItemPtr item = line();
        if (c.format) {
            EXPECT_THROW(update(*item, c.json), FormatException) << c.json;
        } else {
            EXPECT_THROW(update(*item, c.json), TypeError) << c.json;
        }
    }

    // "name" comes before "quantity" and is applied; "unit" comes after and is not.
    LineItemPtr item = line();
    EXPECT_THROW(update(*item, R"({"unit":"kg","quantity":"abc","name":"Renamed"})"), FormatException);
    EXPECT_EQ(item->name, "Renamed");
    EXPECT_EQ(item->unit, "m2");
    EXPECT_EQ(item->quantity, 2.0);
}

TEST(LineItemUpdate, CopyingAFreshRecordKeepsWhatItLacks) {
    LineItemPtr onScreen = line();
    // The server cleared the priority and reassigned the line.
    LineItemPtr fresh = LineItem::fromJson(Json::parse(
        R"({"id":"li","name":"Wall v2","unitPrice":10,"quantity":3,"assignedUser":[{"id":"u2"}]})"));
    onScreen->updateFromJson(fresh->toJson());
    EXPECT_EQ(onScreen->name, "Wall v2");
    EXPECT_EQ(onScreen->priority, "HIGH");
    EXPECT_EQ(onScreen->unit, "m2");
    EXPECT_EQ(assigneeIds(*onScreen), (std::vector<std::string>{"u1", "u2"}));
    // The fresh record's computed cost becomes the stored cost.
    EXPECT_EQ(onScreen->storedCost, 30.0);
    EXPECT_EQ(onScreen->childLineItems.size(), 1u);
}

TEST(LineItemUpdate, DirectTextFollowsEveryUpdate) {
    LineItemPtr item = line();
    EXPECT_EQ(item->toJsonText(), item->toJson().dump());
    for (const char* change :
         {R"({"quantity":"2.5","unitPrice":"3","timeSpent":"1.5"})",
          R"({"quantity":null,"priority":null,"orderKey":3,"durationDays":2.7,"timeStart":"2024-03-05"})",
          R"({"assignedUser":[{"id":"u2"},{"id":"u1"}],"codeCompliances":[{"id":"a","code":"B2"}]})",
          R"({"parentLineItem":{"id":"p3"},"pdfPageId":"x","costType":"PLANT","details":"{broken"})",
          R"({"isChecked":null,"isSelected":null,"recordEntries":null,"childLineItems":null,)"
          R"("codeCompliances":null,"damageItem":null,"costCode":null,"supplier":null,"costType":null,)"
          R"("pdfPage":null,"parentLineItem":null,"assessmentImage":null,"assignedUser":null})"}) {
        update(*item, change);
        EXPECT_EQ(item->toJsonText(), item->toJson().dump()) << change;
    }
}

}  // namespace
