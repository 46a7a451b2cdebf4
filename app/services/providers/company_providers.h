#pragma once

// The signed-in user's company: the account itself (its tax defaults feed the
// assessment screens), the user's role on it and its members. All three are
// disposed when unwatched and end with the user scope.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/settings/providers/account_company_provider.h"

#include <vector>

namespace quillory {

// The company, or null; reads the signed-in user once without depending on it.
// The settings' holder under a provider of its own.
using CompanyNotifier = vondi::AccountCompanyNotifier;
extern const engine::AsyncNotifierProvider<CompanyNotifier> companyProvider;

// The first role on a company account; depends on the sign-in state.
extern const engine::FutureProvider<vondi::UserRolePtr> companyRoleProvider;

// The company's members as it stood when computed; a refusal (403) is an empty list.
extern const engine::FutureProvider<std::vector<vondi::UserRolePtr>> companyMembersProvider;

}  // namespace quillory
