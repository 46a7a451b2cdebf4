#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

namespace vondi {

namespace {
// Within this many pixels of the bottom the view counts as at the newest end.
constexpr double kNewestEndSlack = 2.0;
// A spacer's height until its row has been measured.
constexpr int kEstimatedRowHeight = 72;
// At the newest end, new rows within this estimated height (or the viewport,
// when taller) are built at once, so the first paint shows them rather than
// spacers; the rows a viewport above come after that frame.
constexpr double kInitialBuildHeight = 1000;
// Building rows near the viewport takes at most about this much of a frame:
// the next frame measures and lays out what was built at about the same
// cost, and a scrolled frame repaints the viewport besides. A bubble costs
// about 1 ms (a closed fold builds only its header): past the first row, a
// frame builds only the cheap ones.
constexpr std::chrono::milliseconds kBuildBudgetPerFrame{2};
// More new rows than this are packed while the column is off screen.
constexpr std::size_t kDetachedInsertCount = 32;
// Built rows far from the viewport turned back to spacers in one frame.
constexpr std::size_t kRetiredPerFrame = 2;
// Rows sit in chunks of this many in the column. A box costs per child in
// proportion to its length (a child's style path lists every sibling, a
// row grown above the viewport moves all below it): no box holds thousands.
constexpr std::size_t kRowsPerChunk = 32;
// A kept run longer than this, mostly of new rows, is placed in slices: first the newest
// this many new rows (a few screenfuls at the estimated height; each costs its turn and the
// next frame even as a spacer), then a slice of at most this many after each frame.
constexpr std::size_t kSlicedFrom = 200;
constexpr std::size_t kFirstSliceRows = 30;
constexpr std::size_t kSliceRows = 100;
// A slice holds as many rows as the last one placed in about this time: the next frame lays
// each out at about the same cost again, and the two share one turn of the loop.
constexpr std::chrono::milliseconds kSliceBudget{4};
constexpr std::size_t kMinSliceRows = 24;
// At most this many new rows at the newest end take the short reconcile.
constexpr std::ptrdiff_t kNewestEndArrivals = 8;

bool sameRowKeys(const std::vector<ChatTranscriptRow>& a, const std::vector<ChatTranscriptRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ChatTranscriptRow& x, const ChatTranscriptRow& y) { return x.key == y.key; });
}

bool holdsTextSelection(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        int start = 0, end = 0;
        return label->get_selectable() && label->get_selection_bounds(start, end);
    }
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (!container) return false;
    for (Gtk::Widget* child : container->get_children()) {
        if (holdsTextSelection(*child)) return true;
    }
    return false;
}
}  // namespace

ChatTranscriptList::ChatTranscriptList(engine::Ref ref) : View(std::move(ref)) {
    set_name("chat_transcript_list");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_name("chat_transcript_column");
    // A short transcript sits at the top of the area.
    column_.set_valign(Gtk::ALIGN_START);
    column_.property_margin() = 12;
    // A streaming bubble shows a spinner, and the first spinner drawn loads
    // its theme icon: milliseconds in the frame the bubble appears. One drawn
    // unseen over the list's first frame loads it before that.
    auto* holder = Gtk::manage(new Gtk::Overlay());
    holder->add(column_);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_opacity(0);
    spinner->set_valign(Gtk::ALIGN_END);
    spinner->set_halign(Gtk::ALIGN_START);
    spinner->start();
    holder->add_overlay(*spinner);
    add(*holder);
    holder->show_all();
    spinnerWarm_ = afterFrame([this, spinner] {
        spinnerWarm_ = {};
        engine::ui::destroyOnIdle(*spinner);
    });
    get_vadjustment()->signal_changed().connect([this] { onAdjustmentChanged(); });
    get_vadjustment()->signal_value_changed().connect([this] { onValueChanged(); });
    column_.signal_size_allocate().connect([this](Gtk::Allocation&) { onColumnAllocated(); }, true);
}

