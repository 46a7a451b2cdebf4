// The measurements panel's layer actions: hiding, showing and isolating a
// layer on the drawings, and renaming, recolouring and moving marks on the
// server, with their three dialogs.
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"

#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/async/task_scope.h"
#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

// Drops white space from both ends and keeps what is inside, so "  Ground floor " becomes "Ground
// floor". Text of nothing but white space gives an empty string, which the dialogs below take as
// no name entered.
std::string trimmedName(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    // last is the index of the final kept character, hence the + 1: for " ab " first is 1 and last
    // is 2, which keeps two characters. last can't be npos here, because the test above has
    // already found a character to keep.
    return std::string(text.substr(first, last - first + 1));
}

// Gives each file of the section once, in the order its measurements first name it. Measurements
// without a source file are left out, so a section made only of those gives an empty list, a case
// the callers have to allow for.
std::vector<TakeoffOverlayScope> scopesOf(const MeasurementLayerSection& section, const std::string& assessmentId) {
    std::vector<TakeoffOverlayScope> out;
    for (const auto* m : section.measurements) {
        if (!m->sourceFileUID) continue;
        TakeoffOverlayScope scope{assessmentId, *m->sourceFileUID};
        if (std::find(out.begin(), out.end(), scope) == out.end()) out.push_back(std::move(scope));
    }
    return out;
}

// A scope with no entry in the map counts as showing the layer.
bool hiddenIn(const OverlayVisibilityByScope& visibilityByScope, const TakeoffOverlayScope& scope,
              const std::string& layer) {
    auto found = visibilityByScope.find(scope);
    return found != visibilityByScope.end() && found->second.hiddenLayers.contains(layer);
}

Gtk::Label* dialogTitle(const std::string& text) {
    auto* title = Gtk::manage(new Gtk::Label(text));
    title->set_xalign(0);
    title->set_name("layer_dialog_title");
    Pango::AttrList attributes;
    auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attributes.insert(bold);
    auto large = Pango::Attribute::create_attr_scale(1.2);
    attributes.insert(large);
    title->set_attributes(attributes);
    return title;
}

Gtk::Button* dialogButton(const std::string& label, const std::string& name, bool filled) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    button->get_style_context()->add_class(filled ? "suggested-action" : "flat");
    return button;
}

// A dialog's content over the dialog layer of context; done closes it with a result.
template <typename R>
engine::Future<std::optional<R>> openLayerDialog(
    Gtk::Widget& context, const std::string& name,
    const std::function<Gtk::Widget*(std::function<void(std::optional<R>)> done)>& content) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Without an overlay layer the future is already complete with none, which callers can't tell
    // from a cancelled dialog.
    if (!layer) return engine::makeReadyFuture(std::optional<R>());
    struct Open {
        engine::Completer<std::optional<R>> completer;
        engine::ui::OverlayLayer* layer = nullptr;
        std::uint64_t entry = 0;
    };
    // The dialog's state is shared by done and by the closing callback given to openEntry. The
    // callback holds it strongly and done only weakly, so a button handler that runs after the
    // state has been released finds nothing and does nothing.
    auto open = std::make_shared<Open>();
    open->layer = layer;
    std::weak_ptr<Open> weak = open;
    auto done = [weak](std::optional<R> result) {
        auto held = weak.lock();
        // Only the first answer counts: a second click on a button finds the completer completed
        // and returns before closing or completing again.
        if (!held || held->completer.isCompleted()) return;
        if (held->layer) held->layer->closeEntry(held->entry);
        held->completer.complete(std::move(result));
    };
    // content runs here, before this function returns, which is why the dialogs below can pass
    // lambdas that capture their parameters by reference. The signal handlers made inside content
    // run later and have to capture by value.
    auto* body = content(done);
    body->set_name(name);
    auto* card = Gtk::manage(new vondi::AppCard(
        *body, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_size_request(360, -1);
    card->show_all();
    // The callback answers none when the entry closes before any answer was given, so the awaiting
    // coroutine isn't left hanging. The entry's id is known only once openEntry returns; done
    // reads it through the shared state at the time of the click.
    open->entry = layer->openEntry(context, *card, {.name = name + "_entry"}, [open] {
        if (!open->completer.isCompleted()) open->completer.complete(std::nullopt);
    });
    return open->completer.future();
}

Gtk::Box* actionsRow(std::vector<Gtk::Button*> buttons) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_END);
    for (auto* button : buttons) row->pack_start(*button, false, false);
    return row;
}

