#pragma once

// A stack that keeps all its children alive but lays out, draws and passes
// input to the front child only: the others are neither allocated nor mapped,
// so they cost nothing and their views count as inactive (timers paused).

#include <gtkmm/container.h>

#include <vector>

namespace vondi {

class WorkbenchFrontOnlyStack : public Gtk::Container {
public:
    WorkbenchFrontOnlyStack();
    ~WorkbenchFrontOnlyStack() override;

    // Makes children the stack's children in this order (taking each from any
    // other parent) and removes the others; front (null for none) is shown.
    void setChildren(const std::vector<Gtk::Widget*>& children, Gtk::Widget* front);
    const std::vector<Gtk::Widget*>& children() const { return children_; }
    Gtk::Widget* front() const { return front_; }

protected:
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_focus(Gtk::DirectionType direction) override;

    // Called when child leaves the stack, however it leaves.
    virtual void childRemoved(Gtk::Widget&) {}

private:
    std::vector<Gtk::Widget*> children_;
    Gtk::Widget* front_ = nullptr;
};

}  // namespace vondi
