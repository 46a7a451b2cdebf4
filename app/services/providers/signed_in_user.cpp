#include "app/services/providers/signed_in_user.h"

#include "vondi_common/models/user.h"

namespace quillory {

std::optional<std::string> signedInUserId(const engine::AsyncValue<vondi::UserPtr>& auth) {
    const vondi::UserPtr* user = auth.valueOrNull();
    if (!user || !*user) return std::nullopt;
    return (*user)->id;
}

std::optional<std::string> currentSignedInUserId(const engine::Ref& ref) {
    return signedInUserId(ref.read(vondi::authControllerProvider));
}

vondi::UserPtr currentSignedInUser(const engine::Ref& ref) {
    const vondi::UserPtr* user = ref.read(vondi::authControllerProvider).valueOrNull();
    return user ? *user : nullptr;
}

}  // namespace quillory
