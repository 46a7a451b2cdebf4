#include "app/services/providers/signed_in_user.h"

#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"

namespace quillory {

namespace {

std::optional<std::string> userIdOf(const engine::AsyncValue<vondi::UserPtr>& state) {
    const vondi::UserPtr* user = state.valueOrNull();
    if (!user || !*user) return std::nullopt;
    return (*user)->id;
}

}  // namespace

std::optional<std::string> watchSignedInUserId(const engine::Ref& ref) {
    return ref.watch(vondi::authControllerProvider.select(&userIdOf));
}

std::optional<std::string> readSignedInUserId(const engine::Ref& ref) {
    return userIdOf(ref.read(vondi::authControllerProvider));
}

}  // namespace quillory
