#pragma once

// A scrolling list that builds widgets only for the rows in view and a margin
// around them, and drops every other (a host that recycles may have a few kept,
// hidden, for later rows to take over). The rows in view are built at once, the
// margin's at idle turns after the frame. Rows are keyed: a row whose key stays
// keeps its widget across updates. Heights are estimated until a row is built
// and measured; offsets follow the measured heights. The view as last drawn is
// kept on screen: a scroll moves it and draws only the strip it brings in, and a
// row draws again only when it changed. Put it in a Gtk::ScrolledWindow, which
// drives it through its adjustments.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list_key.h"

#include <gtkmm/layout.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::ui {

struct VirtualListSettings {
    // Height given to rows not yet measured.
    double estimatedRowHeight = 48;
    // Pixels built above and below the viewport.
    double margin = 200;
    // With a recycler: rows let go that stay built, hidden, for later updates to take over
    // (the oldest goes first), so rows a collapse let go come back without being built again.
    // A kept row has ended as it left (see Recycler) and mounts again when it is taken.
    std::size_t keptRows = 0;
};

class VirtualList : public View<Gtk::Layout> {
public:
    // Builds the (managed) widget of a row.
    using Builder = std::function<Gtk::Widget*(std::size_t index)>;
    // Brings a kept widget up to date for its row at a new index.
    using Updater = std::function<void(Gtk::Widget& widget, std::size_t index)>;
    // Makes a widget whose row left the range show the row at index instead of a new widget
    // being built; false when it cannot, and the widget is dropped. Its old row was reported
    // dropped before, and ended then as a dropped row does: the page scopes of everything in
    // it (engine/router/page_scope.h), so its views' listens and tasks, and the dialogs,
    // popovers and toast actions opened from it, are gone before it is kept or given another
    // item; nothing of the old item reaches the new one. Once the recycler took it, its views
    // mount again (onMount, with new scopes), as those of a new row would: a row listens to its
    // item in onMount, and the recycler only gives it the new item's inputs.
    using Recycler = std::function<bool(Gtk::Widget& widget, std::size_t index)>;

    VirtualList(Ref ref, Builder builder, VirtualListSettings settings = {});
    ~VirtualList() override;

    // The rows, by key in order, each key once. Kept keys keep their widgets
    // (updated); heights stay measured.
    void setRows(std::vector<RowKey> keys);
    void setRows(const std::vector<std::string>& keys);
    void setUpdater(Updater updater) { updater_ = std::move(updater); }
    void setRecycler(Recycler recycler) { recycler_ = std::move(recycler); }
    std::size_t rowCount() const { return keys_.size(); }
    const std::vector<RowKey>& keys() const { return keys_; }

    // The widget of a row while it is built; null otherwise.
    Gtk::Widget* widgetFor(const RowKey& key) const;
    std::size_t builtCount() const { return built_.size(); }
    std::optional<std::size_t> indexOf(const RowKey& key) const;
    // Top of a row in list coordinates (estimates above it count as they stand).
    double rowTop(std::size_t index) const;
    double rowHeight(std::size_t index) const;
    bool measured(std::size_t index) const;
    double contentHeight() const;
    // Called when a built row's height is known or changes.
    void onRowMeasured(std::function<void(std::size_t index, double height)> callback) {
        measuredCallback_ = std::move(callback);
    }
    // Called just before a row's widget is dropped (scrolled away or its key gone).
    void onRowDropped(std::function<void(const RowKey& key, Gtk::Widget& widget)> callback) {
        droppedCallback_ = std::move(callback);
    }
    // Called after the built range changed or the list scrolled.
    void onScrolled(std::function<void()> callback) { scrolledCallback_ = std::move(callback); }

    double offset() const;
    double maxOffset() const;
    double viewportHeight() const;
    // Puts the row's top at the top of the viewport by the estimate, and holds
    // it there while the rows around it are measured, until the user scrolls.
    void jumpToIndex(std::size_t index);
    // Moves to the offset at once (clamped), building the rows there.
    void scrollToOffset(double value);
    // Scrolls so the key's row top sits at alignment × viewport height below
    // the top, animated over duration on the engine clock with ease-in-out.
    // A row not built is first reached by the estimate jump. onDone runs once
    // the scroll ended, was given up (unknown key) or replaced.
    void scrollToKey(const RowKey& key, double alignment, std::chrono::milliseconds duration,
                     std::function<void()> onDone = {});
    bool animating() const { return animation_.has_value(); }
    // Builds the margin's rows now; they are otherwise built after the frame.
    void fillMargin();

private:
    struct Built {
        Gtk::Widget* widget;
        // The holder it sits in.
        Gtk::Container* slot;
        std::size_t index;
        // Where its slot was last moved.
        int y;
        // Built by a new set of rows and not measured yet: measured at the frame's allocation.
        bool fresh = false;
    };
    struct Animation {
        RowKey key;
        double alignment;
        double from;
        Duration start;
        Duration duration;
        std::function<void()> onDone;
    };

