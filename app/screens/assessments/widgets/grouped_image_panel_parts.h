#pragma once

// What the files of the grouped photo panel share: the widgets kept per tile
// and per group, the press being followed, and the two location dialogs.

#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "engine/async/future.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

struct GroupedImagePanel::Tile {
    vondi::AssessmentImagePtr image;
    Gtk::EventBox* box = nullptr;
    Gtk::Overlay* layers = nullptr;  // none until the tile nears the view; then its content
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

// Holds two forms of one control and lays out and draws only the shown one. The other stays
// visible to its style but not child-visible: unmapped, out of the focus chain and not showing
// to accessibility. A swap inside a layout pass so changes no style (a shown or hidden widget,
// a style class, a relief would: GTK checks styles on a tick it adds after the frame's update
// phase, and that runs the clock one more frame). The shown form comes first to a walk over the
// children, so a look-up by name finds it.
class OneOfTwo : public Gtk::Container {
public:
    OneOfTwo(Gtk::Widget& first, Gtk::Widget& second) : first_(&first), second_(&second) {
        set_has_window(false);
        first.set_parent(*this);
        second.set_parent(*this);
        second.set_child_visible(false);
    }
    void showFirst(bool first) {
        if (first == firstShown_) return;
        firstShown_ = first;
        Gtk::Widget* hidden = first ? second_ : first_;
        Gtk::Widget* shown = this->shown();
        bool hadFocus = false;
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()); top && hidden) {
            const Gtk::Widget* focus = top->get_focus();
            hadFocus = focus && (focus == hidden || focus->is_ancestor(*hidden));
        }
        if (hidden) hidden->set_child_visible(false);
        if (shown) shown->set_child_visible(true);
        queue_resize();
        // The keyboard stays on the control: its other form takes the focus.
        if (hadFocus && shown) shown->grab_focus();
    }

protected:
    Gtk::Widget* shown() const { return firstShown_ ? first_ : second_; }
    GType child_type_vfunc() const override { return G_TYPE_NONE; }
    void on_add(Gtk::Widget*) override {}
    void on_remove(Gtk::Widget* child) override {
        if (child != first_ && child != second_) return;
        (child == first_ ? first_ : second_) = nullptr;
        child->unparent();
    }
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // Both taken first: the callback may remove (and so forget) the one it is given.
        Gtk::Widget* shown = this->shown();
        Gtk::Widget* other = shown == first_ ? second_ : first_;
        if (shown) callback(GTK_WIDGET(shown->gobj()), data);
        if (other) callback(GTK_WIDGET(other->gobj()), data);
    }
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        const Gtk::Widget* shown = this->shown();
        return shown ? shown->get_request_mode() : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
    }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* shown = this->shown(); shown && shown->get_visible()) shown->get_preferred_width(minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* shown = this->shown(); shown && shown->get_visible()) shown->get_preferred_height(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* shown = this->shown(); shown && shown->get_visible())
            shown->get_preferred_width_for_height(height, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* shown = this->shown(); shown && shown->get_visible())
            shown->get_preferred_height_for_width(width, minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        GdkRectangle clip = *allocation.gobj();
        if (Gtk::Widget* shown = this->shown(); shown && shown->get_visible()) {
            shown->size_allocate(allocation);
            GdkRectangle childClip = *shown->get_clip().gobj();
            gdk_rectangle_union(&clip, &childClip, &clip);
        }
        gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
    }

private:
    Gtk::Widget* first_;
    Gtk::Widget* second_;
    bool firstShown_ = true;
};

inline constexpr int kWideHeaderWidth = 220;
inline constexpr int kWideGroupHeaderWidth = 110;
inline constexpr int kTwoColumnGridWidth = 272;
inline constexpr int kGridGap = 8;
// The side a tile's photo is decoded for, with the tiles at this side: at least the narrow page's
// two-column tiles (about 350 px below its 768 px width), so a resize across that width loads no
// photo again.
inline constexpr int kLeastPhotoDecodeSide = 384;
inline int photoDecodeSide(int tileSide) { return tileSide > kLeastPhotoDecodeSide ? tileSide : kLeastPhotoDecodeSide; }
inline constexpr int kDragCardSide = 72;
// Tiles near the view get their content a few milliseconds a turn, at least this many a turn.
inline constexpr std::chrono::milliseconds kTileBuildBudget{4};
inline constexpr std::size_t kTilesPerTurnAtLeast = 8;
// About a window's worth: the tiles at the head of the list, built whole with the list.
inline constexpr std::size_t kTilesBuiltWhole = 24;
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
