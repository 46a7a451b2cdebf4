/*
 * Tests two chat providers against a scripted backend: the REST client stays one instance until
 * the HTTP client provider is invalidated, and the slash command list is fetched once while it is
 * watched. Both tests settle a provider's future first, then compare instances or count requests.
 */
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_slash_commands_provider.h"

#include "vondi_common/uploads/tests/client_fixture.h"

using namespace vondi;
using namespace vondi::client_testing;

namespace {

class ChatRestProvidersTest : public ClientTest {};

TEST_F(ChatRestProvidersTest, OneRestClientOnTheContainersHttpClientUntilThatChanges) {
    auto first = settle(container->read(goAgentRestServiceProvider.future()));
    auto again = settle(container->read(goAgentRestServiceProvider.future()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->http(), http);

    container->invalidate(httpClientProvider);
    auto rebuilt = settle(container->read(goAgentRestServiceProvider.future()));
    EXPECT_NE(rebuilt, first);  // a new HTTP client value: a new client with its own state reads
}

TEST_F(ChatRestProvidersTest, SlashCatalogueLoadsOnceWhileWatchedAndHoldsAFailure) {
    // Replies are used in order, one per request. The bare 3 is not a command object and is
    // skipped, leaving help and clear.
    backend.onSequence("GET", "/go-api/agent/slash-commands",
                       {Reply::json(200, Json::parse(R"({"commands":[{"name":"help"},3,{"name":"clear"}]})")),
                        Reply::json(404, Json::object({{"error", "gone"}}))});
    {
        // This subscription keeps the loaded value alive until the block ends, so the second read
        // sends no request.
        auto watching = container->listen(goAgentSlashCommandsProvider, [](const auto&) {});
        auto commands = settle(container->read(goAgentSlashCommandsProvider.future()));
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[1].name, "clear");
        settle(container->read(goAgentSlashCommandsProvider.future()));
        EXPECT_EQ(requests("GET", "/go-api/agent/slash-commands").size(), 1u);
    }
    // Lets the pending disposal run; without it the next read could still find the old value.
    testing_support::pumpUntilIdle();
    // Disposed once unwatched: the next read loads again, and its failure is the provider's error.
    EXPECT_NE(failureOf(container->read(goAgentSlashCommandsProvider.future())).find("HTTP_404"), std::string::npos);
    EXPECT_EQ(requests("GET", "/go-api/agent/slash-commands").size(), 2u);
}

}  // namespace
