/*
 * Converts the role, status, account type and permission enums to wire texts and names and back,
 * and reads and writes the record that links a user to a property, assessment, report, file or
 * entity. An enum value is used as an index into its name table, so table order and enum order
 * must agree. Parsing goes through one matcher that yields an index, and each type then decides
 * what missing or unknown text means: a default, none or an error. The record reader builds on
 * these and calls the account reader, which reads roles in turn.
 */
#include "vondi_common/models/user_role.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

#include <utility>

namespace vondi {

namespace {

// The index of the wire text equal to text upper-cased.
template <std::size_t N>
std::optional<std::size_t> matchUpper(const std::array<WireName, N>& names, const std::string& text) {
    // The backend sends the names as they stand: matched before case mapping
    // (the names are upper case, so the answer is the same).
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].wire == text) return i;
    }
    // Reached only by text in another spelling: "Owner" misses in the first pass, becomes "OWNER"
    // here and then matches index 0.
    const std::string upper = upperCaseForMatching(text);
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].wire == upper) return i;
    }
    // Unknown text is not an error at this level; the callers choose between a default, none and
    // an exception.
    return std::nullopt;
}

std::string debugText(std::string_view type, std::string_view name) {
    // debugText("Role", "owner") gives "Role.owner". The views are turned into strings first
    // because std::string's + does not take a string_view here.
    return std::string(type) + "." + std::string(name);
}

// Rows stand in the order of the enumerators: index 1 has to be admin, because fromString casts
// the index straight to a value. A row put in the middle of only one of the two would shift the
// meaning of those after it.
constexpr std::array<WireName, 7> kRoleNames = {{
    {"OWNER", "owner"},
    {"ADMIN", "admin"},
    {"USER", "user"},
    {"GUEST", "guest"},
    {"EDITOR", "editor"},
    {"MANAGER", "manager"},
    {"VIEWER", "viewer"},
}};

// The wire text has no separator, so "assessmentFile" upper-cased matches, while "ASSESSMENT_FILE"
// does not and falls back to property.
constexpr std::array<WireName, 6> kUserRoleTypeNames = {{
    {"PROPERTY", "property"},
    {"ENTITY", "entity"},
    {"ASSESSMENT", "assessment"},
    {"REPORT", "report"},
    {"ASSESSMENTFILE", "assessmentFile"},
    {"INSPECTION", "inspection"},
}};

constexpr std::array<WireName, 3> kUserRoleStatusNames = {{
    {"ACTIVE", "active"},
    {"PENDING", "pending"},
    {"DECLINED", "declined"},
}};

// Here the wire text does have an underscore. "project_manager" is accepted, but the name
// "projectManager" becomes "PROJECTMANAGER", matches nothing and makes fromString raise.
constexpr std::array<WireName, 5> kFunctionalRoleNames = {{
    {"FINANCE", "finance"},
    {"DIRECTOR", "director"},
    {"PROJECT_MANAGER", "projectManager"},
    {"DELIVERY", "delivery"},
    {"CONTRACTOR", "contractor"},
}};

// Runs parallel to kFunctionalRoleNames: index 2 is "PROJECT_MANAGER" there and "Project manager"
// here, so both must change together.
constexpr std::array<std::string_view, 5> kFunctionalRoleLabels = {
    "Finance", "Director", "Project manager", "Delivery", "Contractor",
};

constexpr std::array<WireName, 12> kUserTypeNames = {{
    {"COMPANY", "company"},
    {"TEAM", "team"},
    {"INSURANCEAGENT", "insuranceAgent"},
    {"CONTRACTOR", "contractor"},
    {"INSPECTOR", "inspector"},
    {"CONSTRUCTIONMANAGER", "constructionManager"},
    {"ASSESSMENTOR", "assessmentor"},
    {"RENOVATOR", "renovator"},
    {"FOODLABELCOMPLIANCER", "foodLabelCompliancer"},
    {"CUSTOMER", "customer"},
    {"INSURER", "insurer"},
    {"CLAIMANT", "claimant"},
}};

