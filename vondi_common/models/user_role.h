#pragma once

// A user's access to a property, assessment, report, file or entity, the
// enumerations that classify users and roles, and the table of what each
// access role may do.

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vondi {

// Access role.
class Role {
public:
    enum Value : std::uint8_t { owner, admin, user, guest, editor, manager, viewer };

    constexpr Role(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "OWNER", "ADMIN", …
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "Role.owner"
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give guest.
    static Role fromString(const std::optional<std::string>& text);
    static const std::array<Role, 7>& values();

private:
    Value v_;
};

// What kind of thing a role is on.
class UserRoleType {
public:
    enum Value : std::uint8_t { property, entity, assessment, report, assessmentFile, inspection };

    constexpr UserRoleType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give property.
    static UserRoleType fromString(const std::optional<std::string>& text);
    static const std::array<UserRoleType, 6>& values();

private:
    Value v_;
};

// Invitation state of a role.
class UserRoleStatus {
public:
    enum Value : std::uint8_t { active, pending, declined };

    constexpr UserRoleStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give none.
    static std::optional<UserRoleStatus> fromString(const std::optional<std::string>& text);
    static const std::array<UserRoleStatus, 3>& values();

private:
    Value v_;
};

// Job role of a company member.
class FunctionalRole {
public:
    enum Value : std::uint8_t { finance, director, projectManager, delivery, contractor };

    constexpr FunctionalRole(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // The wire text: "FINANCE", "PROJECT_MANAGER", …
    std::string_view value() const;
    std::string_view wireText() const { return value(); }
    // What team panels show: "Finance", "Project manager", …
    std::string_view label() const;
    std::string_view name() const;
    Json toJson() const { return std::string(value()); }
    std::string toString() const;

    // None or "" gives none; otherwise the upper-cased text must be a value's
    // wire text, else FormatException "Unknown functional role: <text>".
    static std::optional<FunctionalRole> fromString(const std::optional<std::string>& text);
    static const std::array<FunctionalRole, 5>& values();

private:
    Value v_;
};

// Kind of account.
class UserType {
public:
    enum Value : std::uint8_t {
        company,
        team,
        insuranceAgent,
        contractor,
        inspector,
        constructionManager,
        assessmentor,
        renovator,
        foodLabelCompliancer,
        customer,
        insurer,
        claimant,
    };

    constexpr UserType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give contractor.
    static UserType fromString(const std::optional<std::string>& text);
    static const std::array<UserType, 12>& values();

private:
    Value v_;
};

// What a user may do.
class Permission {
public:
    enum Value : std::uint8_t {
        viewAssessments,
        createAssessments,
        editAssessments,
        deleteAssessments,
        viewProperties,
        createProperties,
        editProperties,
        deleteProperties,
        viewReports,
        createReports,
        editReports,
        deleteReports,
        exportReports,
        viewDamageItems,
        createDamageItems,
        editDamageItems,
        deleteDamageItems,
        viewUsers,
        createUsers,
        editUsers,
        deleteUsers,
        viewCompany,
        editCompany,
        manageCompanyUsers,
        viewAnalytics,
        exportAnalytics,
        viewSystemSettings,
        editSystemSettings,
        viewAuditLogs,
        bypassApproval,
        emergencyAccess,
    };

    constexpr Permission(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // The name upper-cased: "VIEWASSESSMENTS", …
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    std::string toString() const;

    static const std::array<Permission, 31>& values();

private:
    Value v_;
};

class RolePermissions {
public:
    RolePermissions() = delete;
    // owner, admin, user and guest with what each grants (sets iterate in
    // declaration order); editor, manager and viewer have no entry.
    static const std::map<Role, std::set<Permission>>& rolePermissions();
};

class UserRole : public BaseModel {
public:
    UserPtr user;
    std::optional<Role> role;
    std::optional<FunctionalRole> functionalRole;
    std::optional<UserRoleType> userRoleType;
    std::optional<UserRoleStatus> status;
    UserPtr entity;
    PropertyPtr property;
    ReportPtr report;
    AssessmentPtr assessment;
    AssessmentFilePtr file;

    using BaseModel::BaseModel;

    // The id is "id", else "uid", else "". Wrong JSON types raise TypeError;
    // an unknown functional role raises FormatException.
    static UserRolePtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

}  // namespace vondi
