#pragma once

// A windowless control inside a row frame: the frame's own input window takes
// the presses and the hover over it and hands them on, so the control needs no
// input window of its own in every row.

namespace quillory {

class LineItemFrameControl {
public:
    virtual ~LineItemFrameControl() = default;
    // The pointer is over the control (or left it).
    virtual void framePointerOver(bool over) = 0;
    // The primary button is held down on the control (or let go).
    virtual void framePressed(bool pressed) = 0;
    // A press and release on the control. The control may be gone afterwards.
    virtual void frameTapped() = 0;
    // False for a control that only lights under the pointer: a press on it is the row's.
    virtual bool frameTakesPresses() const { return true; }
};

}  // namespace quillory
