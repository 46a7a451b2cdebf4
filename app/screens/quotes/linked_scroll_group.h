#pragma once

// Keeps horizontally scrolling regions (the contractor cells of the header,
// of every built row and of the footer) at one offset. A region's adjustment
// counts as placed once it has a page size; its extent runs from lower to
// upper − page size.

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Gtk {
class Adjustment;
}

namespace quillory {

class LinkedScrollGroup {
public:
    // Runs a callback once after the region's next frame.
    using AfterFrame = std::function<void(std::function<void()>)>;

    LinkedScrollGroup();
    ~LinkedScrollGroup();
    LinkedScrollGroup(const LinkedScrollGroup&) = delete;
    LinkedScrollGroup& operator=(const LinkedScrollGroup&) = delete;

    // A region attached while the group is away from 0 reaches the offset
    // after its first frame, when it has its size.
    void attach(const Glib::RefPtr<Gtk::Adjustment>& adjustment, const AfterFrame& afterFrame = {});
    void detach(const Glib::RefPtr<Gtk::Adjustment>& adjustment);

    double offset() const { return offset_; }
    std::size_t size() const { return attached_.size(); }
    bool contains(const Gtk::Adjustment* adjustment) const;

private:
    struct Attached {
        Glib::RefPtr<Gtk::Adjustment> adjustment;
        sigc::connection listener;
    };
    void applyOffset(Gtk::Adjustment& adjustment);
    void handleScroll();

    std::vector<Attached> attached_;
    double offset_ = 0;
    bool syncing_ = false;
    // Lets a frame callback that outlives the group do nothing.
    std::shared_ptr<LinkedScrollGroup*> self_;
};

}  // namespace quillory
