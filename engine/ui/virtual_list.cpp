#include "engine/ui/virtual_list.h"

#include <cairomm/context.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>

#include "engine/router/page_scope.h"
#include "engine/ui/widget_signals.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// A row's holder. Gtk::Layout gives each child its minimum size before the list gives the row its
// measured one: reporting the measured height as its size makes the two the same, so the list's own
// allocation changes nothing and the row is laid out once a frame, not twice.
class Holder : public Gtk::Box {
public:
    Holder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
    void setHeight(int height) { height_ = height; }

protected:
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
        if (height_ >= natural) minimum = natural = height_;
    }

private:
    int height_ = -1;
};

}  // namespace

// The view as last drawn, in view coordinates, and what of it is stale. A scroll moves the
// content by the distance scrolled; only the strip it brings in is drawn.
struct VirtualList::Drawn {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    int scale = 1;
    // Where the content stood (its window's place in the view) when it was drawn.
    int x = 0;
    int y = 0;
    cairo_region_t* stale = nullptr;

    Drawn() = default;
    Drawn(const Drawn&) = delete;
    Drawn& operator=(const Drawn&) = delete;
    ~Drawn() { reset(); }
    void reset() {
        if (surface) cairo_surface_destroy(surface);
        if (stale) cairo_region_destroy(stale);
        surface = nullptr;
        stale = nullptr;
    }
    cairo_rectangle_int_t bounds() const { return {0, 0, width, height}; }
    // A new drawing of the view's size, all of it stale.
    void start(GdkWindow* like, int newWidth, int newHeight, int newScale, int atX, int atY);
    // The content moved to (atX, atY): what was drawn of it moves with it, the rest goes stale.
    void follow(int atX, int atY);
};

void VirtualList::Drawn::start(GdkWindow* like, int newWidth, int newHeight, int newScale, int atX, int atY) {
    reset();
    surface = gdk_window_create_similar_surface(like, CAIRO_CONTENT_COLOR_ALPHA, newWidth, newHeight);
    width = newWidth;
    height = newHeight;
    scale = newScale;
    x = atX;
    y = atY;
    const cairo_rectangle_int_t all = bounds();
    stale = cairo_region_create_rectangle(&all);
}

void VirtualList::Drawn::follow(int atX, int atY) {
    const int dx = atX - x;
    const int dy = atY - y;
    const cairo_rectangle_int_t all = bounds();
    cairo_region_t* kept = cairo_region_create_rectangle(&all);
    cairo_region_subtract(kept, stale);
    cairo_region_translate(kept, dx, dy);
    cairo_region_intersect_rectangle(kept, &all);
    if (!cairo_region_is_empty(kept)) {
        cairo_t* moved = cairo_create(surface);
        gdk_cairo_region(moved, kept);
        cairo_clip(moved);
        // Through a group: the drawing is both source and target.
        cairo_push_group(moved);
        cairo_set_source_surface(moved, surface, dx, dy);
        cairo_paint(moved);
        cairo_pop_group_to_source(moved);
        cairo_set_operator(moved, CAIRO_OPERATOR_SOURCE);
        cairo_paint(moved);
        cairo_destroy(moved);
    }
    cairo_region_destroy(stale);
    stale = cairo_region_create_rectangle(&all);
    cairo_region_subtract(stale, kept);
    cairo_region_destroy(kept);
    x = atX;
    y = atY;
}

double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

VirtualList::VirtualList(Ref ref, Builder builder, VirtualListSettings settings)
    : View(std::move(ref)), builder_(std::move(builder)), settings_(settings) {
    set_name("virtual_list");
    const auto connectAdjustment = [this] {
        valueChanged_.disconnect();
        if (auto adjustment = get_vadjustment()) {
            valueChanged_ = adjustment->signal_value_changed().connect([this] {
                if (settingOffset_) return;
                // The user scrolled: a held jump lets go.
                anchor_.reset();
                relayout();
            });
        }
    };
    property_vadjustment().signal_changed().connect(connectAdjustment);
    connectAdjustment();
    tops_.push_back(0);
}

VirtualList::~VirtualList() {
    valueChanged_.disconnect();
    marginIdle_.disconnect();
    releaseIdle_.disconnect();
    for (GtkWidget* widget : dropped_) g_object_unref(widget);
}

void VirtualList::onMount() {}