// The count is fixed in the type, so a row removed without lowering it still compiles and leaves a
// value-initialized entry at the end. The same count appears in Permission::values().
constexpr std::array<WireName, 31> kPermissionNames = {{
    {"VIEWASSESSMENTS", "viewAssessments"},
    {"CREATEASSESSMENTS", "createAssessments"},
    {"EDITASSESSMENTS", "editAssessments"},
    {"DELETEASSESSMENTS", "deleteAssessments"},
    {"VIEWPROPERTIES", "viewProperties"},
    {"CREATEPROPERTIES", "createProperties"},
    {"EDITPROPERTIES", "editProperties"},
    {"DELETEPROPERTIES", "deleteProperties"},
    {"VIEWREPORTS", "viewReports"},
    {"CREATEREPORTS", "createReports"},
    {"EDITREPORTS", "editReports"},
    {"DELETEREPORTS", "deleteReports"},
    {"EXPORTREPORTS", "exportReports"},
    {"VIEWDAMAGEITEMS", "viewDamageItems"},
    {"CREATEDAMAGEITEMS", "createDamageItems"},
    {"EDITDAMAGEITEMS", "editDamageItems"},
    {"DELETEDAMAGEITEMS", "deleteDamageItems"},
    {"VIEWUSERS", "viewUsers"},
    {"CREATEUSERS", "createUsers"},
    {"EDITUSERS", "editUsers"},
    {"DELETEUSERS", "deleteUsers"},
    {"VIEWCOMPANY", "viewCompany"},
    {"EDITCOMPANY", "editCompany"},
    {"MANAGECOMPANYUSERS", "manageCompanyUsers"},
    {"VIEWANALYTICS", "viewAnalytics"},
    {"EXPORTANALYTICS", "exportAnalytics"},
    {"VIEWSYSTEMSETTINGS", "viewSystemSettings"},
    {"EDITSYSTEMSETTINGS", "editSystemSettings"},
    {"VIEWAUDITLOGS", "viewAuditLogs"},
    {"BYPASSAPPROVAL", "bypassApproval"},
    {"EMERGENCYACCESS", "emergencyAccess"},
}};

template <typename E>
void putEnum(Json& json, const char* key, const std::optional<E>& value) {
    // An unset value writes no key, rather than a null.
    if (value) json[key] = value->toJson();
}

template <typename R>
void putRecord(Json& json, const char* key, const std::shared_ptr<R>& record) {
    // The nested record is written whole through its own toJson, so the output grows with what can
    // be reached from it. The records linked from a role must not lead back to that role, or the
    // writing would not end.
    if (record) json[key] = record->toJson();
}

}  // namespace

// Role

std::string_view Role::wireText() const { return kRoleNames[v_].wire; }
// v_ indexes the table without a range check, so a value has to come from an enumerator or from a
// matched index.
std::string_view Role::name() const { return kRoleNames[v_].name; }
std::string Role::toString() const { return debugText("Role", name()); }

const std::array<Role, 7>& Role::values() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The language makes this first construction run once even when several threads
    // arrive together.
    static const auto all = allEnumValues<Role, 7>();
    return all;
}

// Missing and unknown text both give guest, which the permission table grants just three view
// permissions, so an unrecognised role does not widen access. "manager" matches index 5 and gives
// manager.
Role Role::fromString(const std::optional<std::string>& text) {
    if (!text) return guest;
    auto index = matchUpper(kRoleNames, *text);
    return index ? Role(static_cast<Value>(*index)) : Role(guest);
}

// UserRoleType

std::string_view UserRoleType::wireText() const { return kUserRoleTypeNames[v_].wire; }
std::string_view UserRoleType::name() const { return kUserRoleTypeNames[v_].name; }
std::string UserRoleType::toString() const { return debugText("UserRoleType", name()); }

const std::array<UserRoleType, 6>& UserRoleType::values() {
    static const auto all = allEnumValues<UserRoleType, 6>();
    return all;
}

