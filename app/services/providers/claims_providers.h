#pragma once

// Claims: the events of every property on which the signed-in user holds a
// role, loaded once per user, offered whole and in pages of 20.

#include "app/services/providers/record_lists.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <vector>

namespace quillory {

// Kept for the signed-in user: built once per user.
class AllEventsController : public engine::AsyncNotifier<std::vector<vondi::EventPtr>> {
protected:
    engine::Future<std::vector<vondi::EventPtr>> build() override;
};

class PaginatedEventsNotifier : public engine::AsyncNotifier<PaginatedEventsResult> {
public:
    // Page 0 again; never fails (a failure becomes the error state).
    engine::Future<void> refresh();
    engine::Future<void> loadNextPage();
    engine::Future<void> loadPreviousPage();

protected:
    engine::Future<PaginatedEventsResult> build() override;

private:
    engine::Future<void> moveTo(std::int64_t page);
};

extern const engine::AsyncNotifierProvider<AllEventsController> allEventsControllerProvider;
extern const engine::FutureProvider<std::vector<vondi::EventPtr>> eventsProvider;
extern const engine::AsyncNotifierProvider<PaginatedEventsNotifier> paginatedEventsProvider;

}  // namespace quillory