void ChatTranscriptList::setRows(std::vector<ChatTranscriptRow> rows) {
    dropReservedChunks();
    std::vector<std::string> newKeys;
    newKeys.reserve(rows.size());
    for (const ChatTranscriptRow& row : rows) newKeys.push_back(row.key);
    // The usual changes leave the older rows as they were: a token notice
    // brings the same keys, a turn adds or takes rows at the newest end only.
    // Then row i's slot is the old one `shift` further on, and no key is
    // repeated (the old keys were unique and the new ones are not among them).
    const std::size_t oldCount = keys_.size();
    const std::size_t newCount = newKeys.size();
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(oldCount) - static_cast<std::ptrdiff_t>(newCount);
    bool aligned = slotOrder_.size() == oldCount && -shift <= kNewestEndArrivals &&
                   (shift <= 0 ? std::equal(newKeys.begin() - shift, newKeys.end(), keys_.begin())
                               : std::equal(newKeys.begin(), newKeys.end(), keys_.begin() + shift));
    for (std::ptrdiff_t i = 0; aligned && i < -shift; ++i) {
        const std::string& key = newKeys[static_cast<std::size_t>(i)];
        aligned = !slots_.count(key) && std::find(newKeys.begin(), newKeys.begin() + i, key) == newKeys.begin() + i;
    }
    chat_assembly::KeyedReconcilePlan plan;
    if (!aligned) {
        // Widgets are held by key: a repeated key would strand a row on screen.
        // Oldest first, so the suffixes stay put as newer rows arrive.
        std::reverse(newKeys.begin(), newKeys.end());
        chat_assembly::makeKeysUnique(newKeys);
        std::reverse(newKeys.begin(), newKeys.end());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].key = newKeys[i];
        plan = chat_assembly::planKeyedReconcile(keys_, newKeys);
    } else {
        for (std::ptrdiff_t old = 0; old < shift; ++old) plan.removed.push_back(static_cast<std::size_t>(old));
    }

    for (std::size_t old : plan.removed) {
        auto it = slots_.find(keys_[old]);
        if (it == slots_.end()) continue;
        // A plain managed widget that is only removed stays alive.
        engine::ui::destroyOnIdle(*it->second.box);
        built_.erase(&it->second);
        slots_.erase(it);
    }
    const double buildHeight = initialBuildHeight();
    double fromNewest = 0;
    const int count = static_cast<int>(rows.size());
    std::vector<Slot*> order(rows.size(), nullptr);
    std::size_t added = 0;
    for (int i = 0; i < count; ++i) {
        ChatTranscriptRow& row = rows[static_cast<std::size_t>(i)];
        Slot* slot = nullptr;
        if (aligned && i + shift >= 0) slot = slotOrder_[static_cast<std::size_t>(i + shift)];
        // Kept rows stay where they are in the map: only what changed is touched.
        if (!aligned && plan.keptFrom[static_cast<std::size_t>(i)]) {
            auto kept = slots_.find(row.key);
            if (kept != slots_.end()) slot = &kept->second;
        }
        if (slot) {
            applyRow(*slot, std::move(row));
        } else {
            slot = &addSlot(std::move(row), following_ && fromNewest < buildHeight);
            ++added;
        }
        // Only the rows near the newest end are measured here: the first paint builds them.
        if (fromNewest < buildHeight) fromNewest += heightOf(*slot);
        order[static_cast<std::size_t>(i)] = slot;
    }
    // Rows came or went: the column measures again anyway.
    if (!aligned || shift != 0) retireDue_ = true;
    keys_ = std::move(newKeys);
    slotOrder_ = std::move(order);
    keptRun_ = nullptr;
    keptPlaced_ = 0;
    keptSliceHook_ = {};
    placeSlots(added);
}

