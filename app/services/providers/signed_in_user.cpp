#include "app/services/providers/signed_in_user.h"

#include "vondi_common/models/user.h"

namespace quillory {

std::optional<std::string> currentSignedInUserId(const engine::Ref& ref) {
    return vondi::signedInUserIdOf(ref.read(vondi::authControllerProvider));
}

vondi::UserPtr currentSignedInUser(const engine::Ref& ref) {
    const vondi::UserPtr* user = ref.read(vondi::authControllerProvider).valueOrNull();
    return user ? *user : nullptr;
}

}  // namespace quillory
