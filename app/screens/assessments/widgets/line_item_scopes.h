#pragma once

// Two values that views below a subtree look up: the jump from a line item
// to one of its measurements, and whether they sit in the takeoff workspace.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vondi {

struct MeasurementRef;

// Shows the measurement with the other marks of its line item on the same page or photo.
using MeasurementJumpAction = std::function<void(const MeasurementRef& ref, const std::set<std::string>& annotationIds)>;
// Compared by identity: a different action is a different object.
using MeasurementJumpActionPtr = std::shared_ptr<const MeasurementJumpAction>;

class LineItemMeasurementJumpScope : public Gtk::Box {
public:
    // child is shown inside; it may be null.
    explicit LineItemMeasurementJumpScope(Gtk::Widget* child, MeasurementJumpActionPtr onJumpToMeasurement = nullptr);

    // A rebuild with this action: dependants hear of it only when it is another object.
    void setOnJumpToMeasurement(MeasurementJumpActionPtr onJumpToMeasurement);
    const MeasurementJumpActionPtr& onJumpToMeasurement() const { return onJumpToMeasurement_; }

    // The action of the nearest scope at or above context (none without a
    // scope). With onChange, context depends on that scope: onChange runs
    // when its action changes, while context lives (the latest call counts).
    static MeasurementJumpActionPtr maybeOf(Gtk::Widget& context, std::function<void()> onChange = {});

private:
    MeasurementJumpActionPtr onJumpToMeasurement_;
};

// Its presence says that the views below sit in the takeoff workspace.
class TakeoffDetailsHost : public Gtk::Box {
public:
    explicit TakeoffDetailsHost(Gtk::Widget* child);

    // A rebuild tells no dependant: nothing a view reads changes.
    void rebuild() {}

    // Whether a host is at or above context; with onChange, context depends on it.
    static bool isAvailable(Gtk::Widget& context, std::function<void()> onChange = {});
};

}  // namespace vondi