void ChatTranscriptList::setRows(std::vector<ChatTranscriptRow> newest,
                                 std::shared_ptr<const std::vector<ChatTranscriptRow>> kept,
                                 std::vector<ChatTranscriptRow> oldest) {
    if (kept && kept == keptRun_ && setOuterRows(newest, oldest)) return;
    // The same history listed again (its state fetched anew): the rows placed take their new
    // records and the rest go on coming in slices, in the room already made for them.
    if (kept && keptRun_ && kept != keptRun_ && sameRowKeys(*kept, *keptRun_) &&
        slotOrder_.size() == newestCount_ + keptPlaced_ + oldestCount_) {
        for (std::size_t i = 0; i < keptPlaced_; ++i) {
            Slot& slot = *slotOrder_[newestCount_ + i];
            // The slot keeps the key it was placed under (made unique there).
            ChatTranscriptRow row = (*kept)[i];
            row.key = slot.row.key;
            applyRow(slot, std::move(row));
        }
        keptRun_ = kept;
        if (setOuterRows(newest, oldest)) return;
    }
    // A long run mostly new (a transcript opened): its newest rows come now, the rest a slice
    // after each frame, so no frame waits for thousands of rows.
    std::size_t place = kept ? kept->size() : 0;
    if (place > kSlicedFrom) {
        std::size_t fresh = 0;
        for (std::size_t i = 0; i < kept->size(); ++i) {
            if (slots_.count((*kept)[i].key)) continue;
            if (++fresh > kFirstSliceRows) {
                place = i;
                break;
            }
        }
    }
    std::vector<ChatTranscriptRow> rows = std::move(newest);
    const std::size_t newestCount = rows.size();
    if (kept) rows.insert(rows.end(), kept->begin(), kept->begin() + static_cast<std::ptrdiff_t>(place));
    rows.insert(rows.end(), std::make_move_iterator(oldest.begin()), std::make_move_iterator(oldest.end()));
    const std::size_t oldestCount = oldest.size();
    setRows(std::move(rows));
    keptRun_ = std::move(kept);
    keptPlaced_ = place;
    newestCount_ = newestCount;
    oldestCount_ = oldestCount;
    if (keptRun_ && keptPlaced_ < keptRun_->size()) reserveChunks(keptRun_->size() - keptPlaced_);
    scheduleKeptSlice();
}

void ChatTranscriptList::scheduleKeptSlice() {
    if (!keptRun_ || keptPlaced_ >= keptRun_->size() || keptSliceHook_.active()) return;
    keptSliceHook_ = afterFrame([this] {
        keptSliceHook_ = {};
        placeKeptSlice();
    });
}

void ChatTranscriptList::placeKeptSlice() {
    if (!keptRun_ || keptPlaced_ >= keptRun_->size()) return;
    // The slice goes in above the rows placed so far, below the oldest run.
    const std::size_t from = keptPlaced_;
    // Until a slice has been timed, one of the fewest rows.
    std::size_t rows = kMinSliceRows;
    if (sliceRowCost_.count() > 0) {
        rows = std::clamp<std::size_t>(static_cast<std::size_t>(kSliceBudget / sliceRowCost_), kMinSliceRows, kSliceRows);
    }
    const std::size_t to = std::min(keptRun_->size(), from + rows);
    std::unordered_set<std::string_view> sliceKeys;
    for (std::size_t i = from; i < to; ++i) {
        const std::string& key = (*keptRun_)[i].key;
        if (slots_.count(key) || !sliceKeys.insert(key).second) {
            // A key given twice: the full reconcile sorts the keys out, with the rest of the run.
            placeKeptRest();
            return;
        }
    }
    std::vector<std::string> keys;
    std::vector<Slot*> slots;
    keys.reserve(to - from);
    slots.reserve(to - from);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = from; i < to; ++i) {
        keys.push_back((*keptRun_)[i].key);
        slots.push_back(&addSlot((*keptRun_)[i], false));
    }
    const auto at = static_cast<std::ptrdiff_t>(newestCount_ + from);
    keys_.insert(keys_.begin() + at, std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    slotOrder_.insert(slotOrder_.begin() + at, slots.begin(), slots.end());
    keptPlaced_ = to;
    if (placeInReservedChunks(slots)) {
        scheduleWindowUpdate();
    } else {
        // Into chunks of their own above the shown rows: taking the column off screen would map
        // every built row again.
        placeSlots(to - from, false);
    }
    sliceRowCost_ = (std::chrono::steady_clock::now() - start) / (to - from);
    scheduleKeptSlice();
}

