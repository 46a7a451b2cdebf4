#pragma once

// What the files of the grouped photo panel share: the widgets kept per tile
// and per group, the press being followed, and the two location dialogs.

#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "engine/async/future.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

struct GroupedImagePanel::Tile {
    vondi::AssessmentImagePtr image;
    Gtk::EventBox* box = nullptr;
    Gtk::Overlay* layers = nullptr;
    Gtk::Button* toggle = nullptr;
    vondi::CachedS3Image* photo = nullptr;  // made once the tile nears the view
    Gtk::Bin* photoFrame = nullptr;         // none without a stored object
    bool draggable = true;
    Glib::RefPtr<Gtk::GestureLongPress> longPress;
};

struct GroupedImagePanel::Group {
    std::string name;
    std::vector<vondi::AssessmentImagePtr> images;
    Gtk::Box* card = nullptr;
    Gtk::Box* header = nullptr;
    Gtk::Box* wideActions = nullptr;
    Gtk::Widget* menuButton = nullptr;
    Gtk::FlowBox* grid = nullptr;
    int columns = 0;
    bool highlighted = false;
    std::size_t built = 0;  // tiles made so far, in order
};

struct GroupedImagePanel::PressState {
    vondi::AssessmentImagePtr image;
    Gtk::EventBox* box = nullptr;
    double startX = 0;  // in the panel's coordinates
    double startY = 0;
    bool dragging = false;
    bool longPressed = false;
    bool moved = false;  // beyond the drag threshold: no tap
};

namespace image_panel {

// Holds the photo without taking its size: the tile's column decides the width.
class ThumbnailPhotoFrame : public Gtk::Bin {
protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = 0;
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        minimum = natural = 0;
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (auto* child = get_child(); child && child->get_visible()) child->size_allocate(allocation);
    }
};

// A container that hears its width before it places its children: what the width changes
// (a child shown or hidden, a column count) is then laid out in the same pass, so the frame
// that shows the new width shows its look too. What is asked of the parents' sizes meanwhile
// is taken in by the frame's next layout pass, before its paint.
template <class Base>
class WidthFirst : public Base {
public:
    template <class... Args>
    explicit WidthFirst(std::function<void(int)> width, Args&&... args)
        : Base(std::forward<Args>(args)...), width_(std::move(width)) {}

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        if (width_) width_(allocation.get_width());
        Base::on_size_allocate(allocation);
        // A container with a window of its own draws nothing outside it, but GTK takes its children's
        // clips (in the window's coordinates) into its clip as if in the parent's: the clip then
        // reaches up to the parent's corner, and every redraw of it takes in all that lies above.
        if (this->get_has_window()) this->set_clip(allocation);
    }

private:
    std::function<void(int)> width_;
};

// A widget whose look a width swap changes inside the layout pass that places the swap: that
// frame's sizes and paint already take the new style (GTK works it out when it is read), but GTK
// reports the change only in the next frame's style pass, where the report would ask the whole
// window for a second layout and paint of the same pixels. The report that follows the swap is
// taken as done; any other takes its usual course.
template <class Base>
class SwappedInLayout : public Base {
public:
    using Base::Base;
    void lookSwapped() {
        swapFrame_ = frameCounter();
        swapped_ = true;
    }

protected:
    void on_style_updated() override {
        const bool swapReport = swapped_ && frameCounter() <= swapFrame_ + 1;
        swapped_ = false;
        if (swapReport) return;
        Base::on_style_updated();
    }

private:
    gint64 frameCounter() {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(this->gobj()));
        return clock ? gdk_frame_clock_get_frame_counter(clock) : 0;
    }
    gint64 swapFrame_ = 0;
    bool swapped_ = false;
};

inline constexpr int kWideHeaderWidth = 220;
inline constexpr int kWideGroupHeaderWidth = 110;
inline constexpr int kTwoColumnGridWidth = 272;
inline constexpr int kGridGap = 8;
inline constexpr int kDragCardSide = 72;
inline constexpr double kDraggedTileOpacity = 0.35;

// A flat button with a Material icon and a tooltip; managed.
Gtk::Button* iconButton(const std::string& name, const char* icon, const std::string& tooltip, bool outlined);
// A row of a popover menu; managed.
Gtk::Button* menuEntry(const std::string& name, const std::string& label);

// Gives the button named name of the dialog just opened above opener the destructive look.
void markDestructive(Gtk::Widget& opener, const std::string& name);

// The move sheet: closes with a location name, or none when dismissed.
engine::Future<std::optional<std::string>> showMoveImagesLocationSheet(Gtk::Widget& opener,
                                                                       std::vector<std::string> locations,
                                                                       std::size_t imageCount);
// The location-name dialog: closes with the trimmed, non-empty name, or none.
engine::Future<std::optional<std::string>> showEditLocationDialog(Gtk::Widget& opener, std::string currentLocation,
                                                                  std::size_t imageCount);

}  // namespace image_panel
}  // namespace quillory
