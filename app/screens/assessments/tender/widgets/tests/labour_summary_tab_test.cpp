/*
 * Drives the labour summary tab against a backend that gives canned replies, and reads the outcome
 * back from widgets looked up by name and from the tab's own view. The JSON builders at the top
 * make the replies; the fixture mounts the tab, and a test must call open before it touches the
 * tab. The reply held in the fixture is read afresh for each labour request, so a test swaps it
 * and invalidates a provider to simulate a refresh. To see a state that exists only while loading,
 * a test holds the answers, invalidates, waits for the pending request, checks, and then releases.
 */
#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"

#include "app/screens/assessments/tender/widgets/labour_summary_cost_share.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using namespace assessment_views_testing;
using quillory::LabourSummaryTab;
using quillory::LabourSummaryView;

const std::string kLabourPath = "/go-api/assessments/a1/resource-schedule";
// The U+2400 mark keeps the combined Other entry apart from a trade that is itself called "other",
// whose widget would be named labour_legend_other.
const std::string kOtherLegend = "labour_legend_\u2400other";
const std::string kOtherShare = "labour_share_\u2400other";

// Passing nullopt leaves labourHours out of the JSON, which is not the same as zero: the tab then
// shows "Hours unavailable" instead of "0.0 h".
Json task(const std::string& uid, std::optional<double> hours = 2, double cost = 170) {
    Json out = Json::object({{"uid", uid}, {"name", "Task " + uid}, {"sellCost", cost}});
    if (hours) out["labourHours"] = *hours;
    return out;
}

// The cost share is taken against a total of 1000, the default labourCost of summaryOf, so a cost
// of 95 gives 0.095. A test that passes another labourCost does not change the shares.
Json row(const std::string& trade, double cost, Json extra = Json::object()) {
    Json out = Json::object({{"trade", trade}, {"grade", "tradesman"}, {"hours", 10}, {"personDays", 1.25},
                             {"cost", cost}, {"costShare", cost / 1000}});
    // Runs last so that extra fields replace the defaults above, for example hours 0 in place of
    // 10.
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

Json summaryOf(Json groups, double labourCost = 1000, double nonProductive = 0.1) {
    return Json::object({{"groups", std::move(groups)}, {"labourCost", labourCost},
                         {"nonProductiveCostShare", nonProductive}});
}

// Trades "t0" … in falling cost.
Json trades(int count) {
    Json groups = Json::array();
    // Costs run 100, 99, 98 and so on, so the shares are 10%, 9.9%, 9.8%. The sixth trade, t5,
    // costs 95 and has 9.5%.
    for (int i = 0; i < count; ++i) groups.push_back(row("t" + std::to_string(i), 100.0 - i));
    return summaryOf(std::move(groups));
}

class LabourSummaryTabTest : public TenderKitTest {
protected:
    // Null until open has run. The tab is created with Gtk::manage, so its parent widget deletes
    // it, not the fixture.
    LabourSummaryTab* tab = nullptr;
    // What the labour schedule answers next.
    Reply labour = Reply::json(200, summaryOf(Json::array()));

    // Requests are held until releasePending answers them.
    void hold() { backend.holdAnswers("GET", kLabourPath); }
    // Stores the reply before holding ends, so a later request gets the same answer as the ones
    // released here. A test that wants to watch another load has to call hold again.
    void release(Reply reply) {
        labour = reply;
        backend.stopHoldingAnswers();
        backend.releasePending(std::move(reply));
    }
    // With a reply, the tab can load at once; with nullopt the labour request stays pending, which
    // leaves the spinner up until release.
    void open(std::optional<Reply> reply, int width = 1000, int height = 860) {
        if (reply) labour = std::move(*reply);
        else hold();
        // The handler captures the fixture and returns whatever labour holds when the request
        // comes in. Assigning labour and then invalidating the provider is therefore enough to
        // serve new data.
        backend.on("GET", kLabourPath, [this](const LoggedRequest&) { return labour; });
        start(1300, 900);
        // The page has its line items before it opens the tab.
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
        settle(container->read(quillory::assessmentLineItemsProvider("a1").future()));
        vondi::CurrencyScope::provide(*screen, vondi::CurrencyScope::defaultFormat());
        tab = Gtk::manage(new LabourSummaryTab(root->ref(), {.assessmentId = "a1"}));
        tab->set_halign(Gtk::ALIGN_START);
        tab->set_size_request(width, height);
        place(tab);
        layout();
        // The list builds its rows once it has its size.
        pumpUntil([&] { return !view() || view()->list().builtCount() > 0; });
        layout();
    }
    void resize(int width) {
        tab->set_size_request(width, 860);
        layout();
    }
    // Null while the spinner shows. A reload that brings the spinner back discards the view, so a
    // pointer taken earlier must not be dereferenced afterwards.
    LabourSummaryView* view() { return tab->view(); }
    // The trade lines listed, in order.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        if (!view()) return out;
        for (const auto& key : view()->list().keys()) {
            // The list also holds rows of other kinds, such as "task:0:plumber". Only keys that
            // begin with "trade:" count, and dropping those six characters leaves the trade.
            if (key.text().rfind("trade:", 0) == 0) out.push_back(key.text().substr(6));
        }
        return out;
    }
    // Joins the non-empty labels under the named widget with "|", in tree order and without icon
    // glyphs, for example "Task zero|0.0 h|$170". A missing widget gives "<no name>" with its name
    // filled in, so a failed comparison tells which one was absent.
    std::string labelIn(const std::string& name) {
        auto* widget = find(name);
        if (!widget) return "<no " + name + ">";
        std::string out;
        for (auto* w : testing_support::widgetTree(*widget)) {
            if (auto* label = dynamic_cast<Gtk::Label*>(w); label && !label->get_text().empty() &&
                                                           !vondi::docIconCodePoint(*label)) {
                if (!out.empty()) out += "|";
                out += label->get_text();
            }
        }
        return out;
    }
    // The fade sits on the child inside the chip, not on the named widget, so the child's opacity
    // is read. A missing chip gives -1, which no real opacity can equal.
    double opacityOf(const std::string& name) {
        auto* chip = find(name);
        return chip ? dynamic_cast<Gtk::Bin*>(chip)->get_child()->get_opacity() : -1;
    }
};