void ChatTranscriptList::placeKeptRest() {
    std::vector<ChatTranscriptRow> newest;
    std::vector<ChatTranscriptRow> oldest;
    for (std::size_t i = 0; i < newestCount_; ++i) newest.push_back(slotOrder_[i]->row);
    for (std::size_t i = newestCount_ + keptPlaced_; i < slotOrder_.size(); ++i) oldest.push_back(slotOrder_[i]->row);
    std::shared_ptr<const std::vector<ChatTranscriptRow>> kept = keptRun_;
    std::vector<ChatTranscriptRow> rows = std::move(newest);
    rows.insert(rows.end(), kept->begin(), kept->end());
    const std::size_t oldestCount = oldest.size();
    rows.insert(rows.end(), std::make_move_iterator(oldest.begin()), std::make_move_iterator(oldest.end()));
    const std::size_t newestCount = newestCount_;
    setRows(std::move(rows));
    keptRun_ = std::move(kept);
    keptPlaced_ = keptRun_->size();
    newestCount_ = newestCount;
    oldestCount_ = oldestCount;
}

bool ChatTranscriptList::setOuterRows(std::vector<ChatTranscriptRow>& newest, std::vector<ChatTranscriptRow>& oldest) {
    const std::size_t keptCount = keptPlaced_;
    if (slotOrder_.size() != keys_.size() || keys_.size() != newestCount_ + keptCount + oldestCount_ ||
        oldest.size() != oldestCount_) {
        return false;
    }
    const std::size_t oldestFrom = newestCount_ + keptCount;
    for (std::size_t i = 0; i < oldest.size(); ++i) {
        if (oldest[i].key != keys_[oldestFrom + i]) return false;
    }
    // A new newest key is either one of the newest run's or no row's at all,
    // and none repeats: else the full reconcile sorts the keys out.
    const auto oldNewestEnd = keys_.begin() + static_cast<std::ptrdiff_t>(newestCount_);
    for (std::size_t i = 0; i < newest.size(); ++i) {
        const std::string& key = newest[i].key;
        for (std::size_t j = 0; j < i; ++j) {
            if (newest[j].key == key) return false;
        }
        if (slots_.count(key) && std::find(keys_.begin(), oldNewestEnd, key) == oldNewestEnd) return false;
    }
    bool sameNewestKeys = newest.size() == newestCount_;
    for (std::size_t i = 0; sameNewestKeys && i < newest.size(); ++i) sameNewestKeys = newest[i].key == keys_[i];
    for (std::size_t j = 0; j < newestCount_; ++j) {
        const std::string& key = keys_[j];
        if (std::any_of(newest.begin(), newest.end(), [&](const ChatTranscriptRow& r) { return r.key == key; })) continue;
        auto it = slots_.find(key);
        engine::ui::destroyOnIdle(*it->second.box);
        built_.erase(&it->second);
        slots_.erase(it);
    }
    const double buildHeight = initialBuildHeight();
    double fromNewest = 0;
    std::vector<Slot*> newestSlots;
    std::vector<std::string> newestKeys;
    newestSlots.reserve(newest.size());
    newestKeys.reserve(newest.size());
    std::size_t added = 0;
    for (ChatTranscriptRow& row : newest) {
        newestKeys.push_back(row.key);
        Slot* slot = nullptr;
        if (auto it = slots_.find(row.key); it != slots_.end()) {
            slot = &it->second;
            applyRow(*slot, std::move(row));
        } else {
            slot = &addSlot(std::move(row), following_ && fromNewest < buildHeight);
            ++added;
        }
        fromNewest += heightOf(*slot);
        newestSlots.push_back(slot);
    }
    for (std::size_t i = 0; i < oldest.size(); ++i) applyRow(*slotOrder_[oldestFrom + i], std::move(oldest[i]));
    const auto shift = static_cast<std::ptrdiff_t>(newestCount_);
    keys_.erase(keys_.begin(), keys_.begin() + shift);
    keys_.insert(keys_.begin(), std::make_move_iterator(newestKeys.begin()), std::make_move_iterator(newestKeys.end()));
    slotOrder_.erase(slotOrder_.begin(), slotOrder_.begin() + shift);
    slotOrder_.insert(slotOrder_.begin(), newestSlots.begin(), newestSlots.end());
    newestCount_ = newest.size();
    if (!sameNewestKeys) retireDue_ = true;
    placeSlots(added);
    return true;
}

int ChatTranscriptList::heightOf(const Slot& slot) {
    if (slot.empty) return 0;
    const int allocated = slot.box->get_allocated_height();
    return slot.widget && allocated > 1 ? allocated : slot.height >= 0 ? slot.height : kEstimatedRowHeight;
}

