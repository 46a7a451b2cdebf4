#pragma once

// The staged changes of an assessment's overlay pool as cards that say what
// each change does, with edits of the proposed value, single discards and one
// send of all of them to Oxa.

#include "app/models/pooled_overlay_change.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
class ScrolledWindow;
}

namespace quillory {

struct LineItemsGroupedData;

// Line-item ids to display names, in the tree's order (each item before its children).
struct OverlayPoolLineItemNames {
    std::vector<std::pair<std::string, std::string>> ordered;
    std::unordered_map<std::string, std::string> byId;

    // The name, or the id itself when it is not known.
    const std::string& nameOf(const std::string& id) const;
    std::string namesOf(const std::vector<std::string>& ids) const;
};

// What a card says of a change; edit is the user's edited value (JSON text), if any.
// Texts from the server are read with the bounded JSON reader: anything it
// refuses shows as its raw text.
struct OverlayPoolTexts {
    static OverlayPoolLineItemNames lineItemNames(const LineItemsGroupedData* data);
    static std::string summarize(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names,
                                 const std::optional<std::string>& edit);
    static std::string impact(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names);
    static std::string displayValue(std::string_view text);
    static std::string decodedText(const PooledOverlayChange& change, const std::optional<std::string>& edit);
    static std::vector<std::string> stagedLineItemIds(const PooledOverlayChange& change,
                                                      const std::optional<std::string>& edit);
};

class OverlayPoolPanel : public engine::ui::View<Gtk::Box> {
public:
    OverlayPoolPanel(engine::Ref ref, std::string assessmentId,
                     std::function<void(const PooledOverlayChange&)> onOpenChange);
    ~OverlayPoolPanel() override;

    bool busy() const { return busy_; }
    // Change id to the edited value as JSON text.
    const std::map<std::string, std::string>& edits() const { return edits_; }

    engine::Future<void> edit(PooledOverlayChange change);
    engine::Future<void> discard(PooledOverlayChange change);
    engine::Future<void> sendToOxa(std::vector<PooledOverlayChange> changes);

private:
    void onMount() override;
    void rebuild();
    void applyBusy();
    void setBusy(bool busy);
    std::optional<std::string> editOf(const std::string& changeId) const;
    engine::Future<std::optional<std::string>> editText(PooledOverlayChange change);
    engine::Future<std::optional<std::string>> editLinkedItems(PooledOverlayChange change);

    std::string assessmentId_;
    std::function<void(const PooledOverlayChange&)> onOpenChange_;
    std::map<std::string, std::string> edits_;
    bool busy_ = false;
    std::vector<PooledOverlayChange> shown_;
    Gtk::Box* body_ = nullptr;
    std::vector<Gtk::Button*> busyButtons_;
};

}  // namespace quillory
