// The user record: wire and map forms, partial update, derived values.
#include "vondi_common/models/user.h"
#include "vondi_common/models/tests/record_fixtures.h"

#include "vondi_common/models/activity.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/policy.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

UserPtr readUser(const char* json) { return User::fromJson(Json::parse(json)); }


TEST(UserRecord, FullRoundTrip) {
    UserPtr user = readUser(kFullUserText);
    EXPECT_EQ(user->userType, UserType::company);
    ASSERT_EQ(user->records.size(), 1u);
    ASSERT_EQ(user->usages.size(), 1u);
    EXPECT_EQ(user->activities.at(0)->action, ActivityAction::userLoggedIn);
    EXPECT_EQ(user->toJson().dump(), kFullUserText);
}

TEST(UserRecord, IdOnly) {
    UserPtr user = readUser(R"({"id":"u1"})");
    EXPECT_EQ(user->userType, UserType::contractor);
    EXPECT_TRUE(user->userRoles.empty() && user->entityRoles.empty() && user->usages.empty() &&
                user->policies.empty() && user->activities.empty() && user->records.empty());
    EXPECT_FALSE(user->email || user->avatar || user->allowedEmailDomains || user->weekStartsOn);
    EXPECT_EQ(user->toJson().dump(), R"({"id":"u1","userType":"CONTRACTOR"})");
}

TEST(UserRecord, NumbersAndEnumerationAreNormalised) {
    UserPtr user = readUser(R"({"id":"u1","labourRate":85,"weekStartsOn":1.0,"userType":"company","allowedEmailDomains":[]})");
    EXPECT_EQ(user->labourRate, 85.0);
    EXPECT_EQ(user->weekStartsOn, 1);
    EXPECT_EQ(user->userType, UserType::company);
    EXPECT_EQ(user->toJson().dump(),
              R"({"id":"u1","labourRate":85.0,"weekStartsOn":1,"userType":"COMPANY","allowedEmailDomains":[]})");

    EXPECT_EQ(readUser(R"({"id":"u1","weekStartsOn":6.9})")->weekStartsOn, 6);
    EXPECT_EQ(readUser(R"({"id":"u1","userType":"wizard"})")->userType, UserType::contractor);
    EXPECT_EQ(readUser(R"({"id":"u1","userType":null,"userRoles":null,"avatar":null})")->toJson().dump(),
              R"({"id":"u1","userType":"CONTRACTOR"})");
}

TEST(UserRecord, BadValuesFailTheDecode) {
    const char* typeErrors[] = {
        R"({"email":"no-id@example.com"})",
        R"({"id":null})",
        R"({"id":"u","email":5})",
        R"({"id":"u","avatar":"s1"})",
        R"({"id":"u","labourRate":"85"})",
        R"({"id":"u","weekStartsOn":"1"})",
        R"({"id":"u","userRoles":{}})",
        R"({"id":"u","userRoles":[1]})",
        R"({"id":"u","usages":[{"id":"x","inputTokens":0.5}]})",
        R"({"id":"u","allowedEmailDomains":[1]})",
        R"({"id":"u","allowedEmailDomains":"example.com"})",
        R"({"id":"u","userType":3})",
    };
    for (const char* json : typeErrors) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readUser(json), TypeError);
    }
    EXPECT_THROW(readUser(R"({"id":"u","userRoles":[{"functionalRole":"pilot"}]})"), FormatException);
    EXPECT_THROW(readUser(R"({"id":"u","updatedAt":"tomorrow"})"), FormatException);
    EXPECT_THROW(readUser(R"({"id":"u","avatar":{"id":"s1"}})"), ArgumentError);  // a stored object needs its key
}

TEST(UserRecord, HostileNestingFailsCleanly) {
    // A user whose role holds a user whose role holds a user ...
    Json json = {{"id", "leaf"}};
    for (int i = 0; i < 200; ++i) {
        json = Json{{"id", "u" + std::to_string(i)}, {"userRoles", Json::array({Json{{"id", "r"}, {"user", json}}})}};
    }
    EXPECT_THROW(User::fromJson(json), FormatException);
}

