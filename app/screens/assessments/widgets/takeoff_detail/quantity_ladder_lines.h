#pragma once

// A run of a quantity ladder's step lines painted in one focusable widget:
// each line's sign, label with its tier tags, and amount, shaded when it is
// the selected step. Built as a ledger line each, a ladder of a few hundred
// steps cost more to build, style and lay out than to draw, and a selection
// laid the whole column out again. Each tappable line is still its own stop:
// Tab and the up and down arrows step through them, Enter or Space taps the
// one with the focus ring, a click taps the one under the pointer, assistive
// tools read the focused one's texts, and a drag over a label selects its text
// to copy, with a right-click's "Copy" and "Select All" as a selectable label has.

#include "engine/ui/painted_stops.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/wrapped_text.h"

#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Atk {
class Object;
}

namespace Gtk {
class Menu;
}

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct LadderTag {
    std::string text;
    vondi::Argb color = 0;
};

// The font and text roles the lines were shaped in.
struct LadderShapes {
    unsigned font = 0;
    std::optional<vondi::TextStyle> sign, label, tag, total;
    friend bool operator==(const LadderShapes&, const LadderShapes&) = default;
};

// One step line; the lines are shared by the runs that show them in turn, so a
// run made again (the source panel moved) shapes nothing again.
struct LadderLine {
    std::string key;
    std::string sign;
    std::string label;
    std::string amount;
    std::vector<LadderTag> tags;
    int depth = 0;
    // Without a tap the line is no stop (a rounding step).
    std::function<void()> onTap;
    bool selected = false;
    // A result line: bold, under a rule, and tinted while a last change is pending.
    bool total = false;
    bool highlighted = false;

    // The shaped texts, kept until the font or the theme's text roles change.
    using Text = vondi::WrappedText;
    Text signText, labelText, amountText;
    std::vector<Text> tagTexts;
    std::shared_ptr<const LadderShapes> shapedWith;
};

class LadderLines : public Gtk::Button {
public:
    using Lines = std::vector<std::shared_ptr<LadderLine>>;
    explicit LadderLines(Lines lines);
    ~LadderLines() override;

    const Lines& lines() const { return lines_; }
    bool holds(std::string_view key) const { return indexOf(key) >= 0; }
    // Shades the line of key (none: no line) and lets go of the one shaded before; only repaints.
    void showSelected(const std::optional<std::string>& key);
    // The line with the focus ring (a run made again in its place keeps it).
    std::optional<std::string> focusedLine() const;
    void focusLine(const std::string& key);
    // Taps the line as Enter on it would; false when it is not here or takes no tap.
    bool activateLine(std::string_view key);
    // Where the line is painted, in the widget's own coordinates.
    std::optional<Gdk::Rectangle> lineArea(std::string_view key) const;
    // The label's text selected by a drag (or "Select All"), if any.
    std::string selectedText() const;
    // The menu a right-click over a label opens ("Copy", "Select All"), once one did.
    Gtk::Menu* contextMenu() const { return menu_.get(); }
    // What assistive tools read for the line: its sign, label, tags and amount.
    std::string accessibleText(std::string_view key) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    void on_clicked() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Place {
        int y = 0, height = 0;
        // The label's place, for a drag over it.
        int labelX = 0, labelY = 0, labelRoom = 0;
    };
    void restyle(const vondi::AppThemeData& theme);
    void reshape(LadderShapes shapes);
    void shape(LadderLine::Text& text, const std::string& string, const std::optional<vondi::TextStyle>& style,
               bool tabular) const;
    void shapeLine(LadderLine& line) const;
    int lineHeight(LadderLine& line, int width, Place* place) const;
    // Places the lines at width; the height they take.
    int arrange(int width) const;
    int lineAt(double y) const;
    int indexOf(std::string_view key) const;
    // The byte of the focused label under x (in the widget), for a drag.
    int labelIndexAt(int line, double x, double y) const;
    void copySelection();
    void openMenu(int line, GdkEventButton* event);

    Lines lines_;
    mutable std::vector<Place> places_;
    // The width of the last allocation, which places the lines.
    int width_ = 1;
    mutable int placedAt_ = -1;
    mutable int measuredAt_ = -1, measuredHeight_ = 0;
    std::shared_ptr<const LadderShapes> key_;
    vondi::Argb signInk_ = 0, labelInk_ = 0, shade_ = 0, focusInk_ = 0, rule_ = 0, tint_ = 0, tintInk_ = 0;
    bool themed_ = false;
    // The lines that take a tap are the stops.
    engine::ui::PaintedStops stops_;
    // A drag over a label: which line, and the selected byte range of its text.
    int selecting_ = -1;
    int selectionLine_ = -1, selectionFrom_ = 0, selectionTo_ = 0;
    double pressX_ = 0, pressY_ = 0;
    std::unique_ptr<Gtk::Menu> menu_;
    int menuLine_ = -1;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
