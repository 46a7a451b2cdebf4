// Role records, the enumerations that classify users and roles, and the permission table.
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"

#include "testing/locales.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

using namespace vondi;

namespace {

// LC_CTYPE set to a Turkic locale for the scope (built privately when the machine has none).
class TurkicLocale {
public:
    TurkicLocale() {
        // A null second argument only asks for the current setting. The answer is copied into a
        // string because a later setlocale call may overwrite the buffer it points to.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        saved_ = current ? current : "C";
        // This has to come before the loop, which can only select a locale that setlocale is able
        // to find by then.
        testing_support::providePrivateLocale("tr_TR");
        // Platforms spell the encoding suffix differently, so both forms are tried for each
        // language. A failed attempt returns null and leaves the locale as it was; the first
        // success ends the search.
        for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "az_AZ.UTF-8", "az_AZ.utf8"}) {
            if (std::setlocale(LC_CTYPE, name)) {
                active_ = true;
                break;
            }
        }
    }
    // The locale belongs to the whole process, so without this the tests that run later would
    // inherit the Turkic one.
    ~TurkicLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    // False means that no name was accepted and the locale is unchanged, so a test has to ask
    // before it relies on Turkic rules.
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// Enumerations ----------------------------------------------------------------

TEST(RoleEnums, FromStringMatchesAnyCaseAndFallsBack) {
    // Each enumeration has its own answer for absent or unknown text: Role gives guest,
    // UserRoleType gives property, UserType gives contractor, and UserRoleStatus gives no value at
    // all.
    EXPECT_EQ(Role::fromString("admin"), Role::admin);
    EXPECT_EQ(Role::fromString("Viewer"), Role::viewer);
    EXPECT_EQ(Role::fromString(std::nullopt), Role::guest);
    EXPECT_EQ(Role::fromString("SUPERUSER"), Role::guest);

    // Words are joined without a separator, so "assessmentfile" matches while the camel case of
    // the constant is irrelevant.
    EXPECT_EQ(UserRoleType::fromString("assessmentfile"), UserRoleType::assessmentFile);
    EXPECT_EQ(UserRoleType::fromString(std::nullopt), UserRoleType::property);
    EXPECT_EQ(UserRoleType::fromString("GARDEN"), UserRoleType::property);

    EXPECT_EQ(UserRoleStatus::fromString("declined"), UserRoleStatus::declined);
    EXPECT_EQ(UserRoleStatus::fromString("EXPIRED"), std::nullopt);
    EXPECT_EQ(UserRoleStatus::fromString(std::nullopt), std::nullopt);

    EXPECT_EQ(UserType::fromString("company"), UserType::company);
    EXPECT_EQ(UserType::fromString("InsuranceAgent"), UserType::insuranceAgent);
    EXPECT_EQ(UserType::fromString("martian"), UserType::contractor);
    EXPECT_EQ(UserType::fromString(std::nullopt), UserType::contractor);
}

// The program runs in the user's locale; a Turkish one upper-cases "i" to a dotted capital.
TEST(RoleEnums, MatchingDoesNotFollowTheLocale) {
    TurkicLocale locale;
    // The skip returns from the test, and the destructor of the guard still runs on the way out.
    if (!locale.active()) GTEST_SKIP() << "no Turkish or Azerbaijani locale installed";
    // Each text below contains an "i". If that became a dotted capital, "admin" would no longer
    // match ADMIN and would quietly turn into guest, "inspector" into contractor and "entity" into
    // property; "active" would give no value, and "finance" would throw.
    EXPECT_EQ(Role::fromString("admin"), Role::admin);
    EXPECT_EQ(UserType::fromString("inspector"), UserType::inspector);
    EXPECT_EQ(UserRoleType::fromString("entity"), UserRoleType::entity);
    EXPECT_EQ(UserRoleStatus::fromString("active"), UserRoleStatus::active);
    EXPECT_EQ(FunctionalRole::fromString("finance"), FunctionalRole::finance);
    // Characters outside ASCII keep their own upper case: the dotless i is "I".
    EXPECT_EQ(Role::fromString("admın"), Role::admin);
}

