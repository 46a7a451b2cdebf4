// On its own so that the tool timeline's texts can be built without the session controller.
#include "vondi_common/providers/chat/subagent_runtime.h"

namespace vondi {

std::string DelegateLaneIdentity::fullName() const {
    const std::string name = promptName ? *promptName : agentType ? *agentType : std::string("subagent");
    if (teammateId && *teammateId != name) return name + " \u00b7 " + *teammateId;
    return name;
}

}  // namespace vondi
