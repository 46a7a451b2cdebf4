// The profile dialog and the phone field under Xvfb, against a loopback backend.
#include "vondi_common/widgets/profile_dialog.h"
#include "vondi_common/widgets/phone_number_field.h"

#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace vondi;
using namespace vondi::session_testing;
using namespace std::chrono_literals;
using testing_support::click;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::typeInto;

namespace {

// Only the tax fields, the country and the currency vary. The labour, margin and material rates
// are the same for all countries, so a test that has to tell two countries apart must look at the
// varying ones.
Json defaultsFor(const std::string& country, double taxRate, const std::string& taxName, const std::string& currency) {
    return Json::object({{"id", "dc-" + country}, {"country", country}, {"labourRate", 80.0}, {"marginRate", 0.2},
                         {"materialRate", 0.1}, {"taxRate", taxRate}, {"taxName", taxName}, {"currency", currency},
                         {"currencySymbol", "$"}});
}

// Each test opens a real dialog below a toast layer and talks to the backend handlers set in
// SetUp. The fields below steer those handlers while a test runs. Members are destroyed in reverse
// order, so content and toasts go before the window that holds them.
class ProfileDialogTest : public SessionTest {
protected:
    Gtk::Window window;
    engine::ui::ToastLayer toasts;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    // The dialogs listen through this scope, which itself hangs on the session's container, so it
    // must be gone before the base class tears the session down.
    std::unique_ptr<engine::ListenerScope> scope;
    // Owned by content once packed, so the pointer holds only until closeDialog() sets it back to
    // null. The waiting helpers test it for null because a successful save can remove the dialog
    // while they wait.
    ProfileDialog* dialog = nullptr;
    // Counts how often the dialog asked to be closed. Calls of closeDialog() by the fixture
    // itself, as in open() and TearDown, do not add to it.
    int closes = 0;
    // A host that keeps the closed dialog alive (hidden, or fading out).
    bool keepOnClose = false;
    // Read when a request arrives, so a test can refuse one save and let the next one through.
    int patchStatus = 200;
    // Leaves the PATCH unanswered until the test calls backend.releasePending(). It takes
    // precedence over patchStatus.
    bool holdPatch = false;
    // Defaults the backend has, and how long each takes to answer (virtual time).
    std::map<std::string, Json> defaults = {{"NZ", defaultsFor("NZ", 0.15, "GST", "NZD")},
                                            {"AU", defaultsFor("AU", 0.1, "ABN GST", "AUD")}};
    // A country without an entry is answered without a delay. With one, the test has to move the
    // clock forward before the reply comes.
    std::map<std::string, engine::Duration> defaultsDelay;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        // The accepted reply echoes the fields that were sent and adds the id, so that the body
        // describes the user who was saved.
        backend.on("PATCH", "/go-api/users/u1", [this](const LoggedRequest& request) {
            if (holdPatch) return Reply::never();
            if (patchStatus != 200) return Reply::json(patchStatus, Json::object({{"message", "Phone refused"}}));
            Json reply = Json::parse(request.body);
            reply["id"] = "u1";
            return Reply::json(200, reply);
        });
        backend.on("GET", "/go-api/default-configs/:country", [this](const LoggedRequest& request) {
            const std::string country = request.params.at("country");
            auto found = defaults.find(country);
            // A country outside the map is answered with 404, which is how the tests stand for a
            // country that has no defaults.
            Reply reply = found == defaults.end() ? Reply::json(404, Json::object({{"error", "not found"}}))
                                                  : Reply::json(200, found->second);
            // Looking with count first keeps the index operator from adding an empty delay for a
            // country that has none.
            if (defaultsDelay.count(country)) reply.after(defaultsDelay[country]);
            return reply;
        });
        signIn(account("cognito-ann", "ann@example.com"));
        scope = std::make_unique<engine::ListenerScope>(*container);
        toasts.setMaxVisible(5);
        toasts.setContent(content);
        window.set_default_size(700, 900);
        window.add(toasts);
        window.show_all();
    }
    void TearDown() override {
        // The order matters: the dialog goes first, then the loop handles what its removal left
        // queued, then the listener scope ends, and only then the session below it.
        closeDialog();
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    static Json userJson(Json extra) {
        Json user = Json::object({{"id", "u1"}, {"email", "ann@example.com"}, {"firstName", "Ann"},
                                  {"lastName", "Lee"}, {"postCode", "1010"}});
        // Extra fields are written last, so they replace a basic field of the same name. The basic
        // user has no country, which Save requires, so a test that saves must pass one or pick
        // one.
        for (const auto& [key, value] : extra.items()) user[key] = value;
        return user;
    }
    ProfileDialog& open(engine::AsyncValue<UserPtr> user) {
        // Removing the previous dialog first lets one test open several in turn, and keeps named()
        // from finding widgets of an older one.
        closeDialog();
        dialog = Gtk::manage(new ProfileDialog(scope->ref(), std::move(user), [this] {
            // Counted before the dialog is removed, so the count is right whether or not the host
            // keeps it.
            ++closes;
            if (!keepOnClose) closeDialog();
        }));
        content.pack_start(*dialog, true, true);
        dialog->show_all();
        testing_support::pumpUntilIdle();
        return *dialog;
    }
    // For a user who is already loaded; the other overload also takes the loading state.
    ProfileDialog& open(Json extra) { return open(engine::AsyncValue<UserPtr>::data(User::fromJson(userJson(extra)))); }
    void closeDialog() {
        if (!dialog) return;
        // The dialog is managed, so leaving the container gives up the container's hold on it.
        // References obtained through named() must not be used after this.
        content.remove(*dialog);
        dialog = nullptr;
    }

    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = dialog ? findByName(*dialog, name) : nullptr;
        // A reference cannot be empty, so a missing widget or a closed dialog ends the test with
        // an exception that names what was sought.
        if (!widget) throw std::logic_error("no widget named " + std::string(name));
        return *widget;
    }
    // The casts in this and the next helpers are unchecked: the name must belong to a widget of
    // the type the helper assumes.
    std::string labelText(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    Gtk::Entry& entry(std::string_view name) { return static_cast<Gtk::Entry&>(named(name)); }
    Gtk::Button& saveButton() { return static_cast<Gtk::Button&>(named("profile-save")); }
    void typeAtEnd(const char* text) {
        // Position -1 puts the cursor after the last character, so typing "4" into "21555123"
        // gives "215551234".
        entry("phone-number-digits").set_position(-1);
        typeInto(entry("phone-number-digits"), text);
    }
    // Waits until the defaults of country have been asked for.
    void waitForDefaultsRequest(const std::string& country) {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(testing_support::pumpUntil(
            [&] { return !requests("GET", "/go-api/default-configs/" + country).empty(); }));
    }
    void pickCountry(const std::string& code) {
        static_cast<Gtk::ComboBoxText&>(named("profile-country")).set_active_id(code);
    }
    void pickCallingCode(const std::string& name) {
        // The row id is the name of the calling code, such as "au", and not the dialled "+61".
        static_cast<Gtk::ComboBoxText&>(named("phone-number-code")).set_active_id(name);
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : findAllByName(toasts, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    bool toastShown(const std::string& text) {
        for (const auto& shown : toastTexts()) {
            if (shown == text) return true;
        }
        return false;
    }
    std::vector<LoggedRequest> patches() const { return requests("PATCH", "/go-api/users/u1"); }
    // Save, and wait for the PATCH it sends and its outcome.
    Json saveAndSettle() {
        // The request log covers the whole test, so the wait is for one more PATCH than before. A
        // fixed count would be met at once by an earlier save.
        const auto before = patches().size();
        click(saveButton());
        EXPECT_TRUE(testing_support::pumpUntil([&] { return patches().size() > before; }));
        // A successful save normally removes the dialog and a failed one leaves it open with
        // isSaving() false. Either ends the wait. Without the null test the success case would use
        // a dialog that is gone.
        testing_support::pumpUntil([&] { return !dialog || !dialog->isSaving(); });
        testing_support::pumpUntilIdle();
        // The last logged body is the one just sent. If no PATCH was ever sent, the result is a
        // null value.
        return patches().empty() ? Json() : Json::parse(patches().back().body);
    }
    bool waitForDefaults() {
        return testing_support::pumpUntil([&] { return dialog && !dialog->isLoadingDefaults(); });
    }
};

TEST_F(ProfileDialogTest, ShowsItsTextsCaptionsAndTheUser) {
    open(Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}, {"address", "1 Queen St"}}));
    EXPECT_EQ(labelText("profile-dialog-title"), "Profile Settings");
    EXPECT_EQ(labelText("profile-dialog-subtitle"), "Manage your profile information");
    EXPECT_EQ(labelText("profile-first-name-caption"), "First Name");
    EXPECT_EQ(labelText("profile-last-name-caption"), "Last Name");
    EXPECT_EQ(labelText("phone-number-caption"), "Phone");
    EXPECT_EQ(labelText("profile-country-caption"), "Country *");
    EXPECT_EQ(labelText("profile-address-caption"), "Address");
    EXPECT_EQ(labelText("profile-postcode-caption"), "Postcode *");
    EXPECT_EQ(labelText("profile-tax-number-caption"), "Tax Number");
    EXPECT_EQ(labelText("profile-description-caption"), "Description");
    EXPECT_EQ(labelText("profile-user-id-caption"), "User ID");
    EXPECT_EQ(labelText("profile-user-id"), "u1");
    EXPECT_EQ(static_cast<Gtk::Button&>(named("profile-cancel")).get_label(), "Cancel");
    EXPECT_EQ(labelText("profile-save-text"), "Save Changes");
    EXPECT_EQ(entry("profile-first-name").get_text(), "Ann");
    EXPECT_EQ(entry("profile-address").get_text(), "1 Queen St");
    EXPECT_EQ(entry("profile-postcode").get_text(), "1010");
    EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("profile-country")).get_active_text(), "NZ");
    EXPECT_EQ(labelText("profile-avatar-initials"), "AL");
    EXPECT_TRUE(saveButton().is_sensitive());

    // The user's own tax name names the caption until defaults load.
    open(Json::object({{"country", "NZ"}, {"taxName", "VAT"}}));
    // The user opened before this one had no tax name, and there the caption fell back to "Tax
    // Number".
    EXPECT_EQ(labelText("profile-tax-number-caption"), "VAT Number");

    // While the user loads: no id, the initials of nobody.
    open(engine::AsyncValue<UserPtr>::loading());
    EXPECT_EQ(labelText("profile-user-id"), "");
    EXPECT_EQ(labelText("profile-avatar-initials"), "U");
}