TEST_F(LabourSummaryTabTest, StatesSpinnerErrorAndEmpty) {
    open(std::nullopt);
    EXPECT_NE(find("labour_summary_loading"), nullptr);
    release(Reply::json(404, Json::object({{"message", "schedule down"}})));
    layout();
    EXPECT_EQ(text("pane_message_title"), "Could not load the labour summary");
    // In words: the class and code of the failure go to the log.
    EXPECT_EQ(text("pane_message_detail"), "schedule down");
    EXPECT_TRUE(logged("error", "LabourSummaryTab: could not load the labour summary: "));
    EXPECT_EQ(find("labour_summary_loading"), nullptr);

    hold();
    container->invalidate(quillory::assessmentLabourSummaryProvider("a1"));
    // The error is already on screen, so the test waits until the new request is really held
    // before it releases the empty summary.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() >= 1; }));
    release(Reply::json(200, summaryOf(Json::array())));
    layout();
    EXPECT_EQ(text("pane_message_title"), "No labour yet");
    EXPECT_EQ(text("pane_message_detail"), "Labour appears here once line items are priced with labour resources.");
    // The path is that of the resource schedule in general; the query value is what asks for
    // labour.
    EXPECT_EQ(backend.requestsTo("GET", kLabourPath)[0].queryValue("kind"), "labour");
}

