#pragma once

// A horizontal line of a row laid out exactly as a box of pieces packed
// without expanding, one of them a group laid out as a box of its own: the
// group takes the room left, its pieces sit at its start with their own
// spacing, and the group is centred across the line. One widget (and one
// style node) where the two boxes took two in every row.

#include "app/screens/assessments/widgets/line_items/line_item_pill.h"

#include <glibmm/extraclassinit.h>
#include <gtkmm/container.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// What a painted piece that takes input does with the pointer and the keyboard
// focus. The line is its anchor; area is where it is painted, in the line's
// own coordinates.
class LineItemPaintedControl {
public:
    virtual ~LineItemPaintedControl() = default;
    // The pointer came over the piece, or left it.
    virtual void pointerOver(Gtk::Widget& line, const Gdk::Rectangle& area, bool over) = 0;
    // The window's focus came to the piece, or left it; visible: shown as keyboard focus.
    virtual void focusChanged(Gtk::Widget& line, const Gdk::Rectangle& area, bool focused, bool visible) = 0;
    // The line leaves the screen: nothing of the piece may stay open.
    virtual void lineHidden() = 0;
};

// Styled as a horizontal box, so the theme's rules for boxes still apply.
class LineItemRowLineClassInit : public Glib::ExtraClassInit {
public:
    LineItemRowLineClassInit();
};

class LineItemRowLine : public LineItemRowLineClassInit, public Gtk::Container {
public:
    LineItemRowLine(int spacing, int groupSpacing);
    ~LineItemRowLine() override;

    // A piece of the line after those added before.
    void append(Gtk::Widget& widget);
    // A piece of the group. The group sits where its first piece was added; pieces
    // of the line added after that come after the whole group.
    void appendToGroup(Gtk::Widget& widget);
    // A pill of the group that takes no input, painted by the line where a pill
    // widget of that look would sit (centred across the group), found by its key.
    // A tooltip shows over its place; a name makes it heard, as a drawing area among the line's children.
    void appendPillToGroup(PillSpec look, std::string key, std::string tooltip = {}, std::string accessible = {});
    // A pill of the line that takes no input, painted where a pill widget of that look
    // (centred across the line) would sit after the pieces added before.
    void appendPill(PillSpec look, std::string key, std::string tooltip = {}, std::string accessible = {});
    // A piece of the group painted as a pill that takes input through control: a stop of the
    // keyboard focus where a widget of its place would be in the focus order, and lit by the
    // pointer through the row frame around the line (a press on it stays the row's). Heard by name.
    void appendControlToGroup(PillSpec look, std::string key, std::string accessible,
                              std::unique_ptr<LineItemPaintedControl> control);
    // The painted pill of that key takes another look, key, tooltip and name, as though appended
    // with them; false when there is none of that key, or it is a control.
    bool updatePainted(std::string_view key, PillSpec look, std::string newKey, std::string tooltip = {},
                       std::string accessible = {});
    // The painted control of that key takes another look, key, name and control, as though
    // appended with them: the pointer and the focus of the one before are let go. False when
    // there is no control of that key.
    bool updateControl(std::string_view key, PillSpec look, std::string newKey, std::string accessible,
                       std::unique_ptr<LineItemPaintedControl> control);
    // The key of the painted piece holding the window's focus ("" for none).
    std::string focusedPainted() const;
    // The painted pill of that key, or null.
    const PillSpec* paintedPill(std::string_view key) const;
    // Its tooltip and what it is heard as ("" for none).
    std::string paintedTooltip(std::string_view key) const;
    // The accessible objects of the named painted pills, in order: children of the line's after its widgets'.
    int paintedAccessibleCount() const;
    AtkObject* paintedAccessible(int index) const;
    // Where it is painted, in the line's parent's coordinates as an allocation is; none before it is placed.
    std::optional<Gtk::Allocation> paintedPlace(std::string_view key) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_focus(Gtk::DirectionType direction) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_unmap() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;

private:
    // A slot of one of the two boxes: a piece, or (in the line) the whole group.
    struct Slot {
        Gtk::Widget* widget = nullptr;  // null: the group, or the painted pill
        int pill = -1;
        int minimum = 0, natural = 0;
        bool expand = false, fill = false;
        int size = 0;  // what the box gives it
    };

    void addPiece(Gtk::Widget& widget, bool inGroup);
    // A painted pill's index in pills_.
    int addPainted(PillSpec look, std::string key, std::string tooltip, std::string accessible);
    // The index in pills_ of the painted piece of that key, or -1.
    int paintedIndex(std::string_view key) const;
    void repaint(int pill, PillSpec look, std::string key, std::string tooltip, std::string accessible);
    void followTooltips();
    void startGroup();
    // The group's box's request mode: GTK's default for a container, from its pieces'.
    Gtk::SizeRequestMode groupMode() const;
    std::vector<Slot> lineSlots() const;
    std::vector<Slot> groupSlots() const;
    // Widths given as a box of that spacing gives them within `room`.
    static void distribute(std::vector<Slot>& slots, int room, int spacing);
    static void sumWidths(const std::vector<Slot>& slots, int spacing, int& minimum, int& natural);
    void groupWidth(int& minimum, int& natural) const;
    void groupHeightForWidth(int width, int& minimum, int& natural) const;
    void groupHeight(int& minimum, int& natural) const;
    // Places slots of a box at an allocation, as the box places its children.
    void place(std::vector<Slot>& slots, const Gtk::Allocation& area, int spacing);
    void placeGroup(Gtk::Allocation area);
    bool paintedTooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) const;
    // The painted control's area in the line's own coordinates.
    Gdk::Rectangle controlArea(int pill) const;
    // The pointer's events over the row frame around the line, for the painted controls.
    bool framePointerEvent(GdkEvent* event);
    void setPointerOver(int pill);
    void focusPainted(int pill);
    void paintedFocusLeft();

    std::vector<Gtk::Widget*> line_;
    struct Painted {
        PillSpec look;
        std::string key;
        PillSize size;
        int width = 0, height = 0;
        Gtk::Allocation place;
        PillTexts texts;
        std::string tooltip;
        std::string accessible;
        // Made when something first asks; owned here.
        mutable AtkObject* atk = nullptr;
        std::unique_ptr<LineItemPaintedControl> control;
    };
    // The group's pieces in order: a widget, or a painted pill (an index into pills_).
    struct GroupPiece {
        Gtk::Widget* widget = nullptr;
        int pill = -1;
    };
    std::vector<GroupPiece> group_;
    // The line's slots in order: a widget, the group, or a painted pill.
    struct LineEntry {
        Gtk::Widget* widget = nullptr;
        int pill = -1;
        bool group = false;
    };
    std::vector<LineEntry> order_;
    std::vector<std::unique_ptr<Painted>> pills_;
    // The group comes before line_[groupAt_].
    std::size_t groupAt_ = 0;
    bool hasGroup_ = false;
    bool tooltips_ = false;
    bool hasControls_ = false;
    // The painted controls under the pointer and holding the focus, as indexes into pills_ (-1: none).
    int pointerOn_ = -1;
    int focused_ = -1;
    int lastFocused_ = -1;
    // A press held from off the control: the control does not light under it.
    bool heldElsewhere_ = false;
    sigc::connection frameEvents_;
    sigc::connection focusWatch_;
    int spacing_;
    int groupSpacing_;
};

}  // namespace quillory
