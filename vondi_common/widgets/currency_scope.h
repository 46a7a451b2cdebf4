#pragma once

// The currency format of a widget subtree. The shell wraps every page in a
// UserCurrencyScope; screens about one assessment put its currency around
// their content, and around the pages and dialogs they open (wrapRoute), which
// do not sit below the screen.
//
//   CurrencyScope::provide(screenBox, resolveAssessmentCurrency(assessment, user));
//   auto watching = CurrencyScope::watch(priceLabel, [&](const CurrencyFormat& f) { show(f); });

#include "engine/async/subscription.h"
#include "vondi_common/utils/currency_format.h"

#include <functional>
#include <string>
#include <utility>

namespace Gtk {
class Widget;
}

namespace vondi {

class CurrencyScope {
public:
    // Symbol "$", no code: wherever no currency can be found.
    static CurrencyFormat defaultFormat() { return {std::nullopt, "$"}; }

    // Provides format to widget's subtree (replacing what widget provided before).
    static void provide(Gtk::Widget& widget, CurrencyFormat format);
    // The nearest scope's format at or above widget, else the default.
    static CurrencyFormat of(const Gtk::Widget& widget);
    // Calls onChange with the nearest scope's format now and whenever it
    // changes to an unequal one, while the subscription lives.
    [[nodiscard]] static engine::Subscription watch(const Gtk::Widget& widget,
                                                    std::function<void(const CurrencyFormat&)> onChange);

    // page inside a new scope of format (a managed box); page may be null.
    static Gtk::Widget* wrap(Gtk::Widget* page, const CurrencyFormat& format);
    // A builder whose page sits in a scope of the format found above context
    // now, when the route is opened.
    template <typename... Args>
    static std::function<Gtk::Widget*(Args...)> wrapRoute(const Gtk::Widget& context,
                                                          std::function<Gtk::Widget*(Args...)> builder) {
        return [format = of(context), builder = std::move(builder)](Args... args) {
            return wrap(builder(std::forward<Args>(args)...), format);
        };
    }
};

// The symbol of CurrencyScope::of(widget).
std::string currencySymbol(const Gtk::Widget& widget);

}  // namespace vondi
