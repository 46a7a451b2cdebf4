#pragma once

// The box the user drags out while creating a damage item.

#include "app/screens/assessments/widgets/bounding_box_painter.h"

namespace vondi {

class CreatingBoxPainter {
public:
    CreatingBoxPainter(BoxPoint start, BoxPoint current) : start_(start), current_(current) {}

    void paint(cairo_t* cr, double width, double height) const;
    bool shouldRepaint(const CreatingBoxPainter& previous) const {
        return previous.start_ != start_ || previous.current_ != current_;
    }

private:
    BoxPoint start_;
    BoxPoint current_;
};

}  // namespace vondi
