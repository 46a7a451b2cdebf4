#pragma once

// The rail's page tiles: a 3:4 tile drawing the page's render (or the
// placeholder bars), the stored thumbnail for the first page, and the badges.

#include "app/screens/assessments/tender/widgets/page_navigator.h"

#include <gtkmm/eventbox.h>

namespace Gtk {
class Label;
class Overlay;
}

namespace vondi {
class CardSurface;
}

namespace quillory {

namespace rail_glyphs {
inline constexpr char32_t kSheet = 0xE157;  // sheet
}

class PageNavigator::Tile : public Gtk::EventBox {
public:
    Tile(PageNavigator& rail, int page, bool compact);
    int page() const { return page_; }
    void setSelected(bool selected);
    // The render for this tile arrived.
    void renderArrived();

private:
    class Canvas;
    PageNavigator& rail_;
    int page_;
    bool compact_;
    vondi::CardSurface* frame_ = nullptr;
    Gtk::Label* number_ = nullptr;
    Canvas* canvas_ = nullptr;
};

}  // namespace quillory
