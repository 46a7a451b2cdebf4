#pragma once

// Children in one row of equal widths, aligned at their tops, when at least
// the breakpoint's width is available; otherwise in a column. Heights follow
// the layout the width chooses, so a parent gives a column the room it needs.

#include <gtkmm/box.h>

#include <vector>

namespace vondi {

class BreakpointBox : public Gtk::Box {
public:
    BreakpointBox(int breakpoint, int rowGap, int columnGap);

    void append(Gtk::Widget& child) { pack_start(child, false, false); }
    // Whether the last allocation stood the children in a row.
    bool inRow() const { return inRow_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::vector<Gtk::Widget*> shown() const;
    int rowChildWidth(int width, int count) const;

    int breakpoint_;
    int rowGap_;
    int columnGap_;
    bool inRow_ = true;
};

}  // namespace vondi