    void onMount() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    void on_style_updated() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    // What the list asks for: its content's height, so the scrolled window it sits in sees the
    // scrollbar the adjustment will want, and resizes itself only when that changes.
    int requestedHeight() const;
    void relayout(bool notify = true);
    void rebuildOffsets();
    double measure(Gtk::Widget& widget) const;
    void setOffset(double value);
    double alignedTarget(const RowKey& key, double alignment) const;
    void tick();
    void finishAnimation();
    void drop(const RowKey& key, Gtk::Widget& widget);
    // Frees a row whose views have ended.
    void letGo(Gtk::Widget& widget);
    // A built row leaves the range: kept for a row coming into it in the same pass when rows
    // are recycled, else dropped.
    void retire(const RowKey& key, const Built& row);
    // A widget whose row left the range, made to show the row at index; null when none will.
    Built* recycleFor(std::size_t index);
    void dropSpares();
    void scheduleMarginFill();
    Gtk::Container* takeSlot(int y);
    void releaseSlot(Gtk::Container& slot);

    // What was last drawn of the view, kept so a scroll draws only the rows it brings in.
    struct Drawn;
    std::unique_ptr<Drawn> drawn_;
    static void binInvalidated(GdkWindow* window, cairo_region_t* region);

    Builder builder_;
    Updater updater_;
    Recycler recycler_;
    // Rows that left the range in this update, still shown, until a row coming in takes one.
    std::vector<Built> spares_;
    // Rows of earlier updates kept for recycling, hidden in holders of their own, oldest first.
    std::vector<Built> kept_;
    // The kept row the recycler takes for index, shown again at spares_'s end; null when none.
    Built* takeKept(std::size_t index);
    VirtualListSettings settings_;
    std::vector<RowKey> keys_;
    // Every key built or measured, with its index in the last setRows that had it and its height
    // once measured: one lookup a key per setRows, and no map remade for each.
    struct KeyEntry {
        std::size_t index = 0;
        // The setRows pass that last had the key: an older one means the key is gone.
        std::uint64_t pass = 0;
        double height = -1;
    };
    std::unordered_map<RowKey, KeyEntry, RowKeyHash> entries_;
    // One bit per hash slot of every key with an entry (a bit may be stale until the next sweep):
    // a clear bit means no entry, which spares most keys of a large set a probe of the map.
    static constexpr std::size_t kEntryFilterBits = 1 << 16;
    std::vector<std::uint64_t> entryFilter_ = std::vector<std::uint64_t>(kEntryFilterBits / 64);
    void markEntry(std::size_t hash) { entryFilter_[(hash % kEntryFilterBits) / 64] |= 1ull << (hash % 64); }
    bool mayHaveEntry(std::size_t hash) const {
        return (entryFilter_[(hash % kEntryFilterBits) / 64] >> (hash % 64) & 1) != 0;
    }
    std::uint64_t pass_ = 0;
    // Gone keys never measured are swept once the map outgrows this.
    std::size_t sweepAt_ = 0;
    const KeyEntry* entryOf(const RowKey& key) const;
    // The entry of the row at index, made when missing.
    KeyEntry& entryFor(std::size_t index);
    // Index by key of the rows without an entry, listed when first asked for after a setRows.
    struct KeyRefHash {
        std::size_t operator()(const RowKey* key) const { return key->hash(); }
    };
    struct KeyRefEqual {
        bool operator()(const RowKey* a, const RowKey* b) const { return *a == *b; }
    };
    mutable std::unordered_map<const RowKey*, std::size_t, KeyRefHash, KeyRefEqual> index_;
    mutable bool indexStale_ = true;
    // The measured height of each row by index, negative while unmeasured.
    std::vector<double> rowHeights_;
    // Top of each row, and the end of the last.
    std::vector<double> tops_;
    std::map<RowKey, Built> built_;
    // Rows sit in holders that stay children of the list for good: a row comes and goes inside
    // one, so the list's children never change order and the rows kept are not restyled as
    // siblings come and go. The empty holders, unmapped:
    std::vector<Gtk::Container*> freeSlots_;
    double width_ = 0;
    int allocatedHeight_ = 0;
    // The height last reported as asked for; a new one is asked for only when the content
    // moves across the viewport's height, the one thing the scrolled window reads from it.
    mutable int reportedHeight_ = -1;
    void requestAgainIfScrollbarChanges();
    bool settingOffset_ = false;
    bool inRelayout_ = false;
    // A new set of rows on a shown list: rows it builds wait for the frame to be measured, once
    // their styles are in place (a widget's first style comes at the frame and undoes any size
    // asked for before it).
    bool deferFreshMeasure_ = false;
    bool anyFresh_ = false;
    std::optional<std::size_t> anchor_;
    std::optional<Animation> animation_;
    Subscription ticks_;
    Subscription relayoutAfterFrame_;
    sigc::connection valueChanged_;
    // Margin rows still to build, a few each idle turn.
    std::size_t marginBudget_ = 0;
    bool marginMore_ = false;
    // Relayouts in a row whose offsets were still moving.
    int unsettledLooks_ = 0;
    static constexpr int kUnsettledLooks = 8;
    sigc::connection marginIdle_;
    // Dropped rows, hidden in their holders, taken out and let go at an idle turn.
    std::vector<GtkWidget*> dropped_;
    sigc::connection releaseIdle_;
    std::function<void(std::size_t, double)> measuredCallback_;
    std::function<void()> scrolledCallback_;
    std::function<void(const RowKey&, Gtk::Widget&)> droppedCallback_;
};

// 0 to 1, slow at both ends.
double easeInOut(double t);

}  // namespace engine::ui