TEST_F(ProfileDialogTest, InitialsOfNoneOneAndTwoWordNames) {
    // A missing name is a case apart from an empty one, hence the optional.
    struct Case {
        std::optional<std::string> name;
        const char* initials;
    };
    // The initials come from the first and the last word, so "ann  marie lee" gives "AL" and the
    // double space adds nothing. Blank names give "U". The accented case needs upper-casing by
    // character, since "é" takes more than one byte in UTF-8.
    for (const Case& c : {Case{std::nullopt, "U"}, {"", "U"}, {"  ", "U"}, {"ann", "A"}, {" éva ", "É"},
                          {"Ann Lee", "AL"}, {"ann  marie lee", "AL"}}) {
        EXPECT_EQ(ProfileDialog::initialsFor(c.name), c.initials) << c.name.value_or("<none>");
    }
}

TEST_F(ProfileDialogTest, AvatarGoesThroughTheStoredImageWithTheInitialsWhileItLoads) {
    // Without an answer the image stays in its loading state for as long as the test looks at it.
    // The handler is set before the dialog opens so that it covers a request made on opening.
    backend.on("POST", "/go-api/s3-objects/download-url", Reply::never());
    open(Json::object({{"country", "NZ"}, {"avatar", Json::object({{"id", "av-1"}, {"bucket", "b"}, {"key", "avatars/u1.png"}})}}));
    // The widget name ends in the id of the stored avatar, here "av-1".
    auto* image = dynamic_cast<CachedS3Image*>(&named("dialog_avatar_av-1"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->loading());
    EXPECT_EQ(labelText("profile-avatar-initials"), "AL");
}

TEST_F(ProfileDialogTest, TelephoneKeepsItsOwnCallingCode) {
    // An empty edit means the dialog is saved as it was opened, which shows that opening alone
    // does not rewrite a number.
    struct Case {
        const char* name;
        Json user;
        const char* code;    // the calling code selected on opening
        const char* digits;  // the digits input on opening
        std::function<void()> edit;
        const char* saved;
    };
    // The number's own code wins over the country's: "+61412345678" opens on au although the
    // country is NZ. "021 555 123" has no known code, so the country's code is selected and the
    // spaces vanish from the input. Untouched, it is saved exactly as it was. Once a 4 is typed
    // the number is put together anew from "+64" and "0215551234", giving "+640215551234".
    const std::vector<Case> cases = {
        {"NZ number, NZ country", Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}}), "nz", "21555123",
         nullptr, "+6421555123"},
        {"AU number, NZ country: unchanged", Json::object({{"telephone", "+61412345678"}, {"country", "NZ"}}), "au",
         "412345678", nullptr, "+61412345678"},
        {"US number, US country", Json::object({{"telephone", "+14155550100"}, {"country", "US"}}), "us",
         "4155550100", nullptr, "+14155550100"},
        {"three-digit code", Json::object({{"telephone", "+353861234567"}, {"country", "IE"}}), "ie", "861234567",
         nullptr, "+353861234567"},
        {"no known code: written back", Json::object({{"telephone", "021 555 123"}, {"country", "NZ"}}), "nz",
         "021555123", nullptr, "021 555 123"},
        {"no telephone: the country's code", Json::object({{"country", "UK"}}), "uk", "", nullptr, ""},
        {"digits edited", Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}}), "nz", "21555123",
         [this] { typeAtEnd("4"); }, "+64215551234"},
        {"code changed", Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}}), "nz", "21555123",
         [this] { pickCallingCode("au"); }, "+6121555123"},
        {"unknown code, digits edited", Json::object({{"telephone", "021 555 123"}, {"country", "NZ"}}), "nz",
         "021555123", [this] { typeAtEnd("4"); }, "+640215551234"},
        {"digits cleared", Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}}), "nz", "21555123",
         [this] { entry("phone-number-digits").set_text(""); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.user);
        EXPECT_EQ(dialog->selectedCallingCode().name(), c.code);
        EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("phone-number-code")).get_active_id(), c.code);
        EXPECT_EQ(entry("phone-number-digits").get_text(), c.digits);
        if (c.edit) c.edit();
        const Json body = saveAndSettle();
        EXPECT_EQ(body.value("telephone", "<none>"), c.saved);
    }

    // A "+1" number without a country opens on us; Save then wants a country.
    open(Json::object({{"telephone", "+14155550100"}}));
    EXPECT_EQ(dialog->selectedCallingCode().name(), "us");
    EXPECT_EQ(entry("phone-number-digits").get_text(), "4155550100");
}

