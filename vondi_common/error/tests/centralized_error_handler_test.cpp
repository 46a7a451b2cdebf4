/*
 * Exercises the path from a caught exception to a log record and, where a widget is given, to a
 * snack bar. The mapping test needs no set-up; the tests on the fixture swap in their own logging
 * service, pass exception pointers to the handler and read the buffered records back by index, so
 * the order of calls inside a test decides which index holds what. The last two tests build real
 * widgets and are skipped without a display.
 */
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/error/toast_snack_bar_host.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"

#include "engine/async/async.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace vondi;
using namespace std::chrono_literals;

namespace {

// E is deduced from the argument, so the pointer holds the concrete class, such as ServerError,
// and the handler can tell it from a plain ApiError. Passing an object through a base reference
// would slice it to the base.
template <typename E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(UserMessage, ChosenByTheClassOfTheError) {
    // These rows pin the length limit of a plain ApiError's message: 100 characters are shown as
    // they are, while the same text with "y" added has 101 and gives way to the general sentence.
    const std::string hundred(100, 'x');
    // The loop builds 200 bytes of UTF-8, so a limit measured with size() would reject this text.
    std::string accented;
    for (int i = 0; i < 100; ++i) accented += "é";
    struct Case {
        // Each row is held as an ApiError, so the expected text depends on the dynamic class of
        // the object, not on the declared one.
        std::shared_ptr<ApiError> error;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::make_shared<ValidationError>("v", "VALIDATION_ERROR"), "Please check your input and try again."},
        {std::make_shared<AuthorizationError>("a", "FORBIDDEN"), "You do not have permission to perform this action."},
        {std::make_shared<AuthenticationError>("t", "TOKEN_EXPIRED"), "Please log in to continue."},
        {std::make_shared<ServerError>("s", 500), "Something went wrong on our end. Please try again later."},
        {std::make_shared<NetworkError>("n", "TIMEOUT"), "Connection error. Please check your internet and try again."},
        {std::make_shared<ApiError>(hundred, "HTTP_409"), hundred},
        {std::make_shared<ApiError>(hundred + "y"), "An error occurred. Please try again."},
        // Characters, not bytes: 100 two-byte letters still fit.
        {std::make_shared<ApiError>(accented), accented},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since the loop uses the same expectation for each
        // of them.
        SCOPED_TRACE(c.error->toString());
        EXPECT_EQ(CentralizedErrorHandler::userMessageFor(*c.error), c.text);
    }
}

// A fresh, initialised logging service per test, whose records the test reads.
class ErrorHandlerTest : public ::testing::Test {
protected:
    // As a member it exists before SetUp creates the logging service and outlives TearDown. The
    // toast test moves it by hand.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<AppLoggingService> previous;

    void SetUp() override {
        // The replacement must come before initialize(), because instance() then returns the new
        // service. The old one is kept for TearDown, so that records do not leak into the next
        // test.
        previous = AppLoggingService::replaceInstanceForTesting(std::make_shared<AppLoggingService>());
        AppLoggingService::instance().initialize("test");
    }
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previous); }

    // Looks the service up on each call, so a test that swaps the instance again reads the buffer
    // of the new one.
    const std::deque<Json>& records() { return AppLoggingService::instance().bufferedRecords(); }

    // The record's keys that came from the handler's properties, in order.
    static std::vector<std::string> keysAmong(const Json& record, const std::vector<std::string>& names) {
        // The result follows the record's order and names serves as a filter, so comparing it with
        // a list finds a missing key as well as a moved one. The expected lists are not
        // alphabetical, so this relies on Json keeping insertion order.
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) {
            if (std::find(names.begin(), names.end(), key) != names.end()) keys.push_back(key);
        }
        return keys;
    }
};

