#pragma once

// The comments of one task or line item, shared by every thread that shows them.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <string>
#include <utility>
#include <vector>

namespace vondi {

// (include descendants, issue id): with descendants the list also holds the
// comments of every item below, newest first; without, oldest first.
using CommentQuery = std::pair<bool, std::string>;

class CommentNotifier : public engine::AsyncNotifier<std::vector<MessagePtr>, CommentQuery> {
protected:
    engine::Future<std::vector<MessagePtr>> build(const CommentQuery& query) override;
};

// Kept for the container's life, so reopening an item shows the list it had.
extern const engine::AsyncNotifierFamily<CommentNotifier> commentProvider;

}  // namespace vondi
