#pragma once

// Stand-in for the engine's per-build check until it lands.

#include "engine/state/state.h"

#include <memory>

namespace quillory {

class BuildCheckShim {
public:
    explicit BuildCheckShim(std::shared_ptr<bool> live) : live_(std::move(live)) {}
    bool current() const { return *live_; }

private:
    std::shared_ptr<bool> live_;
};

inline BuildCheckShim currentBuildOf(const engine::Ref& ref) {
    auto live = std::make_shared<bool>(true);
    ref.onDispose([live] { *live = false; });
    return BuildCheckShim(live);
}

}  // namespace quillory
