// Usage, Activity and DefaultConfigs, with the defaults look-up against a loopback backend.
#include "vondi_common/models/activity.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/models/user.h"

#include "engine/async/async.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"

#include "testing/locales.h"

#include "vondi_common/models/tests/supplied_client.h"

#include <gtest/gtest.h>

#include <optional>

#include <cctype>
#include <clocale>

using namespace vondi;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// The name's words in upper case joined by underscores.
std::string upperSnake(std::string_view name) {
    // An underscore goes in before each capital, so userMfaEnabled gives USER_MFA_ENABLED; a name
    // that began with a capital would gain a leading underscore. The casts to unsigned char are
    // needed because isupper and toupper are undefined for negative char values.
    std::string out;
    for (char c : name) {
        if (std::isupper(static_cast<unsigned char>(c))) out += '_';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Usage ----------------------------------------------------------------------

TEST(UsageRecord, RoundTripWritesKeysInWireOrder) {
    // The input order differs from the writer's on purpose: equal text below then shows that
    // toJson sets the order, not the parsed object. The two dates also differ in form, and
    // updatedAt gains its .000 on the way out.
    const char* input = R"({"id":"u1","reasoning":"short","modelName":"m-1","taskType":"RewriteTask",)"
                        R"("temperature":0.7,"cost":0.25,"duration":1.5,"thinkingBudget":1024,"maxTokens":4096,)"
                        R"("outputTokens":40,"inputTokens":300,"cacheReadInputTokens":2,)"
                        R"("cacheCreationInputTokens":1,"updatedAt":"2024-03-06T00:00:00Z",)"
                        R"("createdAt":"2024-03-05T04:07:09.120Z","deletedAt":"2024-03-07T00:00:00Z"})";
    Usage usage = Usage::fromJson(Json::parse(input));
    EXPECT_EQ(usage.toJson().dump(),
              R"({"id":"u1","cacheCreationInputTokens":1,"cacheReadInputTokens":2,"inputTokens":300,)"
              R"("outputTokens":40,"maxTokens":4096,"thinkingBudget":1024,"duration":1.5,"cost":0.25,)"
              R"("temperature":0.7,"taskType":"RewriteTask","modelName":"m-1",)"
              R"("createdAt":"2024-03-05T04:07:09.120Z","updatedAt":"2024-03-06T00:00:00.000Z","reasoning":"short"})");
    EXPECT_FALSE(usage.deletedAt.has_value());  // never read
}

TEST(UsageRecord, IdOnlyAndTheMapForm) {
    Usage usage = Usage::fromJson(Json::parse(R"({"id":"u1"})"));
    EXPECT_EQ(usage.toJson().dump(), R"({"id":"u1"})");

    // The map form keeps unset fields as null entries, where toJson leaves them out. Its order is
    // its own as well: cost comes before thinkingBudget and reasoning before the dates, unlike the
    // JSON text.
    AnyMap map = usage.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "cacheCreationInputTokens", "cacheReadInputTokens",
                                                    "inputTokens", "outputTokens", "maxTokens", "cost",
                                                    "thinkingBudget", "duration", "temperature", "taskType",
                                                    "modelName", "reasoning", "createdAt", "updatedAt"}));
    int nulls = 0;
    for (const auto& [key, value] : map) nulls += value.isNull();
    // Fifteen keys less the id, the one field that was set.
    EXPECT_EQ(nulls, 14);

    // Held in memory, still never written.
    usage.deletedAt = DateTime::utc(2024, 1, 1);
    usage.inputTokens = 5;
    usage.createdAt = DateTime::utc(2024, 1, 2);
    EXPECT_EQ(usage.toJson().dump(), R"({"id":"u1","inputTokens":5,"createdAt":"2024-01-02T00:00:00.000Z"})");
    // The map carries the DateTime itself, while the JSON form carries its text. toMap is called
    // afresh for each check and shows the values the record holds at that moment.
    EXPECT_EQ(usage.toMap()["createdAt"], AnyValue(DateTime::utc(2024, 1, 2)));
    EXPECT_EQ(usage.toMap()["inputTokens"], AnyValue(5));
}

