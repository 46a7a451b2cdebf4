#pragma once

// Values scoped to a widget subtree (theme, currency scope, chrome scope):
// provided on one widget, found from any widget inside it, with a change notice.
//
//   inline const engine::ui::ScopeKey<CurrencyScope> currencyScopeKey("currencyScope");
//   engine::ui::provideScoped(shellBox, currencyScopeKey, CurrencyScope{"GBP"});
//   const CurrencyScope* scope = engine::ui::lookupScoped(anyWidgetInside, currencyScopeKey);

#include "engine/async/subscription.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Gtk {
class Widget;
}

namespace engine::ui {

namespace detail {
struct ScopedSlot;
// The slot for key on widget itself; created when create is true.
ScopedSlot* slotAt(Gtk::Widget& widget, const void* key, const std::string& name, bool create);
// The nearest slot for key at or above widget.
ScopedSlot* findSlot(const Gtk::Widget& widget, const void* key);
void setSlotValue(ScopedSlot& slot, std::shared_ptr<const void> value);
const void* slotValue(const ScopedSlot& slot);
Subscription listenSlot(ScopedSlot& slot, std::function<void()> callback);
}  // namespace detail

template <typename T>
class ScopeKey {
public:
    explicit ScopeKey(std::string name) : name_(std::move(name)) {}
    ScopeKey(const ScopeKey&) = delete;
    ScopeKey& operator=(const ScopeKey&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Provides (or replaces, telling the listeners) the value for key on widget's subtree.
template <typename T>
void provideScoped(Gtk::Widget& widget, const ScopeKey<T>& key, T value) {
    auto* slot = detail::slotAt(widget, &key, key.name(), true);
    detail::setSlotValue(*slot, std::make_shared<const T>(std::move(value)));
}

// provideScoped unless the value provided on widget itself already equals
// value (an equal value further up does not count): listeners hear only of
// real changes. Returns whether it provided.
template <typename T>
bool provideScopedIfChanged(Gtk::Widget& widget, const ScopeKey<T>& key, T value) {
    auto* slot = detail::slotAt(widget, &key, key.name(), true);
    if (const auto* current = static_cast<const T*>(detail::slotValue(*slot)); current && *current == value) return false;
    detail::setSlotValue(*slot, std::make_shared<const T>(std::move(value)));
    return true;
}

// The value of the nearest provider at or above widget, or null.
template <typename T>
const T* lookupScoped(const Gtk::Widget& widget, const ScopeKey<T>& key) {
    auto* slot = detail::findSlot(widget, &key);
    return slot ? static_cast<const T*>(detail::slotValue(*slot)) : nullptr;
}

// Calls back when the nearest provider's value changes (the provider found now).
template <typename T>
Subscription listenScoped(const Gtk::Widget& widget, const ScopeKey<T>& key, std::function<void(const T&)> callback) {
    auto* slot = detail::findSlot(widget, &key);
    if (!slot) return {};
    return detail::listenSlot(*slot, [slot, callback = std::move(callback)] {
        if (auto* value = static_cast<const T*>(detail::slotValue(*slot))) callback(*value);
    });
}

}  // namespace engine::ui
