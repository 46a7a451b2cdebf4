#include "app/screens/assessments/reports/report_card.h"
#include "app/screens/assessments/reports/reports_tab.h"
#include "app/screens/assessments/tests/reports/views/reports_fixture.h"
#include "app/services/providers/report_controller.h"
#include "app/services/providers/report_generation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace assessment_reports_testing {
namespace {

class ReportsTabTest : public ReportsViewsTest {
protected:
    // What the generation starter was given; it fails when failure is set.
    std::vector<quillory::ReportGenerationOptions> generations;
    std::optional<std::string> generationFailure;
    // When set, the start waits for it before it fails or succeeds.
    std::optional<engine::Completer<void>> heldGeneration;

    void SetUp() override {
        ReportsViewsTest::SetUp();
        if (IsSkipped()) return;
        extraOverrides.push_back(quillory::reportGenerationStarterProvider.overrideWithValue(
            quillory::ReportGenerationStarter([this](vondi::AssessmentPtr, quillory::ReportGenerationOptions options,
                                                     engine::Ref) -> engine::Future<vondi::ReportPtr> {
                generations.push_back(options);
                if (heldGeneration) co_await heldGeneration->future();
                if (generationFailure) throw std::runtime_error(*generationFailure);
                co_return nullptr;
            })));
    }

    quillory::ReportsTab* tab = nullptr;
    quillory::ReportsTab* placeTab(bool mayChange = true, const std::string& id = "a1") {
        tab = onHost(Gtk::manage(new quillory::ReportsTab(root->ref(), assessment(id), mayChange)));
        pumpUntil([&] { return !listings(id).empty(); });
        settle();
        return tab;
    }
    std::vector<quillory::ReportCard*> cards() {
        std::vector<quillory::ReportCard*> out;
        for (auto* widget : testing_support::widgetTree(*tab)) {
            if (auto* card = dynamic_cast<quillory::ReportCard*>(widget)) out.push_back(card);
        }
        // In reading order, as drawn.
        std::stable_sort(out.begin(), out.end(), [](quillory::ReportCard* a, quillory::ReportCard* b) {
            const auto pa = a->get_allocation();
            const auto pb = b->get_allocation();
            return pa.get_y() != pb.get_y() ? pa.get_y() < pb.get_y() : pa.get_x() < pb.get_x();
        });
        return out;
    }
    std::vector<std::string> cardIds() {
        std::vector<std::string> ids;
        for (auto* card : cards()) ids.push_back(card->report()->id);
        return ids;
    }
    // Opens the menu and chooses an entry.
    void choose(const std::string& menu, const std::string& value) {
        auto* button = find(menu);
        ASSERT_NE(button, nullptr) << menu;
        testing_support::tap(*button);
        settle();
        auto* entry = testing_support::findByName(*button, "report_action_" + value);
        ASSERT_NE(entry, nullptr) << value;
        ASSERT_TRUE(entry->is_visible()) << "the menu did not open";
        testing_support::tap(*entry);
        settle();
    }
};

TEST_F(ReportsTabTest, FirstLoadAfterTheFirstFrameAndEachRefreshLoadsAgain) {
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    startRouted();
    tab = Gtk::manage(new quillory::ReportsTab(root->ref(), assessment(), true));
    host->pack_start(*tab, true, true);
    tab->mount();
    // Mounted, but no frame drawn yet: no load has started.
    EXPECT_FALSE(container->read(quillory::reportControllerProvider).isLoading);
    ASSERT_TRUE(pumpUntil([&] { return listings().size() == 1; }));
    settle();
    EXPECT_EQ(cardIds(), (std::vector<std::string>{"r1"}));

    tap("reports_refresh");
    ASSERT_TRUE(pumpUntil([&] { return listings().size() == 2; }));
    settle();

    // A pull past the top, on a list shorter than the view.
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("reports_scroll"));
    ASSERT_NE(scroll, nullptr);
    g_signal_emit_by_name(scroll->gobj(), "edge-overshot", GTK_POS_TOP);
    EXPECT_TRUE(find("reports_pull_spinner")->get_visible());
    ASSERT_TRUE(pumpUntil([&] { return listings().size() == 3; }));
    settle();
    EXPECT_FALSE(find("reports_pull_spinner")->get_visible());
    g_signal_emit_by_name(scroll->gobj(), "edge-overshot", GTK_POS_BOTTOM);
    settle();
    EXPECT_EQ(listings().size(), 3u);

