#pragma once

// The signed-in user's company account as the company settings read it: the
// account of the first of the user's roles that refers to a company.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"

#include <vector>

namespace vondi {

// The first role, in the server's order, whose account is a company; null when none is.
UserRolePtr firstCompanyRole(const std::vector<UserRolePtr>& roles);

// The company or null; read the signed-in user once, never watch it.
class AccountCompanyNotifier : public engine::AsyncNotifier<UserPtr> {
public:
    // Loading, then the company or the error; never fails.
    engine::Future<void> refresh();

protected:
    engine::Future<UserPtr> build() override;

private:
    engine::Future<UserPtr> load();
};

// Disposed when unwatched; ends with the user scope.
extern const engine::AsyncNotifierProvider<AccountCompanyNotifier> accountCompanyProvider;

}  // namespace vondi
