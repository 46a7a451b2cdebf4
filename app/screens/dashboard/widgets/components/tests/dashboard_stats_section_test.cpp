// The section of this month's figures against a fake server.
#include "app/screens/dashboard/widgets/components/dashboard_stats_section.h"
#include "app/screens/dashboard/widgets/components/stats_summary_card.h"
#include "app/services/providers/dashboard_providers.h"

#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::DashboardStatsSection;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

class StatsSection : public vondi::session_testing::SessionTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    Gtk::Fixed* holder = nullptr;
    std::unique_ptr<engine::ListenerScope> scope;
    DashboardStatsSection* section = nullptr;
    // What the server answers now; held by default.
    Reply statsNow = Reply::never();
    Reply hoursNow = Reply::never();

    void SetUp() override {
        SessionTest::SetUp();
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/dashboard/stats", [this](const LoggedRequest&) { return statsNow; });
        backend.on("GET", "/go-api/dashboard/working-hours", [this](const LoggedRequest&) { return hoursNow; });
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        hide();
        scope.reset();
        SessionTest::TearDown();
    }

    void hide() {
        window.reset();
        section = nullptr;
        testing_support::pumpUntilIdle();
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }

    // The section sectionWidth wide in a window windowWidth wide.
    void show(int windowWidth, int sectionWidth) {
        window = std::make_unique<Gtk::Window>();
        section = Gtk::manage(new DashboardStatsSection(scope->ref()));
        section->set_size_request(sectionWidth, -1);
        holder = Gtk::make_managed<Gtk::Fixed>();
        holder->put(*section, 0, 0);
        auto* viewport = Gtk::make_managed<Gtk::ScrolledWindow>();
        viewport->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        viewport->add(*holder);
        window->set_default_size(windowWidth, 600);
        window->add(*viewport);
        window->show_all();
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            return window->get_allocated_width() == windowWidth && section->get_allocated_width() == sectionWidth;
        }));
    }

    // Runs the loop, and the virtual clock once nothing else comes, until done holds.
    bool settleUntil(const std::function<bool()>& done, bool moveTime = true) {
        if (!moveTime) return testing_support::pumpUntil(done);
        for (int i = 0; i < 200; ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(100))) return true;
            clock->advanceToNextTimer();
        }
        return done();
    }

    std::vector<std::string> texts(const char* name) {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : testing_support::findAllByName(*section, name)) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
        }
        return out;
    }
    std::size_t count(const char* name) { return testing_support::findAllByName(*section, name).size(); }
};

Reply statsReply(const char* json) { return Reply::json(200, Json::parse(json)); }

