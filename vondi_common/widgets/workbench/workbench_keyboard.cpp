#include "vondi_common/widgets/workbench/workbench_keyboard.h"

#include <map>

namespace vondi {

namespace {

struct WorkbenchHeldKeys {
    // hardware keycode -> its symbol when pressed
    std::map<guint16, guint> held;
    // The press being handled was of a key already down.
    const GdkEventKey* repeatEvent = nullptr;
    guint modifierState = 0;
};

WorkbenchHeldKeys& workbenchHeldKeys() {
    static auto* keys = new WorkbenchHeldKeys();
    return *keys;
}

guint keyboardModifierMaskOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R: return GDK_CONTROL_MASK;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R: return GDK_SHIFT_MASK;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R: return GDK_MOD1_MASK;
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R: return GDK_META_MASK | GDK_SUPER_MASK;
        default: return 0;
    }
}

constexpr guint kKeyboardTrackedModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK;

gboolean keyboardRecordKeyEvent(GtkWidget*, GdkEventKey* event, gpointer) {
    auto& keys = workbenchHeldKeys();
    const guint mask = keyboardModifierMaskOf(event->keyval);
    // The event's state is the modifiers held before this key changed.
    guint state = event->state & kKeyboardTrackedModifiers;
    if (event->type == GDK_KEY_PRESS) {
        const bool repeat = keys.held.contains(event->hardware_keycode);
        keys.repeatEvent = repeat ? event : nullptr;
        keys.held[event->hardware_keycode] = event->keyval;
        state |= mask;
    } else {
        keys.held.erase(event->hardware_keycode);
        if (mask) {
            bool otherHeld = false;
            for (const auto& [code, keyval] : keys.held) otherHeld = otherHeld || (keyboardModifierMaskOf(keyval) & mask);
            if (!otherHeld) state &= ~mask;
        }
    }
    keys.modifierState = state;
    return FALSE;
}

gboolean keyboardRecordFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
    WorkbenchKeyboard::reset();
    return FALSE;
}

}  // namespace

void WorkbenchKeyboard::follow(GtkWidget* window) {
    GObject* object = G_OBJECT(window);
    if (g_object_get_data(object, "vondi-workbench-keyboard")) return;
    g_object_set_data(object, "vondi-workbench-keyboard", GINT_TO_POINTER(1));
    g_signal_connect(object, "key-press-event", G_CALLBACK(keyboardRecordKeyEvent), nullptr);
    g_signal_connect(object, "key-release-event", G_CALLBACK(keyboardRecordKeyEvent), nullptr);
    g_signal_connect(object, "focus-out-event", G_CALLBACK(keyboardRecordFocusOut), nullptr);
}

WorkbenchModifiers WorkbenchKeyboard::modifiers() {
    const guint state = workbenchHeldKeys().modifierState;
    return {.control = (state & GDK_CONTROL_MASK) != 0,
            .alt = (state & GDK_MOD1_MASK) != 0,
            .meta = (state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
            .shift = (state & GDK_SHIFT_MASK) != 0};
}

bool WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier modifier) {
    const auto held = modifiers();
    return modifier == WorkbenchSwitcherModifier::control ? held.control : held.alt;
}

bool WorkbenchKeyboard::isRepeat(const GdkEventKey& event) { return workbenchHeldKeys().repeatEvent == &event; }

guint WorkbenchKeyboard::positionSymbol(const GdkEventKey& event) {
    guint keyval = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(event.window ? gdk_window_get_display(event.window)
                                                                : gdk_display_get_default());
    if (keymap && gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, GdkModifierType(0), 0, &keyval,
                                                      nullptr, nullptr, nullptr)) {
        return keyval;
    }
    return event.keyval;
}

void WorkbenchKeyboard::reset() {
    auto& keys = workbenchHeldKeys();
    keys.held.clear();
    keys.repeatEvent = nullptr;
    keys.modifierState = 0;
}

}  // namespace vondi
