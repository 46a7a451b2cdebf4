/*
 * Each permission is kept twice: as a bit in a 64-bit mask that answers membership and equality
 * without a search, and in a vector that keeps insertion order; add updates both, so they agree.
 */
#include "app/core/permissions/permission_set.h"

#include <array>
#include <type_traits>

namespace quillory {
namespace {

std::uint64_t permissionBit(vondi::Permission permission) {
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(vondi::Permission::values())>> <= 64,
                  "one bit per permission");
    // The operand is 64 bits wide because shifting a 32-bit int by 32 or more is undefined.
    return std::uint64_t{1} << static_cast<unsigned>(permission);
}

}  // namespace

PermissionSet::PermissionSet(std::initializer_list<vondi::Permission> permissions) {
    for (vondi::Permission permission : permissions) add(permission);
}

bool PermissionSet::add(vondi::Permission permission) {
    const std::uint64_t bit = permissionBit(permission);
    if (members_ & bit) return false;
    members_ |= bit;
    ordered_.push_back(permission);
    return true;
}

bool PermissionSet::contains(vondi::Permission permission) const { return (members_ & permissionBit(permission)) != 0; }

}  // namespace quillory