TEST_F(StatsSection, EachReplyOfTheTwoFiguresShowsItsCards) {
    struct Case {
        const char* what;
        std::optional<Reply> stats;  // none: held
        std::optional<Reply> hours;
        // What shows, by widget name; an empty list is "none of them".
        std::vector<std::string> values;
        std::vector<std::string> subtitles;
        std::size_t spinners;      // the section's own
        std::size_t cardSpinners;  // within cards
        std::string error;
        std::size_t rising;
        std::size_t falling;
    };
    const std::string top = "9223372036854775807";
    const std::vector<Case> cases = {
        // Held first: once the hours have a value, a reload shows it until the new one comes.
        {"stats held", std::nullopt, std::nullopt, {}, {}, 1, 0, "", 0, 0},
        {"hours held", statsReply(R"({"assessmentsThisMonth":4,"assessmentsLastMonth":4})"), std::nullopt,
         {"4", "0", "0"}, {"+0 from last month", "+0 from last month", "+0 from last month", "Calculating\u2026"}, 0, 1,
         "", 4, 0},
        {"stats fail", Reply::json(500, Json::object({{"error", "down"}})), statsReply("{}"), {}, {}, 0, 0,
         "Error loading stats: Failed to load dashboard stats: ", 0, 0},
        {"figures",
         statsReply(R"({"assessmentsThisMonth":12,"assessmentsLastMonth":15,"lineItemsThisMonth":3.7})"),
         statsReply(R"({"workingHoursThisMonth":7.24,"workingHoursLastMonth":9.5})"),
         {"12", "3", "0", "7.2h"},
         {"-3 from last month", "+3 from last month", "+0 from last month", "-2.3h from last month"}, 0, 0, "", 2, 2},
        {"hours fail", statsReply(R"({"filesImagesThisMonth":2})"), Reply::json(500, Json::object({{"error", "x"}})),
         {"0", "0", "2", "--h"}, {"+0 from last month", "+0 from last month", "+2 from last month", "Unavailable"}, 0,
         0, "", 4, 0},
        {"extreme counts",
         statsReply(R"({"assessmentsThisMonth":9223372036854775807,"assessmentsLastMonth":-9223372036854775807,)"
                    R"("lineItemsThisMonth":-9223372036854775807,"lineItemsLastMonth":9223372036854775807})"),
         statsReply("{}"),
         {top, "-" + top, "0", "0.0h"},
         {"+18446744073709551614 from last month", "-18446744073709551614 from last month", "+0 from last month",
          "+0.0h from last month"}, 0, 0, "", 3, 1},
    };
    signInAnn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statsNow = c.stats ? *c.stats : Reply::never();
        hoursNow = c.hours ? *c.hours : Reply::never();
        container->invalidate(quillory::dashboardStatsProvider);
        container->invalidate(quillory::dashboardWorkingHoursProvider);
        show(1280, 900);
        const bool settled = settleUntil([&] {
            if (!c.error.empty()) return count("dashboard-stats-error") == 1;
            if (!c.stats) return count("dashboard-stats-spinner") == 1;
            // A reload shows the earlier figures until its reply comes.
            return texts("stats-card-value") == c.values && texts("stats-card-subtitle") == c.subtitles;
        }, c.stats && c.hours);
        EXPECT_TRUE(settled);
        EXPECT_EQ(texts("stats-card-value"), c.values);
        EXPECT_EQ(texts("stats-card-subtitle"), c.subtitles);
        EXPECT_EQ(count("dashboard-stats-spinner"), c.spinners);
        EXPECT_EQ(count("stats-card-spinner"), c.cardSpinners);
        EXPECT_EQ(count("stats-card-rising"), c.rising);
        EXPECT_EQ(count("stats-card-falling"), c.falling);
        if (c.error.empty()) {
            EXPECT_EQ(count("dashboard-stats-error"), 0u);
        } else {
            const auto error = texts("dashboard-stats-error");
            ASSERT_EQ(error.size(), 1u);
            EXPECT_EQ(error[0].rfind(c.error, 0), 0u) << error[0];
            EXPECT_GT(error[0].size(), c.error.size());
            EXPECT_EQ(count("stats-card-full") + count("stats-card-compact"), 0u);
        }
        if (!c.values.empty()) {
            EXPECT_EQ(texts("stats-card-title"), (std::vector<std::string>{"Assessments", "Line Items", "Files & Images",
                                                                           "Time Created by Oxa"}));
        }
        hide();
    }
}

TEST_F(StatsSection, FullRowFromTheWidthOfFourCardsElseTheStrip) {
    statsNow = statsReply(R"({"assessmentsThisMonth":1})");
    hoursNow = Reply::never();
    signInAnn();
    struct Case {
        int window;
        int width;
        bool row;
        int gap;
    };
    for (const Case& c : {Case{1280, 848, true, 16}, Case{1280, 847, false, 8}, Case{700, 830, true, 10},
                          Case{700, 829, false, 8}}) {
        SCOPED_TRACE(testing::Message() << c.width << " in " << c.window);
        show(c.window, c.width);
        ASSERT_TRUE(settleUntil([&] {
            return count(c.row ? "stats-card-full" : "stats-card-compact") == 4 && section->showsRow() == c.row;
        }, false));
        std::vector<Gtk::Widget*> cards =
            testing_support::findAllByName(*section, c.row ? "stats-card-full" : "stats-card-compact");
        ASSERT_EQ(cards.size(), 4u);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return cards[3]->get_allocated_width() > 1; }));
        EXPECT_EQ(count("dashboard-stat-strip"), c.row ? 0u : 1u);
        for (int i = 1; i < 4; ++i) {
            Gtk::Allocation a = cards[i - 1]->get_allocation();
            Gtk::Allocation b = cards[i]->get_allocation();
            EXPECT_EQ(b.get_x() - (a.get_x() + a.get_width()), c.gap);
            EXPECT_EQ(a.get_height(), b.get_height());
            if (c.row) EXPECT_EQ(a.get_width(), b.get_width());
            if (!c.row) EXPECT_EQ(a.get_width(), quillory::StatsSummaryCard::kCompactWidth);
        }
        if (!c.row) {
            // The compact time card while loading has its arrow and no change text.
            EXPECT_EQ(count("stats-card-change"), 3u);
            EXPECT_EQ(count("stats-card-rising"), 4u);
        }
        hide();
    }
}