TEST(UsageRecord, WholeNumbersInRealFieldsAreTakenAsReals) {
    // Both numbers parse as integers but land in real fields, so they are written back with a
    // fraction: 2 as 2.0. A cost of 0 is a value and stays in the output; only a field without a
    // value is left out.
    Usage usage = Usage::fromJson(Json::parse(R"({"id":"u1","duration":2,"cost":0})"));
    EXPECT_EQ(usage.toJson().dump(), R"({"id":"u1","duration":2.0,"cost":0.0})");
}

TEST(UsageRecord, WrongTypesFail) {
    struct Case {
        const char* json;
        bool formatError;
    };
    // Readers do not convert: 1.5 is refused for an integer field and "10" for a numeric one. The
    // empty object fails because id is required. Only the last row has the right JSON type with
    // text that cannot be read as a date, which is a FormatException instead of a TypeError.
    const Case cases[] = {
        {R"({})", false},
        {R"({"id":7})", false},
        {R"({"id":"u","inputTokens":1.5})", false},
        {R"({"id":"u","maxTokens":"10"})", false},
        {R"({"id":"u","cost":"0.1"})", false},
        {R"({"id":"u","taskType":3})", false},
        {R"({"id":"u","createdAt":5})", false},
        {R"([])", false},
        {R"({"id":"u","createdAt":"yesterday"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.formatError) {
            EXPECT_THROW(Usage::fromJson(Json::parse(c.json)), FormatException);
        } else {
            EXPECT_THROW(Usage::fromJson(Json::parse(c.json)), TypeError);
        }
    }
}

// ActivityAction and Activity -----------------------------------------------

TEST(ActivityActionEnum, WireTextsFollowTheNames) {
    const auto& values = ActivityAction::values();
    // The assertion ends the test on a wrong count, so front() and back() below are not reached
    // with an empty list. A new action needs this number raised, and the last wire text changed
    // too if it is added at the end.
    ASSERT_EQ(values.size(), 82u);
    for (ActivityAction action : values) {
        SCOPED_TRACE(std::string(action.name()));
        // The expected text is worked out from the name, so an action whose wire text is not its
        // name split at the capitals fails here. The next check sends the text back through
        // fromString, which also fails if two actions share one text.
        EXPECT_EQ(action.wireText(), upperSnake(action.name()));
        EXPECT_EQ(ActivityAction::fromString(std::string(action.wireText())), action);
    }
    EXPECT_EQ(values.front(), ActivityAction::userRegistered);
    EXPECT_EQ(values.back().wireText(), "MARKETING_EXPERIMENT_UPDATED");
    EXPECT_EQ(ActivityAction(ActivityAction::userMfaEnabled).wireText(), "USER_MFA_ENABLED");
    EXPECT_EQ(ActivityAction(ActivityAction::propertyDocumentAdded).toString(),
              "ActivityAction.propertyDocumentAdded");
}

TEST(ActivityActionEnum, FromStringFallsBackToUserRegistered) {
    // None, empty and unknown text all give the same action, so a caller cannot tell an
    // unrecognised text from a real USER_REGISTERED by the result.
    EXPECT_EQ(ActivityAction::fromString(std::nullopt), ActivityAction::userRegistered);
    EXPECT_EQ(ActivityAction::fromString(""), ActivityAction::userRegistered);
    EXPECT_EQ(ActivityAction::fromString("USER_DANCED"), ActivityAction::userRegistered);
    // Letter case is ignored: wholly lower and mixed case both find their action.
    EXPECT_EQ(ActivityAction::fromString("user_logged_out"), ActivityAction::userLoggedOut);
    EXPECT_EQ(ActivityAction::fromString("User_Logged_In"), ActivityAction::userLoggedIn);
}