TEST_F(ProfileDialogTest, SaveSendsTheProfileAndClosesWithAToast) {
    open(Json::object({{"telephone", "+6421555123"}, {"country", "NZ"}}));
    // The spaces around the address must be gone in the body compared below.
    entry("profile-address").set_text("  1 Queen St ");
    entry("profile-tax-number").set_text("123");
    static_cast<Gtk::TextView&>(named("profile-description")).get_buffer()->set_text("Builder");
    click(saveButton());
    // The wait is for the close callback, which is the last visible sign that the save succeeded.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return closes == 1; }));
    ASSERT_EQ(patches().size(), 1u);
    // Comparing the raw text also fixes the order of the keys and shows that nothing else is sent.
    // No country was picked, so no rates, tax name or currency appear.
    EXPECT_EQ(patches()[0].body,
              R"({"firstName":"Ann","lastName":"Lee","telephone":"+6421555123","address":"1 Queen St",)"
              R"("description":"Builder","country":"NZ","postCode":"1010","taxNumber":"123"})");
    EXPECT_TRUE(toastShown("Profile updated successfully!"));
}

TEST_F(ProfileDialogTest, RequiredFieldsStopTheSave) {
    open(Json::object({{"country", "NZ"}}));
    // Spaces alone count as empty. The country is set, so the postcode is the only thing that can
    // stop this save.
    entry("profile-postcode").set_text("   ");
    click(saveButton());
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(toastShown("Postcode is required"));

    // Now the postcode is there and the country is missing, which isolates the other check.
    open(Json::object({{"postCode", "1010"}}));
    click(saveButton());
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(toastShown("Country is required"));
    // Neither attempt may reach the backend or close the dialog.
    EXPECT_TRUE(patches().empty());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(loggedStartingWith("User-visible error: Country is required"));
}

