/*
 * Drives the chat and prompt services against a scripted backend and a chat transport that records
 * what it is given. The fixture installs that transport process-wide and empties the process-wide
 * caches around each test, so that counting requests tells a cached answer from a new fetch. The
 * tests cover caching, configuration, message building, error mapping and what becomes of services
 * and fetches when the container is replaced.
 */
#include "vondi_common/ai/prompt_config_service.h"

#include "engine/state/async_value.h"
#include "engine/state/scopes.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/utils/errors.h"

using namespace vondi;
using namespace vondi::client_testing;

namespace {

// A null setting and an empty temperature leave their keys out altogether, which is how the tests
// reach the missing-setting and default-temperature paths.
Json promptJson(const std::string& id, const std::string& name, Json setting, std::optional<double> temperature) {
    Json json = Json::object({{"id", id}, {"name", name}});
    if (!setting.is_null()) json["modelSetting"] = std::move(setting);
    if (temperature) json["temperature"] = *temperature;
    return json;
}

Json setting(const std::string& name, const std::string& modelName) {
    return Json::object({{"id", "m1"}, {"name", name}, {"modelName", modelName}, {"modelType", "chat"}});
}

// Answers with a scripted text, or sends the request through the client it
// was handed (to see which container's client a call used).
class ScriptedTransport : public ChatTransport {
public:
    std::vector<Json> requests;
    // Holding the clients keeps them alive, so comparing pointers later cannot match a new client
    // at a reused address.
    std::vector<std::shared_ptr<HttpClientWrapper>> clients;
    std::string reply = "summary";
    bool throughBackend = false;
    std::optional<OpenAIServiceError> serviceError;

    // Requests are recorded before the failure and backend branches, so a failing call is counted
    // as well. serviceError takes precedence over throughBackend, and throughBackend over the
    // fixed reply.
    engine::Future<std::string> send(std::shared_ptr<HttpClientWrapper> client, Json request) override {
        requests.push_back(request);
        clients.push_back(client);
        if (serviceError) throw *serviceError;
        if (throughBackend) {
            PostOptions options;
            options.body = std::move(request);
            HttpResponse answer = co_await client->post(apiUrl({"chat-test"}), std::move(options));
            co_return answer.body;
        }
        co_return reply;
    }
};

class AiServicesTest : public ClientTest {
protected:
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();

    void SetUp() override {
        ClientTest::SetUp();
        // The caches outlive a test, and two tests fetch claim_summary; an entry left by one could
        // answer the other without a request.
        AIServiceFactory::clearCaches();
        ChatTransport::setInstance(transport);
    }
    void TearDown() override {
        ChatTransport::setInstance(nullptr);
        AIServiceFactory::clearCaches();
        ClientTest::TearDown();
    }

