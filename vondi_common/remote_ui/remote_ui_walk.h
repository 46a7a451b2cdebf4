#pragma once

// A headless consumer of an evaluation: every instance's every argument read
// with every read kind, lists entered, children visited and, when asked,
// every handler fired. What fuzzing and the benchmarks evaluate with.

#include "vondi_common/remote_ui/remote_ui_runtime.h"

#include <cstdint>

namespace vondi {

struct RemoteUiWalkTally {
    std::int64_t instances = 0;
    std::int64_t reads = 0;
    std::int64_t fired = 0;
};

// Walks instance and everything under it; RemoteUiError passes through.
void walkRemoteUiInstance(const RemoteUiInstance& instance, bool fireHandlers, RemoteUiWalkTally& tally);

}  // namespace vondi