void VirtualList::on_realize() {
    Gtk::Layout::on_realize();
    drawn_ = std::make_unique<Drawn>();
    gdk_window_set_invalidate_handler(gtk_layout_get_bin_window(gobj()), &VirtualList::binInvalidated);
}

void VirtualList::on_unrealize() {
    drawn_.reset();
    Gtk::Layout::on_unrealize();
}

void VirtualList::on_map() {
    // GtkLayout maps every visible child, and GTK refuses those set out of view: the free
    // holders and those of kept rows. Hidden for the moment of the map, they stay unmapped.
    std::vector<Gtk::Widget*> outOfView;
    for (Gtk::Widget* child : get_children()) {
        if (child->get_visible() && !child->get_child_visible()) outOfView.push_back(child);
    }
    for (Gtk::Widget* child : outOfView) child->hide();
    Gtk::Layout::on_map();
    for (Gtk::Widget* child : outOfView) child->show();
}

void VirtualList::on_unmap() {
    // A list out of sight holds no drawing.
    if (drawn_) drawn_->reset();
    Gtk::Layout::on_unmap();
}

void VirtualList::on_style_updated() {
    Gtk::Layout::on_style_updated();
    if (drawn_) drawn_->reset();
}

void VirtualList::binInvalidated(GdkWindow* window, cairo_region_t* region) {
    gpointer data = nullptr;
    gdk_window_get_user_data(window, &data);
    if (!data) return;
    auto* self = dynamic_cast<VirtualList*>(Glib::ObjectBase::_get_current_wrapper(static_cast<GObject*>(data)));
    if (!self || !self->drawn_ || !self->drawn_->surface) return;
    Drawn& drawn = *self->drawn_;
    // In the content's coordinates; the drawing holds it where the content stood then.
    cairo_region_t* stale = cairo_region_copy(region);
    cairo_region_translate(stale, drawn.x, drawn.y);
    const cairo_rectangle_int_t bounds = drawn.bounds();
    cairo_region_intersect_rectangle(stale, &bounds);
    cairo_region_union(drawn.stale, stale);
    cairo_region_destroy(stale);
}

bool VirtualList::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    GdkWindow* bin = gtk_layout_get_bin_window(gobj());
    cairo_t* target = cr->cobj();
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    // Drawn elsewhere than on screen (a snapshot): drawn as it is.
    if (!drawn_ || !bin || !gdk_cairo_get_drawing_context(target)) return Gtk::Layout::on_draw(cr);
    // Nothing to scroll: nothing to keep.
    if (width <= 0 || height <= 0 || gdk_window_get_height(bin) <= height) {
        drawn_->reset();
        return Gtk::Layout::on_draw(cr);
    }
    int x = 0;
    int y = 0;
    gdk_window_get_position(bin, &x, &y);
    const int scale = gdk_window_get_scale_factor(bin);
    Drawn& drawn = *drawn_;
    if (!drawn.surface || drawn.width != width || drawn.height != height || drawn.scale != scale) {
        drawn.start(bin, width, height, scale, x, y);
    } else if (x != drawn.x || y != drawn.y) {
        drawn.follow(x, y);
    }
    if (!cairo_region_is_empty(drawn.stale)) {
        cairo_t* fresh = cairo_create(drawn.surface);
        gdk_cairo_region(fresh, drawn.stale);
        cairo_clip(fresh);
        cairo_set_operator(fresh, CAIRO_OPERATOR_CLEAR);
        cairo_paint(fresh);
        cairo_set_operator(fresh, CAIRO_OPERATOR_OVER);
        // What is invalidated while drawing is for the next frame.
        cairo_region_destroy(drawn.stale);
        drawn.stale = cairo_region_create();
        Gtk::Layout::on_draw(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(fresh, true)));
    }
    cairo_save(target);
    cairo_set_source_surface(target, drawn.surface, 0, 0);
    cairo_rectangle(target, 0, 0, width, height);
    cairo_fill(target);
    cairo_restore(target);
    return false;
}

void VirtualList::setRows(const std::vector<std::string>& keys) { setRows(std::vector<RowKey>(keys.begin(), keys.end())); }