    void servePrompt(const std::string& path, Json prompt) { backend.on("GET", path, Reply::json(200, prompt)); }
};

TEST_F(AiServicesTest, APromptIsFetchedOnceAndAgainAfterAFailure) {
    // The client uses up the three 500 replies in one call, so the first getPrompt fails and logs
    // one error. Since a failure is not cached, the second call sends request four and succeeds;
    // the third gives the same object and the count stays at 4.
    backend.onSequence("GET", "/go-api/prompts/claim%20summary",
                       {Reply::json(500, Json::object()), Reply::json(500, Json::object()),
                        Reply::json(500, Json::object()),
                        Reply::json(200, promptJson("p1", "claim summary", setting("fast", ""), std::nullopt))});
    EXPECT_EQ(settle(PromptConfigService::getPrompt("claim summary")), nullptr);
    EXPECT_EQ(requests("GET", "/go-api/prompts/claim%20summary").size(), 3u);  // the client's own three attempts
    ASSERT_EQ(messages("error").size(), 1u);
    // With position 0, rfind can match at the start alone, so this tests the prefix and leaves the
    // error's own wording open.
    EXPECT_EQ(messages("error")[0].rfind("Failed to fetch prompt claim summary: ", 0), 0u) << messages("error")[0];

    PromptPtr first = settle(PromptConfigService::getPrompt("claim summary"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "p1");
    EXPECT_EQ(settle(PromptConfigService::getPrompt("claim summary")), first);
    EXPECT_EQ(requests("GET", "/go-api/prompts/claim%20summary").size(), 4u);
    EXPECT_EQ(labels.back(), "getPrompt");
}

TEST_F(AiServicesTest, ConfigurationFromThePromptsModelSettingAndTemperature) {
    struct Case {
        std::string label;
        Json prompt;
        std::string model;
        double temperature;
    };
    // All three prompts are called "a"; their ids give the keys a_p1, a_p2 and a_p3, so no case is
    // answered from another's entry. The 0.0 case would fail if zero were taken as unset, as the
    // default is 1.0.
    const std::vector<Case> cases = {
        {"blank name, model name trimmed", promptJson("p1", "a", setting("  ", "  gpt-x  "), std::nullopt), "gpt-x",
         1.0},
        {"logical name wins", promptJson("p2", "a", setting(" fast ", "gpt-x"), 0.3), "fast", 0.3},
        {"zero kept", promptJson("p3", "a", setting("fast", ""), 0.0), "fast", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AIServiceConfig config = PromptConfigService::buildServiceConfig(*Prompt::fromJson(c.prompt));
        EXPECT_EQ(config.provider, "v1");
        EXPECT_EQ(config.model, c.model);
        EXPECT_EQ(config.temperature, c.temperature);
    }
    // Built a second time, p1 comes from the cache. Its whole-number temperature must print as
    // 1.0, not 1.
    EXPECT_EQ(PromptConfigService::buildServiceConfig(*Prompt::fromJson(cases[0].prompt)).toString(),
              "AIServiceConfig(provider: v1, model: gpt-x, temp: 1.0)");
    // Same name, another id: a configuration of its own, not the cached one.
    auto other = Prompt::fromJson(promptJson("p9", "a", setting("slow", ""), 0.5));
    EXPECT_EQ(PromptConfigService::buildServiceConfig(*other).model, "slow");

    auto missing = Prompt::fromJson(promptJson("p4", "bare", Json(), std::nullopt));
    EXPECT_FALSE(PromptConfigService::validatePromptForAI(*missing));
    try {
        PromptConfigService::buildServiceConfig(*missing);
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Prompt \"bare\" must have a modelSetting configured");
    }
    auto blank = Prompt::fromJson(promptJson("p5", "blank", setting(" ", " "), std::nullopt));
    EXPECT_FALSE(PromptConfigService::validatePromptForAI(*blank));
    EXPECT_THROW(PromptConfigService::buildServiceConfig(*blank), ArgumentError);
    // One error for each validatePromptForAI call; buildServiceConfig throws for the same prompts
    // without logging.
    EXPECT_EQ(messages("error"), (std::vector<std::string>{"Prompt validation failed: missing modelSetting",
                                                           "Prompt validation failed: missing logical model name"}));
}

TEST_F(AiServicesTest, UsageTaskTypeByName) {
    // The first and last names hold both measurement and image, and measurement must win; the
    // first also checks trimming and case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" Image_Measurement ", "IMAGE_MEASUREMENT"}, {"text_rewrite", "TEXT_REWRITE"},
        {"image_caption", "IMAGE_PROCESS"},          {"claim_summary", "AGENT_CHAT"},
        {"measurement-image", "IMAGE_MEASUREMENT"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(PromptConfigService::usageTaskTypeForPrompt(name), type) << name;
}

TEST_F(AiServicesTest, ChatMessagesFromSystemPromptHistoryAndUserMessage) {
    // Made without a transport, so the call picks up the one SetUp installed.
    OpenAIChatService service("fast", 0.2);
    EXPECT_EQ(settle(service.getChatResponse({}, "  ", "  Summarise the claim  ")).text, "summary");
    ASSERT_EQ(transport->requests.size(), 1u);
    // The whole text is compared, so the order of the members counts too. The blank system prompt
    // leaves no message, and the user message is trimmed.
    EXPECT_EQ(transport->requests[0].dump(),
              R"({"model":"fast","messages":[{"role":"user","content":"Summarise the claim"}],"temperature":0.2})");
    EXPECT_EQ(transport->clients[0], http);

    std::vector<AIMessage> history;
    for (int i = 0; i < 10; ++i) history.push_back({i % 2 ? "assistant" : "user", "m" + std::to_string(i)});
    Json messages = OpenAIChatService::buildMessages(history, " Be brief ", "");
    // One system message and the last 8 of 10 history entries; the empty user message adds none.
    // Entries m0 and m1 are dropped, so m2 follows the system prompt.
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages[0], Json::object({{"role", "system"}, {"content", "Be brief"}}));
    EXPECT_EQ(messages[1]["content"], "m2");
    EXPECT_EQ(messages[8]["content"], "m9");
}

TEST_F(AiServicesTest, ChatFailuresBecomeNetworkErrorsButServiceErrorsPassUnchanged) {
    OpenAIChatService service("fast", 1.0);
    transport->throughBackend = true;
    // The 400 answer makes the client's post raise an error that is not an OpenAIServiceError, so
    // it is wrapped. The 400 is not carried over: status() stays empty.
    backend.on("POST", "/go-api/chat-test", Reply::json(400, Json::object({{"error", "no"}})));
    try {
        settle(service.getChatResponse({}, "", "hi"));
        ADD_FAILURE();
    } catch (const OpenAIServiceError& e) {
        EXPECT_EQ(e.code(), "NETWORK_ERROR");
        EXPECT_EQ(e.status(), std::nullopt);
        EXPECT_EQ(e.message().rfind("Failed to get AI response: ", 0), 0u);
    }
    ASSERT_EQ(messages("error").size(), 1u);
    EXPECT_EQ(messages("error")[0].rfind("\u274c OpenAI API error: ", 0), 0u);

    // throughBackend is still set, but the scripted error is thrown first. It must arrive with its
    // own code and status, not as NETWORK_ERROR.
    transport->serviceError = OpenAIServiceError("quota", "RATE_LIMIT", 429);
    try {
        settle(service.getChatResponse({}, "", "hi"));
        ADD_FAILURE();
    } catch (const OpenAIServiceError& e) {
        EXPECT_EQ(e.code(), "RATE_LIMIT");
        EXPECT_STREQ(e.what(), "OpenAIServiceError: quota (Code: RATE_LIMIT, Status: 429)");
    }
}

// A service handed out for a screen outlives the screen and its container:
// it keeps nothing of either and reads the client when called. (Run under
// AddressSanitizer too.)
TEST_F(AiServicesTest, ServiceOutlivesTheScreenAndContainerItWasMadeFor) {
    servePrompt("/go-api/prompts/claim_summary", promptJson("p1", "claim_summary", setting("fast", ""), 0.5));
    backend.on("POST", "/go-api/chat-test", Reply::text(200, "from the backend"));
    transport->throughBackend = true;

    auto screen = std::make_unique<engine::ListenerScope>(*container);
    std::shared_ptr<AIServiceInterface> service =
        settle(AIServiceFactory::createFromPromptName("claim_summary", screen->ref()));
    EXPECT_EQ(settle(AIServiceFactory::createFromPromptName("claim_summary", screen->ref())), service);
    EXPECT_EQ(requests("GET", "/go-api/prompts/claim_summary").size(), 1u);

    // The screen goes, then its container: an environment switch.
    screen.reset();
    auto firstClient = http;
    endContainer();
    // The second client differs in its token, so the Authorization header shows which client sent
    // the request.
    http = std::make_shared<HttpClientWrapper>(
        [] { return engine::makeReadyFuture(std::optional<std::string>("second-token")); },
        [] { return engine::makeReadyFuture(std::optional<std::string>("second-token")); });
    startContainer();

    // The service was made before the switch and is still held here; it looks its client up during
    // this call, so it gets the new one.
    EXPECT_EQ(settle(service->getChatResponse({}, "", "hi")).text, "from the backend");
    EXPECT_EQ(transport->clients.back(), http);
    EXPECT_NE(transport->clients.back(), firstClient);
    EXPECT_EQ(backend.requests().back().header("Authorization"), std::optional<std::string>("Bearer second-token"));

    // The new container emptied the caches: the next caller fetches again.
    engine::ListenerScope next(*container);
    auto rebuilt = settle(AIServiceFactory::createFromPromptName("claim_summary", next.ref()));
    EXPECT_NE(rebuilt, service);
    EXPECT_EQ(requests("GET", "/go-api/prompts/claim_summary").size(), 2u);

    // No container at all: the container's own state error, not a chat error.
    endContainer();
    // The container check comes before the try block in getChatResponse, so neither a request nor
    // a log entry may follow; both counts are taken first to show it.
    const std::size_t sent = backend.requests().size();
    const std::size_t errorsBefore = messages("error").size();
    try {
        settle(service->getChatResponse({}, "", "hi"));
        ADD_FAILURE();
    } catch (const OpenAIServiceError& e) {
        ADD_FAILURE() << e.what();
    } catch (const engine::StateError& e) {
        EXPECT_STREQ(e.what(), engine::kGlobalContainerMissingMessage);
    }
    EXPECT_EQ(backend.requests().size(), sent);
    EXPECT_EQ(messages("error").size(), errorsBefore);
}

TEST_F(AiServicesTest, PromptFetchInFlightAcrossAContainerSwitchIsNotCached) {
    backend.on("GET", "/go-api/prompts/claim_summary", Reply::never());
    auto pending = PromptConfigService::getPrompt("claim_summary");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Stands in for the container switch: clearing moves the epoch on, as the replacement hook
    // does.
    AIServiceFactory::clearCaches();
    backend.releasePending(Reply::json(200, promptJson("p1", "claim_summary", setting("fast", ""), 0.5)));
    // The first caller still gets its prompt. Had it been stored, the next call would be answered
    // from the cache, no second request would wait, and the id would be p1.
    ASSERT_TRUE(settle(pending));
    auto again = PromptConfigService::getPrompt("claim_summary");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(Reply::json(200, promptJson("p2", "claim_summary", setting("fast", ""), 0.5)));
    EXPECT_EQ(settle(again)->id, "p2");
}

TEST_F(AiServicesTest, BuilderFailuresNameThePrompt) {
    backend.on("GET", "/go-api/prompts/missing", Reply::json(404, Json::object()));
    servePrompt("/go-api/prompts/bare", promptJson("p1", "bare", Json(), std::nullopt));
    engine::ListenerScope screen(*container);
    // The 404 becomes a null prompt and so "not found"; bare is fetched but fails validation, as
    // it has no modelSetting.
    EXPECT_EQ(failureOf(AIServiceFactory::createFromPromptName("missing", screen.ref())), "Prompt not found: missing");
    EXPECT_EQ(failureOf(AIServiceFactory::createFromPromptName("bare", screen.ref())),
              "Invalid prompt configuration: bare");
}

}  // namespace
