// The signed-in user's permission set and the record permission checks.
#include "app/core/permissions/permission_set.h"
#include "app/core/permissions/rbac_controller.h"
#include "app/core/permissions/record_permissions.h"
#include "engine/state/container.h"
#include "engine/state/providers.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/files/files_data.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vondi {
// Failures name permissions rather than their numbers.
void PrintTo(Permission permission, std::ostream* out) { *out << permission.name(); }
}  // namespace vondi

namespace quillory {
namespace {

using vondi::Permission;
using vondi::Role;
using vondi::UserRoleStatus;
using vondi::UserRoleType;
using vondi::UserType;
using P = Permission;

// The sign-in state set by hand.
class ScriptedSession : public vondi::AuthController {
public:
    // Finishes with a null user, so every test starts signed out until it sets a user itself.
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(vondi::UserPtr user) { setData(std::move(user)); }
    void signOut() { setData(vondi::UserPtr()); }
    // Enters the loading state without supplying a user. The reload test relies on the previous
    // user staying readable meanwhile.
    void reload() { setLoading(); }
};

// The default type, company, has no row in the fallback table, so a user built with it gets grants
// from roles alone. The helper takes the first name before the e-mail, while the User constructor
// takes them the other way round.
vondi::UserPtr userOf(std::string id, UserType type = UserType::company,
                      std::optional<std::string> firstName = std::nullopt,
                      std::optional<std::string> email = std::nullopt) {
    return std::make_shared<vondi::User>(std::move(id), std::move(email), std::move(firstName), std::nullopt, type);
}

// The entry's id is built from the user's id, so several roles of one user share an id such as
// "r-u1", and a role without a user gets "r-none". The id has to be read before the user is moved
// into the entry.
vondi::UserRolePtr roleOf(std::optional<Role> role, vondi::UserPtr user,
                          std::optional<UserRoleStatus> status = std::nullopt,
                          UserRoleType type = UserRoleType::assessment) {
    auto entry = std::make_shared<vondi::UserRole>("r-" + (user ? user->id : std::string("none")));
    entry->role = role;
    entry->user = std::move(user);
    entry->status = status;
    entry->userRoleType = type;
    return entry;
}

// Runs the real permission providers on top of a scripted sign-in state. The override hands the
// container the same session object that the tests hold, so a call on session reaches whatever was
// computed from the sign-in state.
class PermissionsTest : public ::testing::Test {
protected:
    // Declared before the container because members are destroyed in reverse order: the override
    // reads this member through the captured this, so it has to outlive the container.
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    engine::ProviderContainer container{engine::ProviderContainerOptions{
        .overrides = {vondi::authControllerProvider.overrideWith([this] { return session; })}}};

    // The session notifier exists once its provider was read.
    void SetUp() override { container.read(vondi::authControllerProvider); }

