/*
 * Sets up a user-role panel with texts and handlers and shows it in a share dialog, for one file
 * or for a set of files. Both show() coroutines start from commonInputs(), add their own handlers
 * and pass the result through accessOnly(). Adding, removing and changing roles run in the
 * coroutine helpers, which await the request and then notify onChanged. The handlers capture files
 * and callbacks by value, so they do not depend on the locals of show().
 */
#include "app/screens/files/assessment_file_share_dialogs.h"

#include "app/screens/files/assessment_file_share_rules.h"
#include "app/screens/files/assessment_file_user_role_api.h"
#include "app/widgets/share/share_dialog.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/share_invite.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"

#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <utility>

namespace quillory {

namespace {

using Files = std::vector<vondi::AssessmentFilePtr>;
using OnChanged = std::function<void()>;

// The callback is optional: calling an empty std::function would throw std::bad_function_call.
void changed(const OnChanged& onChanged) {
    if (onChanged) onChanged();
}

// Parameters are taken by value so that the coroutine frame owns them across the co_await;
// references could dangle once the calling lambda returns. If the request throws, onChanged is not
// called. Note that the API takes the role before the user, the reverse of this helper.
engine::Future<void> addToFile(vondi::AssessmentFilePtr file, vondi::UserPtr user, vondi::Role role, OnChanged onChanged) {
    co_await AssessmentFileUserRoleApi::addAssessmentFileUser(file, role, user);
    changed(onChanged);
}

engine::Future<void> removeFromFile(vondi::AssessmentFilePtr file, vondi::UserRolePtr entry, OnChanged onChanged) {
    co_await AssessmentFileUserRoleApi::removeAssessmentFileUser(file, entry);
    changed(onChanged);
}

// Needs no file, because the API call works from the role entry alone.
engine::Future<void> changeOnFile(vondi::UserRolePtr entry, vondi::Role role, OnChanged onChanged) {
    co_await AssessmentFileUserRoleApi::updateAssessmentFileUserRole(entry, role);
    changed(onChanged);
}

// Serves both adding a user and changing a role in the batch dialog.
engine::Future<void> upsertOnFiles(Files files, vondi::UserPtr user, vondi::Role role, OnChanged onChanged) {
    // Finishes normally without a request or a notification, so a null user looks like a completed
    // call to whoever awaits it.
    if (!user) co_return;
    co_await file_share_rules::upsertUserRole(std::move(files), std::move(user), role);
    changed(onChanged);
}

engine::Future<void> removeFromFiles(Files files, vondi::UserRolePtr entry, OnChanged onChanged) {
    // The entry is tested before its user is read; if either is null, nothing is removed and
    // onChanged stays silent.
    if (!entry || !entry->user) co_return;
    co_await file_share_rules::removeUser(std::move(files), std::move(entry));
    changed(onChanged);
}

// The settings both dialogs share.
vondi::UserRoleTeamPanelInputs commonInputs(bool mayManage) {
    vondi::UserRoleTeamPanelInputs in;
    in.title = "Shared Users";
    in.viewerSubtitle = "View shared users. Only users who can edit this assessment can manage file access.";
    in.emptyText = "No shared users yet";
    in.addPeopleHint = "Add people by name or email";
    in.compact = true;
    in.removeTitle = "Remove File Access";
    in.mayManage = mayManage;
    return in;
}

// The settings sit behind a shared pointer to const, so copies of the builder refer to one object
// and each panel it makes starts from the same unmodified inputs.
ShareConfig accessOnly(std::string title, vondi::UserRoleTeamPanelInputs inputs) {
    auto shared = std::make_shared<const vondi::UserRoleTeamPanelInputs>(std::move(inputs));
    return ShareConfig{.title = std::move(title),
                       .access = ShareAccessSection{.builder = [shared](Gtk::Widget&) -> Gtk::Widget* {
                           return Gtk::manage(new vondi::UserRoleTeamPanel(engine::Ref(), *shared));
                       }}};
}

}  // namespace

engine::Future<void> AssessmentFileShareDialog::show(Gtk::Widget& context, bool mayManage,
                                                     vondi::AssessmentFilePtr file, std::function<void()> onChanged) {
    auto in = commonInputs(mayManage);
    in.managerSubtitle = "Manage users and their access levels for this file.";
    in.alreadyMemberText = "This user already has access to this file";
    in.removeText = "Are you sure you want to remove {name} from this file?";
    // Reads the roles from the file object on each call rather than from a snapshot, so changes
    // made to that object are picked up.
    in.loadMembers = [file] { return file->userRoles; };
    in.refresh = [file] { return AssessmentFileUserRoleApi::refreshSharedUsers(file); };
    // The entry is applied to the file object before onChanged runs, so listeners that read the
    // file see the new state.
    in.onAccessGranted = [file, onChanged](vondi::UserRolePtr entry) {
        AssessmentFileUserRoleApi::applySharedUser(*file, std::move(entry));
        changed(onChanged);
    };
    in.onAdd = [file, onChanged](vondi::UserPtr user, vondi::Role role) { return addToFile(file, user, role, onChanged); };
    in.onRemove = [file, onChanged](vondi::UserRolePtr entry) { return removeFromFile(file, entry, onChanged); };
    in.onChangeRole = [onChanged](vondi::UserRolePtr entry, vondi::Role role) {
        return changeOnFile(entry, role, onChanged);
    };
    // An invite names a single record id, so only this dialog sets a target; the batch dialog
    // leaves it unset, along with refresh and onAccessGranted.
    in.inviteTarget = vondi::ShareInviteTarget{
        .entityType = vondi::ShareInviteEntityType::record, .entityId = file->id, .label = "this file"};
    co_await ShareDialog::show(context, accessOnly(file_share_rules::singleFileTitle(*file), std::move(in)));
}

engine::Future<void> AssessmentFileBatchShareDialog::show(Gtk::Widget& context, bool mayManage,
                                                          std::vector<vondi::AssessmentFilePtr> files,
                                                          std::function<void()> onChanged) {
    auto in = commonInputs(mayManage);
    in.managerSubtitle = "Manage users and their access levels for the selected files.";
    in.alreadyMemberText = "This user already has access to at least one selected file";
    in.removeText = "Are you sure you want to remove {name} from the selected files?";
    in.loadMembers = [files] { return file_share_rules::loadSharedUsers(files); };
    in.onAdd = [files, onChanged](vondi::UserPtr user, vondi::Role role) {
        return upsertOnFiles(files, user, role, onChanged);
    };
    in.onChangeRole = [files, onChanged](vondi::UserRolePtr entry, vondi::Role role) {
        // A null entry becomes a null user, which upsertOnFiles() turns into a no-op: no request
        // is sent and onChanged is not called.
        return upsertOnFiles(files, entry ? entry->user : nullptr, role, onChanged);
    };
    in.onRemove = [files, onChanged](vondi::UserRolePtr entry) { return removeFromFiles(files, entry, onChanged); };
    const std::string title = file_share_rules::batchTitle(files);
    co_await ShareDialog::show(context, accessOnly(title, std::move(in)));
}

}  // namespace quillory
