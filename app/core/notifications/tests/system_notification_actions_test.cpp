// Which notifications open a place inside the application, and which one.
#include "app/core/notifications/system_notification_actions.h"

#include "vondi_common/config/config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillory {
namespace {

using vondi::SystemNotification;
using Source = vondi::SystemNotificationSource;

// Checks which in-app location a notification leads to, with nullopt meaning that it has none. A
// usable assessment id decides the location; without one the action link does, and it must
// normally share the origin of the configured web application address. The fixture sets that
// address before each test and resets the configuration afterwards, because it is process-wide.
// The last test replaces the address with an unusable one to show which links still route.
constexpr const char* kWebApp = "https://app.quillory.test";

class NotificationRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset first, so the settings read next are the defaults and not what an earlier test
        // left; then one field is changed and the whole set is written back.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodWebAppUrl = kWebApp;
        vondi::Config::setDeploymentSettings(settings);
    }
    void TearDown() override { vondi::Config::resetForTesting(); }
};

// One notification and the location expected for it. The optional inputs are copied to the
// notification as they stand, so absent and blank text are tested as different inputs.
struct RouteCase {
    const char* what;
    Source source;
    std::optional<std::string> assessmentId;
    std::optional<std::string> metadata;
    std::optional<std::string> actionUrl;
    std::optional<std::string> route;
};

TEST_F(NotificationRouteTest, NotificationToLocation) {
    // Serves both as an absent input and, in the last column, as the expectation that nothing
    // opens inside the application.
    const std::optional<std::string> none;
    // Ids are encoded when they are put into a location. The question id "q 1&x=2" becomes
    // q%201%26x%3D2, so its & cannot start another parameter, and the assessment id "a/b?c"
    // becomes a%2Fb%3Fc, so it stays one path segment.
    const RouteCase cases[] = {
        {"blocking question: chat, then question", Source::blockingQuestion, "a1", R"({"questionId":"q1"})",
         "https://app.quillory.test/reports/r1", "/assessments/a1?chat=1&question=q1"},
        {"blocking question without its id", Source::blockingQuestion, "a1", R"({"other":1})", none,
         "/assessments/a1?chat=1"},
        {"question id encoded as a value", Source::blockingQuestion, "a1", R"({"questionId":"q 1&x=2"})", none,
         "/assessments/a1?chat=1&question=q%201%26x%3D2"},
        {"board run: chat only, metadata ignored", Source::boardRunCompleted, "a2", R"({"questionId":"q1"})", none,
         "/assessments/a2?chat=1"},
        {"other sources: the assessment alone", Source::adminManual, " a3 ", none, none, "/assessments/a3"},
        {"assessment id as one path segment", Source::agentQuestion, "a/b?c", none, none, "/assessments/a%2Fb%3Fc"},
        {"blank assessment id falls back to the link", Source::adminManual, "  ", none,
         "https://app.quillory.test/reports/r1?tab=pdf#top", "/reports/r1?tab=pdf"},
        {"report on another host opens outside", Source::adminManual, none, none, "https://other.example/reports/r1",
         none},
        {"another port is another origin", Source::adminManual, none, none, "https://app.quillory.test:8443/reports/r1",
         none},
        {"origin compared without case, default port", Source::adminManual, none, none,
         "HTTPS://App.Quillory.TEST:443/records/r2", "/records/r2"},
        {"link trimmed", Source::adminManual, none, none, "  https://app.quillory.test/properties/p1  ",
         "/properties/p1"},
        {"assessment link keeps its query", Source::ticketReplied, none, none,
         "https://app.quillory.test/assessments/a9?tab=files", "/assessments/a9?tab=files"},
        {"files keeps its query", Source::adminManual, none, none, "https://app.quillory.test/files?folder=f1",
         "/files?folder=f1"},
        {"only the files path itself", Source::adminManual, none, none, "https://app.quillory.test/files/x", none},
        {"unknown page", Source::adminManual, none, none, "https://app.quillory.test/dashboard", none},
        {"bare prefix without a page", Source::adminManual, none, none, "https://app.quillory.test/records", none},
        {"public share page of a grant, any host", Source::shareGranted, none, none,
         "https://share.elsewhere.example/s/recordpub_x", "/s/recordpub_x"},
        {"public share page on the web application", Source::adminManual, none, none,
         "https://app.quillory.test/s/recordpub_x", "/s/recordpub_x"},
        {"public share page from another host, not a grant", Source::adminManual, none, none,
         "https://share.elsewhere.example/s/recordpub_x", none},
        {"private record share on the same origin", Source::shareGranted, none, none,
         "https://app.quillory.test/s/record_7", "/records/7"},
        {"private record share on another host", Source::shareGranted, none, none,
         "https://share.elsewhere.example/s/record_7", none},
        {"share prefixes without an id", Source::shareGranted, none, none, "https://app.quillory.test/s/record_", none},
        {"public prefix without a ref", Source::shareGranted, none, none, "https://app.quillory.test/s/recordpub_",
         none},
        {"share path with a third segment", Source::shareGranted, none, none,
         "https://app.quillory.test/s/recordpub_x/more", none},
        {"dot segments resolved before the prefix test", Source::adminManual, none, none,
         "https://app.quillory.test/records/../settings", none},
        {"encoded dot segments resolved too", Source::adminManual, none, none,
         "https://app.quillory.test/records/%2E%2E/settings", none},
        {"no scheme", Source::adminManual, none, none, "app.quillory.test/reports/r1", none},
        {"not http", Source::adminManual, none, none, "ftp://app.quillory.test/reports/r1", none},
        {"mailto", Source::adminManual, none, none, "mailto:help@quillory.test", none},
        {"no link at all", Source::adminManual, none, none, none, none},
        {"blank link", Source::adminManual, none, none, "   ", none},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        SystemNotification n("n1");
        n.source = c.source;
        // Trimmed before use: " a3 " gives /assessments/a3, while an id of spaces counts as absent
        // and leaves the decision to the action link. When the id is usable the link is ignored,
        // as in the first row, which has both.
        n.assessmentId = c.assessmentId;
        // Read for a blocking question only. A board run with the same questionId opens the chat
        // without the question, and a blocking question whose JSON lacks the id does likewise.
        n.metadataJson = c.metadata;
        // Scheme, host and port must match, without regard to case and with 443 implied for https.
        // The query is kept and the fragment dropped. Dot segments are resolved before the path is
        // matched, so /records/../settings is judged as /settings and gets no route. A granted
        // share of record_7 on the same origin becomes /records/7.
        n.actionUrl = c.actionUrl;
        EXPECT_EQ(systemNotificationAppRoute(n), c.route);
    }
}

// With no usable origin to compare against, a report link that would otherwise route gives
// nothing. A public share page from a grant is accepted on any host, so it does not depend on the
// setting.
TEST_F(NotificationRouteTest, UnusableWebApplicationAddressRoutesNothingButGrantedSharePages) {
    auto settings = vondi::Config::deploymentSettings();
    settings.prodWebAppUrl = "not an address";
    vondi::Config::setDeploymentSettings(settings);
    // Calls the link step directly, so no assessment id can influence the result.
    EXPECT_EQ(systemNotificationActionAppRoute("https://app.quillory.test/reports/r1", Source::adminManual),
              std::nullopt);
    EXPECT_EQ(systemNotificationActionAppRoute("https://x.example/s/recordpub_1", Source::shareGranted),
              "/s/recordpub_1");
}

}  // namespace
}  // namespace quillory
