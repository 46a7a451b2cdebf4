#pragma once

#include "engine/async/future.h"

#include <string>

namespace quillory {

// Puts text on the desktop clipboard as plain text.
engine::Future<void> copyToClipboard(std::string text);

}  // namespace quillory
