// The review items panel: its texts, the list's states and order, one card's
// choices, previews and answers, and what a reload keeps.
#include "app/screens/assessments/tender/widgets/review_items_panel.h"

#include "app/screens/assessments/tender/widgets/tests/twin_review_fixture.h"
#include "app/services/providers/review_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_measurement.h"

#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

using namespace quillory;
using namespace quillory::twin_review_testing;

namespace {

Json pageMark(const std::string& id, const std::string& file, int page) {
    return Json{{"id", id}, {"fileId", file}, {"fileName", file == "f1" ? "Plan.pdf" : "Elevations.pdf"}, {"page", page}};
}

// A priced assumption on marks of two pages: the height is in question, the lining in use.
Json heightItem(const std::string& id = "r1", double cost = 1234.5) {
    return Json{{"id", id},
                {"kind", "assumed"},
                {"questionId", "q-" + id},
                {"question", "How high are the <b>walls</b>?"},
                {"reason", "No section shows the stud height"},
                {"cost", cost},
                {"facts", Json::array({Json{{"path", "wall.height"},
                                            {"chosen", 2.4},
                                            {"confidence", 0.8},
                                            {"options", Json::array({Json{{"value", 2.4}, {"probability", 0.7}},
                                                                     Json{{"value", 2.7},
                                                                          {"probability", 0.3},
                                                                          {"describes", "Raked ceiling"},
                                                                          {"agree", Json::array({Json{{"source", "printed_dimension"}, {"detail", "2700 on A-201"}}})}}})}},
                                       Json{{"path", "wall.lined"},
                                            {"chosen", true},
                                            {"options", Json::array({Json{{"value", "Yes"}}, Json{{"value", false}}})}}})},
                {"marks", Json::array({pageMark("m1", "f1", 2), pageMark("m2", "f2", 1), pageMark("m3", "f1", 2)})},
                {"lines", Json::array({Json{{"item", "Linings"}, {"unit", "m2"}, {"quantity", 24}, {"cost", 1234.5},
                                            {"unitPrice", 51.44}},
                                       Json{{"item", "Paint"}, {"unit", "m2"}, {"quantity", 24.456}, {"cost", 0}}})}};
}

Json unpricedItem(const std::string& id, int marks) {
    Json list = Json::array();
    for (int i = 0; i < marks; ++i) list.push_back(pageMark(id + "-m" + std::to_string(i), "f1", 3));
    return Json{{"id", id},
                {"kind", "decision_model"},
                {"question", "Which model for " + id + "?"},
                {"facts", Json::array({Json{{"path", "model"}, {"chosen", nullptr}}})},
                {"marks", list}};
}

Json filing(std::vector<Json> rows, std::vector<Json> removed = {}) {
    Json r = Json::array(), d = Json::array();
    for (auto& row : rows) r.push_back(row);
    for (auto& row : removed) d.push_back(row);
    return Json{{"message", ""}, {"rows", r}, {"removed", d}};
}

TEST(ReviewTexts, ValuesFactsOptionsAndMoney) {
    struct Value {
        Json value;
        const char* text;
    } values[] = {{Json(), "not stated"},
                  {Json(true), "Yes"},
                  {Json(false), "No"},
                  {Json::array({1, "a", Json::array({true, Json()})}), "1, a, Yes, not stated"},
                  {Json(2.5), "2.5"},
                  {Json("<i>x</i>"), "<i>x</i>"}};
    for (const auto& v : values) EXPECT_EQ(reviewValueText(v.value), v.text) << v.value.dump();
    // Nested lists deeper than any decoded reply stop instead of recursing on.
    Json deep = Json::array();
    for (int i = 0; i < 2000; ++i) deep = Json::array({deep});
    EXPECT_NE(reviewValueText(deep).find("…"), std::string::npos);

    EXPECT_EQ(reviewFactText("wall.stud_height/top"), "stud height top");
    EXPECT_EQ(reviewFactText("model"), "model");
    EXPECT_EQ(reviewMarkCount(1), "1 mark");
    EXPECT_EQ(reviewMarkCount(3), "3 marks");
    EXPECT_TRUE(reviewSameValue(Json("Yes"), Json(true)));
    EXPECT_FALSE(reviewSameValue(Json("yes"), Json(true)));

    ReviewOption yes;
    yes.value = true;
    yes.probability = 0.7;
    EXPECT_EQ(reviewOptionLabel(yes, Json(true)), "Yes 70% (in use)");
    EXPECT_EQ(reviewOptionLabel(yes, Json()), "Yes 70%");
    yes.describes = "Lined both sides";
    yes.agree = {ReviewClue{"printed_dimension", "2400"}};
    yes.disagree = {ReviewClue{"schedule", std::nullopt}};
    EXPECT_EQ(reviewOptionTip(yes), "Lined both sides\nFor: printed dimension: 2400\nAgainst: schedule");

    EXPECT_EQ(reviewMoney(-1234.5, "$"), "−$1,234.50");
    EXPECT_EQ(reviewMoney(0, "€"), "€0.00");
    EXPECT_EQ(reviewMoney(1234567.891, "$"), "$1,234,567.89");
}

TEST(ReviewTexts, MarksGroupByPageAndPreviewsTotalByKey) {
    std::vector<ReviewMark> marks;
    for (const auto& json : {pageMark("a", "f1", 2), pageMark("b", "f2", 1), pageMark("c", "f1", 2)}) {
        marks.push_back(ReviewMark::fromJson(json));
    }
    const auto pages = ReviewMarkPage::of(marks);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].fileId, "f1");
    EXPECT_EQ(pages[0].marks.size(), 2u);
    EXPECT_EQ(pages[0].marks[1].id, "c");
    EXPECT_EQ(pages[1].fileName, "Elevations.pdf");

    EXPECT_EQ(reviewPreviewLines(ReviewAnswerResult::fromJson(Json{{"results", Json::array({Json::object()})}})).lines,
              std::vector<std::string>{"leave the lines as they are"});
    const auto result = ReviewAnswerResult::fromJson(Json{
        {"results",
         Json::array({Json{{"filing", filing({Json{{"item", "Linings"}, {"unit", "m2"}, {"value", 10.004}}},
                                             {Json{{"item", "Paint"}, {"unit", "m2"}, {"value", 3}}})}},
                      Json{{"filing", filing({Json{{"item", "Linings"}, {"unit", "m2"}, {"value", 2}},
                                              Json{{"item", "Studs"}, {"unit", "m"}}})}},
                      Json{{"error", "Mark m9 is locked"}}})}});
    const auto summary = reviewPreviewLines(result);
    EXPECT_EQ(summary.lines, (std::vector<std::string>{"write Linings (m2): 12.00", "take off Paint (m2): 3.00"}));
    EXPECT_EQ(summary.errors, std::vector<std::string>{"Mark m9 is locked"});
}

