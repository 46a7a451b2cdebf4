#pragma once

// Texts drawn in one widget: a card's title, status pill and body, or a row's
// name over its subtitle beside an icon. Each text is a plain paragraph
// (never markup) with its own style and ink. A site visit shows many cards,
// and a label per text cost most of building and laying out each one.
//
// A button whose icon it paints itself beside its one label.

#include "vondi_common/theme/app_theme.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Label;
}

namespace quillory {

struct DrawnTextLine {
    // Names the text for tests, as a label's widget name would.
    std::string name;
    // An empty text takes no room.
    std::string text;
    // None: the widget's own font and CSS colour.
    std::optional<vondi::TextStyle> style{};
    std::optional<vondi::Argb> ink{};
    bool tabular = false;
    // Cut with an ellipsis after this many lines; 0: as many as it needs.
    int maxLines = 0;
    // Asks for its whole width (a title beside a pill); otherwise it wraps to what it is given.
    bool wholeLine = false;
    friend bool operator==(const DrawnTextLine&, const DrawnTextLine&) = default;
};

// A pill at the end of the first line, cut with an ellipsis past maxChars.
struct DrawnTextPill {
    std::string name;
    std::string text;
    vondi::TextStyle style{};
    vondi::Argb ink = 0;
    vondi::Argb fill = 0;
    int maxChars = 20;
    // Not shown: the first line keeps the pill's height only, so a pill that comes and goes
    // leaves the texts below where they are.
    bool shown = true;
    friend bool operator==(const DrawnTextPill&, const DrawnTextPill&) = default;
};

// A Material icon before the texts, centred across them, in the CSS colour unless inked.
struct DrawnTextIcon {
    std::string name;
    int size = 20;
    int gap = 10;
    std::optional<vondi::Argb> ink{};
    friend bool operator==(const DrawnTextIcon&, const DrawnTextIcon&) = default;
};

struct DrawnTextContent {
    std::optional<DrawnTextIcon> icon{};
    std::vector<DrawnTextLine> lines{};
    std::optional<DrawnTextPill> pill{};
    // Between the shown lines.
    int spacing = 0;
    friend bool operator==(const DrawnTextContent&, const DrawnTextContent&) = default;
};

class InspectionDrawnText : public Gtk::DrawingArea {
public:
    explicit InspectionDrawnText(DrawnTextContent content = {});
    ~InspectionDrawnText() override;

    // Lays out again only when a text, style or size changed; inks alone only redraw.
    void setContent(DrawnTextContent content);
    const DrawnTextContent& content() const { return content_; }
    // The text shown under a line's or the pill's name; none when it is not shown.
    std::optional<std::string> shownText(std::string_view name) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    struct Laid;
    // The shaped texts, made when first needed.
    Laid& made() const;
    void shapeLine(std::size_t index) const;
    void shapePill() const;
    // After a new content: what kept its text and style keeps its shaping.
    void keepShaped(const DrawnTextContent& before);
    // Laid out at width (kept while the width holds).
    Laid& laidAt(int width) const;
    void dropLayouts();
    void queueRelayout();
    struct Sizes;
    Sizes sizes() const;
    struct Band {
        int y = 0;
        int height = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };
    // Where each line (by its index; none: not shown) and the pill are at width.
    struct Bands {
        std::vector<std::optional<Band>> lines;
        std::optional<Band> pill;
    };
    Bands bandsAt(int width) const;
    void repaintChanged(const DrawnTextContent& before, const Bands& was, const Bands& now);

    DrawnTextContent content_;
    mutable std::unique_ptr<Laid> laid_;
    // Every width a height was asked at since the last relayout: GTK keeps the answers,
    // so a new content may skip the relayout only if it answers all of them the same.
    mutable std::vector<int> asked_;
};

// A button with one label and a Material icon before it that the button paints
// itself in its CSS colour: one widget fewer per button, and no icon widget.
class InspectionIconButton : public Gtk::Button {
public:
    InspectionIconButton(std::string icon, int iconSize, const std::string& text, int gap = 6);
    void setIcon(std::string icon);
    void setText(const std::string& text);
    Gtk::Label& label() { return *label_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::string icon_;
    int iconSize_;
    Gtk::Label* label_ = nullptr;
};

}  // namespace quillory
