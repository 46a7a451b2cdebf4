#pragma once

// An observation's photo thumbnails in one widget with one input window: the
// stored pictures are its only children, and the photo icon each shows until
// its picture comes is painted. Each thumbnail is still its own stop: Tab
// and the side arrows step through them, Enter or Space opens the one with
// the focus ring, a click opens the one under the pointer, and assistive
// tools read "View photo" with its place among them.

#include "engine/ui/painted_stops.h"
#include "vondi_common/widgets/document/doc_layout.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Atk {
class Object;
}

namespace quillory {

struct EntryPhoto {
    // Names the thumbnail for tests, as a widget's name would.
    std::string name;
    std::function<void()> open;
};

class EntryPhotoStrip : public vondi::DocLayout {
public:
    explicit EntryPhotoStrip(int side);
    ~EntryPhotoStrip() override;

    // Drops the pictures shown before.
    void setPhotos(std::vector<EntryPhoto> photos);
    // The picture of the photo at index (one per photo, in their order).
    void setPicture(std::size_t index, Gtk::Widget& picture);

    std::vector<std::string> photoNames() const;
    std::optional<Gdk::Rectangle> photoArea(std::string_view name) const;
    std::optional<std::string> focusedPhoto() const;
    Gtk::Widget* picture(std::string_view name) const;

protected:
    int arrange(int width, std::vector<Place>* places) const override;
    void widths(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    void on_remove(Gtk::Widget* child) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Slot {
        EntryPhoto photo;
        Gtk::Widget* picture = nullptr;
    };
    bool tooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    Gdk::Rectangle squareOf(std::size_t index, int width) const;
    int photoAt(double x, double y) const;
    void open(int index);

    int side_;
    std::vector<Slot> slots_;
    Glib::RefPtr<Gdk::Window> input_;
    engine::ui::PaintedStops stops_;
};

}  // namespace quillory