double ChatTranscriptList::initialBuildHeight() const {
    return std::max(kInitialBuildHeight, get_vadjustment()->get_page_size());
}

void ChatTranscriptList::applyRow(Slot& slot, ChatTranscriptRow row) {
    const bool changed = slot.row.revision != row.revision;
    slot.row = std::move(row);
    if (changed && slot.widget && slot.row.update) {
        slot.row.update(*slot.widget);
    } else if (changed && slot.widget) {
        // Changed with no way to update in place: only this row is built again.
        engine::ui::destroyOnIdle(*slot.widget);
        slot.widget = nullptr;
        built_.erase(&slot);
        realise(slot);
    } else if (changed && slot.empty) {
        slot.empty = false;
        slot.box->show();
        realise(slot);
    } else if (changed) {
        // A spacer measures again once built.
        slot.width = -1;
    }
}

ChatTranscriptList::Slot& ChatTranscriptList::addSlot(ChatTranscriptRow row, bool build) {
    Slot& slot = slots_[row.key];
    slot.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    slot.box->set_size_request(-1, kEstimatedRowHeight);
    slot.box->show();
    slot.row = std::move(row);
    if (build) realise(slot);
    return slot;
}

void ChatTranscriptList::placeSlots(std::size_t added, bool detachForMany) {
    // Newest first in, oldest at the top on screen.
    std::vector<Gtk::Box*> wanted(slotOrder_.size(), nullptr);
    for (std::size_t i = 0; i < slotOrder_.size(); ++i) wanted[slotOrder_.size() - 1 - i] = slotOrder_[i]->box;
    // Each child packed or moved in a shown column costs in proportion to the
    // column's length: many new rows go in while it is off screen, unless the
    // rows already there (mapped again on its return) are most of them.
    Gtk::Container* holder = column_.get_parent();
    const bool detach = detachForMany && added > kDetachedInsertCount && added * 2 > slotOrder_.size() && holder;
    if (detach) holder->remove(column_);
    placeInChunks(wanted);
    if (detach) holder->add(column_);
    scheduleWindowUpdate();
}

void ChatTranscriptList::reserveChunks(std::size_t rows) {
    dropReservedChunks();
    // The first chunk with rows below the oldest run; one that holds rows of both is split there.
    std::size_t above = 0;
    std::size_t at = 0;
    while (at < chunks_.size() && above + chunks_[at].rows.size() <= oldestCount_) above += chunks_[at++].rows.size();
    const int spacing = column_.get_spacing();
    auto addChunk = [&](std::size_t index) -> Chunk& {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
        box->show();
        column_.pack_start(*box, Gtk::PACK_SHRINK);
        column_.reorder_child(*box, static_cast<int>(index));
        return *chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(index), Chunk{box, {}});
    };
    if (at < chunks_.size() && above < oldestCount_) {
        const std::size_t keep = oldestCount_ - above;
        std::vector<Gtk::Box*> tail(chunks_[at].rows.begin() + static_cast<std::ptrdiff_t>(keep), chunks_[at].rows.end());
        Gtk::Box* from = chunks_[at].box;
        chunks_[at].rows.resize(keep);
        Chunk& lower = addChunk(at + 1);
        for (Gtk::Box* row : tail) {
            // A managed widget only removed stays alive for its new chunk.
            from->remove(*row);
            lower.box->pack_start(*row, Gtk::PACK_SHRINK);
        }
        lower.rows = std::move(tail);
        ++at;
    }
    // Full chunks from the bottom up, the rest in the top one; each as tall as its spacers will be.
    const std::size_t count = (rows + kRowsPerChunk - 1) / kRowsPerChunk;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t held = i == 0 ? rows - (count - 1) * kRowsPerChunk : kRowsPerChunk;
        Chunk& chunk = addChunk(at + i);
        chunk.reservedRows = held;
        chunk.box->set_size_request(-1, static_cast<int>(held) * (kEstimatedRowHeight + spacing) - spacing);
    }
}

void ChatTranscriptList::dropReservedChunks() {
    for (std::size_t c = chunks_.size(); c-- > 0;) {
        Chunk& chunk = chunks_[c];
        if (!chunk.reservedRows) continue;
        chunk.reservedRows = 0;
        chunk.box->set_size_request(-1, -1);
        if (!chunk.rows.empty()) continue;
        engine::ui::destroyOnIdle(*chunk.box);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    }
}