// Unlike the other enumerations, this one does not absorb unknown text. Empty or absent text means
// no functional role, and anything else that fails to match throws.
TEST(RoleEnums, FunctionalRoleReadsKnownTextsOnly) {
    EXPECT_EQ(FunctionalRole::fromString("project_manager"), FunctionalRole::projectManager);
    EXPECT_EQ(FunctionalRole::fromString(""), std::nullopt);
    EXPECT_EQ(FunctionalRole::fromString(std::nullopt), std::nullopt);
    // The exception is caught by hand because its message is checked too. ADD_FAILURE covers the
    // case where nothing is thrown.
    try {
        FunctionalRole::fromString("pilot");
        ADD_FAILURE() << "unknown text accepted";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Unknown functional role: pilot");
    }
    FunctionalRole manager = FunctionalRole::projectManager;
    // The value keeps an underscore between words, unlike the wire texts of the other
    // enumerations, which run them together as in ASSESSMENTFILE.
    EXPECT_EQ(manager.value(), "PROJECT_MANAGER");
    EXPECT_EQ(manager.label(), "Project manager");
    EXPECT_EQ(manager.toJson(), Json("PROJECT_MANAGER"));
}

TEST(RoleEnums, WireAndDebugTexts) {
    // The constant is wrapped in a Role object so that its methods can be called. The wire text is
    // upper case, while the debug text keeps the spelling of the constant behind the type name.
    EXPECT_EQ(Role(Role::owner).toJson(), Json("OWNER"));
    EXPECT_EQ(Role(Role::owner).toString(), "Role.owner");
    EXPECT_EQ(UserRoleType(UserRoleType::assessmentFile).wireText(), "ASSESSMENTFILE");
    EXPECT_EQ(UserType(UserType::foodLabelCompliancer).wireText(), "FOODLABELCOMPLIANCER");
    EXPECT_EQ(UserType(UserType::constructionManager).toString(), "UserType.constructionManager");
    EXPECT_EQ(UserRoleStatus(UserRoleStatus::pending).toString(), "UserRoleStatus.pending");

    // Every enumeration reads back its own wire texts.
    for (Role v : Role::values()) EXPECT_EQ(Role::fromString(std::string(v.wireText())), v);
    for (UserRoleType v : UserRoleType::values()) EXPECT_EQ(UserRoleType::fromString(std::string(v.wireText())), v);
    // Here fromString gives an optional, so a wire text that failed to match would compare unequal
    // to v instead of turning into a default.
    for (UserRoleStatus v : UserRoleStatus::values()) {
        EXPECT_EQ(UserRoleStatus::fromString(std::string(v.wireText())), v);
    }
    for (FunctionalRole v : FunctionalRole::values()) {
        EXPECT_EQ(FunctionalRole::fromString(std::string(v.value())), v);
    }
    for (UserType v : UserType::values()) EXPECT_EQ(UserType::fromString(std::string(v.wireText())), v);
}

TEST(RoleEnums, PermissionWireTextIsTheNameUpperCased) {
    // The count is pinned, so adding a permission means changing this number and also looking at
    // the grants by role below.
    ASSERT_EQ(Permission::values().size(), 31u);
    for (Permission p : Permission::values()) {
        std::string upper(p.name());
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF. As an example, viewUsers becomes VIEWUSERS, with no underscore.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(p.toJson(), Json(upper));
    }
    EXPECT_EQ(Permission::values().back(), Permission::emergencyAccess);
}

