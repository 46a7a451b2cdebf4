#pragma once

// A few short texts painted in one widget, one under another, each broken into
// lines at the room it is given. As wrapping labels, the ladder's headings and a
// step's source panel were measured again at every width a layout asked, on
// every build and every selection; these are shaped once from the shared cache.
// They stay what selectable labels were: a drag over a text selects it, Ctrl+C
// or a right-click's "Copy" copies it, "Select All" selects the whole text, Tab
// (and Up and Down) steps through the texts selecting each whole, and assistive
// tools read the texts.

#include "engine/ui/painted_stops.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/wrapped_text.h"

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Atk {
class Object;
}

namespace Gtk {
class Menu;
}

namespace quillory {

// The byte offset of layout's text at (x, y) of the layout, past the trailing edge of the
// character there when the point is on its second half.
int textIndexAt(PangoLayout* layout, double x, double y);

// The right-click menu of a painted selectable text: "Copy" (named prefix + "_copy") and
// "Select All" (prefix + "_select_all"), attached to owner. Open it with popupTextMenu.
std::unique_ptr<Gtk::Menu> makeTextMenu(Gtk::Widget& owner, const std::string& prefix, std::function<void()> copy,
                                        std::function<void()> selectAll);
// Opens menu at the pointer, its "Copy" available only while something is selected.
void popupTextMenu(Gtk::Menu& menu, bool selected, GdkEventButton* event);

struct PaintedText {
    std::string text;
    vondi::TextStyle style;
    // None: the widget's own text colour, as a label's.
    std::optional<vondi::Argb> color;
};

// What frames the texts: a fill behind them, a bar down the start side, and the room around them.
struct PaintedTextsLook {
    vondi::Argb fill = 0;
    vondi::Argb rule = 0;
    int ruleWidth = 0;
    int insetStart = 0, insetTop = 0, insetBottom = 0;
    // Between one text and the next.
    int spacing = 0;
};

class PaintedTexts : public Gtk::DrawingArea {
public:
    explicit PaintedTexts(std::vector<PaintedText> texts, PaintedTextsLook look = {});
    ~PaintedTexts() override;

    std::vector<std::string> texts() const;
    // The text selected by a drag (or "Select All"), if any.
    std::string selectedText() const;
    // The menu a right-click over a text opens ("Copy", "Select All"), once one did.
    Gtk::Menu* contextMenu() const { return menu_.get(); }
    // Where the text at index is painted, in the widget's own coordinates.
    std::optional<Gdk::Rectangle> textArea(std::size_t index) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Entry {
        PaintedText painted;
        vondi::WrappedText shaped;
        int y = 0, height = 0;
    };
    void shapeAll() const;
    int room(int width) const;
    // Places the texts at width; the height they take.
    int arrange(int width) const;
    int textAt(double x, double y) const;
    int indexAt(int entry, double x, double y) const;
    void selectWhole(int entry);
    void copySelection();
    void openMenu(int entry, GdkEventButton* event);

    PaintedTextsLook look_;
    mutable std::vector<Entry> entries_;
    unsigned font_ = 0;
    mutable bool shaped_ = false;
    int width_ = 1;
    mutable int placedAt_ = -1;
    mutable int measuredAt_ = -1, measuredHeight_ = 0;
    int selecting_ = -1;
    int selectionEntry_ = -1, selectionFrom_ = 0, selectionTo_ = 0;
    double pressX_ = 0, pressY_ = 0;
    std::unique_ptr<Gtk::Menu> menu_;
    int menuEntry_ = -1;
    // Each text is a stop for the keyboard, as each label was.
    engine::ui::PaintedStops stops_;
};

}  // namespace quillory
