// What a first walk through the real program over the loopback service meets
// away from the main road: the notification list's "Clear all", an assessment
// opening, a plant item's edit, an import of one job.

#include "app/main.h"

#include "app/core/routing/auth_router.h"
#include "app/tests/app_host_fixture.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_service.h"
#include "testing/input_steps.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::FakeService;

class FirstWalk : public testing_app::AppHostFixture {
protected:
    std::optional<FakeService> service;

    void start(testing_support::FakeServiceOptions options) {
        options.reportUnseeded = false;
        service.emplace(std::move(options));
        startStarted();
    }
    // As start(), for a service the test has already given routes of its own.
    void startStarted() {
        service->start();
        auto settings = vondi::Config::deploymentSettings().withLocalService(service->description());
        settings.signInCallbackPort = 0;
        vondi::Config::setDeploymentSettings(settings);
        runStartupInHost();
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : testing_support::widgetTree(*host)) {
            if (widget->get_mapped() && widget->get_name() == "toast-text") {
                out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
            }
        }
        return out;
    }
    void TearDown() override {
        AppHostFixture::TearDown();
        service.reset();
    }

    std::shared_ptr<engine::Router> router() { return engine::requireGlobalProviderContainer().read(authRouterProvider); }
    Gtk::Widget* mapped(const std::string& name) {
        Gtk::Widget* widget = testing_support::findByName(*host, name);
        return widget && widget->get_mapped() ? widget : nullptr;
    }
    bool waitFor(const std::function<bool()>& condition) {
        return testing_support::pumpUntil(condition, std::chrono::seconds(15));
    }
    void step(const std::string& what) {
        SCOPED_TRACE(what);
        bool done = false;
        ASSERT_NO_THROW(done = testing_support::runInputStep(what, *host)) << "at " << router()->location();
        ASSERT_TRUE(done) << "at " << router()->location();
        testing_support::pumpUntilIdle();
    }
    void signInAnn() {
        ASSERT_TRUE(waitFor([&] { return mapped("signin-email") != nullptr; }));
        ASSERT_TRUE(waitUntilStarted());
        step("signin-email=" + std::string(FakeService::annEmail));
        step("signin-password=" + std::string(FakeService::password));
        step("signin-submit");
        ASSERT_TRUE(waitFor([&] { return router()->location() == "/dashboard"; })) << router()->location();
    }
    std::string read(const std::string& name) {
        Gtk::Widget* widget = mapped(name);
        return widget ? testing_support::shownText(*widget) : std::string();
    }
    bool reads(const std::string& name, const std::string& text) {
        return waitFor([&] { return read(name) == text; });
    }
    int banners() {
        int count = 0;
        for (Gtk::Widget* widget : testing_support::widgetTree(*host)) {
            if (widget->get_mapped() && widget->get_name().rfind("system_notification_item_", 0) == 0) ++count;
        }
        return count;
    }
};

// The list holds notifications kept on this machine and deliveries the service
// keeps: "Clear all" empties it, and it stays empty when the list is read again.
TEST_F(FirstWalk, ClearAllEmptiesTheNotificationList) {
    start({.notifications = true});
    signInAnn();
    step("system_notification_menu_button");
    ASSERT_TRUE(waitFor([&] { return banners() == 5; })) << banners();
    step("system_notifications_clear_all");
    EXPECT_TRUE(waitFor([&] { return mapped("system_notifications_empty") != nullptr; })) << banners();
    EXPECT_EQ(banners(), 0);
}

// An assessment with photos opened by its address (no record from a list to start from): the
// upload invitation for one without any never shows, not even before its photos have loaded.
TEST_F(FirstWalk, AnAssessmentWithPhotosNeverShowsTheEmptyState) {
    start({});
    signInAnn();
    bool flashed = false;
    auto watch = [&] {
        flashed = flashed || mapped("empty_state_upload") != nullptr;
        return mapped("image_group_Roof") != nullptr;
    };
    router()->go("/assessments/asm-damage");
    ASSERT_TRUE(waitFor(watch));
    EXPECT_FALSE(flashed);
}

