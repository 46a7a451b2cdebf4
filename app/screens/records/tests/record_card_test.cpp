// The record card under Xvfb: its names in both layouts, the facts and pills
// it shows for a record, the status pills and a tap that opens the record.
#include "app/screens/records/record_card.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <memory>

using namespace quillory;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

RecordItem record(const std::string& status = "SUCCEEDED") {
    RecordItem item;
    item.id = "3f2a9c1e-77aa";
    item.assessmentFileId = "af-9";
    item.storageKey = "files/u1/records/3f2a9c1e-77aa.m4a";
    item.status = RecordItem::fromAssessmentFile(
                      vondi::AssessmentFile::fromJson(vondi::Json::parse(R"({"id":"x","status":")" + status + "\"}")))
                      .status;
    return item;
}

class RecordCardTest : public ::testing::Test {
protected:
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<engine::Router> router;
    std::string opened;
    std::any openedExtra;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::DateTime::setLocalTimeZoneForTesting("+00:00");
    }
    void TearDown() override {
        window.reset();
        router.reset();
        pumpUntilIdle();
        vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }

    // A page of one card; the record route notes what it was given.
    RecordCard& show(RecordItem item, vondi::EntityCardLayout layout = vondi::EntityCardLayout::list) {
        auto made = std::make_shared<RecordCard*>(nullptr);
        engine::RouterConfig config;
        config.initialLocation = "/records";
        config.routes.push_back(engine::Route{
            .path = "/records", .builder = [item, layout, made](const engine::PageContext& c) -> Gtk::Widget* {
                *made = Gtk::manage(new RecordCard(c.ref, item, layout));
                (*made)->set_valign(Gtk::ALIGN_START);
                (*made)->show_all();
                return *made;
            }});
        config.routes.push_back(engine::Route{
            .path = "/records/:recordId", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                opened = c.state.param("recordId");
                openedExtra = c.state.extra;
                return Gtk::manage(new Gtk::Label("detail"));
            }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 300);
        auto* view = Gtk::manage(new engine::RouterView(router, scope.ref()));
        window->add(*view);
        window->show_all();
        pumpUntilIdle();
        return **made;
    }
    std::string pillText(Gtk::Widget& pill) {
        return dynamic_cast<vondi::EntityCardPill&>(pill).label();
    }
    std::vector<std::string> factTexts(Gtk::Widget& root) {
        std::vector<std::string> texts;
        for (auto* text : findAllByName(root, "entity-card-fact-text")) {
            texts.push_back(static_cast<Gtk::Label*>(text)->get_text());
        }
        return texts;
    }
};

TEST_F(RecordCardTest, ListAndGridNamesTitleDateAndFacts) {
    RecordItem item = record();
    item.sizeBytes = 2'621'440;
    item.durationSec = 3725;
    item.createdAt = vondi::DateTime::utc(2025, 3, 5, 15, 7);
    auto& list = show(item);
    EXPECT_TRUE(findByName(list, "record_card_3f2a9c1e-77aa"));
    EXPECT_EQ(static_cast<vondi::EntityCardText*>(findByName(list, "entity-card-title"))->text(), "Recording 3f2a9c1e");
    EXPECT_EQ(static_cast<vondi::EntityCardText*>(findByName(list, "entity-card-description"))->text(),
              "Mar 5, 2025 \u00b7 3:07 PM");
    EXPECT_EQ(factTexts(list), (std::vector<std::string>{"2.5 MB", "62:05"}));
    EXPECT_TRUE(findByName(list, "record_size_fact"));
    EXPECT_TRUE(findByName(list, "record_duration_fact"));
    // Completed: no status pill, and no summary pill without a summary.
    EXPECT_FALSE(findByName(list, "record_status_processing"));
    EXPECT_FALSE(findByName(list, "record_status_failed"));
    EXPECT_FALSE(findByName(list, "record_summary_pill"));

    // No size and no duration: no facts at all; a title from markup stays text.
    item.sizeBytes.reset();
    item.durationSec = -3;
    item.title = "<b>Walk</b> & talk";
    auto& grid = show(item, vondi::EntityCardLayout::grid);
    EXPECT_TRUE(findByName(grid, "record_grid_3f2a9c1e-77aa"));
    EXPECT_FALSE(findByName(grid, "record_card_3f2a9c1e-77aa"));
    EXPECT_TRUE(factTexts(grid).empty());
    EXPECT_EQ(static_cast<vondi::EntityCardText*>(findByName(grid, "entity-card-title"))->text(), "<b>Walk</b> & talk");
}

TEST_F(RecordCardTest, SummaryPillAndStatusPills) {
    RecordItem summarised = record();
    summarised.summary = "Notes";
    auto& card = show(summarised);
    auto* summary = findByName(card, "record_summary_pill");
    ASSERT_TRUE(summary);
    EXPECT_EQ(pillText(*summary), "Summary");

    auto& processing = show(record("IN_PROGRESS"));
    auto* pill = findByName(processing, "record_status_processing");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pillText(*pill), "Processing");
    auto* ring = findByName(*pill, "record_status_ring");
    ASSERT_TRUE(ring);
    int width = 0, height = 0;
    ring->get_size_request(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_FALSE(findByName(processing, "record_summary_pill"));

    // The failed pill's tooltip: the server's message as plain text, else the standard one.
    RecordItem failed = record("failed");
    auto& withoutMessage = show(failed);
    auto* failedPill = findByName(withoutMessage, "record_status_failed");
    ASSERT_TRUE(failedPill);
    EXPECT_EQ(pillText(*failedPill), "Failed");
    EXPECT_TRUE(dynamic_cast<vondi::EntityCardPill&>(*failedPill).showsIcon());
    EXPECT_EQ(failedPill->get_tooltip_text(), "Processing failed");
    failed.errorMessage = "Audio <i>too</i> short";
    auto& withMessage = show(failed);
    EXPECT_EQ(findByName(withMessage, "record_status_failed")->get_tooltip_text(), "Audio <i>too</i> short");
    EXPECT_EQ(findByName(withMessage, "record_status_failed")->get_tooltip_markup(), "Audio &lt;i&gt;too&lt;/i&gt; short");

    // Unknown shows no status at all.
    auto& unknown = show(record("SOMETHING_NEW"));
    EXPECT_FALSE(findByName(unknown, "record_status_processing"));
    EXPECT_FALSE(findByName(unknown, "record_status_failed"));
}

TEST_F(RecordCardTest, TapOpensTheRecordWithTheItem) {
    RecordItem item = record();
    item.title = "Site walk";
    auto& card = show(item, vondi::EntityCardLayout::grid);
    testing_support::tap(*findByName(card, "entity-card-title"));
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, "af-9");
    EXPECT_EQ(router->location(), "/records/af-9");
    const auto* passed = std::any_cast<RecordItem>(&openedExtra);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->assessmentFileId, "af-9");
    EXPECT_EQ(passed->displayTitle(), "Site walk");

    RecordItem odd;
    odd.assessmentFileId = "a/b c";
    EXPECT_EQ(RecordCard::locationOf(odd), "/records/a%2Fb%20c");
}

}  // namespace
