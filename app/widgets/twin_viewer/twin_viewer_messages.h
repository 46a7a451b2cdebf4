#pragma once

// The objects the 3D model page posts to its handler, each by its "type",
// decoded and handed to the host's callbacks. Nothing here needs the web view.

#include "app/widgets/twin_viewer/twin_viewer_bridge.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace quillory {

// One posted body. A non-object, a type not handled or a message that does not
// decode calls nothing; no decoding failure leaves this function. A selection
// message sets lastSelectedGuid to its guid, or clears it when it does not decode.
void handleTwinViewerMessage(const vondi::Json& message, const TwinModelInputs& inputs,
                             std::optional<std::string>& lastSelectedGuid);

}  // namespace quillory