// A text field with a label above it.
Gtk::Entry* labelledField(Gtk::Box& into, const std::string& label, const std::string& name) {
    auto* caption = Gtk::manage(new Gtk::Label(label));
    caption->set_xalign(0);
    into.pack_start(*caption, false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    into.pack_start(*entry, false, false);
    return entry;
}

}  // namespace

// Completes with a trimmed, non-empty name, or with none on cancel. It doesn't compare the answer
// with initialName, so a caller that cares about an unchanged name has to check for itself.
engine::Future<std::optional<std::string>> showLayerNameDialog(Gtk::Widget& context, std::string title,
                                                               std::string initialName, std::string confirmLabel) {
    return openLayerDialog<std::string>(context, "layer_name_dialog", [&](auto done) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        box->pack_start(*dialogTitle(title), false, false);
        auto* entry = labelledField(*box, "Layer name", "layer_name_field");
        entry->set_text(initialName);
        auto* cancel = dialogButton("Cancel", "layer_name_cancel", false);
        auto* confirm = dialogButton(confirmLabel, "layer_name_confirm", true);
        // An empty name leaves the dialog open.
        auto submit = [entry, done] {
            std::string name = trimmedName(entry->get_text().raw());
            if (!name.empty()) done(std::move(name));
        };
        cancel->signal_clicked().connect([done] { done(std::nullopt); });
        confirm->signal_clicked().connect(submit);
        entry->signal_activate().connect(submit);
        // The focus is asked for on map, because the entry isn't on screen yet while the content
        // is being built.
        entry->signal_map().connect([entry] { entry->grab_focus(); });
        box->pack_start(*actionsRow({cancel, confirm}), false, false);
        return box;
    });
}

// Completes with the last colour picked, or with none on cancel. Apply without a pick gives
// initialColour, so a caller sees a result there and not a cancel.
engine::Future<std::optional<std::uint32_t>> showLayerColourDialog(Gtk::Widget& context, engine::Ref ref,
                                                                   std::string layerName, std::uint32_t initialColour) {
    return openLayerDialog<std::uint32_t>(context, "layer_colour_dialog", [&](auto done) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        box->pack_start(*dialogTitle("Colour of " + layerName), false, false);
        // The picker's callback writes this value and the Apply handler reads it. Both run after
        // this lambda has returned, so the value is shared and not a local.
        auto colour = std::make_shared<std::uint32_t>(initialColour);
        auto* picker = Gtk::manage(new MeasurementColorMenuButton(ref, initialColour, [colour](std::uint32_t picked) {
            *colour = picked;
        }));
        picker->set_name("layer_colour_picker");
        picker->set_halign(Gtk::ALIGN_START);
        box->pack_start(*picker, false, false);
        auto* cancel = dialogButton("Cancel", "layer_colour_cancel", false);
        auto* apply = dialogButton("Apply", "layer_colour_confirm", true);
        cancel->signal_clicked().connect([done] { done(std::nullopt); });
        apply->signal_clicked().connect([done, colour] { done(*colour); });
        box->pack_start(*actionsRow({cancel, apply}), false, false);
        return box;
    });
}

// There are two ways to answer: a click on a listed layer completes at once with its name, while a
// new name has to be typed and confirmed with Move. Both give a plain name, so the caller doesn't
// learn whether the layer already existed.
engine::Future<std::optional<std::string>> showMoveToLayerDialog(Gtk::Widget& context, std::vector<std::string> layers) {
    return openLayerDialog<std::string>(context, "move_to_layer_dialog", [&](auto done) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->pack_start(*dialogTitle("Move to layer"), false, false);
        for (const auto& name : layers) {
            auto* entry = Gtk::manage(new Gtk::Button(name));
            entry->set_name("move_to_layer_" + name);
            entry->set_relief(Gtk::RELIEF_NONE);
            // GTK keeps a text button's caption in a child label, which is centred unless its own
            // alignment is set. The cast guards against a child of another kind.
            if (auto* label = dynamic_cast<Gtk::Label*>(entry->get_child())) label->set_xalign(0);
            entry->signal_clicked().connect([done, name] { done(name); });
            box->pack_start(*entry, false, false);
        }
        auto* field = labelledField(*box, "New layer", "move_to_new_layer_field");
        auto* cancel = dialogButton("Cancel", "move_to_layer_cancel", false);
        auto* move = dialogButton("Move", "move_to_new_layer_confirm", true);
        // The field starts empty and its changed signal comes only with an edit, so the button has
        // to be disabled by hand first.
        move->set_sensitive(false);
        field->signal_changed().connect(
            [field, move] { move->set_sensitive(!trimmedName(field->get_text().raw()).empty()); });
        cancel->signal_clicked().connect([done] { done(std::nullopt); });
        move->signal_clicked().connect([field, done] {
            std::string name = trimmedName(field->get_text().raw());
            if (!name.empty()) done(std::move(name));
        });
        box->pack_start(*actionsRow({cancel, move}), false, false);
        return box;
    });
}

