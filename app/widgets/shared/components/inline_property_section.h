#pragma once

// The property fields of the creation dialog and of the new-property sheet,
// 16 px apart: name, type, address, owner, then size and year built,
// bedrooms and bathrooms, and the room height. Below 768 px of window width
// every field takes a row; otherwise the pairs share a row in halves and the
// room height takes the left half of its own. The owner keeps the text
// controllers and reacts to the callbacks; nothing here validates.
// Named "inline_property_section"; fields "property_name", "property_owner",
// "property_size", "property_year_built", "property_bedrooms",
// "property_bathrooms", "property_room_height" (each with "_entry").

#include "engine/ui/view.h"
#include "vondi_common/models/property.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <optional>

namespace vondi {
class Address;
}

namespace quillory {

class AddressTextField;
class PropertyTypeSelector;

class InlinePropertySection : public engine::ui::View<Gtk::Box> {
public:
    struct Controllers {
        Glib::RefPtr<Gtk::EntryBuffer> name;
        Glib::RefPtr<Gtk::EntryBuffer> address;
        Glib::RefPtr<Gtk::EntryBuffer> owner;
        Glib::RefPtr<Gtk::EntryBuffer> squareMeter;
        Glib::RefPtr<Gtk::EntryBuffer> bedrooms;
        Glib::RefPtr<Gtk::EntryBuffer> bathrooms;
        Glib::RefPtr<Gtk::EntryBuffer> yearBuilt;
        Glib::RefPtr<Gtk::EntryBuffer> roomHeight;
    };

    InlinePropertySection(engine::Ref ref, Controllers controllers, vondi::PropertyType propertyType,
                          std::function<void(vondi::PropertyType)> onPropertyTypeChanged,
                          std::function<void(const std::optional<vondi::Address>&)> onAddressSelected);

    void setPropertyType(vondi::PropertyType type);
    AddressTextField& addressField() { return *address_; }
    // Whether the fields are laid out one per row now.
    bool stacked() const { return stacked_; }

private:
    void onMount() override;
    void layOut(bool stacked);

    Controllers controllers_;
    PropertyTypeSelector* typeSelector_ = nullptr;
    AddressTextField* address_ = nullptr;
    Gtk::Box* sizeRow_ = nullptr;
    Gtk::Box* roomsRow_ = nullptr;
    Gtk::Box* heightRow_ = nullptr;
    Gtk::Box* heightFiller_ = nullptr;
    bool stacked_ = false;
};

}  // namespace quillory
