#pragma once

// The signed-in user as the product's holders read it. A holder of one
// user's data is declared `.userScoped()`: the container ends it when another
// user signs in or the user signs out (engine/state/container.h), so it
// writes no "new user" code of its own.

#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/session/auth_controller.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

// The current user's id, read without depending on it.
std::optional<std::string> currentSignedInUserId(const engine::Ref& ref);

// The current user, read without depending on it; null when there is none.
vondi::UserPtr currentSignedInUser(const engine::Ref& ref);

}  // namespace quillory
