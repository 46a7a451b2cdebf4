#pragma once

// What an invitation from a people panel shares.

#include "vondi_common/models/share_invite.h"

#include <string>

namespace vondi {

struct ShareInviteTarget {
    ShareInviteEntityType entityType = ShareInviteEntityType::assessment;
    std::string entityId;
    // Names the entity in the panel's texts ("this assessment").
    std::string label;
};

}  // namespace vondi
