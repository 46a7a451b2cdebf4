#pragma once

// Small pieces the memory views share: labels cut to a number of lines,
// icons, CSS colours, the card face and the hover preview a card opens.

#include <cstdint>
#include <memory>
#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {

struct MemoryCardTexts;

namespace memory_widgets {

// A plain-text label (never markup) of at most `lines` lines, ellipsised.
Gtk::Label* textLabel(const std::string& text, const std::string& name, int lines = 1);
// A managed Material icon.
Gtk::Widget* icon(const char* name, int size);
// "rgba(r,g,b,a)" of an ARGB colour with its alpha scaled by opacity.
std::string cssColor(std::uint32_t argb, double opacity = 1.0);

class HoverPreview;

// The previews of one grid. While the grid scrolls, or a search changes its
// cards, under a still pointer, no preview opens or closes as cards pass under it:
// the open one closes when the grid moves, and the card under the pointer
// opens its own once the grid has rested.
class HoverGate {
public:
    HoverGate();
    ~HoverGate();
    HoverGate(const HoverGate&) = delete;
    HoverGate& operator=(const HoverGate&) = delete;

    // The grid scrolled, or a search changed its cards.
    void moved();
    bool moving() const;

private:
    friend class HoverPreview;
    struct State;
    std::unique_ptr<State> state_;
};

// Makes the pointer over card show content as markdown in the overlay layer,
// placed by placeMemoryPreview; the preview goes when the pointer leaves or
// the card goes. The gate may be null (previews open at once).
void attachMarkdownHoverPreview(Gtk::Widget& card, std::string content, std::shared_ptr<HoverGate> gate);

// A memory card's texts drawn in one widget, with the host's tag component
// (may be null) after the origin chip and the footer's action (may be null)
// right of "Updated …"; both managed, as is the face.
Gtk::Widget* memoryCardFace(MemoryCardTexts texts, Gtk::Widget* tags, Gtk::Widget* action);
// The texts a face shows; null for another widget.
const MemoryCardTexts* memoryCardFaceTexts(const Gtk::Widget& widget);

}  // namespace memory_widgets

}  // namespace vondi