TEST_F(ErrorHandlerTest, RecordsTheConvertedErrorWithItsProperties) {
    // A real parse failure supplies the JSON library's own exception type, which the handler has
    // to convert to a ValidationError.
    std::exception_ptr malformed;
    try {
        [[maybe_unused]] auto parsed = Json::parse("{\"unterminated\"");
    } catch (...) {
        malformed = std::current_exception();
    }
    HandleExceptionOptions options;
    options.stackTrace = "#0 loadAssessment";
    // canRetry is also a key the handler writes itself, while assessmentId is new, so the two
    // pairs cover a replaced and an appended property.
    options.additionalProperties = Json{{"assessmentId", "a1"}, {"canRetry", "maybe"}};
    CentralizedErrorHandler::instance().handleException(malformed, "loadAssessment", options);

    ASSERT_EQ(records().size(), 1u);
    const Json& record = records()[0];
    EXPECT_EQ(record["level"], "error");
    EXPECT_EQ(record["context"], "loadAssessment");
    EXPECT_EQ(record["handlerSource"], "CentralizedErrorHandler.handleException");
    EXPECT_EQ(record["errorType"], "ValidationError");
    EXPECT_EQ(record["errorCode"], "VALIDATION_ERROR");
    // The caller's properties replace the handler's in place.
    EXPECT_EQ(record["canRetry"], "maybe");
    EXPECT_EQ(record["assessmentId"], "a1");
    EXPECT_EQ(keysAmong(record, {"context", "handlerSource", "errorType", "errorCode", "canRetry", "assessmentId"}),
              (std::vector<std::string>{"context", "handlerSource", "errorType", "errorCode", "canRetry",
                                        "assessmentId"}));
    // Searches the whole record, which leaves open the field that carries the converted message.
    EXPECT_NE(record.dump().find("Invalid data format"), std::string::npos);

    // A plain ApiError without code.
    CentralizedErrorHandler::instance().handleException(thrown(std::runtime_error("odd")), "misc");
    EXPECT_EQ(records()[1]["errorType"], "ApiError");
    EXPECT_EQ(records()[1]["errorCode"], "UNKNOWN");
    // The options were left at their defaults, and the record holds the flag as text, not as a
    // JSON boolean.
    EXPECT_EQ(records()[1]["canRetry"], "false");
}

TEST_F(ErrorHandlerTest, ApiErrorsCarryRequestDetails) {
    CentralizedErrorHandler::instance().handleApiError(
        "/go-api/projects/p1", thrown(AuthorizationError("Access denied", "FORBIDDEN", std::string("{}"))),
        {.statusCode = 403, .responseBody = "{}", .duration = 1250ms});
    ASSERT_EQ(records().size(), 1u);
    const Json& record = records()[0];
    EXPECT_EQ(record["context"], "API Error: /go-api/projects/p1");
    // This entry point records the fixed type "API", where handleException records the class name;
    // the code still comes from the error.
    EXPECT_EQ(record["errorType"], "API");
    EXPECT_EQ(record["errorCode"], "FORBIDDEN");
    EXPECT_EQ(record["canRetry"], "true");
    EXPECT_EQ(record["endpoint"], "/go-api/projects/p1");
    EXPECT_EQ(record["statusCode"], "403");
    EXPECT_EQ(record["responseBody"], "{}");
    // Request details are stored as strings too: 1250ms becomes the count of milliseconds without
    // a unit.
    EXPECT_EQ(record["durationMs"], "1250");
}

TEST_F(ErrorHandlerTest, NothingIsRecordedBeforeLoggingStarts) {
    // Takes the place of the service that SetUp initialised, this time without initialize().
    // TearDown still restores the instance saved by SetUp, so nothing has to be put back here.
    AppLoggingService::replaceInstanceForTesting(std::make_shared<AppLoggingService>());
    CentralizedErrorHandler::instance().handleException(thrown(ServerError("down", 500)), "early");
    EXPECT_TRUE(records().empty());
}