void VirtualList::setRows(std::vector<RowKey> keys) {
    keys_ = std::move(keys);
    ++pass_;
    indexStale_ = true;
    rowHeights_.assign(keys_.size(), -1);
    // Only keys once built or measured have entries: thousands of new rows take no entry each.
    if (!entries_.empty()) {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            // Most keys have no entry: the filter says so without a probe of the map.
            if (!mayHaveEntry(keys_[i].hash())) continue;
            const auto at = entries_.find(keys_[i]);
            if (at == entries_.end()) continue;
            at->second.index = i;
            at->second.pass = pass_;
            rowHeights_[i] = at->second.height;
        }
    }
    if (entries_.size() > std::max(2 * keys_.size() + 1024, sweepAt_)) {
        // A measured key keeps its height for when it comes back; the rest of the gone ones go.
        std::erase_if(entries_, [this](const auto& item) { return item.second.pass != pass_ && item.second.height < 0; });
        sweepAt_ = 2 * entries_.size();
        std::fill(entryFilter_.begin(), entryFilter_.end(), 0);
        for (const auto& [key, entry] : entries_) markEntry(key.hash());
    }
    // Drop widgets whose key went; the rest are told their new index.
    for (auto it = built_.begin(); it != built_.end();) {
        const KeyEntry* entry = entryOf(it->first);
        if (!entry) {
            retire(it->first, it->second);
            it = built_.erase(it);
            continue;
        }
        it->second.index = entry->index;
        if (updater_) updater_(*it->second.widget, entry->index);
        ++it;
    }
    if (anchor_ && *anchor_ >= keys_.size()) anchor_.reset();
    rebuildOffsets();
    deferFreshMeasure_ = get_mapped();
    relayout();
    deferFreshMeasure_ = false;
    // The list's own allocation is where they are measured.
    if (anyFresh_) queue_resize();
}

Gtk::Widget* VirtualList::widgetFor(const RowKey& key) const {
    const auto at = built_.find(key);
    return at == built_.end() ? nullptr : at->second.widget;
}

const VirtualList::KeyEntry* VirtualList::entryOf(const RowKey& key) const {
    const auto at = entries_.find(key);
    return at == entries_.end() || at->second.pass != pass_ ? nullptr : &at->second;
}

std::optional<std::size_t> VirtualList::indexOf(const RowKey& key) const {
    if (const KeyEntry* entry = entryOf(key)) return entry->index;
    // A key never built has no entry: its index is looked up in the rows, listed once per set.
    if (indexStale_) {
        indexStale_ = false;
        index_.clear();
        index_.reserve(keys_.size());
        for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(&keys_[i], i);
    }
    const auto at = index_.find(&key);
    if (at == index_.end()) return std::nullopt;
    return at->second;
}

VirtualList::KeyEntry& VirtualList::entryFor(std::size_t index) {
    markEntry(keys_[index].hash());
    KeyEntry& entry = entries_[keys_[index]];
    entry.index = index;
    entry.pass = pass_;
    return entry;
}

double VirtualList::rowHeight(std::size_t index) const {
    const double height = rowHeights_[index];
    return height < 0 ? settings_.estimatedRowHeight : height;
}

bool VirtualList::measured(std::size_t index) const { return rowHeights_[index] >= 0; }

double VirtualList::rowTop(std::size_t index) const { return tops_[std::min(index, tops_.size() - 1)]; }

double VirtualList::contentHeight() const { return tops_.back(); }

void VirtualList::rebuildOffsets() {
    tops_.assign(keys_.size() + 1, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) tops_[i + 1] = tops_[i] + rowHeight(i);
}

double VirtualList::viewportHeight() const {
    auto adjustment = get_vadjustment();
    return adjustment ? adjustment->get_page_size() : 0;
}

double VirtualList::offset() const {
    auto adjustment = get_vadjustment();
    return adjustment ? adjustment->get_value() : 0;
}

double VirtualList::maxOffset() const { return std::max(0.0, contentHeight() - viewportHeight()); }

void VirtualList::setOffset(double value) {
    auto adjustment = get_vadjustment();
    if (!adjustment) return;
    // The range grows with the content before the value may go there.
    if (adjustment->get_upper() < contentHeight()) adjustment->set_upper(contentHeight());
    settingOffset_ = true;
    adjustment->set_value(std::clamp(value, 0.0, maxOffset()));
    settingOffset_ = false;
}

double VirtualList::measure(Gtk::Widget& widget) const {
    int minimum = 0;
    int natural = 0;
    widget.get_preferred_height_for_width(static_cast<int>(width_), minimum, natural);
    return std::max(1, natural);
}

