// The file share dialogs over a window's overlay layer, the stand-in people
// panel driven by its named controls against a loopback backend.
#include "app/screens/files/assessment_file_share_dialogs.h"

#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/rest_client_fixture.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::Reply;
using vondi::Json;
using vondi::AssessmentFilePtr;

Json memberJson(const std::string& id, const std::string& role, const std::string& userId) {
    return Json::object({{"id", id}, {"role", role}, {"user", Json::object({{"id", userId}, {"firstName", userId}})}});
}

AssessmentFilePtr sharedFile(const std::string& id, std::vector<Json> roles, std::optional<std::string> name) {
    auto file = std::make_shared<vondi::AssessmentFile>(id, std::move(name));
    for (const auto& role : roles) file->userRoles.push_back(vondi::UserRole::fromJson(role));
    return file;
}

class FileShareDialogs : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* content = nullptr;
    std::optional<engine::Future<void>> shown;
    int changes = 0;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        RestClientTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(makeClient("file-token"))}});
        engine::initializeGlobalProviderContainer(container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 720);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box());
        overlay->setContent(*content);
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        if (!window) return;
        if (shown && !shown->isDone()) {
            if (auto* close = find("share-dialog-close")) testing_support::click(*dynamic_cast<Gtk::Button*>(close));
            testing_support::pumpUntilIdle();
        }
        window.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container.reset();
        RestClientTest::TearDown();
    }

    std::function<void()> counter() {
        return [this] { ++changes; };
    }
    void opened(engine::Future<void> dialog) {
        shown = std::move(dialog);
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    void click(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        testing_support::pumpUntilIdle();
    }
    const vondi::UserRoleTeamPanelInputs& panel() {
        auto* found = dynamic_cast<vondi::UserRoleTeamPanel*>(find("UserRoleTeamPanel"));
        EXPECT_NE(found, nullptr);
        return found->inputs();
    }
    std::vector<std::string> memberNames() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "user-role-team-panel-member-name")) {
            out.push_back(dynamic_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
};

TEST_F(FileShareDialogs, OneFileOpensThePanelWithItsTextsAndRunsEachChange) {
    auto file = sharedFile("f1", {memberJson("r1", "OWNER", "Olga"), memberJson("r2", "VIEWER", "Vic")}, std::nullopt);
    opened(AssessmentFileShareDialog::show(*content, true, file, counter()));
    EXPECT_EQ(text("share-dialog-title"), "Share \"this file\"");
    const auto& in = panel();
    EXPECT_EQ(in.title, "Shared Users");
    EXPECT_EQ(in.managerSubtitle, "Manage users and their access levels for this file.");
    EXPECT_EQ(in.viewerSubtitle, "View shared users. Only users who can edit this assessment can manage file access.");
    EXPECT_EQ(in.emptyText, "No shared users yet");
    EXPECT_EQ(in.addPeopleHint, "Add people by name or email");
    EXPECT_EQ(in.alreadyMemberText, "This user already has access to this file");
    EXPECT_EQ(in.removeTitle, "Remove File Access");
    EXPECT_EQ(in.removeText, "Are you sure you want to remove {name} from this file?");
    EXPECT_TRUE(in.compact);
    EXPECT_FALSE(in.bare);
    EXPECT_TRUE(in.mayManage);
    EXPECT_TRUE(in.refresh);
    EXPECT_EQ(in.inviteTarget.entityType, vondi::ShareInviteEntityType::record);
    EXPECT_EQ(in.inviteTarget.entityId, "f1");
    EXPECT_EQ(in.inviteTarget.label, "this file");
    EXPECT_EQ(text("user-role-team-panel-subtitle"), "Manage users and their access levels for this file.");
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"Olga", "Vic"}));

    backend.on("POST", "/go-api/user-roles/invite", Reply::json(201, memberJson("r3", "EDITOR", "Ed")));
    testing_support::typeInto(*window, "user-role-team-panel-user", "ed@site.example");
    click("user-role-team-panel-add");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return changes == 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(backend.requests().back().body, R"({"entityId":"f1","targetEmail":"ed@site.example","role":"EDITOR"})");
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"Olga", "Vic", "Ed"}));

    backend.on("PATCH", "/go-api/user-roles/r2/role", Reply::json(200, memberJson("r2", "EDITOR", "Vic")));
    click("user-role-team-panel-change-r2");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return changes == 2; }));
    EXPECT_EQ(file->userRoles[1]->role, vondi::Role(vondi::Role::editor));

    backend.on("DELETE", "/go-api/user-roles/r2", Reply::empty(204));
    click("user-role-team-panel-remove-r2");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return changes == 3; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"Olga", "Ed"}));

    // Access granted through an invitation lands without a request.
    const auto sent = backend.requests().size();
    dynamic_cast<Gtk::Entry*>(find("user-role-team-panel-user"))->set_text("gus");
    click("user-role-team-panel-grant");
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(file->userRoles.back()->id, "invite-gus");
    EXPECT_EQ(backend.requests().size(), sent);

    // A failed change reports and leaves the callback alone.
    backend.on("PATCH", "/go-api/user-roles/r1/role", Reply::json(500, Json::object({{"message", "down"}})));
    click("user-role-team-panel-change-r1");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return text("user-role-team-panel-status").rfind("Error", 0) == 0; }));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(file->userRoles[0]->role, vondi::Role(vondi::Role::owner));

    click("share-dialog-done");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shown->isDone(); }));
}

