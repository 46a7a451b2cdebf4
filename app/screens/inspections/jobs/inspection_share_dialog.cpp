/*
 * Loads a visit's user roles, then opens the share dialog with a people panel whose callbacks all
 * work on one shared InspectionRoster. Each change on the roster sends a request and swaps the
 * whole list for the one in the reply, and the panel reads that list back through roles(). The
 * roster has to be owned by a shared_ptr, because its requests hold it through shared_from_this.
 */
#include "app/screens/inspections/jobs/inspection_share_dialog.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/widgets/share/share_dialog.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"

#include <gtkmm/widget.h>

namespace quillory {

InspectionRoster::InspectionRoster(std::shared_ptr<InspectionApi> api, std::string recordId,
                                   std::vector<vondi::UserRolePtr> roles)
    : api_(std::move(api)), recordId_(std::move(recordId)), roles_(std::move(roles)) {}

// Static, with the roster as a parameter, so that the coroutine itself owns it until the reply
// arrives, even if the dialog has closed. A failed reply throws out of the co_await before the
// assignment, which is why the old list survives.
engine::Future<void> InspectionRoster::replaceWith(std::shared_ptr<InspectionRoster> self,
                                                   engine::Future<std::vector<vondi::UserRolePtr>> reply) {
    self->roles_ = co_await reply;
}

engine::Future<void> InspectionRoster::refresh() { return replaceWith(shared_from_this(), api_->shares(recordId_)); }

engine::Future<void> InspectionRoster::add(vondi::UserPtr user, vondi::Role role) {
    const std::string userId = user ? user->id : std::string();
    // The search goes by user id, but the update needs the id of the roster entry. With user
    // "u-bo" on entry "ur-1", adding "u-bo" again updates "ur-1" instead of adding a share.
    for (const auto& member : roles_) {
        if (member && member->user && member->user->id == userId) {
            return replaceWith(shared_from_this(), api_->updateShare(recordId_, member->id, role));
        }
    }
    return replaceWith(shared_from_this(), api_->addShare(recordId_, userId, role));
}

engine::Future<void> InspectionRoster::update(vondi::UserRolePtr member, vondi::Role role) {
    return replaceWith(shared_from_this(), api_->updateShare(recordId_, member ? member->id : std::string(), role));
}

engine::Future<void> InspectionRoster::remove(vondi::UserRolePtr member) {
    return replaceWith(shared_from_this(), api_->removeShare(recordId_, member ? member->id : std::string()));
}

namespace {

engine::Future<void> shareDialog(WidgetHandle handle, engine::Ref ref, engine::Future<std::shared_ptr<InspectionApi>> client,
                                 vondi::InspectionRecord record) {
    std::shared_ptr<InspectionApi> api = co_await client;
    std::vector<vondi::UserRolePtr> roles = co_await api->shares(record.id);
    // Looked up only after both waits, since the widget may have gone while the roles were
    // loading.
    Gtk::Widget* context = handle.get();
    if (!context) co_return;
    auto roster = std::make_shared<InspectionRoster>(api, record.id, std::move(roles));
    // Only manage access can edit the roster here; write access gets the read-only panel.
    const bool mayManage = record.access == vondi::InspectionAccess::manage;
    ShareConfig config;
    config.title = record.title.empty() ? std::string("Site visit") : record.title;
    // The builder and the panel's callbacks each hold the roster, so it lives as long as they do.
    config.access = ShareAccessSection{.builder = [roster, mayManage, ref](Gtk::Widget&) -> Gtk::Widget* {
        vondi::UserRoleTeamPanelInputs in{
            .title = "Shared users",
            .managerSubtitle =
                "Your company can already view this site visit. Share it with anyone else, or let a teammate edit it.",
            .viewerSubtitle = "View shared users. Only the inspector and company owners or admins can change access.",
            .emptyText = "Not shared with anyone else yet",
            .addPeopleHint = "Add people by name or email",
            .alreadyMemberText = "This user already has access to this site visit",
            .bare = true,
            .removeTitle = "Remove site visit access",
            .removeText = "Are you sure you want to remove {name} from this site visit?",
            .mayManage = mayManage,
            .loadMembers = [roster] { return roster->roles(); },
            .onAdd = [roster](vondi::UserPtr user, vondi::Role role) { return roster->add(std::move(user), role); },
            .onRemove = [roster](vondi::UserRolePtr member) { return roster->remove(std::move(member)); },
            .onChangeRole = [roster](vondi::UserRolePtr member, vondi::Role role) {
                return roster->update(std::move(member), role);
            },
            .refresh = [roster] { return roster->refresh(); },
        };
        return Gtk::manage(new vondi::UserRoleTeamPanel(ref, std::move(in)));
    }};
    co_await ShareDialog::show(*context, std::move(config));
}

}  // namespace

// Not a coroutine itself: the context becomes a tracked handle and the provider is read before
// anything can suspend. The client is fetched in its own statement because ref is moved away in
// the next one.
engine::Future<void> showInspectionShareDialog(Gtk::Widget& context, engine::Ref ref, vondi::InspectionRecord record) {
    auto client = ref.read(inspectionApiProvider.future());
    return shareDialog(WidgetHandle::track(context), std::move(ref), std::move(client), std::move(record));
}

}  // namespace quillory
