#pragma once

// The keyboard as the workbench's keys see it. GTK 3 key events carry no
// repeat flag and no reliable "held now" state, so every window a workbench
// sits in feeds one record of the keys held down: a press of a key already
// down is a repeat, and the modifiers held now come from here (tests drive it
// with synthesized key events like any others). Focus loss clears it.

#include <gtk/gtk.h>

namespace vondi {

enum class WorkbenchSwitcherModifier { control, alt };

struct WorkbenchModifiers {
    bool control = false;
    bool alt = false;
    bool meta = false;  // Meta or Super
    bool shift = false;
    bool none() const { return !control && !alt && !meta && !shift; }
};

class WorkbenchKeyboard {
public:
    // Starts feeding the record from window's key and focus events, once per
    // window; handlers connected afterwards see the record already updated.
    static void follow(GtkWidget* window);

    static WorkbenchModifiers modifiers();
    // Either key of that modifier is held.
    static bool isPressed(WorkbenchSwitcherModifier modifier);
    // Whether the key press being handled now is a repeat of a held key.
    static bool isRepeat(const GdkEventKey& event);
    // The key's unmodified symbol (its position on the keyboard): F-keys and
    // arrows match by this whatever modifier is held.
    static guint positionSymbol(const GdkEventKey& event);
    // Forgets every held key (focus loss does this).
    static void reset();
};

}  // namespace vondi