TEST_F(FileShareDialogs, WithoutTheRightToManageThePanelOnlyShows) {
    auto file = sharedFile("f1", {memberJson("r1", "OWNER", "Olga")}, "Roof plan.pdf");
    opened(AssessmentFileShareDialog::show(*content, false, file, counter()));
    EXPECT_EQ(text("share-dialog-title"), "Share \"Roof plan.pdf\"");
    EXPECT_EQ(text("user-role-team-panel-subtitle"),
              "View shared users. Only users who can edit this assessment can manage file access.");
    EXPECT_EQ(find("user-role-team-panel-add"), nullptr);
    EXPECT_EQ(find("user-role-team-panel-remove-r1"), nullptr);
    EXPECT_EQ(memberNames(), std::vector<std::string>{"Olga"});
}

TEST_F(FileShareDialogs, SeveralFilesShareOneListAndEachChangeReachesEveryFile) {
    std::vector<AssessmentFilePtr> files = {
        sharedFile("f1", {memberJson("r1", "VIEWER", "Vic")}, "a.pdf"),
        sharedFile("f2", {memberJson("r2", "EDITOR", "Vic"), memberJson("o2", "OWNER", "Olga")}, "b.pdf"),
        sharedFile("f3", {memberJson("o3", "OWNER", "Olga")}, "c.pdf"),
    };
    opened(AssessmentFileBatchShareDialog::show(*content, true, files, counter()));
    EXPECT_EQ(text("share-dialog-title"), "Share \"3 files\"");
    const auto& in = panel();
    EXPECT_EQ(in.managerSubtitle, "Manage users and their access levels for the selected files.");
    EXPECT_EQ(in.alreadyMemberText, "This user already has access to at least one selected file");
    EXPECT_EQ(in.removeText, "Are you sure you want to remove {name} from the selected files?");
    EXPECT_TRUE(in.compact);
    EXPECT_FALSE(in.refresh);
    EXPECT_FALSE(in.onAccessGranted);
    EXPECT_TRUE(in.inviteTarget.entityId.empty());
    EXPECT_EQ(find("user-role-team-panel-grant"), nullptr);
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"Vic", "Olga"}));

    // Vic's change: both entries patched, then the third file's invite fails.
    files[0]->userRoles[0]->user->email = "vic@site.example";
    backend.on("PATCH", "/go-api/user-roles/:id/role", [](const testing_support::LoggedRequest& r) {
        return Reply::json(200, memberJson(r.params.at("id"), "EDITOR", "Vic"));
    });
    backend.on("POST", "/go-api/user-roles/invite", Reply::json(500, Json::object({{"message", "down"}})));
    click("user-role-team-panel-change-r1");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return text("user-role-team-panel-status").rfind("Error", 0) == 0; }));
    EXPECT_EQ(backend.requests().size(), 3u);
    EXPECT_EQ(changes, 0);

    // Removing Olga leaves her owner entries.
    backend.on("DELETE", "/go-api/user-roles/:id", Reply::empty(204));
    click("user-role-team-panel-remove-o2");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return changes == 1; }));
    EXPECT_EQ(backend.requests().size(), 3u);
}

}  // namespace
}  // namespace quillory