TEST_F(ProfileDialogTest, FailedSaveStaysOpenAndCanSaveAgain) {
    open(Json::object({{"country", "NZ"}}));
    // Any status other than 200 makes the handler refuse with the message "Phone refused", which
    // the toast must repeat after its own prefix.
    patchStatus = 422;
    saveAndSettle();
    // Why, in the backend's words; the signed-in user and the inputs stay as they were.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Failed to update profile: Phone refused"});
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(dialog);
    // The refused update must not turn the session into an error state or lose its user, because
    // the rest of the application reads the same provider.
    const auto& session = container->read(authControllerProvider);
    EXPECT_FALSE(session.hasError());
    ASSERT_TRUE(session.hasValue() && session.value());
    EXPECT_EQ(session.value()->id, "u1");
    EXPECT_EQ(entry("profile-first-name").get_text(), "Ann");
    EXPECT_TRUE(saveButton().is_sensitive());
    // The same dialog saves again without being reopened, so the failure must have ended its
    // saving state.
    patchStatus = 200;
    click(saveButton());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return closes == 1; }));
}

TEST_F(ProfileDialogTest, SecondSaveWhileSavingDoesNothingAndClosingDropsTheOutcome) {
    open(Json::object({{"country", "NZ"}}));
    holdPatch = true;
    const auto before = backend.requests().size();
    click(saveButton());
    ASSERT_TRUE(backend.waitForRequests(before + 1));
    // One pending reply means that the backend holds the PATCH, so the dialog is certain to be in
    // the middle of its save for the checks below.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_FALSE(saveButton().is_sensitive());
    EXPECT_TRUE(named("profile-save-spinner").get_visible());
    // Calling clicked() emits the signal even on an insensitive button. This way the test reaches
    // the dialog's own guard against a second save.
    saveButton().clicked();  // past the disabled look
    testing_support::pumpUntilIdle();
    EXPECT_EQ(patches().size(), 1u);

    // Closed while the save runs: the update still completes, the dialog shows nothing.
    click(static_cast<Gtk::Button&>(named("profile-dialog-close")));
    EXPECT_EQ(closes, 1);
    testing_support::pumpUntilIdle();
    // A completed update is followed by a new lookup of the user by email. Counting the lookups
    // before the reply is released lets the wait below prove that the update went on without its
    // dialog.
    const auto lookupsBefore = requests("GET", "/go-api/users/by-email").size();
    backend.releasePending(Reply::json(200, Json::object({{"id", "u1"}})));
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return requests("GET", "/go-api/users/by-email").size() > lookupsBefore; }));
    testing_support::pumpUntilIdle();
    // No toast may appear for a dialog that the user has already closed, not even the one for
    // success.
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(ProfileDialogTest, ASaveEndingAfterCloseShowsNothingWhenTheHostKeepsTheDialog) {
    // With the dialog kept alive, its disappearance cannot be what silences the outcome; the
    // dialog must remember that it was closed. It also means that the pointer may still be used
    // after the click on close.
    keepOnClose = true;
    struct Case {
        const char* name;
        Reply reply;
    };
    for (const Case& c : {Case{"success", Reply::json(200, Json::object({{"id", "u1"}}))},
                          {"failure", Reply::json(422, Json::object({{"message", "Phone refused"}}))}}) {
        SCOPED_TRACE(c.name);
        open(Json::object({{"country", "NZ"}}));
        holdPatch = true;
        click(saveButton());
        ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
        click(static_cast<Gtk::Button&>(named("profile-dialog-close")));
        // The count runs on across both cases, so it is taken after the click: 1 in the first
        // round, 2 in the second. A save that ends later must not ask for closing again.
        const int closesAfterClose = closes;
        // Releasing the reply also brings the pending count back down, so the next round can wait
        // for exactly one again.
        backend.releasePending(c.reply);
        testing_support::pumpUntil([&] { return !dialog->isSaving(); }, 2s);
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(toastTexts().empty());
        // The failure case must stay out of the log of user-visible errors as well, since nobody
        // saw it.
        EXPECT_FALSE(loggedStartingWith("User-visible error: Failed to update profile"));
        EXPECT_EQ(closes, closesAfterClose);
    }
}

