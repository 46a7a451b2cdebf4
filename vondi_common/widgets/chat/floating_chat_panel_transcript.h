#pragma once

// The chat panel's transcript list: rows come newest first, as the assembly
// yields them, and are reconciled by key. A row whose key stays keeps its
// widget (updated in place when it has an update step), a new key builds one
// and only rows whose key left are destroyed. At the newest end the view
// follows new content; scrolled up, the row at the top of the viewport stays
// where it is. Only rows within the viewport and one viewport above and below
// are built; the others are spacers of their measured (or estimated) height.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vondi {

struct ChatTranscriptRow {
    std::string key;
    // The row's widget (managed), built the first time its key appears.
    std::function<Gtk::Widget*()> create;
    // Brings a kept widget up to date; run only when the revision changed.
    // Without one, a changed revision builds the row's widget again.
    std::function<void(Gtk::Widget&)> update;
    // What the row shows, in short; an equal revision skips the update.
    std::string revision;
};

class ChatTranscriptList : public engine::ui::View<Gtk::ScrolledWindow> {
public:
    explicit ChatTranscriptList(engine::Ref ref);

    // Newest (bottom) first.
    void setRows(std::vector<ChatTranscriptRow> rows);
    // The same rows in three runs, newest first: the newest end's own rows,
    // a run the caller keeps between calls (the listed history) and the
    // oldest rows. While `kept` is the run given last time and only the
    // newest rows change, the kept run is neither copied nor looked at.
    // A long kept run of new rows is placed newest first, in slices after
    // the frames that follow.
    void setRows(std::vector<ChatTranscriptRow> newest, std::shared_ptr<const std::vector<ChatTranscriptRow>> kept,
                 std::vector<ChatTranscriptRow> oldest);

    // The row's widget; none while the row is a spacer.
    Gtk::Widget* widgetFor(const std::string& key) const;
    // The built rows' widgets, from the top down.
    std::vector<Gtk::Widget*> widgetsTopDown() const;
    std::size_t realisedCount() const;
    // Widgets built so far: a rebuild of an unchanged row would count here.
    std::size_t createdCount() const { return created_; }
    // Rows are built and retired a few a frame after a scroll: true until that has settled.
    bool windowUpdatePending() const { return windowHook_.active(); }
    bool followsNewestEnd() const { return following_; }
    void scrollToNewestEnd();

private:
    // A row's place in the column: its widget while built, else a spacer.
    struct Slot {
        Gtk::Box* box = nullptr;
        Gtk::Widget* widget = nullptr;
        ChatTranscriptRow row;
        // Measured at width; -1 until measured.
        int height = -1;
        int width = -1;
        // Its row built nothing: no widget, no space.
        bool empty = false;
    };
    // Takes a kept row's new record: updated in place, built again or left
    // for when it is built.
    void applyRow(Slot& slot, ChatTranscriptRow row);
    // A new row's slot, built at once near the followed newest end.
    Slot& addSlot(ChatTranscriptRow row, bool build);
    // What the row takes in the column: laid out, measured or estimated.
    static int heightOf(const Slot& slot);
    // The rows up to this height from the newest end are built with the reconcile.
    double initialBuildHeight() const;
    // What the next frame shows of the slots in keys_' order.
    // Many added rows go in with the column off screen, unless told not to.
    void placeSlots(std::size_t added, bool detachForMany = true);
    // Only the newest and oldest runs changed: true when it could reconcile so.
    bool setOuterRows(std::vector<ChatTranscriptRow>& newest, std::vector<ChatTranscriptRow>& oldest);
    // The kept run's next slice, after a frame, until it is all placed.
    void scheduleKeptSlice();
    void placeKeptSlice();
    // The rest of the kept run at once, through the full reconcile.
    void placeKeptRest();
    void followNewestEnd();
    void onAdjustmentChanged();
    void onValueChanged();
    void onColumnAllocated();
    void scheduleWindowUpdate();
    // Builds the rows near the viewport and turns the far ones into spacers.
    void updateRealisedWindow();
    // Puts the row boxes (top down) into the column's chunks in that order.
    void placeInChunks(const std::vector<Gtk::Box*>& wanted);
    bool realise(Slot& slot);
    void unrealise(Slot& slot);

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::string> keys_;
    std::unordered_map<std::string, Slot> slots_;
    // The slots in keys_' order (the map's nodes stay put).
    std::vector<Slot*> slotOrder_;
    // The slots whose row is built.
    std::unordered_set<Slot*> built_;
    // The column's chunks from the top down, each with its row boxes in order.
    struct Chunk {
        Gtk::Box* box = nullptr;
        std::vector<Gtk::Box*> rows;
        // Made ahead for this many of a sliced run's rows, and as tall as their spacers until they
        // are all in: a slice fills such chunks and moves no row or chunk after it.
        std::size_t reservedRows = 0;
    };
    // Empty chunks for the kept run's rows still to come, between the oldest run and the rows placed.
    void reserveChunks(std::size_t rows);
    // The reserved chunks' claims end: empty ones go, filled ones stay as they are.
    void dropReservedChunks();
    // A slice's slots (newest first) into the reserved chunks, bottom up; false when they lack room.
    bool placeInReservedChunks(const std::vector<Slot*>& slots);
    std::vector<Chunk> chunks_;
    // The kept run of the last three-run call and its neighbours' lengths.
    std::shared_ptr<const std::vector<ChatTranscriptRow>> keptRun_;
    // How many of the kept run's rows (its newest) have slots.
    std::size_t keptPlaced_ = 0;
    engine::Subscription keptSliceHook_;
    // What placing one of the kept run's rows took in the last slice.
    std::chrono::steady_clock::duration sliceRowCost_{};
    std::size_t newestCount_ = 0;
    std::size_t oldestCount_ = 0;
    std::size_t created_ = 0;
    engine::Subscription windowHook_;
    engine::Subscription spinnerWarm_;
    // Scrolled up: the row at the top of the viewport and its offset there.
    std::string anchorKey_;
    double anchorOffset_ = 0;
    bool following_ = true;
    // Rows far from the viewport are due to turn back into spacers.
    bool retireDue_ = true;
    bool adjusting_ = false;
};

}  // namespace vondi