// Missing and unknown text both give property, so the result alone does not show whether a type
// was sent.
UserRoleType UserRoleType::fromString(const std::optional<std::string>& text) {
    if (!text) return property;
    auto index = matchUpper(kUserRoleTypeNames, *text);
    return index ? UserRoleType(static_cast<Value>(*index)) : UserRoleType(property);
}

// UserRoleStatus

std::string_view UserRoleStatus::wireText() const { return kUserRoleStatusNames[v_].wire; }
std::string_view UserRoleStatus::name() const { return kUserRoleStatusNames[v_].name; }
std::string UserRoleStatus::toString() const { return debugText("UserRoleStatus", name()); }

const std::array<UserRoleStatus, 3>& UserRoleStatus::values() {
    static const auto all = allEnumValues<UserRoleStatus, 3>();
    return all;
}

// Unlike the role, a status has no default: missing and unknown text both give none, and toJson
// then writes no "status" key.
std::optional<UserRoleStatus> UserRoleStatus::fromString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto index = matchUpper(kUserRoleStatusNames, *text);
    if (!index) return std::nullopt;
    return UserRoleStatus(static_cast<Value>(*index));
}

// FunctionalRole

std::string_view FunctionalRole::value() const { return kFunctionalRoleNames[v_].wire; }
std::string_view FunctionalRole::label() const { return kFunctionalRoleLabels[v_]; }
std::string_view FunctionalRole::name() const { return kFunctionalRoleNames[v_].name; }
std::string FunctionalRole::toString() const { return debugText("FunctionalRole", name()); }

const std::array<FunctionalRole, 5>& FunctionalRole::values() {
    static const auto all = allEnumValues<FunctionalRole, 5>();
    return all;
}

std::optional<FunctionalRole> FunctionalRole::fromString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    auto index = matchUpper(kFunctionalRoleNames, *text);
    // Empty text counts as unset, but other unknown text raises. That exception leaves
    // UserRole::fromJson too, so one unrecognised functional role stops the reading of its whole
    // record.
    if (!index) throw FormatException("Unknown functional role: " + *text);
    return FunctionalRole(static_cast<Value>(*index));
}

// UserType

std::string_view UserType::wireText() const { return kUserTypeNames[v_].wire; }
std::string_view UserType::name() const { return kUserTypeNames[v_].name; }
std::string UserType::toString() const { return debugText("UserType", name()); }

const std::array<UserType, 12>& UserType::values() {
    static const auto all = allEnumValues<UserType, 12>();
    return all;
}

UserType UserType::fromString(const std::optional<std::string>& text) {
    // The fallback is the same type a new account starts with, so a missing type and an untouched
    // default agree.
    if (!text) return contractor;
    auto index = matchUpper(kUserTypeNames, *text);
    return index ? UserType(static_cast<Value>(*index)) : UserType(contractor);
}

// Permission

std::string_view Permission::wireText() const { return kPermissionNames[v_].wire; }
std::string_view Permission::name() const { return kPermissionNames[v_].name; }
std::string Permission::toString() const { return debugText("Permission", name()); }

const std::array<Permission, 31>& Permission::values() {
    static const auto all = allEnumValues<Permission, 31>();
    return all;
}

