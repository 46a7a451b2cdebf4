#pragma once

// The property type choice: "Property Type" over one choice per type with
// its description, the current one marked. A tap hands the tapped type to
// the owner, also when it is the current one; the owner sets the new type.
// Choices are named "property_type_<wire text in lower case>".

#include "engine/ui/view.h"
#include "vondi_common/models/property.h"

#include <gtkmm/box.h>

#include <array>
#include <functional>

namespace Gtk {
class Button;
}

namespace quillory {

class PropertyTypeSelector : public engine::ui::View<Gtk::Box> {
public:
    using OnChanged = std::function<void(vondi::PropertyType)>;

    PropertyTypeSelector(engine::Ref ref, vondi::PropertyType type, OnChanged onChanged);

    vondi::PropertyType propertyType() const { return type_; }
    void setPropertyType(vondi::PropertyType type);

    // "Houses, apartments, condos" and the others.
    static const char* descriptionOf(vondi::PropertyType type);

private:
    void mark();

    vondi::PropertyType type_;
    OnChanged onChanged_;
    std::array<Gtk::Button*, 3> choices_{};
};

}  // namespace quillory
