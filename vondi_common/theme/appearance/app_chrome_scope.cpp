/*
 * Typed wrapper over the engine's scoped values. Placing, finding and listening all use one shared
 * key, so a lookup or listener meets the value whichever of the two provide calls placed it.
 */
#include "vondi_common/theme/appearance/app_chrome_scope.h"

#include "engine/ui/scoped_value.h"

#include <utility>

namespace vondi {

namespace {

// The key is a function-local static, so it is built on first use and stays one object for every
// call here.
const engine::ui::ScopeKey<AppChromeScope>& chromeScopeKey() {
    static const engine::ui::ScopeKey<AppChromeScope> key("appChromeScope");
    return key;
}

}  // namespace

const AppChromeScope* AppChromeScope::maybeOf(const Gtk::Widget& widget) {
    return engine::ui::lookupScoped(widget, chromeScopeKey());
}

engine::Subscription AppChromeScope::listen(const Gtk::Widget& widget,
                                            std::function<void(const AppChromeScope&)> onChange) {
    return engine::ui::listenScoped(widget, chromeScopeKey(), std::move(onChange));
}

void AppChromeScope::provide(Gtk::Widget& widget, AppChromeScope scope) {
    engine::ui::provideScopedIfChanged(widget, chromeScopeKey(), std::move(scope));
}

void AppChromeScope::provideAlways(Gtk::Widget& widget, AppChromeScope scope) {
    engine::ui::provideScoped(widget, chromeScopeKey(), std::move(scope));
}

}  // namespace vondi
