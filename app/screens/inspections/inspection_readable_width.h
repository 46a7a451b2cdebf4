#pragma once

// Holds one child at most a given width, at the top centre of its space.

#include <gtkmm/bin.h>

namespace quillory {

class InspectionReadableWidth : public Gtk::Bin {
public:
    explicit InspectionReadableWidth(int maxWidth);
    int maxWidth() const { return maxWidth_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int maxWidth_;
};

}  // namespace quillory
