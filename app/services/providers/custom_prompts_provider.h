#pragma once

// The user's saved prompts for assessment runs.

#include "app/models/custom_prompt.h"
#include "engine/state/state.h"

#include <vector>

namespace quillory {

// GET "/go-api/custom-prompts"; a reply without "customPrompts" is an empty
// list. Kept until invalidated, scoped to the signed-in user.
extern const engine::FutureProvider<std::vector<CustomPrompt>> customPromptsProvider;

}  // namespace quillory