TEST_F(ProfileDialogTest, CountryDefaultsLoadForThePickedCountryOnly) {
    open(Json::object({{"country", "US"}}));
    // The selected country again: nothing asked.
    pickCountry("US");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requests("GET", "/go-api/default-configs/US").empty());

    // The delay keeps the loading state open long enough for the checks that follow.
    defaultsDelay["NZ"] = 500ms;
    pickCountry("NZ");
    // Checked without running the loop, so the pick itself must set the loading state. Save is
    // blocked meanwhile, as it could otherwise send the new country without its defaults.
    EXPECT_TRUE(dialog->isLoadingDefaults());
    EXPECT_FALSE(saveButton().is_sensitive());
    // The reply's delay belongs to the request, so the clock may move only once the backend has
    // been asked. The 600 ms then pass the delay of 500 ms.
    waitForDefaultsRequest("NZ");
    clock->advance(600ms);
    ASSERT_TRUE(waitForDefaults());
    EXPECT_TRUE(saveButton().is_sensitive());
    EXPECT_TRUE(toastShown("Loaded default settings for New Zealand. Click Save to apply."));
    EXPECT_EQ(labelText("profile-tax-number-caption"), "GST Number");
    Json body = saveAndSettle();
    // The defaults travel with the next save: the backend gets the picked country together with
    // its tax name, currency and rates.
    EXPECT_EQ(body.value("country", ""), "NZ");
    EXPECT_EQ(body.value("taxName", ""), "GST");
    EXPECT_EQ(body.value("currency", ""), "NZD");
    EXPECT_DOUBLE_EQ(body["taxRate"].get<double>(), 0.15);
    EXPECT_DOUBLE_EQ(body["labourRate"].get<double>(), 80.0);
}