// Counts the section's files on which the layer is hidden. With files A and B and the layer hidden
// on A only, hidden is 1 of 2 and the result is partlyHidden.
LayerVisibility measurementLayerVisibility(const MeasurementLayerSection& section, const std::string& assessmentId,
                                           const OverlayVisibilityByScope& visibilityByScope) {
    const auto scopes = scopesOf(section, assessmentId);
    std::size_t hidden = 0;
    for (const auto& scope : scopes)
        if (hiddenIn(visibilityByScope, scope, section.name)) ++hidden;
    // This test has to come first: a section without source files has 0 hidden of 0 scopes, and
    // the comparison below would call it hidden.
    if (hidden == 0) return LayerVisibility::shown;
    return hidden == scopes.size() ? LayerVisibility::hidden : LayerVisibility::partlyHidden;
}

// The ids follow the order of the measurement list, not that of the selection. A selected id that
// is no longer in the list adds nothing.
std::vector<std::string> markIdsToMove(const std::vector<AssessmentMeasurementListItem>& all,
                                       const std::set<std::string>& selected) {
    std::vector<std::string> out;
    for (const auto& m : all) {
        if (!selected.count(m.id)) continue;
        for (auto& id : m.markIds()) out.push_back(std::move(id));
    }
    return out;
}

// A layer that is shown or partly hidden becomes hidden on all the section's files, and only a
// fully hidden one is shown again. If it is hidden on A but not on B, hide is true, A is skipped
// and B is changed.
void AssessmentMeasurementsPanel::toggleLayerVisible(const MeasurementLayerSection& section) {
    const bool hide = measurementLayerVisibility(section, inputs_.assessmentId, visibilityByScope_) !=
                      LayerVisibility::hidden;
    // The name is copied and the scopes are worked out before the first setState, so section isn't
    // read once states begin to change.
    const std::string name = section.name;
    for (const auto& scope : scopesOf(section, inputs_.assessmentId)) {
        // Files already in the wanted state are skipped, because the step below flips the layer
        // and would undo it there.
        if (hiddenIn(visibilityByScope_, scope, name) == hide) continue;
        auto notifier = read(takeoffOverlayVisibilityProvider(scope).notifier());
        std::set<std::string> next = notifier->state().hiddenLayers.items();
        // erase gives the number of names removed, so 0 means that the layer wasn't hidden and has
        // to be added.
        if (!next.erase(name)) next.insert(name);
        notifier->setState(notifier->state().copyWith({.hiddenLayers = OverlayIdSet(std::move(next))}));
    }
}

// Works on every scope the panel holds a visibility for, not only on the section's own files. The
// layer names likewise come from all measurements, not just those listed for the shown page.
void AssessmentMeasurementsPanel::showOnlyLayer(const MeasurementLayerSection& section) {
    std::vector<std::string> names;
    for (const auto& layer : measurementLayersOf(allMeasurements())) names.push_back(layer.name);
    const std::string name = section.name;
    // The loop runs over a copy, so a change to visibilityByScope_ while the notifiers are called
    // can't invalidate its iterators.
    const auto scopes = visibilityByScope_;
    for (const auto& [scope, visibility] : scopes)
        read(takeoffOverlayVisibilityProvider(scope).notifier())->showOnlyLayer(name, names);
}