TEST(RolePermissionTable, GrantsByRole) {
    const auto& table = RolePermissions::rolePermissions();
    std::vector<Role> keys;
    for (const auto& [role, permissions] : table) keys.push_back(role);
    // The order matters as well as the content: walking the table gives owner, admin, user, guest.
    EXPECT_EQ(keys, (std::vector<Role>{Role::owner, Role::admin, Role::user, Role::guest}));

    const auto& owner = table.at(Role::owner);
    // The form of std::equal with four iterators also compares lengths, so the owner holds every
    // permission, in the order of values().
    EXPECT_TRUE(std::equal(owner.begin(), owner.end(), Permission::values().begin(), Permission::values().end()));

    const auto& admin = table.at(Role::admin);
    // The 26 here and the five absent ones below add up to the 31 of the full list, so together
    // they fix the set for admin completely.
    EXPECT_EQ(admin.size(), 26u);
    EXPECT_TRUE(admin.contains(Permission::viewUsers));
    for (Permission missing : {Permission::deleteUsers, Permission::manageCompanyUsers, Permission::editSystemSettings,
                               Permission::bypassApproval, Permission::emergencyAccess}) {
        EXPECT_FALSE(admin.contains(missing)) << missing.toString();
    }

    const auto& user = table.at(Role::user);
    EXPECT_EQ(user.size(), 10u);
    EXPECT_TRUE(user.contains(Permission::editDamageItems));
    EXPECT_FALSE(user.contains(Permission::deleteAssessments));

    EXPECT_EQ(table.at(Role::guest),
              (std::set<Permission>{Permission::viewAssessments, Permission::viewProperties, Permission::viewReports}));
    // These roles have no entry at all, not an empty set, so a lookup for them has to allow for a
    // missing key.
    for (Role none : {Role::editor, Role::manager, Role::viewer}) EXPECT_FALSE(table.contains(none));
}

// UserRole --------------------------------------------------------------------

TEST(UserRoleRecord, FullRoundTrip) {
    // The text is compact and has its members in the order toJson writes them, with times in UTC
    // to the millisecond, because the final comparison is by characters. The null roomHeight and
    // the empty renderTheme, renderLayout and markdown must survive the trip too.
    const char* input =
        R"({"id":"r1","user":{"id":"u1","email":"ann@example.com","userType":"CONTRACTOR"},"role":"ADMIN",)"
        R"("functionalRole":"FINANCE","userRoleType":"ENTITY","status":"ACTIVE",)"
        R"("property":{"id":"p1","name":"Villa","propertyType":"RESIDENTIAL","roomHeight":null},)"
        R"("assessment":{"id":"as1","name":"Roof"},"report":{"id":"rp1",)"
        R"("sections":[{"key":"overview","title":"Overview","order":1,"markdown":""}],"renderTheme":"","renderLayout":""},)"
        R"("entity":{"id":"e1","legalName":"Acme","userType":"COMPANY"},)"
        R"("createdAt":"2024-03-05T04:07:09.000Z","updatedAt":"2024-03-06T00:00:00.000Z"})";
    UserRolePtr role = UserRole::fromJson(Json::parse(input));
    // Asserted before the next line follows the entity pointer.
    ASSERT_TRUE(role->user && role->entity && role->property && role->assessment && role->report);
    EXPECT_EQ(role->entity->userType, UserType::company);
    EXPECT_EQ(role->toJson().dump(), input);
}

// The uid is used only when id is absent or null; with both present, id wins. With neither, the id
// is empty and the decode still succeeds.
TEST(UserRoleRecord, IdFallsBackToUid) {
    EXPECT_EQ(UserRole::fromJson(Json::parse(R"({"uid":"x9"})"))->id, "x9");
    EXPECT_EQ(UserRole::fromJson(Json::parse(R"({"id":null,"uid":"x9"})"))->id, "x9");
    EXPECT_EQ(UserRole::fromJson(Json::parse(R"({"id":"r1","uid":"x9"})"))->id, "r1");
    EXPECT_EQ(UserRole::fromJson(Json::parse(R"({})"))->id, "");
}

TEST(UserRoleRecord, DefaultsAfterDecoding) {
    // An unknown status and an empty functionalRole are both read as unset, without an error.
    UserRolePtr role = UserRole::fromJson(Json::parse(R"({"id":"r2","status":"revoked","functionalRole":""})"));
    EXPECT_EQ(role->role, Role::guest);
    EXPECT_EQ(role->userRoleType, UserRoleType::property);
    EXPECT_EQ(role->status, std::nullopt);
    EXPECT_EQ(role->functionalRole, std::nullopt);
    // Decoding fills in role and userRoleType, so they are written although the input lacked them.
    // The unknown "revoked" is lost: it was read as no status, and unset members are left out.
    EXPECT_EQ(role->toJson().dump(), R"({"id":"r2","role":"GUEST","userRoleType":"PROPERTY"})");

    UserRolePtr lower =
        UserRole::fromJson(Json::parse(R"({"role":"admin","status":"declined","functionalRole":"project_manager"})"));
    EXPECT_EQ(lower->role, Role::admin);
    EXPECT_EQ(lower->status, UserRoleStatus::declined);
    EXPECT_EQ(lower->functionalRole, FunctionalRole::projectManager);
}

