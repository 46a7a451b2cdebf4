#pragma once

// The signed-in user's id as holders depend on it: watching it rebuilds a
// holder when another user signs in (or everybody signs out), and a reply
// that arrives for the previous user can be told apart.

#include "engine/state/ref.h"

#include <optional>
#include <string>

namespace quillory {

// Watches the id (not the whole user record) from inside a build.
std::optional<std::string> watchSignedInUserId(const engine::Ref& ref);
// Reads it once without depending on it.
std::optional<std::string> readSignedInUserId(const engine::Ref& ref);

}  // namespace quillory
