#pragma once

// The rows of the line-item tree as the list lays them out, and the registry
// of the row widgets on screen. Internal to the list and its tests.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
struct MeasurementRef;
}

namespace quillory {

struct _VisibleRow {
    vondi::LineItemPtr item;
    int level = 0;
    // Shown as a dependency of the row above it in the tree.
    bool isDependency = false;
    // Under a group, or a root.
    bool parentIsGroup = true;
    // The "Dependencies (n)" banner of its item, not a card.
    bool isDependencyBanner = false;
    // The last row produced for its root.
    bool endsRootBlock = false;
    // A card of an item with children or dependencies that is marked open (also where a repeat
    // inside itself is not opened again): its chevron's look.
    bool isExpanded = false;
};

// The live widget of each card row, by line item id. A row rebuilt under the
// same id replaces the entry; the old row's removal then leaves the new one.
class RowContextRegistry {
public:
    void registerRow(const std::string& id, Gtk::Widget* row) { rows_[id] = row; }
    void unregisterRow(const std::string& id, Gtk::Widget* row) {
        const auto at = rows_.find(id);
        if (at != rows_.end() && at->second == row) rows_.erase(at);
    }
    // A row view now showing another item moves its entry.
    void moveRow(const std::string& from, const std::string& to, Gtk::Widget* row) {
        unregisterRow(from, row);
        registerRow(to, row);
    }
    Gtk::Widget* find(const std::string& id) const {
        const auto at = rows_.find(id);
        return at == rows_.end() ? nullptr : at->second;
    }
    std::size_t size() const { return rows_.size(); }

private:
    std::map<std::string, Gtk::Widget*> rows_;
};

// Registers its row while it lives, under the id it was given or moved to.
class _RowContextScope {
public:
    _RowContextScope(RowContextRegistry& registry, std::string id, Gtk::Widget* row)
        : registry_(registry), id_(std::move(id)), row_(row) {
        registry_.registerRow(id_, row_);
    }
    _RowContextScope(const _RowContextScope&) = delete;
    _RowContextScope& operator=(const _RowContextScope&) = delete;
    ~_RowContextScope() { registry_.unregisterRow(id_, row_); }

    void setId(std::string id) {
        if (id == id_) return;
        registry_.moveRow(id_, id, row_);
        id_ = std::move(id);
    }
    const std::string& id() const { return id_; }

private:
    RowContextRegistry& registry_;
    std::string id_;
    Gtk::Widget* row_;
};

// The processing state a row shows: the item's own while the server works on
// it, else its photo's (by assessment-image id) while that is worked on.
std::optional<vondi::ProcessingStatus> _statusForLineItem(
    const vondi::LineItem& item, const std::map<std::string, vondi::ProcessingStatus>& imageStatuses);

// The ruler button's tooltip, plain text: one line per measured source, its
// label (else its mark id), then " - ", the value, a blank and the unit.
std::string lineItemMeasuredSourcesTooltip(const std::vector<vondi::MeasurementRef>& sources);

}  // namespace quillory
