#pragma once

// Sharing a site visit: the share dialog with the people panel bound to the
// visit's user roles on the server. Everyone in the user's company can see a
// visit already; sharing gives further people access or lets a teammate edit.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}
namespace vondi {
struct InspectionRecord;
}

namespace quillory {

class InspectionApi;

// One open dialog's copy of the visit's user roles; every server reply
// replaces the list, a failure keeps it and reaches the caller.
class InspectionRoster : public std::enable_shared_from_this<InspectionRoster> {
public:
    InspectionRoster(std::shared_ptr<InspectionApi> api, std::string recordId, std::vector<vondi::UserRolePtr> roles);

    const std::vector<vondi::UserRolePtr>& roles() const { return roles_; }

    engine::Future<void> refresh();
    // A user already on the roster has their role changed instead of a second entry.
    engine::Future<void> add(vondi::UserPtr user, vondi::Role role);
    engine::Future<void> update(vondi::UserRolePtr member, vondi::Role role);
    engine::Future<void> remove(vondi::UserRolePtr member);

private:
    static engine::Future<void> replaceWith(std::shared_ptr<InspectionRoster> self,
                                            engine::Future<std::vector<vondi::UserRolePtr>> reply);

    std::shared_ptr<InspectionApi> api_;
    std::string recordId_;
    std::vector<vondi::UserRolePtr> roles_;
};

// Loads the visit's user roles (a failure reaches the caller and no dialog
// opens), then shows the dialog while context is still shown; completes when
// it closes.
engine::Future<void> showInspectionShareDialog(Gtk::Widget& context, engine::Ref ref, vondi::InspectionRecord record);

}  // namespace quillory
