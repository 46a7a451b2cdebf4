#pragma once

// The signed-in user as the product's holders depend on it. Signing out does
// not replace the state container, so a holder kept for the container's life
// must not go on showing one user's data to the next: it depends on the
// user's id, drops its value the moment another user signs in (or out), and
// drops replies that arrive for the previous user.

#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/session/auth_controller.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

// None while nobody is signed in or the sign-in state is still loading.
std::optional<std::string> signedInUserId(const engine::AsyncValue<vondi::UserPtr>& auth);

// The user's id as a listenable: wakes only when another user signs in or out.
inline auto signedInUserIdListenable() { return vondi::authControllerProvider.select(&signedInUserId); }

// The current user's id, read without depending on it.
std::optional<std::string> currentSignedInUserId(const engine::Ref& ref);

// The current user, read without depending on it; null when there is none.
vondi::UserPtr currentSignedInUser(const engine::Ref& ref);

// An asynchronous holder kept across sign-ins.
template <typename S>
class UserScopedNotifier : public engine::AsyncNotifier<S> {
protected:
    // Called first in build: depends on the user's id and gives it. When
    // another user signs in or out, the value is cleared at once (a reload
    // would otherwise keep showing it beside the loading state).
    std::optional<std::string> dependOnUser() {
        std::optional<std::string> id = this->ref().watch(signedInUserIdListenable());
        // The cleanup of this build runs as soon as the id changes, before
        // the rebuild (which would keep the value beside its loading state).
        std::weak_ptr<engine::NotifierBase> weak = this->weak_from_this();
        this->ref().onDispose([weak, id] {
            auto self = std::static_pointer_cast<UserScopedNotifier>(weak.lock());
            if (!self || !self->mounted() || self->userIdNow() == id) return;
            self->setState(engine::AsyncValue<S>::loading());
        });
        return id;
    }

    // Still alive, and the same user is signed in as when the work began.
    bool stillFor(const std::optional<std::string>& userId) const {
        return this->mounted() && currentSignedInUserId(this->ref()) == userId;
    }

    std::optional<std::string> userIdNow() const { return currentSignedInUserId(this->ref()); }
};

}  // namespace quillory
