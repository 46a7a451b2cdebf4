#pragma once

// The rail's page tiles: a 3:4 tile drawing the page's render (or the
// placeholder bars), the stored thumbnail for the first page, and the badges.

#include "app/screens/assessments/tender/widgets/page_navigator.h"

#include <gtkmm/overlay.h>

#include <optional>
#include <string>

namespace quillory {

namespace rail_glyphs {
inline constexpr char32_t kSheet = 0xE157;  // sheet
}

// One tile is two widgets (a portrait overlay and the canvas drawing the card,
// the picture and the badges), so two hundred of them build quickly.
class PageNavigator::Tile : public Gtk::Overlay {
public:
    Tile(PageNavigator& rail, int page, bool compact);
    int page() const { return page_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // The name badge drawn at the bottom left, when there is one.
    const std::optional<std::string>& nameBadge() const { return badgeName_; }
    // The render for this tile arrived.
    void renderArrived();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

private:
    class Canvas;
    PageNavigator& rail_;
    int page_;
    bool selected_ = false;
    std::optional<std::string> badgeName_;
    Canvas* canvas_ = nullptr;
};

}  // namespace quillory
