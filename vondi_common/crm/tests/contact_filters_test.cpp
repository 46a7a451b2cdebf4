// The contact list query, the list and summary readers and the tag label.
#include "vondi_common/crm/contact_filters.h"
#include "vondi_common/crm/contact_list_records.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {

QueryParameters params(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QueryParameters out;
    for (const auto& [name, value] : pairs) out.emplace_back(name, value);
    return out;
}

TEST(ContactsFilters, QueryParametersComeInOrderCanonicalAndClamped) {
    struct Case {
        const char* what;
        ContactsFilters filters;
        QueryParameters expected;
    };
    const std::vector<Case> cases = {
        {"default", {}, params({{"offset", "0"}, {"limit", "100"}})},
        {"limit 0", {.limit = 0}, params({{"offset", "0"}, {"limit", "25"}})},
        {"limit -5", {.limit = -5}, params({{"offset", "0"}, {"limit", "25"}})},
        {"limit 200", {.limit = 200}, params({{"offset", "0"}, {"limit", "100"}})},
        {"limit 8", {.limit = 8}, params({{"offset", "0"}, {"limit", "8"}})},
        {"padded stage", {.stage = " lead "}, params({{"stage", "LEAD"}, {"offset", "0"}, {"limit", "100"}})},
        {"blank search", {.search = "   "}, params({{"offset", "0"}, {"limit", "100"}})},
        {"tags", {.tags = {" roof ", "", "tiling"}}, params({{"tags", "roof,tiling"}, {"offset", "0"}, {"limit", "100"}})},
        {"blank tags", {.tags = {" ", ""}}, params({{"offset", "0"}, {"limit", "100"}})},
        {"categories",
         {.categories = {"supplier", "Subcontractor"}},
         params({{"category", "SUPPLIER,SUBCONTRACTOR"}, {"offset", "0"}, {"limit", "100"}})},
        {"everything",
         {.stage = "opportunity",
          .status = " open_deal",
          .search = " acme ",
          .tags = {"roof"},
          .categories = {"client"},
          .offset = 40,
          .limit = 20},
         params({{"stage", "OPPORTUNITY"},
                 {"status", "OPEN_DEAL"},
                 {"q", "acme"},
                 {"tags", "roof"},
                 {"category", "CLIENT"},
                 {"offset", "40"},
                 {"limit", "20"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.filters.toQueryParams(), c.expected);
    }
}

TEST(ContactsFilters, AnUnknownEnumerationStopsTheQueryNamingTheArgument) {
    struct Case {
        ContactsFilters filters;
        const char* name;
        const char* value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{.stage = " prospect"},
         "stage",
         " prospect",
         "invalid contact stage: must be one of LEAD, MARKETING_QUALIFIED, SALES_QUALIFIED, OPPORTUNITY, CUSTOMER, "
         "EVANGELIST, OTHER"},
        {{.status = "vip"},
         "status",
         "vip",
         "invalid contact status: must be one of NEW, OPEN, IN_PROGRESS, OPEN_DEAL, UNQUALIFIED, ATTEMPTED_TO_CONTACT, "
         "CONNECTED, BAD_TIMING"},
        {{.categories = {"supplier", "vendor"}},
         "categories",
         "vendor",
         "invalid contact category: must be one of SUPPLIER, SUBCONTRACTOR, CLIENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.filters.toQueryParams();
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), c.name);
            EXPECT_EQ(error.value(), c.value);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ContactsFilters, EqualityAndHashTakeTheListsInOrder) {
    const ContactsFilters a{.search = "acme", .tags = {"roof", "tiling"}, .limit = 8};
    const ContactsFilters b{.search = "acme", .tags = {"roof", "tiling"}, .limit = 8};
    const ContactsFilters swapped{.search = "acme", .tags = {"tiling", "roof"}, .limit = 8};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, swapped);
    EXPECT_NE(a.hash(), swapped.hash());
    EXPECT_NE(a, (ContactsFilters{.search = "acme", .tags = {"roof", "tiling"}, .limit = 100}));
    EXPECT_NE(a.toString().find("tags: [roof, tiling]"), std::string::npos) << a.toString();
}

TEST(ContactListRecords, ReadersTakeWhatTheRepliesCarry) {
    const ContactFunnel empty = ContactFunnel::fromJson(Json::object());
    EXPECT_EQ(empty.summary.total, 0);
    EXPECT_TRUE(empty.summary.byStage.empty());
    EXPECT_TRUE(empty.summary.byStatus.empty());
    EXPECT_EQ(empty.summary.overdueFollowUps, 0);

    const ContactFunnel funnel = ContactFunnel::fromJson(Json::parse(R"({
        "summary": {"total": 3, "overdueFollowUps": 1,
                    "byStage": [1, {"stage": "CUSTOMER", "count": 2}], "byStatus": ["x", {"status": "OPEN"}]},
        "topPriority": [null, {"id": "c1", "stage": "OPPORTUNITY", "nextFollowUpAt": "soon", "icpScore": 80}]})"));
    ASSERT_EQ(funnel.summary.byStage.size(), 1u);
    EXPECT_EQ(funnel.summary.byStage[0].stage, ContactStage::customer);
    EXPECT_EQ(funnel.summary.byStage[0].count, 2);
    ASSERT_EQ(funnel.summary.byStatus.size(), 1u);
    EXPECT_EQ(funnel.summary.byStatus[0].status, "OPEN");
    EXPECT_FALSE(funnel.summary.byStatus[0].count);
    ASSERT_EQ(funnel.topPriority.size(), 1u);
    EXPECT_EQ(funnel.topPriority[0].id, "c1");
    EXPECT_FALSE(funnel.topPriority[0].nextFollowUpAt) << "a text that is no date";
    EXPECT_THROW(PriorityContact::fromJson(Json::parse(R"({"id":"c","nextFollowUpAt":5})")), TypeError);

    const OwnerContactTags tags = OwnerContactTags::fromJson(Json::parse(R"({"tags":[" ","roof",12," tiling "]})"));
    EXPECT_EQ(tags.tags, (std::vector<std::string>{"roof", "12", " tiling "})) << "kept as given";

    const auto entry = ContactQuoteHistoryEntry::fromJson(Json::parse(R"({"submittedAt":"","appliedAt":5,
        "createdAt":"2026-03-07T09:00:00Z","totalAmount":1200.5})"));
    EXPECT_FALSE(entry.submittedAt);
    EXPECT_FALSE(entry.appliedAt);
    ASSERT_TRUE(entry.createdAt);
    EXPECT_EQ(entry.contractorName, "");
    EXPECT_EQ(entry.totalAmount, 1200.5);
    EXPECT_THROW(ContactQuoteHistoryEntry::fromJson(Json::parse(R"({"quoteLines":[1]})")), TypeError);
    EXPECT_THROW(ContactQuoteHistoryEntry::fromJson(Json::parse(R"({"status":3})")), TypeError);

    EXPECT_TRUE(ContactPage::fromJson(Json::object()).items.empty());
    EXPECT_EQ(ContactPage::fromJson(Json::parse(R"({"items":[{"uid":"a","displayName":"Ann"}]})")).items.at(0).uid, "a");
}

TEST(ContactListRecords, TagLabelsCapitaliseEachWord) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"hvac", "HVAC"},         {" HVAC ", "HVAC"},     {"roof  repairs", "Roof Repairs"},
        {"ABC thing", "ABC Thing"}, {"\xc3\xa9lan", "\xc3\x89lan"}, {"   ", ""},
        {"tiling\tand grout", "Tiling And Grout"},
    };
    for (const auto& [tag, label] : cases) EXPECT_EQ(contactTagDisplayLabel(tag), label) << tag;
}

}  // namespace
