#pragma once

// One section in the site visit's flow: its numbered node and connector, the
// title (or the field renaming it), its progress, and while the visit can be
// edited its drag handle, menu and the swipe that deletes it. Brought up to
// date in place when the record changes.

#include "app/screens/inspections/sections/section_menu.h"
#include "app/screens/inspections/sections/section_progress.h"
#include "vondi_common/models/inspection_record.h"

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Box;
class Entry;
class GestureDrag;
class GestureLongPress;
class Label;
class Menu;
class Button;
class Widget;
}  // namespace Gtk

namespace vondi {
class DocBox;
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

struct SectionRowState {
    vondi::RecordSection section;
    int index = 0;
    int count = 0;
    SectionProgress progress;
    bool selected = false;
    bool editable = false;
    bool recording = false;
    bool signedOff = false;
    bool renaming = false;
};

struct SectionRowActions {
    std::function<void()> tapped;
    std::function<void()> longPressed;
    std::function<void(SectionMenuChoice)> chosen;
    // The rename field's text, once editing ends.
    std::function<void(std::string)> renamed;
    std::function<void()> swiped;
    // The handle's drag: where the pointer is, in the row's own coordinates; then the drop.
    std::function<void(double y)> dragMoved;
    std::function<void(double y)> dropped;
};

class SectionRow : public Gtk::EventBox {
public:
    SectionRow(SectionRowState state, SectionRowActions actions);
    ~SectionRow() override;

    void update(const SectionRowState& state);
    const SectionRowState& state() const { return state_; }
    // Shows the row as the one being dragged.
    void setLifted(bool lifted);

private:
    void restyle();
    SectionMenuState menuState() const;
    void showRename();
    void endRename();
    bool drawNode(const Cairo::RefPtr<Cairo::Context>& cr);
    Gtk::Entry& field();
    Gtk::Label& swipeLabel();

    SectionRowState state_;
    SectionRowActions actions_;
    const vondi::AppThemeData* theme_ = nullptr;
    vondi::DocBox* card_ = nullptr;
    Gtk::EventBox* handle_ = nullptr;
    Gtk::Box* node_ = nullptr;
    Gtk::Box* text_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Widget* sensitiveIcon_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Entry* field_ = nullptr;
    Gtk::Button* menuButton_ = nullptr;
    Gtk::Menu* menu_ = nullptr;
    Gtk::Label* swipeLabel_ = nullptr;
    Glib::RefPtr<Gtk::GestureDrag> swipe_;
    Glib::RefPtr<Gtk::GestureLongPress> longPress_;
    Glib::RefPtr<Gtk::GestureDrag> handleDrag_;
    bool pressedLong_ = false;
    bool swiping_ = false;
    bool editing_ = false;
    bool built_ = false;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
