#include "app/screens/assessments/widgets/line_item_scopes.h"

#include "engine/ui/scoped_value.h"

#include <glib-object.h>

#include <utility>

namespace vondi {

namespace {

struct JumpScopeValue {
    MeasurementJumpActionPtr action;
};

struct TakeoffHostValue {};

const engine::ui::ScopeKey<JumpScopeValue>& jumpScopeKey() {
    static const engine::ui::ScopeKey<JumpScopeValue> key("lineItemMeasurementJumpScope");
    return key;
}

const engine::ui::ScopeKey<TakeoffHostValue>& takeoffHostKey() {
    static const engine::ui::ScopeKey<TakeoffHostValue> key("takeoffDetailsHost");
    return key;
}

// The dependency of one widget on one scope key, kept on the widget and
// replaced by each new registration.
template <typename T>
void registerDependant(Gtk::Widget& context, const engine::ui::ScopeKey<T>& key, std::function<void()> onChange) {
    const GQuark quark = g_quark_from_string(("quillory-dependant-" + key.name()).c_str());
    auto* dependency = new engine::Subscription(
        engine::ui::listenScoped<T>(context, key, [onChange = std::move(onChange)](const T&) { onChange(); }));
    g_object_set_qdata_full(G_OBJECT(context.gobj()), quark, dependency,
                            [](gpointer data) { delete static_cast<engine::Subscription*>(data); });
}

void adopt(Gtk::Box& scope, Gtk::Widget* child) {
    if (!child) return;
    scope.pack_start(*child, true, true);
    child->show();
}

}  // namespace

LineItemMeasurementJumpScope::LineItemMeasurementJumpScope(Gtk::Widget* child,
                                                           MeasurementJumpActionPtr onJumpToMeasurement)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onJumpToMeasurement_(std::move(onJumpToMeasurement)) {
    set_name("line-item-measurement-jump-scope");
    engine::ui::provideScoped(*this, jumpScopeKey(), JumpScopeValue{onJumpToMeasurement_});
    adopt(*this, child);
}

void LineItemMeasurementJumpScope::setOnJumpToMeasurement(MeasurementJumpActionPtr onJumpToMeasurement) {
    if (onJumpToMeasurement == onJumpToMeasurement_) return;
    onJumpToMeasurement_ = std::move(onJumpToMeasurement);
    engine::ui::provideScoped(*this, jumpScopeKey(), JumpScopeValue{onJumpToMeasurement_});
}

MeasurementJumpActionPtr LineItemMeasurementJumpScope::maybeOf(Gtk::Widget& context, std::function<void()> onChange) {
    const JumpScopeValue* value = engine::ui::lookupScoped(context, jumpScopeKey());
    if (value && onChange) registerDependant(context, jumpScopeKey(), std::move(onChange));
    return value ? value->action : nullptr;
}

TakeoffDetailsHost::TakeoffDetailsHost(Gtk::Widget* child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("takeoff-details-host");
    engine::ui::provideScoped(*this, takeoffHostKey(), TakeoffHostValue{});
    adopt(*this, child);
}

bool TakeoffDetailsHost::isAvailable(Gtk::Widget& context, std::function<void()> onChange) {
    const bool available = engine::ui::lookupScoped(context, takeoffHostKey()) != nullptr;
    if (available && onChange) registerDependant(context, takeoffHostKey(), std::move(onChange));
    return available;
}

}  // namespace vondi
