#pragma once

// The container under the line-item card and the group header: it paints
// the row's surface with cairo, indents it, makes the whole of it one tap
// target (an input window of its own from the indent on, under the
// controls' windows), and picks the inner layout from the width it is offered. Each
// layout is built the first time a size query or an allocation needs it and
// kept until the inputs change, so crossing a threshold swaps the built rows
// and an allocation of the same kind rebuilds nothing.

#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <gtkmm/container.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quillory {

// What a list draws and takes input over around a frame: a strip kept at the
// start edge (a drag grip), paint under and over the row, its own presses.
// The frame calls it, so a row needs no wrapper widget of its own.
class LineItemFrameDecoration {
public:
    virtual ~LineItemFrameDecoration() = default;
    // Pixels kept at the start edge (the end one right to left), outside the layout and the tap target.
    virtual int stripWidth() const = 0;
    // The height the strip asks for at least.
    virtual int stripHeight() const { return stripWidth(); }
    // Over the frame's whole allocation: under everything else, and over the layout.
    virtual void paintUnder(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) = 0;
    virtual void paintOver(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) = 0;
    // The input-only window over the strip was made (set its cursor here).
    virtual void stripWindowMade(GdkWindow* /*window*/) {}
    // An event on the strip's window, with its point in the frame's coordinates. True when taken.
    virtual bool stripEvent(GdkEvent* event, double x, double y) = 0;
    // The tooltip at a point of the frame, if the decoration has one there.
    virtual std::optional<std::string> tooltipAt(int /*x*/, int /*y*/) const { return std::nullopt; }
};

class LineItemCardFrame : public engine::ui::View<Gtk::Container> {
public:
    LineItemCardFrame(engine::Ref ref, const char* name);
    ~LineItemCardFrame() override;

    // The kind in use: the allocated width's, or the first one asked for; -1 before any.
    int activeKind() const { return active_; }
    // The built layout of the kind in use, or null.
    Gtk::Widget* activeLayout() const;
    const vondi::BoxDecoration& surface() const { return surface_; }
    int indent() const { return indent_; }

    // Renames the frame and the built layouts' tap targets with it (their keys follow the name).
    void rename(const std::string& name);

    // Paints around the frame and takes the strip's input; the frame owns it.
    void setDecoration(std::unique_ptr<LineItemFrameDecoration> decoration);
    LineItemFrameDecoration* decoration() const { return decoration_.get(); }
    // The decoration's strip in the frame's own coordinates (empty without one or before allocation).
    Gdk::Rectangle stripArea() const;
    // The input-only window over the strip; none before realize or without a decoration.
    GdkWindow* stripWindow() const { return stripWindow_; }

protected:
    // The kind of layout a width (the whole allocation's) gives.
    virtual int kindForWidth(int width) const = 0;
    // A new managed widget holding the layout of that kind.
    virtual Gtk::Widget* buildKind(int kind) = 0;
    // The layout of kind becomes the one shown (move shared widgets into it here).
    virtual void kindShown(int /*kind*/, Gtk::Widget& /*layout*/) {}
    // The kind a height asked before any width is measured in (-1: the
    // narrowest width's). A parent's width-for-height query asks for that
    // height first; guessing the kind the row will be allocated spares
    // building a layout that is never shown.
    virtual int kindBeforeWidth() const { return -1; }

    void setSurface(const vondi::BoxDecoration& surface, int indent, int paddingX, int paddingY);
    // The indent of a card or group header at a depth of the tree: 16 a level.
    static constexpr int depthIndent(int depth) { return depth > 0 ? 16 * depth : 0; }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    // Drops every built layout; relayout() then has the next frame build afresh.
    void dropLayouts();
    // Drops the built layouts of other kinds than this one.
    void dropOtherLayouts(int kind);
    // The built layout took new inputs in place: the pointer's hover and press and the window's
    // focus on its controls go, as with a layout built afresh, and it is measured again.
    void layoutTookInputs();
    void relayout();

    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_event(GdkEvent* event) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;

private:
    // The built layout of kind, building it when missing.
    Gtk::Widget& ensure(int kind);
    void showKind(int kind);
    // The surface's padding around a layout.
    void pad(Gtk::Widget& layout) const;
    // The window's focus leaves controls of this row before they go.
    void dropFocus();
    bool releasedOverActiveRow(const GdkEventButton& event) const;
    void dropTapWindow();
    int strip() const { return decoration_ ? decoration_->stripWidth() : 0; }
    // The strip's place in an allocation of the frame, in the frame's coordinates.
    Gdk::Rectangle stripIn(const Gtk::Allocation& allocation) const;
    // The allocation without the strip: where the surface, the layout and the tap target go.
    Gtk::Allocation contentArea() const;
    void heightForContentWidth(int width, int& minimum, int& natural) const;
    void heightWithoutStrip(int& minimum, int& natural) const;
    void dropStripWindow();
    // The tap region: the content area from the indent on.
    Gtk::Allocation tapArea() const;
    // The shown windowless control at a point of the tap window, or null.
    GtkWidget* controlAt(double x, double y) const;
    void setHovered(GtkWidget* control);
    void setPressed(GtkWidget* control);
    // Hover and press are let go before the controls they name go.
    void forgetControls();

    std::map<int, Gtk::Widget*> built_;
    GdkWindow* tapWindow_ = nullptr;
    int active_ = -1;
    // The last width a height was asked for or allocated; -1 before any.
    mutable int lastWidth_ = -1;
    vondi::BoxDecoration surface_;
    int indent_ = 0;
    int paddingX_ = 12;
    int paddingY_ = 12;
    bool pressedHere_ = false;
    // Weak: cleared by GTK when the control goes.
    GtkWidget* hovered_ = nullptr;
    GtkWidget* pressedControl_ = nullptr;
    // The light-only control a row press began on: it stays lit while the pointer is over it.
    GtkWidget* pressedThrough_ = nullptr;
    // Where the pointer last was over the tap window, to light a control built under it.
    std::optional<std::pair<double, double>> pointer_;
    std::function<void()> onTap_;
    std::unique_ptr<LineItemFrameDecoration> decoration_;
    GdkWindow* stripWindow_ = nullptr;
};

}  // namespace quillory
