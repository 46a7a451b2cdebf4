// The product's calendar hooks: the rules on their own, then connecting an
// account, the guest search and the entry chips over a loopback backend, a
// recording URL launcher and a router under Xvfb.
#include "app/widgets/calendar/calendar_hook_rules.h"
#include "app/widgets/calendar/quillory_calendar_config.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/rest_client_fixture.h"
#include "testing/widgets.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/crm/contact_list_records.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

using namespace quillory;
using testing_support::findAllByName;
using testing_support::LoggedRequest;
using testing_support::pumpUntilIdle;
using testing_support::Reply;
using vondi::CalendarLinkedType;
using vondi::CalendarProviderKind;
using vondi::Json;

namespace {

vondi::CalendarEntry entryWith(std::vector<vondi::CalendarEntryLink> links) {
    vondi::CalendarEntry entry;
    entry.links = std::move(links);
    return entry;
}

TEST(CalendarHookRules, ChipsOnlyForAssessmentsWithTheirLabelOrTheDefault) {
    const auto chips = assessmentChips(entryWith({{CalendarLinkedType::contact, "ct-1", "Harbour Roofing"},
                                                  {CalendarLinkedType::assessment, "asm/1", ""},
                                                  {CalendarLinkedType::project, "pr-1", "Fit-out"},
                                                  {CalendarLinkedType::assessment, "asm-2", "<b>12 Kauri Rd</b>"}}));
    EXPECT_EQ(chips, (std::vector<AssessmentChip>{{"asm/1", "Open assessment", "/assessments/asm%2F1"},
                                                  {"asm-2", "<b>12 Kauri Rd</b>", "/assessments/asm-2"}}));
    EXPECT_TRUE(assessmentChips(entryWith({{CalendarLinkedType::contact, "ct-1", ""}})).empty());
}

TEST(CalendarHookRules, SuggestionsKeepContactsWithAnEmailInOrder) {
    vondi::ContactPage page;
    for (int i = 0; i < 8; ++i) page.items.emplace_back("ct-" + std::to_string(i), "No mail " + std::to_string(i));
    page.items[3].email = "";
    EXPECT_TRUE(guestSuggestions(page).empty());
    page.items[5].email = "aroha@kauri.test";
    page.items[1].email = "harbour@roof.test";
    EXPECT_EQ(guestSuggestions(page),
              (std::vector<vondi::CalendarContactSuggestion>{{"harbour@roof.test", "No mail 1", "ct-1"},
                                                            {"aroha@kauri.test", "No mail 5", "ct-5"}}));
}

// Answers as told and records what it was asked to open.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    std::vector<std::string> launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

class CalendarConfigTest : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    Gtk::Widget* schedule = nullptr;
    std::string preferencesTab;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        RestClientTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWith(
                [](engine::Ref&) { return engine::makeReadyFuture(makeClient("t-1")); })}});
        container->setUserScope("u-1");
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("POST", "/go-api/email/sending-identities/oauth/:provider/start",
                   [this](const LoggedRequest&) { return *signInReply; });
        url_launcher::UrlLauncherPlatform::setInstance(launcher);

        engine::RouterConfig config;
        config.initialLocation = "/schedule";
        config.routes.push_back(engine::Route{.path = "/schedule", .builder = [this](const engine::PageContext&) {
                                                  schedule = Gtk::manage(new Gtk::Box());
                                                  return schedule;
                                              }});
        config.routes.push_back(engine::Route{
            .path = "/settings/email/preferences", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                preferencesTab = c.state.query("tab").value_or("");
                return Gtk::manage(new Gtk::Label("preferences"));
            }});
        config.routes.push_back(engine::Route{
            .path = "/elsewhere", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                return Gtk::manage(new Gtk::Label("elsewhere"));
            }});
        config.routes.push_back(engine::Route{
            .path = "/assessments/:id", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                return Gtk::manage(new Gtk::Label("assessment"));
            }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 700);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* dialogs = Gtk::manage(new engine::ui::OverlayLayer());
        dialogs->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        toasts->setContent(*dialogs);
        window->add(*toasts);
        window->show_all();
        pumpUntilIdle();
    }
    void TearDown() override {
        if (!window) return;
        window.reset();
        router.reset();
        pumpUntilIdle();
        scope.reset();
        RestClientTest::TearDown();
    }
    vondi::CalendarConfig config() { return quilloryCalendarConfig(*schedule, scope->ref()); }
    std::optional<Reply> signInReply;
    void answerSignIn(Reply reply) { signInReply = std::move(reply); }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : findAllByName(*toasts, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    // Toasts as logged: a retried request's virtual wait outlasts the toast itself.
    std::vector<std::string> errorToasts() {
        std::vector<std::string> out;
        for (const Json& record : loggedStartingWith("error", "User-visible error: ")) {
            out.push_back(record.value("message", ""));
        }
        return out;
    }
    void connect(CalendarProviderKind kind) {
        auto made = config();
        testing_support::settleOnVirtualClock(*clock, made.connectAccount(*schedule, kind));
        pumpUntilIdle();
    }
};

