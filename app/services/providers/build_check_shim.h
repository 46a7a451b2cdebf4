#pragma once

// Stand-in for the engine's per-build check until it lands: false once the
// provider whose Ref made it is rebuilt or disposed.

#include "engine/state/ref.h"

#include <memory>

namespace quillory {

class BuildCheckShim {
public:
    explicit BuildCheckShim(const engine::Ref& ref) : stale_(std::make_shared<bool>(false)) {
        ref.onDispose([stale = stale_] { *stale = true; });
    }
    bool current() const { return !*stale_; }

private:
    std::shared_ptr<bool> stale_;
};

}  // namespace quillory
