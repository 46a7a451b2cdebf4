/*
 * Drives the assessment picker dialog through its widgets and checks the search, the pick, the
 * close, the paging and the error text. A test first sets what the backend answers, then calls
 * open(), which starts the dialog and returns once the loading indicator is gone, so the reply has
 * to be in place by then. search() and press() act on the dialog and rows() reads back the listed
 * ids. The outcome arrives in the future kept in result, which holds null when the dialog was
 * closed without a pick.
 */
#include "app/screens/reports/widgets/assessment_picker_dialog.h"
#include "app/screens/reports/widgets/tests/reports_widgets_fixture.h"

#include "vondi_common/models/assessment.h"

#include <algorithm>
#include <optional>

namespace quillory::reports_widgets_testing {
namespace {

class AssessmentPickerTest : public ReportsWidgetsTest {
protected:
    // Replaced by each open(), so a test that opens the dialog twice reads the outcome of the
    // later one.
    engine::Future<vondi::AssessmentPtr> result;

    void serve(Json list) { assessmentsReply = Reply::json(200, list); }
    // Waits for the end of loading, not for a list, so it serves the failed load too. A failing
    // ASSERT here leaves open() only; the test body runs on.
    void open() {
        result = showAssessmentPickerDialog(*host, host->ref(), "Link an assessment");
        settle();
        ASSERT_TRUE(shown("assessment_picker_dialog"));
        waitFor([&] { return !shown("assessment_picker_loading"); });
        settleList();
    }
    engine::ui::VirtualList* list() { return dynamic_cast<engine::ui::VirtualList*>(find("assessment_picker_list")); }
    // Rows are built after the list has its keys, so a visible list with rows is pumped until at
    // least one is built. An empty list must skip that wait, as its builtCount() has nothing to
    // rise for.
    void settleList() {
        if (auto* l = list(); l && l->rowCount() && shown("assessment_picker_list")) {
            testing_support::pumpUntil([&] { return l->builtCount() > 0; });
        }
        settle();
    }
    // Replaces the whole query, so the searches of one test do not add up.
    void search(const std::string& text) {
        dynamic_cast<Gtk::Entry*>(find("assessment_picker_search"))->set_text(text);
        settleList();
    }
    // The ids of the rows the list holds, in order.
    std::vector<std::string> rows() {
        // A hidden list counts as no rows whatever keys it still holds, so a search without
        // matches compares equal to {}.
        std::vector<std::string> ids;
        if (!shown("assessment_picker_list")) return ids;
        for (const auto& key : list()->keys()) ids.push_back(key.text());
        return ids;
    }
};

TEST_F(AssessmentPickerTest, TheSearchMatchesNamesOnly) {
    // "a-roof" has the searched word in its id and no name, which tells a match on names from a
    // match on ids.
    serve(Json::array({assessmentJson("a1", "roof leak"), assessmentJson("a2", "Gutter repair"),
                       assessmentJson("a-roof", std::nullopt), assessmentJson("a3", "Flat Roof, north wing")}));
    open();
    EXPECT_EQ(textOf("assessment_picker_title"), "Link an assessment");
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("assessment_picker_search"))->get_placeholder_text(), "Search assessments\u2026");
    EXPECT_TRUE(find("assessment_picker_search")->has_focus());
    EXPECT_EQ(rows(), (std::vector<std::string>{"a1", "a2", "a-roof", "a3"}));
    // An unnamed assessment is listed by its id.
    EXPECT_EQ(textOf("assessment_picker_label_a-roof"), "a-roof");
    EXPECT_EQ(textOf("assessment_picker_label_a1"), "roof leak");