TEST(UserRoleRecord, BuiltInCodeWritesOnlyWhatIsSet) {
    // A record built in code gets none of the defaults of decoding, so GUEST and PROPERTY do not
    // appear in its output.
    UserRole role("r3");
    EXPECT_EQ(role.toJson().dump(), R"({"id":"r3"})");
    role.status = UserRoleStatus::pending;
    // The user is assigned after the status but written before it: the output follows a fixed
    // order of members, not the order of assignment. The two nullopt arguments leave no trace in
    // the JSON.
    role.user = std::make_shared<User>("u1", "ann@example.com", std::nullopt, std::nullopt, UserType::team);
    EXPECT_EQ(role.toJson().dump(),
              R"({"id":"r3","user":{"id":"u1","email":"ann@example.com","userType":"TEAM"},"status":"PENDING"})");
}

TEST(UserRoleRecord, MapFormHoldsTheValues) {
    UserRolePtr role = UserRole::fromJson(
        Json::parse(R"({"id":"r1","user":{"id":"u1"},"role":"OWNER","createdAt":"2024-03-05T04:07:09Z"})"));
    AnyMap map = role->toMap();
    // All fourteen keys are present even where nothing is set, in contrast to toJson, which leaves
    // unset members out.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "user", "role", "functionalRole", "userRoleType", "status",
                                                    "property", "assessment", "report", "file", "entity",
                                                    "createdAt", "updatedAt", "deletedAt"}));
    // The map holds typed values, not wire text: an enumeration, a record or a DateTime comes back
    // as itself.
    EXPECT_EQ(map["role"].asEnum<Role>(), Role::owner);
    EXPECT_EQ(map["userRoleType"].asEnum<UserRoleType>(), UserRoleType::property);
    EXPECT_EQ(map["user"].asRecordOf<User>()->id, "u1");
    EXPECT_EQ(map["createdAt"], AnyValue(DateTime::utc(2024, 3, 5, 4, 7, 9)));
    // The key list was checked above, so this null stands for a member that is present but unset.
    EXPECT_TRUE(map["status"].isNull());
    // Indexing the record by name gives the same value as the map form.
    EXPECT_EQ((*role)["role"], AnyValue(Role(Role::owner)));
}

TEST(UserRoleRecord, BadValuesFailTheDecode) {
    // A wrong JSON type is an error even where unknown text would be forgiven: role "SUPERUSER"
    // falls back to guest, but role 1 throws. In the last case the failure comes from the nested
    // user, which needs an id, whereas the role record itself can do without one.
    const char* typeErrors[] = {
        R"({"id":5})",
        R"({"uid":true})",
        R"({"user":"u1"})",
        R"({"entity":[]})",
        R"({"property":"p1"})",
        R"({"role":1})",
        R"({"status":false})",
        R"({"user":{"email":"no-id@example.com"}})",
    };
    for (const char* json : typeErrors) {
        // The trace adds the current text to any failure inside the loop.
        SCOPED_TRACE(json);
        EXPECT_THROW(UserRole::fromJson(Json::parse(json)), TypeError);
    }
    // These two members have the right type but text that cannot be read, which gives
    // FormatException in place of TypeError.
    EXPECT_THROW(UserRole::fromJson(Json::parse(R"({"functionalRole":"pilot"})")), FormatException);
    EXPECT_THROW(UserRole::fromJson(Json::parse(R"({"createdAt":"soon"})")), FormatException);
    // The whole document is a bare text here, so the failure is again one of type.
    EXPECT_THROW(UserRole::fromJson(Json::parse(R"("r1")")), TypeError);
}

}  // namespace
