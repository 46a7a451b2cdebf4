#pragma once

// A container that places its children from the width it is given
// (height-for-width): the wrap, the metric grid and the field rows.

#include <gtkmm/container.h>

#include <vector>

namespace vondi {

class DocLayout : public Gtk::Container {
public:
    DocLayout();
    ~DocLayout() override;
    const std::vector<Gtk::Widget*>& children() const { return children_; }

protected:
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The children's places at width (one per child, hidden ones included)
    // and the height they take.
    virtual int arrange(int width, std::vector<Place>* places) const = 0;
    // The narrowest and the natural width.
    virtual void widths(int& minimum, int& natural) const;

    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;

    // A child's height at width.
    static int heightAt(Gtk::Widget& child, int width);
    static int naturalWidth(Gtk::Widget& child);
    static int minimumWidth(Gtk::Widget& child);

private:
    std::vector<Gtk::Widget*> children_;
};

}  // namespace vondi