// A line-item edit the service refuses: the page says so once, in words, and the dialog
// stays open with the edit; no error class, code or internal id reaches the screen.
TEST_F(FirstWalk, ARefusedLineItemEditIsToldOnceInPlainWords) {
    service.emplace(testing_support::FakeServiceOptions{.reportUnseeded = false});
    service->backend().on("PUT", "/go-api/line-items/batch-edit",
                          testing_support::Reply::json(404, vondi::Json::object({{"error", "line item li-dm-gutter not seeded"},
                                                                                 {"code", "HTTP_404"}})));
    startStarted();
    signInAnn();
    router()->go("/assessments/asm-damage");
    ASSERT_TRUE(waitFor([&] { return mapped("line_item_row_li-dm-gutter") != nullptr; }));
    // The page has its figures: the list is laid out and stays.
    ASSERT_TRUE(waitFor([&] {
        Gtk::Widget* total = mapped("total_bar_total");
        return total && !testing_support::shownText(*total).empty();
    }));
    // The chat panel opens over the page on a first start: the user minimises it and drags the
    // bubble off the rows' actions.
    testing_support::pumpUntil([&] { return mapped("chat_minimize_button") != nullptr; }, std::chrono::seconds(3));
    if (mapped("chat_minimize_button")) {
        step("chat_minimize_button");
        // Where the bubble settles: the window's bottom-right corner, above the totals.
        int x = 0, y = 0;
        auto bubbleAt = [&] {
            Gtk::Widget* bubble = mapped("floating_chat_panel_bubble");
            return bubble &&
                   bubble->translate_coordinates(*host, bubble->get_allocated_width() / 2,
                                                 bubble->get_allocated_height() / 2, x, y) &&
                   x > host->get_allocated_width() / 2 && y > host->get_allocated_height() / 2;
        };
        ASSERT_TRUE(waitFor(bubbleAt));
        step("@" + std::to_string(x) + ":" + std::to_string(y) + ">640:300");
    }
    step("line_item_row_li-dm-gutter/line_item_actions");
    step("line_item_menu_edit");
    step("edit_item_quantity=30");
    step("edit_item_confirm");
    // The save has ended once the dialog takes input again: every toast of the failure is up by then.
    ASSERT_TRUE(waitFor([&] {
        Gtk::Widget* confirm = mapped("edit_item_confirm");
        return !toasts().empty() && confirm && confirm->get_sensitive();
    }));
    testing_support::pumpUntilIdle();
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    for (const char* raw : {"ApiError", "HTTP_404", "code:"}) EXPECT_EQ(shown[0].find(raw), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].rfind("Error updating line item", 0), 0u) << shown[0];
    EXPECT_NE(mapped("edit_item_confirm"), nullptr) << "the dialog stays open";
}

// The scaffold hire is plant: its edit dialog keeps it Equipment, and a new
// quantity moves its cost and the page's total by the quantity times its rate,
// read again from the service after the page is left and opened again.
TEST_F(FirstWalk, APlantItemsCostFollowsItsQuantity) {
    start({});
    // Tall enough that the roof group's rows stand clear of the totals bar.
    window->resize(1280, 1300);
    signInAnn();
    router()->go("/assessments/asm-damage");
    ASSERT_TRUE(reads("total_bar_total", "£3,910.23")) << read("total_bar_total");
    step("chat_minimize_button");
    step("line_item_group_li-dm-roof/line_item_group_toggle");
    step("line_item_card_li-dm-scaffold/line_item_actions");
    step("line_item_menu_edit");
    ASSERT_TRUE(waitFor([&] { return mapped("edit_item_type") != nullptr; }));
    auto* type = dynamic_cast<Gtk::ComboBoxText*>(mapped("edit_item_type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(std::string(type->get_active_text()), "Equipment");
    step("edit_item_quantity=5");
    step("edit_item_confirm");
    EXPECT_TRUE(reads("total_bar_total", "£4,080.23")) << read("total_bar_total");
    const auto kept = service->store().get("line-item", "li-dm-scaffold");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body.value("quantity", 0.0), 5.0);

    router()->go("/dashboard");
    ASSERT_TRUE(waitFor([&] { return router()->location() == "/dashboard"; }));
    router()->go("/assessments/asm-damage");
    EXPECT_TRUE(reads("total_bar_total", "£4,080.23")) << read("total_bar_total");
}

// One Fergus job chosen and imported: the run is of that job alone, its
// counts are those of its rows, and the assessment it made lists.
TEST_F(FirstWalk, AnImportOfOneJobRunsOverThatJob) {
    start({});
    signInAnn();
    step("new_menu_button");
    step("new_menu_import_fergus");
    ASSERT_TRUE(waitFor([&] { return mapped("import-row-4101") != nullptr; }));
    step("import-row-4101/import-row-box");
    step("import-start");
    ASSERT_TRUE(reads("import_progress_summary", "Finished: 1 of 1 jobs")) << read("import_progress_summary");
    EXPECT_EQ(read("import_progress_imported"), "Imported 1");
    EXPECT_EQ(read("import_progress_updated"), "Updated 0");
    EXPECT_EQ(read("import_progress_skipped"), "Skipped 0");
    EXPECT_EQ(read("import_progress_failed"), "Failed 0");
    int rows = 0;
    std::string row;
    for (Gtk::Widget* widget : testing_support::widgetTree(*host)) {
        const std::string name = widget->get_name();
        if (widget->get_mapped() && name.rfind("import-result-", 0) == 0) ++rows, row = name;
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row.rfind("import-result-4101-asm-import-", 0), 0u) << row;
    step("import_progress_close");
    // The imported job's assessment lists: its card's title is drawn.
    EXPECT_TRUE(waitFor([&] {
        if (testing_support::findLabelByText(*host, "J-4101 \u00B7 Quay Street job")) return true;
        for (Gtk::Widget* widget : testing_support::widgetTree(*host)) {
            auto* title = dynamic_cast<vondi::EntityCardText*>(widget);
            if (title && title->text() == "J-4101 \u00B7 Quay Street job") return true;
        }
        return false;
    }));
}

}  // namespace
}  // namespace quillory