bool ChatTranscriptList::placeInReservedChunks(const std::vector<Slot*>& slots) {
    std::size_t room = 0;
    for (const Chunk& chunk : chunks_) room += chunk.reservedRows > chunk.rows.size() ? chunk.reservedRows - chunk.rows.size() : 0;
    if (room < slots.size()) return false;
    std::size_t c = chunks_.size();
    for (Slot* slot : slots) {
        while (c > 0 && chunks_[c - 1].reservedRows <= chunks_[c - 1].rows.size()) --c;
        Chunk& chunk = chunks_[c - 1];
        // Newest first, so each goes in above the chunk's rows.
        chunk.box->pack_start(*slot->box, Gtk::PACK_SHRINK);
        chunk.box->reorder_child(*slot->box, 0);
        chunk.rows.insert(chunk.rows.begin(), slot->box);
        if (chunk.rows.size() == chunk.reservedRows) {
            // Full: its rows give its height from now on, built or not.
            chunk.reservedRows = 0;
            chunk.box->set_size_request(-1, -1);
        }
    }
    return true;
}

void ChatTranscriptList::placeInChunks(const std::vector<Gtk::Box*>& wanted) {
    // The rows that stand where they stood at the top and at the bottom keep their chunks; only
    // the chunks between (where rows came, went or moved) are filled again, so rows arriving
    // at either end move no row at the other.
    std::size_t placed = 0;
    for (const Chunk& chunk : chunks_) placed += chunk.rows.size();
    std::size_t prefix = 0;
    for (const Chunk& chunk : chunks_) {
        std::size_t i = 0;
        while (i < chunk.rows.size() && prefix < wanted.size() && chunk.rows[i] == wanted[prefix]) ++i, ++prefix;
        if (i < chunk.rows.size()) break;
    }
    if (prefix == placed && placed == wanted.size()) return;
    std::size_t suffix = 0;
    const std::size_t suffixLimit = std::min(placed, wanted.size()) - prefix;
    for (auto chunk = chunks_.rbegin(); chunk != chunks_.rend() && suffix < suffixLimit; ++chunk) {
        std::size_t i = chunk->rows.size();
        while (i > 0 && suffix < suffixLimit && chunk->rows[i - 1] == wanted[wanted.size() - 1 - suffix]) --i, ++suffix;
        if (i > 0) break;
    }
    // The chunks that take in rows of the changed middle: [first, last).
    std::size_t first = 0;
    std::size_t firstRow = 0;
    while (first < chunks_.size() && firstRow + chunks_[first].rows.size() <= prefix) firstRow += chunks_[first++].rows.size();
    std::size_t last = chunks_.size();
    std::size_t rowsBelow = 0;  // rows of the chunks from last on
    while (last > first && rowsBelow + chunks_[last - 1].rows.size() <= suffix) rowsBelow += chunks_[--last].rows.size();
    const std::size_t fromRow = firstRow;
    const std::size_t toRow = wanted.size() - rowsBelow;
    const std::size_t needed = (toRow - fromRow + kRowsPerChunk - 1) / kRowsPerChunk;
    // Reuse the middle's chunk boxes, add or drop to the count needed.
    while (last - first > needed) {
        engine::ui::destroyOnIdle(*chunks_[last - 1].box);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(--last));
    }
    while (last - first < needed) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, column_.get_spacing()));
        box->show();
        column_.pack_start(*box, Gtk::PACK_SHRINK);
        column_.reorder_child(*box, static_cast<int>(last));
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(last++), Chunk{box, {}});
    }
    for (std::size_t c = first; c < last; ++c) {
        Chunk& chunk = chunks_[c];
        const std::size_t from = fromRow + (c - first) * kRowsPerChunk;
        const auto begin = wanted.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = wanted.begin() + static_cast<std::ptrdiff_t>(std::min(toRow, from + kRowsPerChunk));
        chunk.rows.assign(begin, end);
        for (std::size_t j = 0; j < chunk.rows.size(); ++j) {
            Gtk::Box* row = chunk.rows[j];
            if (row->get_parent() != chunk.box) {
                // A managed widget only removed stays alive for its new chunk.
                if (Gtk::Container* parent = row->get_parent()) parent->remove(*row);
                chunk.box->pack_start(*row, Gtk::PACK_SHRINK);
            }
            chunk.box->reorder_child(*row, static_cast<int>(j));
        }
    }
}

