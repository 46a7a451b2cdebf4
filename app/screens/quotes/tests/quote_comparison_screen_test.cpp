/*
 * Opens the comparison screen over scripted replies for the quote request and the assessment, and
 * follows which body is shown and what the title bar says. Replies can be held back, so the
 * loading state is observed before the test releases them. The title depends on the request alone,
 * while the comparison also needs the assessment, which is either handed to the screen or loaded
 * by it.
 */
#include "app/screens/quotes/quote_comparison_screen.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "vondi_common/models/assessment.h"

namespace quillory::comparison_testing::quote_comparison_screen_cases {
namespace {

// Both paths must match the ids "a1" and "qr1" that open() passes to the screen.
const char* kRequestPath = "/go-api/quote-requests/qr1";
const char* kAssessmentPath = "/go-api/assessments/a1";

Json submittedRequest() {
    return quoteRequestJson(Json::array({lineItem("a", "A")}),
                            Json::array({contractorQuote("q1", "Ann", "SUBMITTED", Json::array())}));
}

class ScreenTest : public ComparisonTest {
protected:
    QuoteComparisonScreen* open(vondi::AssessmentPtr assessment = nullptr) {
        // With a null assessment the screen has to request it by itself.
        return place(new QuoteComparisonScreen(root->ref(), "a1", "qr1", std::move(assessment)));
    }
    std::string title() { return textOf("quote-comparison-title"); }
    bool shown(const std::string& name) {
        auto* w = find(name);
        return w && w->get_mapped();
    }
};

TEST_F(ScreenTest, TitleFollowsTheRequestAndRetryLoadsAgain) {
    // Held at first; then failing until the retry.
    std::optional<Reply> reply;
    // The handler reads reply anew on every request: while it is unset the request is held,
    // afterwards it is answered at once. It captures by reference, so reply must outlive the
    // requests.
    backend.on("GET", kRequestPath, [&](const LoggedRequest&) { return reply ? *reply : Reply::never(); });
    open(std::make_shared<vondi::Assessment>("a1"));
    EXPECT_EQ(title(), "Quote comparison");
    EXPECT_TRUE(shown("quote-comparison-loading"));

    // Set before the held request is released, so a further request would fail the same way and
    // not hang.
    reply = Reply::json(500, Json::object({{"message", "down"}}));
    backend.releasePending(*reply);
    waitFor([&] { return shown("quote-comparison-error"); });
    EXPECT_EQ(title(), "Quote comparison");
    EXPECT_EQ(textOf("quote-comparison-error-title"), "Failed to load quote request");
    // Counted after the failure, so the later check measures the retry alone.
    const std::size_t before = backend.requestsTo("GET", kRequestPath).size();

    reply = Reply::json(200, submittedRequest());
    testing_support::click(*window, "quote-comparison-retry");
    waitFor([&] { return shown("QuoteComparisonView"); });
    EXPECT_EQ(backend.requestsTo("GET", kRequestPath).size(), before + 1);
    EXPECT_EQ(title(), "Roof repairs");
    // The route brought the assessment: nothing asks for it.
    EXPECT_TRUE(backend.requestsTo("GET", kAssessmentPath).empty());
}

TEST_F(ScreenTest, AnEmptyTitleLeavesTheBarEmpty) {
    Json request = submittedRequest();
    // An empty title is a valid title and must not bring back the fallback "Quote comparison".
    request["title"] = "";
    backend.on("GET", kRequestPath, Reply::json(200, request));
    open(std::make_shared<vondi::Assessment>("a1"));
    waitFor([&] { return shown("QuoteComparisonView"); });
    EXPECT_EQ(title(), "");
}

TEST_F(ScreenTest, WithoutTheAssessmentItLoadsItFirst) {
    struct Case {
        std::string name;
        Reply reply;
        std::string shows;
        std::string text;
    };
    // A 200 with an empty body means there is no assessment and has its own message; a 500 is an
    // error that offers a retry.
    const std::vector<Case> cases{
        {"found", Reply::json(200, Json::object({{"id", "a1"}})), "QuoteComparisonView", ""},
        {"none", Reply::empty(200), "quote-comparison-assessment-missing", "Assessment not found."},
        {"failing", Reply::json(500, Json::object({{"message", "down"}})), "quote-comparison-error",
         "Failed to load assessment"},
    };
    backend.on("GET", kRequestPath, Reply::json(200, submittedRequest()));
    std::optional<Reply> reply;
    backend.on("GET", kAssessmentPath, [&](const LoggedRequest&) { return reply ? *reply : Reply::never(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unset again, so this pass's screen is caught while it is still loading.
        reply.reset();
        auto* screen = open();
        // The quote request is answered at once, so the one pending request is for the assessment.
        waitFor([&] { return backend.pendingCount() == 1; });
        EXPECT_TRUE(shown("quote-comparison-loading"));
        EXPECT_EQ(title(), "Roof repairs");
        reply = c.reply;
        backend.releasePending(c.reply);
        waitFor([&] { return shown(c.shows); });
        if (c.name == "none") EXPECT_EQ(textOf(c.shows), c.text);
        if (c.name == "failing") {
            EXPECT_EQ(textOf("quote-comparison-error-title"), c.text);
            const std::size_t before = backend.requestsTo("GET", kAssessmentPath).size();
            // Switched to a success before the click, so the retry gets a different answer from
            // the first load.
            reply = Reply::json(200, Json::object({{"id", "a1"}}));
            testing_support::click(*window, "quote-comparison-retry");
            waitFor([&] { return shown("QuoteComparisonView"); });
            EXPECT_EQ(backend.requestsTo("GET", kAssessmentPath).size(), before + 1);
        }
        // The next pass looks up the same widget names, so this screen must be out of the host and
        // destroyed first.
        host->remove(*screen);
        delete screen;
        settle();
        settle();
    }
}

}  // namespace
}  // namespace quillory::comparison_testing::quote_comparison_screen_cases
