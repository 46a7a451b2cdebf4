#pragma once

// A tile's plain texts drawn in one widget: lines of texts and chips, each
// shaped once and kept, laid out at the width given. A page holds forty
// tiles, and a label per text cost most of styling and laying them out.

#include "vondi_common/theme/app_theme.h"

#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Where a text shows in a row that switches between its wide and narrow layouts.
enum class TileTextShown { always, wideOnly, narrowOnly };

struct TileText {
    // Names the text for tests, as a label's widget name would.
    std::string name;
    // Plain text, never markup. An empty one takes no room.
    std::string text;
    TextStyle style{};
    Argb ink = 0;
    // A chip: the text on a rounded fill, 6 px either side, at least 18 high.
    std::optional<Argb> fill{};
    std::optional<Argb> border{};
    double borderWidth = 0;
    double radius = 8;
    // A column's width, wider only for a text that needs more (never cut); 0: the
    // text's own width, cut with an ellipsis to the room left.
    int width = 0;
    float xalign = 0;
    // Kept whole: the line's other texts give way first.
    bool whole = false;
    // A text that gives way wraps onto at most this many lines before its ellipsis.
    int lines = 1;
    TileTextShown shown = TileTextShown::always;
};

struct TileTextLine {
    std::vector<TileText> texts;
    // Between the texts of the line.
    int gap = 4;
    // The texts flow onto further lines, lineGap apart, instead of giving way.
    bool wraps = false;
    int lineGap = 2;
};

// What a test or an assistive tool reads of a drawn text.
struct TileTextPlace {
    std::string name;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class TileTextField : public Gtk::DrawingArea {
public:
    // spacing: between the lines shown.
    TileTextField(std::vector<TileTextLine> lines, int spacing);
    ~TileTextField() override;

    // The row's layout: wide-only or narrow-only texts show or go.
    void setNarrow(bool narrow);
    // Another text under name (a card shown for another file); the others keep their shaping.
    void setText(std::string_view name, const std::string& text);
    // Whether any text is shown (a field of nothing takes no room).
    bool hasShownText() const;
    // The text under name, when the row's layout shows it (an empty one too); none otherwise.
    std::optional<std::string> shownText(std::string_view name) const;
    // The shown texts as last laid out, in the field's coordinates.
    std::vector<TileTextPlace> places() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Shaped;
    bool visible(const TileText& text) const;
    // Whether the row's layout shows it (an empty text is still there, taking no room).
    bool policyShows(const TileText& text) const;
    Shaped& shaped() const;
    // Shapes the texts shown that have no layout yet.
    void shapeShown() const;
    // Placed at width (kept while the width holds); returns the height.
    int placeAt(int width) const;
    std::string accessibleText() const;

    std::vector<TileTextLine> lines_;
    int spacing_;
    bool narrow_ = false;
    mutable std::unique_ptr<Shaped> shaped_;
};

// A line of one plain text.
TileTextLine tileTextLine(TileText text);

}  // namespace vondi
