/*
 * Keeps one currency format per widget subtree under a single key. provide stores it on a widget
 * and of looks it up from a widget; wrap builds on the first and watch on the second. A lookup
 * that finds nothing yields the default format.
 */
#include "vondi_common/widgets/currency_scope.h"

#include "engine/ui/scoped_value.h"

#include <gtkmm/box.h>

#include <optional>

namespace vondi {

namespace {

const engine::ui::ScopeKey<CurrencyFormat>& currencyScopeKey() {
    static const engine::ui::ScopeKey<CurrencyFormat> key("currencyScope");
    return key;
}

}  // namespace

void CurrencyScope::provide(Gtk::Widget& widget, CurrencyFormat format) {
    // An equal format provided again is no change for dependants.
    engine::ui::provideScopedIfChanged(widget, currencyScopeKey(), std::move(format));
}

CurrencyFormat CurrencyScope::of(const Gtk::Widget& widget) {
    // Null means that no scope was found; otherwise the format is copied out.
    const CurrencyFormat* format = engine::ui::lookupScoped(widget, currencyScopeKey());
    return format ? *format : defaultFormat();
}

engine::Subscription CurrencyScope::watch(const Gtk::Widget& widget,
                                          std::function<void(const CurrencyFormat&)> onChange) {
    // Comes first because the next line moves onChange away.
    onChange(of(widget));
    return engine::ui::listenScoped<CurrencyFormat>(widget, currencyScopeKey(), std::move(onChange));
}

Gtk::Widget* CurrencyScope::wrap(Gtk::Widget* page, const CurrencyFormat& format) {
    auto* scope = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    scope->set_name("currency-scope");
    // Provided before the page is packed, so the page never sits in this box without a format.
    provide(*scope, format);
    if (page) {
        scope->pack_start(*page, true, true);
        page->show();
    }
    return scope;
}

std::string currencySymbol(const Gtk::Widget& widget) { return CurrencyScope::of(widget).symbol; }

}  // namespace vondi