void VirtualList::relayout(bool notify) {
    if (inRelayout_) return;
    inRelayout_ = true;
    width_ = get_allocated_width();
    const bool laidOut = width_ > 1 && get_vadjustment();
    bool marginLeft = false;
    bool settled = false;
    // A held jump measures the rows around it at once.
    if (anchor_) marginBudget_ = keys_.size();
    // Built rows measured afresh change the offsets; a few passes settle them.
    for (int pass = 0; pass < 4 && laidOut; ++pass) {
        if (anchor_) setOffset(rowTop(*anchor_));
        const double viewTop = offset();
        const double viewBottom = offset() + viewportHeight();
        const double top = viewTop - settings_.margin;
        const double bottom = viewBottom + settings_.margin;
        std::size_t first = static_cast<std::size_t>(std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin());
        first = first == 0 ? 0 : first - 1;
        std::size_t last = first;
        while (last < keys_.size() && tops_[last] < bottom) ++last;
        for (auto it = built_.begin(); it != built_.end();) {
            if (it->second.index < first || it->second.index >= last) {
                retire(it->first, it->second);
                it = built_.erase(it);
            } else {
                ++it;
            }
        }
        // The rows in view and above it are built now (a row above that is
        // measured moves what is shown); those of the margin below only as the
        // fill allows, top down, so a frame builds no more than it shows.
        marginLeft = false;
        bool changed = false;
        for (std::size_t i = first; i < last; ++i) {
            const RowKey& key = keys_[i];
            auto at = built_.find(key);
            if (at == built_.end()) {
                if (tops_[i] >= viewBottom) {
                    if (marginBudget_ == 0) {
                        marginLeft = true;
                        continue;
                    }
                    --marginBudget_;
                }
                if (Built* spare = recycleFor(i)) {
                    at = built_.emplace(key, *spare).first;
                    spares_.pop_back();
                } else {
                    Gtk::Widget* widget = builder_(i);
                    if (!widget) continue;
                    Gtk::Container* slot = takeSlot(static_cast<int>(tops_[i]));
                    slot->add(*widget);
                    widget->show_all();
                    at = built_.emplace(key, Built{widget, slot, i, static_cast<int>(tops_[i])}).first;
                }
                entryFor(i);
                if (deferFreshMeasure_) {
                    at->second.fresh = true;
                    anyFresh_ = true;
                    continue;
                }
            }
            if (at->second.fresh) {
                if (deferFreshMeasure_) continue;
                at->second.fresh = false;
            }
            const double height = measure(*at->second.widget);
            static_cast<Holder*>(at->second.slot)->setHeight(static_cast<int>(height));
            if (rowHeights_[i] != height) {
                entryFor(i).height = height;
                rowHeights_[i] = height;
                changed = true;
                if (measuredCallback_) measuredCallback_(i, height);
            }
        }
        if (!changed) {
            settled = true;
            break;
        }
        rebuildOffsets();
    }
    marginBudget_ = 0;
    dropSpares();
    // Offsets still moving after the last pass may bring further rows into range: look again at an
    // idle turn, but only a few times in a row, so rows whose height never settles cannot keep an
    // idle spinning.
    unsettledLooks_ = settled ? 0 : unsettledLooks_ + 1;
    if (marginLeft || (laidOut && !settled && unsettledLooks_ <= kUnsettledLooks)) scheduleMarginFill();
    for (auto& [key, row] : built_) {
        // A move queues a resize even to the same place.
        const int y = static_cast<int>(tops_[row.index]);
        if (row.y != y) {
            move(*row.slot, 0, y);
            row.y = y;
        }
        // Gtk::Layout first gives a child its minimum size; a row asked for
        // the full width is never squeezed below what its insets take.
        if (laidOut) {
            int requestedWidth = 0;
            int requestedHeight = 0;
            row.slot->get_size_request(requestedWidth, requestedHeight);
            if (requestedWidth != static_cast<int>(width_)) {
                row.slot->set_size_request(static_cast<int>(width_), requestedHeight);
            }
        }
    }
    set_size(std::max(1, static_cast<int>(width_)), static_cast<int>(std::ceil(contentHeight())));
    requestAgainIfScrollbarChanges();
    if (anchor_) setOffset(rowTop(*anchor_));
    inRelayout_ = false;
    if (notify && scrolledCallback_) scrolledCallback_();
}

