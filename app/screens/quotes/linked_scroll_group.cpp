/*
 * Copies a scroll of one adjustment to the others registered with it. A value change in any of
 * them reaches handleScroll(), which finds the one that departs from the shared offset_, adopts
 * its value and writes it to the rest, clamped to each range. attach() hooks an adjustment up and,
 * when the group is away from 0, has applyOffset() run after the next frame. During the group's
 * own writes syncing_ is set, so the signals they emit are ignored.
 */
#include "app/screens/quotes/linked_scroll_group.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

namespace quillory {

namespace {

bool placed(const Gtk::Adjustment& adjustment) { return adjustment.get_page_size() > 0; }

// With lower 0, upper 500 and a page of 200 the range is 0 to 300, so 450 becomes 300. With upper
// 150 the end would be -50; std::max lifts it to 0, as std::clamp needs its bounds in order.
double clampTo(const Gtk::Adjustment& adjustment, double value) {
    const double lower = adjustment.get_lower();
    const double upper = std::max(lower, adjustment.get_upper() - adjustment.get_page_size());
    return std::clamp(value, lower, upper);
}

}  // namespace

LinkedScrollGroup::LinkedScrollGroup() : self_(std::make_shared<LinkedScrollGroup*>(this)) {}

LinkedScrollGroup::~LinkedScrollGroup() {
    *self_ = nullptr;
    // The adjustments may live on elsewhere, and their handlers capture this.
    for (auto& entry : attached_) entry.listener.disconnect();
}

bool LinkedScrollGroup::contains(const Gtk::Adjustment* adjustment) const {
    return std::any_of(attached_.begin(), attached_.end(),
                       [adjustment](const Attached& entry) { return entry.adjustment.get() == adjustment; });
}

void LinkedScrollGroup::attach(const Glib::RefPtr<Gtk::Adjustment>& adjustment, const AfterFrame& afterFrame) {
    // A duplicate would add a second listener, while detach() removes just one.
    if (!adjustment || contains(adjustment.get())) return;
    auto listener = adjustment->signal_value_changed().connect([this] { handleScroll(); });
    attached_.push_back({adjustment, listener});
    if (offset_ == 0 || !afterFrame) return;
    std::weak_ptr<LinkedScrollGroup*> group = self_;
    Gtk::Adjustment* raw = adjustment.get();
    // The raw pointer is only compared until contains() finds it; from then on the group's own
    // reference keeps the adjustment alive.
    afterFrame([group, raw] {
        auto self = group.lock();
        if (!self || !*self || !(*self)->contains(raw)) return;
        (*self)->applyOffset(*raw);
    });
}

void LinkedScrollGroup::detach(const Glib::RefPtr<Gtk::Adjustment>& adjustment) {
    auto found = std::find_if(attached_.begin(), attached_.end(),
                              [&](const Attached& entry) { return entry.adjustment == adjustment; });
    if (found == attached_.end()) return;
    found->listener.disconnect();
    attached_.erase(found);
}

void LinkedScrollGroup::applyOffset(Gtk::Adjustment& adjustment) {
    if (!placed(adjustment) || syncing_) return;
    const double target = clampTo(adjustment, offset_);
    if (adjustment.get_value() == target) return;
    // A catch-up is the group's own jump: another region still waiting for its
    // frame at 0 must not be taken for a scroll back to 0.
    syncing_ = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{syncing_};
    adjustment.set_value(target);
}

void LinkedScrollGroup::handleScroll() {
    if (syncing_) return;
    const Attached* source = nullptr;
    // The signal does not say who sent it, so the source is the first placed adjustment whose
    // value differs from offset_.
    for (const auto& entry : attached_) {
        if (placed(*entry.adjustment.get()) && entry.adjustment->get_value() != offset_) {
            source = &entry;
            break;
        }
    }
    if (!source) return;
    offset_ = source->adjustment->get_value();
    syncing_ = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{syncing_};
    // A copy: a jump's listeners may attach or detach regions.
    const Glib::RefPtr<Gtk::Adjustment> from = source->adjustment;
    std::vector<Glib::RefPtr<Gtk::Adjustment>> others;
    others.reserve(attached_.size());
    for (const auto& entry : attached_) {
        if (entry.adjustment != from) others.push_back(entry.adjustment);
    }
    for (const auto& other : others) {
        if (!placed(*other.get())) continue;
        const double target = clampTo(*other.get(), offset_);
        if (other->get_value() != target) other->set_value(target);
    }
}

}  // namespace quillory
