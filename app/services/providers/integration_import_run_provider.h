#pragma once

// Job imports from connected job-management systems: the live progress of one
// import run, which run each integration follows, the enabled accounts of an
// integration and the defaults given to imported assessments.

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

struct IntegrationImportRunKey {
    std::string integrationId;
    std::string runId;

    using OwnsItsData = void;  // a family key
    bool operator==(const IntegrationImportRunKey&) const = default;
    std::size_t hash() const;
    std::string toString() const { return "(" + integrationId + ", " + runId + ")"; }
};

// The latest snapshot of one run. It reads the run at once and again 2 s after
// each active reply; the first ended snapshot or a failed read ends it (the
// value, or the error beside the last value, stays).
class IntegrationImportRunNotifier
    : public engine::AsyncNotifier<vondi::IntegrationImportRun, IntegrationImportRunKey> {
public:
    // True once the run ended or a read failed: no further read will come.
    bool ended() const;

protected:
    engine::Future<vondi::IntegrationImportRun> build(const IntegrationImportRunKey& key) override;

private:
    struct Polling;
    static engine::Future<void> pollAgain(std::weak_ptr<engine::NotifierBase> weak, std::shared_ptr<Polling> polling,
                                          IntegrationImportRunKey key);
    static void scheduleNext(const std::shared_ptr<engine::NotifierBase>& self, const std::shared_ptr<Polling>& polling,
                             const IntegrationImportRunKey& key, const vondi::IntegrationImportRun& run);
    engine::Future<vondi::IntegrationImportRun> fetch(IntegrationImportRunKey key);

    std::shared_ptr<Polling> polling_;
};

// Disposed when unwatched; never retried.
extern const engine::AsyncNotifierFamily<IntegrationImportRunNotifier> integrationImportRunProvider;

// Integration id → the run id followed for it; in memory, for the signed-in
// user only: the next user never sees or polls an earlier user's runs.
class ActiveIntegrationImportRuns : public engine::Notifier<std::map<std::string, std::string>> {
public:
    void follow(const std::string& integrationId, const std::string& runId);
    void clear(const std::string& integrationId);

protected:
    std::map<std::string, std::string> build() override { return {}; }
};

extern const engine::NotifierProvider<ActiveIntegrationImportRuns> activeIntegrationImportRunsProvider;

// Keyed by integration id: its enabled instances, following the integrations state.
extern const engine::ProviderFamily<std::vector<vondi::IntegrationPtr>, std::string>
    enabledIntegrationInstancesProvider;

// The default settings of imported assessments, with "country" added (the
// company's, else the user's, else "NZ"). Disposed when unwatched; never retried.
extern const engine::FutureProvider<vondi::Json> importAssessmentDefaultsProvider;

}  // namespace quillory
