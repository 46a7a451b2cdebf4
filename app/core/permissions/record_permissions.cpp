/*
 * Each check finds the signed-in user and looks for them in the roles on one record. Assessments,
 * reports and properties defer to their own isAdmin and files to userCanManageFile, while report
 * files use a local rule that also accepts managers but demands an active or missing status.
 * Without a user, the isAdmin checks and the report-file check answer false.
 */
#include "app/core/permissions/record_permissions.h"

#include "app/services/providers/signed_in_user.h"
#include "engine/state/ref.h"
#include "vondi_common/kit_utils/file_permissions.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/files/files_data.h"

#include <optional>
#include <variant>
#include <vector>

namespace quillory {
namespace {

// Users are matched by id, not by pointer, so a separately loaded copy of the same user still
// counts. A missing status counts as active; a missing role grants nothing.
bool managesReportFiles(const vondi::UserRole& entry, const std::string& userId) {
    if (!entry.user || entry.user->id != userId || !entry.role) return false;
    if (entry.status && *entry.status != vondi::UserRoleStatus::active) return false;
    return *entry.role == vondi::Role::owner || *entry.role == vondi::Role::admin ||
           *entry.role == vondi::Role::manager;
}

}  // namespace

bool canEditAssessment(const vondi::Assessment& assessment, const engine::Ref& ref) {
    vondi::UserPtr user = currentSignedInUser(ref);
    return user && assessment.isAdmin(*user);
}

bool canEditReport(const vondi::Report& report, const engine::Ref& ref) {
    if (report.isInspectionRecord()) return false;
    vondi::UserPtr user = currentSignedInUser(ref);
    return user && report.isAdmin(*user);
}

bool canManageReportFiles(const vondi::Report& report, const engine::Ref& ref) {
    if (report.isInspectionRecord()) return false;
    // A copy of the report's list, so appending the assessment's roles leaves the report itself
    // unchanged.
    std::vector<vondi::UserRolePtr> entries = report.userRoles;
    if (report.assessment) {
        entries.insert(entries.end(), report.assessment->userRoles.begin(), report.assessment->userRoles.end());
    }
    // Returning before the watch leaves the caller unsubscribed: with no roles, no sign-in could
    // change the answer.
    if (entries.empty()) return false;
    const vondi::UserPtr* user = ref.watch(vondi::authControllerProvider).valueOrNull();
    if (!user || !*user) return false;
    for (const vondi::UserRolePtr& entry : entries) {
        if (entry && managesReportFiles(*entry, (*user)->id)) return true;
    }
    return false;
}

bool canEditProperty(const vondi::Property& property, const engine::Ref& ref) {
    vondi::UserPtr user = currentSignedInUser(ref);
    return user && property.isAdmin(*user);
}

bool canManageAssessmentFile(const vondi::AssessmentFile& file, const engine::Ref& ref) {
    return vondi::userCanManageFile(file, currentSignedInUserId(ref));
}

bool canManageFilesEntry(const vondi::FilesEntry& entry, const engine::Ref& ref) {
    // get_if yields null for other kinds of entry; otherwise it points at the held pointer, hence
    // the two dereferences below.
    if (const auto* file = std::get_if<vondi::AssessmentFilePtr>(&entry.item)) {
        // An entry that claims a file but holds none has no roles to grant anything.
        return *file && canManageAssessmentFile(**file, ref);
    }
    return true;
}

std::string getOwnerDisplayName(const vondi::Assessment& assessment) {
    vondi::UserPtr owner = assessment.ownerUser();
    if (!owner) return "Unknown";
    if (std::optional<std::string> name = owner->name()) return *name;
    if (owner->email) return *owner->email;
    return "Unknown";
}

}  // namespace quillory
