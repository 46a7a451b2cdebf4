#pragma once

// The full-size view of a chat image attachment: an overlay dialog with the
// image fitted into a pan-and-zoom area.

#include "engine/async/future.h"

#include <memory>
#include <string>
#include <utility>

typedef struct _GdkPixbuf GdkPixbuf;

namespace Gtk {
class Widget;
}

namespace vondi {

struct ChatAttachment;

// The image in bytes, decoded on a worker; none for bytes that are no image or
// that declare more pixels than the shared cap. The result lets go of its
// image wherever it is dropped, so a view gone mid-decode leaks nothing.
engine::Future<std::shared_ptr<GdkPixbuf>> decodeChatImageOnWorker(std::string bytes);

// The dialog box's size on a window of this size.
std::pair<int, int> chatImagePreviewSize(int windowWidth, int windowHeight);

inline constexpr double kChatPreviewMinZoom = 0.5;
inline constexpr double kChatPreviewMaxZoom = 5.0;

// Completes when the dialog closes, or at once when the attachment has no decodable image.
engine::Future<void> showChatImagePreview(Gtk::Widget& context, ChatAttachment attachment);

}  // namespace vondi
