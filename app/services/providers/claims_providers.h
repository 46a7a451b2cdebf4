#pragma once

// Claims: the events of every property on which the signed-in user holds a
// role, loaded once per user, offered whole and in pages of 20.

#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillory {

struct PaginationState {
    std::int64_t currentPage = 0;
    std::int64_t pageSize = 20;
    bool hasNextPage = false;
    // Events known so far: the pages before, this page, and one more when a next page exists.
    std::int64_t totalCount = 0;
};

struct PaginatedEventsResult {
    std::vector<vondi::EventPtr> events;
    PaginationState pagination;
    bool isLoading = false;

    PaginatedEventsResult copyWith(std::optional<std::vector<vondi::EventPtr>> events = std::nullopt,
                                   std::optional<bool> isLoading = std::nullopt) const;
};

// An events reply: the object's "events" (missing means none), only object
// entries. Throws on a body that is not an object or an event of the wrong shape.
std::vector<vondi::EventPtr> decodeEventList(const vondi::Json& body);

// Page `page` (from 0) of a list: up to 20 events and whether more follow.
PaginatedEventsResult eventsPage(const std::vector<vondi::EventPtr>& all, std::int64_t page);

// Kept for the run; built again, and only then, when the signed-in user changes.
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
// Fails with "User not authenticated" while nobody is signed in.
extern const engine::FutureProvider<std::vector<vondi::EventPtr>> eventsProvider;
extern const engine::AsyncNotifierProvider<PaginatedEventsNotifier> paginatedEventsProvider;

}  // namespace quillory
