#pragma once

// How a trigger's edit dialog asks when it runs.

#include <string_view>

namespace vondi {

enum class TriggerTimingMode { delay };

std::string_view triggerTimingModeName(TriggerTimingMode mode);

}  // namespace vondi