void VirtualList::scheduleMarginFill() {
    // Asked again from within its own turn, the idle stays for another.
    marginMore_ = true;
    if (marginIdle_.connected()) return;
    // Below the drawing: one row a turn, so input and frames go first.
    marginIdle_ = Glib::signal_idle().connect(
        [this] {
            marginBudget_ = 1;
            marginMore_ = false;
            // Rows added below the view move nothing shown: no scroll to report.
            relayout(false);
            return marginMore_;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void VirtualList::fillMargin() {
    marginIdle_.disconnect();
    marginBudget_ = keys_.size();
    relayout();
}

void VirtualList::on_size_allocate(Gtk::Allocation& allocation) {
    const bool widthChanged = allocation.get_width() != static_cast<int>(width_);
    // A taller or shorter viewport shows other rows, though nothing scrolled.
    const bool heightChanged = allocation.get_height() != allocatedHeight_;
    allocatedHeight_ = allocation.get_height();
    // Rows built since the last frame are measured now, their styles validated: before the layout
    // places its children when the viewport keeps its height (the range of rows stands), so each
    // new row is given its measured height at once.
    if (anyFresh_ && !heightChanged) {
        anyFresh_ = false;
        set_allocation(allocation);
        relayout();
    }
    Gtk::Layout::on_size_allocate(allocation);
    if (anyFresh_) {
        anyFresh_ = false;
        relayout();
    }
    // Rows span the width; their height is the measured one.
    for (const auto& [key, row] : built_) {
        int minimum = 0;
        int natural = 0;
        row.slot->get_preferred_width(minimum, natural);
        Gtk::Allocation box(0, static_cast<int>(tops_[row.index]), std::max(allocation.get_width(), minimum),
                            static_cast<int>(rowHeight(row.index)));
        row.slot->size_allocate(box);
    }
    if (widthChanged || heightChanged || built_.empty() != keys_.empty()) {
        relayoutAfterFrame_ = afterFrame([this] { relayout(); });
    }
}

int VirtualList::requestedHeight() const { return std::max(1, static_cast<int>(std::ceil(contentHeight()))); }

void VirtualList::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Layout::get_preferred_height_vfunc(minimum, natural);
    minimum = natural = reportedHeight_ = requestedHeight();
}

void VirtualList::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Layout::get_preferred_height_for_width_vfunc(width, minimum, natural);
    minimum = natural = reportedHeight_ = requestedHeight();
}

void VirtualList::requestAgainIfScrollbarChanges() {
    if (reportedHeight_ < 0) return;
    const int viewport = allocatedHeight_;
    if ((reportedHeight_ > viewport) != (requestedHeight() > viewport)) queue_resize();
}

void VirtualList::jumpToIndex(std::size_t index) {
    if (index >= keys_.size()) return;
    anchor_ = index;
    relayout();
}

void VirtualList::scrollToOffset(double value) {
    if (!std::isfinite(value)) return;
    anchor_.reset();
    setOffset(value);
    // A jump is aimed by the estimate: the rows around where it lands are measured at once.
    fillMargin();
}

double VirtualList::alignedTarget(const RowKey& key, double alignment) const {
    const auto index = indexOf(key);
    if (!index) return offset();
    return std::clamp(rowTop(*index) - viewportHeight() * alignment, 0.0, maxOffset());
}

void VirtualList::scrollToKey(const RowKey& key, double alignment, std::chrono::milliseconds duration,
                              std::function<void()> onDone) {
    finishAnimation();
    const auto index = indexOf(key);
    if (!index) {
        if (onDone) onDone();
        return;
    }
    fillMargin();
    if (!built_.contains(key)) {
        jumpToIndex(*index);
        anchor_.reset();
    }
    animation_ = Animation{key, alignment, offset(), Clock::current().monotonicNow(),
                           std::chrono::duration_cast<Duration>(duration), std::move(onDone)};
    if (duration.count() <= 0) {
        tick();
        return;
    }
    ticks_ = every(std::chrono::milliseconds(16), [this] { tick(); });
}

void VirtualList::tick() {
    if (!animation_) return;
    const Duration elapsed = Clock::current().monotonicNow() - animation_->start;
    const double t = animation_->duration.count() <= 0
                         ? 1.0
                         : static_cast<double>(elapsed.count()) / static_cast<double>(animation_->duration.count());
    // The target is looked at again each frame: rows measured on the way move it.
    const double target = alignedTarget(animation_->key, animation_->alignment);
    setOffset(animation_->from + (target - animation_->from) * easeInOut(t));
    relayout();
    if (t >= 1) {
        setOffset(alignedTarget(animation_->key, animation_->alignment));
        finishAnimation();
    }
}

Gtk::Container* VirtualList::takeSlot(int y) {
    Gtk::Container* slot = nullptr;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        move(*slot, 0, y);
    } else {
        slot = Gtk::manage(new Holder());
        slot->set_name("virtual_list_slot");
        put(*slot, 0, y);
        slot->show();
    }
    slot->set_child_visible(true);
    return slot;
}

