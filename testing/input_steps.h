#pragma once

// Input as a user gives it, named the way run-fakes' steps and the main-road
// test name it, all through the one input driver (testing/widgets.h):
//   "name"            clicks the named button, or taps the named widget, once drawn
//                     (an entry of an open menu is chosen, a switch flipped)
//                     ("outer/inner": the widget named inner under the one named outer)
//   "name*2"          activates the named widget twice in quick succession (a double tap)
//   "name=text"       types text into the named field (or the first field under
//                     the named widget) in place of what it holds; for a dropdown,
//                     chooses its entry that reads text
//   "@x:y" or "@x,y"  taps at that point of the window
//   "@x:y>x:y"        drags from one point to the other
//   "name@x:y"        taps the named widget at those fractions of its width and height
//   "name@x:y->x:y"   drags across the named widget between two such points
//   "hold:Control_L+Tab"  presses the keys (GDK key names) in turn and lets go of
//                     the last only: the others stay held (Control+Tab's switcher stays up)
// A named widget is first scrolled into view, as a user would scroll to it.

#include <chrono>
#include <string>

namespace Gtk {
class Widget;
}

namespace testing_support {

// Scrolls the scrolled windows around widget so that it shows in their middle.
void scrollIntoView(Gtk::Widget& widget);

// Runs one step under root (whose window takes the taps); false when its
// widget is not there or is of the wrong kind. Throws what the input driver
// throws (a press that does not reach its widget, a closed window).
bool runInputStep(const std::string& step, Gtk::Widget& root);

// What an input step set off, waited for once the step is done: made before
// the step, so the requests it sends are seen. Settled means every request
// sent since it was made has its reply's headers (or was dropped), the loop
// and the workers are quiet, and a frame has drawn the result; a reply the
// service holds leaves it unsettled until the limit.
class StepSettle {
public:
    StepSettle();
    // Whether it settled within limit.
    bool wait(Gtk::Widget& root, std::chrono::milliseconds limit);

private:
    unsigned long long sentBefore_;
};

// The text a user reads in a widget: a label's, an entry's or a text view's,
// or the shown labels under it (and the texts widgets draw themselves,
// engine/ui/drawn_text.h) joined with " | ".
std::string shownText(Gtk::Widget& widget);

}  // namespace testing_support
