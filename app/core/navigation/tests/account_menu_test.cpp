// The account menu button: its face by sign-in state, its entries, the
// profile entry by width, and sign-out with its failure toast.
#include "app/core/navigation/account_menu_button.h"
#include "app/core/navigation/tests/chrome_fixture.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/profile_dialog.h"

namespace quillory::navigation_testing {
namespace {

// Drives the menu through widget names, as a user would, and pumps the main loop after each click
// so that what the click caused is in place before a test looks.
class AccountMenuTest : public ChromeTest {
protected:
    std::string initials() {
        return static_cast<Gtk::Label&>(named("account_menu_initials_text")).get_text();
    }
    void openMenu() {
        testing_support::click(static_cast<Gtk::Button&>(named("account_menu_button")));
        testing_support::pumpUntilIdle();
    }
    // Opens the menu itself, so a test that uses it need not call openMenu first.
    void choose(const char* entry) {
        openMenu();
        testing_support::click(static_cast<Gtk::Button&>(named(entry)));
        testing_support::pumpUntilIdle();
    }
    // Gathers the text of each label found anywhere inside the three entries, so an extra label
    // within an entry would show up in the result as well.
    std::vector<std::string> menuLabels() {
        std::vector<std::string> out;
        for (const char* name : {"account_menu_profile", "account_menu_settings", "account_menu_sign_out"}) {
            for (Gtk::Widget* widget : testing_support::widgetTree(named(name))) {
                if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
            }
        }
        return out;
    }
};

// Holds the first load of the signed-in user until released.
class HeldAuth : public vondi::AuthController {
public:
    explicit HeldAuth(std::shared_ptr<engine::Completer<void>> gate) : gate_(std::move(gate)) {}

protected:
    engine::Future<vondi::UserPtr> build() override {
        // The coroutine's own reference keeps the controller alive while it is suspended at the
        // gate, even if its other owners let go.
        auto self = shared_from_this();
        co_await gate_->future();
        co_return nullptr;
    }

private:
    std::shared_ptr<engine::Completer<void>> gate_;
};

TEST_F(AccountMenuTest, ShowsUWhileTheUserFirstLoadsThenTheSignedInUser) {
    auto gate = std::make_shared<engine::Completer<void>>();
    // The factory copies the shared pointer, so the test and the controller hold the same gate and
    // completing it here releases that load.
    restartWith({vondi::authControllerProvider.overrideWith([gate] { return std::make_shared<HeldAuth>(gate); })});
    show("/dashboard");
    // Without this check the "U" below could come from a load that had already ended.
    ASSERT_TRUE(read(vondi::authControllerProvider).isLoading());
    EXPECT_EQ(named("account_menu_button").get_tooltip_text(), "Account");
    EXPECT_EQ(initials(), "U");
    EXPECT_EQ(findByName(*window, "account_menu_name"), nullptr);
    gate->complete();

    // The held controller only ever yields a null user, so the signed-in half starts again without
    // the override.
    restartWith({});
    signInAnn();
    show("/dashboard");
    EXPECT_EQ(initials(), "AL");
    EXPECT_EQ(static_cast<Gtk::Label&>(named("account_menu_name")).get_text(), "Ann Lee");
    EXPECT_EQ(static_cast<Gtk::Label&>(named("account_menu_email")).get_text(), "ann@example.com");

    // A failed reload: the avatar falls back to "U", the lines keep the last user.
    read(vondi::authControllerProvider.notifier())
        ->setError(std::make_exception_ptr(std::runtime_error("session lost")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(initials(), "U");
    EXPECT_EQ(static_cast<Gtk::Label&>(named("account_menu_name")).get_text(), "Ann Lee");
    EXPECT_EQ(static_cast<Gtk::Label&>(named("account_menu_email")).get_text(), "ann@example.com");
}

TEST_F(AccountMenuTest, EntriesInOrderAndWhereTheyLead) {
    signInAnn();
    show("/dashboard");
    openMenu();
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Profile Settings", "Settings", "Sign Out"}));
    testing_support::InputDriver::of(*window).key(GDK_KEY_Escape);  // closes it again

    choose("account_menu_settings");
    EXPECT_EQ(location(), "/settings");

    // Wide windows open the profile dialog over the page.
    choose("account_menu_profile");
    EXPECT_NE(testing_support::findByType<vondi::ProfileDialog>(*window), nullptr);
    EXPECT_EQ(location(), "/settings");
    // The dialog has to be gone before the narrow case, which ends by checking that none is found.
    layer->closeTop();
    testing_support::pumpUntilIdle();

    // Narrow ones go to the profile page (the sidebar's button, at 700 px).
    resize(700);
    choose("account_menu_profile");
    EXPECT_EQ(location(), "/settings/profile");
    EXPECT_EQ(testing_support::findByType<vondi::ProfileDialog>(*window), nullptr);
}

TEST_F(AccountMenuTest, SignOutLandsOnLoginAndAFailureIsToasted) {
    signInAnn();
    show("/dashboard");
    // The first attempt fails at removing the credentials: the reason must reach the toast and the
    // user must stay on the page.
    identity->removeFails = true;
    choose("account_menu_sign_out");
    waitFor([&] {
        return testing_support::findLabelByText(
                   *window, "Failed to sign out: The credentials could not be removed") != nullptr;
    });
    EXPECT_EQ(location(), "/dashboard");

    identity->removeFails = false;
    choose("account_menu_sign_out");
    waitFor([&] { return location() == "/login"; });
    // The failed attempt is counted too: one failure and one success make 2.
    EXPECT_EQ(identity->signOuts, 2);
}

TEST_F(AccountMenuTest, SignOutFinishesWhenTheButtonGoesMidway) {
    signInAnn();
    show("/dashboard");
    openMenu();
    // Taken before the click, since the handler below deletes the button. After the click the
    // reference dangles, so the remaining checks look only at identity.
    Gtk::Widget& button = named("account_menu_button");
    auto& signOut = static_cast<Gtk::Button&>(named("account_menu_sign_out"));
    // A resize rebuilds the sidebar's footer, and the button with it, in the turn of the click.
    signOut.signal_clicked().connect([&button] {
        button.get_parent()->remove(button);
        delete &button;
    });
    testing_support::click(signOut);
    // The sign-out has to reach the identity service although the button that offered it no longer
    // exists.
    waitFor([&] { return identity->signOuts == 1; });
    EXPECT_EQ(identity->signOuts, 1);
}

TEST_F(AccountMenuTest, StoredAvatarFallsBackToInitialsWhenItCannotLoad) {
    // Set before signing in, so that the user who is then loaded carries the avatar.
    knownUsers["ann@example.com"]["avatar"] =
        Json::object({{"id", "av1"}, {"bucket", "quillory-test-files"}, {"key", "avatars/ann.png"}});
    signInAnn();
    show("/dashboard");
    // The widget's name ends in the stored file's id, here "av1", so finding it also shows that
    // this avatar was picked up.
    auto* image = dynamic_cast<vondi::CachedS3Image*>(findByName(*window, "account_menu_avatar_av1"));
    ASSERT_NE(image, nullptr);
    // Waits for an error as well as for the end of loading, because a load that ended could also
    // have succeeded and would then prove nothing about the fallback.
    waitFor([&] { return !image->loading() && image->error().has_value(); });
    // The initials come from the name, Ann Lee, and not from the "U" shown when there is no user
    // to name.
    EXPECT_EQ(initials(), "AL");
}

}  // namespace
}  // namespace quillory::navigation_testing
