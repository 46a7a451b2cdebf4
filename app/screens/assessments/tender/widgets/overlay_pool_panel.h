#pragma once

// The staged changes of an assessment's overlay pool as cards that say what
// each change does, with edits of the proposed value, single discards and one
// send of all of them to Oxa.

#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/overlay_pool_texts.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class ScrolledWindow;
}

namespace quillory {

class OverlayPoolPanel : public engine::ui::View<Gtk::Box> {
public:
    OverlayPoolPanel(engine::Ref ref, std::string assessmentId,
                     std::function<void(const PooledOverlayChange&)> onOpenChange);
    ~OverlayPoolPanel() override;

    static constexpr std::size_t kCardsPerPage = 30;

    bool busy() const { return busy_; }
    // The cards built so far; the rest follow as the list is scrolled to its end.
    std::size_t builtCardCount() const { return builtCards_; }
    // Change id to the edited value as JSON text.
    const std::map<std::string, std::string>& edits() const { return edits_; }

    engine::Future<void> edit(PooledOverlayChange change);
    engine::Future<void> discard(PooledOverlayChange change);
    engine::Future<void> sendToOxa(std::vector<PooledOverlayChange> changes);

private:
    void onMount() override;
    void rebuild();
    void appendCards();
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
    OverlayPoolLineItemNames names_;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* list_ = nullptr;
    std::size_t builtCards_ = 0;
    std::vector<Gtk::Button*> busyButtons_;
};

}  // namespace quillory