bool ChatTranscriptList::realise(Slot& slot) {
    if (slot.widget) return true;
    // A row is made before it is packed: it takes its colours from the list's theme, not the default one.
    const AppThemeForNewWidgets inTheme(appThemeOf(*this));
    Gtk::Widget* widget = slot.row.create ? slot.row.create() : nullptr;
    if (!widget) {
        slot.empty = true;
        slot.box->hide();
        return false;
    }
    ++created_;
    slot.box->set_size_request(-1, -1);
    slot.box->pack_start(*widget, Gtk::PACK_SHRINK);
    // Rows are made as the views expect to be shown: with their children.
    widget->show_all();
    slot.widget = widget;
    built_.insert(&slot);
    return true;
}

void ChatTranscriptList::unrealise(Slot& slot) {
    if (!slot.widget) return;
    const Gtk::Allocation a = slot.box->get_allocation();
    slot.height = std::max(0, a.get_height());
    slot.width = a.get_width();
    slot.box->set_size_request(-1, slot.height);
    engine::ui::destroyOnIdle(*slot.widget);
    slot.widget = nullptr;
    built_.erase(&slot);
}

void ChatTranscriptList::scheduleWindowUpdate() {
    if (windowHook_.active()) return;
    windowHook_ = afterFrame([this] {
        windowHook_ = {};
        updateRealisedWindow();
    });
}

void ChatTranscriptList::updateRealisedWindow() {
    const auto start = std::chrono::steady_clock::now();
    auto adjustment = get_vadjustment();
    const double page = adjustment->get_page_size();
    if (page <= 1) return;
    const double value = adjustment->get_value();
    const double top = value - page;
    const double bottom = value + 2 * page;
    // Built rows go back to spacers only a viewport further out: a row
    // scrolled just past the edge is not destroyed and built again.
    const double keepTop = top - page;
    const double keepBottom = bottom + page;
    // Rows in the viewport first, then the margin above and below; building
    // stops once a frame's share is spent and goes on after the next frame.
    std::vector<std::pair<double, Slot*>> wanted;
    std::vector<std::pair<double, Slot*>> far;
    // The row holding the keyboard focus or a text selection stays built
    // wherever it is scrolled to: the user is still working with it.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    auto inUse = [focus](Gtk::Widget& row) {
        return (focus && (focus == &row || focus->is_ancestor(row))) || holdsTextSelection(row);
    };
    auto distanceOf = [&](const Gtk::Allocation& a) {
        const double rowTop = a.get_y();
        const double rowBottom = rowTop + a.get_height();
        return rowBottom < value ? value - rowBottom : rowTop > value + page ? rowTop - value - page : 0;
    };
    // Spacers to build lie in the chunks that reach the window; only the
    // chunks' rows are looked at, not every row of a long transcript.
    const std::size_t count = slotOrder_.size();
    std::size_t chunkFirst = 0;  // the chunk's first row, counted from the top
    for (std::size_t c = 0; c < chunks_.size(); chunkFirst += chunks_[c++].rows.size()) {
        const Gtk::Allocation chunk = chunks_[c].box->get_allocation();
        const bool laidOut = chunk.get_height() > 1 || chunk.get_y() > 0;
        if (laidOut && (chunk.get_y() + chunk.get_height() < top || chunk.get_y() > bottom)) continue;
        for (std::size_t j = chunkFirst; j < std::min(count, chunkFirst + chunks_[c].rows.size()); ++j) {
            Slot& slot = *slotOrder_[count - 1 - j];
            if (slot.empty || slot.widget) continue;
            const Gtk::Allocation a = slot.box->get_allocation();
            if (a.get_height() <= 1 && a.get_y() <= 0) continue;  // not laid out yet
            if (a.get_y() + a.get_height() >= top && a.get_y() <= bottom) wanted.emplace_back(distanceOf(a), &slot);
        }
    }
    for (Slot* slot : built_) {
        const Gtk::Allocation a = slot->box->get_allocation();
        if (a.get_y() + a.get_height() < keepTop || a.get_y() > keepBottom) far.emplace_back(distanceOf(a), slot);
    }
    std::sort(wanted.begin(), wanted.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Destroying a row costs about what building one does: the farthest few a frame.
    std::sort(far.begin(), far.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    // Turning a row into a spacer measures it again. While the view follows
    // a row growing at the newest end (a streaming answer), rows pushed far
    // above wait until rows come or go, so a token measures only its row.
    if (following_ && !retireDue_) far.clear();
    // Only the rows up for retiring are asked whether they are in use (a
    // walk through their widgets).
    std::size_t retired = 0;
    bool more = false;
    for (const auto& entry : far) {
        Slot* slot = entry.second;
        if (inUse(*slot->widget)) continue;
        if (retired == kRetiredPerFrame) {
            more = true;
            break;
        }
        unrealise(*slot);
        ++retired;
    }
    if (!more) retireDue_ = false;
    // A row is built only when the share left holds the costliest one built
    // so far this frame: one heavy bubble does not push the frame over.
    std::chrono::steady_clock::duration costliest{};
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto before = std::chrono::steady_clock::now();
        if (i > 0 && before - start + costliest > kBuildBudgetPerFrame) {
            more = true;
            break;
        }
        realise(*wanted[i].second);
        costliest = std::max(costliest, std::chrono::steady_clock::now() - before);
    }
    if (more) scheduleWindowUpdate();
}