    struct Case {
        std::string query;
        std::vector<std::string> ids;
    };
    // "ROOF" finds "roof leak" and "Flat Roof, north wing" whatever the case, and blanks around
    // the word are dropped. "a-roof" finds nothing, since an id is shown but not searched. "a"
    // leaves out just the unnamed assessment, while a query of blanks alone is no filter and
    // brings it back.
    const std::vector<Case> cases = {
        {"ROOF", {"a1", "a3"}},
        {"  roof  ", {"a1", "a3"}},
        {"a-roof", {}},
        {"a", {"a1", "a2", "a3"}},
        {"   ", {"a1", "a2", "a-roof", "a3"}},
        {"zinc", {}},
    };
    for (const Case& c : cases) {
        search(c.query);
        EXPECT_EQ(rows(), c.ids) << "'" << c.query << "'";
        EXPECT_EQ(shown("assessment_picker_empty"), c.ids.empty()) << "'" << c.query << "'";
    }
    // Relies on the last case, "zinc", leaving the empty text on screen.
    EXPECT_EQ(textOf("assessment_picker_empty"), "No assessments found.");
}

TEST_F(AssessmentPickerTest, KeystrokesFilterTheWholeListAndATapPicksARow) {
    serve(Json::array({assessmentJson("a1", "roof leak"), assessmentJson("a2", "Gutter repair")}));
    open();
    testing_support::typeInto(*window, "assessment_picker_search", "GUT");
    settleList();
    EXPECT_EQ(rows(), (std::vector<std::string>{"a2"}));
    press("assessment_picker_a2");
    ASSERT_TRUE(result.isDone());
    ASSERT_NE(result.value(), nullptr);
    EXPECT_EQ(result.value()->id, "a2");
    EXPECT_FALSE(shown("assessment_picker_dialog"));
    // Nothing typed went to the service.
    EXPECT_EQ(backend.requestsTo("POST", kAssessmentsPath).size(), 1u);

    open();
    press("assessment_picker_close");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), nullptr);
}

TEST_F(AssessmentPickerTest, ThousandsOfAssessmentsBuildOnlyTheRowsInView) {
    // Full pages of 200 are read until a short one.
    Json all = Json::array();
    for (int i = 0; i < 3000; ++i) {
        all.push_back(assessmentJson("as-" + std::to_string(i), i % 10 == 0 ? std::nullopt
                                                                             : std::optional<std::string>("Job " + std::to_string(i))));
    }
    // Serves the slice the request body asks for. With pages of 200, offsets 0 to 2800 give 15
    // full pages; offset 3000 then gives an empty one, the short page that ends the reading.
    assessmentPages = [all](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const std::int64_t offset = body["offset"].get<std::int64_t>();
        const std::int64_t first = body["first"].get<std::int64_t>();
        Json page = Json::array();
        for (std::int64_t i = offset; i < std::min<std::int64_t>(offset + first, 3000); ++i) page.push_back(all[i]);
        return Reply::json(200, page);
    };
    open();
    ASSERT_EQ(list()->rowCount(), 3000u);
    EXPECT_GT(list()->builtCount(), 0u);
    EXPECT_LT(list()->builtCount(), 100u);
    search("job 12");
    // "Job 12", "Job 120".."Job 129" (less the unnamed 120), "Job 1200".."Job 1299" (less every tenth).
    EXPECT_EQ(list()->rowCount(), 1u + 9u + 90u);
    // 100 rows match, so a count below 100 shows that the filtered list is not built in full
    // either.
    EXPECT_LT(list()->builtCount(), 100u);
}

TEST_F(AssessmentPickerTest, AFailedLoadShowsTheListText) {
    assessmentsReply = Reply::json(403, Json::object({{"message", "No access to assessments"}}));
    open();
    waitFor([&] { return shown("assessment_picker_error"); });
    const std::string text = textOf("assessment_picker_error");
    // rfind() with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(text.rfind("Could not load assessments: ", 0), 0u) << text;
    EXPECT_NE(text.find("Failed to fetch all assessments"), std::string::npos) << text;
    // A search after a failed load must not swap the error for the empty text.
    search("roof");
    EXPECT_TRUE(shown("assessment_picker_error"));
    press("assessment_picker_close");
    EXPECT_EQ(result.value(), nullptr);
}

}  // namespace
}  // namespace quillory::reports_widgets_testing