TEST_F(LabourSummaryTabTest, HeadlineFigures) {
    struct Case {
        Json groups;
        double labourCost, share;
        std::string cost, trades, hours, days, nonProductive, caption;
        quillory::PaneTone tone;
    };
    const Json np = Json::object({{"nonProductive", Json::object({{"hours", 12.5}})}});
    // The first case has a row cost of 10 but shows $1,234, as the headline cost comes from
    // labourCost. In the second, the group without a trade is not counted while the one with an
    // empty trade is: 3 trades, 3 × 10 = 30.0 hours, 1.25 + 1.75 + 1.25 = 4.25 days. Shares of
    // 0.15 and 0.1501 both print 15%, but only the second warns, so the tone follows the unrounded
    // value.
    const Case cases[] = {
        {Json::array({row("A", 10, Json::object({{"hours", 1234.56}, {"personDays", 2.5}}))}), 1234, 0.15, "$1,234",
         "1 trade", "1,234.6", "2.5 person-days", "15%", "of cost · 0.0 h", quillory::PaneTone::neutral},
        {Json::array({row("A", 1, np), row("", 1, Json::object({{"personDays", 1.75}})), row("B", 1),
                      Json::object({{"cost", 1}})}),
         -50, 0.1501, "−$50", "3 trades", "30.0", "4.25 person-days", "15%", "of cost · 12.5 h",
         quillory::PaneTone::warning},
        {Json::array({row("A", 1, Json::object({{"personDays", 3}}))}), 0, 0.1234, "$0", "1 trade", "10.0",
         "3 person-days", "12.3%", "of cost · 0.0 h", quillory::PaneTone::neutral},
    };
    // Percentages are rounded to one decimal and a zero decimal is dropped: 12.55 becomes 12.6%,
    // while 12.0 becomes 12%.
    for (const double share : {0.12, 0.1255, 0.0}) EXPECT_EQ(quillory::labourShareText(share),
                                                              share == 0.12 ? "12%" : share == 0 ? "0%" : "12.6%");
    open(std::nullopt);
    // A fatal assertion inside a helper returns from that helper only, so the test has to check
    // for one itself before going on.
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        const auto summary = vondi::LabourSummary::fromJson(summaryOf(c.groups, c.labourCost, c.share));
        const auto stats = quillory::labourStats(summary, "$");
        // Must be fatal, as the lines below index the three entries by position: cost, hours,
        // non-productive share.
        ASSERT_EQ(stats.size(), 3u);
        EXPECT_EQ(stats[0].label, "Labour cost");
        EXPECT_EQ(stats[0].value, c.cost);
        EXPECT_EQ(stats[0].detail, c.trades);
        EXPECT_EQ(stats[0].valueKey, "labour_total_cost");
        EXPECT_EQ(stats[1].value, c.hours);
        EXPECT_EQ(stats[1].detail, c.days);
        EXPECT_EQ(stats[1].valueKey, "labour_total_hours");
        EXPECT_EQ(stats[2].label, "Non-productive");
        EXPECT_EQ(stats[2].value, c.nonProductive);
        EXPECT_EQ(stats[2].detail, c.caption);
        EXPECT_EQ(stats[2].tone, c.tone);
    }
    // The strip shows them under their names.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() >= 1; }));
    release(Reply::json(200, summaryOf(Json::array({row("A", 10)}), 1234)));
    layout();
    EXPECT_EQ(text("labour_total_cost"), "$1,234");
    EXPECT_EQ(text("labour_total_hours"), "10.0");
}

