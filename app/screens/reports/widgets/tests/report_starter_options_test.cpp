/*
 * Checks the values behind the starting point cards, then the row of cards itself, from the two
 * backend lists to a pressed card. The first test compares plain values and needs no window. The
 * others set the templates and styles replies, mostly through serve(), and then place a view,
 * mostly through open(), which returns once the loading indicator has gone. cardIds() and tagsOf()
 * read the result from the widget tree, while presses land in selected and showAllCalls through
 * the callbacks that open() passes.
 */
#include "app/screens/reports/widgets/report_starter_options.h"
#include "app/screens/reports/widgets/tests/reports_widgets_fixture.h"

#include "app/services/api/report_templates_api.h"
#include "app/services/report_renderer/render_payloads.h"

#include <optional>

namespace quillory::reports_widgets_testing {
namespace {

// The id is the name with "t-" in front, so a title that fell back to the name can be told from
// one that fell back to the id: "bare-template" has the id "t-bare-template".
ReportTemplate savedTemplate(std::string name, std::string title, std::string description, int sections) {
    return ReportTemplate::fromJson(templateJson("t-" + name, name, title, description, sections));
}

// styleJson() gives the style the id "style-insurance" for the name "insurance"; the option's id
// is expected to be the bare name.
ReportStyle builtInStyle(std::string name, std::string title, std::string description, int sections) {
    return ReportStyle::fromJson(styleJson(name, title, description, sections));
}

// A plain TEST without the fixture, so it also runs where there is no display.
TEST(ReportStarterOptionValues, FallBackPerKind) {
    struct Case {
        const char* what;
        ReportStarterOption option;
        std::string id, title, description, tag;
        // Empty when the source has no sections: a count of 0 is expected as no count at all, not
        // as 0.
        std::optional<int> sections;
    };
    // Each kind appears with its own texts and, for templates and styles, again with empty ones.
    // An empty title falls back to the name, an empty description to a sentence that differs by
    // kind. The blank option has fixed texts and no sections.
    const std::vector<Case> cases = {
        {"template with a title", ReportStarterOption::fromTemplate(savedTemplate("roof", "Roof report", "Ours", 3)),
         "t-roof", "Roof report", "Ours", "Saved template", 3},
        {"template without a title or description",
         ReportStarterOption::fromTemplate(savedTemplate("bare-template", "", "", 0)), "t-bare-template",
         "bare-template", "Your saved template, copied complete with its layout and wording.", "Saved template",
         std::nullopt},
        {"style with one section", ReportStarterOption::fromStyle(builtInStyle("insurance", "Insurance", "Claims", 1)),
         "insurance", "Insurance", "Claims", "Built-in", 1},
        {"style without sections, title or description",
         ReportStarterOption::fromStyle(builtInStyle("condition", "", "", 0)), "condition", "condition",
         "Standard section structure for this kind of report.", "Built-in", std::nullopt},
        {"blank", ReportStarterOption::blank(), "blank", "Custom HTML report",
         "No template or fixed chapter structure. Generate the HTML report your request calls for.", "Custom",
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.option.id(), c.id) << c.what;
        EXPECT_EQ(c.option.title(), c.title) << c.what;
        EXPECT_EQ(c.option.description(), c.description) << c.what;
        EXPECT_EQ(c.option.kindTag(), c.tag) << c.what;
        EXPECT_EQ(c.option.sectionCount(), c.sections) << c.what;
    }
    EXPECT_EQ(reportSectionCountText(1), "1 section");
    EXPECT_EQ(reportSectionCountText(4), "4 sections");
    EXPECT_EQ(ReportStarterOptionsView::showAllText(1), "1 more starting point");
    EXPECT_EQ(ReportStarterOptionsView::showAllText(2), "2 more starting points");
}

class StarterOptionsTest : public ReportsWidgetsTest {
protected:
    std::vector<std::string> selected;
    int showAllCalls = 0;

