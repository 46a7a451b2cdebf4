/*
 * Forwards to the clipboard plugin, moving the text in and returning its future.
 */
#include "app/core/send_from/clipboard_copy.h"

#include "plugins/clipboard/client/clipboard.h"

#include <utility>

namespace quillory {

engine::Future<void> copyToClipboard(std::string text) { return clipboard::setText(std::move(text)); }

}  // namespace quillory
