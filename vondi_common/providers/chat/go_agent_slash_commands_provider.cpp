/*
 * Loads the server's slash commands once the REST service future resolves. Watching that future
 * makes the provider load again when the service is replaced, and a failure of either step becomes
 * the provider's error.
 */
#include "vondi_common/providers/chat/go_agent_slash_commands_provider.h"

#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"

namespace vondi {

namespace {

engine::Future<std::vector<AgentSlashCommandEntry>> catalogueFrom(
    engine::Future<std::shared_ptr<GoAgentRestService>> service) {
    auto rest = co_await service;
    co_return co_await rest->listSlashCommands();
}

}  // namespace

const engine::FutureProvider<std::vector<AgentSlashCommandEntry>> goAgentSlashCommandsProvider =
    engine::futureProvider("goAgentSlashCommandsProvider", [](engine::Ref& ref) {
        return catalogueFrom(ref.watch(goAgentRestServiceProvider.future()));
    }).autoDispose();

}  // namespace vondi