TEST_F(StatsSection, TheStripScrollsByAMouseDrag) {
    statsNow = statsReply("{}");
    hoursNow = statsReply("{}");
    signInAnn();
    show(600, 300);
    ASSERT_TRUE(settleUntil([&] { return count("dashboard-stat-strip") == 1 && texts("stats-card-value").size() == 4; }));
    auto* strip = dynamic_cast<quillory::DashboardStatStrip*>(testing_support::findByName(*section, "dashboard-stat-strip"));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return strip->get_hadjustment()->get_upper() > 300; }));
    testing_support::InputDriver input(*window);
    input.drag(input.at(*strip, 250, 20), input.at(*strip, 100, 20), 6);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return strip->get_hadjustment()->get_value() > 0; }));
    EXPECT_NEAR(strip->get_hadjustment()->get_value(), 150, 1);
}

TEST_F(StatsSection, ARefreshAllAsksBothFiguresAfreshOnceAndShowsTheNewOnes) {
    statsNow = statsReply(R"({"assessmentsThisMonth":1})");
    hoursNow = statsReply(R"({"workingHoursThisMonth":1})");
    signInAnn();
    show(1280, 900);
    ASSERT_TRUE(settleUntil([&] { return texts("stats-card-value") == std::vector<std::string>{"1", "0", "0", "1.0h"}; }));
    statsNow = statsReply(R"({"assessmentsThisMonth":5})");
    hoursNow = statsReply(R"({"workingHoursThisMonth":2.25})");
    container->read(quillory::dashboardStatsRefreshProvider.notifier())->increment();
    container->read(quillory::dashboardWorkingHoursRefreshProvider.notifier())->increment();
    ASSERT_TRUE(settleUntil([&] { return texts("stats-card-value") == std::vector<std::string>{"5", "0", "0", "2.3h"}; }));
    for (const char* path : {"/go-api/dashboard/stats", "/go-api/dashboard/working-hours"}) {
        const auto sent = requests("GET", path);
        ASSERT_EQ(sent.size(), 2u) << path;
        EXPECT_EQ(sent[1].rawQuery, "refresh=true");
    }
}

}  // namespace

namespace {

TEST(StatsCardColorsTest, AccentsFromThePaletteLightenedInTheDarkTheme) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    using quillory::StatsCardAccent;
    const std::vector<std::pair<StatsCardAccent, vondi::Argb>> accents = {{StatsCardAccent::blue, 0xFF3B82F6},
                                                                          {StatsCardAccent::teal, 0xFF009688},
                                                                          {StatsCardAccent::violet, 0xFF8B5CF6},
                                                                          {StatsCardAccent::green, 0xFF10B981}};
    for (const bool dark : {false, true}) {
        Gtk::Box themed;
        vondi::provideAppTheme(themed, vondi::AppTheme::build(std::nullopt,
                                                              dark ? vondi::Brightness::dark : vondi::Brightness::light,
                                                              vondi::AppStyle::cupertino, 1.0));
        for (const auto& [accent, light] : accents) {
            const auto colors = quillory::statsCardColors(themed, accent);
            EXPECT_EQ(colors.accent, dark ? vondi::AppSemanticColors::lighten(light) : light) << dark;
            EXPECT_EQ(colors.rising, dark ? vondi::AppSemanticColors::lighten(0xFF10B981) : 0xFF10B981);
        }
    }
}

}  // namespace
