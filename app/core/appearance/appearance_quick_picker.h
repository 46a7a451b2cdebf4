#pragma once

// The appearance quick picker of the app bar's utility actions and the
// mobile appearance dialog of the navigation drawer: theme mode, accent
// swatches, gradient presets and a custom gradient builder, written through
// the product's preferences and theme controllers.

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// The 32 x 32 palette button named "appearance_quick_picker" (Gtk::manage'd,
// shown); pressing it opens the appearance popover anchored to it.
Gtk::Widget* makeAppearanceQuickPicker(const engine::Ref& ref);

// Shows the appearance choices as a dialog ("mobile_appearance_dialog") in the
// overlay layer above opener. opener only finds that layer: the dialog stays
// open when opener goes away (the drawer closes itself before calling this).
// ref must still be live when called; nothing happens without a layer.
void showMobileAppearanceDialog(const engine::Ref& ref, Gtk::Widget& opener);

}  // namespace quillory