class ReviewPanel : public TwinReviewTest {
protected:
    Json items = Json::array();
    bool listHangs = false;
    bool listFails = false;
    std::vector<Reply> answers;
    std::vector<std::string> opened;
    ReviewItemsPanel* panel = nullptr;

    void SetUp() override {
        TwinReviewTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:a/review-items", [this](const LoggedRequest&) {
            if (listHangs) return Reply::never();
            if (listFails) return Reply::json(500, Json{{"error", "review down"}});
            return Reply::json(200, Json{{"items", items}});
        });
        backend.on("POST", "/go-api/assessments/:a/review-items/answer", [this](const LoggedRequest&) {
            if (answers.empty()) return Reply::json(200, Json{{"results", Json::array()}, {"applied", 0}});
            Reply next = answers.front();
            if (answers.size() > 1) answers.erase(answers.begin());
            return next;
        });
    }
    void open() {
        auto* host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->set_size_request(560, 900);
        showInWindow(*host, 900, 950);
        panel = Gtk::manage(new ReviewItemsPanel(scope->ref(), "a1", [this](const vondi::SourceAnchor& anchor) {
            opened.push_back(anchor.identityKey + "|" + anchor.fileId.value_or("") + "|" +
                             std::to_string(anchor.pageNumber.value_or(0)) + "|" + anchor.annotationId.value_or(""));
        }));
        host->pack_start(*panel, true, true);
        panel->show_all();
        advanceUntil([&] { return !container->read(reviewItemsProvider("a1")).isLoading(); });
        settleRows();
        // The list builds the rows in view once it has been laid out, after a frame.
        if (panel->list() && panel->list()->rowCount() > 0) {
            testing_support::pumpUntil([&] { return panel->list()->builtCount() == panel->list()->rowCount(); },
                                       std::chrono::seconds(5));
        }
    }
    void settleRows() {
        advanceUntil([] { return false; }, std::chrono::milliseconds(50), std::chrono::milliseconds(200));
        testing_support::pumpUntilIdle();
    }
    std::vector<Json> answerBodies() {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo("POST", "/go-api/assessments/a1/review-items/answer")) {
            out.push_back(Json::parse(r.body));
        }
        return out;
    }
    std::vector<std::string> rowKeys() {
        std::vector<std::string> out;
        for (const auto& key : panel->list()->keys()) out.push_back(key.text());
        return out;
    }
    void tapNamed(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        settleRows();
    }
    std::vector<std::string> labelsUnder(const std::string& name) {
        std::vector<std::string> out;
        if (auto* root = find(name)) {
            for (auto* widget : testing_support::widgetTree(*root)) {
                if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
            }
        }
        return out;
    }
    bool hasLabel(const std::string& under, const std::string& text) {
        const auto labels = labelsUnder(under);
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    const ReviewCardState& stateOf(const std::string& id) {
        static const ReviewCardState none;
        auto* card = dynamic_cast<ReviewItemCard*>(find("review_item_" + id));
        return card ? card->state() : none;
    }
};