    ASSERT_EQ(cards().size(), 1u);
    settle(cards()[0]->reportChanged());
    EXPECT_EQ(listings().size(), 4u);
}

TEST_F(ReportsTabTest, PullingDownOnAnEmptyListReloads) {
    startRouted();
    placeTab();
    ASSERT_NE(find("reports_empty"), nullptr);
    ASSERT_EQ(listings().size(), 1u);
    // A wheel turned up on the empty card, as a user would pull.
    auto driver = testing_support::InputDriver::of(*tab);
    driver.scroll(driver.at(*find("reports_scroll")), 0, -3);
    ASSERT_TRUE(pumpUntil([&] { return listings().size() == 2; }));
}

TEST_F(ReportsTabTest, SpinnerWhileAnyLoadRunsThenEmptyCardOrCardsNewestFirst) {
    startRouted();
    placeTab();
    EXPECT_NE(find("reports_empty"), nullptr);
    EXPECT_EQ(text("reports_empty_title"), "No reports yet");
    EXPECT_EQ(text("reports_empty_text"), "Generate a report from chat or start a draft report manually.");

    // Another assessment's load still shows the spinner here.
    listReply = Reply::never();
    auto other = container->read(quillory::reportControllerProvider.notifier())->loadReportsForAssessment("a2");
    settle();
    EXPECT_NE(find("reports_loading"), nullptr);
    EXPECT_EQ(find("reports_empty"), nullptr);
    listReply.reset();
    reportsOf["a1"] = {reportJson("old", "a1", "2026-01-01T00:00:00Z"), reportJson("untimed", "a1", nullptr),
                       reportJson("new", "a1", "2026-03-01T00:00:00Z")};
    backend.releasePending(Reply::json(200, Json::object({{"reports", Json::array()}})));
    settle(other);
    EXPECT_EQ(find("reports_loading"), nullptr);

    tap("reports_refresh");
    ASSERT_TRUE(pumpUntil([&] { return cards().size() == 3 && cards()[0]->get_allocated_height() > 1; }));
    EXPECT_EQ(cardIds(), (std::vector<std::string>{"new", "old", "untimed"}));
}

TEST_F(ReportsTabTest, InsetAndCardLayoutFollowTheWidth) {
    for (int i = 0; i < 3; ++i) reportsOf["a1"].push_back(reportJson("r" + std::to_string(i), "a1", nullptr));
    startRouted();
    const struct {
        int width;
        int inset;
        bool grid;
    } cases[] = {{599, 12, false}, {600, 24, false}, {979, 24, false}, {980, 24, true}, {1280, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        if (tab) {
            host->remove(*tab);
            settle();
        }
        window->resize(c.width, 800);
        ASSERT_TRUE(pumpUntil([&] { return window->get_allocated_width() == c.width; }));
        placeTab();
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return tab->get_allocated_width() == c.width && cards().size() == 3 &&
                   (find("reports_grid") != nullptr) == c.grid && cards()[0]->get_allocated_height() > 1;
        }));
        EXPECT_EQ(find("reports_header")->get_margin_start(), c.inset);
        EXPECT_EQ(find("reports_body")->get_margin_end(), c.inset);
        for (auto* card : cards()) {
            EXPECT_EQ(card->layout(), c.grid ? vondi::EntityCardLayout::grid : vondi::EntityCardLayout::list);
        }
        if (c.grid) {
            auto* grid = static_cast<Gtk::Grid*>(find("reports_grid"));
            EXPECT_EQ(grid->get_column_spacing(), 12u);
            EXPECT_EQ(grid->get_row_spacing(), 12u);
            for (auto* card : cards()) {
                EXPECT_LE(card->get_allocated_width(), 420);
                EXPECT_EQ(card->get_allocated_height(), 154);
            }
        } else {
            EXPECT_EQ(static_cast<Gtk::Box*>(find("reports_list"))->get_spacing(), 8);
        }
    }
}

