// How finance fields label contacts and read the contacts replies.
#include "vondi_common/crm/finance_contacts.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {

TEST(FinanceContacts, TheLabelFallsBackFromNameToCompanyToEmail) {
    struct Case {
        Json contact;
        std::string label;
    };
    const std::vector<Case> cases = {
        {Json::object({{"displayName", "  Ann Lee "}, {"companyName", "Lee Ltd"}}), "Ann Lee"},
        {Json::object({{"displayName", " "}, {"companyName", " Lee Ltd "}, {"email", "a@lee.test"}}), "Lee Ltd"},
        {Json::object({{"companyName", "\u00a0"}, {"email", " a@lee.test "}}), "a@lee.test"},
        {Json::object({{"displayName", ""}, {"email", "  "}}), "Unnamed contact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact.dump());
        EXPECT_EQ(financeContactLabel(Contact::fromJson(c.contact)), c.label);
    }
}

TEST(FinanceContacts, PagesSortByLabelAndMisshapenRepliesAreTypeErrors) {
    std::vector<Contact> page = readContactsPageReply(Json::parse(
        R"({"items":[{"uid":"b","displayName":"bob"},{"uid":"z","companyName":"Alpha"},{"uid":"a","displayName":"Bob"}]})"));
    sortByFinanceContactLabel(page);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].uid, "z");
    EXPECT_EQ(page[1].uid, "b") << "equal labels keep their order";
    EXPECT_EQ(page[2].uid, "a");
    EXPECT_TRUE(readContactsPageReply(Json::object()).empty());

    const std::vector<std::pair<const char*, std::function<void()>>> malformed = {
        {"page not an object", [] { readContactsPageReply(Json::array()); }},
        {"items a text", [] { readContactsPageReply(Json::parse(R"({"items":"x"})")); }},
        {"an item a number", [] { readContactsPageReply(Json::parse(R"({"items":[3]})")); }},
        {"category a number", [] { readContactsPageReply(Json::parse(R"({"items":[{"category":5}]})")); }},
        {"no contact", [] { readCreatedContactReply(Json::object()); }},
        {"contact a list", [] { readCreatedContactReply(Json::parse(R"({"contact":[]})")); }},
    };
    for (const auto& [what, read] : malformed) {
        SCOPED_TRACE(what);
        EXPECT_THROW(read(), TypeError);
    }
    EXPECT_EQ(readCreatedContactReply(Json::parse(R"({"contact":{"uid":"n1","category":"CLIENT"}})")).category,
              ContactCategory::client);
}

}  // namespace
