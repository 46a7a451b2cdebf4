/*
 * Shows one assessment card on a small routed dashboard and checks its looks, its navigation and
 * each entry of its menu. CardTest signs a user in with a fake identity service, show() builds the
 * router with the card on its first page, and the card's callbacks and the detail routes write
 * into the fixture's fields for the tests to read. Tests that show several cards must call clear()
 * between them, so that a lookup by name finds the current card. Menu tests go through
 * openMenuAndChoose and then follow dialogs, backend requests and toasts, in that order.
 */
#include "app/screens/assessments/widgets/assessment_card.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "plugins/clipboard/client/clipboard.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "testing/fake_identity.h"
#include "testing/plugin_host.h"
#include "engine/ui/widget_signals.h"
#include "views_fixture.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/identity/user_pool_client.h"
#include "app/services/providers/assessment_list_providers.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentCard;
using testing_support::FakeIdentity;

// Without a first name the user has no name at all.
Json userJson(const std::string& id, const std::string& first, const std::string& email) {
    Json user = Json::object({{"id", id}, {"email", email}});
    // The key is left out instead of being set to an empty string, so the card has to fall back to
    // the email.
    if (!first.empty()) user["firstName"] = first;
    return user;
}
// The role's id is made from its name, as in r-OWNER, so two different roles in one list get
// different ids.
Json roleJson(const std::string& role, Json user) {
    return Json::object({{"id", "r-" + role}, {"role", role}, {"user", std::move(user)}});
}

// Keeps two things the card needs beyond the view fixture: a signed-in identity client, from which
// the duplicate request gets its token, and a router that records where a tap leads.
class CardTest : public ViewsTest {
protected:
    FakeIdentity idp;
    std::shared_ptr<vondi::identity::UserPoolClient> userPool;
    std::shared_ptr<engine::Router> router;
    // The path and the extra object the last detail route was built with. The routes write them,
    // so a test clears the path before a tap.
    std::string opened;
    std::any openedExtra;
    int refreshed = 0;
    // Ids of the records handed to the card's callbacks, in the order of the calls.
    std::vector<std::string> deleted, duplicated;

    void SetUp() override {
        ViewsTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the
        // identity setup would go on in a fixture that is not ready.
        if (IsSkipped()) return;
        // The subject u1 is the same id that record() gives its owner and that the duplicate
        // request carries in its path. Changing one means changing all three.
        idp.addUser({.email = "ann@site.test", .password = "Password1", .sub = "u1"});
        vondi::identity::UserPoolClientSettings users;
        users.serviceUrl = idp.serviceUrl();
        users.userPoolId = FakeIdentity::userPoolId;
        users.appClientId = FakeIdentity::appClientId;
        users.hostedDomain = idp.hostedDomain();
        users.redirectUri = "http://127.0.0.1:0/auth/callback";
        userPool = vondi::identity::UserPoolClient::create(users,
                                                           std::make_shared<vondi::identity::InMemoryCredentialStore>());
        // The instance is shared by the whole process, so TearDown has to clear it.
        vondi::IdentityClient::setInstance(userPool);
        // A real sign-in against the fake service, so that a token exists which the fake can later
        // trace back to its user.
        ASSERT_TRUE(testing_support::runUntilComplete(userPool->signIn("ann@site.test", "Password1")).isSignedIn);
    }
    void TearDown() override {
        // The router goes before the base takes down the rest, and the identity client goes last,
        // so it is still there while the base cleans up.
        router.reset();
        ViewsTest::TearDown();
        vondi::IdentityClient::setInstance(nullptr);
    }

