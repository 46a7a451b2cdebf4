#include "vondi_common/project_management/widgets/user_role_team_panel.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/project_management/widgets/share_commit_controller.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"

#include <gtkmm.h>

namespace vondi {

namespace {

Gtk::Label* panelLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    return label;
}

std::string memberName(const UserRole& member) {
    if (!member.user) return "this user";
    if (auto name = member.user->name()) return *name;
    return "this user";
}

// Free of the panel's task scope: the dialog awaiting it is answered even when the panel goes.
engine::Future<void> refreshThenReload(std::weak_ptr<UserRoleTeamPanel*> panel,
                                       std::function<engine::Future<void>()> refresh) {
    if (refresh) co_await refresh();
    if (auto self = panel.lock(); self && *self) (*self)->reload();
}

}  // namespace

std::string userRoleRemoveText(const std::string& removeText, const UserRole& member) {
    std::string text = removeText;
    const auto at = text.find("{name}");
    if (at != std::string::npos) text.replace(at, 6, memberName(member));
    return text;
}

UserRoleTeamPanel::UserRoleTeamPanel(engine::Ref ref, UserRoleTeamPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("UserRoleTeamPanel");
    set_border_width(inputs_.bare || inputs_.embedded ? 0 : inputs_.compact ? 4 : 16);
    auto* title = panelLabel(inputs_.title, "user-role-team-panel-title");
    title->get_style_context()->add_class("title-medium");
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*panelLabel(inputs_.mayManage ? inputs_.managerSubtitle : inputs_.viewerSubtitle,
                           "user-role-team-panel-subtitle"),
               Gtk::PACK_SHRINK);
    if (!inputs_.mayManage) pack_start(*panelLabel("Read only", "user-role-team-panel-read-only"), Gtk::PACK_SHRINK);
    if (inputs_.mayManage) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        user_ = Gtk::manage(new Gtk::Entry());
        user_->set_name("user-role-team-panel-user");
        user_->set_placeholder_text(inputs_.addPeopleHint);
        row->pack_start(*user_, Gtk::PACK_EXPAND_WIDGET);
        role_ = Gtk::manage(new Gtk::ComboBoxText());
        role_->set_name("user-role-team-panel-role");
        for (Role role : {Role::editor, Role::viewer, Role::admin, Role::manager}) role_->append(std::string(role.wireText()));
        role_->set_active(0);
        row->pack_start(*role_, Gtk::PACK_SHRINK);
        auto* add = Gtk::manage(new Gtk::Button("Add"));
        add->set_name("user-role-team-panel-add");
        add->signal_clicked().connect([this] {
            const std::string id = user_->get_text();
            if (id.empty() || !inputs_.onAdd) return;
            if (inputs_.loadMembers) {
                for (const auto& member : inputs_.loadMembers()) {
                    if (member && member->user && member->user->id == id) return setStatus(inputs_.alreadyMemberText);
                }
            }
            // Text with "@" stands for the person's address.
            Json person = Json::object({{"id", id}});
            if (id.find('@') != std::string::npos) person["email"] = id;
            spawn(run(inputs_.onAdd(User::fromJson(person), chosenRole()),
                      "User added successfully", "Error updating role: "));
        });
        row->pack_start(*add, Gtk::PACK_SHRINK);
        // Stands in for the sharing flow, which hands over the role the server created.
        if (inputs_.onAccessGranted) {
            auto* grant = Gtk::manage(new Gtk::Button("Grant access"));
            grant->set_name("user-role-team-panel-grant");
            grant->signal_clicked().connect([this] {
                const std::string id = user_->get_text();
                if (id.empty() || !inputs_.onAccessGranted) return;
                auto role = UserRole::fromJson(Json::object(
                    {{"id", "invite-" + id}, {"role", std::string(chosenRole().wireText())}, {"user", Json::object({{"id", id}})}}));
                inputs_.onAccessGranted(role);
                reload();
                setStatus("Access granted and email sent");
            });
            row->pack_start(*grant, Gtk::PACK_SHRINK);
        }
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    members_.set_name("user-role-team-panel-members");
    pack_start(members_, Gtk::PACK_SHRINK);
    status_ = panelLabel("", "user-role-team-panel-status");
    pack_start(*status_, Gtk::PACK_SHRINK);
    pack_start(*panelLabel(inputs_.inviteTarget.label, "user-role-team-panel-invite-label"), Gtk::PACK_SHRINK);

    self_ = std::make_shared<UserRoleTeamPanel*>(this);
    auto weak = std::weak_ptr<UserRoleTeamPanel*>(self_);
    reloadHandler_ = std::make_shared<const std::function<engine::Future<void>()>>(
        [weak, refresh = inputs_.refresh] { return refreshThenReload(weak, refresh); });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { bindShareController(); });
    signal_parent_changed().connect([this](Gtk::Widget*) { bindShareController(); });
}