TEST_F(ErrorHandlerTest, ExecuteRecordsAFailureAndRethrowsItUnchanged) {
    auto& handler = CentralizedErrorHandler::instance();
    auto ok = handler.executeWithErrorHandlingAsync<int>([] { return engine::makeReadyFuture(7); }, "createAssessment");
    EXPECT_EQ(testing_support::runUntilComplete(ok), 7);
    EXPECT_TRUE(records().empty());

    auto failing = handler.executeWithErrorHandlingAsync<int>(
        [] { return engine::makeErrorFuture<int>(std::logic_error("no property")); }, "createAssessment",
        Json{{"propertyId", "p9"}});
    // The original std::logic_error must arrive. Had the wrapper rethrown the converted ApiError
    // that it logs, this would fail.
    EXPECT_THROW(testing_support::runUntilComplete(failing), std::logic_error);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]["context"], "createAssessment");
    EXPECT_EQ(records()[0]["propertyId"], "p9");
    EXPECT_EQ(records()[0]["canRetry"], "false");
}

// A host that remembers what it was asked to show.
class RecordingHost : public Gtk::Box, public SnackBarHost {
public:
    std::vector<SnackBarRequest> shown;
    int hidden = 0;
    void showSnackBar(const SnackBarRequest& request) override { shown.push_back(request); }
    void hideCurrentSnackBar() override { ++hidden; }
};

TEST_F(ErrorHandlerTest, HandleErrorShowsTheTextInTheNearestHost) {
    // Must come before the first widget is constructed, since GTK cannot create widgets without a
    // display.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // The button sits in the page and the page in the host, so the search for a host has to climb
    // two levels.
    RecordingHost host;
    Gtk::Box page;
    Gtk::Button button("Save");
    page.add(button);
    host.add(page);

    handleError(button, thrown(engine::TimeoutError()), "saveProfile");
    ASSERT_EQ(host.shown.size(), 1u);
    const auto& bar = host.shown[0];
    EXPECT_EQ(bar.text, "Connection error. Please check your internet and try again.");
    EXPECT_TRUE(bar.errorStyle);
    EXPECT_EQ(bar.duration, 4s);
    EXPECT_TRUE(bar.persistent);
    EXPECT_EQ(bar.actionLabel, "Dismiss");

    // One call leaves two records: first the error itself, then an info entry for the text that
    // was shown.
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0]["errorType"], "NetworkError");
    EXPECT_EQ(records()[0]["errorCode"], "TIMEOUT");
    const Json& shownRecord = records()[1];
    EXPECT_EQ(shownRecord["level"], "info");
    EXPECT_EQ(shownRecord["message"], "Error shown to user: Connection error. Please check your internet and try again.");
    EXPECT_EQ(shownRecord["userVisible"], "true");
    EXPECT_EQ(shownRecord["errorContext"], "saveProfile");
    EXPECT_EQ(shownRecord["errorType"], "NetworkError");
    EXPECT_EQ(shownRecord["canRetry"], "false");

    // Without a host nothing is shown, and nothing is logged as shown.
    Gtk::Label orphan("alone");
    handleError(orphan, thrown(ValidationError("bad", "VALIDATION_ERROR")), "orphan");
    EXPECT_EQ(host.shown.size(), 1u);
    // The third record is the orphan's error. A fourth would mean that a showing was logged
    // although no host was found.
    EXPECT_EQ(records().size(), 3u);
}

TEST_F(ErrorHandlerTest, TheToastLayerShowsTheMappedTextUntilDismissed) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    ToastSnackBarHost host;
    Gtk::Box screen;
    Gtk::Button button("Save");
    screen.add(button);
    host.setContent(screen);
    window.set_default_size(640, 400);
    window.add(host);
    window.show_all();

    handleError(button, thrown(engine::TimeoutError()), "saveProfile");
    // Lets pending main loop work finish, so that the toast's widgets are there to be found.
    testing_support::pumpUntilIdle();
    // The cast gives nullptr both when no widget has the name and when it is not a label, so the
    // assertion after it covers both.
    auto* text = dynamic_cast<Gtk::Label*>(testing_support::findByName(window, "toast-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), "Connection error. Please check your internet and try again.");
    // One minute is far past the nominal four seconds, so a toast that took over the request's
    // duration would be gone by now.
    clock->advance(std::chrono::minutes(1));  // persistent: still there
    EXPECT_EQ(host.visibleCount(), 1u);
    testing_support::click(window, "toast-action");  // "Dismiss"
    EXPECT_EQ(host.visibleCount(), 0u);
}

}  // namespace