TEST(ActivityActionEnum, MatchingDoesNotFollowTheLocale) {
    // A Turkish locale upper-cases "i" to a dotted capital.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // The name is copied because a later setlocale call may overwrite the storage the pointer
    // refers to.
    const std::string saved = current ? current : "C";
    bool turkic = false;
    testing_support::providePrivateLocale("tr_TR");
    for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "az_AZ.UTF-8", "az_AZ.utf8"}) {
        // Locale names vary between systems, so several spellings are tried. A failed setlocale
        // returns null and changes nothing; the first that succeeds stays in force for the look-up
        // below.
        if ((turkic = std::setlocale(LC_CTYPE, name) != nullptr)) break;
    }
    // When the test is skipped every attempt has failed, so there is no locale to put back.
    if (!turkic) GTEST_SKIP() << "no Turkish or Azerbaijani locale installed";
    const ActivityAction action = ActivityAction::fromString("user_logged_in");
    // The locale belongs to the whole process, so it is restored before the result is checked and
    // before later tests run.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(action, ActivityAction::userLoggedIn);
}

TEST(ActivityRecord, RoundTripWritesTheUserAsReference) {
    const char* input = R"({"id":"a1","user":{"id":"us1","email":"ann@example.com","firstName":"Ann",)"
                        R"("userType":"COMPANY"},"action":"user_logged_out","description":"Signed out",)"
                        R"("relatedEntityId":"e1","relatedEntityType":"ENTITY","metadata":"{\"k\":1}",)"
                        R"("createdAt":"2024-03-05T04:07:09Z","updatedAt":null,"deletedAt":"2024-03-06T00:00:00Z"})";
    ActivityPtr activity = Activity::fromJson(Json::parse(input));
    ASSERT_TRUE(activity->user);
    EXPECT_EQ(activity->user->email, "ann@example.com");
    // Only the user's id is written, though the full user stays in memory, as the email check
    // above shows. The action, read in lower case, leaves in its upper-case wire form, and the
    // null updatedAt is dropped. Unlike Usage, this record does read and write deletedAt.
    EXPECT_EQ(activity->toJson().dump(),
              R"({"id":"a1","user":{"id":"us1"},"action":"USER_LOGGED_OUT","description":"Signed out",)"
              R"("relatedEntityId":"e1","relatedEntityType":"ENTITY","metadata":"{\"k\":1}",)"
              R"("createdAt":"2024-03-05T04:07:09.000Z","deletedAt":"2024-03-06T00:00:00.000Z"})");

    AnyMap map = activity->toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "user", "action", "description", "relatedEntityId",
                                                    "relatedEntityType", "metadata", "createdAt", "updatedAt",
                                                    "deletedAt"}));
    EXPECT_EQ(map["action"].asEnum<ActivityAction>(), ActivityAction::userLoggedOut);
    // The map holds the user as a whole record, not as the id reference written to JSON, so the
    // email can still be reached through it.
    EXPECT_EQ(map["user"].asRecordOf<User>()->email, "ann@example.com");
    EXPECT_TRUE(map["updatedAt"].isNull());
}

TEST(ActivityRecord, MissingActionReadsAsUserRegistered) {
    // A missing action is replaced and then written out, so reading and writing this record adds a
    // key that the input did not have. A null user simply reads as none and is left out.
    ActivityPtr activity = Activity::fromJson(Json::parse(R"({"id":"a2","user":null})"));
    EXPECT_EQ(activity->action, ActivityAction::userRegistered);
    EXPECT_FALSE(activity->user);
    EXPECT_EQ(activity->toJson().dump(), R"({"id":"a2","action":"USER_REGISTERED"})");
}

TEST(ActivityRecord, WrongTypesFail) {
    // Metadata must be text, even when that text holds JSON, so an object is refused. A nested
    // user without an id fails the whole activity. An unknown action text falls back, but a number
    // in its place is still an error.
    const char* cases[] = {
        R"({"action":"USER_LOGGED_IN"})",
        R"({"id":"a","metadata":{"k":1}})",
        R"({"id":"a","user":"us1"})",
        R"({"id":"a","user":{"email":"no-id@example.com"}})",
        R"({"id":"a","action":3})",
        R"({"id":"a","description":false})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Activity::fromJson(Json::parse(json)), TypeError);
    }
    EXPECT_THROW(Activity::fromJson(Json::parse(R"({"id":"a","createdAt":"soon"})")), FormatException);
}

