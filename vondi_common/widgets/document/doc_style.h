#pragma once

// What the document components share: text styles as Pango attributes, ink
// for font-drawn icons, a painted box (fill, border, radius, clip), a tappable
// area with press feedback, a flat focusable button, and following the theme.

#include "engine/async/subscription.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

typedef struct _PangoAttrList PangoAttrList;

namespace vondi {

// Adds style's size, weight, letter spacing, line height, family, features and colour
// (color overrides the style's) to attributes over [start, end) bytes.
void insertTextStyle(PangoAttrList* attributes, const TextStyle& style, std::optional<Argb> color = std::nullopt,
                     unsigned start = 0, unsigned end = static_cast<unsigned>(-1));
// Sets a label's whole text in style; tabular adds the tnum feature.
void setLabelTextStyle(Gtk::Label& label, const TextStyle& style, std::optional<Argb> color = std::nullopt,
                       bool tabular = false);

// Adds one of the shared document classes ("doc-flat", "doc-section-header").
void addDocStyleClass(Gtk::Widget& widget, const char* styleClass);

// The widget's text colour through a shared class per colour (glyph icons follow it).
void setDocInk(Gtk::Widget& widget, Argb color);
// A managed Lucide glyph in color.
Gtk::Widget* docIcon(char32_t codePoint, int size, std::optional<Argb> color = std::nullopt);
// The code point a docIcon draws, or 0 for another widget.
char32_t docIconCodePoint(const Gtk::Widget& widget);

// Calls restyle with the subtree's theme now, whenever the widget moves into
// another toplevel, and on every change of the provided theme.
// Trackable: its handler on the widget ends with it, so a widget that outlives
// it (its owner's members go before the widget's own teardown) calls nothing gone.
class DocThemeFollow : public sigc::trackable {
public:
    DocThemeFollow(Gtk::Widget& widget, std::function<void(const AppThemeData&)> restyle);

private:
    void attach();
    void apply(const AppThemeData& theme);
    Gtk::Widget& widget_;
    std::function<void(const AppThemeData&)> restyle_;
    engine::Subscription themeListener_;
    // The theme last applied: moving within one themed subtree restyles nothing.
    const AppThemeData* applied_ = nullptr;
};

struct DocBoxLook {
    Argb fill = kTransparent;
    Argb border = kTransparent;
    double borderWidth = 0;
    double radius = 0;
    // Only the top side is drawn (a rule above).
    bool topBorderOnly = false;
    friend bool operator==(const DocBoxLook&, const DocBoxLook&) = default;
};

// A box painted with its look, its content clipped to the rounded shape.
class DocBox : public Gtk::Box {
public:
    explicit DocBox(Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL, int spacing = 0);
    void setLook(const DocBoxLook& look);
    const DocBoxLook& look() const { return look_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    DocBoxLook look_;
};

// A whole area that reacts to a primary click, Enter and Space, with the tap
// feedback (a translucent onSurface wash) within its radius.
class DocTapArea : public Gtk::EventBox {
public:
    explicit DocTapArea(std::function<void()> onTap, double radius = 0);
    void setFeedback(Argb color) { feedback_ = color; }

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::function<void()> onTap_;
    double radius_;
    Argb feedback_ = 0x14000000u;
    bool pressed_ = false;
    bool hovered_ = false;
};

// A focusable button without chrome of its own: its child is all it shows.
// Enter and Space activate it as any button.
class DocFlatButton : public Gtk::Button {
public:
    DocFlatButton();
};

// An event's point (x, y in its window) in widget's own coordinates; false
// when the window is not inside the one widget draws in.
bool docEventPoint(const Gtk::Widget& widget, GdkWindow* window, double& x, double& y);

// Runs a reference's or a caller's callback; what it throws goes to the
// uncaught-error hook, so the view that called it goes on.
void runDocCallback(const std::function<void()>& callback);

}  // namespace vondi