    // Builds a record from JSON, the way one arrives from the server, so the tests also cover the
    // parsing. The defaults describe a damage assessment owned by the signed-in user, and its name
    // contains markup that must show as plain text.
    static vondi::AssessmentPtr record(Json fields) {
        Json json = Json::object({{"id", "a1"},
                                  {"name", "12 <b>High</b> St"},
                                  {"category", "DAMAGEASSESSMENT"},
                                  {"updatedAt", "2026-03-03T10:00:00Z"},
                                  {"userRoles", Json::array({roleJson("OWNER", userJson("u1", "ann", "ann@site.test"))})}});
        // Each given key replaces the whole default. A null name therefore removes the name, and a
        // userRoles list takes the place of the owner instead of joining it.
        for (const auto& [key, value] : fields.objectRef()) json[key] = value;
        return vondi::Assessment::fromJson(json);
    }

    // A dashboard page holding one card; the detail routes note what they were given.
    AssessmentCard* show(vondi::AssessmentPtr assessment, vondi::EntityCardLayout layout = vondi::EntityCardLayout::list) {
        engine::RouterConfig config;
        config.initialLocation = "/dashboard";
        AssessmentCard** made = new AssessmentCard*(nullptr);
        config.routes.push_back(engine::Route{
            .path = "/dashboard", .builder = [this, assessment, layout, made](const engine::PageContext& c) -> Gtk::Widget* {
                *made = Gtk::manage(new AssessmentCard(
                    c.ref, {.assessment = assessment,
                            .onDelete = [this](vondi::AssessmentPtr a) { deleted.push_back(a->id); },
                            .onDuplicated = [this](vondi::AssessmentPtr a) { duplicated.push_back(a->id); },
                            .onRefresh = [this] { ++refreshed; },
                            .layout = layout}));
                (*made)->set_valign(Gtk::ALIGN_START);
                return *made;
            }});
        for (const char* path : {"/assessments/:id", "/assessments/tender/:id"}) {
            config.routes.push_back(engine::Route{
                .path = path, .builder = [this, path](const engine::PageContext& c) -> Gtk::Widget* {
                    // Cuts the three characters of ":id" off the pattern and appends the decoded
                    // parameter: "/assessments/tender/:id" with a/2 is noted as
                    // "/assessments/tender/a/2".
                    opened = std::string(path).substr(0, std::string(path).size() - 3) + c.state.param("id");
                    openedExtra = c.state.extra;
                    return Gtk::manage(new Gtk::Label("detail"));
                }});
        }
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        // The page's builder runs when the router view is built, so the card can be handed out
        // only after this.
        settle();
        AssessmentCard* card = *made;
        delete made;
        return card;
    }
    // Takes the dashboard and its card down.
    void clear() {
        router.reset();
        for (auto* child : screen->get_children()) {
            screen->remove(*child);
            // The widgets are destroyed in an idle callback, which the settle below runs. Until
            // then the old card would still exist.
            engine::ui::destroyOnIdle(*child);
        }
        settle();
    }
    // Waits on the virtual clock too: the client's retries wait between attempts.
    bool waitFor(const std::function<bool()>& done) {
        // At most 120 steps of 500 ms, which is one minute of virtual time. The condition is
        // checked before each step, so nothing is advanced when it already holds.
        for (int i = 0; i < 120 && !done(); ++i) {
            clock->advance(engine::milliseconds(500));
            settle();
        }
        return done();
    }
    void openMenuAndChoose(const std::string& value) {
        tap("assessment-menu-button");
        settle();
        auto* entry = find("assessment-menu-" + value);
        // In a helper this assertion returns only from the helper. The test is marked as failed
        // but its body goes on.
        ASSERT_NE(entry, nullptr) << value;
        // The name belongs to the entry's content; the widget that takes the click is its parent.
        testing_support::tap(*entry->get_parent());
        settle();
    }
    // Collects the entries in the order of the widget tree, so comparing the result also checks
    // the order of the menu. The button that opens the menu and the labels inside the entries
    // share the prefix and are left out.
    std::vector<std::string> menuEntries() {
        std::vector<std::string> names;
        for (auto* widget : testing_support::widgetTree(*window)) {
            const std::string name = widget->get_name();
            if (name.rfind("assessment-menu-", 0) == 0 && name.find("label") == std::string::npos &&
                name != "assessment-menu-button") {
                // The prefix "assessment-menu-" is 16 characters long, so
                // "assessment-menu-copy_id" becomes "copy_id".
                names.push_back(name.substr(16));
            }
        }
        return names;
    }
    std::string pillText(const std::string& pill) {
        auto* widget = find(pill);
        // A missing pill and a widget of another type give different placeholders, so a failed
        // comparison says which of the two happened.
        if (!widget) return "<no " + pill + ">";
        auto* drawn = dynamic_cast<vondi::EntityCardPill*>(widget);
        return drawn ? drawn->label() : "<no pill>";
    }
    std::string dialogText(const std::string& name) { return text(name); }
};

