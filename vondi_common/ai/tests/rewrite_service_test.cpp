/*
 * Drives RewriteService against a scripted backend and checks the request sent, the text returned
 * and the progress reported. The fixture collects progress texts in one list, which the tests
 * compare after the calls have settled. Each service borrows a ref from a ListenerScope, and the
 * last test ends that scope early on purpose.
 */
#include "vondi_common/ai/rewrite_service.h"

#include "engine/state/scopes.h"
#include "vondi_common/uploads/tests/client_fixture.h"

using namespace vondi;
using namespace vondi::client_testing;

namespace {

class RewriteServiceTest : public ClientTest {
protected:
    std::vector<std::string> progress;
    // The callback writes into the fixture through this, so it must not be called after the test
    // object is gone.
    RewriteService::Progress report() {
        return [this](const std::string& status) { progress.push_back(status); };
    }
};

TEST_F(RewriteServiceTest, BlankTextComesBackUnchangedWithoutARequest) {
    engine::ListenerScope screen(*container);
    RewriteService service = settle(RewriteService::withWidgetRef(screen.ref()));
    // Blank input keeps its whitespace: it is handed back as given, not trimmed to an empty
    // string.
    EXPECT_EQ(settle(service.rewriteText(" \n\t ", report())), " \n\t ");
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(RewriteServiceTest, SendsTheTrimmedTextAndGivesTheTrimmedResult) {
    backend.on("POST", "/go-api/ai/rewrite", Reply::json(200, Json::object({{"rewrittenText", "  Better text. "}})));
    engine::ListenerScope screen(*container);
    RewriteService service(screen.ref());
    EXPECT_EQ(settle(service.rewriteText("  rough text ", report())), "Better text.");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].body, R"({"text":"rough text"})");
    EXPECT_EQ(labels, (std::vector<std::string>{"rewriteText"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Rewriting text with AI...", "Rewrite completed"}));
}

TEST_F(RewriteServiceTest, NullOrBlankResultFailsAfterTheFirstProgressOnly) {
    // Replies are served in order, one per call. Null and blank text share one error, while an
    // array in place of an object gives a different one.
    backend.onSequence("POST", "/go-api/ai/rewrite",
                       {Reply::json(200, Json::object({{"rewrittenText", nullptr}})),
                        Reply::json(200, Json::object({{"rewrittenText", "   "}})), Reply::json(200, Json::array())});
    engine::ListenerScope screen(*container);
    RewriteService service(screen.ref());
    EXPECT_EQ(failureOf(service.rewriteText("text", report())), "Rewrite returned empty result");
    EXPECT_EQ(failureOf(service.rewriteText("text", report())), "Rewrite returned empty result");
    EXPECT_EQ(failureOf(service.rewriteText("text", report())), "Unexpected rewrite response");
    // Three failed calls leave three start messages and no "Rewrite completed".
    EXPECT_EQ(progress, std::vector<std::string>(3, "Rewriting text with AI..."));
    ASSERT_FALSE(messages("error").empty());
    EXPECT_EQ(messages("error")[0], "\u274c Text rewrite error: Rewrite returned empty result");
}

TEST_F(RewriteServiceTest, CallAfterTheScreenIsGoneFailsWithoutSending) {
    auto screen = std::make_unique<engine::ListenerScope>(*container);
    RewriteService service(screen->ref());
    // The service still holds the ref when its scope ends, and the failure has to come before a
    // request goes out.
    screen.reset();
    EXPECT_NE(failureOf(service.rewriteText("text", report())), "<no failure>");
    EXPECT_TRUE(backend.requests().empty());
}

}  // namespace