void ChatTranscriptList::onColumnAllocated() {
    // Scrolled up: rows built, measured or grown above keep the anchor row in place.
    if (!following_ && !anchorKey_.empty()) {
        auto it = slots_.find(anchorKey_);
        if (it != slots_.end() && !it->second.empty) {
            const double wantedValue = it->second.box->get_allocation().get_y() + anchorOffset_;
            auto adjustment = get_vadjustment();
            if (std::abs(adjustment->get_value() - wantedValue) > 0.5) {
                adjusting_ = true;
                adjustment->set_value(wantedValue);
                adjusting_ = false;
            }
        }
    }
    scheduleWindowUpdate();
}

Gtk::Widget* ChatTranscriptList::widgetFor(const std::string& key) const {
    auto it = slots_.find(key);
    return it == slots_.end() ? nullptr : it->second.widget;
}

std::vector<Gtk::Widget*> ChatTranscriptList::widgetsTopDown() const {
    std::vector<Gtk::Widget*> out;
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
        if (Gtk::Widget* w = widgetFor(*it)) out.push_back(w);
    }
    return out;
}

std::size_t ChatTranscriptList::realisedCount() const {
    std::size_t n = 0;
    for (const auto& [key, slot] : slots_) n += slot.widget ? 1 : 0;
    return n;
}

void ChatTranscriptList::scrollToNewestEnd() {
    // The rows left behind by the jump are far now.
    retireDue_ = true;
    followNewestEnd();
}

void ChatTranscriptList::followNewestEnd() {
    following_ = true;
    anchorKey_.clear();
    auto adjustment = get_vadjustment();
    adjusting_ = true;
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    adjusting_ = false;
}

void ChatTranscriptList::onAdjustmentChanged() {
    // Content grew or shrank: follow it at the newest end; scrolled up, the
    // anchor row holds the view (see onColumnAllocated).
    if (following_) followNewestEnd();
}

void ChatTranscriptList::onValueChanged() {
    scheduleWindowUpdate();
    if (adjusting_) return;
    retireDue_ = true;
    auto adjustment = get_vadjustment();
    const double value = adjustment->get_value();
    following_ = value + adjustment->get_page_size() >= adjustment->get_upper() - kNewestEndSlack;
    anchorKey_.clear();
    if (following_) return;
    // The topmost row still in view becomes the anchor.
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
        const Slot& slot = slots_.at(*it);
        if (slot.empty) continue;
        const Gtk::Allocation a = slot.box->get_allocation();
        if (a.get_y() + a.get_height() > value) {
            anchorKey_ = *it;
            anchorOffset_ = value - a.get_y();
            break;
        }
    }
}

}  // namespace vondi