TEST_F(ReviewPanel, TheListLoadsFailsRetriesAndSaysWhenNothingIsLeft) {
    listHangs = true;
    open();
    EXPECT_TRUE(shows("review_items_loading"));
    listHangs = false;
    listFails = true;
    backend.releasePending(Reply::json(500, Json{{"error", "review down"}}));
    ASSERT_TRUE(advanceUntil([&] { return shows("review_items_retry"); }));
    EXPECT_EQ(textOf("review_items_message_text").rfind("The review items could not be loaded: ", 0), 0u)
        << textOf("review_items_message_text");
    EXPECT_FALSE(shows("review_items_loading"));

    listFails = false;
    tapNamed("review_items_retry");
    ASSERT_TRUE(advanceUntil([&] { return !shows("review_items_retry") && shows("review_items_message_text"); }));
    EXPECT_EQ(textOf("review_items_message_text"), "Nothing to review: every choice in the take-off is settled.");
    EXPECT_FALSE(shows("review_items_title"));
}

TEST_F(ReviewPanel, TitlesHeadingsAndTheOrderOfUnpricedItems) {
    items = Json::array({unpricedItem("u1", 1)});
    open();
    EXPECT_EQ(textOf("review_items_title"), "1 choice to review · $0.00 at stake");
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"review_items_title", "review_heading_No rate yet: quantity at stake only",
                                                   "review_item_u1"}));
    closeWindow();

    items = Json::array({unpricedItem("u1", 1), heightItem("r1", 1234.5), unpricedItem("u3", 3), heightItem("r2", 1000),
                         unpricedItem("u2", 2)});
    container->invalidate(reviewItemsProvider("a1"));
    open();
    EXPECT_EQ(textOf("review_items_title"), "5 choices to review · $2,234.50 at stake");
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"review_items_title", "review_heading_Priced lines ride on these",
                                                   "review_item_r1", "review_item_r2",
                                                   "review_heading_No rate yet: quantity at stake only",
                                                   "review_item_u3", "review_item_u2", "review_item_u1"}));
}