void VirtualList::releaseSlot(Gtk::Container& slot) {
    // Unmapped, it keeps its place among the children for the next row.
    slot.set_child_visible(false);
    static_cast<Holder&>(slot).setHeight(-1);
    freeSlots_.push_back(&slot);
}

void VirtualList::retire(const RowKey& key, const Built& row) {
    if (!recycler_) {
        drop(key, *row.widget);
        releaseSlot(*row.slot);
        return;
    }
    if (droppedCallback_) droppedCallback_(key, *row.widget);
    // The row leaves its item: what its views listen to and run, and the dialogs and popovers
    // opened from it, end now, before it is kept or given to another item.
    endPageScopes(*row.widget);
    spares_.push_back(row);
}

VirtualList::Built* VirtualList::recycleFor(std::size_t index) {
    Built* row = nullptr;
    for (auto it = spares_.rbegin(); it != spares_.rend() && !row; ++it) {
        if (!recycler_(*it->widget, index)) continue;
        // The one taken goes last, where the caller takes it from.
        std::swap(*it, spares_.back());
        row = &spares_.back();
    }
    if (!row) row = takeKept(index);
    if (!row) return nullptr;
    // Given its new item: its views mount again for it, as a new row's would.
    remountEndedViews(*row->widget);
    row->index = index;
    row->fresh = false;
    // Its holder asked for the old row's height.
    static_cast<Holder*>(row->slot)->setHeight(-1);
    return row;
}

VirtualList::Built* VirtualList::takeKept(std::size_t index) {
    // The latest first: most like the rows around it.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (!recycler_(*it->widget, index)) continue;
        spares_.push_back(*it);
        kept_.erase(std::next(it).base());
        Built& row = spares_.back();
        row.slot->set_child_visible(true);
        row.widget->show();
        setKeptRow(*row.widget, false);
        return &row;
    }
    return nullptr;
}

void VirtualList::dropSpares() {
    for (Built& row : spares_) {
        if (settings_.keptRows == 0) {
            letGo(*row.widget);
            releaseSlot(*row.slot);
            continue;
        }
        if (kept_.size() >= settings_.keptRows) {
            letGo(*kept_.front().widget);
            releaseSlot(*kept_.front().slot);
            kept_.erase(kept_.begin());
        }
        // Hidden in its holder, unmapped: it keeps its style and windows for the row that takes it.
        row.widget->hide();
        setKeptRow(*row.widget, true);
        row.slot->set_child_visible(false);
        kept_.push_back(row);
    }
    spares_.clear();
}

void VirtualList::drop(const RowKey& key, Gtk::Widget& widget) {
    if (droppedCallback_) droppedCallback_(key, widget);
    // Its views end now, so their running code stops at its next await.
    endPageScopes(widget);
    letGo(widget);
}

void VirtualList::letGo(Gtk::Widget& widget) {
    // Hidden now, so its holder takes the next row at once; taken out and let go at an idle
    // turn after the frame, one a turn: unrealizing a row costs as much as building one, and
    // the row may be running its own click handler.
    widget.hide();
    dropped_.push_back(GTK_WIDGET(g_object_ref(widget.gobj())));
    if (!releaseIdle_.connected()) {
        releaseIdle_ = Glib::signal_idle().connect(
            [this] {
                if (!dropped_.empty()) {
                    GtkWidget* last = dropped_.back();
                    dropped_.pop_back();
                    if (GtkWidget* parent = gtk_widget_get_parent(last)) {
                        gtk_container_remove(GTK_CONTAINER(parent), last);
                    }
                    g_object_unref(last);
                }
                return !dropped_.empty();
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

void VirtualList::finishAnimation() {
    ticks_ = {};
    if (!animation_) return;
    auto done = std::move(animation_->onDone);
    animation_.reset();
    if (done) done();
}

}  // namespace engine::ui