// DefaultConfigs --------------------------------------------------------------

TEST(DefaultConfigsRecord, RoundTripAndIntegerRates) {
    const char* input = R"({"id":"d1","country":"NZ","labourRate":85,"marginRate":0.2,"materialRate":null,)"
                        R"("taxRate":0.15,"taxName":"GST","currency":"NZD","currencySymbol":"$",)"
                        R"("unitSystem":"METRIC","createdAt":"2024-03-05T04:07:09Z"})";
    DefaultConfigs configs = DefaultConfigs::fromJson(Json::parse(input));
    // A whole labourRate is read as a real and written as 85.0. The null materialRate reads as
    // none, so its key is missing from the output.
    EXPECT_EQ(configs.labourRate, 85.0);
    EXPECT_FALSE(configs.materialRate.has_value());
    EXPECT_EQ(configs.toJson().dump(),
              R"({"id":"d1","country":"NZ","labourRate":85.0,"marginRate":0.2,"taxRate":0.15,"taxName":"GST",)"
              R"("currency":"NZD","currencySymbol":"$","unitSystem":"METRIC","createdAt":"2024-03-05T04:07:09.000Z"})");
    // Indexing the record by key gives the field's value wrapped as an AnyValue.
    EXPECT_EQ(configs["taxName"], AnyValue("GST"));
    EXPECT_EQ(DefaultConfigs::fromJson(Json::parse(R"({"id":"d2","country":"UK"})")).toJson().dump(),
              R"({"id":"d2","country":"UK"})");
}

TEST(DefaultConfigsRecord, WrongTypesFail) {
    // The first two rows each lack one of the two required keys, id and country. The others hold a
    // value of the wrong type, and a rate given as text is not converted.
    const char* cases[] = {
        R"({"country":"NZ"})",
        R"({"id":"d"})",
        R"({"id":"d","country":64})",
        R"({"id":"d","country":"NZ","labourRate":"85"})",
        R"({"id":"d","country":"NZ","unitSystem":1})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DefaultConfigs::fromJson(Json::parse(json)), TypeError);
    }
}

// The defaults look-up --------------------------------------------------------

class DefaultsLookup : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the virtual clock is in place
    // before the backend and client exist and outlasts both.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<HttpClientWrapper> client = makeClient("given-token");

    void SetUp() override {
        // Resetting first keeps settings from an earlier test out. The deployment settings are
        // then read, changed only in the REST address and stored again, so requests go to the fake
        // backend and the other settings keep their defaults.
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // No container is registered at the start, a state that the test of the shared client
        // depends on.
        engine::initializeGlobalProviderContainer(nullptr);
    }
    void TearDown() override {
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    static std::shared_ptr<HttpClientWrapper> makeClient(std::string token) {
        // The token is captured by value, since the source outlives this call. One source fills
        // both of the wrapper's token arguments.
        auto source = [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); };
        return std::make_shared<HttpClientWrapper>(source, source);
    }

    void registerSharedClient(std::shared_ptr<HttpClientWrapper> shared) {
        // The fixture holds the supplied client so that it lasts beyond this call. A second call
        // would destroy the earlier one before building the next.
        supplied.emplace(std::move(shared));
    }

    // Lets the retry wait that is due `after` from now pass once it is scheduled.
    void advanceWhenDue(engine::Duration after) {
        // The due time is fixed before pumping and compared exactly, so a retry with a different
        // wait fails here. Time moves only after the wait is scheduled; moved earlier, it would
        // not count towards that wait. A failed assertion leaves just this helper, and the calling
        // test runs on.
        auto due = clock->monotonicNow() + after;
        ASSERT_TRUE(pumpUntil([&] { return clock->nextDue() == due; }));
        clock->advance(after);
    }
    std::optional<SuppliedClient> supplied;
};

