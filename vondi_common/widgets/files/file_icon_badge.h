#pragma once

// The small square type badge of file lists: the glyph at half the size on a
// 10 % tint of its colour, corners rounded by a quarter of the size.

#include <gtkmm/drawingarea.h>

#include <cstdint>

namespace vondi {

class FileIconBadge : public Gtk::DrawingArea {
public:
    // color is 0xAARRGGBB; size in logical pixels.
    FileIconBadge(char32_t icon, std::uint32_t color, int size);

    char32_t icon() const { return icon_; }
    std::uint32_t color() const { return color_; }
    int size() const { return size_; }
    // Another type's glyph and colour at the same size: only a redraw.
    void show(char32_t icon, std::uint32_t color);
    // Fills its whole allocation with fill under the badge (a preview's
    // placeholder), so no box is needed around it.
    void setSurface(std::uint32_t fill);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    char32_t icon_;
    std::uint32_t color_;
    int size_;
    std::uint32_t surface_ = 0;
};

}  // namespace vondi