TEST_F(CardTest, TitleTypeAndRoute) {
    if (!window) start();
    signIn();
    struct Case {
        Json fields;
        std::string title;
        std::string type;
        std::string location;
    };
    // The title is the name, then the event's name, then a fixed text. The type ignores case, and
    // an unknown or missing category reads as damage. The route does not ignore case:
    // "tenderassessment" shows as Tender but opens the plain route, and only "TENDERASSESSMENT"
    // leads to the tender one.
    const std::vector<Case> cases{
        {Json::object(), "12 <b>High</b> St", "Damage & Maintenance", "/assessments/a1"},
        {Json::object({{"name", nullptr}, {"event", Json::object({{"id", "e1"}, {"name", "Storm"}})}}), "Storm",
         "Damage & Maintenance", "/assessments/a1"},
        {Json::object({{"name", nullptr}}), "Unnamed Assessment", "Damage & Maintenance", "/assessments/a1"},
        {Json::object({{"category", "tenderassessment"}}), "12 <b>High</b> St", "Tender", "/assessments/a1"},
        {Json::object({{"category", "TENDERASSESSMENT"}, {"id", "a/2"}}), "12 <b>High</b> St", "Tender",
         "/assessments/tender/a/2"},
        {Json::object({{"category", "general"}}), "12 <b>High</b> St", "Damage & Maintenance", "/assessments/a1"},
        {Json::object({{"category", nullptr}}), "12 <b>High</b> St", "Damage & Maintenance", "/assessments/a1"},
        {Json::object({{"category", "BASICASSESSMENT"}}), "12 <b>High</b> St", "Rapid", "/assessments/a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " " + c.location);
        auto assessment = record(c.fields);
        show(assessment);
        auto* title = dynamic_cast<vondi::EntityCardText*>(find("entity-card-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(pillText("assessment-type-pill"), c.type);
        EXPECT_NE(find("assessment_card_" + assessment->id), nullptr);
        // The id is one path segment, encoded.
        EXPECT_EQ(AssessmentCard::locationOf(*assessment),
                  c.location == "/assessments/tender/a/2" ? "/assessments/tender/a%2F2" : c.location);
        // Cleared so that the path left by the previous case cannot pass for this one.
        opened.clear();
        tap("entity-card-title");
        settle();
        EXPECT_EQ(opened, c.location);
        // The pointer form of any_cast gives null for another type instead of throwing, so the
        // assertion below can report it.
        auto* extra = std::any_cast<vondi::AssessmentPtr>(&openedExtra);
        ASSERT_NE(extra, nullptr);
        // The detail page gets the very record the card holds, not a copy, and can show it before
        // its own load ends.
        EXPECT_EQ(extra->get(), assessment.get());
        clear();
    }
}

TEST_F(CardTest, TypeColoursAreThePalettesAndLightenInTheDark) {
    start();
    auto light = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    auto dark = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1.0);
    struct Case {
        const char* category;
        vondi::Argb color;
    };
    // The light colours are pinned as numbers. The dark ones are computed with the theme's own
    // helper, so the test checks that lightening is applied, not how strong it is.
    for (const Case& c : {Case{"BASICASSESSMENT", 0xFFA16207}, Case{"DAMAGEASSESSMENT", 0xFFFF5722},
                          Case{"TENDERASSESSMENT", 0xFF3F51B5}, Case{"PROJECTMANAGEMENT", 0xFF607D8B}}) {
        EXPECT_EQ(AssessmentCard::typeLook(std::string(c.category), light).color, c.color) << c.category;
        EXPECT_EQ(AssessmentCard::typeLook(std::string(c.category), dark).color, vondi::AppSemanticColors::lighten(c.color))
            << c.category;
    }
}

TEST_F(CardTest, StatusPillForEveryStatus) {
    start();
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    const auto& scheme = theme.colorScheme;
    using S = vondi::ProcessingStatus;
    struct Row {
        std::string label;
        vondi::Argb color;
        char32_t glyph;
    };
    // The expected look, written out apart from the card's own table. Several statuses share one
    // look: the five that are under way all read as Processing, and itemExisted reads as
    // Completed.
    auto row = [&](S status) -> Row {
        switch (status) {
            case S::succeeded:
            case S::itemExisted: return {"Completed", 0xFF10B981, 0xE07C};
            case S::inProgress:
            case S::queued:
            case S::inPreProcessing:
            case S::indexing:
            case S::preprocessed: return {"Processing", 0xFF8B5CF6, 0xE087};
            case S::errored: return {"Failed", scheme.error, 0xE077};
            case S::published: return {"Published", 0xFF3B82F6, 0xE0E8};
            case S::submitted: return {"Submitted", 0xFF3B82F6, 0xE152};
            case S::approved: return {"Approved", 0xFF10B981, 0xE07C};
            case S::underReview: return {"Under Review", 0xFFF59E0B, 0xE0BA};
            case S::rejected: return {"Rejected", scheme.error, 0xE084};
            case S::cancelled: return {"Cancelled", scheme.onSurfaceVariant, 0xE51D};
            // Has the same glyph as Processing but the muted colour, so the glyph alone does not
            // tell the two apart.
            case S::expired: return {"Expired", scheme.onSurfaceVariant, 0xE087};
            case S::archived: return {"Archived", scheme.onSurfaceVariant, 0xE041};
            case S::draft: return {"Draft", scheme.onSurfaceVariant, 0xE172};
            // Statuses without a look of their own read as Not Started. A status added later falls
            // in here until both tables name it.
            default: return {"Not Started", scheme.onSurfaceVariant, 0xE11C};
        }
    };
    // Runs over the full list of values, so a new status is covered without a change to this loop.
    for (S status : S::values()) {
        const auto look = AssessmentCard::statusLook(status, theme);
        const Row want = row(status);
        EXPECT_EQ(look.label, want.label) << status.name();
        EXPECT_EQ(look.color, want.color) << status.name();
        EXPECT_EQ(look.glyph, want.glyph) << status.name();
    }
    // Two ways to the fallback: a status that exists but has no look, and no status at all.
    EXPECT_EQ(AssessmentCard::statusLook(S(S::todayActive), theme).label, "Not Started");
    EXPECT_EQ(AssessmentCard::statusLook(std::nullopt, theme).label, "Not Started");

    // On the card: the wire status read from the record.
    if (!window) start();
    signIn();
    // Checks the step before the look as well: the wire form "UNDER_REVIEW" has to be parsed into
    // the status.
    show(record(Json::object({{"status", "UNDER_REVIEW"}})));
    EXPECT_EQ(pillText("assessment-status-pill"), "Under Review");
}

// The badge and the menu read the same role list in different ways. The badge looks for whoever
// owns the assessment, the menu for what the signed-in user u1 may do.
TEST_F(CardTest, OwnerBadgeAndMenuByRole) {
    if (!window) start();
    signIn();
    struct Case {
        Json roles;
        std::string initial;  // empty for the placeholder
        std::string tooltip;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> all{"copy_id", "edit", "duplicate", "archive", "delete"};
    const std::vector<Case> cases{
        {Json::array({roleJson("ADMIN", userJson("u9", "zed", "z@site.test")),
                      roleJson("OWNER", userJson("u1", "ann", "ann@site.test"))}),
         "A", "Owner: ann", all},
        {Json::array({roleJson("ADMIN", userJson("u1", "", "bob@site.test"))}), "B", "Owner: bob@site.test", all},
        {Json::array({roleJson("USER", userJson("u1", "ann", "ann@site.test"))}), "", "Owner: Unknown", {"copy_id"}},
        {Json::array(), "", "Owner: Unknown", {"copy_id"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        show(record(Json::object({{"userRoles", c.roles}})));
        auto* badge = find("assessment-owner-badge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->get_tooltip_text(), c.tooltip);
        // Empty: the person icon.
        EXPECT_EQ(dynamic_cast<vondi::EntityCardInitialBadge&>(*badge).initial(), c.initial);
        EXPECT_EQ(static_cast<Gtk::Button*>(find("assessment-menu-button"))->get_tooltip_text(), "Assessment actions");
        tap("assessment-menu-button");
        settle();
        EXPECT_EQ(menuEntries(), c.entries);
        EXPECT_EQ(text("assessment-menu-label-copy_id"), "a1");
        // The menu lies in the overlay and not in the card, so it is closed before the card is
        // taken down.
        overlay->closeTop();
        clear();
    }
}

TEST_F(CardTest, CopyIdPutsTheIdOnTheClipboard) {
    testing_support::PluginHost host;
    // Registers the clipboard plugin with a host of the test's own, so the copy travels over the
    // method channel to the plugin instead of stopping at a stub.
    host.registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
    clipboard::ClipboardPlatform::setInstance(std::make_shared<clipboard::MethodChannelClipboard>(host.messenger()));
    if (!window) start();
    signIn();
    show(record(Json::object()));
    openMenuAndChoose("copy_id");
    EXPECT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Assessment ID copied: a1"});
    // Reads the clipboard back, as the toast alone would also appear if the text had gone nowhere.
    EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), std::optional<std::string>("a1"));
}

// Edit does not use the record on the card: it loads the assessment again and opens the dialog on
// the answer. Three answers are tried in turn: a failure, an empty body and a record.
TEST_F(CardTest, EditLoadsAfreshAndRefreshesOnlyWhenSaved) {
    if (!window) start();
    signIn();
    // Chooses the handler's branch. The value 204 stands for an answer without content, which is
    // sent as 200 with an empty body.
    int status = 500;
    backend.on("GET", "/go-api/assessments/:id", [&](const LoggedRequest&) {
        if (status == 500) return Reply::json(500, Json::object({{"message", "db down"}}));
        if (status == 204) return Reply::text(200, "");
        return Reply::json(200, Json::object({{"id", "a1"}, {"name", "Fresh name"}}));
    });
    show(record(Json::object()));

    openMenuAndChoose("edit");
    // waitFor instead of pumpUntil, because the client repeats the failed read with pauses that
    // pass only when the virtual clock moves.
    EXPECT_TRUE(waitFor([&] { return !toasts().empty(); }));
    ASSERT_EQ(toasts().size(), 1u);
    // rfind with position 0 finds a match only at the start, so this tests for a prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(toasts()[0].rfind("Failed to load assessment: ", 0), 0u) << toasts()[0];
    EXPECT_TRUE(logged("error", "Failed to load assessment a1 for editing: "));
    EXPECT_EQ(find("assessment_creation_dialog"), nullptr);

    status = 204;
    const auto before = backend.requestsTo("GET", "/go-api/assessments/a1").size();
    openMenuAndChoose("edit");
    // An empty answer ends the edit quietly: one request, no dialog, and no toast beyond the one
    // from the failure before.
    EXPECT_TRUE(waitFor([&] { return backend.requestsTo("GET", "/go-api/assessments/a1").size() == before + 1; }));
    EXPECT_EQ(find("assessment_creation_dialog"), nullptr);
    EXPECT_EQ(toasts().size(), 1u);

    status = 200;
    backend.on("PATCH", "/go-api/assessments/:id", Reply::json(200, Json::object({{"id", "a1"}, {"name", "Fresh name"}})));
    // First cancel, then submit, on the same card. The totals after the loop show that only the
    // second sent a PATCH and asked for a refresh.
    for (const char* answer : {"assessment_creation_cancel", "assessment_creation_submit"}) {
        openMenuAndChoose("edit");
        ASSERT_TRUE(pumpUntil([&] { return find("assessment_creation_dialog") != nullptr; }));
        // The name comes from the server's answer; the card's own record still has the old one.
        EXPECT_EQ(static_cast<Gtk::Entry*>(find("assessment_name"))->get_text(), "Fresh name");
        tap(answer);
        ASSERT_TRUE(pumpUntil([&] { return find("assessment_creation_dialog") == nullptr; }));
        settle();
    }
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/assessments/a1").size(), 1u);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(CardTest, DuplicateAsksThenCopiesWithTheBearer) {
    if (!window) start();
    signIn();
    // The handler reads this at each request, so the later part of the test can turn the success
    // into a refusal.
    std::optional<Reply> reply = Reply::json(200, Json::object({{"id", "a1-copy"}}));
    backend.on("POST", "/go-api/dgraph/duplicate-assessment/:user/:id", [&](const LoggedRequest&) { return *reply; });
    auto* card = show(record(Json::object()));
    (void)card;
    // The path holds the signed-in user's id and then the assessment's. A request for another user
    // would not be counted here.
    auto requests = [&] { return backend.requestsTo("POST", "/go-api/dgraph/duplicate-assessment/u1/a1"); };

    // Cancelled: no progress, no request.
    openMenuAndChoose("duplicate");
    EXPECT_EQ(text("duplicate-assessment-dialog_title"), "Duplicate Assessment");
    EXPECT_EQ(text("duplicate-assessment-dialog-text"), "The assessment summary and documents are always copied.");
    EXPECT_EQ(text("duplicate-copy-line-items-title"), "Copy line items and damage items");
    // Copying the line items is the user's choice and starts switched off.
    EXPECT_FALSE(static_cast<Gtk::CheckButton*>(find("duplicate-copy-line-items"))->get_active());
    tap("duplicate-assessment-dialog-cancel");
    settle();
    EXPECT_EQ(find("duplicate-progress-dialog"), nullptr);
    EXPECT_TRUE(requests().empty());

    // Box left unchecked: copies without line items, shows progress, then reports the original.
    openMenuAndChoose("duplicate");
    tap("duplicate-assessment-dialog-duplicate");
    settle();
    // Accepts either sign of progress. The reply comes without delay, so the progress dialog may
    // have opened and closed again between two polls.
    EXPECT_TRUE(pumpUntil([&] { return find("duplicate-progress-dialog") != nullptr || !requests().empty(); }));
    EXPECT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(Json::parse(requests()[0].body), Json::object({{"copyLineItems", false}}));
    const auto bearer = requests()[0].header("Authorization").value_or("");
    EXPECT_EQ(bearer.rfind("Bearer ", 0), 0u);
    // The fake service resolves the token to its user, which shows that it is the token of the
    // signed-in user and not just any text after the prefix.
    EXPECT_EQ(idp.subjectOfBearer(bearer), std::optional<std::string>("u1"));
    EXPECT_EQ(find("duplicate-progress-dialog"), nullptr);
    // The callback gets the record that was duplicated, a1, not the new a1-copy from the reply.
    EXPECT_EQ(duplicated, std::vector<std::string>{"a1"});
    EXPECT_EQ(toasts(), std::vector<std::string>{"Assessment duplicated successfully"});
    // The token reaches no log line.
    for (const Json& line : logs->bufferedRecords()) {
        // Dropping the 7 characters of "Bearer " leaves the bare token, which is then searched for
        // in each buffered log message.
        EXPECT_EQ(line.value("message", "").find(bearer.substr(7)), std::string::npos);
    }

    // Checked, and the server refuses: its body as the error, nothing reported.
    reply = Reply::text(500, "quota <b>exceeded</b>");
    openMenuAndChoose("duplicate");
    tap("duplicate-copy-line-items");
    tap("duplicate-assessment-dialog-duplicate");
    EXPECT_TRUE(pumpUntil([&] { return toasts().size() == 2; }));
    EXPECT_EQ(Json::parse(requests()[1].body), Json::object({{"copyLineItems", true}}));
    EXPECT_EQ(toasts()[1], "Error duplicating assessment: Failed to duplicate assessment: quota <b>exceeded</b>");
    EXPECT_EQ(find("duplicate-progress-dialog"), nullptr);
    // Still the one from the success before: a refused copy is not reported to the dashboard.
    EXPECT_EQ(duplicated.size(), 1u);
}

// The duplication belongs to the app and not to the card. It has to finish, close its progress
// dialog and report even after the card is gone.
TEST_F(CardTest, DuplicateFinishesWhenTheCardGoesAndFailsSignedOut) {
    if (!window) start();
    signIn();
    // The delay keeps the request under way long enough to look at the progress dialog and take
    // the card down.
    backend.on("POST", "/go-api/dgraph/duplicate-assessment/:user/:id",
               Reply::json(200, Json::object({{"id", "a1-copy"}})).after(engine::seconds(2)));
    show(record(Json::object()));
    openMenuAndChoose("duplicate");
    tap("duplicate-assessment-dialog-duplicate");
    EXPECT_TRUE(pumpUntil([&] { return find("duplicate-progress-dialog") != nullptr; }));
    EXPECT_EQ(text("duplicate-progress-dialog_title"), "Duplicating Assessment");
    EXPECT_EQ(text("duplicate-progress-text"), "Creating a copy of this assessment...");
    // The user cannot dismiss it: Escape leaves it up.
    {
        // Key events go to the dialog itself, where Escape would close an ordinary one.
        auto input = testing_support::InputDriver::of(*find("duplicate-progress-dialog"));
        input.keyPress(GDK_KEY_Escape);
        input.keyRelease(GDK_KEY_Escape);
    }
    EXPECT_NE(find("duplicate-progress-dialog"), nullptr);
    // The dashboard leaves: the card goes, the duplication carries on.
    clear();
    EXPECT_EQ(find("assessment-card"), nullptr);
    // Three seconds, past the reply's delay of two.
    clock->advance(engine::seconds(3));
    EXPECT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(find("duplicate-progress-dialog"), nullptr);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Assessment duplicated successfully"});
    // The callback still runs although the card that was given it no longer exists, so it must not
    // depend on the card.
    EXPECT_EQ(duplicated, std::vector<std::string>{"a1"});

    // Signed out: no request, the error toast.
    show(record(Json::object()));
    openMenuAndChoose("duplicate");
    // Signed out with the dialog already open. The user is therefore looked up when the choice is
    // confirmed, not when the menu entry is chosen.
    session->signInAs(nullptr);
    settle();
    tap("duplicate-assessment-dialog-duplicate");
    EXPECT_TRUE(pumpUntil([&] { return toasts().size() == 2; }));
    EXPECT_EQ(toasts()[1], "Error duplicating assessment: User not authenticated");
    // Still the single request from the first half, so the second attempt stopped before the
    // backend.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/dgraph/duplicate-assessment/u1/a1").size(), 1u);
}

TEST_F(CardTest, ArchiveConfirmsPatchesAndReportsOnlyThisUpdatesError) {
    if (!window) start();
    signIn();
    // Switches the handler between success and failure while the same card stays on show.
    int patchStatus = 200;
    backend.on("PATCH", "/go-api/assessments/:id", [&](const LoggedRequest&) {
        return patchStatus == 200 ? Reply::json(200, Json::object({{"id", "a1"}}))
                                  : Reply::json(500, Json::object({{"message", "nope"}}));
    });
    backend.on("POST", "/go-api/assessments", Reply::json(200, Json::array()));
    // Without a name, so the dialog has to use the same fallback text as the card's title.
    show(record(Json::object({{"name", nullptr}})));
    auto patches = [&] { return backend.requestsTo("PATCH", "/go-api/assessments/a1"); };

    openMenuAndChoose("archive");
    ASSERT_NE(find("archive_dialog"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*window, "Archive assessment?"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(
        *window, "Property: Unnamed Assessment\n\nIt will be hidden by default and can be found again using the Archived filter."),
              nullptr);
    // Closing the dialog from outside counts as a refusal, just like its cancel button, and must
    // send nothing.
    overlay->closeTop();
    settle();
    EXPECT_TRUE(patches().empty());

    // A failure: the error toast, no refresh.
    patchStatus = 500;
    openMenuAndChoose("archive");
    tap("archive_confirm_button");
    EXPECT_TRUE(pumpUntil([&] { return !toasts().empty() && toasts().back().rfind("Failed to archive: ", 0) == 0; }));
    EXPECT_EQ(refreshed, 0);
    // One request in spite of the server error: the change is not repeated the way the failed read
    // is in the edit test.
    ASSERT_EQ(patches().size(), 1u);
    // The patch holds the status and nothing else, so archiving cannot overwrite other fields with
    // the card's older values.
    EXPECT_EQ(Json::parse(patches()[0].body), Json::object({{"status", "ARCHIVED"}}));

    // The controller still holds that error; a later success is reported as one.
    patchStatus = 200;
    auto controller = container->read(quillory::assessmentControllerProvider.notifier());
    openMenuAndChoose("archive");
    tap("archive_confirm_button");
    // Waits for the refresh, which only a successful archive asks for; the failure before left the
    // count at 0.
    EXPECT_TRUE(pumpUntil([&] { return refreshed == 1; }));
    // The last toast is checked, as the error of the first attempt may still be in the list.
    EXPECT_EQ(toasts().back(), "Assessment archived");
    EXPECT_EQ(patches().size(), 2u);
}

TEST_F(CardTest, DeleteConfirmsWithTheFiveLines) {
    if (!window) start();
    signIn();
    show(record(Json::object({{"name", nullptr}})));
    openMenuAndChoose("delete");
    EXPECT_EQ(text("delete-assessment-dialog_title"), "Delete Assessment");
    // The whole text is compared, with the fallback name and the id behind a number sign, because
    // the user decides on these lines.
    EXPECT_EQ(text("delete-assessment-dialog-text"),
              "Are you sure you want to delete this assessment?\n\nProperty: Unnamed Assessment\nAssessment ID: #a1\n\n"
              "This action cannot be undone.");
    tap("delete-assessment-dialog-cancel");
    settle();
    EXPECT_TRUE(deleted.empty());
    // Checked after both answers: neither cancelling nor confirming may leave a dialog behind.
    EXPECT_EQ(overlay->openDialogs(), 0u);

    openMenuAndChoose("delete");
    tap("delete-assessment-dialog-delete");
    settle();
    EXPECT_EQ(overlay->openDialogs(), 0u);
    // Confirming hands the record to onDelete once. The cancelled round added nothing, or the list
    // would hold two ids.
    EXPECT_EQ(deleted, std::vector<std::string>{"a1"});
}

}  // namespace
}  // namespace assessment_views_testing