// A layer without a colour starts the picker at the theme's primary colour. The parameters are
// taken by value because the coroutine still needs them after the dialog has suspended it.
engine::Future<void> AssessmentMeasurementsPanel::recolourLayer(std::string name, std::optional<std::uint32_t> colour) {
    const std::uint32_t initial = colour.value_or(vondi::appThemeOf(*this).colorScheme.primary);
    const auto picked = co_await showLayerColourDialog(*this, ref(), name, initial);
    if (!picked) co_return;
    // The action captures copies and not the panel, since the edit can still be running when the
    // panel has gone.
    const std::string assessmentId = inputs_.assessmentId;
    co_await editLayers(
        [assessmentId, name, value = *picked](const AssessmentMeasurementsApi& api) {
            return api.recolourLayer(assessmentId, value, name);
        },
        "The layer could not be recoloured.");
}

engine::Future<void> AssessmentMeasurementsPanel::renameLayer(std::string name) {
    const auto entered = co_await showLayerNameDialog(*this, "Rename layer", name, "Rename");
    // The entered name is already trimmed, so typing " Walls " for the layer "Walls" counts as
    // unchanged and sends no request.
    if (!entered || *entered == name) co_return;
    const std::string assessmentId = inputs_.assessmentId;
    co_await editLayers(
        [assessmentId, name, newName = *entered](const AssessmentMeasurementsApi& api) {
            return api.renameLayer(assessmentId, name, newName);
        },
        "The layer could not be renamed.");
}

engine::Future<void> AssessmentMeasurementsPanel::moveSelectedToLayer() {
    // The marks are collected before the dialog opens, so a selection changed while it is open
    // doesn't alter what is moved.
    const auto marks = markIdsToMove(allMeasurements(), selected_);
    if (marks.empty()) {
        toast("The selected measurements have no marks on a drawing to move.", true);
        co_return;
    }
    std::vector<std::string> layers;
    // The unlayered group isn't offered as a target.
    for (const auto& layer : measurementLayersOf(allMeasurements()))
        if (layer.name != kUnlayeredLayerName) layers.push_back(layer.name);
    const auto target = co_await showMoveToLayerDialog(*this, layers);
    // Cancelling leaves here, before the selection is cleared, so the user keeps it.
    if (!target) co_return;
    const std::string assessmentId = inputs_.assessmentId;
    co_await editLayers(
        [assessmentId, marks, layer = *target](const AssessmentMeasurementsApi& api) {
            return api.moveToLayer(assessmentId, marks, layer);
        },
        "The measurements could not be moved.");
    selected_.clear();
    render();
}

namespace {

// The edit and the reload after it, to the end even when the panel has gone;
// gives the error text of a failure.
engine::Future<std::optional<std::string>> editOnContainer(
    std::shared_ptr<engine::ProviderContainer> container, engine::Ref fallback, std::string assessmentId,
    std::function<engine::Future<std::int64_t>(const AssessmentMeasurementsApi&)> action) {
    // With a container, the edit gets a scope of its own, whose ref doesn't depend on the panel;
    // without one it uses the fallback. The scope is a local of the coroutine, so it lasts across
    // the awaits below, as the ref taken from it needs.
    std::unique_ptr<engine::ListenerScope> scope;
    if (container) scope = std::make_unique<engine::ListenerScope>(*container);
    const engine::Ref ref = scope ? scope->ref() : fallback;
    std::optional<std::string> failure;
    try {
        // The client is awaited inside the try, so a failure to get it is reported like a failed
        // edit.
        auto http = co_await ref.read(vondi::httpClientProvider.future());
        const AssessmentMeasurementsApi api(std::move(http));
        co_await action(api);
        // Reached only when the edit succeeded; an exception skips it and the loaded list isn't
        // invalidated.
        ref.invalidate(assessmentMeasurementsProvider(assessmentId));
    } catch (...) {
        // The exception ends here as text, so the awaiting coroutine gets a value to test and
        // needs no try of its own.
        failure = vondi::errorText(std::current_exception());
        vondi::logError("Layer edit failed: " + *failure);
    }
    co_return failure;
}

}  // namespace

// Runs an edit for the layer actions above. The toast shows the caller's failure sentence; the
// error's own text only tells that something failed, and its detail goes to the log.
engine::Future<void> AssessmentMeasurementsPanel::editLayers(
    std::function<engine::Future<std::int64_t>(const AssessmentMeasurementsApi&)> action, std::string failure) {
    const auto error = co_await engine::outlivingTheCaller(
        editOnContainer(engine::globalProviderContainer(), containerRef(), inputs_.assessmentId, std::move(action)));
    if (error) toast(failure, true);
}

}  // namespace quillory