TEST_F(CalendarConfigTest, ConnectingGoogleOpensTheSignInAddressThenTheSendFromTab) {
    answerSignIn(Reply::json(200, Json::object({{"authUrl", "https://accounts.test/o/auth?state=s-1"}})));
    connect(CalendarProviderKind::google);
    const auto sent = backend.requestsTo("POST", "/go-api/email/sending-identities/oauth/google/start");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rawQuery, "features=calendar");
    EXPECT_EQ(operations, std::vector<std::string>{"startSendingIdentityOAuth"});
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://accounts.test/o/auth?state=s-1"});
    EXPECT_EQ(router->location(), "/settings/email/preferences?tab=send-from");
    EXPECT_EQ(preferencesTab, "send-from");
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(CalendarConfigTest, FailuresToastTheirTextAndStayOnThePage) {
    const struct {
        const char* name;
        CalendarProviderKind kind;
        Reply reply;
        const char* toast;
    } cases[] = {
        {"no address", CalendarProviderKind::microsoft, Reply::json(200, Json::object({{"authUrl", ""}})),
         "Could not start calendar sign-in."},
        {"throttled", CalendarProviderKind::google, Reply::json(429, Json::object({{"error", "slow down"}})),
         "Busy, retrying shortly."},
        {"server text", CalendarProviderKind::google,
         Reply::json(500, Json::object({{"error", "Provider is not configured"}})), "Provider is not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerSignIn(c.reply);
        const std::size_t before = errorToasts().size();
        connect(c.kind);
        ASSERT_EQ(errorToasts().size(), before + 1);
        EXPECT_EQ(errorToasts().back(), std::string("User-visible error: ") + c.toast);
        EXPECT_EQ(router->location(), "/schedule");
    }
    EXPECT_TRUE(launcher->launched.empty());
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/email/sending-identities/oauth/microsoft/start").size(), 1u);
}

TEST_F(CalendarConfigTest, AnAddressOutsideTheWebIsRefusedAndLoggedWithoutItsQuery) {
    answerSignIn(Reply::json(200, Json::object({{"authUrl", "file:///home/u/.ssh/id?state=secret-1"}})));
    connect(CalendarProviderKind::google);
    EXPECT_TRUE(launcher->launched.empty());
    const auto refused = loggedStartingWith("warn", "Refused to open calendar URL: ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].value("message", ""), "Refused to open calendar URL: file:///home/u/.ssh/id");
    for (const Json& record : logs->bufferedRecords()) {
        EXPECT_EQ(record.dump().find("secret-1"), std::string::npos) << record.dump();
    }
}

TEST_F(CalendarConfigTest, AViewClosedDuringTheRequestNeitherNavigatesNorToasts) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        router->go("/schedule");
        pumpUntilIdle();
        answerSignIn(fails ? Reply::json(500, Json::object({{"error", "down"}})).after(std::chrono::seconds(1))
                           : Reply::json(200, Json::object({{"authUrl", "https://accounts.test/a"}}))
                                 .after(std::chrono::seconds(1)));
        auto made = config();
        auto connecting = made.connectAccount(*schedule, CalendarProviderKind::google);
        router->go("/elsewhere");
        pumpUntilIdle();
        testing_support::settleOnVirtualClock(*clock, connecting);
        pumpUntilIdle();
        EXPECT_EQ(router->location(), "/elsewhere");
        EXPECT_TRUE(toastTexts().empty());
        EXPECT_TRUE(errorToasts().empty());
    }
    // The sign-in itself went on without the view.
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://accounts.test/a"});
}

TEST_F(CalendarConfigTest, GuestSearchAsksForEightAndKeepsThoseWithAnEmail) {
    backend.on("GET", "/go-api/marketing/contacts", [](const LoggedRequest&) {
        auto contact = [](const char* uid, const char* name, const char* email) {
            Json json = Json::object({{"uid", uid}, {"displayName", name}, {"stage", "LEAD"}, {"status", "NEW"},
                                      {"createdAt", "2026-03-07T09:00:00Z"}, {"updatedAt", "2026-03-07T09:00:00Z"}});
            if (*email) json["email"] = email;
            return json;
        };
        Json items = Json::array({contact("ct-harbour", "Harbour Roofing", "office@harbour.test"),
                                  contact("ct-none", "No Mail Ltd", ""),
                                  contact("ct-kauri", "Kauri Builders", "hello@kauri.test")});
        return Reply::json(200, Json::object({{"items", items}, {"total", 3}, {"offset", 0}, {"limit", 8}}));
    });
    auto made = config();
    const auto suggestions = testing_support::settleOnVirtualClock(*clock, made.searchContacts("  harb "));
    EXPECT_EQ(suggestions, (std::vector<vondi::CalendarContactSuggestion>{
                               {"office@harbour.test", "Harbour Roofing", "ct-harbour"},
                               {"hello@kauri.test", "Kauri Builders", "ct-kauri"}}));
    const auto asked = backend.requestsTo("GET", "/go-api/marketing/contacts");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("q"), std::optional<std::string>("harb"));
    EXPECT_EQ(asked[0].queryValue("limit"), std::optional<std::string>("8"));
    EXPECT_EQ(asked[0].queryValue("offset"), std::optional<std::string>("0"));
    EXPECT_FALSE(asked[0].queryValue("tags"));
    EXPECT_FALSE(asked[0].queryValue("category"));
}

TEST_F(CalendarConfigTest, AChipOpensItsAssessmentAndShowsItsLabelAsText) {
    auto made = config();
    auto chips = made.extraActions(*schedule, entryWith({{CalendarLinkedType::contact, "ct-1", "Ann"},
                                                          {CalendarLinkedType::assessment, "asm 7", "<i>Roof</i>"}}));
    ASSERT_EQ(chips.size(), 1u);
    static_cast<Gtk::Box*>(schedule)->pack_start(*chips[0], false, false);
    schedule->show_all();
    pumpUntilIdle();
    auto* label = testing_support::findByType<Gtk::Label>(*chips[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "<i>Roof</i>");
    EXPECT_FALSE(label->get_use_markup());
    testing_support::click(*static_cast<Gtk::Button*>(chips[0]));
    pumpUntilIdle();
    EXPECT_EQ(router->location(), "/assessments/asm%207");
    made.toast(vondi::CalendarToastLevel::success, "Event saved");
    pumpUntilIdle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Event saved"});
}

}  // namespace
