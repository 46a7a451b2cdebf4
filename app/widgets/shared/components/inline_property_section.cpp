#include "app/widgets/shared/components/inline_property_section.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/properties/components/address_text_field.h"
#include "app/screens/properties/components/form_field.h"
#include "app/screens/properties/components/property_type_selector.h"
#include "vondi_common/models/address.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/entry.h>

#include <utility>

namespace quillory {

namespace {

constexpr int kGap = 16;

Glib::RefPtr<Gtk::EntryBuffer> orNew(Glib::RefPtr<Gtk::EntryBuffer> controller) {
    return controller ? controller : Gtk::EntryBuffer::create();
}

Gtk::Box* pairRow() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, kGap));
    row->set_homogeneous(true);
    return row;
}

}  // namespace

InlinePropertySection::InlinePropertySection(engine::Ref ref, Controllers controllers,
                                             vondi::PropertyType propertyType,
                                             std::function<void(vondi::PropertyType)> onPropertyTypeChanged,
                                             std::function<void(const std::optional<vondi::Address>&)> onAddressSelected)
    : View(ref, Gtk::ORIENTATION_VERTICAL, kGap) {
    set_name("inline_property_section");
    controllers_ = {orNew(controllers.name),        orNew(controllers.address),  orNew(controllers.owner),
                    orNew(controllers.squareMeter), orNew(controllers.bedrooms), orNew(controllers.bathrooms),
                    orNew(controllers.yearBuilt),   orNew(controllers.roomHeight)};

    pack_start(*makeFormField({"property_name", "Property Name", "Enter property name", "home"}, controllers_.name)
                    .column,
               false, false);
    typeSelector_ = Gtk::manage(new PropertyTypeSelector(ref, propertyType, std::move(onPropertyTypeChanged)));
    pack_start(*typeSelector_, false, false);
    address_ = Gtk::manage(new AddressTextField(ref, controllers_.address, "Address", "Search for address",
                                                "location_on", false, std::move(onAddressSelected)));
    pack_start(*address_, false, false);
    pack_start(*makeFormField({"property_owner", "Client / Property Owner", "Enter client name", "person"},
                              controllers_.owner)
                    .column,
               false, false);

    const auto numeric = [](FormField field, Gtk::InputPurpose purpose) {
        field.entry->set_input_purpose(purpose);
        return field.column;
    };
    sizeRow_ = pairRow();
    sizeRow_->pack_start(*numeric(makeFormField({"property_size", "Size (m²)", "Enter size", "square_foot"},
                                                controllers_.squareMeter),
                                  Gtk::INPUT_PURPOSE_NUMBER),
                         true, true);
    sizeRow_->pack_start(*numeric(makeFormField({"property_year_built", "Year Built", "YYYY", "calendar_today"},
                                                controllers_.yearBuilt),
                                  Gtk::INPUT_PURPOSE_DIGITS),
                         true, true);
    pack_start(*sizeRow_, false, false);

    roomsRow_ = pairRow();
    roomsRow_->pack_start(
        *numeric(makeFormField({"property_bedrooms", "Bedrooms", "Count", "bed"}, controllers_.bedrooms),
                 Gtk::INPUT_PURPOSE_DIGITS),
        true, true);
    roomsRow_->pack_start(
        *numeric(makeFormField({"property_bathrooms", "Bathrooms", "Count", "bathtub"}, controllers_.bathrooms),
                 Gtk::INPUT_PURPOSE_DIGITS),
        true, true);
    pack_start(*roomsRow_, false, false);

    heightRow_ = pairRow();
    // A decimal without sign: the number keyboard.
    heightRow_->pack_start(*numeric(makeFormField({"property_room_height", "Room Height (m)", "e.g. 2.4", "height"},
                                                  controllers_.roomHeight),
                                    Gtk::INPUT_PURPOSE_NUMBER),
                           true, true);
    heightFiller_ = Gtk::manage(new Gtk::Box());
    heightRow_->pack_start(*heightFiller_, true, true);
    pack_start(*heightRow_, false, false);
    show_all();
}

void InlinePropertySection::onMount() {
    layOut(BuildContextExtensions::isMobile(*this));
    // The window's width decides; the change is applied after the allocation that showed it.
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        const bool stacked = BuildContextExtensions::isMobile(*this);
        if (stacked == stacked_) return;
        Glib::signal_idle().connect_once(
            sigc::track_obj([this] { layOut(BuildContextExtensions::isMobile(*this)); }, *this));
    });
}

void InlinePropertySection::layOut(bool stacked) {
    stacked_ = stacked;
    const auto orientation = stacked ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL;
    for (Gtk::Box* row : {sizeRow_, roomsRow_, heightRow_}) {
        row->set_orientation(orientation);
        row->set_homogeneous(!stacked);
    }
    heightFiller_->set_visible(!stacked);
}

void InlinePropertySection::setPropertyType(vondi::PropertyType type) { typeSelector_->setPropertyType(type); }

}  // namespace quillory
