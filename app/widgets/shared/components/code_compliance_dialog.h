#pragma once

// The building-code findings of one photo, from its damage items and line
// items, in three tabs (General, Damage Items, Scope Items) of cards that
// merge findings with one code and status. Read only: it calls no server.
// Below the phone width it fills the window; a tap outside or the close
// button closes it.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class CodeComplianceDialog {
public:
    // The content, laid out for a window of windowWidth x windowHeight.
    static Gtk::Widget* build(const Gtk::Widget& context, const std::vector<vondi::DamageItemPtr>& damageItems,
                              const std::vector<vondi::LineItemPtr>& lineItems, int windowWidth, int windowHeight,
                              std::function<void()> close);
    // Completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, std::vector<vondi::DamageItemPtr> damageItems,
                                     std::vector<vondi::LineItemPtr> lineItems);
};

}  // namespace quillory
