#pragma once

// What the signed-in user may do as a whole: the roles they hold on any
// record, with their user type as a fallback. Screens use it to decide what to
// offer; the backend decides what is allowed.

#include "app/core/permissions/permission_set.h"
#include "engine/state/providers.h"

namespace quillory {

// State: the permission set of the signed-in user; empty while nobody is
// signed in. Rebuilt on every change of the sign-in state.
class RbacController : public engine::Notifier<PermissionSet> {
protected:
    PermissionSet build() override;
};

extern const engine::NotifierProvider<RbacController> rbacControllerProvider;

// Whether the permission set holds editAssessments.
bool canEditAssessments(engine::Ref& ref);
extern const engine::Provider<bool> canEditAssessmentsProvider;

}  // namespace quillory