TEST_F(ReviewPanel, ACardShowsItsFactsLinesAndPages) {
    Json identity = Json{{"id", "i1"},
                         {"kind", "identity"},
                         {"question", "Wall or fence?"},
                         {"facts", Json::array({Json{{"path", "what"}, {"chosen", "wall"}, {"options", Json::array({Json{{"value", "wall"}}})}}})},
                         {"marks", Json::array({pageMark("a", "f1", 3), pageMark("b", "f1", 3), pageMark("c", "f1", 3)})},
                         {"alternatives", Json::array({pageMark("x", "f1", 4), pageMark("y", "f1", 4)})}};
    items = Json::array({heightItem(), identity, unpricedItem("u1", 1)});
    open();
    const std::string card = "review_item_r1";
    EXPECT_TRUE(hasLabel(card, "Assumed"));
    EXPECT_TRUE(hasLabel(card, "How high are the <b>walls</b>?")) << "plain text";
    EXPECT_TRUE(hasLabel(card, "$1,234.50"));
    EXPECT_TRUE(hasLabel(card, "No section shows the stud height"));
    EXPECT_TRUE(hasLabel(card, "height · 80% sure"));
    EXPECT_TRUE(hasLabel(card, "2.4 70% (in use)"));
    EXPECT_TRUE(hasLabel(card, "Yes (in use)")) << "Yes is the same value as true";
    auto* inUse = dynamic_cast<Gtk::ToggleButton*>(find("review_item_option_r1_wall.height_2.4"));
    ASSERT_NE(inUse, nullptr);
    EXPECT_TRUE(inUse->get_active());
    EXPECT_EQ(find("review_item_option_r1_wall.height_2.7")->get_tooltip_text(),
              "Raked ceiling\nFor: printed dimension: 2700 on A-201");
    EXPECT_TRUE(hasLabel(card, "24.00 m2"));
    EXPECT_TRUE(hasLabel(card, "24.46 m2"));
    EXPECT_TRUE(hasLabel(card, "no rate"));
    EXPECT_TRUE(hasLabel("review_item_show_r1_f1_2", "2 marks · Plan.pdf p.2"));
    EXPECT_TRUE(hasLabel("review_item_show_r1_f2_1", "1 mark · Elevations.pdf p.1"));
    EXPECT_TRUE(sensitive("review_item_confirm_r1"));

    EXPECT_TRUE(hasLabel("review_item_show_i1_f1_3", "3 marks"));
    EXPECT_TRUE(hasLabel("review_item_show_alternatives_i1_f1_4", "2 filed as the other"));
    EXPECT_TRUE(hasLabel("review_item_u1", "In use: not stated. Nothing else is offered; answer it in chat."));
    EXPECT_TRUE(hasLabel("review_item_u1", "no rate"));
    EXPECT_FALSE(sensitive("review_item_confirm_u1")) << "incomplete";

    // A page button opens its first mark and highlights every mark of its list.
    keep.push_back(container->listen(tenderAssessmentControllerProvider("a1"), [](const auto&) {}));
    tapNamed("review_item_show_r1_f2_1");
    EXPECT_EQ(opened, std::vector<std::string>{"review:r1:m2|f2|1|m2"});
    EXPECT_EQ(container->read(tenderAssessmentControllerProvider("a1")).highlightedAnnotationIds,
              (std::set<std::string>{"m1", "m2", "m3"}));
}