    // Changes the sign-in state and then reads the set, so the session stays as this call left it
    // and later reads in the same test see the same user. The list is returned as a copy, which a
    // later sign-in cannot alter.
    std::vector<Permission> permissionsOf(vondi::UserPtr user) {
        if (user) {
            session->signInAs(std::move(user));
        } else {
            session->signOut();
        }
        return container.read(rbacControllerProvider).values();
    }
};

// The full list in enumeration order. Comparing it with an owner's set therefore checks the order
// of the grants as well as their presence.
std::vector<Permission> all() {
    const auto& values = Permission::values();
    return {values.begin(), values.end()};
}

// The grant table as the product defines it: OWNER, ADMIN, USER, GUEST, then
// the user types customer, inspector, contractor, insurer.
struct GrantRow {
    Permission permission;
    // Eight characters, one for each column, with 'x' for granted. For createAssessments,
    // "xxx..x.." has marks at 0, 1, 2 and 5: OWNER, ADMIN, USER and inspector.
    const char* grants;
};
// Rows have to stay in the enumeration's order, because the expected lists built from them are
// compared element by element with what the controller returns.
constexpr std::array<GrantRow, 31> kGrantTable{{
    {P::viewAssessments, "xxxxxxxx"},   {P::createAssessments, "xxx..x.."}, {P::editAssessments, "xxx..x.."},
    {P::deleteAssessments, "xx......"}, {P::viewProperties, "xxxxxxxx"},    {P::createProperties, "xx......"},
    {P::editProperties, "xx......"},    {P::deleteProperties, "xx......"},  {P::viewReports, "xxxxxxxx"},
    {P::createReports, "xx...x.."},     {P::editReports, "xx...x.."},       {P::deleteReports, "xx......"},
    {P::exportReports, "xx.....x"},     {P::viewDamageItems, "xxx.xxxx"},   {P::createDamageItems, "xxx..xx."},
    {P::editDamageItems, "xxx..xx."},   {P::deleteDamageItems, "xx......"}, {P::viewUsers, "xx......"},
    {P::createUsers, "xx......"},       {P::editUsers, "xx......"},         {P::deleteUsers, "x......."},
    {P::viewCompany, "xxx....."},       {P::editCompany, "xx......"},       {P::manageCompanyUsers, "x......."},
    {P::viewAnalytics, "xxx..x.x"},     {P::exportAnalytics, "xx.....x"},   {P::viewSystemSettings, "xx......"},
    {P::editSystemSettings, "x......."}, {P::viewAuditLogs, "xx......"},    {P::bypassApproval, "x......."},
    {P::emergencyAccess, "x......."},
}};

// Collects the rows marked at one position, keeping table order. The index must be 0 to 7 and is
// not checked. column(3), for GUEST, gives viewAssessments, viewProperties and viewReports.
std::vector<Permission> column(int index) {
    std::vector<Permission> granted;
    for (const GrantRow& row : kGrantTable) {
        if (row.grants[index] == 'x') granted.push_back(row.permission);
    }
    return granted;
}

TEST(Permission, JsonIsTheUpperCasedNameAndTextNamesTheType) {
    // The explicit Permission(...) turns the enumerator into the class type, which is what carries
    // toJson and toString.
    EXPECT_EQ(Permission(P::viewAssessments).toJson().dump(), "\"VIEWASSESSMENTS\"");
    EXPECT_EQ(Permission(P::manageCompanyUsers).toJson().dump(), "\"MANAGECOMPANYUSERS\"");
    EXPECT_EQ(Permission(P::viewAssessments).toString(), "Permission.viewAssessments");
    // The table lists every permission in the enumeration's order.
    for (std::size_t i = 0; i < kGrantTable.size(); ++i) EXPECT_EQ(kGrantTable[i].permission, Permission::values()[i]);
}

// Checks the eight columns one at a time, each with a user who has a single source of grants:
// either one active role on a company-type user, or a user type with no roles.
TEST_F(PermissionsTest, EachRoleAndEachUserTypeGrantsItsColumnOfTheTable) {
    struct Column {
        const char* label;
        std::optional<Role> role;  // else the user type grants on its own
        UserType type;
        // Written out by hand as a second check on the table: a mistyped mark in a column changes
        // its size and fails here, even if the granted set had the same mistake.
        std::size_t count;
    };
    const Column columns[] = {
        {"OWNER", Role::owner, UserType::company, 31},           {"ADMIN", Role::admin, UserType::company, 26},
        {"USER", Role::user, UserType::company, 10},             {"GUEST", Role::guest, UserType::company, 3},
        {"customer", std::nullopt, UserType::customer, 4},       {"inspector", std::nullopt, UserType::inspector, 11},
        {"contractor", std::nullopt, UserType::contractor, 6},   {"insurer", std::nullopt, UserType::insurer, 7},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(columns[i].label);
        auto user = userOf("u1", columns[i].type);
        // When no role is given the list stays empty, which is what lets the user type's fallback
        // apply.
        if (columns[i].role) user->userRoles = {roleOf(columns[i].role, user, UserRoleStatus::active)};
        const std::vector<Permission> expected = column(i);
        EXPECT_EQ(expected.size(), columns[i].count);
        EXPECT_EQ(permissionsOf(user), expected);
    }
    // The user types that the fallback table leaves out. With no roles and no company membership,
    // nothing remains to add and the set is empty.
    for (UserType type : std::initializer_list<UserType>{UserType::company, UserType::team, UserType::insuranceAgent, UserType::constructionManager,
                          UserType::assessmentor, UserType::renovator, UserType::foodLabelCompliancer,
                          UserType::claimant}) {
        EXPECT_TRUE(permissionsOf(userOf("u1", type)).empty()) << type.toString();
    }
}

// Covers how several roles, their statuses and the user type combine. Order is part of the
// expectation, since the set lists permissions as they were first added.
TEST_F(PermissionsTest, RolesOnAnyRecordCountAndTheUserTypeIsOnlyAFallback) {
    const std::vector<Permission> userGrants = column(2);
    const std::vector<Permission> inspectorGrants = column(5);
    struct Case {
        const char* name;
        UserType type;
        // Role, status and record type of each entry, in the order the user holds them. An empty
        // role or status means the entry leaves that field unset.
        std::vector<std::tuple<std::optional<Role>, std::optional<UserRoleStatus>, UserRoleType>> roles;
        std::vector<Permission> expected;
        bool canEditAssessments;
    };
    // In the guest-and-user case GUEST adds three grants, then USER adds its other seven, skipping
    // the three already there, which makes ten. viewCompany comes before viewAnalytics because
    // USER itself grants it, so the later company membership adds nothing. In the pending company
    // admin case the role is skipped and the type grants nothing, leaving only the viewCompany
    // that membership adds.
    const std::vector<Case> cases = {
        {"active owner on an assessment", UserType::customer,
         {{Role::owner, UserRoleStatus::active, UserRoleType::assessment}}, all(), true},
        {"owner without status on a file", UserType::claimant,
         {{Role::owner, std::nullopt, UserRoleType::assessmentFile}}, all(), true},
        {"inspector whose only role is USER", UserType::inspector,
         {{Role::user, std::nullopt, UserRoleType::report}}, userGrants, true},
        {"inspector with only pending and declined roles", UserType::inspector,
         {{Role::owner, UserRoleStatus::pending, UserRoleType::property},
          {Role::admin, UserRoleStatus::declined, UserRoleType::report}},
         inspectorGrants, true},
        {"inspector with editor, manager and viewer roles", UserType::inspector,
         {{Role::editor, UserRoleStatus::active, UserRoleType::assessment},
          {Role::manager, UserRoleStatus::active, UserRoleType::property},
          {Role::viewer, std::nullopt, UserRoleType::report}},
         inspectorGrants, true},
        {"company user with a pending admin role on a company", UserType::company,
         {{Role::admin, UserRoleStatus::pending, UserRoleType::entity}}, {P::viewCompany}, false},
        {"customer with a role entry that names no role", UserType::customer,
         {{std::nullopt, UserRoleStatus::active, UserRoleType::assessment}}, column(4), false},
        // Grants are added role by role, in list order.
        {"guest, user and a company membership, in that order", UserType::inspector,
         {{Role::guest, std::nullopt, UserRoleType::assessment},
          {Role::user, UserRoleStatus::active, UserRoleType::property},
          {Role::viewer, std::nullopt, UserRoleType::entity}},
         {P::viewAssessments, P::viewProperties, P::viewReports, P::createAssessments, P::editAssessments,
          P::viewDamageItems, P::createDamageItems, P::editDamageItems, P::viewCompany, P::viewAnalytics},
         true},
        {"customer who is a guest of a company", UserType::customer,
         {{Role::guest, UserRoleStatus::active, UserRoleType::entity}},
         {P::viewAssessments, P::viewProperties, P::viewReports, P::viewCompany}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = userOf("u1", c.type);
        // Appended in list order, because the expected lists depend on which role adds a
        // permission first.
        for (const auto& [role, status, type] : c.roles) user->userRoles.push_back(roleOf(role, user, status, type));
        EXPECT_EQ(permissionsOf(user), c.expected);
        // Has to follow permissionsOf, which signed the user in; the flag is derived from that
        // same permission set.
        EXPECT_EQ(container.read(canEditAssessmentsProvider), c.canEditAssessments);
    }

    // Signing out after the last case also shows that none of that customer's grants linger.
    EXPECT_TRUE(permissionsOf(nullptr).empty());
    EXPECT_FALSE(container.read(canEditAssessmentsProvider));
}

// Follows one listener through sign-in, reload, a narrower profile and sign-out, checking both the
// value read after each step and the sequence of notifications.
TEST_F(PermissionsTest, TheSetFollowsTheSignInStateAndKeepsTheUserWhileReloading) {
    std::vector<std::size_t> sizes;
    // The handle is held until the end of the test so that the autoDispose provider keeps a
    // listener between the reads.
    auto listening = container.listen(rbacControllerProvider,
                                      [&](const PermissionSet& set) { sizes.push_back(set.size()); });
    EXPECT_TRUE(container.read(rbacControllerProvider).empty());

    auto owner = userOf("u1", UserType::customer);
    // The role has no status and so counts as active. It outweighs the customer type, giving all
    // 31 permissions instead of four.
    owner->userRoles = {roleOf(Role::owner, owner)};
    session->signInAs(owner);
    EXPECT_EQ(container.read(rbacControllerProvider).size(), 31u);

    // While loading, the controller still finds the earlier user through valueOrNull, so a reload
    // does not briefly empty the set.
    session->reload();
    EXPECT_EQ(container.read(rbacControllerProvider).size(), 31u);

    // A refreshed profile with fewer roles narrows the set at once.
    auto refreshed = userOf("u1", UserType::customer);
    // The new profile has no roles, so the customer fallback applies and the set drops from 31 to
    // four.
    session->signInAs(refreshed);
    EXPECT_EQ(container.read(rbacControllerProvider).values(), column(4));

    session->signOut();
    EXPECT_TRUE(container.read(rbacControllerProvider).empty());
    // One entry for each change: sign-in, reload, refreshed profile, sign-out. The initial empty
    // set is not reported, and the reload is reported although its size stays 31.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{31, 31, 4, 0}));
}

// Adds a signed-in user, a second user to own other people's roles, and a Ref with which the
// checks can be called directly. The scope is declared before ref because ref is taken from it.
class RecordChecksTest : public PermissionsTest {
protected:
    vondi::UserPtr me = userOf("u1", UserType::customer);
    vondi::UserPtr other = userOf("u2", UserType::customer);
    engine::ListenerScope scope{container};
    engine::Ref ref = scope.ref();

    void SetUp() override {
        // The base step comes first: it reads the auth provider, and the session can only be given
        // a user after that.
        PermissionsTest::SetUp();
        session->signInAs(me);
    }
};

// An assessment is attached only when it has roles, so the other reports also exercise the branch
// for a report without one. An inspectionRecordId of "" differs from an absent one here, and the
// cases below show that neither makes a site-visit report.
vondi::ReportPtr reportWith(std::vector<vondi::UserRolePtr> roles, std::vector<vondi::UserRolePtr> assessmentRoles = {},
                            std::optional<std::string> inspectionRecordId = std::nullopt) {
    auto report = std::make_shared<vondi::Report>("rep1");
    report->userRoles = std::move(roles);
    report->inspectionRecordId = std::move(inspectionRecordId);
    if (!assessmentRoles.empty()) {
        report->assessment = std::make_shared<vondi::Assessment>();
        report->assessment->userRoles = std::move(assessmentRoles);
    }
    return report;
}

// Runs both report checks on the same report, since a role may pass one and fail the other.
TEST_F(RecordChecksTest, ReportEditingAndReportFilesFollowDifferentRules) {
    struct Case {
        const char* name;
        vondi::ReportPtr report;
        bool canEdit;
        bool canManageFiles;
    };
    // A pending admin may edit but not manage files, because only the file rule looks at the
    // status. A manager is the reverse: isAdmin leaves managers out, while the file rule accepts
    // them on the report or on its assessment.
    const std::vector<Case> cases = {
        {"owner of a site-visit report", reportWith({roleOf(Role::owner, me)}, {}, "insp1"), false, false},
        {"owner of a report with an empty site-visit link", reportWith({roleOf(Role::owner, me)}, {}, ""), true,
         true},
        {"active manager on the report's assessment",
         reportWith({}, {roleOf(Role::manager, me, UserRoleStatus::active)}), false, true},
        {"pending admin on the report", reportWith({roleOf(Role::admin, me, UserRoleStatus::pending)}), true, false},
        {"declined owner on the assessment", reportWith({}, {roleOf(Role::owner, me, UserRoleStatus::declined)}),
         false, false},
        {"manager on the report itself", reportWith({roleOf(Role::manager, me)}), false, true},
        {"editor on the report", reportWith({roleOf(Role::editor, me, UserRoleStatus::active)}), false, false},
        {"another user's admin role", reportWith({roleOf(Role::admin, other)}, {roleOf(Role::owner, other)}), false,
         false},
        {"no roles at all", reportWith({}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canEditReport(*c.report, ref), c.canEdit);
        EXPECT_EQ(canManageReportFiles(*c.report, ref), c.canManageFiles);
    }

    session->signOut();
    // The role alone would pass both checks, so the two false results come from nobody being
    // signed in.
    auto owned = reportWith({roleOf(Role::owner, me)});
    EXPECT_FALSE(canEditReport(*owned, ref));
    EXPECT_FALSE(canManageReportFiles(*owned, ref));
}

// Wraps each check in a provider and signs in afterwards, so that a provider recomputes only if
// its check subscribed to the sign-in state.
TEST_F(RecordChecksTest, OnlyTheReportFilesCheckMakesItsCallerFollowTheSignIn) {
    session->signOut();
    auto report = reportWith({roleOf(Role::owner, me)});
    // The lambda holds its own shared pointer to the report, which keeps it alive for every
    // recomputation.
    auto filesFlag = engine::provider("filesFlag", [report](engine::Ref& r) { return canManageReportFiles(*report, r); })
                         .autoDispose();
    auto editFlag =
        engine::provider("editFlag", [report](engine::Ref& r) { return canEditReport(*report, r); }).autoDispose();
    // Both flags are autoDispose, so listeners hold them in place. Without one, editFlag could be
    // dropped and computed afresh on the next read, hiding that it does not follow the sign-in.
    auto keepFiles = container.listen(filesFlag, [](bool) {});
    auto keepEdit = container.listen(editFlag, [](bool) {});
    EXPECT_FALSE(container.read(filesFlag));
    EXPECT_FALSE(container.read(editFlag));

    // The user now owns the report, so a fresh call of either check would give true; only the
    // provider that watched is recomputed.
    session->signInAs(me);
    EXPECT_TRUE(container.read(filesFlag));
    EXPECT_FALSE(container.read(editFlag));  // read once, not followed
}

// Puts the same single role on an assessment, a property and a file, and expects one shared answer
// from their four checks.
TEST_F(RecordChecksTest, AssessmentPropertyAndFileChecksIgnoreTheRoleStatus) {
    struct Case {
        const char* name;
        vondi::UserRolePtr role;
        bool admin;
    };
    // Pending and declined roles pass just as active ones do. A manager fails even when active,
    // and an owner role counts only if it names the signed-in user, so one without a user grants
    // nothing.
    const std::vector<Case> cases = {
        {"active owner", roleOf(Role::owner, me, UserRoleStatus::active), true},
        {"pending admin", roleOf(Role::admin, me, UserRoleStatus::pending), true},
        {"declined owner", roleOf(Role::owner, me, UserRoleStatus::declined), true},
        {"active manager", roleOf(Role::manager, me, UserRoleStatus::active), false},
        {"another user's owner role", roleOf(Role::owner, other), false},
        {"owner role without a user", roleOf(Role::owner, nullptr), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vondi::Assessment assessment;
        assessment.userRoles = {c.role};
        vondi::Property property;
        property.userRoles = {c.role};
        auto file = std::make_shared<vondi::AssessmentFile>("f1");
        file->userRoles = {c.role};
        EXPECT_EQ(canEditAssessment(assessment, ref), c.admin);
        EXPECT_EQ(canEditProperty(property, ref), c.admin);
        EXPECT_EQ(canManageAssessmentFile(*file, ref), c.admin);
        // Wrapping the file in an entry must not change the result, since the entry check passes
        // on to the file check.
        EXPECT_EQ(canManageFilesEntry(vondi::FilesEntry{file}, ref), c.admin);
    }

    session->signOut();
    vondi::Assessment owned;
    owned.userRoles = {roleOf(Role::owner, me)};
    EXPECT_FALSE(canEditAssessment(owned, ref));
}

TEST_F(RecordChecksTest, FilesEntriesOtherThanFilesAreAlwaysManageable) {
    auto image = std::make_shared<vondi::AssessmentImage>("img1");
    auto unowned = std::make_shared<vondi::AssessmentFile>("f1");
    unowned->userRoles = {roleOf(Role::owner, other)};
    // Signed out first, to show that entries other than files are accepted without any user.
    session->signOut();
    EXPECT_TRUE(canManageFilesEntry(vondi::FilesEntry{image}, ref));
    EXPECT_TRUE(canManageFilesEntry(vondi::FilesEntry{std::make_shared<const std::string>("note")}, ref));

    session->signInAs(me);
    EXPECT_FALSE(canManageFilesEntry(vondi::FilesEntry{unowned}, ref));
    // A null file pointer still selects the file alternative of the entry, so it is refused rather
    // than accepted as a non-file entry.
    EXPECT_FALSE(canManageFilesEntry(vondi::FilesEntry{vondi::AssessmentFilePtr()}, ref));
}

// Needs no container or session, because the name comes from the assessment's roles alone.
TEST(OwnerDisplayName, NameElseEmailElseUnknown) {
    auto ana = userOf("u1", UserType::customer, "Ana");
    auto nameless = userOf("u2", UserType::customer, std::nullopt, "owner@site.test");
    // A user with neither name nor e-mail, for the last step of the fallback.
    auto blank = userOf("u3");
    struct Case {
        const char* name;
        std::vector<vondi::UserRolePtr> roles;
        std::string expected;
    };
    // The owner wins whatever the list order: in the second case admin Ana comes first, yet the
    // owner's e-mail is returned. An owner role without a user is passed over in favour of the
    // admin, whereas an owner who exists but has no name or e-mail gives "Unknown". Managers and
    // viewers are not considered.
    const std::vector<Case> cases = {
        {"only an admin, first name only", {roleOf(Role::manager, nameless), roleOf(Role::admin, ana)}, "Ana"},
        {"owner without names", {roleOf(Role::admin, ana), roleOf(Role::owner, nameless)}, "owner@site.test"},
        {"owner role without a user falls back to the admin", {roleOf(Role::owner, nullptr), roleOf(Role::admin, ana)},
         "Ana"},
        {"no owner or admin", {roleOf(Role::manager, ana), roleOf(Role::viewer, nameless)}, "Unknown"},
        {"owner without names or e-mail", {roleOf(Role::owner, blank)}, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vondi::Assessment assessment;
        assessment.userRoles = c.roles;
        EXPECT_EQ(getOwnerDisplayName(assessment), c.expected);
    }
}

}  // namespace
}  // namespace quillory