    // Item i gets i sections, so the first of each list has none. The replies have to be set
    // before the view is placed, since it loads as it mounts.
    void serve(int templates, int styles) {
        Json t = Json::array();
        for (int i = 0; i < templates; ++i) t.push_back(templateJson("t" + std::to_string(i), "Template " + std::to_string(i), "", "", i));
        Json s = Json::array();
        for (int i = 0; i < styles; ++i) s.push_back(styleJson("style" + std::to_string(i), "Style " + std::to_string(i), "", i));
        templatesReply = Reply::json(200, Json::object({{"templates", t}}));
        stylesReply = Reply::json(200, Json::object({{"styles", s}}));
    }
    // The host takes ownership through place(). A test that opens several views in turn has to
    // remove and delete each one itself.
    ReportStarterOptionsView* open(std::optional<int> limit, std::optional<std::string> selectedId = std::nullopt) {
        auto* view = place(new ReportStarterOptionsView(
            host->ref(), selectedId, [this](const ReportStarterOption& option) { selected.push_back(option.id()); },
            limit, [this] { ++showAllCalls; }));
        // Waits until the indicator is out of the tree, not just hidden. This holds after a failed
        // load as well, so the error test can use open() too.
        waitFor([&] { return !find("report_starter_loading"); });
        return view;
    }
    // The cards' option ids in the order shown.
    std::vector<std::string> cardIds() {
        std::vector<std::string> ids;
        for (Gtk::Widget* w : testing_support::widgetTree(*window)) {
            const std::string name = w->get_name();
            const std::string prefix = "report_starter_option_";
            // Only names that start with the prefix count, and what follows it is the option id:
            // "report_starter_option_t0" gives "t0", while the show-all button is passed over.
            if (name.rfind(prefix, 0) == 0) ids.push_back(name.substr(prefix.size()));
        }
        return ids;
    }
    std::vector<std::string> tagsOf(const std::string& id) {
        std::vector<std::string> texts;
        for (Gtk::Widget* w : testing_support::findAllByName(*find("report_starter_option_" + id), "report_starter_tag_text")) {
            // The cast is unchecked, so the name "report_starter_tag_text" must stay on labels
            // only.
            texts.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return texts;
    }
};

TEST_F(StarterOptionsTest, BothListsAreAskedForBeforeEitherAnswers) {
    // With both replies held back, a view that waited for the first list before asking for the
    // second would never send the second request, and the wait below would fail.
    templatesReply = Reply::never();
    stylesReply = Reply::never();
    // Placed directly, because open() would wait for the loading indicator to go while no reply
    // has come. Two templates, one style and the blank option fill the limit of 4 exactly, so no
    // button is expected. The style from the other source would make a fifth card and is left out.
    place(new ReportStarterOptionsView(host->ref(), std::nullopt, {}, 4, {}));
    waitFor([&] { return backend.requestsTo("GET", kTemplatesPath).size() == 1 && backend.requestsTo("GET", kStylesPath).size() == 1; });
    EXPECT_TRUE(shown("report_starter_loading"));
    // One reply that both requests read: two templates, one system style and one of another source.
    backend.releasePending(Reply::json(
        200, Json::object({{"templates", Json::array({templateJson("ta", "Alpha", "", "", 2), templateJson("tb", "Beta", "", "", 0)})},
                           {"styles", Json::array({styleJson("insurance", "Insurance", "", 1),
                                                   Json::object({{"name", "mine"}, {"source", "user"}})})}})));
    waitFor([&] { return !find("report_starter_loading"); });
    EXPECT_EQ(cardIds(), (std::vector<std::string>{"ta", "tb", "insurance", "blank"}));
    EXPECT_EQ(find("report_starter_show_all"), nullptr);
}

TEST_F(StarterOptionsTest, TheLimitLeavesOptionsBehindTheShowAllButton) {
    struct Case {
        std::optional<int> limit;
        std::size_t cards;
        std::optional<std::string> button;
    };
    // Three templates, two styles and the blank option.
    const std::vector<Case> cases = {
        {4, 4, "2 more starting points"}, {5, 5, "1 more starting point"}, {6, 6, std::nullopt},
        {9, 6, std::nullopt},            {std::nullopt, 6, std::nullopt},
    };
    // The routes go on answering with these lists, so one call serves all the rounds.
    serve(3, 2);
    // There are 3 + 2 + 1 = 6 options: a limit of 4 leaves 2 behind the button and 5 leaves 1. At
    // 6, at 9 and without a limit nothing is left over, so there must be no button.
    for (const Case& c : cases) {
        const std::string what = c.limit ? std::to_string(*c.limit) : "none";
        auto* view = open(c.limit);
        EXPECT_EQ(cardIds().size(), c.cards) << what;
        auto* button = dynamic_cast<Gtk::Button*>(find("report_starter_show_all"));
        EXPECT_EQ(button != nullptr, c.button.has_value()) << what;
        if (button && c.button) {
            EXPECT_EQ(button->get_label(), *c.button) << what;
            // The counter runs on over the rounds, so the press is measured against its value just
            // before.
            const int before = showAllCalls;
            press("report_starter_show_all");
            EXPECT_EQ(showAllCalls, before + 1);
        }
        // Taken out before the next round, since find() and cardIds() search the whole window by
        // name and would meet the old cards too.
        host->remove(*view);
        delete view;
        settle();
    }
}

TEST_F(StarterOptionsTest, CardsShowTheirTagsAndSelection) {
    // Without sections a card carries the kind tag alone; the styles below have 1 and 5 sections
    // and so get a second tag.
    templatesReply = Reply::json(200, Json::object({{"templates", Json::array({templateJson("ta", "Site notes", "", "", 0)})}}));
    stylesReply = Reply::json(200, Json::object({{"styles", Json::array({styleJson("one", "One", "", 1), styleJson("many", "", "", 5)})}}));
    auto* view = open(std::nullopt, std::string("one"));
    EXPECT_EQ(tagsOf("ta"), (std::vector<std::string>{"Saved template"}));
    EXPECT_EQ(tagsOf("one"), (std::vector<std::string>{"Built-in", "1 section"}));
    EXPECT_EQ(tagsOf("many"), (std::vector<std::string>{"Built-in", "5 sections"}));
    EXPECT_EQ(tagsOf("blank"), (std::vector<std::string>{"Custom"}));
    auto* card = find("report_starter_option_ta");
    EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findByName(*card, "report_starter_title"))->get_text(), "Site notes");
    // A card with no check widget and a card whose check is hidden both count as not selected.
    auto checkShown = [&](const std::string& id) {
        Gtk::Widget* check = testing_support::findByName(*find("report_starter_option_" + id), "report_starter_check");
        return check && check->is_visible();
    };
    EXPECT_TRUE(checkShown("one"));
    EXPECT_FALSE(checkShown("blank"));

