#pragma once

#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace testing_support {

// root and every widget under it, depth first: container children including
// internal ones (hidden stack children, notebook pages and tab labels,
// overlays) and popovers attached to a widget (a menu button's, or one whose
// relative-to widget sits in a window). Rows a list keeps hidden for later
// rows to take over (engine::ui::isKeptRow) are passed by with their children.
std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root);

// Marks a widget, so that a later look tells it from one built afresh at its freed address.
void markWidget(Gtk::Widget& widget, const char* mark);
bool hasMark(const Gtk::Widget& widget, const char* mark);

// The first widget, in widgetTree order, whose set_name() is name or whose
// test keys (engine::ui::setTestKey, addTestKey) is, or nullptr: a name and a key count alike.
Gtk::Widget* findByName(Gtk::Widget& root, std::string_view name);
// Every such widget, in the same order.
std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, std::string_view name);

// The first widget of type W, or nullptr.
template <typename W>
W* findByType(Gtk::Widget& root) {
    for (Gtk::Widget* widget : widgetTree(root)) {
        if (auto* typed = dynamic_cast<W*>(widget)) return typed;
    }
    return nullptr;
}

// The first label whose text (without markup) is text, or nullptr.
Gtk::Label* findLabelByText(Gtk::Widget& root, std::string_view text);

// The offscreen window's pixels, row after row without padding, once the X server has drawn
// everything queued: rounds turns of the loop, each after a display sync.
std::vector<guint8> offscreenPixels(Gtk::OffscreenWindow& window, int rounds = 30);

// A primary press and release where the button is, as tap() gives it.
// Throws std::logic_error when the button (or an ancestor) is insensitive,
// since a user could not click it either, and, as every input, when it is in
// no shown window.
void click(Gtk::Button& button);
// Clicks the button named name under root; throws std::logic_error when there is none.
void click(Gtk::Widget& root, std::string_view name);

// A point in a toplevel window's own coordinates.
struct WindowPoint {
    double x = 0;
    double y = 0;
};

// The one way widget tests give input: pointer, wheel and keyboard events go
// through GTK's own event path (gtk_main_do_event) as the display's would, so
// whatever is under a point of the window receives them: the innermost GDK
// window there that takes the event, then its widget and that widget's
// ancestors until one handles it. Between a press and its release the
// pointer is held by the pressed window (motion and release go there), the
// pointer's crossings from window to window are sent, and keys go to the
// window's focus widget (accelerators and mnemonics included). Each event is
// followed by a pump of the main loop until idle.
//
// An event is never sent to a window that is closed (hidden, destroyed, or
// never shown): the call throws std::logic_error, so the test fails there.
class InputDriver {
public:
    // Drives window, waiting for the display to map it when it was just shown.
    explicit InputDriver(Gtk::Window& window);
    // Drives the toplevel window that widget is in.
    static InputDriver of(Gtk::Widget& widget);
    ~InputDriver();
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;
    InputDriver(InputDriver&& other) noexcept;
    InputDriver& operator=(InputDriver&&) = delete;

    // (x, y) of widget's own allocation as a point of this window; without
    // them, the middle of widget.
    WindowPoint at(Gtk::Widget& widget) const;
    WindowPoint at(Gtk::Widget& widget, double x, double y) const;
    WindowPoint at(Gtk::Widget& widget, WindowPoint own) const;

    void press(WindowPoint point, unsigned button = 1, Gdk::ModifierType modifiers = Gdk::ModifierType(0));
    void move(WindowPoint point);
    void release(WindowPoint point, unsigned button = 1);
    // A press and release at point.
    void click(WindowPoint point, unsigned button = 1, Gdk::ModifierType modifiers = Gdk::ModifierType(0));
    // Presses the primary button at from, moves to to in steps (each step
    // its own motion event) and releases there unless drop is false.
    void drag(WindowPoint from, WindowPoint to, int steps = 4, bool drop = true);
    // Wheel or touchpad scrolling at point: smooth deltas to a window that
    // takes them, else one notch per whole unit; modifiers are held with it
    // (Control for a zoom).
    void scroll(WindowPoint point, double dx, double dy, Gdk::ModifierType modifiers = Gdk::ModifierType(0));

    // One key going down or up; keyval is a GDK key value (GDK_KEY_Tab).
    // Modifier keys stay held from their press to their release: each event
    // carries the modifiers held before it (plus modifiers, for a state no
    // key press made), as the display reports them.
    void keyPress(unsigned keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0));
    void keyRelease(unsigned keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0));
    // A chord: the modifier keys not already held go down (Control, Shift,
    // Alt, Super, in that order), then the key goes down and up, then those
    // modifier keys come up again in reverse.
    void key(unsigned keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0));
    // Releases every modifier key still held.
    void releaseKeys();
    // Each character of text as a key press and release to the focus widget.
    void type(std::string_view text);

    // The pointer grab of a held button is taken away (another program or
    // a popup took the pointer): the pressed window gets a grab-broken
    // event and the buttons count as up, with no release sent.
    void breakGrab();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a press somewhere on widget reaches it: false while something
// (a floating panel, an overlay) lies over all of it.
bool reachable(Gtk::Widget& widget);
// A primary-button press and release on widget through the input driver of
// its window: at its middle, or where nothing covers it when something does
// there (a dialog's card over its scrim).
void tap(Gtk::Widget& widget);

// Focuses the entry and types text into it through the input driver of its
// window, so every keystroke emits changed. Throws std::logic_error when the
// entry is insensitive or not editable.
void typeInto(Gtk::Entry& entry, std::string_view text);
void typeInto(Gtk::Widget& root, std::string_view name, std::string_view text);

// Every test program shares one display, where another program's new window takes
// the focus. While this lives, focus changes from the display are dropped, so a
// popover or switcher that closes when its window loses the focus stays open; a
// case sends its own focus changes straight to the window.
// Drops the display's own pointer crossings, and other programs' claims on the
// primary selection, for the rest of the run; the test entry calls it once the
// display is open.
void dropDisplayCrossings();

// Lets `count` frames of the widget's window be painted, then runs what is ready after
// them: layout and painting a change owes are done then, in a few frames' time rather
// than a fixed real-time wait. Without a realized window it waits the limit out.
// Returns whether the frames came within the limit.
bool letFramesPass(Gtk::Widget& widget, int count = 3, std::chrono::milliseconds limit = std::chrono::milliseconds(120));

class DisplayFocusChangesIgnored {
public:
    DisplayFocusChangesIgnored();
    ~DisplayFocusChangesIgnored();
    DisplayFocusChangesIgnored(const DisplayFocusChangesIgnored&) = delete;
    DisplayFocusChangesIgnored& operator=(const DisplayFocusChangesIgnored&) = delete;
};

}  // namespace testing_support