TEST_F(ProfileDialogTest, ACountryWithoutDefaultsSendsNoneOfTheEarlierOnes) {
    open(Json::object({{"country", "US"}}));
    pickCountry("NZ");
    // The NZ defaults must be loaded first, otherwise there would be nothing for the second pick
    // to clear.
    ASSERT_TRUE(waitForDefaults());
    EXPECT_EQ(labelText("profile-tax-number-caption"), "GST Number");
    pickCountry("FJ");
    // FJ has no entry in the map, so its answer is 404. That ends the loading as well, and the
    // caption falls back from "GST Number" to "Tax Number".
    ASSERT_TRUE(waitForDefaults());
    EXPECT_EQ(requests("GET", "/go-api/default-configs/FJ").size(), 1u);
    EXPECT_EQ(labelText("profile-tax-number-caption"), "Tax Number");
    const Json body = saveAndSettle();
    EXPECT_EQ(body.value("country", ""), "FJ");
    for (const char* key : {"taxRate", "taxName", "currency", "currencySymbol", "labourRate", "marginRate",
                            "materialRate"}) {
        // Tests for the key itself, so a default sent as null would fail too.
        EXPECT_FALSE(body.contains(key)) << key;
    }
}

TEST_F(ProfileDialogTest, OutOfOrderDefaultsKeepTheSecondPick) {
    open(Json::object({{"country", "US"}}));
    // The first pick answers last: AU after 1000 ms, NZ after 200 ms.
    defaultsDelay["AU"] = 1000ms;
    defaultsDelay["NZ"] = 200ms;
    pickCountry("AU");
    pickCountry("NZ");
    // Both requests must have arrived before the clock moves, so that both delays are running.
    waitForDefaultsRequest("AU");
    waitForDefaultsRequest("NZ");
    // 300 ms are enough for NZ but not for AU, so only the second pick's defaults can arrive here.
    clock->advance(300ms);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return dialog->defaultConfigs().has_value(); }));
    // The loading state belongs to the latest pick: it ends with the NZ reply although the AU one
    // is still on its way.
    EXPECT_FALSE(dialog->isLoadingDefaults());
    EXPECT_EQ(dialog->defaultConfigs()->country, "NZ");
    // That makes 1300 ms in all, past the 1000 ms of AU. Its reply must change neither the
    // defaults nor the caption, and must raise no toast.
    clock->advance(1000ms);  // the first pick's late reply
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(dialog->defaultConfigs());
    EXPECT_EQ(dialog->defaultConfigs()->country, "NZ");
    EXPECT_EQ(labelText("profile-tax-number-caption"), "GST Number");
    EXPECT_FALSE(toastShown("Loaded default settings for Australia. Click Save to apply."));
    // The body is the final proof that the late AU values did not slip into what is saved.
    const Json body = saveAndSettle();
    EXPECT_EQ(body.value("country", ""), "NZ");
    EXPECT_EQ(body.value("currency", ""), "NZD");
}