// Only owner, admin, user and guest have entries. Editor, manager and viewer have none, so look a
// role up with find and handle the miss; at() would raise for them.
const std::map<Role, std::set<Permission>>& RolePermissions::rolePermissions() {
    using P = Permission;
    static const std::map<Role, std::set<Permission>> table = [] {
        std::map<Role, std::set<Permission>> t;
        const auto& all = Permission::values();
        // Taken from the full value list, so a permission added there reaches owners by itself,
        // while the sets below have to be extended by hand.
        t[Role::owner] = std::set<Permission>(all.begin(), all.end());
        // All but five of the permissions: deleteUsers, manageCompanyUsers, editSystemSettings,
        // bypassApproval and emergencyAccess are held back for the owner.
        t[Role::admin] = {
            P::viewAssessments, P::createAssessments, P::editAssessments, P::deleteAssessments,
            P::viewProperties,  P::createProperties,  P::editProperties,  P::deleteProperties,
            P::viewReports,     P::createReports,     P::editReports,     P::deleteReports,
            P::exportReports,   P::viewDamageItems,   P::createDamageItems, P::editDamageItems,
            P::deleteDamageItems, P::viewUsers,       P::createUsers,     P::editUsers,
            P::viewCompany,     P::editCompany,       P::viewAnalytics,   P::exportAnalytics,
            P::viewSystemSettings, P::viewAuditLogs,
        };
        // May create and edit assessments and damage items but delete neither; properties,
        // reports, the company and analytics are view only.
        t[Role::user] = {
            P::viewAssessments, P::createAssessments, P::editAssessments, P::viewProperties, P::viewReports,
            P::viewDamageItems, P::createDamageItems, P::editDamageItems, P::viewCompany,    P::viewAnalytics,
        };
        t[Role::guest] = {P::viewAssessments, P::viewProperties, P::viewReports};
        return t;
    }();
    return table;
}

// UserRole

UserRolePtr UserRole::fromJson(const Json& json) {
    // The user and entity read below may hold roles of their own, which come back to this
    // function, so the nesting follows the input.
    ReadDepthGuard guard;
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    std::string id;
    // "id" wins over "uid" when both are given. With neither, the record keeps an empty id and no
    // error is raised, whereas an account requires its id.
    if (auto value = optionalText(json, "id")) {
        id = std::move(*value);
    } else if (auto uid = optionalText(json, "uid")) {
        id = std::move(*uid);
    }
    auto role = std::make_shared<UserRole>(std::move(id));
    role->user = readObject(json, "user", &User::fromJson);
    // Role and userRoleType end up set whatever was sent, while functionalRole and status may stay
    // unset. Reading {"id": "r1"} and writing it again thus adds "role": "GUEST" and
    // "userRoleType": "PROPERTY".
    role->role = Role::fromString(optionalText(json, "role"));
    role->functionalRole = FunctionalRole::fromString(optionalText(json, "functionalRole"));
    role->userRoleType = UserRoleType::fromString(optionalText(json, "userRoleType"));
    role->status = UserRoleStatus::fromString(optionalText(json, "status"));
    role->property = readObject(json, "property", &Property::fromJson);
    role->assessment = readObject(json, "assessment", &Assessment::fromJson);
    role->report = readObject(json, "report", &Report::fromJson);
    role->file = readObject(json, "file", &AssessmentFile::fromJson);
    role->entity = readObject(json, "entity", &User::fromJson);
    role->createdAt = optionalDateTime(json, "createdAt");
    role->updatedAt = optionalDateTime(json, "updatedAt");
    role->deletedAt = optionalDateTime(json, "deletedAt");
    return role;
}

Json UserRole::toJson() const {
    Json json = Json::object();
    // Written even when empty, and under "id" even when it was read from "uid".
    json["id"] = id;
    putRecord(json, "user", user);
    putEnum(json, "role", role);
    putEnum(json, "functionalRole", functionalRole);
    putEnum(json, "userRoleType", userRoleType);
    putEnum(json, "status", status);
    putRecord(json, "property", property);
    putRecord(json, "assessment", assessment);
    putRecord(json, "report", report);
    putRecord(json, "file", file);
    putRecord(json, "entity", entity);
    // The result of formatDateTime is dereferenced, so the test for a set time has to come before
    // it.
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

AnyMap UserRole::toMap() const {
    // All fourteen keys are present, set or not. The linked records go in as held, not converted
    // to maps of their own.
    return AnyMap{
        {"id", id},
        {"user", user},
        {"role", role},
        {"functionalRole", functionalRole},
        {"userRoleType", userRoleType},
        {"status", status},
        {"property", property},
        {"assessment", assessment},
        {"report", report},
        {"file", file},
        {"entity", entity},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

}  // namespace vondi
