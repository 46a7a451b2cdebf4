#pragma once

// What the user reads about an assessment run: when a queued run starts, and
// the message of a failed one.

#include "vondi_common/models/chat/chat_delivery_selection.h"

#include <string>
#include <string_view>

namespace quillory {

// "once every file has finished indexing", "in 5 minutes", "when the current run finishes".
std::string describeDeferredRun(const vondi::ChatDeliverySelection& delivery);

// The "detail" of a braced object in the text; else what follows "Failed to
// ...:" when the text holds "Exception: Failed to"; else the text without its
// first "ClientException: "; else the text. Linear in the text's length.
std::string extractRunErrorMessage(std::string_view error);

}  // namespace quillory