TEST(PhoneNumberFieldTest, TakesOnlyDigitsAndRefusesShortNumbersInAForm) {
    auto digits = Gtk::EntryBuffer::create();
    std::vector<std::string> picked;
    PhoneNumberField field(digits, CountryCallingCode::nz,
                           [&](CountryCallingCode code) { picked.emplace_back(code.dialCode()); });
    Gtk::Window window;
    window.add(field);
    window.show_all();
    // The letters, the dash and the space are refused one by one, leaving "0412".
    typeInto(field.digitsEntry(), "04a1-2 x");
    EXPECT_EQ(digits->get_text(), "0412");
    field.digitsEntry().set_text("");
    int position = 0;
    // A paste arrives as one insertion of 12 bytes and is filtered as a whole. The "+64" in it is
    // not read as a calling code: its digits stay in the number, and the picker does not move.
    field.digitsEntry().insert_text("+64 (21) 555", 12, position);  // pasted
    EXPECT_EQ(digits->get_text(), "6421555");
    EXPECT_EQ(field.codePicker().get_active_text(), "+64");
    field.codePicker().set_active_id("ae");
    // The pick is reported once, with the dial code of the row whose id is "ae".
    EXPECT_EQ(picked, std::vector<std::string>{"+971"});
    // Showing a code chosen elsewhere tells nobody.
    field.setSelectedCode(CountryCallingCode::us);
    EXPECT_EQ(picked.size(), 1u);

    struct Case {
        const char* digits;
        bool valid;
    };
    // An empty number is valid, so the field is optional. From the first digit on at least eight
    // are needed: seven are refused, eight pass.
    for (const Case& c : {Case{"", true}, {"1", false}, {"1234567", false}, {"12345678", true}}) {
        // Setting the buffer replaces the whole text, so no digits are left over from the case
        // before.
        digits->set_text(c.digits);
        const auto error = field.validate();
        EXPECT_EQ(!error, c.valid) << c.digits;
        if (error) EXPECT_EQ(*error, "Enter a valid phone number");
        auto* shown = static_cast<Gtk::Label*>(findByName(field, "phone-number-error"));
        // validate() also updates the message in the field: it shows after a refusal and must be
        // hidden again once "12345678" passes.
        EXPECT_EQ(shown->get_visible(), !c.valid);
    }
}

}  // namespace