TEST_F(LabourSummaryTabTest, SelectionAndShowAllDecideTheTradesListed) {
    open(Reply::json(200, trades(7)));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(listed(), (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4"}));
    // t5 and t6 cost 95 and 94, together 189 of 1000, hence 18.9%.
    EXPECT_EQ(labelIn(kOtherLegend), "Other (2) 18.9%");
    EXPECT_EQ(labelIn("labour_show_all_trades"), "Show all 7 trades");

    // One tap with the trades expected after it, and whether the show-all button is then present.
    struct Step {
        std::string tap;
        std::vector<std::string> listed;
        bool button;
    };
    const Step steps[] = {
        // Other lists the trades after the fifth, in the slot-5 colour.
        {kOtherShare, {"t5", "t6"}, true},
        {kOtherShare, {"t0", "t1", "t2", "t3", "t4"}, true},
        {"labour_show_all_trades", {"t0", "t1", "t2", "t3", "t4", "t5", "t6"}, false},
        {"labour_legend_t2", {"t2"}, true},
        // Tapped again: the list before, all trades since show-all was used.
        {"labour_share_t2", {"t0", "t1", "t2", "t3", "t4", "t5", "t6"}, false},
    };
    // The steps run on one view and each starts from the state the last one left, so their order
    // matters. Legend entries and bar segments act on the same selection: t2 is selected through
    // one and cleared through the other.
    for (const Step& step : steps) {
        tap(step.tap);
        layout();
        EXPECT_EQ(listed(), step.listed) << step.tap;
        EXPECT_EQ(find("labour_show_all_trades") != nullptr, step.button) << step.tap;
    }
    // Show-all is still in force from the steps above, yet selecting Other narrows the list to its
    // own two trades.
    tap(kOtherShare);
    layout();
    // Trades outside the top five share the Other colour.
    EXPECT_EQ(listed(), (std::vector<std::string>{"t5", "t6"}));
    EXPECT_EQ(opacityOf(kOtherLegend), 1);
    // GTK 3 stores opacity as one byte, so 0.5 reads back as 128/255, about 0.502. That calls for
    // a tolerance, while full opacity compares exactly.
    EXPECT_NEAR(opacityOf("labour_legend_t0"), 0.5, 0.01);
}

TEST_F(LabourSummaryTabTest, FiveTradesHaveNoOtherAndNoButtonSixHave) {
    open(Reply::json(200, trades(5)));
    EXPECT_EQ(find(kOtherLegend), nullptr);
    EXPECT_EQ(find(kOtherShare), nullptr);
    EXPECT_EQ(find("labour_show_all_trades"), nullptr);
    labour = Reply::json(200, trades(6));
    container->invalidate(quillory::assessmentLabourSummaryProvider("a1"));
    layout();
    // The sixth trade alone makes up Other: 95 of 1000 is 9.5%.
    EXPECT_EQ(labelIn(kOtherLegend), "Other (1) 9.5%");
    EXPECT_EQ(labelIn("labour_show_all_trades"), "Show all 6 trades");
}

TEST_F(LabourSummaryTabTest, ReloadAfterALineItemChangeStartsAfreshAnInvalidationKeepsTheView) {
    open(Reply::json(200, trades(7)));
    tap("labour_legend_t1");
    tap("labour_group_toggle_1");
    layout();
    // The number in a row's widget names is the trade's rank among all trades, counted from 0, not
    // its place in the filtered list. Only t1 is listed here, yet its breakdown is number 1.
    ASSERT_NE(find("labour_breakdown_1"), nullptr);
    LabourSummaryView* before = view();

    // An invalidation keeps the view and its state while the new data loads.
    hold();
    container->invalidate(quillory::assessmentLabourSummaryProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() >= 1; }));
    layout();
    EXPECT_EQ(view(), before);
    EXPECT_EQ(find("labour_summary_loading"), nullptr);
    Json fresh = trades(7);
    // t1 keeps its position in the reply and its old costShare; only its cost rises above the 100
    // of t0. The tab thus ranks by cost and not by the order received.
    fresh["groups"][1]["cost"] = 200;  // t1 now ranks first
    release(Reply::json(200, fresh));
    layout();
    EXPECT_EQ(view(), before);
    EXPECT_EQ(view()->selected(), "t1");
    EXPECT_EQ(listed(), std::vector<std::string>{"t1"});
    EXPECT_NE(find("labour_breakdown_0"), nullptr) << "the open row follows its trade to its new place";

    // A change of the line items shows the spinner, and the view comes back afresh.
    hold();
    container->invalidate(quillory::assessmentLineItemsProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() >= 1; }));
    layout();
    EXPECT_NE(find("labour_summary_loading"), nullptr);
    EXPECT_EQ(view(), nullptr);
    release(Reply::json(200, fresh));
    layout();
    ASSERT_NE(view(), nullptr);
    EXPECT_FALSE(view()->selected());
    EXPECT_FALSE(view()->showAll());
    EXPECT_EQ(find("labour_breakdown_0"), nullptr);
    // The five highest costs are now 200, 100, 98, 97 and 96, which puts t1 ahead of t0.
    EXPECT_EQ(listed(), (std::vector<std::string>{"t1", "t0", "t2", "t3", "t4"}));
}

TEST_F(LabourSummaryTabTest, ASelectedTradeGoneAfterARefreshLeavesAnEmptyTableAndTheButton) {
    open(Reply::json(200, trades(3)));
    tap("labour_legend_t2");
    layout();
    labour = Reply::json(200, trades(2));
    container->invalidate(quillory::assessmentLabourSummaryProvider("a1"));
    layout();
    // The selection outlives the trade it names, so the filter matches nothing. The button is
    // offered although two trades are below the limit of five, and tapping it also clears the
    // selection.
    EXPECT_TRUE(listed().empty());
    tap("labour_show_all_trades");
    layout();
    EXPECT_EQ(listed(), (std::vector<std::string>{"t0", "t1"}));
}

