#pragma once

// What needs the user's attention, per project (or across projects) and
// day-rail scope. Task and project writes invalidate the whole family.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <optional>
#include <string>
#include <utility>

namespace vondi {

// (project id or none for every project, scope text)
using OvrinAttentionKey = std::pair<std::optional<std::string>, std::string>;

// Stands in until the attention results land; nothing reads it yet.
struct OvrinAttention {};

extern const engine::FutureProviderFamily<OvrinAttention, OvrinAttentionKey> ovrinAttentionProvider;

}  // namespace vondi
