#include "app/services/providers/integration_import_run_provider.h"

#include "app/services/providers/company_providers.h"
#include "app/widgets/shared/assessment_creation_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace quillory {

namespace {

constexpr auto kRunPollInterval = std::chrono::seconds(2);

std::optional<engine::Duration> neverRetryImports(int, const std::exception_ptr&) { return std::nullopt; }

std::optional<std::string> nonEmptyCountry(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

}  // namespace

std::size_t IntegrationImportRunKey::hash() const {
    std::size_t seed = engine::keyHash(integrationId);
    engine::hashCombine(seed, engine::keyHash(runId));
    return seed;
}

// One build's polling: a rebuild (invalidation) or disposal ends it.
struct IntegrationImportRunNotifier::Polling {
    bool disposed = false;
    bool ended = false;
    engine::Timer next;
};

bool IntegrationImportRunNotifier::ended() const { return polling_ && polling_->ended; }

engine::Future<vondi::IntegrationImportRun> IntegrationImportRunNotifier::fetch(IntegrationImportRunKey key) {
    auto pending = ref().read(vondi::integrationsServiceProvider.future());
    std::shared_ptr<vondi::IntegrationsService> service = co_await pending;
    co_return co_await service->integrationImportRun(key.integrationId, key.runId);
}

void IntegrationImportRunNotifier::scheduleNext(const std::shared_ptr<engine::NotifierBase>& self,
                                                const std::shared_ptr<Polling>& polling,
                                                const IntegrationImportRunKey& key,
                                                const vondi::IntegrationImportRun& run) {
    if (!run.isActive()) {
        polling->ended = true;
        return;
    }
    std::weak_ptr<engine::NotifierBase> weak = self;
    std::weak_ptr<Polling> weakPolling = polling;
    // Counted from this reply, so reads never overlap.
    polling->next.start(kRunPollInterval, [weak, weakPolling, key] {
        if (auto held = weakPolling.lock()) engine::unawaited(pollAgain(weak, held, key));
    });
}

engine::Future<vondi::IntegrationImportRun> IntegrationImportRunNotifier::build(const IntegrationImportRunKey& key) {
    const IntegrationImportRunKey runKey = key;
    auto polling = std::make_shared<Polling>();
    polling_ = polling;
    ref().onDispose([polling] {
        polling->disposed = true;
        polling->next.cancel();
    });
    std::shared_ptr<engine::NotifierBase> self = shared_from_this();
    vondi::IntegrationImportRun first;
    try {
        first = co_await fetch(runKey);
    } catch (...) {
        polling->ended = true;
        throw;
    }
    if (!polling->disposed) scheduleNext(self, polling, runKey, first);
    co_return first;
}

engine::Future<void> IntegrationImportRunNotifier::pollAgain(std::weak_ptr<engine::NotifierBase> weak,
                                                             std::shared_ptr<Polling> polling,
                                                             IntegrationImportRunKey key) {
    auto base = weak.lock();
    if (!base || polling->disposed || !base->mounted()) co_return;
    auto self = std::static_pointer_cast<IntegrationImportRunNotifier>(base);
    std::optional<vondi::IntegrationImportRun> run;
    std::exception_ptr failure;
    try {
        run = co_await self->fetch(key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (polling->disposed || !self->mounted()) co_return;
    if (failure) {
        polling->ended = true;
        self->setError(failure);
        co_return;
    }
    self->setData(*run);
    scheduleNext(self, polling, key, *run);
}

const engine::AsyncNotifierFamily<IntegrationImportRunNotifier> integrationImportRunProvider =
    engine::asyncNotifierFamily<IntegrationImportRunNotifier>("integrationImportRunProvider")
        .autoDispose()
        .retry(neverRetryImports).userScoped();

void ActiveIntegrationImportRuns::follow(const std::string& integrationId, const std::string& runId) {
    auto next = state();
    next[integrationId] = runId;
    setState(std::move(next));
}

void ActiveIntegrationImportRuns::clear(const std::string& integrationId) {
    auto next = state();
    next.erase(integrationId);
    setState(std::move(next));
}

const engine::NotifierProvider<ActiveIntegrationImportRuns> activeIntegrationImportRunsProvider =
    engine::notifierProvider<ActiveIntegrationImportRuns>("activeIntegrationImportRunsProvider").userScoped();

const engine::ProviderFamily<std::vector<vondi::IntegrationPtr>, std::string> enabledIntegrationInstancesProvider =
    engine::providerFamily<std::string>(
        "enabledIntegrationInstancesProvider", [](engine::Ref& ref, const std::string& integrationId) {
            const vondi::IntegrationsState& state = ref.watch(vondi::integrationsControllerProvider);
            std::vector<vondi::IntegrationPtr> enabled;
            for (const auto& instance : state.getInstances(integrationId)) {
                if (instance && instance->isEnabled()) enabled.push_back(instance);
            }
            return enabled;
        });

const engine::FutureProvider<vondi::Json> importAssessmentDefaultsProvider =
    engine::futureProvider("importAssessmentDefaultsProvider",
                           [](engine::Ref& ref) -> engine::Future<vondi::Json> {
                               vondi::UserPtr user;
                               if (const auto* value = ref.read(vondi::authControllerProvider).valueOrNull()) {
                                   user = *value;
                               }
                               vondi::UserPtr company;
                               if (const auto* value = ref.read(companyProvider).valueOrNull()) company = *value;
                               std::string country = nonEmptyCountry(company ? company->country : std::nullopt)
                                                         .value_or(nonEmptyCountry(user ? user->country : std::nullopt)
                                                                       .value_or("NZ"));
                               std::shared_ptr<AssessmentCreationService> service =
                                   ref.read(assessmentCreationServiceProvider);
                               vondi::Json defaults = co_await service->loadDefaultConfigs(country);
                               defaults["country"] = country;
                               co_return defaults;
                           })
        .autoDispose()
        .retry(neverRetryImports);

}  // namespace quillory
