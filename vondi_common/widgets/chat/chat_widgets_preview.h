#pragma once

// The full-size view of a chat image attachment: an overlay dialog with the
// image fitted into a pan-and-zoom area.

#include "engine/async/future.h"

#include <utility>

namespace Gtk {
class Widget;
}

namespace vondi {

struct ChatAttachment;

// The dialog box's size on a window of this size.
std::pair<int, int> chatImagePreviewSize(int windowWidth, int windowHeight);

inline constexpr double kChatPreviewMinZoom = 0.5;
inline constexpr double kChatPreviewMaxZoom = 5.0;

// Completes when the dialog closes, or at once when the attachment has no decodable image.
engine::Future<void> showChatImagePreview(Gtk::Widget& context, ChatAttachment attachment);

}  // namespace vondi
