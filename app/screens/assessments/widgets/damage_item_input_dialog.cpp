#include "app/screens/assessments/widgets/damage_item_input_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <array>
#include <memory>
#include <utility>

namespace quillory {

namespace {

std::string trimmed(const Glib::ustring& text) { return std::string(vondi::trimWhitespace(text.raw())); }

Gtk::Entry* formField(Gtk::Box& card, const std::string& name, const std::string& label, const std::string& value) {
    dialogCardLine(card, name + "_label", label);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_text(value);
    card.pack_start(*entry, false, false);
    return entry;
}

// A choice of the enumeration's members by wire text; optional ones start with "None".
template <typename E, std::size_t N>
Gtk::ComboBoxText* formChoice(Gtk::Box& card, const std::string& name, const std::string& label,
                          const std::array<E, N>& values, std::optional<E> current, bool optional) {
    dialogCardLine(card, name + "_label", label);
    auto* combo = Gtk::manage(new Gtk::ComboBoxText());
    combo->set_name(name);
    if (optional) combo->append("", "None");
    for (const E value : values) combo->append(std::string(value.wireText()), std::string(value.name()));
    combo->set_active_id(current ? std::string(current->wireText()) : std::string(optional ? "" : values[0].wireText()));
    card.pack_start(*combo, false, false);
    return combo;
}

template <typename E>
std::optional<E> chosenValue(Gtk::ComboBoxText& combo) {
    const std::string id = combo.get_active_id();
    if (id.empty()) return std::nullopt;
    return E::fromString(id);
}

}  // namespace

Gtk::Widget* DamageItemInputDialog::build(Options options) {
    const auto& item = options.damageItem;
    const bool editing = item != nullptr;
    auto* card = dialogCard("damage_item_input_dialog", editing ? "Edit Damage Item" : "Add Damage Item");
    auto* name = formField(*card, "damage_item_name", "Name", editing ? item->name.value_or("") : "");
    auto* description =
        formField(*card, "damage_item_description", "Description", editing ? item->description.value_or("") : "");
    auto* type = formChoice(*card, "damage_item_type", "Damage type", vondi::DamageType::values(),
                        editing ? item->damageType : std::nullopt, false);
    auto* cause = formChoice(*card, "damage_item_cause", "Damage cause", vondi::DamageCause::values(),
                         editing ? item->damageCause : std::nullopt, true);
    auto* severity = formField(*card, "damage_item_severity", "Severity", editing ? item->severity.value_or("") : "");
    auto* materials = formField(*card, "damage_item_materials", "Materials", editing ? item->materials.value_or("") : "");
    auto* payout = formChoice(*card, "damage_item_payout", "Payout type", vondi::PolicyPayoutType::values(),
                          editing ? item->policyPayoutType : std::nullopt, true);
    auto* problem = dialogCardLine(*card, "damage_item_error", "");
    problem->set_no_show_all(true);

    auto* actions = dialogCardActions(*card);
    auto onCancel = std::move(options.onCancel);
    auto onConfirm = std::move(options.onConfirm);
    dialogCardButton(*actions, "damage_item_cancel", "Cancel")->signal_clicked().connect([onCancel] {
        if (onCancel) onCancel();
    });
    dialogCardButton(*actions, "damage_item_confirm", editing ? "Save" : "Add", 0xFF1565C0)
        ->signal_clicked()
        .connect([=] {
            if (trimmed(description->get_text()).empty()) {
                problem->set_text("Please enter a description");
                problem->show();
                return;
            }
            DamageItemData data;
            data.name = trimmed(name->get_text());
            data.description = description->get_text();
            data.damageType = chosenValue<vondi::DamageType>(*type).value_or(vondi::DamageType::abrasion);
            data.damageCause = chosenValue<vondi::DamageCause>(*cause);
            data.severity = severity->get_text();
            const std::string material = trimmed(materials->get_text());
            if (!material.empty()) data.materials = material;
            data.payoutType = chosenValue<vondi::PolicyPayoutType>(*payout);
            if (onConfirm) onConfirm(std::move(data));
        });
    card->show_all();
    return card;
}

engine::Future<std::optional<DamageItemData>> DamageItemInputDialog::show(Gtk::Widget& context, Options options) {
    return vondi::showOverlayDialog<DamageItemData>(
        context,
        [&](std::function<void(std::optional<DamageItemData>)> complete) {
            options.onCancel = [complete] { complete(std::nullopt); };
            options.onConfirm = [complete](DamageItemData data) { complete(std::move(data)); };
            return build(std::move(options));
        },
        {.barrierDismissible = false, .name = "damage_item_input_overlay"});
}

engine::Future<void> DeleteDamageItemDialog::show(Gtk::Widget& context, DamageTag tag, std::function<void()> onCancel,
                                                  std::function<void()> onConfirm) {
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("delete_damage_item_dialog", "Delete Damage Item");
            dialogCardLine(*card, "delete_damage_item_message",
                           "Are you sure you want to delete \"" + tag.title + "\"? This cannot be undone.");
            auto* actions = dialogCardActions(*card);
            // Closed first, then the action: complete closes the dialog.
            dialogCardButton(*actions, "delete_damage_item_cancel", "Cancel")->signal_clicked().connect([=] {
                complete(false);
                if (onCancel) onCancel();
            });
            dialogCardButton(*actions, "delete_damage_item_confirm", "Delete", 0xFFC62828)
                ->signal_clicked()
                .connect([=] {
                    complete(true);
                    if (onConfirm) onConfirm();
                });
            card->show_all();
            return card;
        },
        {.barrierDismissible = false, .name = "delete_damage_item_overlay"});
}

}  // namespace quillory
