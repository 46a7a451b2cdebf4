#pragma once

// The review questions on an assessment's drawing marks, fetched again
// whenever measurements or line items change, and the answer to one.

#include "app/models/review_item.h"
#include "app/services/api/review_items_api.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <string>
#include <vector>

namespace quillory {

// Keyed by assessment id; follows the measurement and line-item counters and
// is dropped when unwatched. A failed fetch is its error state.
extern const engine::FutureProviderFamily<std::vector<ReviewItem>, std::string> reviewItemsProvider;

// Answers the item for its marks, in order. A real answer that applied
// anything reloads the assessment's line items and detail and raises both
// counters once. Errors of the call reach the caller.
engine::Future<ReviewAnswerResult> answerReviewItem(engine::Ref ref, std::string assessmentId, vondi::Json facts,
                                                    ReviewItem item, bool preview);

}  // namespace quillory
