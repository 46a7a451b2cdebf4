#pragma once

// Stand-ins for the engine's per-build check and keep-alive link until they
// land in engine/state.

#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <utility>

namespace quillory {

// False once the provider whose Ref made it is rebuilt or disposed.
class BuildCheckShim {
public:
    explicit BuildCheckShim(const engine::Ref& ref) : stale_(std::make_shared<bool>(false)) {
        ref.onDispose([stale = stale_] { *stale = true; });
    }
    bool current() const { return !*stale_; }

private:
    std::shared_ptr<bool> stale_;
};

// Holds a provider alive until destroyed (or closed).
class KeepAliveShim {
public:
    explicit KeepAliveShim(std::function<void()> release) : release_(std::move(release)) {}
    KeepAliveShim(KeepAliveShim&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    KeepAliveShim& operator=(KeepAliveShim&&) = delete;
    KeepAliveShim(const KeepAliveShim&) = delete;
    KeepAliveShim& operator=(const KeepAliveShim&) = delete;
    ~KeepAliveShim() { close(); }

    void close() {
        if (auto release = std::exchange(release_, nullptr)) release();
    }

private:
    std::function<void()> release_;
};

}  // namespace quillory
