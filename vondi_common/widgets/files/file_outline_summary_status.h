#pragma once

// The outline and summary stages of a processed file, as one wrapping line of
// small labels ("Outline ready", "Summary failed"); nothing for a file that is
// not processed or has neither stage. The texts come from fileStageLabels.

#include <gtkmm/container.h>

#include <vector>

namespace vondi {

class AssessmentFile;

// Lays its labels out at their natural widths, 4 apart, wrapping 2 apart; it
// makes no window of its own (a page shows one in every tile).
class FileOutlineSummaryStatus : public Gtk::Container {
public:
    explicit FileOutlineSummaryStatus(const AssessmentFile& file);
    ~FileOutlineSummaryStatus() override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* widget) override;
    void on_remove(Gtk::Widget* widget) override;
    GType child_type_vfunc() const override;

private:
    struct Place {
        Gtk::Widget* child;
        int x, y, width, height;
    };
    std::vector<Place> placed(int width) const;
    std::vector<Gtk::Widget*> children_;
};

}  // namespace vondi