TEST_F(ReportsTabTest, WithoutMayChangeNewReportIsDisabledButRefreshAndOpeningWork) {
    startRouted();
    placeTab(false);
    for (const char* menu : {"reports_header_actions", "reports_empty_actions"}) {
        SCOPED_TRACE(menu);
        ASSERT_NE(find(menu), nullptr);
        EXPECT_FALSE(find(menu)->is_sensitive());
        EXPECT_THROW(testing_support::click(*static_cast<Gtk::Button*>(find(menu))), std::logic_error);
    }

    reportsOf["a1"] = {reportJson("r1", "a1", nullptr, "Roof")};
    tap("reports_refresh");
    ASSERT_TRUE(pumpUntil([&] { return cards().size() == 1; }));
    EXPECT_FALSE(cards()[0]->mayChange());
    tap("report_card_r1");
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "/assessments/a1/reports/r1");
    EXPECT_EQ(opened[0].second->id, "r1");
}

TEST_F(ReportsTabTest, EmptyDraftIsCreatedReloadedAndOpened) {
    testing_support::DisplayFocusChangesIgnored focus;
    startRouted();
    placeTab();
    choose("reports_empty_actions", "draft");
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 1; }));
    ASSERT_EQ(creations().size(), 1u);
    EXPECT_EQ(Json::parse(creations()[0].body), Json::object({{"contentFormat", "HTML"}, {"status", "NOT_STARTED"}}));
    EXPECT_EQ(listings().size(), 2u);
    EXPECT_EQ(opened[0].first, "/assessments/a1/reports/new-1");
    EXPECT_EQ(opened[0].second->id, "new-1");
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ReportsTabTest, DraftsChosenTwiceQuicklyAreBothOpened) {
    startRouted();
    placeTab();
    tab->onReportAction("draft");
    tab->onReportAction("draft");
    tab->onReportAction("other");
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(creations().size(), 2u);
    EXPECT_NE(opened[0].second->id, opened[1].second->id);
}

TEST_F(ReportsTabTest, NoReportBackShowsTheToastAndATabGoneShowsNothing) {
    startRouted();
    placeTab();
    createReply = Reply::json(500, Json::object({{"error", "down"}}));
    tab->onReportAction("draft");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Could not create report"}));
    EXPECT_TRUE(opened.empty());

    createReply = Reply::never();
    tab->onReportAction("draft");
    ASSERT_TRUE(pumpUntil([&] { return creations().size() == 2; }));
    host->remove(*tab);
    tab = nullptr;
    settle();
    createReply.reset();
    backend.releasePending(Reply::json(201, reportJson("late", "a1", nullptr)));
    settle();
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReportsTabTest, GenerateAsksForOptionsAndStartsWithoutNavigating) {
    startRouted();
    placeTab();
    tab->onReportAction("generate");
    settle();
    ASSERT_NE(find("report_generation_title"), nullptr);
    tap("report_generation_cancel");
    settle();
    EXPECT_TRUE(generations.empty());

    tab->onReportAction("generate");
    settle();
    tap("report_generation_generate");
    settle();
    ASSERT_EQ(generations.size(), 1u);
    EXPECT_TRUE(generations[0].lineItemDisplayOptions.showTotalPrice());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(toasts().empty());

    generationFailure = "The assessment assistant is not ready yet. Try again in a moment.";
    tab->onReportAction("generate");
    settle();
    tap("report_generation_generate");
    settle();
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Failed to start report generation: The assessment assistant is not "
                                                  "ready yet. Try again in a moment."}));
    EXPECT_TRUE(opened.empty());

    // The tab gone before the start fails: no further toast.
    heldGeneration.emplace();
    tab->onReportAction("generate");
    settle();
    tap("report_generation_generate");
    settle();
    ASSERT_EQ(generations.size(), 3u);
    host->remove(*tab);
    tab = nullptr;
    settle();
    heldGeneration->complete();
    settle();
    EXPECT_EQ(toasts().size(), 1u);
}

TEST_F(ReportsTabTest, TheStarterInPlaceNeedsAStartedSession) {
    extraOverrides.clear();
    extraOverrides.push_back(quillory::companyProvider.overrideWith([this] { return company; }));
    startRouted();
    EXPECT_EQ(testing_support::settledFailureText(
                  *clock, quillory::startAssessmentReportGeneration(assessment(), {}, root->ref())),
              "The assessment assistant is not ready yet. Try again in a moment.");
    EXPECT_TRUE(creations().empty());
}

}  // namespace
}  // namespace assessment_reports_testing
