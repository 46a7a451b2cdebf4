// A new user's road through the real program over the loopback service, all
// input through the one input driver: sign in, Ann's dashboard, a damage
// assessment created and opened, a photo and a line item added to it, the
// quantity edited and the total read again after leaving and reopening the
// page, a question to the agent whose reply streams in, sign out, and Bo,
// who sees none of Ann's.

#include "app/main.h"

#include "app/tests/app_host_fixture.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "app/core/routing/auth_router.h"
#include "testing/fake_estate.h"
#include "testing/fake_service.h"
#include "testing/input_steps.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::FakeService;
using vondi::Json;

class NewUserRoad : public testing_app::AppHostFixture {
protected:
    std::optional<FakeService> service;
    testing_support::ScriptedFileSelector picker;

    void SetUp() override {
        AppHostFixture::SetUp();
        service.emplace(testing_support::FakeServiceOptions{.reportUnseeded = false});
        // A step a poll can catch between two words.
        service->agent().setCannedReplies(true, std::chrono::milliseconds(120));
        service->start();
        auto settings = vondi::Config::deploymentSettings().withLocalService(service->description());
        settings.signInCallbackPort = 0;
        vondi::Config::setDeploymentSettings(settings);
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        // Tall enough that the scope of works shows above the totals bar.
        window->resize(1280, 1000);
    }
    void TearDown() override {
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        AppHostFixture::TearDown();
        service.reset();
    }

    std::shared_ptr<engine::Router> router() { return engine::requireGlobalProviderContainer().read(authRouterProvider); }
    bool at(const std::function<bool(const std::string&)>& where) {
        return testing_support::pumpUntil([&] { return where(router()->location()); }, std::chrono::seconds(15));
    }
    // Each step of the walk, as run-fakes' steps name them; a step that cannot be done fails the walk there.
    void step(const std::string& what) {
        SCOPED_TRACE(what);
        bool done = false;
        ASSERT_NO_THROW(done = testing_support::runInputStep(what, *host)) << "at " << router()->location();
        ASSERT_TRUE(done) << "at " << router()->location();
        testing_support::pumpUntilIdle();
    }
    // A shown label, or a card's drawn title or description, reading text.
    Gtk::Widget* label(const std::string& text) {
        auto* found = testing_support::findLabelByText(*host, text);
        if (found && found->get_mapped()) return found;
        for (Gtk::Widget* widget : testing_support::widgetTree(*host)) {
            auto* drawn = dynamic_cast<vondi::EntityCardText*>(widget);
            if (drawn && drawn->get_mapped() && drawn->text() == text) return drawn;
        }
        return nullptr;
    }
    bool shows(const std::string& text) {
        return testing_support::pumpUntil([&] { return label(text) != nullptr; }, std::chrono::seconds(15));
    }
    std::string read(const std::string& name) {
        Gtk::Widget* widget = testing_support::findByName(*host, name);
        return widget && widget->get_mapped() ? testing_support::shownText(*widget) : std::string();
    }
    bool reads(const std::string& name, const std::string& text) {
        return testing_support::pumpUntil([&] { return read(name) == text; }, std::chrono::seconds(15));
    }
    // Whether the program logged that it started (relayed or still buffered).
    bool started() {
        const std::string line = "Application initialized successfully";
        for (const auto& request : service->backend().requestsTo("POST", "/go-api/logs/frontend")) {
            for (const Json& record : Json::parse(request.body)) {
                if (record.value("message", "").rfind(line, 0) == 0) return true;
            }
        }
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "").rfind(line, 0) == 0) return true;
        }
        return false;
    }
    void signInAs(const std::string& email) {
        ASSERT_TRUE(testing_support::pumpUntil([&] { return testing_support::findByName(*host, "signin-email"); },
                                               std::chrono::seconds(15)));
        // Nobody types before the first frame: its work sets up the sign-in listener.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return started(); }, std::chrono::seconds(15)));
        step("signin-email=" + email);
        step("signin-password=" + std::string(FakeService::password));
        step("signin-submit");
        ASSERT_TRUE(at([](const std::string& l) { return l == "/dashboard"; })) << router()->location();
    }
    std::string photo() {
        const std::string path = (scratch / "hall.png").string();
        std::ofstream(path, std::ios::binary) << testing_support::photoPng(
            {.id = "hall", .name = "Hall", .location = "Hall", .colour = 0xFF6D8CA6});
        return path;
    }
};