TEST_F(LabourSummaryTabTest, WidthsGiveTheTableHeaderAndTheInset) {
    struct Case {
        int width;
        bool header;
        // Each limit is tested on both sides: the header needs at least 900, and the wider inset
        // at least 560.
        int inset;
    } cases[] = {{900, true, 16}, {899, false, 16}, {560, false, 16}, {559, false, 12}};
    open(Reply::json(200, trades(2)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(view()->wide(), c.header);
        EXPECT_EQ(view()->inset(), c.inset);
        EXPECT_EQ(find("labour_table_header") != nullptr, c.header);
        if (c.header) EXPECT_EQ(labelIn("labour_table_header"), "TRADE|HOURS|PERSON-DAYS|AVG RATE|COST|SHARE");
    }
}

TEST_F(LabourSummaryTabTest, TradeRowsFiguresDetailsAndTasks) {
    Json tasks = Json::array();
    for (int i = 0; i < 11; ++i) tasks.push_back(task("u" + std::to_string(i)));
    Json plumber = row("plumber", 1062.5,
                       Json::object({{"hours", 12.5},
                                     {"personDays", 1.5625},
                                     {"grade", ""},
                                     {"productive", Json::object({{"hours", 10}})},
                                     {"nonProductive", Json::object({{"hours", 2.5}})},
                                     {"timeTypes", Json::object({{"site_visit", Json::object({{"hours", 1}, {"cost", 90}})},
                                                                 {"weekend", Json::object({{"hours", 0}, {"cost", 40}})},
                                                                 {"overtime", Json::object({{"hours", 2}, {"cost", 255}})},
                                                                 {"normal", Json::object({{"hours", 9.5}, {"cost", 800}})}})},
                                     {"notInHours", Json::array({task("n1")})},
                                     {"children", tasks}}));
    // No hours at all, one task without labourHours and one with 0, to cover the texts for missing
    // and zero values.
    Json idle = row("idle", 50, Json::object({{"hours", 0}, {"notInHours", Json::array({task("n2"), task("n3")})},
                                              {"children", Json::array({task("none", std::nullopt), task("zero", 0.0)})}}));
    open(Reply::json(200, summaryOf(Json::array({plumber, idle}))), 700, 1600);
    ASSERT_NE(view(), nullptr) << text("pane_message_detail");
    // The rate is cost over hours, 1062.5 / 12.5 = 85.00. The idle trade has zero hours, so it
    // shows a dash instead of a rate.
    EXPECT_EQ(text("labour_group_days_0"), "12.5 h · 1.56 days · $85.00/h");
    EXPECT_EQ(text("labour_group_days_1"), "0.0 h · 1.25 days · —");
    EXPECT_EQ(text("labour_group_cost_0"), "$1,063");
    tap("labour_group_toggle_0");
    layout();
    auto* breakdown = dynamic_cast<Gtk::Expander*>(find("labour_breakdown_0"));
    ASSERT_NE(breakdown, nullptr);
    EXPECT_FALSE(breakdown->get_expanded());
    // Looks the row up by key on each call, because its position in the list may change between
    // the two measurements.
    const auto firstTaskTop = [&] {
        const auto at = view()->list().indexOf(engine::ui::RowKey("task:0:plumber"));
        return at ? view()->list().rowTop(*at) : -1.0;
    };
    const double collapsedTop = firstTaskTop();
    breakdown->set_expanded(true);
    layout();
    // The section grew in place: the rows below it moved down.
    EXPECT_GT(firstTaskTop(), collapsedTop + 40);
    EXPECT_EQ(labelIn("labour_grade_0_0"), "Unassigned|12.5 h · 1.56 days|$1,063");
    EXPECT_EQ(text("labour_legend_productive"), "Productive 10.0 h");
    EXPECT_EQ(text("labour_legend_non_productive"), "Non-productive 2.5 h");
    // The entries stand in falling hours, 9.5, 2 and 1, and not in the order the JSON was written.
    // Weekend has a cost of 40 but zero hours, so it gets no entry.
    EXPECT_EQ(labelIn("labour_time_types_0"), "Normal 9.5 h|Overtime 2.0 h|Site visit 1.0 h");
    EXPECT_EQ(find("labour_time_type_weekend"), nullptr);
    EXPECT_EQ(std::string(find("labour_time_type_overtime")->get_tooltip_text()), "$255");
    EXPECT_EQ(labelIn("labour_not_in_hours_0"), "1 entry could not be converted to hours");
    EXPECT_EQ(text("labour_task_count_0"), "11 tasks");
    // An open row lists ten tasks at first, u0 to u9; the eleventh appears only after the show-all
    // button is tapped.
    EXPECT_NE(find("labour_task_u9"), nullptr);
    EXPECT_EQ(find("labour_task_u10"), nullptr);
    EXPECT_EQ(labelIn("labour_tasks_show_all_0"), "Show all 11 tasks");
    tap("labour_tasks_show_all_0");
    layout();
    EXPECT_NE(find("labour_task_u10"), nullptr);
    EXPECT_EQ(find("labour_tasks_show_all_0"), nullptr);
    // Collapsed and opened again, the row still lists every task.
    tap("labour_group_toggle_0");
    tap("labour_group_toggle_0");
    layout();
    EXPECT_NE(find("labour_task_u10"), nullptr);
    // The expander is looked up again, as closing the row may have destroyed the earlier widget.
    // Its open state survives that, just as the full task list does.
    EXPECT_TRUE(dynamic_cast<Gtk::Expander*>(find("labour_breakdown_0"))->get_expanded());

    tap("labour_group_toggle_1");
    layout();
    EXPECT_EQ(labelIn("labour_not_in_hours_1"), "2 entries could not be converted to hours");
    EXPECT_EQ(labelIn("labour_task_none"), "Task none|Hours unavailable|$170");
    EXPECT_EQ(labelIn("labour_task_zero"), "Task zero|0.0 h|$170");
    EXPECT_EQ(find("labour_time_types_1"), nullptr);
    // Zero hours: both parts of the productive bar are empty.
    EXPECT_NE(find("labour_split_1"), nullptr);
    EXPECT_EQ(find("labour_not_in_hours_2"), nullptr);

    // A task opens its line item, selected from the list.
    tap("labour_task_u3");
    // The origin is checked as well as the id, since the selection records where it was made.
    auto selection = container->read(quillory::selectedLineItemIdProvider("a1").notifier());
    EXPECT_EQ(container->read(quillory::selectedLineItemIdProvider("a1")), "u3");
    EXPECT_EQ(selection->origin(), quillory::LineItemSelectionOrigin::list);
}

TEST_F(LabourSummaryTabTest, CostShareFadesAndTexts) {
    Json groups = Json::array({row("", 250), row("b", 123.4)});
    groups[0]["costShare"] = 0.25;
    groups[1]["costShare"] = 0.1234;
    open(Reply::json(200, summaryOf(groups)));
    // An empty trade keeps its empty key in the widget name and is shown as "Unassigned"; "b" is
    // likewise a key, displayed as "B".
    EXPECT_EQ(labelIn("labour_legend_"), "Unassigned 25%");
    EXPECT_EQ(labelIn("labour_legend_b"), "B 12.3%");
    EXPECT_EQ(std::string(find("labour_share_b")->get_tooltip_text()), "B · 12.3%");
    EXPECT_EQ(std::string(find("labour_share_")->get_tooltip_text()), "Unassigned · 25%");
    EXPECT_EQ(opacityOf("labour_legend_"), 1);
    EXPECT_EQ(opacityOf("labour_legend_b"), 1);
    tap("labour_share_b");
    layout();
    EXPECT_NEAR(opacityOf("labour_legend_"), 0.5, 0.01);
    EXPECT_EQ(opacityOf("labour_legend_b"), 1);
    EXPECT_EQ(listed(), std::vector<std::string>{"b"});
    // The rows that stay are not built again by a selection.
    auto* kept = find("labour_trade_b");
    tap("labour_legend_b");
    layout();
    EXPECT_EQ(find("labour_trade_b"), kept);
    // Shares below one leave the track: the bar's segments end at 37.3 % of its width.
    const auto spans = quillory::ProportionBar::spans({{.share = 0.25}, {.share = 0.1234}}, 100);
    // The second value of a span is its end, not its width: 25 + 12.34 = 37.34 on a track of 100.
    EXPECT_NEAR(spans.back().second, 37.34, 1e-9);
}

}  // namespace