TEST(UserRecord, MapFormHoldsTheValues) {
    UserPtr user = readUser(kFullUserText);
    AnyMap map = user->toMap();
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{"id", "cognitoId", "email", "firstName", "lastName", "avatar", "telephone",
                                        "address", "description", "legalName", "industry", "companySize", "website",
                                        "labourRate", "marginRate", "materialRate", "taxRate", "taxName", "taxNumber",
                                        "currencySymbol", "currency", "country", "postCode", "weekStartsOn",
                                        "userType", "userRoles", "entityRoles", "usages", "activities", "policies",
                                        "tutorialCompleted", "allowedEmailDomains", "createdAt", "updatedAt",
                                        "deletedAt"}));
    EXPECT_EQ(map["userType"].asEnum<UserType>(), UserType::company);
    EXPECT_EQ(map["avatar"].asRecordOf<S3Object>()->key, "avatars/u1.png");
    ASSERT_EQ(map["userRoles"].asList().size(), 1u);
    EXPECT_EQ(map["userRoles"].asList()[0].asRecord(), user->userRoles[0]);  // the held record itself
    EXPECT_EQ(map["weekStartsOn"], AnyValue(1));
    EXPECT_EQ(map["allowedEmailDomains"].asList().at(1), AnyValue("acme.org"));
    EXPECT_EQ(map["createdAt"], AnyValue(DateTime::utc(2024, 3, 5, 4, 7, 9)));
    EXPECT_EQ((*user)["records"], AnyValue());

    EXPECT_TRUE(readUser(R"({"id":"u2"})")->toMap()["email"].isNull());
}

TEST(UserRecord, PartialUpdate) {
    UserPtr user = readUser(kFullUserText);
    user->updateFromJson(Json::parse(
        R"({"avatar":null,"telephone":null,"userRoles":null,"email":"new@example.com","weekStartsOn":2.5,)"
        R"("allowedEmailDomains":null,"records":null,"taxRate":1,"updatedAt":null})"));
    EXPECT_TRUE(user->avatar.has_value());  // a null avatar keeps the one held
    EXPECT_FALSE(user->telephone.has_value());
    EXPECT_TRUE(user->userRoles.empty());
    EXPECT_EQ(user->email, "new@example.com");
    EXPECT_EQ(user->weekStartsOn, 2);
    EXPECT_FALSE(user->allowedEmailDomains.has_value());
    EXPECT_EQ(user->records.size(), 1u);  // never updated
    EXPECT_EQ(user->taxRate, 1.0);
    EXPECT_FALSE(user->updatedAt.has_value());
    // Untouched keys stay.
    EXPECT_EQ(user->firstName, "Ann");
    EXPECT_EQ(user->entityRoles.size(), 1u);
    EXPECT_EQ(user->userType, UserType::company);

    user->updateFromJson(Json::parse(R"({"userType":null,"avatar":{"id":"s2","bucket":"media","key":"k2"},)"
                                     R"("activities":[{"id":"a9","action":"USER_LOGGED_OUT"}]})"));
    EXPECT_EQ(user->userType, UserType::contractor);
    EXPECT_EQ(user->avatar->id, "s2");
    ASSERT_EQ(user->activities.size(), 1u);
    EXPECT_EQ(user->activities[0]->id, "a9");
}

TEST(UserRecord, PartialUpdateIsNotAtomic) {
    UserPtr user = readUser(R"({"id":"u1","email":"old@example.com","firstName":"Ann"})");
    EXPECT_THROW(user->updateFromJson(Json::parse(R"({"email":"new@example.com","firstName":7,"lastName":"Lee"})")),
                 TypeError);
    EXPECT_EQ(user->email, "new@example.com");
    EXPECT_EQ(user->firstName, "Ann");
    EXPECT_FALSE(user->lastName.has_value());
    EXPECT_THROW(user->updateFromJson(Json::parse(R"({"id":null})")), TypeError);
}

TEST(UserRecord, NameAndEntities) {
    struct Case {
        std::optional<std::string> first, last, name;
    };
    const Case cases[] = {
        {"Ann", "Lee", "Ann Lee"},
        {std::nullopt, "Lee", "Lee"},
        {"Ann", std::nullopt, "Ann"},
        {" Ann ", "", "Ann"},
        {"", "", ""},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        User user("u1", std::nullopt, c.first, c.last, UserType::contractor);
        EXPECT_EQ(user.name(), c.name) << c.first.value_or("<none>") << "/" << c.last.value_or("<none>");
    }

    UserPtr user = readUser(R"({"id":"u1","userRoles":[{"id":"r1","userRoleType":"ENTITY"},{"id":"r2"},)"
                        R"({"id":"r3","userRoleType":"entity"}],"entityRoles":[{"id":"r4","userRoleType":"ENTITY"}]})");
    std::vector<std::string> ids;
    for (const auto& role : user->entities()) ids.push_back(role->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "r3"}));
}

}  // namespace
