#pragma once

// A set of permissions that lists them in the order they were added.

#include "vondi_common/models/user_role.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quillory {

class PermissionSet {
public:
    PermissionSet() = default;
    PermissionSet(std::initializer_list<vondi::Permission> permissions);

    // Appends the permission unless it is already there; true when added.
    bool add(vondi::Permission permission);
    bool contains(vondi::Permission permission) const;

    bool empty() const { return ordered_.empty(); }
    std::size_t size() const { return ordered_.size(); }
    // In insertion order.
    const std::vector<vondi::Permission>& values() const { return ordered_; }
    auto begin() const { return ordered_.begin(); }
    auto end() const { return ordered_.end(); }

    // Same members, whatever their order.
    bool operator==(const PermissionSet& other) const { return members_ == other.members_; }

private:
    std::vector<vondi::Permission> ordered_;
    std::uint64_t members_ = 0;
};

}  // namespace quillory