TEST_F(DefaultsLookup, ReadsTheCountrysDefaults) {
    backend.on("GET", "/go-api/default-configs/NZ",
               Reply::json(200, {{"id", "d1"}, {"country", "NZ"}, {"taxRate", 0.15}, {"taxName", "GST"}}));
    auto result = runUntilComplete(DefaultConfigs::getByCountry("NZ", client));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->taxName, "GST");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].method, "GET");
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer given-token");
}

TEST_F(DefaultsLookup, NotFoundGivesNone) {
    backend.on("GET", "/go-api/default-configs/ZZ", Reply::json(404, {{"error", "no defaults"}}));
    // A 404 is taken as an answer, no defaults for this country, and not as an error.
    EXPECT_FALSE(runUntilComplete(DefaultConfigs::getByCountry("ZZ", client)).has_value());
}

TEST_F(DefaultsLookup, ServerErrorReachesTheCaller) {
    backend.on("GET", "/go-api/default-configs/NZ", Reply::json(500, {{"error", "down"}}));
    // The future is kept and not run to completion yet, because the retries wait on a clock that
    // moves only when the next two lines advance it: one second, then two.
    auto future = DefaultConfigs::getByCountry("NZ", client);
    advanceWhenDue(1s);
    advanceWhenDue(2s);
    EXPECT_THROW(runUntilComplete(future), ServerError);
    EXPECT_EQ(backend.requests().size(), 3u);  // the wrapper's retries of a GET
}

TEST_F(DefaultsLookup, UndecodableRepliesFail) {
    // Each call takes the next reply, so the order of the three checks matters. An empty body and
    // an array give a TypeError, having no object to read; text that is not JSON gives a
    // FormatException.
    backend.onSequence("GET", "/go-api/default-configs/NZ",
                       {Reply::empty(200), Reply::json(200, Json::array()), Reply::text(200, "not json")});
    EXPECT_THROW(runUntilComplete(DefaultConfigs::getByCountry("NZ", client)), TypeError);
    EXPECT_THROW(runUntilComplete(DefaultConfigs::getByCountry("NZ", client)), TypeError);
    EXPECT_THROW(runUntilComplete(DefaultConfigs::getByCountry("NZ", client)), FormatException);
}

TEST_F(DefaultsLookup, CountryTravelsAsOneEncodedSegment) {
    backend.on("GET", "/go-api/default-configs/:country", Reply::json(404, Json::object()));
    runUntilComplete(DefaultConfigs::getByCountry("N/Z?x", client));
    ASSERT_EQ(backend.requests().size(), 1u);
    // The slash becomes %2F and the question mark %3F. Left as they are, the first would split the
    // path into another segment and the second would begin a query, which is why rawQuery is
    // checked too.
    EXPECT_EQ(backend.requests()[0].path, "/go-api/default-configs/N%2FZ%3Fx");
    EXPECT_TRUE(backend.requests()[0].rawQuery.empty());

    // A code that cannot name one resource has no defaults.
    EXPECT_FALSE(runUntilComplete(DefaultConfigs::getByCountry("", client)).has_value());
    EXPECT_FALSE(runUntilComplete(DefaultConfigs::getByCountry("..", client)).has_value());
    // The count is still one, from the look-up above, so neither code led to a request.
    EXPECT_EQ(backend.requests().size(), 1u);
}

TEST_F(DefaultsLookup, WithoutAClientUsesTheSharedOne) {
    backend.on("GET", "/go-api/default-configs/AU", Reply::json(200, {{"id", "d3"}, {"country", "AU"}}));
    // The message is checked as well as the type, so the exception is caught by hand, and
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        runUntilComplete(DefaultConfigs::getByCountry("AU"));
        ADD_FAILURE() << "no container is registered";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Global provider container not initialized. Call initializeGlobalProviderContainer() first.");
    }
    EXPECT_TRUE(backend.requests().empty());

    // The same call now succeeds, so the earlier failure was not remembered. The token differs
    // from the fixture client's, which shows in the header which client was used.
    registerSharedClient(makeClient("shared-token"));
    auto result = runUntilComplete(DefaultConfigs::getByCountry("AU"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->country, "AU");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer shared-token");
}

}  // namespace