UserRoleTeamPanel::~UserRoleTeamPanel() {
    *self_ = nullptr;
    if (auto controller = controller_.lock()) controller->unregisterReload(reloadHandler_);
}

void UserRoleTeamPanel::bindShareController() {
    auto nearest = ShareCommitScope::maybeOf(*this);
    auto current = controller_.lock();
    if (nearest == current) return;
    if (current) current->unregisterReload(reloadHandler_);
    controller_ = nearest;
    if (nearest) nearest->setReloadHandler(reloadHandler_);
}

void UserRoleTeamPanel::onMount() {
    bindShareController();
    reload();
}

Role UserRoleTeamPanel::chosenRole() const {
    return role_ ? Role::fromString(std::string(role_->get_active_text())) : Role(Role::viewer);
}

void UserRoleTeamPanel::setStatus(const std::string& text) { status_->set_text(text); }

void UserRoleTeamPanel::reload() {
    engine::ui::destroyChildrenOnIdle(members_);
    const auto members = inputs_.loadMembers ? inputs_.loadMembers() : std::vector<UserRolePtr>{};
    if (members.empty()) members_.pack_start(*panelLabel(inputs_.emptyText, "user-role-team-panel-empty"), Gtk::PACK_SHRINK);
    for (const auto& member : members) {
        if (!member) continue;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("user-role-team-panel-member");
        const std::string who = member->user ? member->user->name().value_or(member->user->email.value_or(member->user->id)) : "";
        row->pack_start(*panelLabel(who, "user-role-team-panel-member-name"), Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*panelLabel(member->role ? std::string(member->role->wireText()) : "", "user-role-team-panel-member-role"),
                        Gtk::PACK_SHRINK);
        if (inputs_.mayManage) {
            auto* change = Gtk::manage(new Gtk::Button("Change role"));
            change->set_name("user-role-team-panel-change-" + member->id);
            change->signal_clicked().connect([this, member] {
                if (inputs_.onChangeRole) {
                    spawn(run(inputs_.onChangeRole(member, chosenRole()), "User role updated successfully",
                              "Error updating role: "));
                }
            });
            row->pack_start(*change, Gtk::PACK_SHRINK);
            auto* remove = Gtk::manage(new Gtk::Button("Remove"));
            remove->set_name("user-role-team-panel-remove-" + member->id);
            remove->set_tooltip_text(inputs_.removeTitle + ": " + userRoleRemoveText(inputs_.removeText, *member));
            remove->signal_clicked().connect([this, member] {
                if (inputs_.onRemove) spawn(run(inputs_.onRemove(member), "User removed successfully", "Error removing user: "));
            });
            row->pack_start(*remove, Gtk::PACK_SHRINK);
        }
        members_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    members_.show_all();
}

engine::Future<void> UserRoleTeamPanel::run(engine::Future<void> operation, std::string success,
                                            std::string failurePrefix) {
    try {
        co_await operation;
    } catch (...) {
        setStatus(failurePrefix + errorText(std::current_exception()));
        co_return;
    }
    reload();
    setStatus(success);
}

}  // namespace vondi