    press("report_starter_option_blank");
    EXPECT_EQ(selected, (std::vector<std::string>{"blank"}));
    // The selection is handed in from outside: the callback reports the pressed option, and this
    // call moves the mark from "one" to "blank" on the existing cards.
    view->setSelectedId("blank");
    EXPECT_TRUE(checkShown("blank"));
    EXPECT_FALSE(checkShown("one"));
}

TEST_F(StarterOptionsTest, EitherListFailingShowsTheErrorBox) {
    for (bool templatesFail : {true, false}) {
        // Resets both replies, which undoes the failure set in the round before. The conditional
        // then yields one of the two members itself, so the assignment makes just that list fail.
        serve(1, 1);
        (templatesFail ? templatesReply : stylesReply) =
            Reply::json(500, Json::object({{"message", "The template store is down"}}));
        auto* view = open(4);
        ASSERT_TRUE(shown("report_starter_error_box")) << templatesFail;
        const std::string text = textOf("report_starter_error");
        EXPECT_EQ(text.rfind("Could not load report starting points: ", 0), 0u) << text;
        // The list that did arrive is not shown either: one failure replaces the whole row.
        EXPECT_TRUE(cardIds().empty());
        host->remove(*view);
        delete view;
        settle();
    }
}

}  // namespace
}  // namespace quillory::reports_widgets_testing