TEST_F(ReviewPanel, PicksPreviewAndThenApply) {
    const Json preview{{"results", Json::array({Json{{"filing", filing({Json{{"item", "Linings"}, {"unit", "m2"},
                                                                             {"value", 26.999}}})}}})},
                       {"preview", true}};
    answers = {Reply::json(200, preview)};
    items = Json::array({heightItem()});
    open();
    tapNamed("review_item_option_r1_wall.height_2.7");
    ASSERT_TRUE(advanceUntil([&] { return find("review_item_preview") != nullptr; }));
    EXPECT_TRUE(hasLabel("review_item_preview", "write Linings (m2): 27.00"));
    ASSERT_EQ(answerBodies().size(), 1u);
    EXPECT_EQ(answerBodies()[0].dump(),
              R"({"questionId":"q-r1","annotationIds":["m1","m2","m3"],"facts":{"wall.height":2.7,"wall.lined":true},"preview":true})");
    EXPECT_TRUE(sensitive("review_item_apply_r1"));
    EXPECT_EQ(find("review_item_confirm_r1"), nullptr);

    // The selected chip of a changed fact keeps its pick and previews again.
    tapNamed("review_item_option_r1_wall.height_2.7");
    ASSERT_TRUE(advanceUntil([&] { return answerBodies().size() == 2 && find("review_item_preview"); }));
    EXPECT_EQ(stateOf("r1").picks.size(), 1u);

    // A reload of the list keeps the card's pick and preview.
    const int builds = static_cast<ReviewItemCard*>(find("review_item_r1"))->builds();
    container->invalidate(reviewItemsProvider("a1"));
    settleRows();
    advanceUntil([&] { return !container->read(reviewItemsProvider("a1")).isLoading(); });
    settleRows();
    EXPECT_NE(find("review_item_preview"), nullptr);
    EXPECT_EQ(stateOf("r1").picks.size(), 1u);
    EXPECT_EQ(static_cast<ReviewItemCard*>(find("review_item_r1"))->builds(), builds)
        << "an unchanged item is not built again";

    answers = {Reply::json(200, Json{{"results", Json::array({Json{{"filing", filing({})}}, Json{{"error", "m2 is locked"}}})},
                                     {"applied", 1},
                                     {"failed", 1}})};
    tapNamed("review_item_apply_r1");
    ASSERT_TRUE(advanceUntil([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"1 applied, 1 refused"});
    EXPECT_EQ(textOf("review_item_error"), "m2 is locked");
    EXPECT_EQ(answerBodies().back().value("preview", true), false);

    // Back to the value in use: no pick, no preview, "Confirm" again.
    tapNamed("review_item_option_r1_wall.height_2.4");
    EXPECT_TRUE(stateOf("r1").picks.empty());
    EXPECT_EQ(find("review_item_preview"), nullptr);
    EXPECT_NE(find("review_item_confirm_r1"), nullptr);
}

TEST_F(ReviewPanel, AnIncompleteAnswerStartsNoPreview) {
    Json item = heightItem();
    item["facts"].push_back(Json{{"path", "wall.finish"}, {"chosen", nullptr},
                                 {"options", Json::array({Json{{"value", "paint"}}, Json{{"value", "tile"}}})}});
    items = Json::array({item});
    open();
    EXPECT_FALSE(sensitive("review_item_confirm_r1"));
    tapNamed("review_item_option_r1_wall.height_2.7");
    EXPECT_TRUE(answerBodies().empty()) << "the finish is still open";
    EXPECT_EQ(find("review_item_preview"), nullptr);
    EXPECT_FALSE(sensitive("review_item_apply_r1"));
    tapNamed("review_item_option_r1_wall.finish_tile");
    ASSERT_TRUE(advanceUntil([&] { return find("review_item_preview") != nullptr; }));
    ASSERT_EQ(answerBodies().size(), 1u);
    EXPECT_EQ(answerBodies()[0]["facts"].dump(), R"({"wall.height":2.7,"wall.lined":true,"wall.finish":"tile"})");
}

TEST_F(ReviewPanel, AnswersReportTheirOutcome) {
    struct Case {
        const char* what;
        Reply reply;
        std::vector<std::string> toasts;
        std::string error;
        bool logged = false;
    };
    const std::vector<Case> cases = {
        {"one mark", Reply::json(200, Json{{"results", Json::array({Json{{"filing", filing({})}}})}, {"applied", 1}}),
         {"Confirmed on 1 mark"}, "<none>"},
        {"two marks", Reply::json(200, Json{{"results", Json::array()}, {"applied", 2}}), {"Confirmed on 2 marks"},
         "<none>"},
        {"refused", Reply::json(200, Json{{"results", Json::array({Json{{"error", "a"}}, Json{{"error", "b"}}})},
                                          {"applied", 0}, {"failed", 2}}),
         {"0 applied, 2 refused"}, "a\nb"},
        {"validation", Reply::json(400, Json{{"error", "Pick a height first"}}), {}, "Pick a height first"},
        {"server", Reply::json(404, Json{{"error", "gone"}}), {}, "The answer could not be sent: ", true},
    };
    items = Json::array({heightItem()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers = {c.reply};
        open();
        tapNamed("review_item_confirm_r1");
        ASSERT_TRUE(advanceUntil([&] { return !stateOf("r1").busy && answerBodies().size() > 0; }));
        settleRows();
        EXPECT_EQ(toastTexts(), c.toasts);
        EXPECT_EQ(textOf("review_item_error").rfind(c.error, 0), 0u) << textOf("review_item_error");
        if (c.logged) EXPECT_TRUE(loggedContaining("Review answer for r1 failed: "));
        closeWindow();
    }
}

}  // namespace