TEST_F(NewUserRoad, FromSignInThroughAnAssessmentAndTheChatToAnotherUser) {
    runStartupInHost();
    // The sign-in page names the demo's users.
    ASSERT_TRUE(shows("Local demo service: Sign in as ann@example.test / Correct-horse-1 (or bo@example.test, same "
                      "password)"));
    signInAs(FakeService::annEmail);

    // Ann's dashboard: her assessments, and figures computed from them.
    ASSERT_TRUE(shows("14 Elm Street storm damage"));
    EXPECT_TRUE(shows("Riverside offices fit-out"));

    // New → a damage assessment, which opens.
    step("new_menu_button");
    step("new_menu_new_assessment");
    step("assessment_name=9 Rowan Way flood");
    step("assessment_type_damageAssessment");
    step("assessment_creation_submit");
    ASSERT_TRUE(at([](const std::string& l) { return l.rfind("/assessments/asm-new-", 0) == 0; })) << router()->location();
    const std::string page = router()->location();
    const std::string id = page.substr(std::string("/assessments/").size());
    const auto created = service->store().get("assessment", id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->body["name"], "9 Rowan Way flood");
    EXPECT_EQ(created->body["category"], "DAMAGEASSESSMENT");
    ASSERT_TRUE(shows("No images uploaded yet"));

    // A photo from the file dialog, then a line item on it.
    picker.script(testing_support::ScriptedFileSelector::selected({photo()}));
    step("empty_state_drop_zone");
    ASSERT_TRUE(shows("hall.png")) << "the photo shows as the page's subject";
    step("chat_minimize_button");
    step("scope_of_works_add");
    step("add_item_name=Dry out the hall");
    step("add_item_quantity=4");
    step("add_item_unit_price=40");
    step("add_item_description=Fans and a dehumidifier for the hall");
    step("add_item_confirm");
    ASSERT_TRUE(shows("Dry out the hall"));
    ASSERT_TRUE(reads("total_bar_total", "$160.00")) << read("total_bar_total");

    // The quantity edited: the total follows.
    step("line_item_actions");
    step("line_item_menu_edit");
    step("edit_item_quantity=6.5");
    step("edit_item_confirm");
    ASSERT_TRUE(reads("total_bar_total", "$260.00")) << read("total_bar_total");

    // Left and opened again from the dashboard's list: read anew from the service, the same total.
    step("header-back-button");
    ASSERT_TRUE(at([](const std::string& l) { return l == "/dashboard"; })) << router()->location();
    ASSERT_TRUE(shows("9 Rowan Way flood")) << "the created assessment lists";
    step("assessment_card_" + id);
    ASSERT_TRUE(at([&](const std::string& l) { return l == page; })) << router()->location();
    EXPECT_TRUE(reads("total_bar_total", "$260.00")) << read("total_bar_total");

    // The agent's reply streams into the floating panel.
    if (!testing_support::findByName(*host, "chat_input_field") ||
        !testing_support::findByName(*host, "chat_input_field")->get_mapped()) {
        step("floating_chat_panel_bubble");
    }
    step("chat_input_field=What is missing?");
    step("chat_send_button");
    const std::string answer = testing_support::FakeAgentService::cannedReplyText("What is missing?");
    bool sawPart = false;
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] {
            const std::string shown = read("chat_messages_area");
            if (shown.find("You asked:") != std::string::npos && shown.find(answer) == std::string::npos) sawPart = true;
            return shown.find(answer) != std::string::npos;
        },
        std::chrono::seconds(20)))
        << read("chat_messages_area");
    EXPECT_TRUE(sawPart) << "the reply showed while it streamed in, before it was whole";

    // Back on the dashboard, signed out; Bo signs in and sees none of Ann's.
    step("header-back-button");
    ASSERT_TRUE(at([](const std::string& l) { return l == "/dashboard"; })) << router()->location();
    step("account_menu_button");
    step("account_menu_sign_out");
    signInAs(FakeService::boEmail);
    // His own dashboard, loaded: nothing of his yet, and figures of nothing.
    ASSERT_TRUE(shows("Start your first assessment"));
    ASSERT_TRUE(shows("0.0h"));
    EXPECT_TRUE(shows("bo@example.test"));
    for (const char* anns : {"14 Elm Street storm damage", "Riverside offices fit-out", "9 Rowan Way flood",
                             "Dry out the hall", "Team job 1", "Harbour View 1"}) {
        EXPECT_EQ(label(anns), nullptr) << anns << " shows to Bo";
    }
    for (const Gtk::Widget* widget : testing_support::widgetTree(*host)) {
        EXPECT_NE(widget->get_name().rfind("assessment_card_", 0), 0u) << widget->get_name();
    }
}

}  // namespace
}  // namespace quillory
