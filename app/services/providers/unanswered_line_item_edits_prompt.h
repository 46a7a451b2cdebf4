#pragma once

// The signed-in user's record of unanswered line-item edits: kept for them
// while they are signed in and, the first time they are seen in a run, what
// an earlier run left is compared with the service and each edit it does not
// hold is put to the user (send it again, or discard it).

#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"

namespace quillory {

// Called on every change of the signed-in user. The dialogs open over the
// overlay layer at or above context.
engine::Future<void> followUnansweredLineItemEdits(engine::Ref ref, WidgetHandle context);

}  // namespace quillory
