#pragma once

#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace vondi {

// Provides the signed-in user's currency (the default while nobody is signed
// in) to its child, following the sign-in state.
class UserCurrencyScope : public engine::ui::View<Gtk::Box> {
public:
    UserCurrencyScope(engine::Ref ref, Gtk::Widget& child);

private:
    void onMount() override;
};

}  // namespace vondi
