#pragma once

// The small pieces the export dialogs share: labels, tinted icons and buttons.

#include "vondi_common/theme/tokens/argb.h"

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Widget;
}  // namespace Gtk

namespace quillory::export_look {

// A plain-text label (never markup: server texts are shown as they are).
Gtk::Label* label(const std::string& text, const std::string& name, double size, int weight, vondi::Argb color);
Gtk::Widget* icon(const char* name, int size, vondi::Argb color);
// A filled primary button, or an outlined/plain one.
Gtk::Button* button(const std::string& text, const std::string& name, bool filled, Gtk::Widget& themed);

// A modal card on the nearest dialog layer: closed completes when it closes
// either way (a tap outside, Escape, close(), its opener going); at once
// without a layer. content is managed and unparented.
struct ExportEntry {
    engine::Future<void> closed;
    std::function<void()> close;
};
ExportEntry openExportEntry(Gtk::Widget& opener, Gtk::Widget& content, const std::string& name, int width);

}  // namespace quillory::export_look
