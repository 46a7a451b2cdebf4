#pragma once

// The people-and-roles panel of a record: its members with their roles, and
// the operations that add, change and remove them. Until the full panel is
// built this shows the texts and members it is given and runs the given
// operations from plain named controls.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/models/share_invite_target.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class ComboBoxText;
class Entry;
class Label;
}  // namespace Gtk

namespace vondi {

class ShareCommitController;

struct UserRoleTeamPanelInputs {
    std::string title;
    std::string managerSubtitle;
    std::string viewerSubtitle;
    std::string emptyText;
    std::string addPeopleHint;
    std::string alreadyMemberText;
    // Both off: framed in a card and scrolling.
    bool bare = false;
    bool embedded = false;
    // No card frame and small outer margins, keeping the panel's own header.
    bool compact = false;
    std::string removeTitle;
    // "{name}" is replaced by the member's name, else "this user".
    std::string removeText;
    bool mayManage = false;
    std::function<std::vector<UserRolePtr>()> loadMembers;
    std::function<std::vector<UserRolePtr>()> loadMoreMembers;
    std::function<void(UserRolePtr)> onAccessGranted;
    std::function<engine::Future<void>(UserPtr, Role)> onAdd;
    std::function<engine::Future<void>(UserRolePtr)> onRemove;
    std::function<engine::Future<void>(UserRolePtr, Role)> onChangeRole;
    ShareInviteTarget inviteTarget;
    // Runs before the members are read again on a reload asked by the share dialog.
    std::function<engine::Future<void>()> refresh;
};

class UserRoleTeamPanel : public engine::ui::View<Gtk::Box> {
public:
    UserRoleTeamPanel(engine::Ref ref, UserRoleTeamPanelInputs inputs);
    ~UserRoleTeamPanel() override;

    const UserRoleTeamPanelInputs& inputs() const { return inputs_; }
    // Reads the members again.
    void reload();

protected:
    void onMount() override;

private:
    engine::Future<void> run(engine::Future<void> operation, std::string success, std::string failurePrefix);
    Role chosenRole() const;
    void setStatus(const std::string& text);
    // Moves the reload registration to the nearest share controller, if it changed.
    void bindShareController();

    // Cleared when the panel goes: the registered reload then only refreshes.
    std::shared_ptr<UserRoleTeamPanel*> self_;
    std::weak_ptr<ShareCommitController> controller_;
    std::shared_ptr<const std::function<engine::Future<void>()>> reloadHandler_;

    UserRoleTeamPanelInputs inputs_;
    Gtk::Box members_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Entry* user_ = nullptr;
    Gtk::ComboBoxText* role_ = nullptr;
    Gtk::Label* status_ = nullptr;
};

// The remove dialog's text for a member.
std::string userRoleRemoveText(const std::string& removeText, const UserRole& member);

}  // namespace vondi
